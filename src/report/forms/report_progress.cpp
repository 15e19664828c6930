#include "report_progress.h"

#include <QApplication>
#include <QProgressDialog>

namespace tarvo {

namespace {

// Events are handled this often while a report runs: often enough for a
// repaint and a click on Cancel, seldom enough to cost nothing.
constexpr int events_every_ms = 40;

// Handles the events the window system has sent, the keys and the mouse
// left for later.
void settle_windows()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The window that asks for a report: the active one, once what the window
// system has sent (a window given back as another report ended) is taken in.
QWidget* asking_window()
{
    if (!QApplication::activeWindow())
        settle_windows();
    return QApplication::activeWindow();
}

}  // namespace

ReportProgressDialog::ReportProgressDialog(const QString& title, QWidget* parent, int shown_after_ms)
    : title_(title), parent_(parent), shown_after_ms_(shown_after_ms)
{
    running_.start();
    since_events_.start();
}

ReportProgressDialog::~ReportProgressDialog()
{
    if (!dialog_)
        return;
    // The window that asked gets the keyboard back before the program goes
    // on. The window system's news of the dialog (its showing, still queued
    // when a report ends soon after the dialog showed) is taken in while
    // the dialog stands, not after it went, when it would take the keys
    // from every window of the program; and where the window system gives
    // no window the keys when a modal window goes, the window that asked
    // asks for them.
    settle_windows();
    delete dialog_;
    settle_windows();
    if (parent_ && parent_->isVisible() && QApplication::activeWindow() != parent_->window()) {
        parent_->window()->activateWindow();
        settle_windows();
    }
}

bool ReportProgressDialog::step(int done, int total)
{
    if (cancelled_)
        return false;
    if (!dialog_ && running_.elapsed() >= shown_after_ms_) {
        dialog_ = new QProgressDialog(title_, "Cancel", 0, 0, parent_);
        dialog_->setObjectName("report_progress");
        dialog_->setWindowTitle(title_);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->show();
    }
    if (dialog_) {
        dialog_->setMaximum(total > 0 ? total : 0);  // 0 of 0: a busy bar while the total is unknown
        if (total > 0)
            dialog_->setValue(qBound(0, done, total));
    }
    if (dialog_ && since_events_.elapsed() >= events_every_ms) {
        QApplication::processEvents();
        since_events_.restart();
    }
    if (dialog_ && dialog_->wasCanceled())
        cancelled_ = true;
    return !cancelled_;
}

ProgressSource report_progress_dialogs(int shown_after_ms)
{
    return [shown_after_ms](SharedState&, const QString& title) -> std::unique_ptr<ReportProgress> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<ReportProgressDialog>(title, asking_window(), shown_after_ms);
    };
}

}  // namespace tarvo
