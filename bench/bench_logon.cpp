// Log-on on the generated year, as a counter clerk does it: from GO on the
// log-on form to the main window shown with every subsystem's menus. Two
// more figures time the parts: the log-on logic alone (checks, the
// connection as the user, the shared state loaded) and the main window
// alone (its Load, the menus, the first paint). The windows are drawn
// offscreen; the program folder is a scratch folder that names the bench's
// server and holds the start-up scripts. And the list of data files on the
// server's workstation of a shop that kept twenty years, beside the same
// list without its look into each file.
#include "app/main_window_menus.h"
#include "bench_suites.h"
#include "core/datafile.h"
#include "main_window/forms/mdiform1.h"
#include "core/msgbox.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "startup/datafile_list.h"
#include "startup/forms/frmlogin.h"
#include "startup/logon.h"
#include "startup/user_roles.h"
#include "measure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <memory>

namespace tarvo::bench {

namespace {

const QString clerk = "bench_clerk";
const QString clerk_password = "counter one";

struct Logon {
    QTemporaryDir folder;
    ServerAccess access;
    ScriptedMsgBox msg;
    SharedState state;
    StartupHooks hooks;
    std::unique_ptr<frmLogin> form;
    std::unique_ptr<MDIForm1> window;
    QString clerk_role;  // the clerk's server role, of this data file

    Logon();
    // Everything a log-on leaves, taken back: the windows, and the clerk's
    // connection gone from the server (else the next GO is a second log-on).
    void log_off();
    // A box during a figure means the log-on did not go as planned.
    void no_box_shown() const;
};

void write_file(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

Logon::Logon()
{
    if (!folder.isValid())
        throw std::runtime_error("no scratch folder for the program folder");
    const QString app = folder.path();
    // The window's scratch files go below the program folder, not the home.
    qputenv("XDG_DATA_HOME", QDir(app).filePath("data").toLocal8Bit());

    // The program folder as the install leaves it, pointing at the bench's
    // server; the harness superuser is both the administrative and the
    // program's role, its "postgres" the maintenance database.
    Env& e = env();
    Settings s = Settings::load(app);
    s.set("server/admin_role", e.server.user);
    s.set("server/admin_password", e.server.password);
    s.set("server/program_role", e.server.user);
    s.set("server/program_password", e.server.password);
    s.set("server/maintenance_db", "postgres");
    s.set("paths/data_root", app);
    write_file(app + "/8.3R/adrs.txt", e.params.host.toUtf8());
    write_file(app + "/8.3R/port.txt", QByteArray::number(e.server.port));
    for (const QFileInfo& script : QDir(TARVO_STARTUP_SCRIPTS).entryInfoList({"?r.txt"}, QDir::Files)) {
        QFile f(script.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + script.filePath().toStdString());
        write_file(app + "/8.3R/" + script.fileName(), f.readAll());
    }
    access = server_access(app, e.params.host, QString::number(e.server.port));

    // The data file as the program makes one (its tables its group role's),
    // and the clerk with a server role of his own.
    // The first user number free: a shop's data file has users of its own.
    const int clerk_id = e.db.scalar("select coalesce(max(userid), 1) + 1 from users").toInt();
    e.db.run_sql("insert into users (userid, user1, password, discount) values (?, ?, '', 0)", {clerk_id, clerk});
    e.db.run_sql("insert into user_verifiers (userid, verifier) values (?, ?)",
                 {clerk_id, make_verifier(clerk_password)});
    sync_user_roles(e.db);
    clerk_role = user_role_of(e.db, clerk_id);

    // The shared state as the start form leaves it for the data file chosen.
    msg.set_lenient(true);
    state.msg = &msg;
    state.app_path = app;
    state.db_server = e.params.host;
    state.db_port = QString::number(e.server.port);
    state.dump_port = state.db_port;
    state.sel_datafile = e.params.database;
    state.company_name = e.params.database;
    // What the program's hook does after GO (src/app/main.cpp).
    hooks.open_main_window = [this] {
        window = std::make_unique<MDIForm1>(state);
        register_main_window_menus(*window, state);
        window->show();
    };
}

void Logon::log_off()
{
    window.reset();
    form.reset();
    state.conn.close();
    for (int waited = 0; waited < 5000; ++waited) {
        if (!env().db.scalar("select 1 from pg_stat_activity where usename = ?", {clerk_role}).isValid())
            return;
        QThread::msleep(1);
    }
    throw std::runtime_error("the clerk's connection stays on the server");
}

void Logon::no_box_shown() const
{
    if (!msg.shown().empty())
        throw std::runtime_error("a box was shown: " + msg.shown().back().prompt.toStdString());
}

Logon& logon() { return kept_until_tear_down<Logon>(); }

// The log-on form as the user leaves it before GO: the clerk chosen, the
// password typed.
void open_logon_form()
{
    Logon& l = logon();
    l.form = std::make_unique<frmLogin>(l.state, l.hooks);
    l.form->Form_Load();
    l.form->show();
    const auto found = l.form->List1->findItems(clerk.toUpper(), Qt::MatchExactly);
    if (found.size() != 1)
        throw std::runtime_error("the log-on form does not list the clerk");
    l.form->List1->setCurrentItem(found[0]);
    l.form->txtPassword->setText(clerk_password);
    QApplication::processEvents();
}

// Until the main window is on the screen with its first paint done. The
// events are handled as they come (QTest's waits sleep in steps of 10 ms).
void wait_main_window_shown()
{
    Logon& l = logon();
    QElapsedTimer waited;
    waited.start();
    const auto exposed = [&l] {
        return l.window && l.window->windowHandle() && l.window->windowHandle()->isExposed();
    };
    while (!exposed()) {
        if (waited.elapsed() > 10000)
            throw std::runtime_error("the main window did not come up");
        QApplication::processEvents();
    }
    QApplication::processEvents();
    l.no_box_shown();
}

void log_on_clerk()
{
    Logon& l = logon();
    const GoResult r = log_on(l.state, l.access, l.state.sel_datafile, clerk, clerk_password);
    if (r.outcome != GoOutcome::ok)
        throw std::runtime_error("log-on failed: " + r.detail.toStdString());
}

// Twenty data files on the bench's server, the generated year's and
// nineteen made empty as the program makes a new year's, and the server's
// workstation's access to them (its superuser, the owners' secret).
struct Years {
    ServerAccess access;
    QStringList names;
    Years();
    ~Years();
};

Years::Years()
{
    Env& e = env();
    access.host = e.params.host;
    access.port = e.server.port;
    access.admin_role = access.program_role = e.server.user;
    access.admin_password = access.program_password = e.server.password;
    access.owner_secret = "the bench's owners' secret";
    access.maintenance_db = "postgres";
    names << e.params.database;
    const QDate first = e.db.scalar("select dt1 from super").toDate();
    for (int back = 1; back < 20; ++back) {
        DataFileInfo info;
        info.co_name = "BENCH PHARMACY";
        info.dt1 = first.addYears(-back);
        info.dt2 = info.dt1.addYears(1).addDays(-1);
        const QString name = QString("tarvo_bench_%1").arg(info.dt1.year());
        create_data_file(access.data_file_server(), name, info);
        names << name;
    }
}

Years::~Years()
{
    try {
        Db su = Db::open(access.as_program("postgres"));
        for (const QString& name : names.mid(1)) {
            su.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
            drop_data_file_roles(su, name);
        }
    } catch (const DbError&) {
        // the bench's server goes with them
    }
}

// The look the start form takes ahead of the list, kept for the next list.
std::unique_ptr<StrayTableLook> look_ahead;

void list_years(bool look)
{
    Years& y = kept_until_tear_down<Years>();
    const std::vector<DataFileRow> rows = list_data_files(y.access, y.names, ListingOptions{look, look_ahead.get()});
    look_ahead.reset();
    if (rows.size() != size_t(y.names.size()))
        throw std::runtime_error("the list shows " + std::to_string(rows.size()) + " of " +
                                 std::to_string(y.names.size()) + " data files");
}

// The look the start form keeps for every list it makes, and the first
// list it served: a list again takes what it found.
std::unique_ptr<StrayTableLook> kept_look;

void list_years_again()
{
    Years& y = kept_until_tear_down<Years>();
    const std::vector<DataFileRow> rows =
        list_data_files(y.access, y.names, ListingOptions{true, kept_look.get()});
    if (rows.size() != size_t(y.names.size()))
        throw std::runtime_error("the list again shows " + std::to_string(rows.size()) + " of " +
                                 std::to_string(y.names.size()) + " data files");
}

}  // namespace

void register_logon()
{
    const auto log_off = [](Db&, long) { logon().log_off(); };
    add_measured({"logon/go_to_main_window", Floor::select, 50,
                  [](Db&, long) {
                      logon().form->cmdOK->click();
                      wait_main_window_shown();
                  },
                  [](Db&, long) { open_logon_form(); }, log_off});
    add_measured({"logon/go_logic", Floor::select, 50, [](Db&, long) { log_on_clerk(); }, {}, log_off});
    // What one session costs, opened as the program opens each (its
    // settings read in): GO opens two, so GO's own work is what it takes
    // above twice this figure of the same run. The harness's role, not the
    // clerk's: a clerk's session just closed may still be on the server at
    // the next GO, which would take it for a second log-on.
    add_measured({"logon/session_floor", Floor::select, 50, [](Db&, long) {
                      Db session = Db::open(env().params);
                      session.close();
                  }});
    // "List Datafiles" on the server's workstation: the list read from the
    // maintenance database's catalog, and each current data file looked
    // into for tables not the program's, by the look the start form took
    // ahead (ended before the click, as a user reads the form first), or by
    // the list itself (a list without a look kept); the same list without
    // that look; the look ahead alone.
    const auto years_made = [](Db&, long) { kept_until_tear_down<Years>(); };
    add_measured({"logon/list_20_data_files", Floor::select, 20, [](Db&, long) { list_years(true); },
                  [](Db&, long) {
                      Years& y = kept_until_tear_down<Years>();
                      look_ahead = std::make_unique<StrayTableLook>(y.access);
                      look_ahead->tables_of(y.access, y.names.front());  // waits for it
                  }});
    add_measured({"logon/list_20_data_files_looking", Floor::select, 20, [](Db&, long) { list_years(true); },
                  years_made});
    add_measured({"logon/look_ahead_20_data_files", Floor::select, 20,
                  [](Db&, long) {
                      Years& y = kept_until_tear_down<Years>();
                      StrayTableLook(y.access).tables_of(y.access, y.names.front());
                  },
                  years_made});
    // "List Datafiles" again on the same start form: the look it keeps
    // serves the list, each file nobody but its users has been in since.
    add_measured({"logon/list_20_data_files_again", Floor::select, 20, [](Db&, long) { list_years_again(); },
                  [](Db&, long) {
                      if (kept_look)
                          return;
                      Years& y = kept_until_tear_down<Years>();
                      kept_look = std::make_unique<StrayTableLook>(y.access);
                      list_years_again();
                  }});
    add_measured({"logon/list_20_data_files_unlooked", Floor::select, 20, [](Db&, long) { list_years(false); },
                  years_made});
    add_measured({"logon/main_window_shown", Floor::select, 50,
                  [](Db&, long) {
                      logon().hooks.open_main_window();
                      wait_main_window_shown();
                  },
                  [](Db&, long) { log_on_clerk(); }, log_off});
}

}  // namespace tarvo::bench
