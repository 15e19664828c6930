// The data file's owner's log-on, which the tools that write past the
// triggers use (a repair, a transfer, the pending bills' carry, a copy into
// another data file). The server lets it in from its own workstation only.
#pragma once

#include "core/db.h"

#include <QString>

namespace tarvo {

struct SharedState;

// Opens over `owner` the owner's log-on of the data file `database` (the one
// logged on to when empty); true when it stands. Where the server refuses
// it, the user is told `refusal` (the tool's words: where it is done and
// that nothing changed), the server's words go to the program's log, and
// false.
bool open_owner_log_on(SharedState& state, Db& owner, const QString& refusal, const QString& database = {});

}  // namespace tarvo
