/*
 * Moves the books from one financial year to the next with three button handlers that each ask
 * first, then work through the maintenance functions and report in message boxes. Command1_Click
 * runs while the closing year is logged on and builds the next file from it; Command3_Click and
 * Command4_Click run in the new file and reach back to the old one through open_previous. Nothing
 * is kept between clicks but the widgets and state_, so each handler looks up the server and the
 * years again. A DbError is caught inside the handler or in open_previous and ends that operation
 * with a message.
 */
#include "fin_year.h"

#include "core/datafile.h"
#include "core/shared_state.h"
#include "core/tool_report.h"
#include "maintenance/data_backup.h"
#include "maintenance/owner_log_on.h"
#include "maintenance/year_carry.h"
#include "maintenance/year_end.h"
#include "screen_kit/form_util.h"
#include "startup/datafile_list.h"
#include "startup/datafile_tools.h"
#include "startup/user_roles.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

namespace tarvo {

namespace {

const int grid_columns = 50;
const int grid_rows = 100;
// Pixels inside the frame. Form_Load divides these by whole numbers, so a width that is no
// multiple of 34, or a height that is no multiple of grid_rows, would leave an unpainted strip at
// the edge.
const int grid_width = 714;
const int grid_height = 200;

}  // namespace

fin_year::fin_year(SharedState& state, QWidget* parent)
    : QWidget(parent),
      Command1(new QPushButton("&Make New File for Next Year", this)),
      Check1(new QCheckBox("CHANGE TO NEW KARNATAKA &TAX RULES 5, 14 AND 0", this)),
      Command2(new QPushButton(this)),
      g1(new QTableWidget(grid_rows, grid_columns, this)),
      RichTextBox1(new QTextEdit(this)),
      Command3(new QPushButton("GET PREVIOUS &PENDING BILLS", this)),
      Command4(new QPushButton("GET PREVIOUS &CLOSING BALANCES", this)),
      state_(state)
{
    setObjectName("fin_year");
    setWindowTitle("MOVE TO NEW FINANCIAL YEAR");
    Command1->setObjectName("Command1");
    Check1->setObjectName("Check1");
    Command2->setObjectName("Command2");
    // Command2 is a button used as a text line: no click is connected to it, and without focus the
    // Tab key passes it by.
    Command2->setFocusPolicy(Qt::NoFocus);
    g1->setObjectName("g1");
    g1->setFocusPolicy(Qt::NoFocus);
    RichTextBox1->setObjectName("RichTextBox1");
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setFixedHeight(120);
    Command3->setObjectName("Command3");
    Command4->setObjectName("Command4");
    // Lets Enter press the focused button. Qt turns this on by itself only for buttons inside a
    // QDialog, and this window is a plain QWidget.
    for (QPushButton* b : {Command1, Command3, Command4}) b->setAutoDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Command1, 0, 0);
    grid->addWidget(Check1, 0, 1, 1, 2);
    grid->addWidget(Command2, 1, 0, 1, 3);
    grid->addWidget(g1, 2, 0, 1, 3);
    grid->addWidget(RichTextBox1, 3, 0, 1, 3);
    grid->addWidget(Command3, 4, 0);
    grid->addWidget(Command4, 4, 1);
    // The window follows its layout's size and cannot be resized, which suits the fixed pixel grid
    // that Form_Load sets up.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &fin_year::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &fin_year::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &fin_year::Command4_Click);
    Form_Load();
}

void fin_year::Form_Load()
{
    g1->horizontalHeader()->hide();
    g1->verticalHeader()->hide();
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionMode(QAbstractItemView::NoSelection);
    g1->setShowGrid(false);
    g1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame is added on both sides so that the area left for cells is the full 714 by 200
    // pixels.
    g1->setFixedSize(grid_width + 2 * g1->frameWidth(), grid_height + 2 * g1->frameWidth());
    // Each column a 34th of the grid's width, each row a hundredth of its
    // height: the stages' columns fill from the left.
    g1->horizontalHeader()->setMinimumSectionSize(1);
    g1->verticalHeader()->setMinimumSectionSize(1);
    // Both divisions are exact: 714 / 34 gives columns of 21 pixels and 200 / 100 gives rows of 2.
    // Columns 0 to 33 therefore fill the visible width, and a column from 34 up lies beyond the
    // right edge, where no scroll bar reaches it.
    for (int c = 0; c < grid_columns; ++c) g1->setColumnWidth(c, grid_width / 34);
    for (int r = 0; r < grid_rows; ++r) g1->setRowHeight(r, grid_height / grid_rows);
    RichTextBox1->clear();
}

// Shows the text and, for a grid_column from 0 to 49, paints that column as a finished stage.
// Callers pass -1 to change the text alone.
void fin_year::show_status(const QString& text, int grid_column)
{
    Command2->setText(text);
    // repaint() draws at once. The handlers keep the event loop waiting while they work, so an
    // update() would not show until they had finished.
    Command2->repaint();
    if (grid_column >= 0 && grid_column < grid_columns) {
        // A finished stage: its column in red shades, from the bottom up.
        for (int r = grid_rows - 1; r >= 0; --r) {
            auto* item = new QTableWidgetItem;
            // Row 99 at the bottom gets red 239 and row 0 at the top gets 140. The sum must stay
            // within 255, so grid_rows can grow to 116 at most with this offset.
            item->setBackground(QColor(r + 140, 0, 0));
            // The table owns the item and deletes the one it replaces, so painting a column again
            // on a second run leaks nothing.
            g1->setItem(r, grid_column, item);
        }
        g1->repaint();
    }
}

// Creates next year's file in a fixed order: check the name, confirm, clear away an existing file
// of that name, then roll over. Each refusal or failure on the way returns, so roll_over is
// reached only when no file of that name was found or the one found has been dropped.
void fin_year::Command1_Click()
{
    const QString closing = state_.datafile;
    RollOver roll;
    roll.next = next_year_of(closing, state_.fin_yr_start, state_.fin_yr_end);
    roll.new_tax_rules = Check1->isChecked();
    // Tested before the first question and before a connection is opened, because the same name
    // later goes into a backup's file name and into a drop.
    if (!is_listed_database_name(roll.next.name)) {
        state_.ask("NEW FILE NAME " + roll.next.name + " IS NOT ACCEPTABLE. NO FILE CREATED.", mb_critical, "TARVO");
        return;
    }
    if (state_.ask("THIS WILL CREATE NEW FILE FOR " +
                       (state_.sel_datafile.isEmpty() ? closing : state_.sel_datafile) +
                       ". NEW FILE NAME WILL BE " + roll.next.name,
                   mb_yes_no + mb_information + mb_default2, "Tarvo") != ans_yes)
        return;
    RichTextBox1->clear();

    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    Db admin;
    try {
        // This connection is to the maintenance database, not to next year's file, which may have
        // to be dropped further down.
        admin = Db::open(access.as_program(access.maintenance_db));
        // What a roll-over killed half-way left is no year to ask about.
        drop_unfinished_data_files(access.data_file_server());
        if (data_file_exists(admin, roll.next.name)) {
            // A year that stands whole (an earlier roll-over made it, its
            // answer lost with the server perhaps) is said to be so.
            const std::optional<DataFileRow> listed = read_data_file_listing(admin, roll.next.name);
            // Stays empty when the file exists but has no listing; the question then starts with
            // the file's name and claims nothing about its contents.
            const QString complete =
                listed ? "DATAFILE " + roll.next.name + " IS A COMPLETE DATA FILE: " + listed->co_name + ", " +
                             listed->year + ", WITH ITS USERS. AN EARLIER ROLL-OVER MAY HAVE CREATED IT.\n\n"
                       : QString();
            if (state_.ask(complete + roll.next.name +
                               "  ALREADRY FOUND. YOU WANT TO DELETE EXISTING  DATAFILE AND RECREATE AGAIN?",
                           mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes)
                return;
            if (state_.ask("ONCE DELETED SAME CAN NOT BE RECALLED. CONTINUE?",
                           mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes)
                return;
            // The question Delete Datafile asks last: a year already worked
            // in is never dropped on two answers.
            if (state_.ask("Database " + roll.next.name + " will be permanently removed. Are you sure?",
                           mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes)
                return;
            // Closed before the backup and the drop, in case it is open on the very file that is
            // to go.
            state_.other_conn.close();
            // A backup of it first, in the folder the backup screen proposes;
            // no backup, no drop.
            const QString file =
                backup_file_path(QDir::homePath(), proposed_backup_name(roll.next.name, QDateTime::currentDateTime()));
            show_status("BACKUP OF DATAFILE " + roll.next.name, -1);
            ToolResult saved;
            {
                // The inner block ends the wait cursor before a message box opens. The result is
                // declared outside it for that reason, here and at the drop and the roll-over
                // below.
                WaitCursor wait;
                saved = make_backup(access.as_owner(roll.next.name), roll.next.name, file);
            }
            // Must stay ahead of the drop: this return is what keeps the old file when its backup
            // did not succeed.
            if (!saved.ok()) {
                show_status("DATAFILE " + roll.next.name + " NOT DELETED", -1);
                state_.ask(tool_report(QString(), "BACKUP FAILED : " + file + "\nDATAFILE " + roll.next.name +
                                                      " NOT DELETED.",
                                       saved),
                           mb_critical, "TARVO");
                return;
            }
            state_.ask("BACKUP DONE : " + file, mb_information, "TARVO");
            show_status("DELETING DATAFILE " + roll.next.name, -1);
            ToolResult dropped;
            {
                WaitCursor wait;
                dropped = drop_data_file(access, roll.next.name);
            }
            if (!dropped.ok()) {
                show_status("DATAFILE " + roll.next.name + " NOT DELETED", -1);
                state_.ask(tool_report(QString(), "DATAFILE " + roll.next.name + " NOT DELETED.", dropped), mb_critical,
                           "TARVO");
                return;
            }
        }
    } catch (const DbError& e) {
        // An exception caught here comes from a step before roll_over, so it is true in each case
        // that no new file was made.
        state_.ask("NEW FILE NOT CREATED.\n\n" + e.message(), mb_critical, "TARVO");
        return;
    }
    // Needed for the usual path too, where no file of that name existed and the close above was
    // not reached.
    state_.other_conn.close();

    RollOverResult r;
    {
        WaitCursor wait;
        // roll_over receives the log-on's connection parameters, not the open connection. It
        // reports back through show_status, where a column number marks a stage as done.
        r = roll_over(access.data_file_server(), state_.conn.params(), roll,
                      [this](const QString& text, int column) { show_status(text, column); });
    }
    // The three endings are told apart in this order: created, unknown, failed. A created file may
    // still have entries in r.unfinished; these are shown as a warning and do not undo the
    // success.
    if (r.created) {
        show_status("NEW FILE " + roll.next.name + " CREATED", -1);
        if (!r.unfinished.isEmpty())
            state_.ask(roll_over_unfinished_words(r), mb_exclamation, "TARVO");
        state_.ask("NEW FILE CREATED. EXIT FROM SOFTWARE.", mb_ok, QString());
        return;
    }
    // Has to come before the failure branch, which would tell the user flatly that nothing was
    // created.
    if (r.outcome_unknown) {
        show_status("NEW FILE " + roll.next.name + " MAY HAVE BEEN CREATED", -1);
        const QString words = "THE DATA SERVER WENT AWAY AS NEW FILE " + roll.next.name +
                              " WAS SAVED: IT MAY HAVE BEEN CREATED. START THE PROGRAM AGAIN ON THE SERVER'S "
                              "COMPUTER AND LIST THE DATA FILES: " + roll.next.name +
                              " IS LISTED WHEN IT WAS CREATED.";
        // Also put in the text box, so that the instructions can still be read after the message
        // box is closed.
        RichTextBox1->setPlainText(words);
        state_.ask(words, mb_critical, "TARVO");
        return;
    }
    show_status("NEW FILE NOT CREATED", -1);
    const QString reason = roll_over_failure_words(r);
    // The text box lists the differences one to a line when there are some, otherwise the reason;
    // the message box gives the reason either way.
    RichTextBox1->setPlainText(r.differences.isEmpty() ? reason : r.differences.join('\n'));
    state_.ask("NEW FILE NOT CREATED.\n\n" + reason, mb_critical, "TARVO");
}

// Finds the previous year's file, then logs on to it with at most two attempts. The caller may use
// `previous` only after true; each false has already been explained to the user, except where no
// password was entered.
bool fin_year::open_previous(Db& previous)
{
    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    try {
        const QStringList candidates = candidate_data_files(state_.datafile_list, state_.conn);
        PreviousYear found;
        {
            WaitCursor wait;
            found = previous_year_file(access, candidates, state_.fin_yr_start, state_.datafile,
                                       made_from(state_.conn));
        }
        // An empty name with two or more entries in found.ending means the choice was ambiguous,
        // so the files are named rather than one being guessed. With one entry or none, the next
        // test reports the file as not found.
        if (found.name.isEmpty() && found.ending.size() > 1) {
            state_.ask("MORE THAN ONE DATA FILE ENDS THE PREVIOUS YEAR: " + found.ending.join(", ") +
                           ". NOTHING CHANGED.",
                       mb_critical, "TARVO");
            return false;
        }
        if (found.name.isEmpty()) {
            state_.ask("PREVIOUS YEAR'S DATA FILE NOT FOUND.", mb_information, "TARVO");
            return false;
        }
        const QString name = found.name;
        // The same user there, with the password of this log-on; another
        // password there is asked for and forgotten after the connection.
        PreviousLogin login = open_previous_year(access, name, state_.user_name, state_.conn.params().password, previous);
        if (login == PreviousLogin::refused) {
            bool ok = false;
            // Without a message handler ok stays false, which ends the operation just as a
            // cancelled password box does.
            const QString typed = state_.msg ? state_.msg->password("PASSWORD OF " + state_.user_name.toUpper() +
                                                                        " IN " + name,
                                                                    "TARVO", &ok)
                                             : QString();
            if (!ok)
                return false;
            login = open_previous_year(access, name, state_.user_name, typed, previous);
        }
        // Tested after the second attempt so that one pair of checks serves both. A log-on refused
        // twice ends at the next test and is not asked for a third time.
        if (login == PreviousLogin::no_user) {
            state_.ask("USER " + state_.user_name.toUpper() + " NOT FOUND IN " + name + ". NOTHING CHANGED.",
                       mb_information, "TARVO");
            return false;
        }
        if (login == PreviousLogin::refused) {
            state_.ask("PASSWORD NOT ACCEPTED BY " + name + ". NOTHING CHANGED.", mb_critical, "TARVO");
            return false;
        }
    } catch (const DbError& e) {
        state_.ask("PREVIOUS YEAR'S DATA FILE CANNOT BE READ. NOTHING CHANGED.\n\n" + e.message(), mb_critical, "TARVO");
        return false;
    }
    return true;
}

// Fills the opening balances of the file logged on to. No test for an earlier run is made here,
// unlike in Command3_Click, so the user can start it again.
void fin_year::Command4_Click()
{
    if (state_.ask("THIS WILL FILL OPENING BALANCES TO THIS FILE FROM PREVIOUS FINANCIAL YEAR. PROCEED?",
                   mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes)
        return;
    Db previous;
    if (!open_previous(previous))
        return;
    BalancesCarried carried;
    try {
        WaitCursor wait;
        carried = carry_closing_balances(previous, state_.conn, state_.fin_yr_start);
    } catch (const DbError& e) {
        state_.ask("OPENING BALANCES NOT UPDATED. NOTHING CHANGED.\n\n" + e.message(), mb_critical, "TARVO");
        return;
    }
    // These accounts do not stop the run: the carrying has returned by now, and each name gets its
    // own box before the closing message.
    for (const QString& name : carried.not_found)
        state_.ask("DETAILS OF LEDGER ACCOUNT  " + name + " NOT FOUND.", mb_information, "TARVO");
    state_.ask("OPENING BALANCE UPDATED.", mb_ok, QString());
}

// Carries the open bills once only. The log-on's own connection serves for the first check,
// `previous` for reading, and `owner` for writing.
void fin_year::Command3_Click()
{
    if (state_.ask("THIS WILL TRANSFER PREVIOUS BALANCES TO THIS FILE. PROCEED?",
                   mb_yes_no + mb_question + mb_default2, "TARVO") != ans_yes)
        return;
    // Shared by the check before the transfer and by the outcome that carry_pending_bills reports
    // after it.
    auto denied = [this] {
        state_.ask("THIS OPERATION HAS BEEN CARRIED OUT EARLIER. SECOND TRANSFER IS DENIED.", mb_critical,
                   "TARVO CAN NOT PROCEED.");
    };
    try {
        // Asked first so that a repeated transfer is refused before the user has to give a
        // password for the previous year's file.
        if (pending_bills_carried(state_.conn, state_.fin_yr_start)) {
            denied();
            return;
        }
    } catch (const DbError& e) {
        state_.ask("PENDING BILLS NOT TRANSFERRED.\n\n" + e.message(), mb_critical, "TARVO");
        return;
    }
    Db previous;
    if (!open_previous(previous))
        return;
    // Stored past the triggers, as the previous year left them open: over
    // this data file's owner's log-on, the server's workstation's alone.
    Db owner;
    if (!open_owner_log_on(
            state_, owner,
            "PENDING BILLS ARE TRANSFERRED ON THE WORKSTATION THAT HOLDS THE DATA SERVER. NOTHING CHANGED."))
        return;
    BillsCarried carried;
    try {
        WaitCursor wait;
        carried = carry_pending_bills(previous, owner, state_.fin_yr_start);
    } catch (const DbError& e) {
        state_.ask("PENDING BILLS NOT TRANSFERRED. NOTHING CHANGED.\n\n" + e.message(), mb_critical, "TARVO");
        return;
    }
    switch (carried.outcome) {
        // Still possible after the check above: another workstation may have made the transfer
        // while this one was answering questions or logging on.
        case BillsCarried::Outcome::done_before:
            denied();
            break;
        case BillsCarried::Outcome::none_open:
            state_.ask("NO PREVIOUS OUTSTANDING LIST FOUND. ABORTING TRANSFER.", mb_information, "TARVO");
            break;
        case BillsCarried::Outcome::carried:
            state_.ask("PENDING BILLS TRANSFERRED.", mb_ok, QString());
            break;
    }
}

}  // namespace tarvo
