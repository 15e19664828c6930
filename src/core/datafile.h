// A data file is one database per company and financial year. This makes a
// complete, empty one from the schema files under sql/ (built into the
// program), fills its `super` row, and makes it the program's own.
#pragma once

#include "db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo {

struct DataFileInfo {
    QString co_name;
    QDate dt1;  // financial year
    QDate dt2;
    int package1 = 2;  // 2, 22 or 222: the tax regime
    // The super user's password (its SCRAM verifier), set by the maker in
    // the transaction that makes the data file; empty: set by the fill
    // (the roll-over's users) or by nobody yet.
    QString super_verifier;
    // The data file is a copy the server made of the data file of this name
    // (`create database … template`), nobody in it since: where the copy's
    // code is still this version's as that file's owner installed it, the
    // kept figures are that file's, checked when this version made it its
    // own, and they are not checked again (a copy of a year would spend
    // minutes on it). Its code is put in anew all the same.
    QString copy_of;
};

// Runs the structure files and then the server-side code files, in order of
// their names, on an empty database, and records what it holds
// (tarvo_schema).
void apply_schema(Db& db);

// The text of one of the program's schema files by its path under sql/
// ("010_masters.sql", "code/050_triggers_stock.sql").
QString schema_file_text(const QString& name);
// A digest of the schema files: a template built from one schema is reused
// only while the files are unchanged.
QString schema_fingerprint();
// The tables the schema files make (the program's own tables), by name.
QStringList program_table_names();
// The tables of the schema `public` of the data file `db` is connected to
// that are neither the program's nor its reports' work tables (anybody's
// table of his own), by name in order. A backup leaves them out.
QStringList stray_table_names(Db& db);
// The schemas of the data file `db` is connected to, other than `public`
// and the server's own, that hold data of any kind (a table, a sequence, a
// view, a materialized view, a foreign table, a type, a domain) or nothing:
// the shop's own, which every start keeps whole (its rights cut to the
// data file's owner) and a backup leaves out. By name in order.
QStringList shop_schema_names(Db& db);
// What the listing names as not the program's: the stray tables of
// `public` by name, then each table of the shop's own schemas as
// "schema.table".
QStringList tables_not_the_programs(Db& db);
// What the listing names as the shop's own, kept as it is: the tables of
// tables_not_the_programs, then every other object of the shop's in
// `public` and in its own schemas, each with its kind: "counter
// (SEQUENCE)", "extra.latest (VIEW)", "shop_mood (TYPE)", "shop_phone
// (DOMAIN)", "empty (SCHEMA)" (a schema that holds nothing).
QStringList shop_data_not_the_programs(Db& db);
// pg_dump's arguments that leave out of a dump the tables of `public` not
// the program's (`strays`, stray_table_names) and the shop's own schemas
// (`schemas`, shop_schema_names), which no user may enter: a dump that
// took them would fail.
QStringList dump_arguments_leaving_out(const QStringList& strays, const QStringList& schemas);
// A digest of the server-side code files: what a data file whose code is
// this program's records, and its comment shows.
QString code_fingerprint();

// How the program works inside the data files of the server on its own
// workstation. The server's superuser connects only to a maintenance
// database (nobody else may write there) to make and drop roles and
// databases and to read the catalog; each data file's owner role logs on
// with a password made from `owner_secret` and the data file's name (the
// secret is kept on the server's workstation alone) and runs everything
// inside its data file. The owner owns nothing beyond its data file, so
// whatever a data file holds can at worst harm that data file.
struct DataFileServer {
    ConnParams superuser;  // the server's superuser, on the maintenance database
    QString owner_secret;
    // How long the securing waits for a table in use before it gives up
    // (the data file is then listed as not secured): two seconds, or what
    // a test sets.
    int securing_wait_ms = 2000;

    // The data file's owner's own log-on.
    ConnParams owner(const QString& database) const;
};
QString data_file_owner_password(const QString& owner_secret, const QString& database);

// Makes the data file `name` (a safe identifier): the database and its
// roles made by the server's superuser, then over the owner's log-on, in
// one transaction, the schema, the `super` row (as the schema writes it when
// `info` has no year: the blank data file), the super user's password,
// `fill` (which writes the data file's rows, on the owner's connection) and
// the comment the data-file list reads. Before that transaction commits
// the database is marked unfinished and nobody but its owner may connect.
// On any failure the database and its roles are dropped: nobody sees a
// half-made data file. Before anything is made, the making is registered
// in the maintenance database under the maker's session, and the row is
// taken out once the transaction committed: a making cut off at any point
// (the server or the program gone) is found by the next start.
// `committed`, where given, runs once the transaction committed. A failure
// after that (the server gone or refusing before the code's record or the
// users' roles) throws DataFileMadeUnfinished, and the file stays; a COMMIT whose
// answer was lost throws DbError(commit_unknown_state), and the next start
// keeps the file or drops it as the server holds it. Once committed the
// data file is made the program's own (secure_data_file) as `how` says
// when it is read, after `fill` (none: the plain securing).
// `load`, where given, runs between the schema and `fill`: the schema's
// transaction committed first (the database still marked unfinished, not
// listed, and open to its owner alone), `load` runs on the owner's
// connection outside any transaction and may write on sessions of the
// owner's own, each in transactions of its own; `fill` and the rest follow
// in a transaction of their own. Whatever `load` wrote goes with the
// database on a failure, or at the next start, as above.
struct Securing;
void create_data_file(const DataFileServer& server, const QString& name, const DataFileInfo& info,
                      const std::function<void(Db&)>& fill = {}, const std::function<void()>& committed = {},
                      const Securing* how = nullptr, const std::function<void(Db&)>& load = {});
// The data file was made (its transaction committed and the server said
// so), but a step that follows (the record of its making or of its code,
// its securing and users' roles) was not done, for `why`: the program's
// next start on the server's computer finishes it. Carries the code of
// `why`.
class DataFileMadeUnfinished : public DbError {
public:
    DataFileMadeUnfinished(const QString& database, const QString& step, const DbError& why);
    // The step not done, in the program's words ("THE RECORD OF ITS CODE").
    const QString& step() const { return step_; }
    // It was not done because the data server could not be reached.
    bool server_lost() const { return server_lost_; }

private:
    QString step_;
    bool server_lost_ = false;
};
// Drops what create_data_file began and never finished (its program was
// killed or it lost its server): a registered making whose maker's session
// is gone leaves its database dropped unless its transaction committed,
// and its roles with it; a database marked unfinished, empty and left by
// its maker, with its roles. One whose maker is still connected (it may
// finish at any moment), or one another session is in, stays. Returns how
// many databases were dropped.
int drop_unfinished_data_files(const DataFileServer& server);
// Drops what a restore cut off left (its program or its server gone): its
// mark (mark_restore_under_way) with the database of its name and that data
// file's roles, whatever of them was made; and the reader of a bringing in
// (make_reader), whatever its time. A restore or bringing in under way (its
// LogOnInUse held, whether or not its tool is connected yet) is left.
// Returns how many data files were dropped.
int drop_left_over_restores(const DataFileServer& server);
// Writes the `super` row's company, year and package on an existing data file.
void set_data_file_info(Db& db, const DataFileInfo& info);

// The server roles of a data file (sql/code/200_roles.sql): the owner role,
// which owns every object and logs on from the server's workstation alone;
// the group of its users, which reads and writes rows and runs the
// program's functions; a login role per program user, a member of the
// group. Only the owner and the group may connect.

// "<part>@<data file>", cut to the server's 63 bytes as the data file's own
// tarvo_role_name() cuts it: for code that must not call the data file's
// functions.
QString data_file_role_name(const QString& part, const QString& database);
// The data file's group role, as the data file `db` is connected to names it.
QString data_file_group_role(Db& db);
// A role name of a data file ("users@shop0910", "user2@shop0910",
// "owner@shop0910"), in double quotes for a statement's text; throws
// DbError("22023") for any other text.
QString quote_data_file_role(const QString& role);

// How a data file is made the program's own.
struct Securing {
    // Turns a password a data file kept in the clear into its verifier;
    // without it such a password is dropped (its user then has none).
    std::function<QString(const QString&)> make_verifier;
    // Installs the server-side code anew even when it looks this
    // program's (after a restore, whose rows were written by a file of
    // anybody's making).
    bool reinstall = false;
    // The super user's password (its verifier) for a data file whose super
    // user has none: "Create Data File" sets the maker's in the transaction
    // that makes the copy of the blank data file its own.
    QString super_verifier;
    // The data file is a copy the server made of the data file of this name
    // (`create database … template`), nobody in it since: where the copy's
    // code is still this version's as that file's owner installed it, the
    // kept figures are that file's, checked when this version made it its
    // own, and they are not checked again (a copy of a year would spend
    // minutes on it). Its code is put in anew all the same.
    QString copy_of;
};

// Makes the data file `database` the program's own. The server's superuser,
// on the maintenance database: the roles with fixed attributes (the owner
// a login of its own with the password made from the secret, a member of
// nothing; the group a member of `tarvo_network` alone), the database the
// owner's and connected to by the owner and the group alone, the owner's
// right to write past the triggers (`session_replication_role`). Then, over
// the owner's log-on, in one transaction: the structure brought up to this
// version; the server-side code checked against what this program
// installed and, when anything differs (or `how.reinstall`), everything of
// it dropped (functions, triggers, views, rules, policies, types,
// operators, casts, schemas, extensions not the program's) and this
// program's installed anew; the rights cut to what the program's
// statements need; verifiers an older data file kept in `users.password`
// moved; the comment the data-file list reads. What the owner may not do
// itself the superuser does inside the data file, by statements that run
// nothing of the data file's: the tables and schemas of other roles handed
// to the owner, and the function that makes the users' roles made from the
// program's own text. Last the users' roles are made. A table in use
// elsewhere is waited for two seconds at most (DbError 55P03). Returns the
// number of user roles made. A statement of the upgrade that fails throws
// UpgradeStopped (core/schema_upgrade.h) and nothing of the securing is
// kept; the data file's listing then carries why (`attention`), until a
// later securing succeeds.
// A data file that records a structure step past this program's last
// (made or upgraded by a newer version) is left exactly as it is: nothing
// of it is secured, changed or re-coded; NewerDataFile is thrown.
int secure_data_file(const DataFileServer& server, const QString& database, const Securing& how = {});

// The data file records a structure step past this program's last: a
// newer version of the program writes it, and this one leaves it alone.
class NewerDataFile : public DbError {
public:
    NewerDataFile(const QString& database, int step);
};
// The structure step the data file `database` records (0: none), read by
// the server's superuser connected to it from a plain table's integer
// column only, so that nothing of the data file's runs.
int recorded_structure_step(const DataFileServer& server, const QString& database);
// The start's securing of `database` failed for `why` (a table held by a
// session there, the data file in use): its listing says so (`held`) until
// a later securing succeeds, in the program's own words (who held it) and
// the server's code, never the server's words. A listing that was this
// version's (its code and last structure step this program's, nothing for
// attention) stays open to log-ons; any other is marked for attention
// (`attention`) too, and the log-on refuses it. Written by the
// server's superuser on the maintenance database (a database's comment is
// the server's) in a short transaction of its own, into a listing of the
// program's alone; a session holding the listing's comment past the wait
// is ended. Anything else is left as it is. Throws nothing: a listing that
// cannot be written stays as it was.
void list_as_not_secured(const DataFileServer& server, const QString& database, const DbError& why);
// The digest of what the data file's catalog holds of code now, as the
// securing takes it: the one taken right after the program installed its
// code is kept as the comment on the owner's role, which the owner cannot
// write (anybody may work the digest out; only the server's superuser
// records it).
QString catalog_code_digest(Db& db);
// The function that makes the users' roles (sql/server/role_maker.sql),
// made from the program's text by the server's superuser connected to the
// data file (`superuser`), and given to the role `tarvo_roles`.
void make_role_maker(Db& superuser);
// The server's advisory-lock functions in the data file (`superuser`
// connected to it) taken from every role; its owner given those that end
// with the transaction (advisory_locks_kept).
void keep_advisory_locks_to_owner(Db& superuser);
// The users' roles made to match `users` (tarvo_sync_users), on any
// connection of the data file's owner or users. Returns the number of roles
// made.
int sync_user_roles(Db& db);
// Runs `body` in the caller's open transaction with the triggers of the
// data file not fired (nor the checks at commit for the rows written): the
// data file's owner's log-on alone may (the roll-over, Transfer Data, a
// restore's follow-up).
void write_past_triggers(Db& owner, const std::function<void()>& body);
// Drops the roles of a data file the superuser (on the maintenance
// database) has dropped: its users', its group, its owner, a restore's
// mark left behind.
void drop_data_file_roles(Db& superuser, const QString& database);

// A restore's mark (part "restore") or a bringing in's reader (part
// "reader") of `database` in use, from before the log-on is made until
// after it is dropped: a lock keyed by the log-on's name, held by a session
// of the server's superuser of its own on the maintenance database (the
// database drop_left_over_restores looks from). Between the log-on's making
// and its tool's connecting nobody is logged on as it: the lock, not a
// session, tells a start elsewhere that the log-on is no leftover. It goes
// with the object or with the program (a restore cut off holds none).
// Waits while a start drops a leftover of that name, and for another
// restore into the same data file for half a minute at most (DbError 55P03).
class LogOnInUse {
public:
    LogOnInUse(const DataFileServer& server, const QString& part, const QString& database);
    LogOnInUse(const LogOnInUse&) = delete;
    LogOnInUse& operator=(const LogOnInUse&) = delete;

private:
    Db held_;
};

// The mark of a restore into `database` under way: the role
// `restore@<data file>`, which cannot log on and holds nothing, set before
// anything of the data file is made and taken off (end_restore_mark) once
// the data file is whole. A start that finds it with its LogOnInUse not
// held drops the database of that name and its roles
// (drop_left_over_restores). Made by the server's superuser on the
// maintenance database; the restore holds its LogOnInUse before it makes it.
void mark_restore_under_way(const DataFileServer& server, const QString& database);
// The mark taken off: the restored data file is whole. Throws DbError.
void end_restore_mark(const DataFileServer& server, const QString& database);

// A log-on of its own that reads a database of the server the program
// cannot yet call its own (a data file of an earlier version, which roles
// of its own may have written anything into): the role `reader@<database>`,
// a member of `pg_read_all_data` alone, past row policies, that connects to
// that database alone (from this workstation) and logs on only for a few
// minutes. The server's dump tool reads the database's rows as it, so the
// server's superuser never enters it; whatever runs there as it can read
// and nothing else. Made by the server's superuser on the maintenance
// database. The bringing in holds its LogOnInUse before it makes it.
ConnParams make_reader(const DataFileServer& server, const QString& database);
// The reader of `database` gone again: its log-on ended, its right to
// connect and the role dropped. Throws nothing: a role that cannot be
// dropped is left without log-on or password (the next start drops it,
// drop_left_over_restores).
void drop_reader(const DataFileServer& server, const QString& database);

// SQLSTATE of a change refused because it would take a batch's units in
// stock (`inventory.a_sqty`) below zero: check_violation. Not transient: a
// second try cannot succeed, the saving screen reports it.
inline constexpr const char* sqlstate_stock_below_zero = "23514";

}  // namespace tarvo
