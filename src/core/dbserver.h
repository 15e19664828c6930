// The program's own PostgreSQL 15 server: a cluster in a data folder that the
// program creates (initdb) and starts (pg_ctl) itself. Server tools always run
// from argument lists; as root they run as the unprivileged `postgres` user,
// since initdb and the server refuse to run as root.
#pragma once

#include <QString>
#include <QtGlobal>
#include <QList>
#include <QPair>
#include <QStringList>
#include <stdexcept>

namespace tarvo {

struct ConnParams;

struct ToolResult {
    int exit_code = -1;
    QString output;  // standard output and error together
    bool ok() const { return exit_code == 0; }
};

class ServerError : public std::runtime_error {
public:
    explicit ServerError(const QString& what, QString output = {})
        : std::runtime_error(what.toStdString()), output_(std::move(output)) {}
    const QString& output() const { return output_; }
private:
    QString output_;
};

// Folder of the server's programs (initdb, pg_ctl, pg_dump, pg_restore, …).
QString pg_bin_dir();
// Is `host` (as a connection names its server) this computer: empty,
// "localhost", a loopback address or a socket folder? A server anywhere
// else is reached over the network: encrypted, and its passwords proved
// only by SCRAM bound to that encrypted connection (channel binding).
bool host_on_this_computer(const QString& host);

// What keeps a connection to `host` safe, as the connection string's
// keywords and values: to a server on another computer, encryption or
// nothing, with the server's own certificate (the pinned one), and the
// password proved only by SCRAM bound to that encrypted channel. The
// log-on (Db::open) and every server tool take them from here.
QList<QPair<QString, QString>> connection_safety(const QString& host);

// `value` as a connection string's value: quoted, its quotes and
// backslashes escaped.
QString conninfo_value(const QString& value);

// The pin of this workstation's data server: a copy of the certificate the
// server made itself, kept beside the workstation's settings
// (pinned_certificate_file). A server on another computer is talked to
// only when it shows that certificate. Set once at the program's start;
// unset, the server library's own trusted certificates
// (~/.postgresql/root.crt) are asked for.
void set_pinned_server_certificate(const QString& file);
QString pinned_server_certificate();
// Where a program folder keeps the pin: beside its settings (8.3R/tarvo.conf).
QString pinned_certificate_file(const QString& app_path);
// On the server's computer: the certificate of the server in `data_folder`
// (made when it first listened beyond this computer) copied to the pin of
// `app_path`, whenever the two differ. Nothing is done when the server has
// none. Returns false when it had one that could not be copied.
bool pin_server_certificate(const QString& data_folder, const QString& app_path);

// Runs one of the server's programs with an argument list and waits for it.
// `as_server_user`: run as the `postgres` system user when we are root.
// It connects to no server: a tool that does runs by run_pg_client, and
// arguments naming a server, a port, a role or a database are refused here.
ToolResult run_pg_tool(const QString& tool, const QStringList& args, bool as_server_user = false,
                       const QString& password = {}, int timeout_ms = 600000);

// The connection string a server tool (pg_dump, pg_restore, dropdb,
// vacuumdb, reindexdb) is given for `to`: its server, port, role and
// database, and connection_safety(). The password is no part of it.
QString tool_connection_string(const ConnParams& to);
// Runs a server tool that connects to `to` (its --dbname, for dropdb its
// --maintenance-db, is tool_connection_string), the password through
// PGPASSWORD alone; `args` name no server, port, role or database of
// their own (refused without running when they do).
ToolResult run_pg_client(const QString& tool, const ConnParams& to, const QStringList& args,
                         int timeout_ms = 600000);

class LocalServer {
public:
    explicit LocalServer(QString data_dir) : data_dir_(std::move(data_dir)) {}
    const QString& data_dir() const { return data_dir_; }

    bool exists() const;   // the folder holds a cluster
    bool running() const;  // its postmaster is alive
    int port() const;      // from the running server's pid file, else 0

    // initdb with `superuser` as the cluster's superuser and its password;
    // every connection, by the server's socket as by TCP, asks for the
    // password (SCRAM).
    // Refused, saying what to do, when the server's system user cannot
    // enter the folder that holds the data folder.
    void init(const QString& superuser, const QString& password, bool fast_for_tests = false);
    // Starts the server on `port`, listening on `listen`: "localhost", "*"
    // or addresses separated by commas. Whatever it listens on, superusers
    // log in only from this workstation (the client rules written at every
    // start), other workstations' connections are encrypted, and dead
    // workstations' sessions end within two minutes.
    // Returns false when the port is taken (the caller may try another);
    // an address it cannot listen on stops it again with the server's words.
    // A server that does not start throws ServerError with the server's
    // own words of why, from what this start wrote to the server's log (the
    // lines of the starts before it are not read), or, when they did not
    // reach the log (a full disk), from the server asked once more for the
    // checks of its start; a full disk is named with what to do. The
    // settings files are written only when they change, so that a start
    // on a full disk gets as far as the server.
    bool start(int port, const QString& listen = "localhost");
    // A server that runs already (started by an earlier run, perhaps of an
    // earlier program) takes the client rules and settings again at once;
    // a new listen address and the memory settings wait for its next start.
    void reload(const QString& listen = "localhost");
    void stop();

private:
    void write_settings(int port, const QString& listen);
    QString data_dir_;
};

// The server's memory, set at every start for the machine it runs on.
struct ServerMemory {
    qint64 shared_buffers_mb = 0;
    qint64 effective_cache_size_mb = 0;
    qint64 maintenance_work_mem_mb = 0;
};
// For a machine of `machine_bytes`: a quarter of it for the server's own
// buffers (128 MB to 8 GB), three quarters as the cache the planner counts
// on, a sixteenth for an index build (64 MB to 1 GB).
ServerMemory server_memory_for(qint64 machine_bytes);
// The memory this workstation has: the machine's, or less when the
// program runs in a control group limited below it.
qint64 machine_memory_bytes();

// Does `listen` name an address other than this workstation's own
// (localhost, 127.x, ::1)? Then the server turns on encryption with a
// certificate it makes itself (openssl), and takes the other workstations'
// connections only encrypted.
bool listens_beyond_this_workstation(const QString& listen);
// Is `listen` something start() takes: "*", or host names and addresses
// separated by commas?
bool is_listen_setting(const QString& listen);

// Makes `dir` (and its parents) and hands it to the server user when we are root.
void prepare_server_folder(const QString& dir);
bool running_as_root();
// Can the server's system user enter the folder `dir` (and every folder
// above it)? Always when we are not root: the server then runs as us.
bool server_user_can_enter(const QString& dir);

}  // namespace tarvo
