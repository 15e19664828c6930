#include "logon.h"

#include "core/dbserver.h"
#include "core/program_log.h"
#include "core/saved_lines.h"
#include "core/user_sessions.h"
#include "data_file_login.h"
#include "datafile_list.h"
#include "server_setup.h"
#include "user_roles.h"

#include <algorithm>
#include <future>

namespace tarvo {

namespace {

bool busy(const DbError& e)
{
    return e.sqlstate() == "55P03";
}

}  // namespace

bool connected_already(Db& db, const QString& datafile, const QString& role, int except_pid)
{
    return db
        .scalar(
            "select 1 from pg_stat_activity where datname = ? and usename = ? and pid <> ? "
            "and coalesce(application_name, '') <> 'pg_dump' limit 1",
            {datafile, role, except_pid})
        .isValid();
}

int vat_scheme_of(int package1)
{
    switch (package1) {
        case 22:
            return 1;
        case 222:
            return 2;
        default:
            return 0;
    }
}

LogonList load_logon_list(const ServerAccess& access, const QString& datafile)
{
    LogonList out;
    // A data file of an earlier version is made this program's on the
    // server's workstation first; elsewhere it lists as it is.
    Db lister = open_listing(access);
    bring_stale_data_files_up_to_date(access, lister, {datafile});
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, datafile);
    if (!listed) {
        out.outcome = LogonLoad::no_super;
        return out;
    }
    out.package1 = listed->package1;
    if (!is_data_file_package(out.package1)) {
        out.outcome = LogonLoad::not_retail;
        return out;
    }
    if (listed->users.empty()) {
        out.outcome = LogonLoad::no_users;
        return out;
    }
    std::vector<DataFileUser> users = listed->users;
    std::sort(users.begin(), users.end(), [](const DataFileUser& a, const DataFileUser& b) { return a.name < b.name; });
    for (const DataFileUser& u : users)
        if (!connected_already(lister, datafile, data_file_role_name("user" + QString::number(u.userid), datafile)))
            out.users.push_back({u.name.toUpper(), u.userid});
    out.outcome = LogonLoad::ok;
    return out;
}

std::vector<LogonUser> users_by_id(Db& db)
{
    std::vector<LogonUser> out;
    for (const QVariantMap& u : db.rows("select user1, userid from users order by userid"))
        out.push_back({u.value("user1").toString(), u.value("userid").toInt()});
    return out;
}

bool is_accounted_only_password(const QString& stored, const QString& typed)
{
    return typed.endsWith("   ") && password_matches(stored, typed.chopped(3));
}

Reconnection log_on_reconnection(const QString& app_path, int userid, const QString& role)
{
    Reconnection r;
    if (!app_path.isEmpty()) {
        bool ok = false;
        const qint64 pause = Settings::load(app_path).get("server/retry_pause_ms").toLongLong(&ok);
        if (ok && pause >= 0)
            r.pause_ms = pause;
    }
    r.before = [app_path] {
        if (app_path.isEmpty())
            return;  // no program folder: nothing tells where the server is
        try {
            const Settings settings = Settings::load(app_path);
            start_local_server_if_here(data_roots(settings, app_path), read_server_place(app_path),
                                       settings.get("server/listen"));
        } catch (const ServerError& e) {
            throw DbError(connect_failed_state, QString::fromStdString(e.what()) + " " + e.output().right(500).trimmed());
        }
    };
    r.after = [userid, role](Db& db) {
        wait_for_release_of(db, userid);
        // The same user logged on at another workstation while this one
        // was away: two screens would share his lines.
        if (connected_already(db, db.params().database, role, db.session_pid()))
            throw DbError("08004", "the user is logged on at another workstation");
        // "Release Locked Data" found the user away and gave up what he
        // held: his screens are told before they write on rows no longer
        // his.
        if (marks_released_since(db, userid, db.lost_session_start()))
            throw DbError(marks_released_state, "YOUR BILL WAS RELEASED FROM ANOTHER COMPUTER.");
    };
    return r;
}

GoResult log_on(SharedState& state, const ServerAccess& access, const QString& datafile,
                const QString& chosen, const QString& typed_password)
{
    GoResult r;
    Db user_db;
    QString user_role;
    try {
        // The upgrade of an earlier version's data file, on the server's
        // workstation (only when its version mark is not this program's);
        // the users' names from the data file's listing. The listing
        // role's session is the one GO opens beside the user's.
        Db lister = open_listing(access);
        bring_stale_data_files_up_to_date(access, lister, {datafile});
        const std::optional<DataFileRow> listed = read_data_file_listing(lister, datafile);
        int userid = 0;
        if (listed)
            for (const DataFileUser& u : listed->users)
                if (u.name.toUpper() == chosen.toUpper())
                    userid = u.userid;
        // This version's screens write this version's structure through
        // this version's code: a data file of another is not logged on to.
        if (listed && !not_ready_text(*listed).isEmpty()) {
            r.attention = not_ready_text(*listed);
            r.outcome = GoOutcome::not_ready;
            return r;
        }
        if (listed && !listed->attention.isEmpty())
            r.attention = attention_text(*listed);
        else if (listed && !listed->held.isEmpty())
            r.attention = held_text(*listed);
        if (chosen.trimmed().isEmpty() || userid == 0) {
            r.outcome = GoOutcome::invalid_user;
            return r;
        }
        const QString role = data_file_role_name("user" + QString::number(userid), datafile);
        user_role = role;
        QString password = typed_password.trimmed();
        if (password.isEmpty()) {
            r.outcome = GoOutcome::invalid_password;
            return r;
        }
        const auto log_in = [&](const QString& with) {
            try {
                user_db = Db::open(access.as_user(datafile, role, with));
                return true;
            } catch (const DbError& e) {
                if (!refused_password(e))
                    throw;
                return false;
            }
        };
        // Refused: on the server's workstation the user's role may be
        // missing or hold another password than his row (a row written
        // otherwise than by the user screens), so the roles are made from
        // the rows and the log-in tried again. Then a super user whose data
        // file has no password for him yet (made by an earlier version and
        // never logged on to) gets the typed one, there alone.
        // The session's verifier of the password (below) is worked out
        // while the server takes the log-in: the two take about as long.
        const QString first_try = password;
        std::future<QString> verifier = std::async(std::launch::async, [first_try] { return make_verifier(first_try); });
        bool in = log_in(password);
        if (!in && make_user_roles(access, datafile))
            in = log_in(password);
        if (!in && userid == 1) {
            password = normalized_password(typed_password);
            in = claim_super_user(access, datafile, make_verifier(password)) && log_in(password);
        }
        if (!in) {
            r.outcome = GoOutcome::invalid_password;
            return r;
        }

        // The session stands: a release of the user's marks that did not
        // see it ends before the user works.
        wait_for_release_of(user_db, userid);

        // Our own new connection is not a second log-on; any other is.
        if (connected_already(lister, datafile, role, user_db.backend_pid())) {
            user_db.close();
            r.outcome = GoOutcome::second_login;
            return r;
        }
        lister.close();

        // No session reads a verifier: the session keeps one of its own
        // user's password, made now (the lock and, for the super user, the
        // supervisor form check typed passwords against it); the super
        // user's password is tried on the server when asked for.
        const QString own_verifier = password == first_try ? verifier.get() : make_verifier(password);
        std::optional<QVariantMap> own;
        for (const QVariantMap& u :
             user_db.rows("select userid, user1, discount from users where userid in (1, ?)", {userid})) {
            if (u.value("userid").toInt() == 1)
                state.super_name = u.value("user1").toString();
            if (u.value("userid").toInt() == userid)
                own = u;
        }
        state.unlock_password = userid == 1 ? own_verifier : QString();
        if (!own)
            throw DbError("02000", "the user's row is gone");
        state.accounted_only = 0;
        state.user_name = own->value("user1").toString();
        state.user_password = own_verifier;
        state.user_discount = own->value("discount").toDouble();
        state.cur_user_id = userid;
        if (state.cur_user_id == 1 && is_accounted_only_password(own_verifier, typed_password))
            state.accounted_only = -1;
        state.rpt_logon.data_source = datafile;
        state.rpt_logon.user = state.user_name;
    } catch (const ReleaseHolds& e) {
        user_db.close();
        r.outcome = GoOutcome::busy;
        r.detail = e.message();
        r.holder = e.message().startsWith("THE DATA FILE IS BUSY") ? e.message() : QString();
        return r;
    } catch (const DbError& e) {
        user_db.close();
        r.outcome = busy(e) ? GoOutcome::busy : GoOutcome::failed;
        r.detail = e.message();
        r.sqlstate = e.sqlstate();
        return r;
    }

    state.conn = std::move(user_db);
    state.conn.reconnect_when_lost(log_on_reconnection(state.app_path, state.cur_user_id, user_role));
    state.datafile = datafile;
    state.rpt_selection.clear();
    try {
        load_logon_state(state);
    } catch (const DbError& e) {
        // A half-loaded log-on must not hold the user's one connection.
        state.conn.close();
        r.outcome = busy(e) ? GoOutcome::busy : GoOutcome::failed;
        r.detail = e.message();
        r.sqlstate = e.sqlstate();
        return r;
    }
    r.outcome = GoOutcome::ok;
    return r;
}

void load_logon_state(SharedState& state)
{
    Db& db = state.conn;
    Recordset s = db.open_query("select dt1, dt2, co_name, package1 from super");
    if (s.eof())
        throw DbError("02000", "the data file has no firm's row (super)");
    state.company_name = s.text("co_name");
    state.fin_yr_start = s.value("dt1").toDate();
    state.fin_yr_end = s.value("dt2").toDate();
    state.vat_scheme = vat_scheme_of(s.value("package1").toInt());

    Recordset rnd = db.open_query(
        "select coalesce(min(code), 0) as min_code, coalesce(max(code), 0) as max_code from random_tbl");
    state.rand_min_code = rnd.value("min_code").toLongLong();
    state.rand_max_code = rnd.value("max_code").toLongLong();

    state.load_options();

    if (state.opt_kle_gkk == 1) {
        const QVariant last =
            db.scalar("select max(inv_date) as in_date from bills where op < 4 and " + saved_sale_line());
        state.def_bill_date =
            last.isNull() || !last.toDate().isValid() ? QDate::currentDate() : last.toDate();
    }

    // Table maintenance (reindex and vacuum) is not done here: it locks
    // every other workstation out of each table while it runs and needs the
    // tables' owner. The server's autovacuum keeps the tables, and "Compact
    // and Reindex Datafile" on the start form does the rest on demand.

    const QString prev = find_previous_data_file(db, state.fin_yr_start, state.datafile);
    if (!prev.isEmpty())
        state.prev_datafile = prev;
}

QString find_previous_data_file(Db& catalog, const QDate& fin_yr_start, const QString& current)
{
    if (!fin_yr_start.isValid())
        return {};
    // The listings are the databases' comments in the server's catalog,
    // which every session reads: no other connection is opened for them.
    try {
        for (const QVariantMap& r : catalog.rows(
                 "select d.datname::text as datname, pg_catalog.shobj_description(d.oid, 'pg_database') as comment "
                 "from pg_catalog.pg_database d where not d.datistemplate order by d.oid")) {
            const QString name = r.value("datname").toString();
            if (name == current || !is_listed_database_name(name))
                continue;
            const std::optional<DataFileRow> row = data_file_listing(name, r.value("comment").toString());
            if (row && is_data_file_package(row->package1) && row->dt2.isValid() &&
                row->dt2.daysTo(fin_yr_start) == 1)
                return row->name;
        }
    } catch (const DbError& passed) {
        log_passed_over("listing the data files of the next year", passed);
    }
    return {};
}

}  // namespace tarvo
