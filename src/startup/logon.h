// Log-on to a data file: the users who may log on, the checks of GO, and
// everything the work needs loaded into the shared state. The password is
// checked by the server itself: the log-on connects as the user's role of
// this data file. Until then the log-on reads the data file's listing (its
// comment, which holds the user names) as the role that lists data files,
// which never connects to a data file.
#pragma once

#include "core/shared_state.h"
#include "server_place.h"

#include <QString>
#include <vector>

namespace tarvo {

struct LogonUser {
    QString name;  // as the list shows it (the log-on list: in capitals)
    int userid = 0;
};

enum class LogonLoad { ok, no_super, not_retail, no_users };

struct LogonList {
    LogonLoad outcome = LogonLoad::no_super;
    int package1 = 0;
    // Users without an open connection to the data file, by name.
    std::vector<LogonUser> users;
};

// What the log-on form shows when it opens: the data file's package and its
// users who are not connected to it already. Throws DbError when the
// listing role cannot connect.
LogonList load_logon_list(const ServerAccess& access, const QString& datafile);

// Is the user of role `role` connected to `datafile` already, on a
// session other than `except_pid`? Counted are the sessions of the data
// file as that role but the program's own dumps (a backup still being
// written after the user left); a workstation that lost its power keeps
// its session until the server's keepalive probes end it.
bool connected_already(Db& db, const QString& datafile, const QString& role, int except_pid = 0);

// Is `typed` the super user's password followed by exactly three blanks
// (the accounted-only view)?
bool is_accounted_only_password(const QString& stored, const QString& typed);

// `busy`: a table the log-on had to change stayed in use on another
// workstation ("NETWORK BUSY. TRY AGAIN LATER"); nothing was changed.
// `not_ready`: the data file is another version's (a newer one's, or its
// upgrade to this version not done): `attention` says which and what to do.
enum class GoOutcome { ok, invalid_user, invalid_password, second_login, busy, not_ready, failed };

struct GoResult {
    GoOutcome outcome = GoOutcome::failed;
    QString detail;  // the server's words when the outcome is `failed`
    QString sqlstate;  // and its code (connect_failed_state: no server answered)
    // Who kept the log-on waiting when the outcome is `busy` and he is known
    // ("THE DATA FILE IS BUSY: ADMIN AT COUNTER1 HOLDS IT. …").
    QString holder;
    // Why the data file needs attention (its listing's, attention_text);
    // the user is logged on all the same.
    QString attention;
};

// GO: on the server's workstation makes a data file of an earlier version
// the program's own first, checks the chosen user (`chosen`, as the list
// shows it) and the typed password (an empty one is refused before the
// server is asked), refuses a second connection of the same user,
// reconnects `state.conn` as the user and loads the shared state. A super
// user whose data file has no password for him yet (made by an earlier
// version and never logged on to) gets the typed one, kept in lower case as
// every password, on the server's workstation alone. On any outcome but
// `ok` the user is not connected.
GoResult log_on(SharedState& state, const ServerAccess& access, const QString& datafile,
                const QString& chosen, const QString& typed_password);

// How the log-on's connection opens again when its server comes back
// (`Reconnection`): the same user and password; on the server's
// workstation (the program folder `app_path` names it) the server is
// started first when it is not running, as at the program's start; the
// new session waits for a release of the user's marks as a log-on does,
// and is refused while the user is logged on at another workstation.
Reconnection log_on_reconnection(const QString& app_path, int userid, const QString& role);

// The steps after the reconnection, on `state.conn`: the firm's row of
// `super`, the ready names' code range, the options,
// the default bill date and the previous year's data file.
void load_logon_state(SharedState& state);

// The first data file of the server (in the order of `catalog`'s
// pg_database) whose year ends the day before `fin_yr_start`, or an empty
// text, by the data files' listings read over `catalog`.
QString find_previous_data_file(Db& catalog, const QDate& fin_yr_start, const QString& current);

// Every user of the data file, by user id (the log-off screen's list).
std::vector<LogonUser> users_by_id(Db& db);

// 0, 1 or 2 for `package1` 2, 22 or 222.
int vat_scheme_of(int package1);

}  // namespace tarvo
