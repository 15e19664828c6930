// First start on a workstation: the program folder's address files, the
// program's own data server, and a demo data file to try the program with.
#pragma once

#include "core/db.h"
#include "core/settings.h"

#include <QString>

namespace tarvo {

struct ServerPlace {
    QString address;  // 8.3R/adrs.txt
    int port = 5444;  // 8.3R/port.txt
};

// Reads `8.3R/adrs.txt` and `8.3R/port.txt` of the program folder, writing
// them with the defaults (this workstation, 5444) when they are missing.
ServerPlace read_server_place(const QString& app_path);

// Starts the data server in `<data root>/tarvodata` when it is on this
// workstation and not running; creates it (with the maintenance database
// `edb`) when it does not exist yet. Returns the program role's connection
// settings for `edb`.
ConnParams ensure_local_server(const QString& app_path, const Settings& settings, const ServerPlace& place);

// Makes the demo data file `demo` when the server has none by that name.
void ensure_demo_data_file(const ConnParams& edb);

}  // namespace tarvo
