/*
 * Opens a data file for a named user over two connections. The listing role first finds the user's
 * id in the file's kept listing, then the file is opened under the role built from that id, so the
 * server judges the password.
 */
#include "data_file_login.h"
#include "user_roles.h"

#include "datafile_list.h"

namespace tarvo {

bool refused_password(const DbError& e)
{
    return e.sqlstate() == "28P01" || e.message().contains("password authentication failed");
}

DataFileLogin open_data_file_as_user(const ServerAccess& access, const QString& datafile, const QString& user_name,
                                     const QString& password, bool read_only, Db& out)
{
    QString role;
    {
        // The user names from the data file's listing, which the listing
        // role reads in the maintenance database.
        Db lister = open_listing(access);
        // The first match wins, case ignored; only the typed name is trimmed. No listing leaves
        // `role` empty, which ends as no_user.
        if (const std::optional<DataFileRow> listed = read_data_file_listing(lister, datafile))
            for (const DataFileUser& u : listed->users)
                if (role.isEmpty() && u.name.toLower() == user_name.trimmed().toLower())
                    role = data_file_role_name("user" + QString::number(u.userid), datafile);
    }
    if (role.isEmpty())
        return DataFileLogin::no_user;
    if (password.isEmpty())
        return DataFileLogin::refused;
    ConnParams p = access.as_user(datafile, role, password);
    p.read_only = read_only;
    try {
        out = Db::open(p);
    } catch (const DbError& e) {
        if (refused_password(e))
            return DataFileLogin::refused;
        throw;
    }
    return DataFileLogin::ok;
}

}  // namespace tarvo
