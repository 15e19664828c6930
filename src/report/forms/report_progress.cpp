#include "report_progress.h"

#include <QApplication>
#include <QProgressDialog>

namespace tarvo {

namespace {

// Events are handled this often while a report runs: often enough for a
// repaint and a click on Cancel, seldom enough to cost nothing.
constexpr int events_every_ms = 40;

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
    delete dialog_;
    // The window that asked gets the keyboard back, at once and for good.
    // Not every window system gives it back when the modal window goes; and
    // the dialog's own activation, still queued when a report ends soon
    // after the dialog showed, would leave no window of the program active
    // once it arrives. So the window asks to be activated after it, and is
    // the widgets' active window now: a report that follows at once (the
    // bill, then its credit note) finds it as the window that asked.
    if (parent_ && parent_->isVisible()) {
        QWidget* window = parent_->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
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
        return std::make_unique<ReportProgressDialog>(title, QApplication::activeWindow(), shown_after_ms);
    };
}

}  // namespace tarvo
