// The data server's rules for who logs in from where, its listen address
// and its keepalives, as the program's own start of a server writes them
// (the harness's server is started the same way).
#include "core/dbserver.h"
#include "startup/user_roles.h"
#include "foreign_address_proxy.h"
#include "startup_fixture.h"
#include "support/wait.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSysInfo>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A folder of the tests' own in which the server's user may make its data.
QString server_user_can_make(const QTemporaryDir& root)
{
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return root.path();
}

// `server` started on a free port, tried among ten: the port, or 0.
int start_on_a_free_port(LocalServer& server)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int candidate = test_port_candidate();
        if (server.start(candidate))
            return candidate;
    }
    return 0;
}

// Logs in by the server's socket in `folder` as `role`, as psql on the
// server's computer would (a socket carries no encryption): empty when
// let in, else the server's refusal.
QString by_socket(const QString& folder, int port, const QString& role, const QString& password)
{
    QString refused;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", "by_the_socket");
        c.setHostName(folder);
        c.setPort(port);
        c.setDatabaseName("postgres");
        c.setUserName(role);
        c.setPassword(password);
        c.setConnectOptions("sslmode=disable");
        if (!c.open())
            refused = c.lastError().text();
        c.close();
    }
    QSqlDatabase::removeDatabase("by_the_socket");
    return refused;
}

class ServerRulesTest : public DataFileTest {
protected:
    // Logs in as `role` from 127.0.0.2; empty when let in, else the refusal.
    static QString from_elsewhere(const QString& role, const QString& password, const QString& database)
    {
        ConnParams p = server_params(database);
        p.user = role;
        p.password = password;
        return log_in_from_elsewhere(p);
    }
};

}  // namespace

// Whatever the server listens on, a superuser and the data files' owners
// log in only from this workstation; the data files' users and the listing
// role (which reads the maintenance database) from anywhere.
TEST_F(ServerRulesTest, SuperusersLogInFromThisWorkstationOnly)
{
    EXPECT_EQ(db().scalar("show listen_addresses").toString(), "localhost");
    const auto rules = db().rows(
        "select type, array_to_string(user_name, ',') as users, coalesce(address, '') as address, error "
        "from pg_hba_file_rules order by line_number");
    ASSERT_FALSE(rules.empty());
    for (const QVariantMap& r : rules) {
        EXPECT_TRUE(r.value("error").isNull()) << r.value("error").toString().toStdString();
        const QString address = r.value("address").toString();
        if (r.value("type").toString() == "local" || address == "127.0.0.1" || address == "::1")
            continue;
        EXPECT_EQ(r.value("users").toString(), "+tarvo_network") << address.toStdString();
    }

    secure_data_file(harness_server(), db().params().database);
    TestUsers users(db(), file.name());
    users.add(2, "clerk", "clerk pw");
    const QString superuser = server_params().user;
    const QString refused = from_elsewhere(superuser, server_params().password, file.name());
    EXPECT_TRUE(refused.contains("no pg_hba.conf entry")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("127.0.0.2")) << refused.toStdString();
    EXPECT_NO_THROW(Db::open(server_params(file.name()))) << "from 127.0.0.1 the superuser is let in";
    EXPECT_EQ(from_elsewhere(users.role(2), "clerk pw", file.name()), "");
    const ConnParams owner = harness_server().owner(file.name());
    EXPECT_TRUE(from_elsewhere(owner.user, owner.password, file.name()).contains("no pg_hba.conf entry"));
    EXPECT_NO_THROW(Db::open(owner)) << "from 127.0.0.1 the owner is let in";

    const QString lister = "lister_" + file.name();
    prepare_listing_role(db(), lister, "list pw");
    EXPECT_EQ(from_elsewhere(lister, "list pw", "postgres"), "");
    db().run_sql("drop owned by " + quote_identifier(lister));
    db().run_sql("drop role " + quote_identifier(lister));
}

// The server's socket, on the server's computer, asks every role its
// password as TCP does: a wrong one lets nobody in, the superuser least of
// all. A workstation named to the socket's folder is not let through
// without encryption either.
TEST_F(ServerRulesTest, TheSocketAsksEveryRoleItsPassword)
{
    for (const QVariantMap& r : db().rows("select type, auth_method from pg_hba_file_rules"))
        EXPECT_EQ(r.value("auth_method").toString(), "scram-sha-256") << r.value("type").toString().toStdString();
    const QString folder = db().scalar("show unix_socket_directories").toString();
    ASSERT_TRUE(folder.startsWith('/')) << folder.toStdString();
    const ConnParams su = server_params();
    const QString refused = by_socket(folder, su.port, su.user, "wrong-guess");
    EXPECT_TRUE(refused.contains("password authentication failed")) << refused.toStdString();
    EXPECT_EQ(by_socket(folder, su.port, su.user, su.password), "");

    ConnParams road = su;
    road.host = folder;
    EXPECT_THROW(Db::open(road), DbError);
}

// A server made by an earlier version took its socket's connections on
// trust: its next start, or the program's taking up of it while it runs,
// writes the rules that ask the password.
TEST(ClientRules, AServerMadeBeforeAsksThePasswordOnItsSocketOnceTakenUp)
{
    QTemporaryDir root;
    const QString folder = server_user_can_make(root) + "/data";
    LocalServer server(folder);
    server.init("tarvo_admin", "a password", true);
    auto stop = qScopeGuard([&] { server.stop(); });
    const auto as_before = [&] {
        QFile rules(folder + "/pg_hba.conf");
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rules.write("local   all all                           trust\n"
                    "host    all all             127.0.0.1/32  scram-sha-256\n");
    };
    as_before();
    const int port = start_on_a_free_port(server);
    ASSERT_NE(port, 0);
    EXPECT_TRUE(by_socket(folder, port, "tarvo_admin", "wrong-guess").contains("password authentication failed"));

    // Running with the rules of before, as an earlier program left it.
    as_before();
    ASSERT_TRUE(run_pg_tool("pg_ctl", {"reload", "-D", folder}, true).ok());
    ASSERT_TRUE(wait_until([&] { return by_socket(folder, port, "tarvo_admin", "wrong-guess").isEmpty(); }))
        << "the rules of before let anybody in";
    server.reload();
    EXPECT_TRUE(wait_until([&] {
        return by_socket(folder, port, "tarvo_admin", "wrong-guess").contains("password authentication failed");
    }));
    EXPECT_EQ(by_socket(folder, port, "tarvo_admin", "a password"), "");
}

// A workstation that lost its power leaves a session the server ends
// within two minutes: keepalive probes after a minute of silence.
TEST_F(ServerRulesTest, DeadWorkstationsSessionsEndWithinTwoMinutes)
{
    const int idle = db().scalar("show tcp_keepalives_idle").toInt();
    const int interval = db().scalar("show tcp_keepalives_interval").toInt();
    const int count = db().scalar("show tcp_keepalives_count").toInt();
    EXPECT_GT(idle, 0);
    EXPECT_GT(interval, 0);
    EXPECT_GT(count, 0);
    EXPECT_LE(idle + interval * count, 120);
    // Nor does a session whose sent data go unanswered wait longer.
    const int user_timeout_ms =
        db().scalar("select setting::integer from pg_settings where name = 'tcp_user_timeout'").toInt();
    EXPECT_GT(user_timeout_ms, 0);
    EXPECT_LE(user_timeout_ms, 120000);
}

TEST(ListenSetting, AcceptsAddressesAndRefusesAnythingElse)
{
    for (const char* good : {"localhost", "*", "127.0.0.1", "192.168.1.10,localhost", "::1", "shop-server"})
        EXPECT_TRUE(is_listen_setting(good)) << good;
    for (const char* bad : {"", "localhost'; ssl=off", "a b", "192.168.1.10,", "*,localhost"})
        EXPECT_FALSE(is_listen_setting(bad)) << bad;
    EXPECT_EQ(Settings::defaults().get("server/listen"), "localhost");
}

// A server told to listen on an address this workstation does not have
// (192.0.2.1 is kept for documentation) is not left running on the others:
// the start fails with the server's words, and the same port starts once
// the address is gone from the setting.
TEST(ListenSetting, AnAddressThatCannotBeBoundStopsTheStart)
{
    QTemporaryDir root;
    LocalServer server(server_user_can_make(root) + "/data");
    server.init("tarvo_admin", "a password", true);
    auto stop = qScopeGuard([&] { server.stop(); });
    int port = 0;
    QString words;
    for (int attempt = 0; attempt < 10 && words.isEmpty(); ++attempt) {
        port = test_port_candidate();
        try {
            if (server.start(port, "127.0.0.1,192.0.2.1"))
                ADD_FAILURE() << "started without 192.0.2.1";
        } catch (const ServerError& e) {
            words = e.output();
        }
    }
    EXPECT_TRUE(words.contains("192.0.2.1")) << words.toStdString();
    EXPECT_FALSE(server.running());
    EXPECT_TRUE(server.start(port, "127.0.0.1"));
    EXPECT_TRUE(server.running());
}

// A server heard beyond this workstation encrypts: the start makes its
// certificate, the other workstations' log-ons in clear are refused, and
// the program asks for encryption of a server it reaches by a name that is
// not this workstation's loopback.
TEST(ListenSetting, AServerHeardByOtherWorkstationsIsReachedEncryptedOnly)
{
    QTemporaryDir root;
    LocalServer server(server_user_can_make(root) + "/data");
    server.init("tarvo_admin", "a password", true);
    auto stop = qScopeGuard([&] { server.stop(); });
    int port = 0;
    bool started = false;
    for (int attempt = 0; attempt < 10 && !started; ++attempt) {
        port = test_port_candidate();
        started = server.start(port, "*");
    }
    ASSERT_TRUE(started);
    ConnParams su;
    su.port = port;
    su.database = "postgres";
    su.user = "tarvo_admin";
    su.password = "a password";
    Db db = Db::open(su);
    EXPECT_EQ(db.scalar("show ssl").toString(), "on");
    for (const QVariantMap& r : db.rows("select type, coalesce(address, '') as address, error from pg_hba_file_rules "
                                        "where type <> 'local' and address not in ('127.0.0.1', '::1')")) {
        EXPECT_TRUE(r.value("error").isNull()) << r.value("error").toString().toStdString();
        EXPECT_EQ(r.value("type").toString(), "hostssl") << r.value("address").toString().toStdString();
    }
    db.run_sql("create role tarvo_network nologin");
    db.run_sql("create role shop_clerk login password 'clerk pw' in role tarvo_network");
    ConnParams clerk = su;
    clerk.user = "shop_clerk";
    clerk.password = "clerk pw";

    QString refused;
    {
        ForeignAddressProxy proxy(port);
        QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", "in_clear_from_elsewhere");
        c.setHostName("127.0.0.1");
        c.setPort(proxy.port());
        c.setDatabaseName("postgres");
        c.setUserName(clerk.user);
        c.setPassword(clerk.password);
        c.setConnectOptions("sslmode=disable");
        EXPECT_FALSE(c.open());
        refused = c.lastError().text();
        c.close();
    }
    QSqlDatabase::removeDatabase("in_clear_from_elsewhere");
    EXPECT_TRUE(refused.contains("no encryption")) << refused.toStdString();
    EXPECT_EQ(log_in_from_elsewhere(clerk), "");  // encrypted, as a client asks first

    // Named by this computer's name, as another workstation names it: the
    // server is known by its certificate, pinned beside the settings as the
    // start on the server's computer copies it there. Without the pin, or
    // with another certificate pinned, it is not talked to.
    ConnParams by_name = clerk;
    by_name.host = QSysInfo::machineHostName();
    auto unpin = qScopeGuard([] { set_pinned_server_certificate(QString()); });
    QTemporaryDir program;
    set_pinned_server_certificate(pinned_certificate_file(program.path()));
    EXPECT_THROW(Db::open(by_name), DbError) << "no certificate pinned";
    ASSERT_TRUE(pin_server_certificate(server.data_dir(), program.path()));
    Db named = Db::open(by_name);
    EXPECT_TRUE(named.scalar("select ssl from pg_catalog.pg_stat_ssl where pid = pg_catalog.pg_backend_pid()").toBool());

    QFile other(pinned_certificate_file(program.path()));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", program.filePath("other.key"), "-out", other.fileName(), "-days", "1",
                              "-subj", "/CN=tarvo-data-server"});
    ASSERT_TRUE(openssl.waitForFinished(-1));
    try {
        Db::open(by_name);
        ADD_FAILURE() << "a server whose certificate is not the pinned one was talked to";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("certificate")) << e.message().toStdString();
    }
}

// What a connection to each road asks: nothing more on this computer's
// loopback; to anything else (another computer, a socket's folder, a list
// of servers) encryption with the pinned certificate and SCRAM bound to it.
TEST(ConnectionSafety, EveryRoadButTheLoopbackIsEncryptedToThePinnedServer)
{
    auto unpin = qScopeGuard([] { set_pinned_server_certificate(QString()); });
    set_pinned_server_certificate("/opt/tarvo/8.3R/server.crt");
    const QList<QPair<QString, QString>> checked{{"sslmode", "verify-ca"},
                                                 {"channel_binding", "require"},
                                                 {"sslrootcert", "/opt/tarvo/8.3R/server.crt"}};
    for (const char* here : {"", "localhost", " LocalHost ", "127.0.0.1", "127.1.2.3", "::1"})
        EXPECT_TRUE(connection_safety(here).isEmpty()) << here;
    for (const char* road : {"shop-server", "192.168.1.10", "/var/lib/tarvo/tarvodata", "127.0.0.1,/tmp",
                             "localhost,shop-server", "/tmp"})
        EXPECT_EQ(connection_safety(road), checked) << road;
}

// A server tool that connects does so only with the connection the
// program builds: arguments naming a server, port, role or database of
// their own are refused before anything runs.
TEST(ConnectionSafety, ServerToolsTakeNoConnectionOfTheirOwn)
{
    ConnParams to;
    to.host = "shop-server";
    to.database = "pharma";
    for (const QStringList& args : {QStringList{"-h", "/tmp"}, QStringList{"--host=/tmp"}, QStringList{"-p", "1"},
                                    QStringList{"-U", "postgres"}, QStringList{"-d", "host=/tmp"},
                                    QStringList{"--dbname=sslmode=disable"}}) {
        const ToolResult r = run_pg_client("pg_dump", to, args);
        EXPECT_FALSE(r.ok()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.output.contains("by the program alone")) << r.output.toStdString();
    }
    EXPECT_FALSE(run_pg_tool("pg_dump", {"-f", "/tmp/x"}).ok());
    EXPECT_TRUE(run_pg_tool("pg_dump", {"-f", "/tmp/x"}).output.contains("connects to a server"));
    EXPECT_TRUE(run_pg_tool("pg_restore", {"-d", "pharma", "x.backup"}).output.contains("connects to a server"));
    EXPECT_EQ(tool_connection_string(to).count("host="), 1);
    EXPECT_TRUE(tool_connection_string(ConnParams{}).contains("host='127.0.0.1'"));
    ConnParams quoted = to;
    quoted.database = "it's \\ a name";  // a quote and a backslash, each escaped
    EXPECT_TRUE(tool_connection_string(quoted).contains(R"(dbname='it\'s \\ a name')"))
        << tool_connection_string(quoted).toStdString();
}

// The server's memory for the machine it runs on: a quarter for its
// buffers, three quarters as the cache the planner counts on, a sixteenth
// for an index build, each within its bounds.
TEST(ServerMemory, AQuarterOfTheMachineWithinBounds)
{
    constexpr qint64 mb = 1024 * 1024;
    const struct {
        qint64 machine_mb;
        qint64 buffers, cache, index_build;
    } cases[] = {
        {0, 128, 128, 64},                 // not known: the server's default buffers
        {256, 128, 192, 64},               // too small for a quarter: the default
        {1024, 256, 768, 64},
        {4096, 1024, 3072, 256},           // a small shop's server
        {4096 - 300, 949, 2847, 237},      // the 4 GB a machine reports, less what the system took
        {8192, 2048, 6144, 512},
        {16384, 4096, 12288, 1024},
        {32768, 8192, 24576, 1024},        // a large server: up to 8 GB of buffers
        {262144, 8192, 196608, 1024},
    };
    for (const auto& c : cases) {
        const ServerMemory m = server_memory_for(c.machine_mb * mb);
        EXPECT_EQ(m.shared_buffers_mb, c.buffers) << c.machine_mb;
        EXPECT_EQ(m.effective_cache_size_mb, c.cache) << c.machine_mb;
        EXPECT_EQ(m.maintenance_work_mem_mb, c.index_build) << c.machine_mb;
    }
    // A size not a whole number of megabytes is taken down to one.
    EXPECT_EQ(server_memory_for(4096 * mb + 777).shared_buffers_mb, 1024);
}

// A server the program makes and starts runs with the machine's settings,
// written at its start; a throwaway server of the tests keeps the default
// buffers, however large the machine (many of them run at once).
TEST_F(ServerRulesTest, AStartedServerHasTheMachinesMemory)
{
    const qint64 machine = machine_memory_bytes();
    ASSERT_GT(machine, qint64(256) * 1024 * 1024);
    const ServerMemory want = server_memory_for(machine);
    const auto megabytes = [](Db& d, const char* setting) {
        return d.scalar("select pg_size_bytes(current_setting($1)) / 1048576", {QString(setting)}).toLongLong();
    };

    QTemporaryDir root;
    LocalServer server(server_user_can_make(root) + "/data");
    server.init("tarvo_admin", "a password", false);
    auto stop = qScopeGuard([&] { server.stop(); });
    const int port = start_on_a_free_port(server);
    ASSERT_NE(port, 0);
    ConnParams p;
    p.port = port;
    p.database = "postgres";
    p.user = "tarvo_admin";
    p.password = "a password";
    Db own = Db::open(p);
    EXPECT_EQ(megabytes(own, "shared_buffers"), want.shared_buffers_mb);
    EXPECT_EQ(megabytes(own, "effective_cache_size"), want.effective_cache_size_mb);
    EXPECT_EQ(megabytes(own, "maintenance_work_mem"), want.maintenance_work_mem_mb);
    EXPECT_EQ(megabytes(own, "temp_buffers"), 64);
    EXPECT_EQ(own.scalar("show fsync").toString(), "on");

    EXPECT_EQ(megabytes(db(), "shared_buffers"), 128);
    EXPECT_EQ(megabytes(db(), "effective_cache_size"), want.effective_cache_size_mb);
}
