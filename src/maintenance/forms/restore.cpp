/*
 * Shows the backup files of a folder and restores the selected one into a new data file under the
 * typed name. A new drive or folder goes through set_dir_path, which records the folder and
 * refills both lists; the restore joins that recorded folder to the file name in the selected row.
 * The functions after the class methods hold the dialogue of a restore, the super user's password
 * and the telling of the outcome, and bring_in_data_file uses them without the screen. They share
 * the wait cursor with their callers: the password question takes one off and puts one back, so a
 * caller sets it beforehand.
 */
#include "restore.h"

#include "core/shared_state.h"
#include "startup/server_place.h"
#include "folder_lists.h"
#include "maintenance/data_backup.h"
#include "core/tool_report.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

namespace tarvo {

restore::restore(SharedState& state, QWidget* parent)
    : QWidget(parent),
      Drive1(new QComboBox(this)),
      Dir1(new QListWidget(this)),
      dir_label(new QLabel(this)),
      g(new QTableWidget(0, 5, this)),
      Text1(new QLineEdit(this)),
      Command1(new QPushButton("&R E S T O R E", this)),
      state_(state)
{
    setObjectName("restore");
    setWindowTitle("Restore Data From Backup");
    Drive1->setObjectName("Drive1");
    Dir1->setObjectName("Dir1");
    g->setObjectName("g");
    Text1->setObjectName("Text1");
    Command1->setObjectName("Command1");
    // A data file name has neither capitals nor blanks: other keys are dropped.
    Text1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9a-z]*"), Text1));
    Text1->setMaxLength(63);
    paint_on_focus(Text1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Drive1, 0, 0);
    grid->addWidget(dir_label, 1, 0);
    grid->addWidget(Dir1, 2, 0, 3, 1);
    auto* backups = new QLabel("&Path of Backup File To Be Restored", this);
    backups->setBuddy(g);
    grid->addWidget(backups, 0, 1);
    grid->addWidget(g, 1, 1, 2, 2);
    auto* name_label = new QLabel("&Datafile For Restoration", this);
    name_label->setBuddy(Text1);
    grid->addWidget(name_label, 3, 1);
    grid->addWidget(Text1, 3, 2);
    grid->addWidget(new QLabel("( Datafilename without space. )", this), 4, 2);
    grid->addWidget(Command1, 5, 2);
    // Which version may restore which backup: a version from before the
    // record of a data file's version takes any backup it is given.
    auto* versions = new QLabel("A BACKUP IS RESTORED WITH THE VERSION OF THE PROGRAM THAT MADE IT OR A LATER ONE. "
                                "A NEWER VERSION'S BACKUP IS REFUSED.",
                                this);
    versions->setObjectName("versions");
    versions->setWordWrap(true);
    grid->addWidget(versions, 6, 0, 1, 3);
    resize(980, 520);

    connect(Drive1, &QComboBox::currentIndexChanged, this, &restore::Drive1_Change);
    // The item's folder is worked out first, because set_dir_path then refills the very list the
    // item belongs to.
    connect(Dir1, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { set_dir_path(folder_of_item(dir_path_, item)); });
    connect(Command1, &QPushButton::clicked, this, &restore::Command1_Click);
    // Runs after the connections, so filling the drive box may already set off Drive1_Change; the
    // home folder set at the end of Form_Load decides what is shown first.
    Form_Load();
}

void restore::Form_Load()
{
    move(x(), 0);
    drive_error = false;
    g->setHorizontalHeaderLabels({"", "File Name", "Date", "Size", "Unit"});
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    // Tab leaves the list of backups for the name box; the arrows choose in it.
    g->setTabKeyNavigation(false);
    // Grid units of the design, a twentieth of a pixel's worth more or less.
    g->setColumnHidden(0, true);
    g->setColumnWidth(1, 420);
    g->setColumnWidth(2, 150);
    g->setColumnWidth(3, 110);
    g->setColumnWidth(4, 49);
    fill_drive_list(Drive1, QDir::homePath());
    set_dir_path(QDir::homePath());
}

// A drive that is no folder or cannot be read only sets drive_error: the folder and the backups
// listed before stay, and a restore would still take its file from them.
void restore::Drive1_Change()
{
    const QString root = Drive1->currentText();
    drive_error = !QFileInfo(root).isDir() || !QFileInfo(root).isReadable();
    if (!drive_error)
        set_dir_path(root);
}

// The one place where dir_path_ changes. It is set before Dir1_Change is called, since that lists
// the backups of dir_path_ and takes no path of its own. cleanPath resolves dots, so
// "/data/a/../b" is kept as "/data/b".
void restore::set_dir_path(const QString& path)
{
    dir_path_ = QDir::cleanPath(path);
    fill_folder_list(Dir1, dir_path_);
    dir_label->setText(dir_path_);
    Dir1_Change();
}

void restore::Dir1_Change()
{
    g->setRowCount(0);
    g->clearSelection();
    // Newest first: the backup just made is the one usually restored.
    int n = 0;
    for (const BackupFile& f : list_backup_files(dir_path_)) {
        g->insertRow(n);
        // Takes n by reference, so each call fills the row just inserted until n is raised at the
        // end of the round. The table owns the items it is given.
        auto cell = [&](int col, const QString& text, Qt::Alignment a) {
            auto* it = new QTableWidgetItem(text);
            it->setTextAlignment(a | Qt::AlignVCenter);
            g->setItem(n, col, it);
        };
        // The hidden number counts from 1 while the table's rows count from 0: the first file has
        // "1" in row 0.
        cell(0, QString::number(n + 1), Qt::AlignLeft);
        cell(1, f.name, Qt::AlignLeft);
        cell(2, f.modified.toString("dd/MM/yy hh:mm:ss"), Qt::AlignLeft);
        cell(3, backup_size_text(f.size), Qt::AlignRight);
        cell(4, " K B", Qt::AlignLeft);
        ++n;
    }
    // Leaves no backup chosen after a refill, so a selection from the former folder cannot carry
    // over. Command1_Click relies on the row being -1 here.
    g->setCurrentCell(-1, -1);
}

void restore::Command1_Click()
{
    const QString name = Text1->text().trimmed();
    if (name.isEmpty()) {
        Text1->setFocus();
        return;
    }
    // With no backup chosen, the first press only moves to the top row and stops, so the user sees
    // what would be restored; a second press restores it. In an empty list nothing happens.
    if (g->currentRow() < 0 || !g->item(g->currentRow(), 1)) {
        if (g->rowCount() > 0)
            g->setCurrentCell(0, 1);
        return;
    }
    const QString file = QDir(dir_path_).absoluteFilePath(g->item(g->currentRow(), 1)->text());
    const ServerAccess access =
        server_access(Settings::load(state_.app_path), state_.db_server, state_.db_port);

    // Override cursors stack. The password callback pops this one while it asks and pushes another
    // before it returns, so one is left for the restoreOverrideCursor below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RestoreResult r = restore_data_file(access, name, file, [this] { return ask_restored_super_password(state_); });
    QApplication::restoreOverrideCursor();
    tell_restore_result(state_, r, name, "RESTORE DONE. DATAFILE : " + name);
    // After success the name is used up and the box is emptied. A refused name stays in the box
    // for correction, and after any other failure it stays for another try.
    if (r.outcome == RestoreOutcome::restored)
        Text1->clear();
    else if (r.outcome == RestoreOutcome::bad_name || r.outcome == RestoreOutcome::exists)
        Text1->setFocus();
}

void restore::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A backup that keeps no password of its super user: whoever restores it
// gives him one now, before anybody else may.
QString ask_restored_super_password(SharedState& state)
{
    // Returns before the cursor is touched, so the caller's wait cursor stays in balance.
    if (!state.msg)
        return {};
    QApplication::restoreOverrideCursor();
    bool ok = false;
    QString typed;
    for (;;) {
        typed = state.msg->password("THE BACKUP KEEPS NO PASSWORD OF ITS SUPER USER (ADMIN). HIS PASSWORD:", "TARVO",
                                    &ok);
        // Cancel and a blank entry both end the loop with an empty answer. Trimming serves only
        // this test: a password with blanks around it is returned as typed.
        if (!ok || typed.trimmed().isEmpty()) {
            typed.clear();
            break;
        }
        // The && reads ok only after the second question has set it. Cancelling that question
        // therefore counts as a difference, and both questions are asked again.
        if (state.msg->password("TYPE THE PASSWORD AGAIN", "TARVO", &ok) == typed && ok)
            break;
        state.ask("THE PASSWORDS DIFFER.", mb_information, "TARVO");
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return typed;
}

void tell_restore_result(SharedState& state, const RestoreResult& r, const QString& name, const QString& done)
{
    switch (r.outcome) {
        case RestoreOutcome::restored: {
            QString text = tool_report(done, QString(), r.tool);
            if (!r.left_out.isEmpty())
                text += "\n\nLEFT OUT, NOT BEING THE PROGRAM'S: " + r.left_out.join(", ") + ".";
            state.ask(text, mb_information, "TARVO");
            break;
        }
        case RestoreOutcome::bad_name:
            state.ask("INVALID DATA", mb_information, "TARVO : INVALID DATA");
            break;
        case RestoreOutcome::exists:
            state.ask("DATAFILE " + name + " EXISTS ALREADY. RESTORE UNDER A NEW NAME.", mb_critical,
                      "TARVO : REGRET");
            break;
        case RestoreOutcome::failed: {
            QString text = "RESTORE FAILED. NO DATAFILE MADE.";
            // The tool's report is added only if there is something to tell: exit code 1 without
            // output is reported, exit code -1 without output is not, and r.detail then has to
            // explain the failure.
            if (!r.tool.ok() && (r.tool.exit_code != -1 || !r.tool.output.isEmpty()))
                text = tool_report(QString(), text, r.tool);
            if (!r.detail.isEmpty())
                text += "\n\n" + r.detail;
            state.ask(text, mb_critical, "TARVO");
            break;
        }
    }
}

bool bring_in_data_file(SharedState& state, const QString& database)
{
    if (!state.msg)
        return false;
    // A data file's name has neither capitals nor blanks.
    QString proposed = filter_restore_name_key(database.toLower()) + "new";
    // Goes round again only for a name that was refused; success, cancel, an empty name and other
    // failures leave the loop.
    for (;;) {
        bool ok = false;
        const QString name =
            state.msg
                ->input("NAME OF THE NEW DATA FILE THAT " + database +
                            " IS BROUGHT IN AS (LETTERS a TO z AND DIGITS, WITHOUT SPACE):",
                        "TARVO : DATA FILE", proposed, &ok)
                .trimmed();
        if (!ok || name.isEmpty())
            return false;
        const ServerAccess access = server_access(Settings::load(state.app_path), state.db_server, state.db_port);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const RestoreResult r =
            bring_in_earlier_data_file(access, database, name, [&] { return ask_restored_super_password(state); });
        QApplication::restoreOverrideCursor();
        tell_restore_result(state, r, name,
                            "DATABASE " + database + " BROUGHT IN AS DATAFILE " + name +
                                ". THE OLD DATABASE STAYS AS IT IS UNTIL YOU DROP IT.");
        if (r.outcome == RestoreOutcome::restored)
            return true;
        // Another name would not cure any other failure, so the question is not repeated.
        if (r.outcome != RestoreOutcome::bad_name && r.outcome != RestoreOutcome::exists)
            return false;
        // Offers the refused name for editing in place of the first proposal.
        proposed = name;
    }
}

}  // namespace tarvo
