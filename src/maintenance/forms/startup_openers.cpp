/*
 * Fills three start-form hooks with callbacks that point to the shared state, which must outlive
 * them.
 */
#include "startup_openers.h"

#include "backup.h"
#include "restore.h"

namespace tarvo {

void add_backup_restore_openers(StartupHooks& hooks, SharedState& state)
{
    SharedState* s = &state;
    hooks.open_backup = [s](QWidget* parent) {
        backup form(*s, parent);
        form.exec();
    };
    hooks.open_restore = [s] {
        // show() returns at once, so the form must outlive this call; it deletes itself when
        // closed.
        auto* form = new restore(*s);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        form->raise();
    };
    hooks.bring_in = [s](QWidget*, const QString& database) { return bring_in_data_file(*s, database); };
}

}  // namespace tarvo
