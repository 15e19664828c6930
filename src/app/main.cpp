#include "app_setup.h"
#include "main_window_menus.h"

#include "main_window/forms/mdiform1.h"
#include "screen_kit/guarded_application.h"
#include "screen_kit/qt_msgbox.h"
#include "core/dbserver.h"
#include "screen_kit/start_window.h"
#include "core/program_log.h"
#include "core/shared_state.h"
#include "maintenance/forms/startup_openers.h"
#include "startup/forms/welcome.h"
#include "web_page/web_engine_page.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <memory>

using namespace tarvo;

int main(int argc, char** argv)
{
    if (printed_use(argc, argv,
                    "Usage: tarvo\n"
                    "The pharmacy program: its start form lists the data files of the data server that the\n"
                    "program folder names (8.3R/adrs.txt and 8.3R/port.txt) and logs on to one. The program\n"
                    "folder is the folder of the program, or TARVO_HOME. On the data server's computer the\n"
                    "program starts the server and brings its data files up to date first.\n"
                    "  -h, --help  Prints this and ends.\n"))
        return 0;
    use_web_engine_pages();
    GuardedApplication app(argc, argv);
    app.setApplicationName("tarvo");

    SharedState state;
    QtMsgBox msg;
    state.msg = &msg;
    // Before the main window (which sets its own): a data server error no
    // screen of the start took is told, and the start form stays.
    GuardedApplication::add_error_handler(
        &app, [&state](const DbError& e) { state.ask(data_error_text(e), mb_ok + mb_critical, "TARVO"); });
    // The program folder: TARVO_HOME when set, else the folder of the program.
    state.app_path = qEnvironmentVariable("TARVO_HOME", QCoreApplication::applicationDirPath());
    QDir().mkpath(state.app_path);
    // The program's log (core/program_log.h) beside its settings.
    write_log_to(QDir(state.app_path).filePath("tarvo.log"));
    // A data server on another computer is known by its certificate, kept
    // beside the settings.
    set_pinned_server_certificate(pinned_certificate_file(state.app_path));

    // On the data server's computer this may take a minute: a window says
    // what it is doing meanwhile.
    const auto prepare = [&state] {
        return run_with_start_window(
            [&state](const StartStep& doing) { return prepare_workstation(state.app_path, {}, nullptr, doing); });
    };
    const QString problem = prepare();
    if (!problem.isEmpty())
        state.ask(problem, mb_critical, "TARVO");

    std::unique_ptr<MDIForm1> main_window;
    StartupHooks hooks;
    hooks.end_program = [] { QCoreApplication::exit(0); };
    hooks.open_main_window = [&] {
        if (main_window)
            main_window->close();
        main_window = std::make_unique<MDIForm1>(state);
        register_main_window_menus(*main_window, state);
        msg.set_parent(main_window.get());
        main_window->fill_screen();
    };

    // The list and the log-on start this workstation's server again, as
    // above, when they find it stopped.
    hooks.start_workstation = prepare;
    add_backup_restore_openers(hooks, state);

    welcome start(state, hooks);
    msg.set_parent(&start);
    start.Form_Load();
    if (start.program_ended())
        return 0;
    start.show();
    // For a scripted start (screenshots, smoke tests): close after the given milliseconds.
    const int quit_after = qEnvironmentVariableIntValue("TARVO_QUIT_AFTER_MS");
    if (quit_after > 0)
        QTimer::singleShot(quit_after, &app, &QApplication::quit);
    const int rc = app.exec();
    msg.set_parent(nullptr);
    return rc;
}
