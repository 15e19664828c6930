// Where the data server is and how the program reaches it: the address and
// port files of the program folder, the data folders of this workstation,
// and the connection settings of the server's roles. Connection settings
// name the server; the program starts its own server when the data folder
// is here.
#pragma once

#include "core/datafile.h"
#include "core/db.h"
#include "core/settings.h"

#include <QString>
#include <QStringList>

namespace tarvo {

struct ServerPlace {
    QString address = "localhost";  // 8.3R/adrs.txt
    int port = 5444;                // 8.3R/port.txt
    // What was missing or could not be read, naming the file and what to
    // do; empty when both files were read. While it is not, the fields
    // hold the defaults of a server made here, which nobody connects to
    // or starts by guess.
    QString note{};
};

// The whole text of a file, or an empty text when it cannot be read.
QString read_whole_file(const QString& path);

// Reads `8.3R/adrs.txt` and `8.3R/port.txt` of the program folder; a file
// missing or damaged is named in the note and never written.
ServerPlace read_server_place(const QString& app_path);
// The address and port files of a program folder that has none, written
// once a data server was made here on `port`: this workstation and that
// port. A file there already is kept.
void write_missing_server_place(const QString& app_path, int port);

// What a message that the server cannot be reached adds: a settings file
// of the program folder that cannot be read, and what `place` (as read
// from the program folder) says was missing; each named, with what to do.
// Empty when nothing was wrong.
QString connection_notes(const QString& app_path, const ServerPlace& place);
// Is `address` a server's name or address (or empty, this workstation)?
// A folder (a server's socket), a list of servers or a connection string
// is none: the server box names no road but the network's.
bool is_server_address(const QString& address);
// "Set": the server box's text, trimmed, becomes the whole of `8.3R/adrs.txt`;
// refused (false, the file as it was) when it is no server address.
bool write_server_address(const QString& app_path, const QString& address);
// The internet variant: `8.1txt/adrs.txt`, then `8.3R/netstart.txt` (which
// wins), and `8.1txt/port.txt`, then `8.3R/port.txt`, from `folder` (the
// current folder). A file that cannot be read leaves the value of `before`.
ServerPlace read_internet_server_place(const QString& folder, const ServerPlace& before);

// The folders that may hold a data folder: the setting `paths/data_root`
// (several separated by ':'), else the program folder.
QStringList data_roots(const Settings& settings, const QString& app_path);
// Data folders ("tarvodata" and "postgresplus") in those roots.
int count_data_folders(const QStringList& roots);
// The first root's "tarvodata" that holds a server, or an empty text.
QString local_data_folder(const QStringList& roots);

// Is `address` this workstation?
bool is_this_workstation(const QString& address);

// How the program reaches the server: the role that lists data files
// (`SYSTEM`, no superuser, from any workstation, on the maintenance
// database alone), the program's own role (`kalmir`, the server's
// superuser, from this workstation only, on the maintenance databases
// alone), each data file's owner (from this workstation only, with a
// password made from `owner_secret`), and the maintenance database (`edb`).
struct ServerAccess {
    QString host;
    int port = 0;
    QString admin_role;
    QString admin_password;
    QString program_role;
    QString program_password;
    QString owner_secret;
    QString maintenance_db = "edb";
    // The upkeep on the server's workstation (keep_listing_role): how long
    // a users' session may hold what others wait on, and how often it runs.
    int hold_limit_s = 120;
    int upkeep_period_s = 60;
    // How long the securing of a data file waits for a table somebody
    // holds before it gives up (DataFileServer::securing_wait_ms).
    int securing_wait_ms = 2000;

    ConnParams as_admin(const QString& database) const;
    // The server's superuser: for the maintenance databases ("postgres",
    // `maintenance_db`) alone, never a data file.
    ConnParams as_program(const QString& database) const;
    ConnParams as_user(const QString& database, const QString& role, const QString& password) const;
    // The data file's owner's own log-on.
    ConnParams as_owner(const QString& database) const;
    // The program's work inside data files: the superuser on the
    // maintenance database and the owners' log-ons.
    DataFileServer data_file_server() const;
};

// From the settings file and the address and port of the shared state
// (`db_server`, `db_port`). The maintenance database may be named by the
// setting `server/maintenance_db`, the upkeep's bounds by `upkeep/hold_limit_s`
// and `upkeep/period_s` (whole seconds, at least 1).
ServerAccess server_access(const Settings& settings, const QString& db_server, const QString& db_port);
// The same with the settings file of the program folder `app_path`.
ServerAccess server_access(const QString& app_path, const QString& db_server, const QString& db_port);

}  // namespace tarvo
