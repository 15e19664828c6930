// A report's progress dialog that shows at once, for as long as one of these
// lives: a test then meets the dialog on every print, preview and report, as
// a clerk at a slow or busy machine meets it, not only when the machine
// happens to be slow.
#pragma once

#include "report/forms/report_progress.h"

namespace tarvo::test {

class ProgressShownAtOnce {
public:
    ProgressShownAtOnce() : kept_(set_progress_source(report_progress_dialogs(0))) {}
    ~ProgressShownAtOnce() { set_progress_source(kept_); }
    ProgressShownAtOnce(const ProgressShownAtOnce&) = delete;
    ProgressShownAtOnce& operator=(const ProgressShownAtOnce&) = delete;

private:
    ProgressSource kept_;
};

}  // namespace tarvo::test
