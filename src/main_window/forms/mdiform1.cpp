#include "mdiform1.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/program_log.h"
#include "report/master_lists.h"
#include "report/printing.h"
#include "report/report.h"
#include "main_window/forms/desk_scroll_keys.h"
#include "main_window/forms/frm_reg_cust.h"
#include "main_window/forms/frm_reg_short.h"
#include "main_window/forms/frmbrowser.h"
#include "core/shared_state.h"
#include "screen_kit/guarded_application.h"
#include "startup/server_place.h"
#include "startup/user_roles.h"
#include "screen_kit/screen_fit.h"
#include "screen_kit/server_wait.h"
#include "users/users.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarvo {

namespace {

// The name a screen of another subsystem goes by: its object name, else its
// class name without the namespace.
QString screen_name(const QWidget* w)
{
    if (!w)
        return {};
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return cls.mid(cls.lastIndexOf(':') + 1);
}

// The window whose "Preview Mode" the bill printers read.
const MDIForm1* preview_source_owner = nullptr;

// The lock of the workstation when no unlock form has been registered: a
// "Secured Zone" box that only the right password closes (no Cancel, no Esc,
// no close button).
class WorkstationLock : public QDialog {
public:
    WorkstationLock(SharedState& state, QWidget* parent) : QDialog(parent), state_(state)
    {
        setObjectName("frmLogin1");
        setWindowTitle("Secured Zone");
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setModal(true);
        auto* label = new QLabel("&Password:", this);
        txtPassword = new QLineEdit(this);
        txtPassword->setObjectName("txtPassword");
        txtPassword->setEchoMode(QLineEdit::Password);
        label->setBuddy(txtPassword);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName("cmdOK");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("cmdCancel");
        buttons->button(QDialogButtonBox::Cancel)->setEnabled(false);
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(label);
        lay->addWidget(txtPassword);
        lay->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &WorkstationLock::cmdOK_Click);
    }
    void reject() override {}  // the workstation stays locked

    QLineEdit* txtPassword;

private:
    void cmdOK_Click()
    {
        // `unlock_password` holds the stored verifier, never the password.
        if (!users::unlock_accepted(state_, txtPassword->text())) {
            state_.ask("Invalid Password, try again!", mb_ok, "Login");
            txtPassword->setFocus();
            txtPassword->selectAll();
            return;
        }
        txtPassword->clear();
        accept();
    }

    SharedState& state_;
};

}  // namespace

MDIForm1::MDIForm1(SharedState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), mdi_(new QMdiArea(this)), dump_runner_(new DumpRunner(this))
{
    setObjectName("MDIForm1");
    mdi_->setBackground(QColor(0x80, 0x80, 0x80));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A screen comes forward at its own size; the entry screens maximise
    // themselves (below), and one coming forward leaves the entry screen
    // behind it as it was, filling the desk.
    mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // Keys move the desk's own scroll bars (a screen larger than the desk).
    new DeskScrollKeys(this, mdi_);
    // Entry screens are maximised whenever they come forward.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* w) {
        if (w && maximised_on_activation(w->widget()) && !w->isMaximized())
            w->showMaximized();
    });
    setCentralWidget(mdi_);
    resize(1024, 740);

    // Toolbar: the reminders, the sold-item list, the seconds and the user.
    auto* bar = new QToolBar(this);
    bar->setObjectName("toolbar");
    bar->setMovable(false);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    Picture2 = new QWidget(bar);
    Picture2->setObjectName("Picture2");
    Command3 = new QPushButton("Expected Reg Cust", Picture2);
    Command3->setObjectName("Command3");
    Command2 = new QPushButton("Sold Item List", Picture2);
    Command2->setObjectName("Command2");
    Command2->setToolTip("Regular Customer's Requirement");
    Command1 = new QPushButton("Reg C's Short", Picture2);
    Command1->setObjectName("Command1");
    Command1->setToolTip("Regular Customer's Requirement");
    Label1 = new QLabel("0", Picture2);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(Picture2);
    Label2->setObjectName("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    auto* tl = new QHBoxLayout(Picture2);
    tl->setContentsMargins(4, 2, 8, 2);
    tl->addWidget(Command3);
    tl->addWidget(Command2);
    tl->addWidget(Command1);
    tl->addStretch(1);
    tl->addWidget(Label1);
    tl->addSpacing(24);
    tl->addWidget(Label2);
    bar->addWidget(Picture2);
    connect(Command3, &QPushButton::clicked, this, &MDIForm1::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &MDIForm1::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &MDIForm1::Command1_Click);

    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &MDIForm1::Timer2_Timer);
    connect(dump_runner_, &DumpRunner::finished, this, &MDIForm1::backup_finished);
    reconnect_timer_ = new QTimer(this);
    reconnect_timer_->setObjectName("reconnect_timer");
    reconnect_timer_->setInterval(5000);
    connect(reconnect_timer_, &QTimer::timeout, this, &MDIForm1::try_reconnect);
    // On the server's workstation the upkeep runs every minute the program
    // runs (`upkeep/period_s`): any workstation may change the listing
    // role's password and so lock every other one out of the list of data
    // files; a users' session holding past the program's bounds is ended;
    // a data file the start could not secure (a user held it) is secured.
    listing_keeper_ = new QTimer(this);
    listing_keeper_->setObjectName("listing_keeper");
    listing_keeper_->setInterval(server_access(state_.app_path, state_.db_server, state_.db_port).upkeep_period_s *
                                 1000);
    connect(listing_keeper_, &QTimer::timeout, this, [this] {
        try {
            const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
            keep_listing_role(access);
            secure_held_data_files(access);
            upkeep_tries_.succeeded();
        } catch (const DbError& e) {
            upkeep_tries_.failed(e);  // tried again in a minute
        } catch (const std::exception& e) {
            qCWarning(log_area()).noquote() << "the server's upkeep passed over" << e.what();
        }
    });
    if (is_this_workstation(state_.db_server))
        listing_keeper_->start();
    GuardedApplication::add_error_handler(this, [this](const DbError& e) { data_error(e); });
    // While the connection opens again (the server started first on its
    // workstation), the window says so and takes no second SAVE.
    statusBar()->hide();
    state_.conn.wait_with(server_wait_in(statusBar()));

    build_menus();
    light_marked_menus();
    handlers_.insert("mnu_rel_data", [this] { mnu_rel_data_Click(); });
    handlers_.insert("mnu_change", [this] { mnu_change_Click(); });
    handlers_.insert("all_hide", [this] { all_hide_Click(); });
    handlers_.insert("mnu_lock", [this] { mnu_lock_Click(); });
    handlers_.insert("mnu_tools", [this] { mnu_tools_Click(); });
    handlers_.insert("mnu_disp_prop", [this] { mnu_disp_prop_Click(); });
    handlers_.insert("mnu_ext", [this] { mnu_ext_Click(); });
    handlers_.insert("web", [this] { web_Click(); });
    handlers_.insert("mnu_cit_list", [this] { print_city_list(state_); });
    handlers_.insert("mnu_man_lst", [this] { print_manufacturer_list(state_); });
    handlers_.insert("mnu_led_grp_lst", [this] { print_ledger_group_list(state_); });
    handlers_.insert("stk_tax", [this] { print_stock_by_tax(state_); });

    // Menu shortcuts act from every screen inside the window before the
    // screen's own controls see the key.
    qApp->installEventFilter(this);
    // The bill printers read "Preview Mode" at the moment they print.
    previous_preview_source_ = set_preview_mode_source([this] { return menu_checked("m_pre_view"); });
    preview_source_owner = this;

    Form_Load();
    Timer2->start();
}

MDIForm1::~MDIForm1()
{
    GuardedApplication::remove_error_handler(this);
    qApp->removeEventFilter(this);
    state_.conn.wait_with({});
    // A window made after this one (a new log-on) keeps the source it set.
    if (preview_source_owner == this) {
        set_preview_mode_source(std::move(previous_preview_source_));
        preview_source_owner = nullptr;
    }
    delete dump_runner_;  // waits for a dump still being written
    dump_runner_ = nullptr;
}

void MDIForm1::build_menus()
{
    QHash<QString, QMenu*> menus;
    for (const MenuEntry& e : main_menu()) {
        QAction* a;
        if (e.has_children) {
            QMenu* m = e.depth == 0 ? menuBar()->addMenu(shown_caption(e))
                                    : menus.value(e.parent)->addMenu(shown_caption(e));
            m->setObjectName(e.name);
            menus.insert(e.name, m);
            a = m->menuAction();
        } else {
            QString text = shown_caption(e);
            if (!e.shortcut.isEmpty())
                text += "\t" + QKeySequence(e.shortcut).toString(QKeySequence::NativeText);
            QMenu* under = menus.value(e.parent);
            a = under ? under->addAction(text) : menuBar()->addAction(text);
            const QString name = e.name;
            connect(a, &QAction::triggered, this, [this, name] { menu_triggered(name); });
        }
        a->setObjectName(e.name);
        a->setCheckable(e.has_check);
        if (!e.shortcut.isEmpty())
            shortcuts_.emplace_back(QKeySequence(e.shortcut)[0], e.name);
        actions_.insert(e.name, a);
    }
    apply_states(layout_menu_states());
}

void MDIForm1::apply_states(const MenuStates& states)
{
    for (const MenuEntry& e : main_menu()) {
        const auto it = states.find(e.name);
        QAction* a = actions_.value(e.name);
        if (it == states.end() || !a)
            continue;
        a->setVisible(it->second.visible);
        a->setEnabled(it->second.enabled);
        if (e.has_check)
            a->setChecked(it->second.checked);
    }
}

void MDIForm1::Form_Load()
{
    state_.menu_reset = 0;
    // The year's dates pass through the short date text, as every screen shows them.
    for (QDate* d : {&state_.fin_yr_start, &state_.fin_yr_end}) {
        const QDate round = parse_short_date(fmt_short_date(*d));
        if (round.isValid())
            *d = round;
    }
    setWindowTitle(main_window_caption(state_));
    Label2->setText(state_.user_name.toUpper());
    if (state_.app_path.isEmpty())
        state_.app_path = QCoreApplication::applicationDirPath();
    // The settings file is the start-up's to write; the window only reads it.
    settings_ = QFileInfo::exists(QDir(state_.app_path).filePath("8.3R/tarvo.conf"))
                    ? Settings::load(state_.app_path)
                    : Settings::defaults();

    // Every script is tried and every later step runs whatever the scripts
    // did: a failing script must never leave the menus unbound.
    const std::vector<ScriptFailure> failed = run_startup_scripts(state_.conn, state_.app_path);
    QString startup_problem;
    if (!failed.empty()) {
        QStringList files;
        for (const ScriptFailure& f : failed) {
            files << f.file;
            qWarning("start-up script %s: %s", qPrintable(f.file), qPrintable(f.reason));
        }
        startup_problem = "START-UP SCRIPTS COULD NOT BE RUN: " + files.join(", ");
    }

    install_paper_form_on_every_printer(state_);

    // Report records: every window option but the group tree.
    state_.rpt_window_options = RptWindowOptions{false, true, true, true, true, true, true, true};

    // The scratch files live in the program's data folder of this system
    // user, never in the program folder, which may be read-only; one folder
    // per data file and user.
    state_.user_temp_dir = make_scratch_folder(
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("tarvo_temp"),
        scratch_data_file_key(state_.db_server, state_.db_port, state_.datafile), state_.user_name);

    const MenuBinding b = bind_menus(state_.conn, state_.cur_user_id, state_.accounted_only != 0);
    apply_states(b.states);
    if (!b.error.isEmpty()) {
        qWarning("menu permissions: %s", qPrintable(b.error));
        startup_problem += QString(startup_problem.isEmpty() ? "" : "   ") +
                           "PERMISSIONS COULD NOT BE READ: EVERY MENU IS CLOSED.";
    }
    if (!startup_problem.isEmpty())
        statusBar()->showMessage(startup_problem);
    if (!state_.is_super_user()) {
        const QAction* sold = actions_.value("sold_items");
        if (!(sold->isVisible() && sold->isEnabled()))
            Command2->setEnabled(false);
    }
}

// ---- Menus ----

void MDIForm1::set_menu_handler(const QString& mnu_name, std::function<void()> handler)
{
    handlers_.insert(mnu_name, std::move(handler));
}

void MDIForm1::set_form_opener(const QString& form_name, std::function<void()> opener)
{
    openers_.insert(form_name, std::move(opener));
}

QAction* MDIForm1::menu_action(const QString& mnu_name) const
{
    return actions_.value(mnu_name);
}

bool MDIForm1::menu_checked(const QString& mnu_name) const
{
    const QAction* a = actions_.value(mnu_name);
    return a && a->isChecked();
}

bool MDIForm1::has_right(const QString& mnu_name) const
{
    return state_.is_super_user() || menu_checked(mnu_name);
}

bool MDIForm1::menu_reachable(const QString& mnu_name) const
{
    const MenuEntry* e = find_menu(mnu_name);
    if (!e)
        return false;
    for (; e; e = e->parent.isEmpty() ? nullptr : find_menu(e->parent)) {
        const QAction* a = actions_.value(e->name);
        if (!a || !a->isVisible() || !a->isEnabled())
            return false;
    }
    return true;
}

bool MDIForm1::run_menu(const QString& mnu_name)
{
    if (!menu_reachable(mnu_name))
        return false;
    actions_.value(mnu_name)->trigger();
    return true;
}

void MDIForm1::menu_triggered(const QString& mnu_name)
{
    // Only "Preview Mode" changes its own check mark; the other marks are
    // rights given by the permissions and a click leaves them as they are.
    const MenuEntry* e = find_menu(mnu_name);
    if (e && e->has_check && mnu_name != "m_pre_view") {
        QAction* a = actions_.value(mnu_name);
        a->setChecked(!a->isChecked());
    }
    const auto h = handlers_.constFind(mnu_name);
    if (h != handlers_.constEnd() && *h)
        (*h)();
}

void MDIForm1::open_form(const QString& form_name)
{
    const auto o = openers_.constFind(form_name);
    if (o != openers_.constEnd() && *o)
        (*o)();
}

// ---- Child screens ----

void MDIForm1::show_child(QWidget* form)
{
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (w->widget() == form) {
            if (w->isMinimized())
                w->showNormal();
            if (maximised_on_activation(form))
                w->showMaximized();
            mdi_->setActiveSubWindow(w);
            keep_working_size(w);
            return;
        }
    }
    tidy_labels(form);
    // A screen opens at its working size and is never squeezed below it (a
    // screen that fills the desk, below its least size): where the desk is
    // smaller, the desk scrolls.
    form->setMinimumSize(maximised_on_activation(form) ? least_size(form) : working_size(form));
    QMdiSubWindow* w = mdi_->addSubWindow(form);
    // A screen that goes away by itself takes its frame with it.
    connect(form, &QObject::destroyed, w, [w] { QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection); });
    w->adjustSize();
    w->move(0, 0);  // forms open at the top left of the main window
    if (maximised_on_activation(form))
        w->showMaximized();
    else
        w->show();
    mdi_->setActiveSubWindow(w);
    keep_working_size(w);
}

void MDIForm1::keep_working_size(QMdiSubWindow* w)
{
    // The desk maximises a screen that comes forward over a maximised one;
    // a screen made for its working size (a report's boxes, a master) goes
    // back to it rather than stretch its boxes across the desk.
    if (maximised_on_activation(w->widget()) || !w->isMaximized())
        return;
    w->showNormal();
    w->adjustSize();
    w->move(0, 0);
}

MDIForm1* MDIForm1::of(QWidget* w)
{
    return w ? qobject_cast<MDIForm1*>(w->window()) : nullptr;
}

// ---- Toolbar ----

void MDIForm1::Command3_Click()
{
    std::vector<ExpectedCustomer> customers;
    try {
        customers = expected_customers(state_.conn, QDate::currentDate());
    } catch (const DbError& e) {
        if (e.connection_lost())
            throw;  // the application's one message
        statusBar()->showMessage("EXPECTED REGULAR CUSTOMERS COULD NOT BE READ: " + e.message());
        return;
    }
    if (customers.empty())
        return;
    if (!reg_cust_form)
        reg_cust_form = new frm_reg_cust(state_);
    reg_cust_form->fill(customers);
    show_child(reg_cust_form);
}

void MDIForm1::Command1_Click()
{
    std::vector<Shortage> shortages;
    try {
        shortages = regular_shortages(state_.conn, QDate::currentDate());
    } catch (const DbError& e) {
        if (e.connection_lost())
            throw;  // the application's one message
        statusBar()->showMessage("SHORTAGES COULD NOT BE READ: " + e.message());
        return;
    }
    if (shortages.empty())
        return;
    if (!reg_short_form)
        reg_short_form = new frm_reg_short(state_);
    reg_short_form->fill(shortages);
    reg_short_form->setWindowTitle("Regular Customers's Shortages");
    show_child(reg_short_form);
}

void MDIForm1::Command2_Click()
{
    const auto h = handlers_.constFind("sold_items");
    if (h != handlers_.constEnd() && *h)
        (*h)();
}

// ---- A data server error no screen took ----

void MDIForm1::data_error(const DbError& e)
{
    // What fails while the box is up (a screen's timer) adds no box of its own.
    if (telling_data_error_)
        return;
    telling_data_error_ = true;
    state_.ask(data_error_text(e), mb_ok + mb_critical, "TARVO");
    telling_data_error_ = false;
    // The next statement of any screen opens the connection again. On the
    // server's workstation the window does it meanwhile by itself, starting
    // the server; elsewhere a server that does not answer would hold the
    // screen for the connection's whole timeout at every try.
    if (state_.conn.lost() && is_this_workstation(state_.conn.params().host))
        reconnect_timer_->start();
}

void MDIForm1::try_reconnect()
{
    try {
        state_.conn.restore();
    } catch (const DbError& passed) {
        reconnect_tries_.failed(passed);
        return;
    }
    if (!state_.conn.lost()) {
        reconnect_tries_.succeeded();
        reconnect_timer_->stop();
        statusBar()->showMessage("DATA SERVER REACHED AGAIN.", 10000);
    }
}

// ---- Commands ----

void MDIForm1::mnu_rel_data_Click()
{
    const int style = mb_yes_no + mb_critical + mb_default2;
    // The release frees only what users with no session hold: the question
    // says so, and the end names whose data went back and whose stayed.
    if (state_.ask(release_question, style, "TARVO : WARNING.") == ans_no)
        return;
    if (state_.ask("YOU HAVE SELECTED TO RELEASE DATA.  PROCEED?", style, "TARVO : WARNING.") != ans_yes)
        return;
    ReleaseReport report;
    if (release_locked_data(state_.conn, marks_releases_, &report))
        state_.ask((report.released.isEmpty() ? QString() : QString("OPERATION SUCCESSFUL.\n")) +
                       release_words(report),
                   mb_information, " TARVO : INFORMATION");
    else
        state_.ask("ERRORS WERE ENCOUNTERED DURING THE PROCESS. RETRY AGAIN\n" + release_words(report), mb_critical,
                   " TARVO : FAILURE.  OPERATION INCOMPLETE.");
}

void MDIForm1::mnu_change_Click()
{
    if (state_.ask("THIS WILL CHANGE TAX RATE FROM 4 TO 5. PROCEED?", mb_yes_no + mb_default2, "TARVO") ==
        ans_no)
        return;
    if (change_tax_4_to_5(state_.conn))
        state_.ask("CHANGES DONE", mb_ok, QString());
    else
        state_.ask("ERROR", mb_ok, QString());
}

void MDIForm1::all_hide_Click()
{
    state_.menu_reset = -1;
    actions_.value("count_bill")->setVisible(false);
    static const QStringList unloaded = {"counter", "sales", "sales_acct", "convertsales"};
    for (QMdiSubWindow* sw : mdi_->subWindowList()) {
        const QString name = screen_name(sw->widget());
        if (unloaded.contains(name))
            sw->close();
        else if (name == "cashbill" && sw->isVisible())
            if (QWidget* find = sw->widget()->findChild<QWidget*>("cmd_find"))
                find->hide();
    }
    actions_.value("conv_sale")->setVisible(false);
    actions_.value("all_hide")->setVisible(false);
}

void MDIForm1::mnu_lock_Click()
{
    // The unlock form compares with `unlock_password`; the lock borrows it
    // and puts it back afterwards, so that the supervisor prompts of the
    // screens keep asking for the super user's password. The lock's answer
    // goes to nobody: no right is unlocked by unlocking the workstation.
    const QString supervisor_password = state_.unlock_password;
    state_.unlock_password = state_.user_password;
    locking_ = true;
    if (openers_.contains("frmLogin1")) {
        open_form("frmLogin1");
    } else {
        WorkstationLock lock(state_, this);
        lock.exec();
    }
    locking_ = false;
    state_.unlock_password = supervisor_password;
}

void MDIForm1::mnu_tools_Click()
{
    if (!state_.msg)
        return;
    bool ok = false;
    // The code is typed into a masked box: nobody reads it off the screen.
    const QString code = state_.msg->password("PASSWORD", "TARVO", &ok);
    if (ok && code == settings_.get("access/service_tools_code"))
        open_form("service");
}

void MDIForm1::mnu_disp_prop_Click()
{
    // The program never changes the display's mode; it only fills the screen.
    showNormal();
    fill_screen();
}

void MDIForm1::fill_screen()
{
    // Without a window manager that honours "maximised" (a bare X server),
    // the window still covers the screen's free area.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

void MDIForm1::mnu_ext_Click()
{
    close();
}

void MDIForm1::web_Click()
{
    if (browser_form) {
        if (auto* sw = qobject_cast<QMdiSubWindow*>(browser_form->parentWidget()))
            sw->show();
        return;
    }
    browser_form = new frmBrowser;
    show_child(browser_form);
    if (auto* sw = qobject_cast<QMdiSubWindow*>(browser_form->parentWidget()))
        sw->showMaximized();
}

void MDIForm1::closeEvent(QCloseEvent* event)
{
    // Every open screen is asked first: one that will not close (a purchase
    // with unsaved lines) keeps the program running.
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->isVisible())
            open << w;
    for (QMdiSubWindow* w : open) {
        if (!w->close()) {
            mdi_->setActiveSubWindow(w);
            event->ignore();
            return;
        }
    }
    // The backup form is shown while the window still stands; the program
    // ends when it is closed.
    open_form("backup");
    QMainWindow::closeEvent(event);
    event->accept();
}

}  // namespace tarvo
