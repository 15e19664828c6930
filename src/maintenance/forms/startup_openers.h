// The backup and restore screens as the start form opens them.
#pragma once

#include "startup/forms/startup_hooks.h"

namespace tarvo {

struct SharedState;

// Fills the start form's backup and restore openers with this subsystem's screens.
void add_backup_restore_openers(StartupHooks& hooks, SharedState& state);

}  // namespace tarvo
