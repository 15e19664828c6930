/*
 * Checks, adds, changes and deletes users, and tests passwords. The check functions run before a
 * change and need no transaction; the changing functions then take the users' turn, repeat the
 * tests that other workstations could have upset, and call the data file's own functions, which
 * keep row and role together. A broken rule leaves the transaction as RefusedInTransaction and
 * comes back as a refusal, while a failed transaction also sets failed and is translated from its
 * SQLSTATE. After a successful change, take_change_into_session brings the running session up to
 * date.
 */
#include "users.h"

#include "core/datafile.h"
#include "core/lock_holders.h"
#include "core/master_pattern.h"
#include "core/program_log.h"
#include "core/shared_state.h"
#include "startup/user_roles.h"

namespace tarvo::users {

namespace {

using masters::RefusedInTransaction;

constexpr int info = mb_information;
constexpr int stop = mb_critical;

// Changes of users are rare and typed by hand: a few more tries cost
// nothing, while a refused change would have to be typed again.
constexpr int retry_limit_users = 10;

// What the data file says to a change of users or rights that only its
// super user may make.
const QString sqlstate_refused = QStringLiteral("42501");
// The table user management takes its turn on (the owner's functions lock
// it): a lock on it held elsewhere past the lock timeout is told by who
// holds it.
const QStringList users_turn = {QStringLiteral("users")};
// What it says to a name another user took meanwhile: the owner's
// functions check the name again in the users' turn, which no workstation
// takes for itself.
const QString sqlstate_duplicate = QStringLiteral("23505");

Refusal refusal(const QString& text, const QString& title, int style, const QString& field)
{
    return Refusal{text, title, style, field, false};
}

// A turn that waited its time for the users: who holds them.
std::optional<Refusal> busy_refusal(const TxOutcome& tx, const QString& field)
{
    // Nothing for any other failure, so the callers go on to judge the SQLSTATE themselves.
    if (!lock_timed_out(tx.sqlstate))
        return std::nullopt;
    return refusal(tx.message, text::title_network, stop, field);
}

// Both sides are compared in upper case, so "Clerk" collides with "CLERK". except_userid leaves
// out the user's own row, without which a change of password alone would be refused as a
// duplicate.
bool name_taken(Db& db, const QString& name, std::optional<int> except_userid = std::nullopt)
{
    const QString upper = name.trimmed().toUpper();
    if (except_userid)
        return db
            .scalar("select 1 from users where upper(user1) = ? and userid <> ? limit 1",
                    {upper, *except_userid})
            .isValid();
    return db.scalar("select 1 from users where upper(user1) = ? limit 1", {upper}).isValid();
}

}  // namespace

QString support_telephone()
{
    return masters::text::support_telephone;
}

namespace text {
QString user_not_traced()
{
    return "UNABLE TO TRACE USER RECORD. RETRY IF PROBLEM PERSISTS CONTACT KALMIR ON " + support_telephone();
}
QString user_data_not_traced()
{
    return "DATA NOT TRACED. RETRY , IF PROBLEM PERSISTS CONTACT KALMIR ON " + support_telephone();
}
QString required_not_traced()
{
    return "REQUIRED DATA NOT TRACED. RETRY, IF PROBLEM PERSISTS CONTACT KALMIR ON " + support_telephone();
}
}  // namespace text

// ---- Adding ----

std::optional<Refusal> check_new_user(Db& db, const QString& name, const QString& password,
                                      const QString& confirm)
{
    // The first failing test decides the message and the field that gets the focus; the name
    // lookup comes last as the only test that asks the data file.
    if (name.trimmed().isEmpty())
        return refusal(text::invalid_user_name, text::title_invalid_data_add, info, field::name);
    if (password.trimmed().isEmpty())
        return refusal(text::null_password, text::title_invalid_data_add, info, field::password);
    // Both texts are normalized as add_user does before making the verifier, so the comparison is
    // between what would really be stored.
    if (normalized_password(confirm) != normalized_password(password))
        return refusal(text::confirm_again, text::title_regret, info, field::confirm);
    // Only an early answer: another workstation can still take the name before add_user runs,
    // which therefore looks again.
    if (name_taken(db, name))
        return refusal(text::duplicate, text::title_duplicate, info, field::name);
    return std::nullopt;
}

UserChange add_user(Db& db_of_user, const QString& name, const QString& password)
{
    UserChange out;
    const QString user1 = normalized_user_name(name);
    if (!acceptable_user_name(user1)) {
        out.failed = true;
        out.refusal = refusal(text::not_accepted, text::title_invalid_data, stop, field::name);
        return out;
    }
    // Made once before the turn is taken, so repeated tries store the same verifier and the users
    // are not held while it is computed.
    const QString verifier = make_verifier(normalized_password(password));
    try {
        const TxOutcome tx = run_in_turn(db_of_user, retry_limit_users, users_turn, [&](Db& db) {
            // Looked up again now that the turn is held; the throw skips the insert and ends in
            // the catch below.
            if (name_taken(db, user1))
                throw RefusedInTransaction{
                    refusal(text::duplicate, text::title_duplicate, info, field::name)};
            // The row, its verifier and its role, as the data file's owner.
            out.userid = db.scalar("select public.tarvo_add_user(?, ?)", {user1, verifier}).toInt();
        });
        if (!tx.ok) {
            out.failed = true;
            // The assignment inside the condition is intended: a lock timeout returns with its own
            // text, and for anything else the empty refusal is replaced just below.
            if ((out.refusal = busy_refusal(tx, field::name)))
                return out;
            out.refusal = tx.sqlstate == sqlstate_refused
                              ? refusal(text::super_users_only, text::title_permission, stop, field::name)
                          : tx.sqlstate == sqlstate_duplicate
                              ? refusal(text::duplicate, text::title_duplicate, info, field::name)
                              : refusal(text::not_accepted, text::title_invalid_data, stop, field::name);
            return out;
        }
    } catch (const RefusedInTransaction& r) {
        // failed stays false here: a rule refused the name, the data file did not break off the
        // change.
        out.refusal = r.refusal;
        return out;
    }
    out.ok = true;
    out.user1 = user1;
    out.verifier = verifier;
    return out;
}

// ---- Listing and choosing ----

std::vector<ListEntry> all_users(Db& db)
{
    // Includes the super user, unlike permission_users; userid settles the order between equal
    // names.
    std::vector<ListEntry> out;
    Recordset rs = db.open_query("select userid, user1 from users order by user1, userid");
    for (; !rs.eof(); rs.move_next()) out.push_back({rs.text("user1").trimmed(), rs.integer("userid")});
    return out;
}

std::optional<QString> user_name_of(Db& db, int userid)
{
    const QVariant v = db.scalar("select user1 from users where userid = ?", {userid});
    if (!v.isValid())
        return std::nullopt;
    return v.toString().trimmed();
}

// ---- Changing ----

std::optional<Refusal> check_user_change(std::optional<int> chosen, const QString& name,
                                         const QString& old_password, const QString& new_password,
                                         const QString& confirm)
{
    // Needs no data file: the old password is only tested for being filled in here, and
    // change_user finds out whether it is right.
    if (!chosen)
        return refusal(text::invalid_selection, text::title_invalid_data, info, field::choice);
    if (name.trimmed().isEmpty())
        return refusal(text::invalid_user_name, text::title_invalid_data, info, field::name);
    if (old_password.trimmed().isEmpty())
        return refusal(text::invalid_old_password, text::title_invalid_data, info, field::old_password);
    if (new_password.trimmed().isEmpty())
        return refusal(text::invalid_password, text::title_invalid_data, info, field::new_password);
    // A confirmation that differs gets the same text as an empty new password, and the focus goes
    // to the new password, not to the confirmation.
    if (normalized_password(confirm) != normalized_password(new_password))
        return refusal(text::invalid_password, text::title_invalid_data, info, field::new_password);
    return std::nullopt;
}

UserChange change_user(Db& db_of_user, int userid, int acting_userid, const QString& name,
                       const QString& old_password, const QString& new_password)
{
    UserChange out;
    const QString user1 = normalized_user_name(name);
    if (!acceptable_user_name(user1)) {
        out.failed = true;
        out.refusal = Refusal{text::changes_incomplete, QString(), mb_ok, field::choice, false};
        return out;
    }
    // User 5 may change user 5, and user 1 may change anyone, but user 5 changing user 7 is turned
    // away before any transaction starts.
    if (userid != acting_userid && acting_userid != super_user_id) {
        out.refusal = refusal(text::super_users_only, text::title_permission, info, field::choice);
        return out;
    }
    const QString verifier = make_verifier(normalized_password(new_password));
    try {
        const TxOutcome tx = run_in_turn(db_of_user, retry_limit_users, users_turn, [&](Db& db) {
            if (name_taken(db, user1, userid))
                throw RefusedInTransaction{
                    refusal(text::duplicate, text::title_duplicate, info, field::name)};
            // The user may have been deleted on another workstation since being chosen from the
            // list.
            const auto row = db.rows("select user1 from users where userid = ?", {userid});
            if (row.empty())
                throw RefusedInTransaction{
                    refusal(text::user_not_traced(), text::title_critical, stop, field::name)};
            const QString stored_name = row[0].value("user1").toString().trimmed();
            // Only the server knows the passwords: the old one is tried
            // there. A user without one (restored from a backup that holds
            // none) is given one by the super user alone.
            const bool has_password =
                db.scalar("select public.tarvo_has_password(?)", {userid}).toBool();
            // An existing password is tested by logging on with it, and this holds for the super
            // user too: acting as super user replaces the old password only where the user has
            // none.
            const bool old_accepted = has_password
                                          ? password_opens(db.params(), userid, normalized_password(old_password))
                                          : acting_userid == super_user_id;
            if (!old_accepted)
                throw RefusedInTransaction{
                    refusal(text::old_password_wrong, text::title_permission, info, field::old_password)};
            if (userid == super_user_id && acting_userid != super_user_id &&
                normalized_user_name(stored_name) != user1)
                throw RefusedInTransaction{
                    refusal(text::super_rename_only, text::title_permission, info, field::name)};
            db.scalar("select public.tarvo_change_user(?, ?, ?)", {userid, user1, verifier});
        });
        if (!tx.ok) {
            out.failed = true;
            if ((out.refusal = busy_refusal(tx, field::choice)))
                return out;
            // Refused rights and a name taken at the last moment get their own messages; every
            // other failure asks the user to try again.
            out.refusal = tx.sqlstate == sqlstate_refused
                              ? refusal(text::super_users_only, text::title_permission, info, field::choice)
                          : tx.sqlstate == sqlstate_duplicate
                              ? refusal(text::duplicate, text::title_duplicate, info, field::name)
                              : Refusal{text::changes_incomplete, QString(), mb_ok, field::choice, false};
            return out;
        }
    } catch (const RefusedInTransaction& r) {
        out.refusal = r.refusal;
        return out;
    }
    out.ok = true;
    out.userid = userid;
    out.user1 = user1;
    out.verifier = verifier;
    return out;
}

void take_change_into_session(SharedState& state, const UserChange& change, const QString& new_password)
{
    if (!change.ok)
        return;
    // The two tests are independent: when the super user changes his own account, both blocks run
    // and both copies of name and verifier are renewed.
    if (change.userid == state.cur_user_id) {
        state.user_name = change.user1;
        state.user_password = change.verifier;
        state.rpt_logon.user = change.user1;
        // The dumps of this session (Ctrl+B, the automatic backup) log in
        // as the user's role with the password it has now.
        state.conn.set_password(normalized_password(new_password));
    }
    if (change.userid == super_user_id) {
        state.super_name = change.user1;
        state.unlock_password = change.verifier;
    }
}

// ---- Supervisor password ----

bool unlock_accepted(const QString& unlock_password, const QString& typed)
{
    return password_matches(unlock_password, typed);
}

// Tests a password by opening a second connection as the user's role, so no stored verifier has to
// be read.
bool password_opens(const ConnParams& connection, int userid, const QString& password)
{
    // An empty password is turned down without asking the server.
    if (password.isEmpty())
        return false;
    // Works on a copy, so the caller's connection settings keep their own user and password.
    ConnParams p = connection;
    // The role name is built from the id, such as "user7", and the database name, not from the
    // user's name, so renaming a user does not affect this test.
    p.user = data_file_role_name("user" + QString::number(userid), connection.database);
    p.password = password;
    p.read_only = true;
    try {
        Db probe = Db::open(p);
        return true;
    } catch (const DbError& passed) {
        // Any DbError counts as "does not open", a server out of reach as much as a wrong
        // password; the log entry is where the error goes.
        log_passed_over("a user's change", passed);
        return false;
    }
}

bool unlock_accepted(const SharedState& state, const QString& typed)
{
    // The session knows the verifier of its own user's password only; the
    // super user's is tried on the server.
    if (!state.unlock_password.isEmpty())
        return password_matches(state.unlock_password, typed);
    // The parameters come from the session's connection, so without an open one the answer is no.
    return state.conn.is_open() && password_opens(state.conn.params(), super_user_id, typed);
}

// ---- Deleting ----

UserDeletion delete_user(Db& db_of_user, int userid)
{
    UserDeletion out;
    // Decided by the id alone, before the data file is asked.
    if (userid == super_user_id) {
        out.refusal = refusal(text::super_not_deleted, text::title_invalid_operation, stop, field::choice);
        return out;
    }
    // The documents a user has written keep the user's id: such a user stays.
    struct Written {
        // The table is walked in order and the first hit names the reason: a user found in both
        // daybok and bills is told about the day book.
        const char* sql;
        const QString& text;
    };
    const Written written[] = {
        {"select 1 from daybok where userid = ? limit 1", text::in_day_book},
        {"select 1 from inventory where userid = ? limit 1", text::in_purchases},
        {"select 1 from bills where userid = ? limit 1", text::in_bookings},
    };
    try {
        // The searches and the delete share one transaction in the users' turn, so a refusal
        // thrown by a search means tarvo_delete_user is not called.
        const TxOutcome tx = run_in_turn(db_of_user, retry_limit_users, users_turn, [&](Db& db) {
            for (const Written& w : written)
                if (db.scalar(w.sql, {userid}).isValid())
                    throw RefusedInTransaction{refusal(w.text, text::title_regret, info, field::choice)};
            // Tells a user who is already gone apart from a delete that failed.
            const auto row = db.rows("select user1 from users where userid = ?", {userid});
            if (row.empty())
                throw RefusedInTransaction{
                    refusal(text::user_data_not_traced(), text::title_missing, info, field::choice)};
            db.scalar("select public.tarvo_delete_user(?)", {userid});
        });
        if (!tx.ok) {
            out.failed = true;
            if ((out.refusal = busy_refusal(tx, field::choice)))
                return out;
            // No duplicate case as in the other two changes, since a delete brings in no name.
            out.refusal = tx.sqlstate == sqlstate_refused
                              ? refusal(text::super_users_only, text::title_permission, info, field::choice)
                              : Refusal{text::not_deleted, QString(), mb_ok, field::choice, false};
            return out;
        }
    } catch (const RefusedInTransaction& r) {
        out.refusal = r.refusal;
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace tarvo::users
