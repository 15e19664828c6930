// The start form's maintenance of one data file through the server's own
// tools: dropping it and compacting and reindexing it. The tools run from
// argument lists as the program's role (the server's superuser, so on the
// workstation that holds the server); their output and exit status go back
// to the screen, which shows them.
#pragma once

#include "core/dbserver.h"
#include "server_place.h"

#include <QString>

namespace tarvo {

// dropdb, and the data file's roles after it. Refused by the server while
// any workstation is connected to it.
ToolResult drop_data_file(const ServerAccess& access, const QString& name);

// vacuumdb with analyze on the whole data file, then reindexdb of its own
// tables. The heavy work that log-on does not do: other workstations wait
// while it runs.
ToolResult compact_and_reindex(const ServerAccess& access, const QString& name);

enum class BlankFileOutcome { created, bad_name, failed };
// A new, empty data file `name` copied from the blank data file `edbret`
// by the listing role, and made the program's own. Names beginning "edb"
// are the server's own and are refused.
BlankFileOutcome create_blank_data_file(const ServerAccess& access, const QString& name,
                                        QString* detail = nullptr);

}  // namespace tarvo
