/*
 * Lists the users whose rights can be set, reads one user's rows of protect and changes them
 * singly or all at once. Reading first brings the rows in step with the menus. Changes go through
 * functions of the data file inside a transaction, not through direct updates. A single change
 * reports what the row holds afterwards, while the changes for all rows throw when they fail.
 */
#include "permissions.h"

#include "core/program_log.h"
#include "users/main_menu.h"

namespace tarvo::users {

namespace {
constexpr int super_user = 1;
}

// Any value other than permit_deny shows as ALLOW, not just permit_allow.
QString permit_word(int permit)
{
    return permit == permit_deny ? permission_text::deny : permission_text::allow;
}

std::vector<masters::ListEntry> permission_users(Db& db)
{
    std::vector<masters::ListEntry> out;
    Recordset rs = db.open_query("select userid, user1 from users where userid <> ? order by user1, userid",
                                 {super_user});
    for (; !rs.eof(); rs.move_next()) out.push_back({rs.text("user1").trimmed(), rs.integer("userid")});
    return out;
}

std::vector<PermissionRow> permission_rows(Db& db, int userid)
{
    // Has to come before the select, so that a row just made for a new menu is already in this
    // result.
    sync_protect_rows(db, userid);
    std::vector<PermissionRow> out;
    Recordset rs = db.open_query(
        "select code, mnu_name, mnu_caption, level, permit from protect where user_id = ? order by "
        "control_num, code",
        {userid});
    for (; !rs.eof(); rs.move_next()) {
        PermissionRow r;
        r.code = rs.integer("code");
        r.mnu_name = rs.text("mnu_name");
        r.caption = rs.text("mnu_caption");
        r.level = int(rs.integer("level"));
        r.permit = int(rs.integer("permit"));
        out.push_back(r);
    }
    return out;
}

std::optional<int> set_permission(Db& db, int userid, long long code, int permit)
{
    // One try: a row another workstation holds is not worth a wait, and the
    // grid then shows what the row still holds.
    // Rights change only through the data file's own function, which
    // refuses anybody but the super user.
    run_in_transaction(db, retry_limit_once,
                       [&](Db& tx) { tx.scalar("select public.tarvo_set_permit(?, ?, ?)", {userid, code, permit}); });
    // The outcome of the transaction is not looked at; the value read back tells the caller
    // whether the change took hold.
    try {
        const QVariant stored =
            db.scalar("select permit from protect where user_id = ? and code = ?", {userid, code});
        if (!stored.isValid())
            return std::nullopt;
        return stored.toInt();
    } catch (const DbError& passed) {
        // A failed read ends as "nothing", the same answer as for a missing row, instead of
        // reaching the grid as an exception.
        log_passed_over("reading a user's rights", passed);
        return std::nullopt;
    }
}

void allow_all(Db& db, int userid)
{
    const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& t) {
        t.scalar("select public.tarvo_set_all_permits(?, true)", {userid});
    });
    // run_in_transaction reports a failure in its outcome, so it is turned into the promised
    // exception here.
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
}

void deny_all(Db& db, int userid)
{
    const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& t) {
        t.scalar("select public.tarvo_set_all_permits(?, false)", {userid});
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
}

}  // namespace tarvo::users
