// Who holds the data file busy. A turn of the program (user management,
// the firm's row, a user's menus, the listing, the securing) waits for a
// lock on a table of the data file at most the connection's lock timeout;
// past it the user is told who holds the table, by the program's own user
// name and workstation, not by the server's words.
#pragma once

#include "db.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tarvo {

// A session of the data file holding (or, where none holds, waiting for) a
// lock on one of the tables asked about.
struct LockHolder {
    int pid = 0;
    QString role;         // the server's role of the session
    QString user;         // the program's user behind it; empty for any other role
    QString workstation;  // as the session's program named it (kept_workstation_name); empty when unknown
    bool program = false; // the program's own log-on on the server's computer (owner, superuser)
    // Its program has ended (killed, or its computer gone): the server
    // finishes the statement it was running, then lets its locks go. Known
    // where the reader is on the server's computer (the connection's far
    // end seen closed there).
    bool ended = false;
};

// The sessions of the data file `db` is connected to, other than `db`'s own,
// that hold a lock on one of `tables` (names of the data file's tables;
// none: every table of the data file) in a mode that writes or locks rows
// or more (`readers_too`: in any mode, what a change of the tables' making
// waits for): what a turn on those tables, or a change of a row there,
// waits for. Read from pg_locks and pg_stat_activity, which every role may
// read (a session of another role shows its role and program name, not its
// statement), and the users' names from `users` (so never asked over a
// superuser's session in a data file). Where nobody holds such a lock,
// those that wait for one. In the order of their process numbers.
std::vector<LockHolder> lock_holders(Db& db, const QStringList& tables, bool readers_too = false);

// The sessions of the data file `db` is connected to, and of its users'
// roles anywhere, other than `db`'s own, that hold a write in an open
// transaction: what a write of the same rows, the server's catalog of
// roles among them, waits for when no table of the data file is held.
std::vector<LockHolder> open_writers(Db& db);

// The sessions of the data file `db` is connected to, other than `db`'s
// own, that hold the advisory lock (`lock_class`, `key`) in any mode (a
// turn of the program the data file's functions take), or where none
// holds it, those that wait for it.
std::vector<LockHolder> turn_holders(Db& db, int lock_class, int key);

// "THE DATA FILE IS BUSY: CLERK AT COUNTER2 HOLDS IT. TRY AGAIN IN A
// MOMENT." for the holders; empty when there are none.
QString busy_text(const std::vector<LockHolder>& holders);
// busy_text of the holders of `tables` now; empty when nobody holds them (or
// they cannot be read).
QString busy_text(Db& db, const QStringList& tables, bool readers_too = false);

// The name of this workstation as the program's sessions give it to the
// server (`application_name` "tarvo@<name>"): letters, digits, '.', '-' and
// '_' of the computer's name.
QString workstation_name();
// A workstation's name as the program shows it: the letters, digits, '.',
// '-' and '_' of `given` (a session's own program name, which any client
// sets as it likes), at most as long as the server keeps it.
QString kept_workstation_name(const QString& given);
QString application_name_of_program();

// Runs `body` in one transaction as run_in_transaction does, for a turn on
// `tables`: a lock held elsewhere past the lock timeout is not waited for
// again (the turn has waited its time). The outcome's message then names
// who holds the tables, or where none does who holds a write left open
// (open_writers; busy_text; "NETWORK BUSY. TRY AGAIN LATER" when they were
// let go meanwhile), its sqlstate is the lock timeout's (55P03).
TxOutcome run_in_turn(Db& db, int retry_limit, const QStringList& tables, const std::function<void(Db&)>& body);

// A lock timeout (DbError 55P03).
bool lock_timed_out(const QString& sqlstate);

}  // namespace tarvo
