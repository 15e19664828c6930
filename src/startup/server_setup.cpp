#include "server_setup.h"

#include "core/datafile.h"
#include "core/dates.h"
#include "core/dbserver.h"
#include "core/settings.h"
#include "core/lock_holders.h"
#include "core/program_log.h"
#include "core/schema_upgrade.h"
#include "datafile_list.h"
#include "user_roles.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QStorageInfo>
#include <functional>
#include <cmath>

namespace tarvo {

namespace {

bool network_file_system(const QByteArray& type)
{
    static const QList<QByteArray> network = {"nfs",   "nfs4",        "cifs",      "smb3",       "smbfs",
                                              "ncpfs", "afs",         "9p",        "fuse.sshfs", "sshfs",
                                              "davfs", "fuse.davfs2", "glusterfs", "ceph"};
    return network.contains(type.toLower());
}

QStorageInfo storage_of(const QString& folder)
{
    // The folder may not exist yet: its nearest existing parent tells the disk.
    QDir d(QDir(folder).absolutePath());
    while (!d.exists() && d.cdUp()) {
    }
    return QStorageInfo(d.absolutePath());
}

bool database_exists(Db& db, const QString& name)
{
    return db.scalar("select 1 from pg_database where datname = ?", {name}).isValid();
}

}  // namespace

bool drive_suitable(const QString& folder)
{
    const QStorageInfo s = storage_of(folder);
    return s.isValid() && s.isReady() && !s.isReadOnly() && !network_file_system(s.fileSystemType());
}

QString drive_state_line(const QString& folder)
{
    if (!drive_suitable(folder))
        return "Drive not suitable";
    const double gb = double(storage_of(folder).bytesAvailable()) / 1024.0 / 1024.0 / 1024.0;
    return "Free Space :" + QString::number(std::llround(gb)) + "GB";
}

LocalStart start_local_server_if_here(const QStringList& roots, const ServerPlace& place,
                                      const QString& listen)
{
    LocalStart out;
    // A server whose port nobody wrote is not started on a guessed one.
    if (!place.note.isEmpty() || !is_this_workstation(place.address))
        return out;
    out.folder = local_data_folder(roots);
    if (out.folder.isEmpty())
        return out;
    LocalServer server(out.folder);
    if (server.running()) {
        server.reload(listen);
        return out;
    }
    if (!server.start(place.port, listen))
        throw ServerError(QString("Port %1 is taken by another program.").arg(place.port));
    out.started = true;
    return out;
}

LocalServerAgain start_stopped_local_server(const QString& app_path, const QString& host, const DbError& failure,
                                            const std::function<QString()>& whole_start)
{
    LocalServerAgain out;
    if (failure.sqlstate() != connect_failed_state || app_path.isEmpty() || !is_this_workstation(host))
        return out;
    const Settings settings = Settings::load(app_path);
    const ServerPlace place = read_server_place(app_path);
    if (!place.note.isEmpty() || !is_this_workstation(place.address))
        return out;
    const QString folder = local_data_folder(data_roots(settings, app_path));
    if (folder.isEmpty())
        return out;
    const LocalServer server(folder);
    if (server.running())
        return out;  // it runs: what kept the connect out is no start's to mend
    try {
        if (whole_start)
            out.words = whole_start();
        else
            start_local_server_if_here(data_roots(settings, app_path), place, settings.get("server/listen"));
    } catch (const ServerError& e) {
        out.words = QString::fromStdString(e.what()) + "\n" + e.output().right(1500);
    }
    out.words = out.words.trimmed();
    out.outcome = server.running() ? LocalServerAgain::started : LocalServerAgain::failed;
    return out;
}

namespace {

// The start's steps, each on its own: one the server refuses is said, in
// the program's own words (which step, who holds what it needs, the
// server's code), and the others run all the same.
class StartSteps {
public:
    explicit StartSteps(Db& su) : su_(su) {}

    void run(const QString& step, const std::function<void()>& body)
    {
        try {
            body();
        } catch (const DbError& e) {
            if (e.connection_lost())
                throw;
            log_passed_over("a step of the start", e);
            refused_ << step + " WAS NOT DONE: " + refusal_words(su_, e);
            if (sqlstate_.isEmpty())
                sqlstate_ = e.sqlstate();
        }
    }
    // Throws the refusals, one line each, when there were any.
    void done() const
    {
        if (!refused_.isEmpty())
            throw DbError(sqlstate_, refused_.join('\n'));
    }

private:
    Db& su_;
    QStringList refused_;
    QString sqlstate_;
};

}  // namespace

QString refusal_words(Db& su, const DbError& e)
{
    const QString code = e.sqlstate().isEmpty() ? QString() : " (" + e.sqlstate() + ")";
    if (!e.sqlstate().startsWith("55") && !e.sqlstate().startsWith("57"))
        return program_words(e).isEmpty() ? "THE SERVER REFUSED IT" + code : program_words(e) + code;
    // What it waited for is held in a transaction of somebody else's.
    QStringList who;
    try {
        for (const QVariantMap& r :
             su.rows("select a.usename::text as role, coalesce(a.application_name, '') as app "
                     "from pg_catalog.pg_stat_activity a where a.pid <> pg_catalog.pg_backend_pid() "
                     "and a.backend_xid is not null and a.usename is not null order by a.pid")) {
            QString w = r.value("role").toString().toUpper();
            const QString app = r.value("app").toString();
            if (app.startsWith("tarvo@") && !kept_workstation_name(app.mid(6)).isEmpty())
                w += " AT " + kept_workstation_name(app.mid(6)).toUpper();
            if (!who.contains(w))
                who << w;
        }
    } catch (const DbError& passed) {
        log_passed_over("reading who holds the server busy", passed);
    }
    return who.isEmpty() ? "THE SERVER WAS BUSY" + code : who.join(", ") + " HELD IT" + code;
}

QStringList prepare_server(const ServerAccess& access)
{
    QStringList left_alone;
    Db su = Db::open(access.as_program("postgres"));
    StartSteps steps(su);
    // Who stayed past his time-outs holds what the steps below wait for.
    steps.run("ENDING SESSIONS KEPT OPEN", [&] { end_sessions_past_their_time_outs(su, access); });
    steps.run("THE USERS' LOG-ONS' SETTINGS", [&] { keep_user_roles_settings(su); });
    if (access.admin_role != access.program_role)
        steps.run("THE LOG-ON FOR THE LIST OF DATA FILES",
                  [&] { prepare_listing_role(su, access.admin_role, access.admin_password); });
    const QString maintenance = access.maintenance_db;
    bool have_maintenance = true;
    steps.run("THE MAINTENANCE DATABASE " + maintenance.toUpper(), [&] {
        have_maintenance = false;
        if (!database_exists(su, maintenance))
            su.run_sql("create database " + quote_identifier(maintenance));
        have_maintenance = true;
    });
    // The server's own databases (the template every new database is
    // copied from among them) are no data file's users' to enter, nor
    // anybody's to write but the superuser's: the listing role reads the
    // list of data files in the maintenance one.
    steps.run("THE SERVER'S OWN DATABASES", [&] {
        su.run_sql(
            "do $$begin if not exists (select 1 from pg_catalog.pg_roles where rolname = 'tarvo_listing') then "
            "create role tarvo_listing nologin; end if; end$$");
        for (const QString& own : QStringList{"postgres", "template1", maintenance}) {
            if (su.scalar("select d.datacl is null or pg_catalog.has_database_privilege('public', d.oid, 'CONNECT') "
                          "or pg_catalog.has_database_privilege('public', d.oid, 'CREATE') "
                          "or pg_catalog.has_database_privilege('public', d.oid, 'TEMPORARY') "
                          "from pg_catalog.pg_database d where d.datname = ?",
                          {own})
                    .toBool())
                su.run_sql("revoke all on database " + quote_identifier(own) + " from public");
        }
        if (have_maintenance)
            su.run_sql("grant connect on database " + quote_identifier(maintenance) + " to tarvo_listing");
    });
    if (have_maintenance)
        steps.run("THE MAINTENANCE DATABASE'S RIGHTS", [&] {
            // Nobody but the superuser creates in the maintenance database.
            Db m = Db::open(access.as_program(maintenance));
            m.run_sql("revoke create on schema public from public");
            // Nor takes its locks: the lock of a restore's log-on in use
            // (LogOnInUse) held by anybody else would keep a cut-off restore's
            // leftovers from every start, or stall the next restore.
            m.run_sql(
                "do $$ declare f pg_catalog.regprocedure; begin "
                "for f in select p.oid::pg_catalog.regprocedure from pg_catalog.pg_proc p "
                "where p.pronamespace = 'pg_catalog'::pg_catalog.regnamespace "
                "and p.proname ~ '^pg_(try_)?advisory_' "
                "and pg_catalog.has_function_privilege('public', p.oid, 'EXECUTE') loop "
                "execute pg_catalog.format('revoke execute on function %s from public', f); "
                "end loop; end $$");
        });
    const QString blank = "edbret";
    const DataFileServer server = access.data_file_server();
    steps.run("THE BLANK DATA FILE", [&] {
        if (!database_exists(su, blank)) {
            // Its firm's row as the schema writes it, its super user without a
            // password: each copy gets its maker's.
            create_data_file(server, blank, DataFileInfo{});
            // A template is never a data file of the list, though its `super`
            // row looks like one.
            su.run_sql("alter database " + quote_identifier(blank) + " is_template true");
        }
    });
    // Every data file is made the program's own again at every start: what
    // anybody made in it meanwhile goes, rights are cut back, data files of
    // an earlier version get this version's structure, code and roles. One
    // that cannot be (in use) is at its next listing or log-on here. Only
    // what the program made is (made_by_program).
    std::vector<DatabaseInCatalog> files;
    steps.run("THE LIST OF DATA FILES", [&] { files = databases_in_catalog(su, catalog_candidates(su)); });
    for (const DatabaseInCatalog& d : files) {
        if (!made_by_program(d))
            continue;
        const QString& name = d.name;
        try {
            make_data_file_own(access, name);
        } catch (const UpgradeStopped& e) {
            log_passed_over("securing a data file", e);  // its listing says why
            left_alone << "DATA FILE " + name.toUpper() + " WAS NOT UPGRADED TO THIS VERSION: " + e.message();
        } catch (const NewerDataFile& e) {
            log_passed_over("securing a data file", e);  // a newer version's, left as it is
            left_alone << "DATA FILE " + name.toUpper() + " WAS LEFT AS IT IS: " + e.message() +
                              ". IT IS A NEWER VERSION'S: USE THAT VERSION.";
        } catch (const DbError& e) {
            if (e.connection_lost())
                throw;
            // Not silence: the list and the log-on say it was not secured.
            log_passed_over("securing a data file", e);
            list_as_not_secured(server, name, e);
            const QString own = program_words(e);
            left_alone << "DATA FILE " + name.toUpper() + " WAS NOT SECURED: " +
                              (own.isEmpty() ? "THE SERVER REFUSED IT (" + e.sqlstate() + ")" : own);
        }
    }
    try {
        make_data_file_own(access, blank);
    } catch (const DbError& e) {
        log_passed_over("securing the blank data file", e);
    }
    steps.done();
    return left_alone;
}

QString create_data_server(const QString& root, const ServerAccess& access, const QString& listen,
                           bool fast_for_tests)
{
    const QString folder = QDir(root).absoluteFilePath("tarvodata");
    LocalServer server(folder);
    server.init(access.program_role, access.program_password, fast_for_tests);
    if (!server.start(access.port, listen))
        throw ServerError(QString("Port %1 is taken by another program.").arg(access.port));
    try {
        prepare_server(access);
    } catch (const DbError& e) {
        // The program's own words: which steps, who held what they needed.
        throw ServerError("The data server was made but could not be prepared.", e.message());
    }
    return QString(
               "Data server created in %1 and started on port %2.\n"
               "Maintenance database \"%3\" and blank data file \"edbret\" made.")
        .arg(folder)
        .arg(access.port)
        .arg(access.maintenance_db);
}

QString install_data_root(const QString& app_path)
{
    const QString program = QDir(app_path).absolutePath();
    if (server_user_can_enter(program))
        return program;
    // The whole path, written so that two program folders never share a
    // data folder: "/root/tarvo/build/src/app" -> "root-tarvo-build-src-app",
    // "/root/my shop" -> "root-my_20shop", "/root/my_shop" -> "root-my_5fshop".
    // A '/' becomes '-'; letters, digits and '.' stay; every other byte of
    // the path is '_' and its two hex digits. A name too long for a folder
    // keeps its beginning and ends in "_h" and a digest of the whole path.
    QString name;
    for (const char c : program.mid(1).toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/')
            name += '-';
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.')
            name += QChar(c);
        else
            name += '_' + QString("%1").arg(u, 2, 16, QChar('0'));
    }
    if (name.size() > 200)
        name = name.left(160) + "_h" +
               QString::fromLatin1(QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return "/var/lib/tarvo/" + (name.isEmpty() ? QStringLiteral("root") : name);
}

QString keep_left_server_aside(const QString& root)
{
    const QString folder = QDir(root).absoluteFilePath("tarvodata");
    const LocalServer left(folder);
    if (!left.exists())
        return {};
    if (left.running())
        throw ServerError("A data server left by an earlier program folder is running in " + folder +
                          ". Stop it (pg_ctl stop -D " + folder +
                          ", as the server's system user) and set up again: it is then kept aside and a "
                          "new one made. Or put back that program folder's 8.3R/tarvo.conf and "
                          "8.3R/server.conf to work with it.");
    const QString kept = folder + ".kept-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
    if (!QDir().rename(folder, kept))
        throw ServerError("A data server left by an earlier program folder is in " + folder +
                          " and cannot be moved aside. Move it aside yourself (a new name beside it) "
                          "and set up again.");
    return "A data server left in " + folder +
           " by an earlier program folder at this place (its passwords went with that folder's "
           "settings) is kept aside as " + kept +
           "; a new one is made. To work with the kept one instead, stop the new one, move the kept "
           "folder back to " + folder + " and put back that program folder's 8.3R/tarvo.conf and "
           "8.3R/server.conf.";
}

QString demo_super_password(Settings& settings)
{
    // The demo's log-on is published with the program: a setting with a
    // default, changed in the settings file before the demo is made.
    return settings.get("demo/super_password");
}

bool ensure_demo_data_file(const ServerAccess& access, const QString& name, const QString& super_password)
{
    Db maintenance = Db::open(access.as_program(access.maintenance_db));
    if (database_exists(maintenance, name))
        return false;
    DataFileInfo info;
    info.co_name = "DEMO MEDICALS";
    std::tie(info.dt1, info.dt2) = financial_year_of(QDate::currentDate());
    info.package1 = 2;
    // The demo's super user gets the password the settings name, so that it
    // can be logged on to at once.
    if (!super_password.isEmpty())
        info.super_verifier = make_verifier(normalized_password(super_password));
    create_data_file(access.data_file_server(), name, info);
    return true;
}

}  // namespace tarvo
