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
    const bool shown = dialog_ != nullptr;
    delete dialog_;
    // The window the dialog stood over gets the keyboard back: not every
    // window system gives it back when the modal window goes, and then no
    // window of the program would be active.
    if (shown && parent_ && parent_->isVisible() && !QApplication::activeWindow())
        parent_->activateWindow();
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

std::unique_ptr<ReportProgress> report_progress_dialog(SharedState&, const QString& title)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<ReportProgressDialog>(title, QApplication::activeWindow());
}

}  // namespace tarvo
