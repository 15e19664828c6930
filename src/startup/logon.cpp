#include "logon.h"

#include "core/dbserver.h"
#include "core/schema_upgrade.h"
#include "core/user_sessions.h"
#include "data_file_login.h"
#include "server_setup.h"
#include "user_roles.h"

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
    Db lister = Db::open(access.as_admin(datafile));
    try {
        give_data_file_roles(lister, access, datafile);
    } catch (const DbError&) {
        // A data file that cannot be given its roles here lists as it is;
        // GO says what stands in the way.
    }
    Recordset rs = lister.open_query("select package1 from super");
    if (rs.eof()) {
        out.outcome = LogonLoad::no_super;
        return out;
    }
    out.package1 = rs.value("package1").toInt();
    if (!(out.package1 == 2 || out.package1 == 22 || out.package1 == 222)) {
        out.outcome = LogonLoad::not_retail;
        return out;
    }
    const auto users = lister.rows(
        "select u.user1, u.userid, exists (select 1 from pg_stat_activity a where a.datname = "
        "current_database() and a.usename = public.tarvo_user_role(u.userid) and coalesce(a.application_name, '') "
        "<> 'pg_dump') as connected from users u order by u.user1");
    if (users.empty()) {
        out.outcome = LogonLoad::no_users;
        return out;
    }
    for (const QVariantMap& u : users)
        if (!u.value("connected").toBool())
            out.users.push_back({u.value("user1").toString().toUpper(), u.value("userid").toInt()});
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
    r.before = [app_path] {
        if (app_path.isEmpty())
            return;  // no program folder: nothing tells where the server is
        try {
            const Settings settings = Settings::load(app_path);
            start_local_server_if_here(data_roots(settings, app_path), read_server_place(app_path),
                                       settings.get("server/listen"));
        } catch (const ServerError& e) {
            throw DbError("08001", QString::fromStdString(e.what()) + " " + e.output().right(500).trimmed());
        }
    };
    r.after = [userid, role](Db& db) {
        wait_for_release_of(db, userid);
        // The same user logged on at another workstation while this one
        // was away: two screens would share his lines.
        if (connected_already(db, db.params().database, role, db.backend_pid()))
            throw DbError("08004", "the user is logged on at another workstation");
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
        Db lister = Db::open(access.as_admin(datafile));
        // The upgrade of the data file's users: a restored data file, or
        // one made before its users had roles of their own, gets them from
        // the verifiers its rows keep.
        give_data_file_roles(lister, access, datafile);

        const auto found =
            lister.rows("select userid, public.tarvo_user_role(userid) as role from users where upper(user1) = ?",
                        {chosen.toUpper()});
        if (chosen.trimmed().isEmpty() || found.empty()) {
            r.outcome = GoOutcome::invalid_user;
            return r;
        }
        const int userid = found[0].value("userid").toInt();
        const QString role = found[0].value("role").toString();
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
        // Refused: the user's role may be missing or hold another password
        // than his row (a row written otherwise than by the user screens),
        // so the roles are made from the rows and the log-in tried again.
        // Then the first password of a super user who has none.
        bool in = log_in(password);
        if (!in) {
            sync_user_roles(lister);
            in = log_in(password);
        }
        if (!in && userid == 1) {
            password = normalized_password(typed_password);
            in = lister.scalar("select public.tarvo_claim_super(?)", {make_verifier(password)}).toBool() &&
                 log_in(password);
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

        // No session reads a verifier: the session keeps one of its own
        // user's password, made now (the lock and, for the super user, the
        // supervisor form check typed passwords against it); the super
        // user's password is tried on the server when asked for.
        const QString own_verifier = make_verifier(password);
        const auto super_user = user_db.rows("select user1 from users where userid = 1");
        if (!super_user.empty())
            state.super_name = super_user[0].value("user1").toString();
        state.unlock_password = userid == 1 ? own_verifier : QString();
        const auto own = user_db.rows("select user1, discount from users where userid = ?", {userid});
        if (own.empty())
            throw DbError("02000", "the user's row is gone");
        state.accounted_only = 0;
        state.user_name = own[0].value("user1").toString();
        state.user_password = own_verifier;
        state.user_discount = own[0].value("discount").toDouble();
        state.cur_user_id = userid;
        if (state.cur_user_id == 1 && is_accounted_only_password(own_verifier, typed_password))
            state.accounted_only = -1;
        state.rpt_logon.data_source = datafile;
        state.rpt_logon.user = state.user_name;
    } catch (const DbError& e) {
        user_db.close();
        r.outcome = busy(e) ? GoOutcome::busy : GoOutcome::failed;
        r.detail = e.message();
        return r;
    }

    state.conn = std::move(user_db);
    state.conn.reconnect_when_lost(log_on_reconnection(state.app_path, state.cur_user_id, user_role));
    state.datafile = datafile;
    state.rpt_selection.clear();
    try {
        load_logon_state(state, access);
    } catch (const DbError& e) {
        // A half-loaded log-on must not hold the user's one connection.
        state.conn.close();
        r.outcome = busy(e) ? GoOutcome::busy : GoOutcome::failed;
        r.detail = e.message();
        return r;
    }
    r.outcome = GoOutcome::ok;
    return r;
}

void load_logon_state(SharedState& state, const ServerAccess& access)
{
    Db& db = state.conn;
    Recordset s = db.open_query("select dt1, dt2, co_name, package1 from super");
    if (s.eof())
        throw DbError("02000", "the data file has no firm's row (super)");
    state.company_name = s.text("co_name");
    state.fin_yr_start = s.value("dt1").toDate();
    state.fin_yr_end = s.value("dt2").toDate();
    state.vat_scheme = vat_scheme_of(s.value("package1").toInt());

    upgrade_schema(db, state.user_name, state.vat_scheme);

    Recordset rnd = db.open_query(
        "select coalesce(min(code), 0) as min_code, coalesce(max(code), 0) as max_code from random_tbl");
    state.rand_min_code = rnd.value("min_code").toInt();
    state.rand_max_code = rnd.value("max_code").toInt();

    state.load_options();

    if (state.opt_kle_gkk == 1) {
        const QVariant last = db.scalar("select max(inv_date) as in_date from bills where op < 4");
        state.def_bill_date =
            last.isNull() || !last.toDate().isValid() ? QDate::currentDate() : last.toDate();
    }

    // Table maintenance (reindex and vacuum) is not done here: it locks
    // every other workstation out of each table while it runs and needs the
    // tables' owner. The server's autovacuum keeps the tables, and "Compact
    // and Reindex Datafile" on the start form does the rest on demand.

    const QString prev = find_previous_data_file(db, access, state.fin_yr_start, state.datafile);
    if (!prev.isEmpty())
        state.prev_datafile = prev;
}

QString find_previous_data_file(Db& catalog, const ServerAccess& access, const QDate& fin_yr_start,
                                const QString& current)
{
    if (!fin_yr_start.isValid())
        return {};
    QStringList names;
    try {
        for (const QVariantMap& r : catalog.rows("select datname from pg_database where not datistemplate"))
            names << r.value("datname").toString();
    } catch (const DbError&) {
        return {};
    }
    for (const QString& name : names) {
        if (name == current)
            continue;
        try {
            ConnParams p = access.as_admin(name);
            p.read_only = true;
            Db other = Db::open(p);
            const QVariant dt2 = other.scalar("select dt2 from super");
            if (dt2.isValid() && !dt2.isNull() && dt2.toDate().daysTo(fin_yr_start) == 1)
                return name;
        } catch (const DbError&) {
            // not a data file, or not readable: passed over
        }
    }
    return {};
}

}  // namespace tarvo
