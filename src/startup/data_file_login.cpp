#include "data_file_login.h"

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
        // The listing role reads the user names, and the role functions
        // name each user's role of that data file.
        Db lister = Db::open(access.as_admin(datafile));
        role = lister.scalar("select tarvo_user_role(userid) from users where lower(user1) = lower(?) limit 1",
                             {user_name.trimmed()})
                   .toString();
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
