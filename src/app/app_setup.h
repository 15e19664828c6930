// What the program does on a workstation before the start form shows: the
// program folder's address files, and this workstation's data server
// started when its data folder is here and it is not running (it is left
// running for the other workstations). A server found here also gets what
// every workstation relies on (its roles, `edb`, `edbret`) and the demo data
// file `demo`.
#pragma once

#include "startup/server_place.h"

#include <QString>
#include <functional>

namespace tarvo {

// The name of the demo data file made on this workstation's server.
inline constexpr const char* demo_data_file = "demo";

// Makes the demo data file `name` when the server lacks it.
using DemoMaker =
    std::function<void(const ServerAccess& access, const QString& name, const QString& super_password)>;

// Returns an empty text, or what went wrong (for a message box): the start
// form comes up in any case, so that the user can name another server.
// `make_demo` makes the demo data file; without it the start-up's empty one
// is made (the program's start), tarvo-setup passes one that fills it.
// When the command line asks for it (--help or -h), prints `use` and
// returns true: the tool then ends without doing anything else.
bool printed_use(int argc, char** argv, const char* use);

// `left_alone`, where given, gets a line for each data file the server's
// preparing left as it was, and why (prepare_server).
// `doing`, where given, is told each step as it starts, in the words a
// waiting user reads ("SECURING THE DATA FILES …").
QString prepare_workstation(const QString& app_path, const DemoMaker& make_demo = {},
                            QStringList* left_alone = nullptr,
                            const std::function<void(const QString&)>& doing = {});

}  // namespace tarvo
