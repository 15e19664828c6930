/*
 * Runs the start form: it finds where the data server is, lists the data files there and begins
 * the work on the one under the cursor, be it log-on, backup, deletion or compacting. The server's
 * place is read into the shared state by Form_Load and again by the list buttons, and the tools
 * and the log-on take it from there. The grid's first column holds the data file's name, read back
 * through cursor_row and row_text. Two flags, ended_ and log_on_started, tell closeEvent whether
 * closing the window still has to end the program.
 */
#include "welcome.h"
#include "core/layout_units.h"
#include "core/program_log.h"

#include "screen_kit/form_util.h"
#include "core/shared_state.h"
#include "startup/datafile_tools.h"
#include "startup/server_place.h"
#include "startup/user_roles.h"
#include "frmlogin.h"
#include "server_again.h"
#include "inst_dbserver.h"
#include "core/tool_report.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace tarvo {

namespace {

// The row holding the cursor is drawn taller than the others (layout units).
constexpr int cursor_row_height = 600;
constexpr int plain_row_height = 345;

}  // namespace

welcome::welcome(SharedState& state, StartupHooks hooks, QWidget* parent)
    : QWidget(parent),
      Command1(new QPushButton("&List Datafiles", this)),
      Command7(new QPushButton("List Datafiles &Via Internet", this)),
      Command12(new QPushButton("Se&t", this)),
      Command6(new QPushButton("Log &on Datafile", this)),
      Command2(new QPushButton("&Delete Datafile", this)),
      Command8(new QPushButton("&Compact and Reindex Datafile", this)),
      Command11(new QPushButton("&Install ODBC", this)),
      Command5(new QPushButton("Create Data &Folder", this)),
      Command3(new QPushButton("&Backup Datafile", this)),
      Command4(new QPushButton("&Restore from Backup file", this)),
      Text1(new QLineEdit(this)),
      g(new QTableWidget(0, 3, this)),
      state_(state),
      hooks_(std::move(hooks))
{
    setObjectName("welcome");
    setWindowTitle("TARVO");
    const std::pair<QPushButton*, const char*> named[] = {
        {Command1, "Command1"}, {Command7, "Command7"}, {Command12, "Command12"}, {Command6, "Command6"},
        {Command2, "Command2"}, {Command8, "Command8"}, {Command11, "Command11"}, {Command5, "Command5"},
        {Command3, "Command3"}, {Command4, "Command4"}};
    for (const auto& [b, n] : named) b->setObjectName(n);
    Text1->setObjectName("Text1");
    g->setObjectName("g");
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();

    auto* grid = new QGridLayout(this);
    auto* server_label = new QLabel("&SERVER", this);
    server_label->setBuddy(Text1);
    grid->addWidget(server_label, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Command12, 0, 2);
    grid->addWidget(g, 1, 0, 1, 3);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b :
         {Command1, Command7, Command6, Command2, Command8, Command3, Command4, Command5, Command11})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 2, 1);
    grid->setColumnStretch(1, 1);

    // Tab runs as the form reads: the server box and "Set", the list (left
    // in one press, not stepped through its cells), the buttons downwards.
    g->setTabKeyNavigation(false);
    QWidget* previous = Text1;
    for (QWidget* next : std::initializer_list<QWidget*>{Command12, g, Command1, Command7, Command6, Command2, Command8,
                                                         Command3, Command4, Command5, Command11}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // Enter on a focused button presses it, as Space does.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(true);
    connect(Command1, &QPushButton::clicked, this, &welcome::Command1_Click);
    connect(Command7, &QPushButton::clicked, this, &welcome::Command7_Click);
    connect(Command12, &QPushButton::clicked, this, &welcome::Command12_Click);
    connect(Command6, &QPushButton::clicked, this, &welcome::Command6_Click);
    connect(Command2, &QPushButton::clicked, this, &welcome::Command2_Click);
    connect(Command8, &QPushButton::clicked, this, &welcome::Command8_Click);
    connect(Command11, &QPushButton::clicked, this, &welcome::Command11_Click);
    connect(Command5, &QPushButton::clicked, this, &welcome::Command5_Click);
    connect(Command3, &QPushButton::clicked, this, &welcome::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &welcome::Command4_Click);
    connect(g, &QTableWidget::cellClicked, this, &welcome::g_Click);
    connect(g, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // A grid made shorter may no longer have the row the cursor left. A move within one row
        // gives the same number twice: the row is made low, then tall again, and so ends tall.
        if (previous >= 0 && previous < g->rowCount())
            g->setRowHeight(previous, px(plain_row_height));
        if (row >= 0)
            g->setRowHeight(row, px(cursor_row_height));
    });
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A lone "l" or "L" is short for localhost. Qt sends textEdited for the user's typing and
        // not for setText, so the replacement does not come back here.
        if (text.toUpper() == "L") {
            Text1->setText("localhost");
            Command12->setFocus();
        }
    });
    Text1->installEventFilter(this);
    g->installEventFilter(this);
}

// The flag is set before the hook runs: a hook that closes this window reaches closeEvent, which
// would otherwise call this again.
void welcome::end_program()
{
    ended_ = true;
    if (hooks_.end_program)
        hooks_.end_program();
}

// Counts rows from 1 and keeps 0 for no row: the grid's row 0 gives 1, its -1 gives 0. row_text
// expects the same count.
int welcome::cursor_row() const
{
    return g->currentRow() >= 0 ? g->currentRow() + 1 : 0;
}

// Takes a row as cursor_row counts it, so row 1 reads the grid's row 0. A row of 0 or a cell
// without an item gives an empty text.
QString welcome::row_text(int row, int col) const
{
    const QTableWidgetItem* it = row >= 1 ? g->item(row - 1, col) : nullptr;
    return it ? it->text() : QString();
}

// Called before another server is asked or the address is changed, so that no row of the earlier
// list can be chosen if the new reading fails.
void welcome::clear_grid()
{
    g->setRowCount(0);
    g->setHorizontalHeaderLabels({"Data File Name", "Company Name", "Financial Year"});
}

// Settles which buttons can be used from the number of data folders, then reads the server's place
// and sets the measures of the window. The list stays empty until one of the list buttons is
// pressed.
void welcome::Form_Load()
{
    clear_grid();
    const Settings settings = Settings::load(state_.app_path);
    const int folders = count_data_folders(data_roots(settings, state_.app_path));
    if (folders > 1) {
        // With two or more folders the user decides. A No ends the program; otherwise the form
        // goes on as it does with one folder.
        if (state_.ask("MORE THAN REQUIRED DATA FOLDERS FOUND. THIS MAY BE BECAUSE OF FOLDER CREATION BY "
                       "YOU. PROCEED?.",
                       mb_yes_no + mb_critical, "TARVO") == ans_no) {
            end_program();
            return;
        }
    }
    // Without a data folder the deleting, backup, restore and log-on buttons are off and Create
    // Data Folder is on. With one or more it is the other way round, so a second folder is not
    // made from here.
    const bool none = folders == 0;
    for (QPushButton* b : {Command2, Command3, Command4, Command6}) b->setEnabled(!none);
    if (none) {
        for (QPushButton* b : {Command5, Command7, Command11}) b->setEnabled(true);
    } else {
        Command5->setEnabled(false);
    }
    const ServerPlace place = read_server_place(state_.app_path);
    state_.db_server = place.address;
    state_.db_port = QString::number(place.port);
    // No data source to register: the program connects with its settings.
    Text1->setText(state_.db_server);
    // The list's look into every current data file for tables not the
    // program's is begun now, while the form is read.
    stray_look_ = std::make_unique<StrayTableLook>(server_access(state_.app_path, state_.db_server, state_.db_port));

    resize(px(15360), px(11520));
    fit_form_to_screen(15360, 11520, this);
    // Each row names its data file first: two copies of one firm's year
    // differ there alone. The firm's name takes the room the name and the
    // year leave it.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The screen's width in layout units; 1024 pixels are assumed when no screen is known.
    const double screen_width = double(screen ? screen->size().width() : 1024) * layout_units_per_pixel;
    g->setColumnWidth(0, px(1800));
    // On a screen 15360 units wide this is 7425 - 1000 = 6425 units in pixels, less the 1800 units
    // of the name column, which leaves about 4625 units. A narrow screen still gets 100 pixels.
    g->setColumnWidth(1, std::max(px_rounded(screen_width / 15360.0 * 7425.0 - 1000.0) - px(1800), 100));
    g->setColumnWidth(2, px(3467));
    // The keyboard starts on the first thing to do: list the data files.
    Command1->setFocus();
}

// Fills the grid, puts the cursor on this year's data file and tells the notices on the data files
// together in one box. Grid row i is rows[i]; the row found by current_year_row relies on that.
void welcome::show_listing(const std::vector<DataFileRow>& rows)
{
    g->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        g->setItem(i, 0, new QTableWidgetItem(rows[size_t(i)].name));
        auto* co = new QTableWidgetItem(rows[size_t(i)].co_name);
        co->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g->setItem(i, 1, co);
        g->setItem(i, 2, new QTableWidgetItem(rows[size_t(i)].year));
        g->setRowHeight(i, px(plain_row_height));
    }
    // A data file's name shows whole; the firm's name gives up the room.
    const int name_width = g->columnWidth(0);
    // If the name column was 120 pixels wide and needs 150, the 30 come off the company column,
    // which keeps at least 100. If it needs 90, it goes back to 120 and the company column stays.
    g->resizeColumnToContents(0);
    if (g->columnWidth(0) < name_width)
        g->setColumnWidth(0, name_width);
    else
        g->setColumnWidth(1, std::max(g->columnWidth(1) - (g->columnWidth(0) - name_width), 100));
    // The cursor starts on this year's data file, the one usually wanted.
    const int row = current_year_row(rows, QDate::currentDate());
    if (row >= 0) {
        // This fires currentCellChanged, which makes the row tall, so it must come after the loop
        // above that gives each row the plain height.
        g->setCurrentCell(row, 1);
        g->selectRow(row);
    }
    g->setFocus();
    QStringList attention;
    for (const DataFileRow& r : rows) {
        // The not-ready text takes the place of the held text. Stray tables and removed code are
        // told besides, so one data file can add up to three notices.
        if (r.restore_unfinished || !r.attention.isEmpty())
            attention << not_ready_text(r);
        else if (!r.held.isEmpty())
            attention << held_text(r);
        if (!r.strays.isEmpty())
            attention << stray_tables_text(r);
        if (!r.removed.isEmpty())
            attention << removed_code_text(r);
    }
    if (!attention.isEmpty())
        state_.ask(attention.join("\n\n"), mb_exclamation, "TARVO : DATA FILE");
}

// Reads the server's place, the names of the data files and then their details, restarting this
// workstation's server once if it was found stopped. Afterwards it offers to bring in the
// databases that the list cannot show, and lists again when one was brought in.
void welcome::Command1_Click()
{
    // The caption is not restored by itself: each return that comes before the listing has to put
    // it back.
    Command1->setText("Please Wait");
    WaitCursor wait;
    state_.conn.close();
    const ServerPlace place = read_server_place(state_.app_path);
    state_.db_server = place.address;
    state_.db_port = QString::number(place.port);
    state_.dump_port = state_.db_port;
    clear_grid();
    // Where the data server is, nobody guesses: a server answering on a
    // default port may be another program folder's.
    if (!place.note.isEmpty()) {
        Command1->setText("&List Datafiles");
        state_.ask("THE PROGRAM FOLDER DOES NOT SAY WHERE THE DATA SERVER IS.\n\n" + place.note, mb_critical,
                   "TARVO");
        return;
    }
    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    QStringList candidates;
    // `again` is true in the first round alone, so the server is started at most once. A second
    // failure counts as not_here and goes to listing_failed, which ends the program.
    for (bool again = true;; again = false) {
        try {
            // The listing role: no superuser, so it serves every workstation.
            Db catalog = open_listing(access);
            candidates = catalog_candidates(catalog);
            break;
        } catch (const DbError& e) {
            // This workstation's server, stopped (its start failed, say,
            // for a full disk), is started again and the list read again;
            // one that still cannot start has said why, and the program
            // stays for a List once that is put right.
            const LocalServerAgain::Outcome server =
                again ? start_server_again(state_, hooks_, access.host, e) : LocalServerAgain::not_here;
            if (server == LocalServerAgain::started)
                continue;
            Command1->setText("&List Datafiles");
            if (server == LocalServerAgain::failed)
                return;
            listing_failed(e, place);
            return;
        }
    }
    // A damaged settings file is named where the server answered all
    // the same (a server that does not answer names it in its message);
    // it is never written over.
    const QString settings_problem = Settings::load(state_.app_path).problem();
    if (!settings_problem.isEmpty())
        state_.ask(settings_problem, mb_exclamation, "TARVO");
    state_.datafile_list = candidates;
    // Read: the form waits no longer, whatever the listing has to say.
    // The look serves every list of the form: a list again looks again
    // only into the files somebody but their users has been in since.
    const std::vector<DataFileRow> rows = list_data_files(access, candidates, ListingOptions{true, stray_look_.get()});
    Command1->setText("&List Datafiles");
    show_listing(rows);
    // The offer is made after the list is on the screen, so the user answers with the readable
    // data files in view.
    const QStringList out_of_sight = data_files_out_of_sight(access, candidates);
    if (!out_of_sight.isEmpty() && offer_bringing_in(out_of_sight, access)) {
        try {
            // The connection lives inside the try block, so it is gone before the data files are
            // listed again.
            Db catalog = Db::open(access.as_admin(access.maintenance_db));
            candidates = catalog_candidates(catalog);
        } catch (const DbError& passed) {
            log_passed_over("reading the data files again after bringing some in", passed);
            return;  // the list stays as it was read
        }
        // The grid is emptied only now, when the new names have been read; a failed reading
        // returned above with the old rows in place.
        clear_grid();
        state_.datafile_list = candidates;
        show_listing(list_data_files(access, candidates, ListingOptions{true, stray_look_.get()}));
    }
}

// A refused log-on has its own text. Other errors are told with the server's state and message,
// and with the connection notes where there are some. In both cases the program ends afterwards.
void welcome::listing_failed(const DbError& e, const ServerPlace& place)
{
    const QString notes = connection_notes(state_.app_path, place);
    if (listing_log_on_refused(e))
        state_.ask(listing_refused_text(), mb_exclamation, "TARVO");
    else
        state_.ask(e.sqlstate() + " " + e.message() + " UNABLE TO CONNECT" + (notes.isEmpty() ? "" : "\n\n" + notes),
                   mb_ok);
    end_program();
}

// Asks about each database in turn and gives true when at least one was brought in, which makes
// the caller list again. Without the hook the databases can only be told of.
bool welcome::offer_bringing_in(const QStringList& databases, const ServerAccess& access)
{
    if (!hooks_.bring_in) {
        state_.ask(out_of_sight_text(databases, access), mb_exclamation, "TARVO : DATA FILE");
        return false;
    }
    bool brought = false;
    // The hook's call must stand left of the ||. The other way round, the first success would make
    // the test stop early and the hook would not be called for the later databases, though the
    // user said yes.
    for (const QString& database : databases)
        if (state_.ask(bring_in_question(database), mb_yes_no + mb_question, "TARVO : DATA FILE") == ans_yes)
            brought = hooks_.bring_in(this, database) || brought;
    return brought;
}

// Lists as Command1_Click does, but takes the server's place from the current folder. It starts no
// stopped server, passes no look for stray tables and offers no bringing in, and a failed connect
// leaves the form open.
void welcome::Command7_Click()
{
    Command7->setText("Please Wait");
    WaitCursor wait;
    state_.conn.close();
    ServerPlace before;
    before.address = state_.db_server;
    // The shared state keeps the port as text; toInt gives 0 for a text that is not a number.
    before.port = state_.db_port.toInt();
    const ServerPlace place = read_internet_server_place(QDir::currentPath(), before);
    state_.db_server = place.address;
    state_.db_port = QString::number(place.port);
    clear_grid();
    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    QStringList candidates;
    try {
        Db catalog = open_listing(access);
        candidates = catalog_candidates(catalog);
    } catch (const DbError& e) {
        Command7->setText("List Datafiles &Via Internet");
        if (listing_log_on_refused(e))
            state_.ask(listing_refused_text(), mb_exclamation, "TARVO");
        else
            state_.ask(e.sqlstate() + " " + e.message() + " UNABLE TO CONNECT", mb_ok);
        return;
    }
    state_.datafile_list = candidates;
    show_listing(list_data_files(access, candidates, ListingOptions{false}));
    // Set after show_listing, which moves room between the first two columns and would change a
    // width given earlier.
    g->setColumnWidth(1, px(7600));
    g->setColumnWidth(2, px(2600));
    if (g->rowCount() > 0)
        g->setRowHeight(0, px(1000));
    Command7->setText("List Datafiles &Via Internet");
}

void welcome::Command12_Click()
{
    // The rows belong to the address that may now change, so they go before the question. After a
    // No the data files have to be listed again as well.
    clear_grid();
    if (state_.ask("INVALID PARAMETER MAY RESULT IN LOOSING CONNECTIVITY TO DATA. PROCEED?",
                   mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes) {
        state_.ask("ERALIER VALUE RESTORED", mb_information, "TARVO SYSTEM SETTINGS");
    } else if (write_server_address(state_.app_path, Text1->text())) {
        state_.ask("DONE", mb_information, "TARVO SYSTEM SETTINGS");
    } else {
        state_.ask("DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_critical, "TARVO SYSTEM SETTINGS");
    }
    // The address is read back and not taken from the box: after a No or a failed write this
    // brings back the earlier one, and after a write it shows what was stored.
    state_.db_server = read_server_place(state_.app_path).address;
    Text1->setText(state_.db_server);
}

// The common road to log-on for the button, a click on the list and Enter. `by_enter` matters only
// when no row is under the cursor: the cursor is then put on the first row, so that another Enter
// chooses it.
void welcome::choose_data_file(bool by_enter)
{
    // The log-on form of an earlier choice is closed even if this choice proves invalid. The
    // pointer is null once that form is deleted.
    if (login_)
        login_->close();
    if (cursor_row() <= 0) {
        state_.ask("INVALID SELECTION", mb_critical, "TARVO ERROR");
        if (by_enter && g->rowCount() > 0) {
            g->setCurrentCell(0, 1);
            g->setFocus();
        }
        return;
    }
    // Set before the form is loaded: after a log-on frmLogin closes this window, and closeEvent
    // must then leave the program running.
    log_on_started = true;
    state_.sel_datafile = row_text(cursor_row(), 0);
    // frmLogin puts this into its title while loading, so the title names the data file.
    state_.company_name = state_.sel_datafile;
    auto* form = new frmLogin(state_, hooks_);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->start_form = this;
    login_ = form;
    form->Form_Load();
    // Keys pressed while the box was being read were meant for this form (an
    // Enter again when the first seemed to do nothing): none reaches the
    // box, where an Enter would try an empty password.
    drop_keys_typed_ahead();
    // A form that closed itself during the load may be gone by now, so the guarded pointer is
    // tested before loaded() is called on it.
    if (login_ && form->loaded()) {
        form->show();
        form->raise();
        form->activateWindow();
        form->focus_first_box();
    }
}

// Handles the waiting events once with a filter on the whole application that swallows the keys,
// while paints, clicks and the rest go through. It has to run before the log-on form is shown, or
// the keys could reach that form.
void welcome::drop_keys_typed_ahead()
{
    struct KeyDrain : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            const QEvent::Type t = e->type();
            // Qt sends ShortcutOverride ahead of a key press to ask whether a widget wants the
            // key, so it is swallowed with the other two.
            return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride;
        }
    } drain;
    qApp->installEventFilter(&drain);
    QCoreApplication::processEvents();
    // From here on keys are delivered again, in time for the password.
    qApp->removeEventFilter(&drain);
}

void welcome::Command6_Click()
{
    choose_data_file(false);
}
void welcome::g_Click()
{
    choose_data_file(false);
}

// Deletes the data file under the cursor after three questions. Each starts on its second answer,
// No, and only a Yes goes on, so an Enter pressed out of habit deletes nothing.
void welcome::Command2_Click()
{
    const int row = cursor_row();
    if (row <= 0) {
        state_.ask("NO DATA FILE SELCTED", mb_ok);
        return;
    }
    const QString name = row_text(row, 0);
    if (state_.ask("ARE YOU SURE YOU WANT TO DELETE DATAFILE " + name +
                       "\nCOMPANY NAME :" + row_text(row, 1) + "\nFIN YEAR :" + row_text(row, 2),
                   mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes)
        return;
    if (state_.ask("ONCE DELETED SAME CAN NOT BE RECALLED. CONTINUE?", mb_yes_no + mb_question + mb_default2,
                   "TARVO") != ans_yes)
        return;
    // The drop tool's own confirmation, asked here since the tool runs
    // without a console.
    if (state_.ask("Database " + name + " will be permanently removed. Are you sure?",
                   mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes)
        return;
    // PostgreSQL does not drop a database that somebody is connected to, and the program's own
    // connection would count.
    state_.conn.close();
    ToolResult r;
    {
        // The inner block ends the wait cursor's life with the tool's run, before the report is
        // shown.
        WaitCursor wait;
        r = drop_data_file(server_access(state_.app_path, state_.db_server, state_.db_port), name);
    }
    state_.ask(tool_report("DATAFILE " + name + " DELETED.", "DATAFILE " + name + " NOT DELETED.", r),
               r.ok() ? mb_information : mb_critical, "TARVO");
    // The program ends after the report whether or not the data file was dropped.
    end_program();
}

// Runs without a question, and the form stays open with its list after the report, whatever the
// tool's result.
void welcome::Command8_Click()
{
    const int row = cursor_row();
    if (row <= 0) {
        state_.ask("NO DATA FILE SELCTED", mb_ok);
        return;
    }
    const QString name = row_text(row, 0);
    ToolResult r;
    {
        WaitCursor wait;
        r = compact_and_reindex(server_access(state_.app_path, state_.db_server, state_.db_port), name);
    }
    state_.ask(tool_report("COMPACT AND REINDEX DONE : " + name, "COMPACT AND REINDEX FAILED : " + name, r),
               r.ok() ? mb_information : mb_critical, "TARVO");
}

void welcome::Command11_Click()
{
    Command11->setText("Please Wait");
    state_.ask("NOTHING TO INSTALL. THE PROGRAM REACHES ITS DATA SERVER WITHOUT AN ODBC DRIVER.",
               mb_information, "TARVO");
    Command11->setText("&Install ODBC");
}

// The new form has no parent and deletes itself when closed. Its own closeEvent calls the same
// end_program hook, so nothing here has to wait for it.
void welcome::Command5_Click()
{
    auto* form = new inst_dbserver(state_, hooks_);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->raise();
}

void welcome::Command3_Click()
{
    const int row = cursor_row();
    if (row <= 0) {
        state_.ask("INVALID SELECTION", mb_critical, "TARVO ERROR");
        return;
    }
    // The data file under the cursor is the one saved, chosen for log-on or not.
    state_.sel_datafile = row_text(row, 0);
    // The hook is given the parent window alone; the data file is named through sel_datafile,
    // which must be set before this call.
    if (hooks_.open_backup)
        hooks_.open_backup(this);
}

// Unlike the backup, this needs no row under the cursor and leaves sel_datafile as it is.
void welcome::Command4_Click()
{
    if (hooks_.open_restore)
        hooks_.open_restore();
}

// Ends the program only if no log-on was started and end_program has not run already, so the hook
// is not called a second time.
void welcome::closeEvent(QCloseEvent* event)
{
    if (!log_on_started && !ended_)
        end_program();
    event->accept();
}

bool welcome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::FocusIn) {
        // The whole address is selected, so that typing replaces it; the event still goes on to
        // the box.
        Text1->selectAll();
    } else if (watched == g && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Passing true lets an Enter without a chosen row move the cursor to the first one.
            choose_data_file(true);
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            // Escape on the list calls the hook through end_program; this window is not closed
            // here.
            end_program();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo
