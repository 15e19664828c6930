// Helpers of the start-up and backup tests: the harness server seen as the
// program sees its server, a program folder whose settings and address
// files name it, and program users with their server roles (roles of the
// test's data file, dropped with it).
#pragma once

#include "core/datafile.h"
#include "core/settings.h"
#include "startup/server_place.h"
#include "startup/user_roles.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarvo::test {

// The harness superuser stands in for both the administrative and the
// program's role; the catalog is read from "postgres" (the harness has no "edb").
inline ServerAccess harness_access()
{
    const ConnParams p = server_params();
    ServerAccess a;
    a.host = p.host;
    a.port = p.port;
    a.admin_role = a.program_role = p.user;
    a.admin_password = a.program_password = p.password;
    a.maintenance_db = "postgres";
    return a;
}

inline void write_text_file(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text.toUtf8());
}

// A program folder for the screens: settings with the harness's roles and
// the address files of the harness server; no data folder of its own.
class ProgramFolder {
public:
    ProgramFolder()
    {
        const ServerAccess a = harness_access();
        Settings s = Settings::load(path());
        s.set("server/admin_role", a.admin_role);
        s.set("server/admin_password", a.admin_password);
        s.set("server/program_role", a.program_role);
        s.set("server/program_password", a.program_password);
        s.set("server/maintenance_db", a.maintenance_db);
        s.set("paths/data_root", path());
        write_text_file(path() + "/8.3R/adrs.txt", a.host);
        write_text_file(path() + "/8.3R/port.txt", QString::number(a.port));
    }
    QString path() const { return dir_.path(); }

    // The shared state as the start form leaves it for the data file chosen.
    void point(SharedState& state, const QString& datafile) const
    {
        const ServerAccess a = harness_access();
        state.app_path = path();
        state.db_server = a.host;
        state.db_port = QString::number(a.port);
        state.dump_port = state.db_port;
        state.sel_datafile = datafile;
        state.company_name = datafile;
    }

private:
    QTemporaryDir dir_;
};

// Program users of one data file with their server roles.
class TestUsers {
public:
    // `db`: a superuser connection to the data file; `prefix`: unique per test.
    TestUsers(Db& db, QString prefix) : db_(db), prefix_(std::move(prefix)) {}

    // The user's name: the prefix and `short_name`, in lower case.
    QString name(const QString& short_name) const { return (prefix_ + "_" + short_name).toLower(); }

    // Writes (or rewrites) the `users` row with the password's verifier and
    // makes the user's role. Returns the user name.
    QString add(int userid, const QString& short_name, const QString& password, double discount = 0)
    {
        const QString user1 = name(short_name);
        db_.run_sql("delete from users where userid = ?", {userid});
        db_.run_sql("insert into users (userid, user1, password, discount) values (?, ?, ?, ?)",
                    {userid, user1, make_verifier(password), discount});
        sync_user_roles(db_);
        return user1;
    }

    // The server role of user `userid`.
    QString role(int userid) const { return user_role_of(db_, userid); }

private:
    Db& db_;
    QString prefix_;
};

// The data file made as the program makes one: its tables belong to its
// group role, so that the users' roles may work in it.
inline void as_program_data_file(Db& db, const DataFileInfo& info)
{
    set_data_file_info(db, info);
    adopt_data_file(db);
}

}  // namespace tarvo::test
