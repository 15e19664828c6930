// The data server's rules for who logs in from where, its listen address
// and its keepalives, as the program's own start of a server writes them
// (the harness's server is started the same way).
#include "core/dbserver.h"
#include "startup/user_roles.h"
#include "startup_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Hands connections on to the harness server from the loopback address
// 127.0.0.2, so that the server sees a log-in from an address that is not
// 127.0.0.1, as it sees one from another workstation.
class ForeignAddressProxy {
public:
    explicit ForeignAddressProxy(int server_port) : server_port_(server_port)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no socket for the proxy");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { accept_loop(); });
    }
    ~ForeignAddressProxy()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void accept_loop()
    {
        std::vector<std::thread> pumps;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(uint16_t(server_port_));
            ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            if (::bind(upstream, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                ::connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(upstream);
                ::close(client);
                continue;
            }
            pumps.emplace_back([this, client, upstream] { pump(client, upstream); });
        }
        for (std::thread& t : pumps) t.join();
    }

    void pump(int a, int b)
    {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buffer[16384];
        while (!stop_) {
            if (::poll(fds, 2, 50) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0 || ::write(fds[1 - i].fd, buffer, size_t(n)) != n) {
                    ::close(a);
                    ::close(b);
                    return;
                }
            }
        }
        ::close(a);
        ::close(b);
    }

    int server_port_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class ServerRulesTest : public DataFileTest {
protected:
    // Logs in as `role` from 127.0.0.2; empty when let in, else the refusal.
    QString from_elsewhere(const QString& role, const QString& password, const QString& database)
    {
        ForeignAddressProxy proxy(harness_access().port);
        ConnParams p = server_params(database);
        p.port = proxy.port();
        p.user = role;
        p.password = password;
        try {
            Db db = Db::open(p);
            EXPECT_EQ(db.scalar("select host(inet_client_addr())").toString(), "127.0.0.2");
            return {};
        } catch (const DbError& e) {
            return e.message();
        }
    }
};

}  // namespace

// Whatever the server listens on, a superuser logs in only from this
// workstation; the data files' users and the listing role from anywhere.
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

    adopt_data_file(db());
    TestUsers users(db(), file.name());
    users.add(2, "clerk", "clerk pw");
    const QString superuser = server_params().user;
    const QString refused = from_elsewhere(superuser, server_params().password, file.name());
    EXPECT_TRUE(refused.contains("no pg_hba.conf entry")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("127.0.0.2")) << refused.toStdString();
    EXPECT_NO_THROW(Db::open(server_params(file.name()))) << "from 127.0.0.1 the superuser is let in";
    EXPECT_EQ(from_elsewhere(users.role(2), "clerk pw", file.name()), "");

    const QString lister = "lister_" + file.name();
    prepare_listing_role(db(), lister, "list pw");
    EXPECT_EQ(from_elsewhere(lister, "list pw", file.name()), "");
    db().run_sql("drop owned by " + quote_identifier(lister));
    db().run_sql("drop role " + quote_identifier(lister));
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
