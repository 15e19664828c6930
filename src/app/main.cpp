#include "app_setup.h"

#include "core/forms/mdiform1.h"
#include "core/forms/qt_msgbox.h"
#include "core/shared_state.h"
#include "core/startup/forms/welcome.h"
#include "core/users/forms/user_menus.h"
#include "maintenance/forms/backup.h"
#include "masters/forms/master_menus.h"
#include "stock_in/forms/stock_in_menus.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <memory>

using namespace tarvo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("tarvo");

    SharedState state;
    QtMsgBox msg;
    state.msg = &msg;
    // The program folder: TARVO_HOME when set, else the folder of the program.
    state.app_path = qEnvironmentVariable("TARVO_HOME", QCoreApplication::applicationDirPath());
    QDir().mkpath(state.app_path);

    const QString problem = prepare_workstation(state.app_path);
    if (!problem.isEmpty())
        state.ask(problem, mb_critical, "TARVO");

    std::unique_ptr<MDIForm1> main_window;
    StartupHooks hooks;
    hooks.end_program = [] { QCoreApplication::exit(0); };
    hooks.open_main_window = [&] {
        if (main_window)
            main_window->close();
        main_window = std::make_unique<MDIForm1>(state);
        MDIForm1& w = *main_window;
        masters::register_master_menus(w, state);
        register_user_menus(w, state);
        stock_in::register_stock_in_menus(w, state);
        // "Back Up" and the closing of the window show the backup form; the
        // program ends when it closes as the last window.
        auto show_backup = [&state, &w] {
            auto* form = new backup(state, &w);
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->show();
        };
        w.set_form_opener("backup", show_backup);
        w.set_menu_handler("mnu_bck_up", show_backup);
        msg.set_parent(main_window.get());
        main_window->show();
    };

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
