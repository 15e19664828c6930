#include "app_setup.h"

#include "core/datafile.h"
#include "core/dbserver.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace tarvo {

namespace {
QString read_or_write(const QString& path, const QString& fallback)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QString t = QString::fromUtf8(f.readAll()).trimmed();
        if (!t.isEmpty())
            return t;
    }
    f.close();
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(fallback.toUtf8());
    return fallback;
}
}  // namespace

ServerPlace read_server_place(const QString& app_path)
{
    QDir().mkpath(app_path + "/8.3R");
    ServerPlace p;
    p.address = read_or_write(app_path + "/8.3R/adrs.txt", "localhost");
    p.port = read_or_write(app_path + "/8.3R/port.txt", "5444").toInt();
    if (p.port <= 0)
        p.port = 5444;
    return p;
}

ConnParams ensure_local_server(const QString& app_path, const Settings& settings, const ServerPlace& place)
{
    QString root = settings.get("paths/data_root");
    if (root.isEmpty())
        root = app_path;
    ConnParams edb;
    edb.host = place.address == "localhost" ? "127.0.0.1" : place.address;
    edb.port = place.port;
    edb.database = "edb";
    edb.user = settings.get("server/program_role");
    edb.password = settings.get("server/program_password");

    const bool local = edb.host == "127.0.0.1";
    if (!local)
        return edb;  // the server runs on another workstation
    LocalServer server(QDir(root).absoluteFilePath("tarvodata"));
    const bool fresh = !server.exists();
    if (fresh)
        server.init(edb.user, edb.password);
    if (!server.running() && !server.start(place.port, "*"))
        throw ServerError(QString("Port %1 is taken by another program.").arg(place.port));
    if (fresh) {
        ConnParams postgres = edb;
        postgres.database = "postgres";
        Db admin = Db::open(postgres);
        admin.run_sql("create database edb");
    }
    return edb;
}

void ensure_demo_data_file(const ConnParams& edb)
{
    Db admin = Db::open(edb);
    if (admin.scalar("select 1 from pg_database where datname = 'demo'").isValid())
        return;
    const int y = QDate::currentDate().month() >= 4 ? QDate::currentDate().year() : QDate::currentDate().year() - 1;
    DataFileInfo info;
    info.co_name = "DEMO MEDICALS";
    info.dt1 = QDate(y, 4, 1);
    info.dt2 = QDate(y + 1, 3, 31);
    info.package1 = 2;
    create_data_file(admin, "demo", info);
}

}  // namespace tarvo
