// Reaching another data file on the same server as the logged-on user's own
// role there: the users of each data file are its own, so the user name is
// looked up in that file and the password typed for it is tried.
#pragma once

#include "core/db.h"
#include "startup/server_place.h"

#include <QString>

namespace tarvo {

// A refused password and an unknown role look the same from outside: the
// server says only that the password was not accepted.
bool refused_password(const DbError& e);

enum class DataFileLogin { ok, no_user, refused };
// Opens `datafile` as the role there of the user named `user_name`, with
// `password`, into `out`. Throws DbError on any other failure.
DataFileLogin open_data_file_as_user(const ServerAccess& access, const QString& datafile, const QString& user_name,
                                     const QString& password, bool read_only, Db& out);

}  // namespace tarvo
