// The test harness's server on a port named for it: a run beside a firewall
// or another run names the port, and the random one stays the default.
#include "core/db.h"
#include "core/dbserver.h"
#include "support/test_server.h"

#include <QFile>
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
    // The server runs as its own system user, who must enter the folder
    // (a temporary folder is its owner's alone).
    QTemporaryDir root;
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                       QFile::ExeOther));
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
            EXPECT_TRUE(QString(e.what()).contains(QString::number(port))) << e.what() << "\n"
                                                                           << e.output().toStdString();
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
        const HarnessServer other = start_harness_server(second);
        ADD_FAILURE() << "a second server started on port " << other.port << " while port " << port
                      << " was named and taken";
    } catch (const ServerError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the test server did not start on port " + std::to_string(port) + " (TARVO_TEST_SERVER_PORT)");
    }
    qputenv("TARVO_TEST_SERVER_PORT", "54x");
    EXPECT_THROW(start_harness_server(second), ServerError);
}
