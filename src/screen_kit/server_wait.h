// The program's wait while its data server is started again, its
// connection opened again, or the end of a SAVE whose answer was lost asked
// after (`Db::wait_with`): seconds in which the window cannot answer.
#pragma once

#include "core/db.h"

class QStatusBar;

namespace tarvo {

// The line the window shows meanwhile.
inline constexpr const char* server_wait_line = "THE DATA SERVER IS BEING REACHED AGAIN. PLEASE WAIT.";

// A wait cursor and `server_wait_line` in `bar` (shown for the wait when
// it is kept hidden) while the work runs; the keys and clicks made
// meanwhile are all dropped, so that a SAVE clicked again while the first
// one waits is not a second SAVE and no key is half taken. The field that
// lost keys is emptied afterwards (as its Delete key empties it), with the
// error sound, so that the clerk types it again.
ServerWait server_wait_in(QStatusBar* bar);

}  // namespace tarvo
