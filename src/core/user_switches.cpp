/*
 * Reads a user's menu switch from `protect` at each question, and wraps that question as a reader
 * for screens.
 */
#include "user_switches.h"

#include "shared_state.h"

namespace tarvo {

bool user_switch_on(Db& db, int user_id, const QString& menu_name)
{
    if (user_id == 1)
        return true;
    const QVariant v =
        db.scalar("select permit from protect where user_id = ? and mnu_name = ? order by code limit 1",
                  {user_id, menu_name});
    // No row or a null permit reads as off; -1 alone is on.
    return v.isValid() && v.toInt() == -1;
}

RightReader data_file_rights(SharedState& state)
{
    // `state` must outlive the reader, which takes the user id afresh at each call.
    SharedState* s = &state;
    return [s](const QString& menu) { return user_switch_on(s->conn, s->cur_user_id, menu); };
}

}  // namespace tarvo
