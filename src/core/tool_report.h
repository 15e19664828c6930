// What a server tool's run tells the user: the outcome in the system's
// words, the exit status of a failure, and the tool's own output. A batch
// window that the user read is replaced by this text in a message box.
#pragma once

#include "core/dbserver.h"

#include <QString>

namespace tarvo {

// `done` on success, `failed` and the exit status otherwise, each followed
// by the tool's output (its last part when it is long).
QString tool_report(const QString& done, const QString& failed, const ToolResult& r);

}  // namespace tarvo
