// tarvo-setup: the first start of a workstation without the start form —
// what "Create Data Folder" does, for the install command. Creates the data
// server in the program folder when there is none here, then starts and
// prepares it and makes the demo data file, filled with a generated year
// when it is made now (a demo already there is left as it is).
#include "app_setup.h"

#include "core/dbserver.h"
#include "core/program_log.h"
#include "core/settings.h"
#include "datagen/demo.h"
#include "startup/server_place.h"
#include "startup/server_setup.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace tarvo;

// Gets one workstation from any state to a running data server, and reports on the console as it
// goes. The settings give the folders to look through; only when none of them holds a server is
// one created, while the preparation runs either way and calls back to make the demo data. What
// that callback learns comes back through a local variable and is printed at the end. A settings
// problem, a preparation problem, a ServerError or a DbError goes to stderr and ends with 1;
// success and the help text end with 0.
int main(int argc, char** argv)
{
    if (printed_use(argc, argv,
                    "Usage: tarvo-setup\n"
                    "The first start of a workstation, for the install: makes the data server in the\n"
                    "program folder (the folder of the program, or TARVO_HOME) when there is none, writes\n"
                    "8.3R/adrs.txt and 8.3R/port.txt when they are missing, starts and prepares the server\n"
                    "and makes the demo data file, filled with a generated year.\n"
                    "  -h, --help  Prints this and ends.\n"))
        return 0;
    // Must exist before applicationDirPath() is asked, which needs the application object to find
    // the program's folder.
    QCoreApplication app(argc, argv);
    const QString app_path = qEnvironmentVariable("TARVO_HOME", QCoreApplication::applicationDirPath());
    write_log_to(QDir(app_path).filePath("tarvo.log"));
    set_pinned_server_certificate(pinned_certificate_file(app_path));
    // Declared outside the try block because the summary after it still reads the demo's outcome.
    gen::DemoOutcome demo;
    QStringList left_alone;
    try {
        Settings settings = Settings::load(app_path);
        if (!settings.problem().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(settings.problem()));
            return 1;
        }
        const ServerPlace place = read_server_place(app_path);
        bool found = false;
        // One match is enough: once found is true, the || skips the file check for the remaining
        // roots.
        for (const QString& root : data_roots(settings, app_path))
            found = found || QFileInfo::exists(QDir(root).filePath("tarvodata/PG_VERSION"));
        if (!found) {
            const QString root = install_data_root(app_path);
            const QString kept = keep_left_server_aside(root);
            if (!kept.isEmpty())
                std::printf("%s\n", qPrintable(kept));
            // The port read above serves both the server's creation and the place written after
            // it, so the two agree.
            const ServerAccess access = server_access(settings, "localhost", QString::number(place.port));
            std::printf("%s\n", qPrintable(create_data_server(root, access, settings.get("server/listen"))));
            write_missing_server_place(app_path, place.port);
            if (root != QDir(app_path).absolutePath()) {
                // The program finds it there from now on.
                const QString before = settings.get("paths/data_root");
                // The new root goes in front of those already listed, parted by a colon: "/a"
                // before and root "/b" give "/b:/a". An empty setting takes the root alone,
                // without a trailing colon.
                settings.set("paths/data_root", before.isEmpty() ? root : root + ":" + before);
                std::printf("The server's system user cannot enter %s: the data server is in %s "
                            "(paths/data_root in 8.3R/tarvo.conf).\n",
                            qPrintable(QDir(app_path).absolutePath()), qPrintable(root));
            }
        }
        const QString problem = prepare_workstation(
            app_path, [&demo](const ServerAccess& access, const QString& name, const QString& password) {
                demo = gen::make_demo_data_file(access, name, password, QDate::currentDate());
            },
            &left_alone);
        // Printed before the problem is looked at, so these lines appear on a failed run too.
        for (const QString& line : left_alone) std::printf("%s\n", qPrintable(line));
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
    } catch (const ServerError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.output()));
        return 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    if (demo.made) {
        const gen::Summary& s = demo.summary;
        // The %lld counts and the qPrintable texts must keep the order of the format; the
        // converted texts live only until this statement ends.
        std::printf(
            "Demo data file \"%s\" made: %lld products, %lld suppliers, %lld regular customers, "
            "%lld purchases from %s to %s.\n",
            demo_data_file, s.products, s.suppliers, s.customers, s.bills,
            qPrintable(s.dt1.toString("dd/MM/yyyy")), qPrintable(s.last_purchase_day.toString("dd/MM/yyyy")));
    }
    std::printf("Data server ready; demo data file \"%s\".\n", demo_data_file);
    return 0;
}
