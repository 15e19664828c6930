// Helpers of the start-up and backup tests: the harness server seen as the
// program sees its server, a program folder whose settings and address
// files name it, and program users with their server roles (roles of the
// test's data file, dropped with it).
#pragma once

#include "core/datafile.h"
#include "startup/server_setup.h"
#include "core/dbserver.h"
#include "core/settings.h"
#include "startup/server_place.h"
#include "startup/user_roles.h"
#include "support/test_db.h"
#include "support/test_server.h"

#include <QDir>
#include <QRandomGenerator>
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
    a.owner_secret = harness_server().owner_secret;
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
        s.set("server/owner_secret", a.owner_secret);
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
        db_.run_sql("insert into users (userid, user1, password, discount) values (?, ?, '', ?)",
                    {userid, user1, discount});
        db_.run_sql("insert into user_verifiers (userid, verifier) values (?, ?) "
                    "on conflict (userid) do update set verifier = excluded.verifier",
                    {userid, make_verifier(password)});
        // A data file not yet made the program's own has no group for the role.
        if (!role_exists(db_, data_file_role_name("users", db_.params().database)))
            secure_data_file(harness_server(), db_.params().database);
        sync_user_roles(db_);
        return user1;
    }

    // The server role of user `userid`.
    QString role(int userid) const { return user_role_of(db_, userid); }

private:
    Db& db_;
    QString prefix_;
};

// The data file made as the program makes one: its objects belong to its
// owner role, its users' roles may work in it.
inline void as_program_data_file(Db& db, const DataFileInfo& info)
{
    set_data_file_info(db, info);
    Securing how;
    how.make_verifier = [](const QString& clear) { return make_verifier(clear); };
    secure_data_file(harness_server(), db.params().database, how);
}

// A data server of its own, made as "Create Data Folder" makes one, in a
// folder of its own (stopped at the end).
class MadeServer {
public:
    MadeServer()
    {
        // The server's own system user must reach its folder.
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther);
        access.host = "127.0.0.1";
        access.admin_role = "SYSTEM";
        access.admin_password = "admin secret";
        access.program_role = "kalmir";
        access.program_password = "program secret";
        access.owner_secret = "owners' secret";
        access.maintenance_db = "edb";
        QString last;
        for (int attempt = 0; attempt < 10 && made.isEmpty(); ++attempt) {
            access.port = test::test_port_candidate();
            try {
                made = create_data_server(root.path(), access, "localhost", true);
            } catch (const ServerError& e) {  // whatever stopped it, another port is tried
                last = QString(e.what()) + "\n" + e.output();
                LocalServer(folder()).stop();
                QDir(folder()).removeRecursively();
            }
        }
        EXPECT_FALSE(made.isEmpty()) << last.toStdString();
    }
    ~MadeServer() { LocalServer(folder()).stop(); }
    QString folder() const { return root.path() + "/tarvodata"; }

    // A program folder whose settings and address files name this server.
    void program_folder(const QString& path) const
    {
        Settings settings = Settings::load(path);
        settings.set("server/admin_role", access.admin_role);
        settings.set("server/admin_password", access.admin_password);
        settings.set("server/program_role", access.program_role);
        settings.set("server/program_password", access.program_password);
        settings.set("server/owner_secret", access.owner_secret);
        settings.set("paths/data_root", root.path());
        write_text_file(path + "/8.3R/adrs.txt", "localhost");
        write_text_file(path + "/8.3R/port.txt", QString::number(access.port));
    }

    QTemporaryDir root;
    ServerAccess access;
    QString made;
};


}  // namespace tarvo::test
