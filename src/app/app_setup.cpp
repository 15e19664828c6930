#include "app_setup.h"

#include "core/datafile.h"
#include "core/dbserver.h"
#include "core/program_log.h"
#include "core/settings.h"
#include "maintenance/data_backup.h"
#include "startup/server_place.h"
#include "startup/server_setup.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>

namespace tarvo {

bool printed_use(int argc, char** argv, const char* use)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(use, stdout);
            return true;
        }
    return false;
}

QString prepare_workstation(const QString& app_path, const DemoMaker& make_demo, QStringList* left_alone,
                            const std::function<void(const QString&)>& doing)
{
    const auto tell = [&doing](const QString& what) {
        if (doing)
            doing(what);
    };
    QStringList refused;
    // The step at which the data server went away: the steps after it
    // are not tried, and the start says so once.
    QString lost_at;
    // Each step on its own: one refused leaves the others done. Its words
    // are the program's (which step, who held what it needed), never the
    // server's, which may quote a statement.
    auto step = [&](const QString& what, const std::function<void()>& body) {
        try {
            body();
        } catch (const DbError& e) {
            log_passed_over("a step of the workstation's start", e);
            if (e.connection_lost()) {
                lost_at = what;
                throw;
            }
            const QString own = program_words(e);
            refused << what + ": " + (own.isEmpty() ? "THE SERVER REFUSED IT (" + e.sqlstate() + ")" : own);
        }
    };
    try {
        Settings settings = Settings::load(app_path);
        const ServerPlace place = read_server_place(app_path);
        if (!place.note.isEmpty())
            return place.note;
        tell("LOOKING FOR THE DATA SERVER ON THIS COMPUTER AND STARTING IT");
        const LocalStart local =
            start_local_server_if_here(data_roots(settings, app_path), place, settings.get("server/listen"));
        if (local.folder.isEmpty())
            return {};  // the server runs on another workstation, or is still to be made
        // Its certificate, pinned beside the settings: copied with them to
        // another workstation, it is how that one knows its server.
        if (!pin_server_certificate(local.folder, app_path))
            refused << "THE DATA SERVER'S CERTIFICATE COULD NOT BE COPIED TO " + pinned_certificate_file(app_path);
        const ServerAccess access = server_access(settings, place.address, QString::number(place.port));
        tell("SECURING THE DATA FILES AND BRINGING THEM UP TO DATE");
        step("PREPARING THE DATA SERVER", [&] {
            const QStringList passed_over = prepare_server(access);
            if (left_alone)
                *left_alone << passed_over;
        });
        // A data file whose making was cut off (the program killed in a
        // roll-over) is dropped before anyone lists the data files.
        tell("DROPPING UNFINISHED DATA FILES");
        step("DROPPING UNFINISHED DATA FILES", [&] { drop_unfinished_data_files(access.data_file_server()); });
        // So is one a restore cut off was filling, and the restore's log-on.
        tell("DROPPING WHAT A CUT-OFF RESTORE LEFT");
        step("DROPPING WHAT A CUT-OFF RESTORE LEFT", [&] {
            drop_left_over_restores(access.data_file_server());
            // and its private copy of the backup, on this computer
            remove_left_over_restore_copies();
        });
        const QString password = demo_super_password(settings);
        tell("MAKING THE DEMO DATA FILE WHEN IT IS MISSING");
        step("THE DEMO DATA FILE", [&] {
            if (make_demo)
                make_demo(access, demo_data_file, password);
            else
                ensure_demo_data_file(access, demo_data_file, password);
        });
    } catch (const ServerError& e) {
        return QString::fromStdString(e.what()) + "\n" + e.output().right(1500);
    } catch (const DbError& e) {
        if (!lost_at.isEmpty())
            return "THE DATA SERVER WAS LOST AT THE STEP " + lost_at +
                   ". START THE PROGRAM AGAIN ONCE THE SERVER IS RUNNING.";
        log_passed_over("the workstation's start", e);
        const QString own = program_words(e);
        return own.isEmpty() ? "THE DATA SERVER REFUSED THE START (" + e.sqlstate() + ")" : own;
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return refused.join('\n');
}

}  // namespace tarvo
