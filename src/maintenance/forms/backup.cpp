#include "backup.h"

#include "core/shared_state.h"
#include "startup/server_place.h"
#include "folder_lists.h"
#include "maintenance/data_backup.h"
#include "core/tool_report.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tarvo {

backup::backup(SharedState& state, QWidget* parent)
    : QDialog(parent),
      Drive1(new QComboBox(this)),
      Dir1(new QListWidget(this)),
      dir_label(new QLabel(this)),
      File1(new QListWidget(this)),
      Text1(new QLineEdit(this)),
      Command1(new QPushButton("&SAVE", this)),
      state_(state)
{
    setObjectName("backup");
    setWindowTitle("BACK UP");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setStyleSheet("QDialog#backup { background-color: #8AAF7C; }");
    Drive1->setObjectName("Drive1");
    Dir1->setObjectName("Dir1");
    File1->setObjectName("File1");
    Text1->setObjectName("Text1");
    Command1->setObjectName("Command1");
    const QFont arial("Arial", 11);
    File1->setFont(arial);
    Text1->setFont(arial);
    Command1->setFont(arial);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Drive1, 0, 0);
    grid->addWidget(dir_label, 1, 0);
    grid->addWidget(Dir1, 2, 0);
    grid->addWidget(File1, 0, 1, 3, 1);
    grid->addWidget(Text1, 3, 0, 1, 2);
    grid->addWidget(Command1, 4, 1);
    resize(640, 420);
    paint_on_focus(Text1);

    connect(Drive1, &QComboBox::currentIndexChanged, this, &backup::Drive1_Change);
    connect(Dir1, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { set_dir_path(folder_of_item(dir_path_, item)); });
    connect(Command1, &QPushButton::clicked, this, &backup::Command1_Click);
    Form_Load();
}

void backup::Form_Load()
{
    // The home folder stands where the screen chose drive C and its current folder.
    fill_drive_list(Drive1, QDir::homePath());
    drive_error = false;
    set_dir_path(QDir::homePath());
    Text1->setText(proposed_backup_name(state_.sel_datafile, QDateTime::currentDateTime()));
}

void backup::Drive1_Change()
{
    const QString root = Drive1->currentText();
    drive_error = !QFileInfo(root).isDir() || !QFileInfo(root).isReadable();
    if (!drive_error)
        set_dir_path(root);
}

void backup::set_dir_path(const QString& path)
{
    dir_path_ = QDir::cleanPath(path);
    fill_folder_list(Dir1, dir_path_);
    dir_label->setText(dir_path_);
    Dir1_Change();
}

void backup::Dir1_Change()
{
    File1->clear();
    for (const BackupFile& f : list_backup_files(dir_path_)) File1->addItem(f.name);
}

void backup::Command1_Click()
{
    const qint64 free = free_space_of(dir_path_);
    if (drive_error || free < 0) {
        state_.ask("SELECT PROPER DRIVE", mb_ok, "TARVO");
        return;
    }
    if (!enough_space_for_backup(free)) {
        state_.ask("INSUFFICIENT SPACE ", mb_ok);
        return;
    }
    const QString file = backup_file_path(dir_path_, Text1->text());
    if (file.isEmpty()) {
        state_.ask("INVALID DATA", mb_information, "TARVO : INVALID DATA");
        Text1->setFocus();
        return;
    }
    if (QFileInfo::exists(file)) {
        if (state_.ask("FILE " + file + " ALREADY EXISTS. REPLACE IT?", mb_yes_no + mb_question + mb_default2,
                       "TARVO") != ans_yes)
            return;
    }
    // A logged-on user's own role makes the dump; before log-on (from the
    // start form, on the workstation that holds the server) the data file's
    // owner does, since no other role may read a whole data file.
    ConnParams who;
    if (!state_.user_name.isEmpty() && state_.conn.is_open()) {
        who = state_.conn.params();
        bool ok = false;
        const int dump_port = state_.dump_port.trimmed().toInt(&ok);
        if (ok && dump_port > 0)
            who.port = dump_port;
    } else {
        const ServerAccess access =
            server_access(Settings::load(state_.app_path), state_.db_server,
                          state_.dump_port.isEmpty() ? state_.db_port : state_.dump_port);
        who = access.as_owner(state_.sel_datafile);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ToolResult r = make_backup(who, state_.sel_datafile, file);
    QApplication::restoreOverrideCursor();
    state_.ask(tool_report("BACKUP DONE : " + file, "BACKUP FAILED : " + file, r),
               r.ok() ? mb_information : mb_critical, "TARVO");
    Dir1_Change();
    // The keys come back to this window, which stands in front, not to the
    // screen behind it that the window system may have activated.
    activateWindow();
    raise();
    Command1->setFocus(Qt::OtherFocusReason);
}

void backup::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The folder's backups as they are now: one deleted or written since
    // (by another window, or outside the program) shows as it is.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Dir1_Change();
}

}  // namespace tarvo
