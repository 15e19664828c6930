// The window a start shows while it works before its first form (on the
// data server's computer: the server started, each data file secured and
// brought up to date, which may take a minute): what it is doing, at once,
// with a busy pointer. The work runs beside the window, so the window is
// drawn and moves while it runs.
#pragma once

#include <QString>
#include <functional>

namespace tarvo {

// What the work tells of each step it starts ("SECURING THE DATA FILES").
using StartStep = std::function<void(const QString& doing)>;

// Runs `work` on a thread of its own while a small window shows its steps;
// returns its result once it ended, the window gone. `work` touches no
// widget (its steps are shown by the window's thread).
QString run_with_start_window(const std::function<QString(const StartStep&)>& work);

// The window's words for a step.
QString start_window_words(const QString& doing);

}  // namespace tarvo
