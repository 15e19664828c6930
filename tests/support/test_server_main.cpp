// tarvo_test_server start|stop <folder>: the ctest fixture's server.
#include "test_server.h"

#include "core/dbserver.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvo_test_server start|stop <folder>\n");
        return 2;
    }
    const QString cmd = argv[1];
    const QString dir = QString::fromLocal8Bit(argv[2]);
    try {
        if (cmd == "start") {
            const auto s = tarvo::test::start_harness_server(dir);
            std::printf("test server on port %d in %s\n", s.port, qPrintable(dir));
        } else if (cmd == "stop") {
            tarvo::test::stop_harness_server(dir);
            // Removing the folder takes the port file with it, so a later read of the folder gives
            // port 0 and not a stopped server's port.
            QDir(dir).removeRecursively();
        } else {
            // An unknown command exits with 2, as a wrong argument count does; 1 is kept for a
            // server that failed.
            return 2;
        }
    } catch (const tarvo::ServerError& e) {
        // The error's output is printed below its message, since it can hold the last failed
        // attempt's details.
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.output()));
        return 1;
    }
    return 0;
}
