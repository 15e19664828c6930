// Program users and their server roles. Every row of `users` is also a login
// role on the data server, of its data file alone ("user<userid>@<data
// file>", see sql/code/200_roles.sql): the same user name in two data files is
// two users with two passwords. The program connects as that role after
// log-on, and the server's own authentication decides whether a typed
// password is right. The data file keeps no clear password: `user_verifiers`
// (which only the data file's owner reads) holds each role's SCRAM-SHA-256
// verifier, the same text PostgreSQL keeps in pg_authid, so the role can
// be made again on another server (after a restore) without anybody
// knowing the password.
#pragma once

#include "core/datafile.h"
#include "core/db.h"
#include "server_place.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <future>
#include <optional>
#include <vector>

namespace tarvo {

// Can `user1` be a user's name? The name trimmed and in lower case must be
// a plain identifier (no blanks, no punctuation), as every name the
// program hands on is.
bool acceptable_user_name(const QString& user1);

// Names and passwords are kept trimmed and in lower case.
QString normalized_user_name(const QString& typed);
QString normalized_password(const QString& typed);

// A SCRAM-SHA-256 verifier ("SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>").
bool is_verifier(const QString& stored);
QString make_verifier(const QString& password, int iterations = 4096);
// Does `password` match what `users.password` holds? A verifier is checked
// as the server would; a clear text (a data file whose passwords were kept
// so) is compared exactly. A null or empty stored value matches nothing.
bool password_matches(const QString& stored, const QString& password);

bool role_exists(Db& db, const QString& role);
// The login role of user `userid` of the data file `db` is connected to.
QString user_role_of(Db& db, int userid);

// The role that lists data files (`SYSTEM`), on the server `superuser` is
// connected to: a login role with `password` when missing, and in any case
// no superuser and no right of the server's (it makes no database and no
// role), a member of `tarvo_listing` (which connects to the maintenance
// database and reads the list there) and so of `tarvo_network` (which may
// log in from other workstations). Its name may hold capitals.
void prepare_listing_role(Db& superuser, const QString& role, const QString& password);

// The sessions of the data files' users' roles that held past the
// program's own bounds, whatever the role or the session set for itself
// (its time-outs, with a unit or without, for every database or one):
// - a transaction that holds a turn of the program (an advisory lock, a
//   table of the data file locked beyond writing its rows), rows of the
//   data file it wrote or locked, or a table's rows it locked (LOCK TABLE
//   … ROW EXCLUSIVE; not of its own temporary tables), or what
//   another session waits for now as the program waits
//   (a turn, a row, a table's rows, a table the program's own functions
//   lock), for longer than `access.hold_limit_s`; a session that only
//   reads is never ended for being waited on, nor for a whole table a
//   users' role asked for itself;
// - the sessions holding or waiting for a lock of a users' role seen
//   holding a turn, rows or a table whole at the upkeep's checks, in
//   transactions and sessions cut as it liked, longer than that bound,
//   where another session waited on it at one of those checks, ended at
//   a check whose check before saw it held too (what the checks saw is
//   remembered per server and role between runs);
// - a table of the data file it may write that it holds or asks whole
//   (`lock table … in share update exclusive mode` or above): at once;
// - a transaction left idle that long; a statement run on past
//   `statement_limit_s`.
// Which tables a lock names is read in the data file over its owner's
// log-on (the server's workstation's): `access` names the server. Ended by
// the server's superuser `su`; returns how many.
inline constexpr int statement_limit_s = 30 * 60;
int end_sessions_past_their_time_outs(Db& su, const ServerAccess& access);

// Every data file's users' roles given back the program's settings alone
// (sql/server/role_maker.sql): a time-out of a transaction left open and of
// a statement, for every database, and none for one database, and their
// limit of sessions (a role made by an earlier version had none). Every
// role may change its own settings. Run by the server's superuser `su`; returns how many
// roles were put back.
int keep_user_roles_settings(Db& su);

// On the server's workstation (the server's address is this workstation's
// and its superuser logs on), the upkeep: the sessions kept past the
// program's bounds ended (`access.hold_limit_s`), the users' roles given
// back their settings, and the listing role given back the settings'
// password and the program's settings alone (prepare_listing_role): every
// workstation logs on as it and may change both. Run whenever the program
// here finds the role changed as it lists data files or logs on, and every
// `access.upkeep_period_s` while it runs. Returns whether it was done;
// elsewhere nothing is done.
bool keep_listing_role(const ServerAccess& access);
// The listing role's session on the maintenance database; where its log-on
// is refused or its session finds settings or memberships of its own, the
// role is put right first (keep_listing_role). Throws DbError; a log-on it
// refuses on another workstation reads as `listing_refused_text` says.
Db open_listing(const ServerAccess& access);
// Was the listing role's log-on refused for its password, and what is a
// workstation it was refused to told to do.
bool listing_log_on_refused(const DbError& e);
QString listing_refused_text();

// Makes the data file the program's own on this workstation, which holds
// the server (secure_data_file): passwords an older data file kept in the
// clear become their verifiers; `reinstall` installs the server-side code
// anew even when it looks this program's (after a restore). Returns the
// roles made.
int make_data_file_own(const ServerAccess& access, const QString& datafile, Securing how = {});

// The step of the listing and the log-on on the server's workstation: every
// data file among `names` that is of an earlier version or not yet its
// owner's (a data file made before owners logged on, a restore cut off) is
// made the program's own. What is a data file is read from the maintenance
// database's catalog alone: a database whose comment is a data file's
// listing, or one an earlier version made the program's own (its owner role
// is there). Nothing is done on another workstation (the server's superuser
// is not reached from there); a data file that cannot be made its own now
// (in use) is passed over and listed as it is.
void bring_data_files_up_to_date(const ServerAccess& access, const QStringList& names);

// What the maintenance database's catalog says of a database: its comment
// (a data file's listing, or another mark of the program's), whether the
// roles the program makes for a data file of its name are there, and who
// owns it.
struct DatabaseInCatalog {
    QString name;
    QString comment;
    bool is_template = false;
    bool takes_connections = false;
    bool has_owner = false;  // its owner role ("owner@<name>")
    bool has_group = false;  // its group role ("users@<name>")
    bool dba_ours = false;   // the database is a superuser's or its owner role's
};
// The databases among `names` that the catalog holds, in the order of
// `names`: one statement over `catalog`, a session of any role.
std::vector<DatabaseInCatalog> databases_in_catalog(Db& catalog, const QStringList& names);
// Did the program make it: a data file's listing, or a data file of an
// earlier version (its owner role is there and owns it, or a superuser
// does). One still being made (its comment says so) is its maker's until
// it is finished.
bool made_by_program(const DatabaseInCatalog& d);

// The data files among `names` whose version mark (their listing's code and
// structure step) is not this program's, or that an earlier version made
// without a listing: those bring_data_files_up_to_date acts on. Read from the
// server's catalog over `catalog`, a session of any role (the listing role's
// on the maintenance database), so that a data file already current costs
// no connection of the server's superuser.
QStringList data_files_to_bring_up(Db& catalog, const QStringList& names);

// bring_data_files_up_to_date for those of `names` that need it, as read
// over `catalog`; nothing is opened when none does.
void bring_stale_data_files_up_to_date(const ServerAccess& access, Db& catalog, const QStringList& names);

// On the server's workstation, every data file the program's start could
// not secure (its listing names who held it, `held`) made the program's own
// again; one still held stays listed so, with who holds it now. The
// program there runs it every minute (its upkeep), so that a hold at the
// start lasts no longer than the hold. Nothing is done elsewhere.
void secure_held_data_files(const ServerAccess& access);

// The sessions of a data file as the listing role sees them from the
// maintenance database: how many the server has counted in it (a session
// is counted once it has run a statement or ended), and whether anybody
// but the file's users (their roles members of its group, which may make
// no table) is in it now.
struct DataFileSessions {
    qint64 counted = 0;
    bool others = true;  // until read
};
// The sessions of each of `names` as the listing's `catalog` reads them, in
// one statement; `others` where they cannot be read.
QHash<QString, DataFileSessions> data_file_sessions(Db& catalog, const QStringList& names);

// The look name_stray_tables takes, taken ahead: begun as the start form
// opens, on threads of its own, while the user reads the form, so that the
// list of data files that follows opens no owner's log-on for the files it
// looked into. Each current data file's tables not the program's, as its
// owner's log-on showed them then: a table made between the look and the
// list is named by the next list. Nothing is looked at but on the server's
// workstation; a file it could not look into, or a list of another server,
// is looked at by the list itself.
// Kept by the start form for every list it makes: what the look found in a
// file, or a list found since, serves each later list as long as nobody but
// the file's users has been in it (DataFileSessions: none else in it when
// it was looked into, none since, and no session counted since but the
// look's own). A table is made by somebody else's session: once one has
// been in the file, the next list looks into it again.
class StrayTableLook {
public:
    explicit StrayTableLook(const ServerAccess& access);
    ~StrayTableLook();  // waits for the look to end
    StrayTableLook(const StrayTableLook&) = delete;
    StrayTableLook& operator=(const StrayTableLook&) = delete;

    // `name`'s tables not the program's as the look found them (waiting for
    // it to end); none where it did not look into `name` over `access`'s
    // server.
    std::optional<QStringList> tables_of(const ServerAccess& access, const QString& name);

    // What a list over `access` may take as `name`'s tables not the
    // program's without looking into it: the look's, the first time; after
    // that, what was found while nobody but its users has been in it since,
    // its sessions now as the listing reads them (`now`). None otherwise.
    std::optional<QStringList> found_for_list(const ServerAccess& access, const QString& name,
                                              const DataFileSessions& now);
    // What a list over `access` found in `name` itself, its sessions read
    // just before it looked (`before`), for the lists after it.
    void keep(const ServerAccess& access, const QString& name, const QStringList& found,
              const DataFileSessions& before);
    // `name` looked into again by the next list (it was secured since).
    void forget(const QString& name);

    // What was found in a file, and the sessions counted in it once the
    // look's own ended (none where another's was in it as it was looked
    // into); `fresh` until a list took it.
    struct Found {
        QStringList tables;
        std::optional<qint64> sessions_after;
        bool fresh = true;
    };

private:
    void wait_for_look();

    ServerAccess access_;
    std::future<QHash<QString, Found>> found_;
    QHash<QString, Found> got_;
};

// On the server's workstation, the current data files among `names` whose
// tables that are not the program's (stray_table_names) are not those their
// listing names (a table made since their last securing, or one dropped)
// are secured again, which names them in the listing. Each is looked at by
// its owner's log-on, all of them at once, not one after another; one that
// cannot be looked at or secured now is passed over and stays listed as it
// was.
// `ahead`, where given, is the look taken ahead of the list, kept by the
// start form: each file it serves (StrayTableLook::found_for_list) is not
// looked into again, and what the list finds is kept in it for the next.
void name_stray_tables(const ServerAccess& access, Db& catalog, const QStringList& names,
                       StrayTableLook* ahead = nullptr);

// The databases among `names` that hold a data file of an earlier version
// the program cannot make its own: no listing, no owner role (made before
// data files had owners), yet the firm's and the users' tables are there,
// and not yet brought in (mark_brought_in). The server's superuser reads
// the maintenance database's catalog alone and never enters such a
// database (whoever worked in it may have written anything there): the
// listing role (`admin_role`, no superuser: a superuser in its place does
// not look) reads each one's catalog, and where it may not enter, the group
// role an earlier version made for the data file ("users@<name>") tells.
// On the server's workstation alone; elsewhere none.
QStringList data_files_out_of_sight(const ServerAccess& access, const QStringList& names);
// What the start says of them: each named, and how to bring it in by hand.
QString out_of_sight_text(const QStringList& databases, const ServerAccess& access);
// The start's question for one of them: bring it in now?
QString bring_in_question(const QString& database);
// `database` brought in as the data file `data_file`: its comment says so
// (written by the server's superuser on the maintenance database), and
// data_files_out_of_sight passes it over while that data file is there.
void mark_brought_in(const ServerAccess& access, const QString& database, const QString& data_file);

// The users' roles made to match the data file's rows (sync_user_roles)
// over its owner's log-on: on the server's workstation alone. False where
// the owner's log-on is not to be had.
bool make_user_roles(const ServerAccess& access, const QString& datafile);

// The data file's owner's own log-on, working as the program's statements
// name the data file's objects (a tool that must write past the triggers:
// Transfer Data). Throws DbError on any workstation but the server's.
Db open_data_file_as_owner(const ServerAccess& access, const QString& datafile);

// The first password of a super user who has none (a data file of an
// earlier version whose super user never logged on): kept and his role made,
// over the data file's owner's log-on, so on the server's workstation
// alone. False when he has one, or when this is not the server's
// workstation.
bool claim_super_user(const ServerAccess& access, const QString& datafile, const QString& verifier);

}  // namespace tarvo
