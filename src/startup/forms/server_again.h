// The start screens' road back to this workstation's data server when a
// connect finds it stopped (a start that failed for a full disk, the
// server stopped meanwhile).
#pragma once

#include "core/db.h"
#include "startup/server_setup.h"
#include "startup_hooks.h"

namespace tarvo {

struct SharedState;

// After a connect to `host` failed with `failure`: this workstation's
// server, stopped, started again as the program's start starts it (the
// hook `start_workstation`, else the server alone), what went wrong told
// in a message box. `started`: connect again; `failed`: told why;
// `not_here`: nothing done or told.
LocalServerAgain::Outcome start_server_again(SharedState& state, const StartupHooks& hooks, const QString& host,
                                             const DbError& failure);

}  // namespace tarvo
