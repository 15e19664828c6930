// The progress of a report that takes long: a dialog with a Cancel button
// that appears once the report has run half a second, and lets the windows
// repaint while the report is read and laid out.
#pragma once

#include "report/report.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tarvo {

class ReportProgressDialog : public ReportProgress {
public:
    // `shown_after_ms`: how long the report runs before the dialog shows.
    explicit ReportProgressDialog(const QString& title, QWidget* parent = nullptr, int shown_after_ms = 500);
    ~ReportProgressDialog() override;
    bool step(int done, int total) override;

    QProgressDialog* dialog() const { return dialog_; }  // null until it is shown

private:
    QString title_;
    QPointer<QWidget> parent_;
    int shown_after_ms_;
    QElapsedTimer running_;
    QElapsedTimer since_events_;
    QProgressDialog* dialog_ = nullptr;
    bool cancelled_ = false;
};

// The dialogs of every report of the program, each over the window that
// asked for the report, shown once the report has run `shown_after_ms`.
ProgressSource report_progress_dialogs(int shown_after_ms = 500);

}  // namespace tarvo
