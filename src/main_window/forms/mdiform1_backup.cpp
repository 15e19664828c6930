// The seconds counter of the toolbar and the automatic backup it starts
// when the shop's interval has passed.
#include "mdiform1.h"

#include "core/shared_state.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>

namespace tarvo {

void MDIForm1::Timer2_Timer()
{
    ++seconds_;
    Label1->setText(QString::number(seconds_));
    Label1_Change();
}

void MDIForm1::Label1_Change()
{
    if (backup_due(seconds_, state_.opt_back_int))
        start_auto_backup();
}

void MDIForm1::set_backup_starter(std::function<void(const BackupJob&)> starter)
{
    backup_starter_ = std::move(starter);
}

void MDIForm1::start_auto_backup()
{
    const ConnParams& p = state_.conn.params();
    const QString datafile = state_.sel_datafile.isEmpty() ? state_.datafile : state_.sel_datafile;
    const QString host = state_.db_server.isEmpty() ? p.host : state_.db_server;
    const int port = state_.dump_port.toInt() > 0 ? state_.dump_port.toInt() : p.port;
    // As the logged-on user's own role, which reads the whole data file and
    // logs in from any workstation (the server's superuser only from its own).
    BackupJob job = make_backup_job(state_.opt_auto_back, datafile, host, port, p.user, p.password,
                                    QDateTime::currentDateTime());
    if (!job.error.isEmpty()) {
        statusBar()->showMessage("AUTOMATIC BACKUP NOT MADE: " + job.error);
        return;
    }
    // What is not the program's stays out, as in every backup (the user's
    // session is in the data file dumped).
    if (datafile == p.database)
        job.args << auto_backup_left_out(state_.conn);
    if (backup_starter_) {
        backup_starter_(job);
        return;
    }
    // One dump at a time: a data file whose dump outlasts the interval is
    // not dumped twice at once by this workstation.
    if (dump_runner_->running() > 0) {
        statusBar()->showMessage("AUTOMATIC BACKUP NOT MADE: THE LAST ONE IS STILL BEING WRITTEN");
        return;
    }
    dump_runner_->start(job);
}

void MDIForm1::backup_finished(const QString& file, bool ok, const QString& output)
{
    if (ok) {
        statusBar()->showMessage("Automatic backup written: " + file, 15000);
        return;
    }
    const QString why = output.trimmed().section('\n', 0, 0);
    statusBar()->showMessage("AUTOMATIC BACKUP FAILED: " + file +
                             (why.isEmpty() ? QString() : "  (" + why + ")"));
}

}  // namespace tarvo
