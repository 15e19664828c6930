#include "app_setup.h"

#include "core/dbserver.h"
#include "core/forms/mdiform1.h"
#include "core/forms/qt_msgbox.h"
#include "core/shared_state.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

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

    try {
        const Settings settings = Settings::load(state.app_path);
        const ServerPlace place = read_server_place(state.app_path);
        state.db_server = place.address;
        state.db_port = QString::number(place.port);
        state.dump_port = state.db_port;
        const ConnParams edb = ensure_local_server(state.app_path, settings, place);
        ensure_demo_data_file(edb);
        ConnParams demo = edb;
        demo.database = "demo";
        state.conn = Db::open(demo);
        state.datafile = "demo";
        state.company_name = state.conn.scalar("select co_name from super").toString();
    } catch (const ServerError& e) {
        state.ask(QString::fromStdString(e.what()) + "\n" + e.output().right(1500), mb_critical,
                  "TARVO : TERMINATION OF APPLICATION");
        return 1;
    } catch (const DbError& e) {
        state.ask(e.message(), mb_critical, "TARVO : TERMINATION OF APPLICATION");
        return 1;
    }

    MDIForm1 w(state);
    msg.set_parent(&w);
    w.show();
    // For a scripted start (screenshots, smoke tests): close after the given milliseconds.
    const int quit_after = qEnvironmentVariableIntValue("TARVO_QUIT_AFTER_MS");
    if (quit_after > 0)
        QTimer::singleShot(quit_after, &app, &QApplication::quit);
    return app.exec();
}
