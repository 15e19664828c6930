// A data file made: the database, its schema, its `super` row and the
// accounts' names of its regime in one transaction (a restore commits the
// schema first and writes its rows in transactions of their own before the
// last, the database still marked unfinished); and the drop of those whose
// making was cut off.

#include "data_file_parts.h"
#include "datafile.h"
#include "chart_of_accounts.h"
#include "program_log.h"
#include "vat_classes.h"

namespace tarvo {

using namespace data_file_parts;

namespace {

// A new data file of another regime than 0 gets the names of its rates
// (core/vat_classes.h).
void name_accounts_for_regime(Db& db, int package1)
{
    const int regime = vat_scheme_of_package(package1);
    for (const RegimeAccountName& a : regime_account_names())
        if (const QString name = regime_name(a, regime); !name.isNull())
            db.run_sql("update ledger_acts set name = ? where code = ?", {name, a.code});
    if (regime == 1)
        db.run_sql("update ledger_acts set type = ? where code = ?", {regime1_cst_group, int(act_purchase_cst)});
}

}  // namespace

namespace data_file_parts {

// Runs `body` in the caller's open transaction, or in one of its own that
// nothing of a failure outlives.
void in_a_transaction(Db& db, const std::function<void()>& body)
{
    if (db.in_transaction()) {
        body();
        return;
    }
    db.begin();
    try {
        body();
    } catch (...) {
        db.rollback();
        throw;
    }
    db.commit();
}

}  // namespace data_file_parts

void set_data_file_info(Db& db, const DataFileInfo& info)
{
    const QVariantList values{info.co_name, info.dt1, info.dt2, info.package1};
    if (db.run_sql("update public.super set co_name = ?, dt1 = ?, dt2 = ?, package1 = ?", values) == 0)
        db.run_sql("insert into public.super (co_name, dt1, dt2, package1) values (?, ?, ?, ?)", values);
    // The delivered accounts open on the first day of the year.
    db.run_sql("update public.ledger_acts set op_dt = ? where op_dt is null", {info.dt1});
}

namespace {

// The comment a database carries from its creation until the transaction
// that fills it commits: a program killed in between leaves a database
// marked so, which drop_unfinished_data_files removes.
const char unfinished_mark[] = "tarvo: data file being made";

// The data files being made, kept by the server's superuser in the
// maintenance database: a file's row is written before its database or any
// of its roles is made and taken out once its transaction committed, so
// that whatever a maker cut off at any point left is found by the next
// start (drop_unfinished_data_files), the maker's session named.
const char being_made_table[] = "tarvo_data_files_being_made";

void keep_being_made_table(Db& admin)
{
    for (int tries = 0;; ++tries) {
        try {
            admin.run_sql(QString("create table if not exists public.%1 (name text primary key, "
                                  "maker integer not null, since timestamp with time zone not null default "
                                  "pg_catalog.now())")
                              .arg(being_made_table));
            return;
        } catch (const DbError& e) {
            // Two makers at once: the other one's table stands.
            if (tries > 0 || (e.sqlstate() != "23505" && e.sqlstate() != "42P07"))
                throw;
        }
    }
}

// Is the listing a data file's (its transaction committed)?
bool listed_as_data_file(Db& admin, const QString& name)
{
    return admin
        .scalar("select pg_catalog.shobj_description(d.oid, 'pg_database') ~ '^\\s*\\{' "
                "from pg_catalog.pg_database d where d.datname = ?",
                {name})
        .toBool();
}

// What the registered makers that are gone left: a database that never
// committed, with its roles; the rows of those that did are taken out.
int drop_cut_off_makings(Db& admin)
{
    if (!admin.scalar("select pg_catalog.to_regclass(?) is not null", {QString("public.") + being_made_table})
             .toBool())
        return 0;
    int dropped = 0;
    const auto rows = admin.rows(QString("select b.name, b.maker from public.%1 b where not exists "
                                         "(select 1 from pg_catalog.pg_stat_activity a where a.pid = b.maker)")
                                     .arg(being_made_table));
    for (const QVariantMap& r : rows) {
        const QString name = r.value("name").toString();
        try {
            if (!is_safe_identifier(name))
                continue;
            const bool exists =
                admin.scalar("select 1 from pg_catalog.pg_database d where d.datname = ?", {name}).isValid();
            if (exists && !listed_as_data_file(admin, name)) {
                // Without force: a session in it keeps it for a later start.
                admin.run_sql("drop database " + quote_identifier(name));
                ++dropped;
            }
            if (!exists || !listed_as_data_file(admin, name))
                drop_data_file_roles(admin, name);
            admin.run_sql(QString("delete from public.%1 where name = ? and maker = ?").arg(being_made_table),
                          {name, r.value("maker")});
        } catch (const DbError& e) {
            log_passed_over("dropping what a cut-off making of a data file left", e);
        }
    }
    return dropped;
}

// No half-made data file is left for the data-file list to find, nor any
// of its roles; a server gone meanwhile leaves them to the next start,
// which the row tells.
void drop_what_was_begun(Db& admin, const QString& name, int maker)
{
    try {
        admin.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        drop_data_file_roles(admin, name);
        admin.run_sql(QString("delete from public.%1 where name = ? and maker = ?").arg(being_made_table),
                      {name, maker});
    } catch (const DbError& e) {
        // the making's own failure is the one to report; what is left is
        // found by the next start's clean-up
        log_passed_over("create_data_file: clean-up", e);
    }
}

// Why a made data file's last step was not done, in the program's words
// alone (the server's may quote a statement) and the server's code.
QString unfinished_cause(const DbError& why)
{
    const QString code = why.sqlstate().isEmpty() ? QString() : " [" + why.sqlstate() + "]";
    if (why.connection_lost())
        return "THE DATA SERVER COULD NOT BE REACHED" + code;
    const QString own = program_words(why);
    return (own.isEmpty() ? QStringLiteral("THE DATA SERVER REFUSED IT") : own) + code;
}

}  // namespace

DataFileMadeUnfinished::DataFileMadeUnfinished(const QString& database, const QString& step,
                                               const DbError& why)
    : DbError(why.sqlstate(), "THE DATA FILE " + database + " WAS MADE, BUT " + step +
                                  " WAS NOT DONE: " + unfinished_cause(why) +
                                  ". THE PROGRAM'S NEXT START ON THE SERVER'S COMPUTER FINISHES IT."),
      step_(step),
      server_lost_(why.connection_lost())
{
    log_passed_over("the last steps of a data file's making", why);
}

int drop_unfinished_data_files(const DataFileServer& server)
{
    Db admin = Db::open(server.superuser);
    int dropped = drop_cut_off_makings(admin);
    const QString mark = QString::fromLatin1(unfinished_mark);
    const char* const marked =
        "select d.datname::text as name from pg_catalog.pg_database d "
        "join pg_catalog.pg_shdescription s on s.objoid = d.oid "
        "and s.classoid = 'pg_catalog.pg_database'::pg_catalog.regclass "
        "where s.description = ? and not d.datistemplate";
    const auto rows = admin.rows(marked, {mark});
    for (const QVariantMap& r : rows) {
        const QString name = r.value("name").toString();
        if (!is_safe_identifier(name))
            continue;
        try {
            // Its maker connects before it sets the mark and takes the mark
            // off in the commit that finishes the file, before it leaves.
            // So a file seen marked, then with nobody connected, then still
            // marked has lost its maker for good. A maker still connected
            // may finish at any moment: a drop, which waits for the
            // sessions to leave, would then take the finished file.
            admin.run_sql("select pg_catalog.pg_stat_clear_snapshot()");
            const bool in_use =
                admin.scalar("select count(*) from pg_catalog.pg_stat_activity a where a.datname = ?", {name})
                    .toInt() > 0;
            if (in_use)
                continue;
            const bool still_marked =
                admin.scalar(QString(marked) + " and d.datname = ?", {mark, name}).isValid();
            if (!still_marked)
                continue;
            // Only an empty one: a database holding tables is left to its
            // making's row or its restore's mark. Its owner looks.
            Db look = Db::open(server.owner(name));
            const bool empty =
                look.scalar(
                        "select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                        "on n.oid = c.relnamespace where n.nspname = 'public'")
                    .toInt() == 0;
            look.close();
            if (!empty)
                continue;
            // Without force: another program looking at the same leftover
            // keeps it for that one to drop.
            admin.run_sql("drop database " + quote_identifier(name));
            drop_data_file_roles(admin, name);
            ++dropped;
        } catch (const DbError& e) {
            log_passed_over("dropping a leftover data file", e);
        }
    }
    return dropped;
}

void create_data_file(const DataFileServer& server, const QString& name, const DataFileInfo& info,
                      const std::function<void(Db&)>& fill, const std::function<void()>& committed,
                      const Securing* how, const std::function<void(Db&)>& load)
{
    const QString quoted = quote_identifier(name);  // refuses an unsafe name before anything is done
    Db admin = Db::open(server.superuser);
    // Marked before anything is made.
    keep_being_made_table(admin);
    const QString unregister = QString("delete from public.%1 where name = ? and maker = ?").arg(being_made_table);
    if (admin.run_sql(QString("insert into public.%1 (name, maker) values (?, pg_catalog.pg_backend_pid()) "
                              "on conflict (name) do update set maker = excluded.maker, since = pg_catalog.now() "
                              "where not exists (select 1 from pg_catalog.pg_stat_activity a "
                              "where a.pid = %1.maker)")
                          .arg(being_made_table),
                      {name}) == 0)
        throw DbError("55006", "the data file " + name + " is being made by another program");
    const int maker = admin.session_pid();
    try {
        admin.run_sql("create database " + quoted + " template template0");
    } catch (...) {
        try {
            admin.run_sql(unregister, {name, maker});
        } catch (const DbError& e) {
            log_passed_over("create_data_file: unregister", e);
        }
        throw;
    }
    bool commit_sent = false;
    try {
        take_over(admin, name, server.owner_secret);
        // Until it is made nobody but its owner connects. The mark says it
        // is not finished; it is set once its maker is connected (a marked
        // database with its maker still there is never dropped) and
        // replaced in the transaction that fills it.
        Db db = Db::open(server.owner(name));
        db.run_sql("comment on database " + quoted + " is '" + QString::fromLatin1(unfinished_mark) + "'");
        db.begin();
        // A database just made holds nothing of anybody's: the schema and
        // the fill name the data file's objects as the program's users do.
        apply_schema(db);
        if (info.dt1.isValid()) {
            set_data_file_info(db, info);
            name_accounts_for_regime(db, info.package1);
        }
        if (!info.super_verifier.isEmpty())
            db.run_sql(
                "insert into public.user_verifiers (userid, verifier) values (1, ?) "
                "on conflict (userid) do update set verifier = excluded.verifier",
                {info.super_verifier});
        if (load) {
            // The schema committed, the database still marked unfinished
            // and open to its owner alone: `load` writes rows on sessions
            // of its own, the fill follows in a transaction of its own.
            db.commit();
            load(db);
            db.begin();
            db.run_sql("set local search_path = public, pg_catalog");
        }
        if (fill)
            fill(db);
        db.run_sql("set local search_path = pg_catalog, pg_temp");
        const QString owner = data_file_role_name("owner", name);
        grant_rights(db, owner, data_file_role_name("users", name));
        db.scalar("select public.tarvo_write_listing(true)");
        const QString code_digest =
            db.scalar("select t.catalog_digest from public.tarvo_schema t limit 1").toString();
        commit_sent = true;
        db.commit();
        db.close();
        // Made: from here on nothing drops it, and it is told made whatever
        // befalls what follows, which every start on the server's computer
        // does again. Those steps open sessions of their own: the maker's
        // has waited through the whole fill.
        admin.close();
        const char* step = "THE RECORD OF ITS MAKING";
        try {
            if (committed)
                committed();
            Db su = Db::open(server.superuser);
            su.run_sql(unregister, {name, maker});
            step = "THE RECORD OF ITS CODE";
            record_code_digest(su, name, code_digest);
            su.close();
            step = "ITS SECURING AND ITS USERS' LOG-ONS";
            secure_data_file(server, name, how ? *how : Securing{});
        } catch (const DbError& e) {
            throw DataFileMadeUnfinished(name, QString::fromLatin1(step), e);
        }
    } catch (const DataFileMadeUnfinished&) {
        throw;
    } catch (const DbError& e) {
        // A COMMIT whose answer was lost may have made the data file: it
        // is left for the next start, which drops it only when it was not
        // made (its row says it was being made, its listing whether it was).
        if (commit_sent)
            throw DbError(
                commit_unknown_state,
                "THE DATA SERVER'S ANSWER TO THE SAVING OF THE DATA FILE " + name + " WAS LOST (" +
                    unfinished_cause(e) +
                    "). THE PROGRAM'S NEXT START ON THE SERVER'S COMPUTER KEEPS IT WHEN IT WAS MADE "
                    "AND DROPS IT WHEN IT WAS NOT.");
        drop_what_was_begun(admin, name, maker);
        throw;
    } catch (...) {
        drop_what_was_begun(admin, name, maker);
        throw;
    }
}

}  // namespace tarvo
