// The start form's maintenance of one data file through the server's own
// tools: making it, dropping it and compacting and reindexing it. The tools
// run from argument lists on the workstation that holds the server: the
// drop as the server's superuser, the compacting as the data file's owner;
// their output and exit status go back to the screen, which shows them.
#pragma once

#include "core/dbserver.h"
#include "server_place.h"

#include <QString>

namespace tarvo {

// dropdb, and the data file's roles after it. Refused by the server while
// any workstation is connected to it.
ToolResult drop_data_file(const ServerAccess& access, const QString& name);

// vacuumdb with analyze on the whole data file, then reindexdb of its own
// tables, as the data file's owner. The heavy work that log-on does not do:
// other workstations wait while it runs.
ToolResult compact_and_reindex(const ServerAccess& access, const QString& name);

// `not_here`: this is not the workstation that holds the server, where
// data files are made.
enum class BlankFileOutcome { created, bad_name, not_here, failed };
// A new, empty data file `name` copied from the blank data file `edbret` by
// the server's superuser and made the program's own, its super user's
// password (`super_password`, kept as every password in lower case) set in
// the transaction that makes it its own. Names beginning "edb" are the
// server's own and are refused.
BlankFileOutcome create_blank_data_file(const ServerAccess& access, const QString& name,
                                        const QString& super_password, QString* detail = nullptr);

}  // namespace tarvo
