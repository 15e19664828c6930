// The test harness's server on a port named for it: a run beside a firewall
// or another run names the port, and the random one stays the default.
#include "core/db.h"
#include "core/dbserver.h"
#include "support/test_server.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;

TEST(HarnessServer, StartsOnThePortTheEnvironmentNames)
{
    const QByteArray before = qgetenv("TARVO_TEST_SERVER_PORT");
    auto put_back = qScopeGuard([&] {
        if (before.isEmpty())
            qunsetenv("TARVO_TEST_SERVER_PORT");
        else
            qputenv("TARVO_TEST_SERVER_PORT", before);
    });
    QTemporaryDir root;
    const QString first = root.path() + "/first";
    const QString second = root.path() + "/second";
    auto stop = qScopeGuard([&] {
        stop_harness_server(first);
        stop_harness_server(second);
    });

    // Another run may hold the port drawn: a few are tried.
    int port = 0;
    HarnessServer s;
    for (int attempt = 0; attempt < 5 && s.port == 0; ++attempt) {
        port = test_port_candidate();
        qputenv("TARVO_TEST_SERVER_PORT", QByteArray::number(port));
        try {
            s = start_harness_server(first);
        } catch (const ServerError& e) {
            EXPECT_TRUE(QString(e.what()).contains(QString::number(port))) << e.what();
        }
    }
    ASSERT_EQ(s.port, port);
    EXPECT_EQ(read_harness_server(first).port, port);
    ConnParams p;
    p.port = port;
    p.database = "postgres";
    p.user = s.user;
    p.password = s.password;
    EXPECT_EQ(Db::open(p).scalar("select pg_catalog.current_setting('port')").toInt(), port);

    // The port named is the one tried: taken, the start says so and takes no other.
    try {
        start_harness_server(second);
        ADD_FAILURE() << "a second server started while port " << port << " was taken";
    } catch (const ServerError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the test server did not start on port " + std::to_string(port) + " (TARVO_TEST_SERVER_PORT)");
    }
    qputenv("TARVO_TEST_SERVER_PORT", "54x");
    EXPECT_THROW(start_harness_server(second), ServerError);
}
