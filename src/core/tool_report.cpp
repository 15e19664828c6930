/*
 * Makes the message text of a finished tool run from its outcome and trimmed output.
 */
#include "tool_report.h"

namespace tarvo {

QString tool_report(const QString& done, const QString& failed, const ToolResult& r)
{
    QString text = r.ok() ? done : failed + " (EXIT STATUS " + QString::number(r.exit_code) + ")";
    const QString out = r.output.trimmed();
    if (!out.isEmpty()) {
        // Exactly 3000 characters stay whole; longer output keeps its last 3000 after an ellipsis.
        constexpr int keep = 3000;
        text += "\n\n" + (out.size() > keep ? "…" + out.right(keep) : out);
    }
    return text;
}

}  // namespace tarvo
