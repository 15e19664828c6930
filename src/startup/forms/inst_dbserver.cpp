/*
 * Makes a data server in a folder picked from the box or typed into it, and readies it for the
 * program. Form_Load offers the known data roots and the writable volumes, and each change of the
 * box rewrites the line on the disk's state. Command1_Click makes the server, writes its place,
 * adds the folder to the data roots and makes the demo data file, in this order; a failure skips
 * the steps after it and does not undo those before.
 */
#include "inst_dbserver.h"

#include "core/dbserver.h"
#include "core/shared_state.h"
#include "startup/server_setup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace tarvo {

inst_dbserver::inst_dbserver(SharedState& state, StartupHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window),
      Drive1(new QComboBox(this)),
      Label1(new QLabel(this)),
      Command1(new QPushButton("Create Data Folder", this)),
      state_(state),
      hooks_(std::move(hooks))
{
    setObjectName("inst_dbserver");
    setWindowTitle("DATA SERVER INSTALLATION");
    Drive1->setObjectName("Drive1");
    Label1->setObjectName("Label1");
    Command1->setObjectName("Command1");
    Drive1->setEditable(true);
    auto* box = new QVBoxLayout(this);
    box->addWidget(Drive1);
    box->addWidget(Label1);
    box->addWidget(Command1);
    resize(480, 160);
    connect(Drive1, &QComboBox::currentTextChanged, this, &inst_dbserver::Drive1_Change);
    connect(Command1, &QPushButton::clicked, this, &inst_dbserver::Command1_Click);
    // Called once the widgets and connections stand, so an opener has no need to load the form
    // itself.
    Form_Load();
}

void inst_dbserver::Form_Load()
{
    // Filling the box changes its text several times. The blocker keeps those changes from
    // reaching Drive1_Change, which is called once at the end instead.
    const QSignalBlocker block(Drive1);
    Drive1->clear();
    QStringList places = data_roots(Settings::load(state_.app_path), state_.app_path);
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady() && !s.isReadOnly())
            places << s.rootPath();
    // The first of equal entries is kept, so a data root that is also a volume holds its place at
    // the front, where the box starts.
    places.removeDuplicates();
    Drive1->addItems(places);
    Drive1->setCurrentIndex(0);
    Drive1_Change();
}

void inst_dbserver::Drive1_Change()
{
    Label1->setText(drive_state_line(Drive1->currentText().trimmed()));
}

void inst_dbserver::Command1_Click()
{
    // Made absolute, so that one and the same path is checked, used and stored.
    const QString root = QDir(Drive1->currentText().trimmed()).absolutePath();
    if (!drive_suitable(root)) {
        state_.ask("Drive not suitable", mb_ok);
        return;
    }
    Settings settings = Settings::load(state_.app_path);
    const ServerPlace place = read_server_place(state_.app_path);
    // The server made here is reached on this workstation, whatever the
    // address file names.
    const ServerAccess access = server_access(settings, "localhost", QString::number(place.port));
    QString report;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        report = create_data_server(root, access, settings.get("server/listen"));
        // Reached when create_data_server did not throw, so a failed making writes no server
        // place.
        write_missing_server_place(state_.app_path, place.port);
        // The new folder goes in front: with the roots /a and /b, choosing /c stores /c:/a:/b. A
        // folder already among them leaves the setting as it is.
        const QStringList roots = data_roots(settings, state_.app_path);
        if (!roots.contains(root))
            settings.set("paths/data_root", (QStringList{root} + roots).join(':'));
        if (ensure_demo_data_file(access, "demo", demo_super_password(settings)))
            report += "\nDemo data file \"demo\" made.";
    } catch (const ServerError& e) {
        // The restore after the try is not reached from here, so each handler restores the cursor
        // before its message.
        QApplication::restoreOverrideCursor();
        state_.ask(
            "DATA SERVER NOT CREATED.\n\n" + QString::fromStdString(e.what()) + "\n" + e.output().right(2000),
            mb_critical, "TARVO");
        return;
    } catch (const DbError& e) {
        QApplication::restoreOverrideCursor();
        state_.ask("DATA SERVER NOT COMPLETED.\n\n" + e.message(), mb_critical, "TARVO");
        return;
    }
    QApplication::restoreOverrideCursor();
    state_.ask(report + "\n\nCLOSE THIS WINDOW AND START THE PROGRAM AGAIN.", mb_information, "TARVO");
}

// No flag is tested: the program ends even when no server was made.
void inst_dbserver::closeEvent(QCloseEvent* event)
{
    if (hooks_.end_program)
        hooks_.end_program();
    event->accept();
}

}  // namespace tarvo
