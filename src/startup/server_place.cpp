/*
 * Reads where the data server is from small text files, finds the data folders of this workstation
 * and builds the connection parameters of the server's roles. A reader that finds no usable text
 * leaves the default or earlier value standing, and read_server_place also says so in the place's
 * note, which callers check before they act on the place. server_access turns the settings plus an
 * address and a port into a ServerAccess, whose methods only put parameters together and open no
 * connection.
 */
#include "server_place.h"

#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace tarvo {

namespace {

// The file's text; a missing, empty or unreadable file is named in `note`
// and left as it is: where the data server is, nobody may guess.
QString read_named(const QString& path, const QString& what, QString* note)
{
    // Trimmed before the test, so a file holding only blanks or line breaks counts as empty and is
    // noted.
    const QString t = read_whole_file(path).trimmed();
    if (!t.isEmpty())
        return t;
    *note += QString("%1 is %2: the program does not guess the data server's %3. Write the %3 there, as the "
                     "server's workstation's file holds it (tarvo-setup writes it there when it makes the data "
                     "server). ")
                 .arg(path, QFileInfo::exists(path) ? "empty or unreadable" : "missing", what);
    return {};
}

// Accepts 1 to 65535: "5433" gives 5433, while "0", "70000" and "abc" give the fallback, which is
// not checked itself.
int port_of(const QString& text, int fallback)
{
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    return ok && p > 0 && p < 65536 ? p : fallback;
}

}  // namespace

// An empty file and an unreadable one look the same to the caller.
QString read_whole_file(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The files are read whole; a line break that an editor added at the end is
// no part of a host name, so it is dropped.
ServerPlace read_server_place(const QString& app_path)
{
    ServerPlace p;
    const QString address = read_named(app_path + "/8.3R/adrs.txt", "address", &p.note);
    if (!address.isEmpty())
        p.address = address;
    const QString port_file = app_path + "/8.3R/port.txt";
    const QString port = read_named(port_file, "port", &p.note);
    // port_of falls back silently, so the text is parsed once more below to tell a bad port from a
    // good one.
    p.port = port_of(port, p.port);
    bool number = false;
    const int read = port.toInt(&number);
    // An empty text was already noted by read_named. With "70000" the port stays 5444 and the note
    // says why.
    if (!port.isEmpty() && (!number || read <= 0 || read >= 65536))
        p.note += QString("%1 holds no port (\"%2\"): write the data server's port there, as the server's "
                          "workstation's file holds it. ")
                      .arg(port_file, port);
    // Each piece of the note ends in a blank, which keeps two apart; the last one is dropped here.
    p.note = p.note.trimmed();
    return p;
}

void write_missing_server_place(const QString& app_path, int port)
{
    QDir().mkpath(app_path + "/8.3R");
    const std::pair<QString, QString> files[] = {{app_path + "/8.3R/adrs.txt", "localhost"},
                                                 {app_path + "/8.3R/port.txt", QString::number(port)}};
    for (const auto& [path, text] : files) {
        if (QFileInfo::exists(path))
            continue;
        QFile f(path);
        // NewOnly makes the open fail if the file appeared after the check above, so it is still
        // not overwritten.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            f.write(text.toUtf8());
    }
}

QString connection_notes(const QString& app_path, const ServerPlace& place)
{
    QStringList notes;
    const QString settings = Settings::load(app_path).problem();
    if (!settings.isEmpty())
        notes << settings;
    if (!place.note.isEmpty())
        notes << place.note;
    return notes.join("\n\n");
}

bool is_server_address(const QString& address)
{
    // No slash, comma, equals sign or inner blank is allowed, which shuts out folders, lists and
    // connection strings; the colon lets "::1" through.
    static const QRegularExpression name("^[A-Za-z0-9._:-]*$");
    return name.match(address.trimmed()).hasMatch();
}

bool write_server_address(const QString& app_path, const QString& address)
{
    // Checked before the open, because Truncate would already have emptied the file.
    if (!is_server_address(address))
        return false;
    QDir().mkpath(app_path + "/8.3R");
    QFile f(app_path + "/8.3R/adrs.txt");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(address.trimmed().toUtf8()) >= 0;
}

ServerPlace read_internet_server_place(const QString& folder, const ServerPlace& before)
{
    ServerPlace p = before;
    for (const char* name : {"/8.1txt/adrs.txt", "/8.3R/netstart.txt"}) {
        const QString t = read_whole_file(folder + name).trimmed();
        if (!t.isEmpty())
            p.address = t;
    }
    for (const char* name : {"/8.1txt/port.txt", "/8.3R/port.txt"}) {
        const QString t = read_whole_file(folder + name);
        // The port found so far is the fallback: 5445 in the first file and "abc" in the second
        // leave 5445.
        if (!t.trimmed().isEmpty())
            p.port = port_of(t, p.port);
    }
    return p;
}

QStringList data_roots(const Settings& settings, const QString& app_path)
{
    QStringList roots;
    // "/a: /b/:" gives "/a" and "/b": empty parts are skipped, and absolutePath drops the closing
    // slash.
    for (const QString& r : settings.get("paths/data_root").split(':', Qt::SkipEmptyParts))
        if (!r.trimmed().isEmpty())
            roots << QDir(r.trimmed()).absolutePath();
    if (roots.isEmpty())
        roots << QDir(app_path).absolutePath();
    // Removed after the paths are made absolute, so "/b" and "/b/" count as one and
    // count_data_folders does not count a folder twice. The order stays, and local_data_folder
    // depends on it.
    roots.removeDuplicates();
    return roots;
}

int count_data_folders(const QStringList& roots)
{
    int n = 0;
    for (const char* name : {"tarvodata", "postgresplus"})
        for (const QString& r : roots)
            if (QFileInfo(r + "/" + name).isDir())
                ++n;
    return n;
}

QString local_data_folder(const QStringList& roots)
{
    // PostgreSQL writes PG_VERSION when it makes a data folder, so an empty "tarvodata" is passed
    // over here although count_data_folders counts it.
    for (const QString& r : roots)
        if (QFileInfo::exists(r + "/tarvodata/PG_VERSION"))
            return r + "/tarvodata";
    return {};
}

// Compares text and looks up no names; an empty address is not this workstation.
bool is_this_workstation(const QString& address)
{
    const QString a = address.trimmed().toLower();
    if (a == "localhost" || a == QSysInfo::machineHostName().toLower())
        return true;
    return a.startsWith("127.") || a == "::1";
}

ConnParams ServerAccess::as_admin(const QString& database) const
{
    return as_user(database, admin_role, admin_password);
}

ConnParams ServerAccess::as_program(const QString& database) const
{
    ConnParams p = as_user(database, program_role, program_password);
    p.catalog_search_path = true;
    return p;
}

ConnParams ServerAccess::as_owner(const QString& database) const
{
    return data_file_server().owner(database);
}

DataFileServer ServerAccess::data_file_server() const
{
    DataFileServer s;
    s.superuser = as_program(maintenance_db);
    s.owner_secret = owner_secret;
    s.securing_wait_ms = securing_wait_ms;
    return s;
}

ConnParams ServerAccess::as_user(const QString& database, const QString& role, const QString& password) const
{
    ConnParams p;
    p.host = host;
    p.port = port;
    p.database = database;
    p.user = role;
    p.password = password;
    return p;
}

ServerAccess server_access(const Settings& settings, const QString& db_server, const QString& db_port)
{
    ServerAccess a;
    const QString host = db_server.trimmed();
    // Both spellings become the IPv4 loopback, so the connect needs no name lookup;
    // is_this_workstation still recognises it by its "127." start.
    a.host = host.isEmpty() || host.toLower() == "localhost" ? QStringLiteral("127.0.0.1") : host;
    a.port = port_of(db_port, 5444);
    a.admin_role = settings.get("server/admin_role");
    a.admin_password = settings.get("server/admin_password");
    a.program_role = settings.get("server/program_role");
    a.program_password = settings.get("server/program_password");
    a.owner_secret = settings.get("server/owner_secret");
    const QString m = settings.get("server/maintenance_db").trimmed();
    if (!m.isEmpty())
        a.maintenance_db = m;
    bool ok = false;
    // A missing, non-numeric or below 1 value keeps the default of 120 seconds. toInt sets `ok`
    // afresh, so this result does not affect the next setting.
    if (const int hold = settings.get("upkeep/hold_limit_s").toInt(&ok); ok && hold >= 1)
        a.hold_limit_s = hold;
    if (const int period = settings.get("upkeep/period_s").toInt(&ok); ok && period >= 1)
        a.upkeep_period_s = period;
    return a;
}

ServerAccess server_access(const QString& app_path, const QString& db_server, const QString& db_port)
{
    return server_access(Settings::load(app_path), db_server, db_port);
}

}  // namespace tarvo
