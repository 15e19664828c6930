#include "dbserver.h"

#include "db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThread>

#include <algorithm>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {

namespace {

const char* const server_user = "postgres";

bool server_user_ids(uid_t& uid, gid_t& gid)
{
    const passwd* pw = getpwnam(server_user);
    if (!pw)
        return false;
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    return true;
}

void hand_to_server_user(const QString& path)
{
    if (!running_as_root())
        return;
    uid_t uid;
    gid_t gid;
    if (!server_user_ids(uid, gid))
        throw ServerError("The system user \"postgres\" is missing; install the PostgreSQL server package.");
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        throw ServerError("Cannot hand " + path + " to the server user.");
}

QString read_file(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// What a user whose data folder's disk is full is told to do.
QString full_disk_advice(const QString& data_dir)
{
    return "The disk that holds the data folder " + QDir(data_dir).absolutePath() +
           " is full. Make room on it, then List Datafiles again.";
}

bool says_disk_full(const QString& words)
{
    return words.contains("No space left on device") || words.contains("Disk quota exceeded");
}

// `bytes` as the whole of the server's file `path`, written only when it
// holds something else: a start on a full disk that changes nothing gets
// as far as the server, which says why it cannot start. A write that fails
// leaves the file as it was and says why.
void write_server_file(const QString& path, const QByteArray& bytes, const QString& what)
{
    {
        QFile now(path);
        if (now.open(QIODevice::ReadOnly) && now.readAll() == bytes)
            return;
    }
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return;
    const QString why = f.errorString();
    QString words = "Cannot write " + what + " (" + path + "): " + why + ".";
    if (says_disk_full(why))
        words += "\n" + full_disk_advice(QFileInfo(path).absolutePath());
    throw ServerError(words);
}

// Who may log in from where, written at every start (so that a server made
// before these rules gets them too): every role from this
// workstation (its socket, 127.0.0.1 and ::1), each by its password, the
// socket's too (a server made before took its socket's connections on
// trust, whoever they named), from other workstations only
// the members of `tarvo_network` (the data files' group roles and the role
// that lists data files). The server counts a superuser as a member of a
// group only when it was made one, so no superuser logs in over the
// network, whatever the listen setting.
// A server heard by other workstations (`network`) takes them only over
// an encrypted connection: the books and every log-on cross the shop's
// network.
void write_client_rules(const QString& path, bool network)
{
    const QByteArray from_others = network ? "hostssl" : "host   ";
    write_server_file(path,
                      "# Written by TARVO at every start of its data server.\n"
                      "local   all all                           scram-sha-256\n"
                      "host    all all             127.0.0.1/32  scram-sha-256\n"
                      "host    all all             ::1/128       scram-sha-256\n" +
                          from_others + " all +tarvo_network  0.0.0.0/0     scram-sha-256\n" + from_others +
                          " all +tarvo_network  ::/0          scram-sha-256\n",
                      "the server's client rules");
    hand_to_server_user(path);
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

}  // namespace

ServerMemory server_memory_for(qint64 machine_bytes)
{
    const qint64 mb = std::max<qint64>(machine_bytes / (1024 * 1024), 0);
    ServerMemory m;
    m.shared_buffers_mb = std::clamp<qint64>(mb / 4, 128, 8192);
    m.effective_cache_size_mb = std::max(mb * 3 / 4, m.shared_buffers_mb);
    m.maintenance_work_mem_mb = std::clamp<qint64>(mb / 16, 64, 1024);
    return m;
}

qint64 machine_memory_bytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    qint64 bytes = pages > 0 && page_size > 0 ? qint64(pages) * page_size : 0;
    // A control group's limit ("max", or a figure past the machine's, when
    // there is none), as the second version and the first write it.
    for (const char* limit : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        bool ok = false;
        const qint64 cap = read_file(limit).trimmed().toLongLong(&ok);
        if (ok && cap > 0 && (bytes == 0 || cap < bytes))
            bytes = cap;
    }
    return bytes;
}

bool running_as_root() { return ::geteuid() == 0; }

bool server_user_can_enter(const QString& dir)
{
    if (!running_as_root())
        return true;
    // Asked of the system as that user, so that every folder above, its
    // groups and any access lists count.
    QProcess p;
    p.setWorkingDirectory("/");
    p.start("runuser", QStringList{"-u", server_user, "--", "test", "-x", QDir(dir).absolutePath()});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString pg_bin_dir()
{
    const QString env = qEnvironmentVariable("TARVO_PG_BIN");
    if (!env.isEmpty())
        return env;
    return "/usr/lib/postgresql/15/bin";
}

namespace {

// The server's tools that connect to a server: they run by run_pg_client,
// which alone names their server. pg_restore reads a backup without one.
const QStringList always_connecting_tools{"pg_dump", "pg_dumpall", "dropdb", "createdb", "vacuumdb",
                                          "reindexdb", "clusterdb", "psql"};
const QStringList connecting_tools = always_connecting_tools + QStringList{"pg_restore"};

// Does an argument name a server, port, role or database of its own?
bool names_a_connection(const QStringList& args)
{
    for (const QString& a : args)
        for (const char* option : {"-h", "-p", "-U", "-d", "--host", "--port", "--username", "--dbname",
                                   "--maintenance-db"})
            if (a.startsWith(QLatin1String(option)))
                return true;
    return false;
}

ToolResult refused_tool(const QString& why)
{
    ToolResult r;
    r.output = why;
    return r;
}

ToolResult run_tool(const QString& tool, const QStringList& args, bool as_server_user, const QString& password,
                    int timeout_ms)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing of the user's own environment says where or how a tool
    // connects (PGHOSTADDR would send it elsewhere, PGSSLMODE without
    // encryption): the connection string says it all.
    for (const QString& key : env.keys())
        if (key.startsWith("PG"))
            env.remove(key);
    env.insert("LC_ALL", "C.UTF-8");
    if (!password.isEmpty())
        env.insert("PGPASSWORD", password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = pg_bin_dir() + "/" + tool;
    if (as_server_user && running_as_root()) {
        // runuser keeps the environment we hand it; the server user must be able to enter the folder.
        p.setWorkingDirectory("/tmp");
        p.start("runuser", QStringList{"-u", server_user, "--", exe} + args);
    } else {
        p.start(exe, args);
    }
    ToolResult r;
    if (!p.waitForStarted(30000)) {
        r.output = "cannot start " + exe;
        return r;
    }
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished(5000);
        r.output = QString::fromLocal8Bit(p.readAll()) + "\n" + tool + " did not finish in time";
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

}  // namespace

QString conninfo_value(const QString& value)
{
    return "'" + QString(value).replace('\\', "\\\\").replace('\'', "\\'") + "'";
}

namespace {
QString& pinned_file()
{
    static QString file;
    return file;
}
}  // namespace

void set_pinned_server_certificate(const QString& file) { pinned_file() = file; }
QString pinned_server_certificate() { return pinned_file(); }

QString pinned_certificate_file(const QString& app_path) { return app_path + "/8.3R/server.crt"; }

bool pin_server_certificate(const QString& data_folder, const QString& app_path)
{
    const QString crt = data_folder + "/server.crt";
    if (!QFileInfo::exists(crt))
        return true;
    QFile made(crt);
    if (!made.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = made.readAll();
    const QString pin = pinned_certificate_file(app_path);
    {
        QFile now(pin);
        if (now.open(QIODevice::ReadOnly) && now.readAll() == bytes)
            return true;
    }
    QDir().mkpath(QFileInfo(pin).absolutePath());
    QSaveFile f(pin);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// A server on another workstation is reached over the shop's network:
// encrypted, or not at all, by a server that shows the certificate it made
// itself (its pin, verify-ca: the names a workstation gives it differ, the
// certificate does not), and the password proved by SCRAM bound to that
// encrypted channel (SCRAM-SHA-256-PLUS). A computer posing as the server
// is left at its certificate: the workstation sends it nothing, not even
// its user's name. Nor is a request for the password itself (in clear or
// as MD5) answered anywhere.
QList<QPair<QString, QString>> connection_safety(const QString& host)
{
    if (host_on_this_computer(host))
        return {};
    QList<QPair<QString, QString>> keys{{"sslmode", "verify-ca"}, {"channel_binding", "require"}};
    if (!pinned_server_certificate().isEmpty())
        keys.append({"sslrootcert", pinned_server_certificate()});
    return keys;
}

ToolResult run_pg_tool(const QString& tool, const QStringList& args, bool as_server_user, const QString& password,
                       int timeout_ms)
{
    if (always_connecting_tools.contains(tool) || (connecting_tools.contains(tool) && names_a_connection(args)))
        return refused_tool(tool + " connects to a server: it runs with the connection the program builds");
    return run_tool(tool, args, as_server_user, password, timeout_ms);
}

QString tool_connection_string(const ConnParams& to)
{
    QList<QPair<QString, QString>> keys{{"host", to.host},
                                        {"port", QString::number(to.port)},
                                        {"user", to.user},
                                        {"dbname", to.database},
                                        {"connect_timeout", "10"}};
    keys += connection_safety(to.host);
    QStringList words;
    for (const auto& [key, value] : keys) words << key + "=" + conninfo_value(value);
    return words.join(' ');
}

ToolResult run_pg_client(const QString& tool, const ConnParams& to, const QStringList& args, int timeout_ms)
{
    if (!connecting_tools.contains(tool))
        return refused_tool(tool + " is no tool that connects to a server");
    if (names_a_connection(args))
        return refused_tool(tool + " is given its server, port, role and database by the program alone");
    const QString option = tool == "dropdb" ? "--maintenance-db=" : "--dbname=";
    // The password is never asked on a terminal: the tool fails instead.
    return run_tool(tool, QStringList{"--no-password", option + tool_connection_string(to)} + args, false,
                    to.password, timeout_ms);
}

void prepare_server_folder(const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw ServerError("Cannot create the folder " + dir);
    hand_to_server_user(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
}

bool LocalServer::exists() const { return QFileInfo::exists(data_dir_ + "/PG_VERSION"); }

bool LocalServer::running() const
{
    if (!exists())
        return false;
    return run_pg_tool("pg_ctl", {"status", "-D", data_dir_}, true, {}, 30000).ok();
}

int LocalServer::port() const
{
    // postmaster.pid: pid, data folder, start time, port, …
    const QStringList lines = read_file(data_dir_ + "/postmaster.pid").split('\n');
    return lines.size() > 3 ? lines[3].trimmed().toInt() : 0;
}

void LocalServer::init(const QString& superuser, const QString& password, bool fast_for_tests)
{
    if (exists())
        throw ServerError("A data server already exists in " + data_dir_);
    if (!is_safe_identifier(superuser.toLower()) && superuser != "SYSTEM")
        throw ServerError("Not an acceptable role name: " + superuser);
    // The server runs as its own system user, which must reach its data
    // folder and the password file beside it.
    const QString parent = QFileInfo(data_dir_).absolutePath();
    if (!QDir().mkpath(parent))
        throw ServerError("Cannot create the folder " + parent);
    if (!server_user_can_enter(parent))
        throw ServerError(QString("The data server's system user \"%1\" cannot enter the folder %2 (a private "
                                  "folder above it, such as a home folder of mode 0700). Make the data server "
                                  "in a folder that user can enter, e.g. below /var/lib.")
                              .arg(server_user, parent));
    prepare_server_folder(data_dir_);

    // The password reaches initdb through a file only the server user can read.
    const QString pwfile = QFileInfo(data_dir_).absolutePath() + "/.tarvo_pw_" + QString::number(::getpid());
    {
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ServerError("Cannot write " + pwfile);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(password.toUtf8() + "\n");
    }
    hand_to_server_user(pwfile);
    QStringList args{"-D", data_dir_, "-U", superuser, "--pwfile=" + pwfile, "-E", "UTF8", "--locale=C.UTF-8",
                     "--auth-local=scram-sha-256", "--auth-host=scram-sha-256"};
    if (fast_for_tests)
        args << "-N";
    const ToolResult r = run_pg_tool("initdb", args, true);
    QFile::remove(pwfile);
    if (!r.ok())
        throw ServerError("The data server could not be created.", r.output);

    // Our own settings live in one included file, rewritten at every start.
    QFile conf(data_dir_ + "/postgresql.conf");
    if (!conf.open(QIODevice::Append))
        throw ServerError("Cannot extend the server's settings.");
    conf.write("\ninclude_if_exists = 'tarvo.conf'\n");
    // A throwaway server of the tests, many of which run at once, holds a
    // few rows: it keeps the server's default buffers whatever the machine.
    if (fast_for_tests)
        conf.write("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\nshared_buffers = '128MB'\n");
    conf.close();
}

bool listens_beyond_this_workstation(const QString& listen)
{
    for (const QString& a : QString(listen).remove(' ').split(',', Qt::SkipEmptyParts)) {
        const QString l = a.toLower();
        if (l != "localhost" && l != "::1" && !l.startsWith("127."))
            return true;
    }
    return false;
}

namespace {

// The server's certificate and key for encrypted connections, made once in
// its data folder (which only the server's system user enters), by a
// certificate of its own signing: the workstations ask for encryption,
// not for whose certificate it is.
void keep_certificate(const QString& data_dir)
{
    const QString crt = data_dir + "/server.crt";
    const QString key = data_dir + "/server.key";
    if (QFileInfo::exists(crt) && QFileInfo::exists(key))
        return;
    QFile::remove(crt);
    QFile::remove(key);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", key, "-out", crt, "-days", "3650", "-subj", "/CN=tarvo-data-server"});
    const bool made = p.waitForStarted(30000) && p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                      p.exitCode() == 0;
    if (!made) {
        const QString output = QString::fromLocal8Bit(p.readAll());
        QFile::remove(crt);
        QFile::remove(key);
        throw ServerError("The data server's certificate for the other workstations could not be made "
                          "(openssl, of the Debian package \"openssl\").",
                          output);
    }
    ::chmod(QFile::encodeName(key).constData(), 0600);
    hand_to_server_user(key);
    hand_to_server_user(crt);
}

}  // namespace

bool is_listen_setting(const QString& listen)
{
    static const QRegularExpression re("^(\\*|[A-Za-z0-9.:_-]+(,[A-Za-z0-9.:_-]+)*)$");
    return re.match(listen).hasMatch();
}

void LocalServer::write_settings(int port, const QString& listen)
{
    const QString addresses = QString(listen).remove(' ');
    if (!is_listen_setting(addresses))
        throw ServerError("Not an acceptable listen address: " + listen);
    const QString conf_path = data_dir_ + "/tarvo.conf";
    const ServerMemory memory = server_memory_for(machine_memory_bytes());
    const bool network = listens_beyond_this_workstation(addresses);
    if (network)
        keep_certificate(data_dir_);
    QString settings;
    {
        QTextStream s(&settings);
        s << "port = " << port << "\n"
          << "listen_addresses = '" << addresses << "'\n"
          << "unix_socket_directories = '" << data_dir_ << "'\n"
          << "max_connections = 300\n"
          // A workstation that lost its power or its cable leaves a session
          // that would hold its user's one log-on for the system's two
          // hours: probes after a minute of silence end it within two.
          << "tcp_keepalives_idle = 60\n"
          << "tcp_keepalives_interval = 10\n"
          << "tcp_keepalives_count = 5\n"
          << "tcp_user_timeout = 110000\n"
          // A report's statement that the planner guesses costly would be
          // compiled to machine code first: seconds spent before a first
          // row that a shop's year reads in a fraction of that.
          << "jit = off\n"
          // A statement's text holds the values bound to it (the database
          // driver sends them in it), passwords' verifiers among them: a
          // failing statement is logged by its error alone, with no
          // statement, no parameters and no context (which would quote a
          // function's statement), whoever ran it.
          << "log_min_error_statement = panic\n"
          << "log_parameter_max_length_on_error = 0\n"
          << "log_parameter_max_length = 0\n"
          << "log_error_verbosity = terse\n"
          // The year's reports sort and group the year's rows (a ledger of
          // every account, 274,000 lines; the VAT register's sales grouped
          // by 330,000 vouchers): at the server's default of 4 MB each sort
          // and grouping went to temporary files on disk, and grew faster
          // than the year. 64 MB a sort or grouping (a grouping
          // by hash twice that) holds the default year's in memory; a
          // report's statement has one or two of them, within 200 MB, and
          // a sort or grouping of a few rows takes only what it needs.
          << "work_mem = '64MB'\n"
          // A session's work tables (temporary tables: the ledgers'
          // `ledger_prt`, the cash book's `daybok_prt`, the stock as on a
          // day) live in buffers of the session's own, 8 MB at the server's
          // default: at four times the year those tables outgrew them and
          // were written to disk and read back at every report. The
          // buffers are taken only as a session's tables need them.
          << "temp_buffers = '64MB'\n"
          // The server's own buffers: a table read whole that is larger than
          // a quarter of them goes through a small ring and leaves them, so
          // at the server's default of 128 MB every call of a year's
          // reports read the bills' sums, the stock and the day book (34 MB
          // each on a year, 137 MB at four times) from the system's cache
          // again. A quarter of the machine, the usual share (the system's
          // cache holds the rest of the files), up to 8 GB.
          << "shared_buffers = '" << memory.shared_buffers_mb << "MB'\n"
          // What the planner counts on finding in memory, the server's
          // buffers and the system's cache together: three quarters of the
          // machine, where the server's default guesses 4 GB whatever it is.
          << "effective_cache_size = '" << memory.effective_cache_size_mb << "MB'\n"
          // A restore builds the file's indexes one at a time after its
          // rows: with a sixteenth of the machine, up to 1 GB, the bills'
          // largest sorts in memory (a third faster on a year than at the
          // default 64 MB). The cleaner's workers may take as much each,
          // but no more than their table needs.
          << "maintenance_work_mem = '" << memory.maintenance_work_mem_mb << "MB'\n";
        // Heard by other workstations: their connections are encrypted
        // (the client rules take no other from them).
        if (network)
            s << "ssl = on\n"
              << "ssl_cert_file = 'server.crt'\n"
              << "ssl_key_file = 'server.key'\n"
              << "ssl_min_protocol_version = 'TLSv1.2'\n";
    }
    write_server_file(conf_path, settings.toUtf8(), "the server's settings");
    hand_to_server_user(conf_path);
    ::chmod(QFile::encodeName(conf_path).constData(), 0600);
    write_client_rules(data_dir_ + "/pg_hba.conf", network);
}

namespace {
// The server's own lines about the addresses it could not bind.
QString listen_failures(const QString& log)
{
    QStringList lines;
    for (const QString& line : log.split('\n'))
        if (line.contains("could not bind") || line.contains("could not create listen socket"))
            lines << line.trimmed();
    return lines.join('\n');
}

// The server's words of why it stopped: its lines of level FATAL, PANIC or
// ERROR, each from its level on (the time and process before it dropped);
// the connections it turned away while it was starting are not why.
QStringList server_failures(const QString& text)
{
    static const QRegularExpression level("\\b(FATAL|PANIC|ERROR):\\s");
    QStringList lines;
    for (const QString& line : text.split('\n')) {
        const QRegularExpressionMatch m = level.match(line);
        if (m.hasMatch() && !line.contains("the database system is starting up") &&
            !line.contains("the database system is not yet accepting connections"))
            lines << line.mid(m.capturedStart()).trimmed();
    }
    lines.removeDuplicates();
    return lines;
}

// The server's log grows by every start and by what the server has to
// say while it runs; past this size it is kept as server.log.1 (the one
// kept before goes) and a new one begun at the next start.
constexpr qint64 server_log_kept_bytes = 8 * 1024 * 1024;

// What the server wrote to its log `path` from byte `from` on: this start's
// part (all of it when the log was begun anew meanwhile).
QString log_from(const QString& path, qint64 from)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (f.size() >= from)
        f.seek(from);
    return QString::fromUtf8(f.readAll());
}
}  // namespace

bool LocalServer::start(int port, const QString& listen)
{
    if (!exists())
        throw ServerError("No data server in " + data_dir_);
    write_settings(port, listen);
    const QString log = data_dir_ + "/server.log";
    if (QFileInfo(log).size() > server_log_kept_bytes) {
        QFile::remove(log + ".1");
        QFile::rename(log, log + ".1");
    }
    // A failure is judged from what this start wrote, never from the lines
    // of the starts and stops before it.
    const qint64 before = QFileInfo(log).size();
    const ToolResult r = run_pg_tool("pg_ctl", {"start", "-w", "-t", "60", "-D", data_dir_, "-l", log}, true);
    const QString text = log_from(log, before);
    const bool port_taken = text.contains("Address already in use");
    if (r.ok()) {
        // The server goes on when only some of its addresses could be
        // bound; a shop's server that is not reachable where it was told
        // to listen has not started as set, so it is stopped again.
        if (!text.contains("could not create listen socket for"))
            return true;
        stop();
        if (port_taken)
            return false;
        throw ServerError("The data server could not listen on every address it was given (" + listen + ").",
                          listen_failures(text));
    }
    if (port_taken || text.contains("could not create any TCP/IP sockets"))
        return false;
    QStringList cause = server_failures(text);
    if (cause.isEmpty() && running())
        throw ServerError("The data server did not start within a minute and is still starting. "
                          "List Datafiles again in a while.",
                          text.right(2000));
    if (cause.isEmpty()) {
        // Its words did not reach its log (a full disk takes the log as
        // well): the server is asked again, once, for the checks of its
        // start up to its lock file, and its words read as it says them.
        const ToolResult check = run_pg_tool("postgres", {"--check", "-D", data_dir_}, true, {}, 60000);
        cause = server_failures(check.output);
    }
    if (cause.isEmpty())
        throw ServerError("The data server did not start and said nothing of why (its log: " + log + ").",
                          r.output + "\n" + text.right(2000));
    QString words = "The data server did not start. The server said:\n" + cause.join('\n') + "\n";
    words += says_disk_full(cause.join('\n')) ? full_disk_advice(data_dir_)
                                               : QString("Put right what it names, then List Datafiles again.");
    throw ServerError(words, text.right(2000));
}

void LocalServer::reload(const QString& listen)
{
    if (!running())
        return;
    write_settings(port(), listen);
    const ToolResult r = run_pg_tool("pg_ctl", {"reload", "-D", data_dir_}, true, {}, 30000);
    if (!r.ok())
        throw ServerError("The data server did not take its settings again.", r.output);
}

void LocalServer::stop()
{
    if (!exists())
        return;
    run_pg_tool("pg_ctl", {"stop", "-w", "-t", "60", "-m", "fast", "-D", data_dir_}, true);
}

}  // namespace tarvo
