// The backup and restore screens as the start form opens them.
#pragma once

#include "startup/forms/startup_hooks.h"

namespace tarvo {

struct SharedState;

// Fills the start form's backup and restore openers with this subsystem's
// screens, and its bringing in of an earlier version's data file with this
// subsystem's road (dump and restore).
void add_backup_restore_openers(StartupHooks& hooks, SharedState& state);

}  // namespace tarvo
