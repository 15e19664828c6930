#include "logon.h"

#include "core/schema_upgrade.h"
#include "user_roles.h"

namespace tarvo {

namespace {

bool connected_already(Db& admin, const QString& datafile, const QString& role, int except_pid = 0)
{
    return admin
        .scalar("select 1 from pg_stat_activity where datname = ? and usename = ? and pid <> ? limit 1",
                {datafile, role, except_pid})
        .isValid();
}

// A refused password and an unknown role look the same from outside: the
// server says only that the password was not accepted.
bool refused_password(const DbError& e)
{
    return e.sqlstate() == "28P01" || e.message().contains("password authentication failed");
}

}  // namespace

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
    Db admin = Db::open(access.as_admin(datafile));
    Recordset rs = admin.open_query("select package1 from super");
    if (rs.eof()) {
        out.outcome = LogonLoad::no_super;
        return out;
    }
    out.package1 = rs.value("package1").toInt();
    if (!(out.package1 == 2 || out.package1 == 22 || out.package1 == 222)) {
        out.outcome = LogonLoad::not_retail;
        return out;
    }
    const auto users = admin.rows("select user1, userid from users order by user1");
    if (users.empty()) {
        out.outcome = LogonLoad::no_users;
        return out;
    }
    for (const QVariantMap& u : users) {
        const QString user1 = u.value("user1").toString();
        const QString role = role_name_of(user1);
        if (!role.isEmpty() && connected_already(admin, datafile, role))
            continue;
        out.users.push_back({user1.toUpper(), u.value("userid").toInt()});
    }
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

GoResult log_on(SharedState& state, const ServerAccess& access, const QString& datafile,
                const QString& chosen, const QString& typed_password)
{
    GoResult r;
    Db user_db;
    try {
        Db admin = Db::open(access.as_admin(datafile));
        // A data file restored from another server brings its users but not
        // their roles; clear passwords of older releases become verifiers.
        give_users_roles(admin);

        const auto super_user = admin.rows("select user1, password from users where userid = 1");
        if (!super_user.empty()) {
            state.super_name = super_user[0].value("user1").toString();
            state.unlock_password = super_user[0].value("password").toString();
        }
        const auto found = admin.rows(
            "select user1, password, discount, userid from users where upper(user1) = ?", {chosen.toUpper()});
        const QString role = found.empty() ? QString() : role_name_of(found[0].value("user1").toString());
        if (role.isEmpty()) {
            r.outcome = GoOutcome::invalid_user;
            return r;
        }
        const QVariantMap& u = found[0];
        state.accounted_only = 0;
        state.user_name = u.value("user1").toString();
        // The stored verifier, not the password: the supervisor form checks
        // typed passwords against it (password_matches).
        state.user_password = u.value("password").toString();
        state.user_discount = u.value("discount").toDouble();
        state.cur_user_id = u.value("userid").toInt();
        if (state.cur_user_id == 1 && is_accounted_only_password(state.unlock_password, typed_password))
            state.accounted_only = -1;

        try {
            user_db = Db::open(access.as_user(datafile, role, typed_password.trimmed()));
        } catch (const DbError& e) {
            if (!refused_password(e))
                throw;
            r.outcome = GoOutcome::invalid_password;
            return r;
        }
        state.rpt_logon.data_source = datafile;
        state.rpt_logon.user = state.user_name;

        // Our own new connection is not a second log-on; any other is.
        if (connected_already(admin, datafile, role, user_db.backend_pid())) {
            user_db.close();
            r.outcome = GoOutcome::second_login;
            return r;
        }
    } catch (const DbError& e) {
        r.outcome = GoOutcome::failed;
        r.detail = e.message();
        return r;
    }

    state.conn = std::move(user_db);
    state.datafile = datafile;
    state.rpt_selection.clear();
    try {
        load_logon_state(state, access);
    } catch (const DbError& e) {
        // A half-loaded log-on must not hold the user's one connection.
        state.conn.close();
        r.outcome = GoOutcome::failed;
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
            ConnParams p = access.as_program(name);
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
