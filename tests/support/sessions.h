// Races between workstations written as a table of steps, as the server's
// own isolation tests write them: each session is a connection of its own,
// served by a thread of its own, and the steps run in the table's order.
// A step expected to block is seen waiting for a lock on the server
// (pg_stat_activity), never guessed from time: once it waits, the table goes
// on with the next step, and how the blocked step ended (returned, or failed
// with its SQLSTATE) is checked when its session is next used, or at the end.
//
//     const auto result = run_steps(db(), {on("holder", p), on("clerk", p)}, {
//         {"holder", "begin"},
//         {"holder", "select 1 from sequences for update"},
//         {"clerk", [&](Db& own) { saved = save_bill(own, m, r); }, blocks("holder")},
//         {"holder", "rollback"},
//     });
//     EXPECT_TRUE(result);
//
// What an action wrote or was told is caught by its lambda and checked after
// the run, as any test checks rows; a failed run has released every session
// (its connections closed, whatever waited cancelled) before it returns.
#pragma once

#include "core/db.h"

#include <gtest/gtest.h>
#include <functional>
#include <variant>
#include <vector>

namespace tarvo::test {

// What a step must meet: it returns, or fails with an SQLSTATE; before that
// it may have to block (behind a given session's locks, where one is named).
struct Expect {
    enum class Wait { never, must, may };
    Wait wait = Wait::never;
    QString behind;      // the session it must wait for; empty: any
    QString fails_with;  // empty: it returns
    // Blocks, and once let go fails with `sqlstate`.
    Expect then_fails(const QString& sqlstate) const;
};
Expect returns();
Expect fails(const QString& sqlstate);
// Blocks (waits for a lock, behind the session `behind` where one is named:
// for a lock that session holds, or queued for the same row behind an
// earlier waiter; never only behind another waiter's own lock), then
// returns.
Expect blocks(const QString& behind = {});
// Returns at once or blocks first: for a step whose path depends on the
// moment the server takes it, both of which the test accepts.
Expect returns_or_blocks();

// The table names a session's step in progress: it waits for a lock now
// (behind the session `behind` where one is named), whether or not it did
// when it was sent; the step's own Expect still holds for how it ends.
struct StillBlocked {
    QString behind;
};

// A session of the race: how its connection opens (on the session's own
// thread), and which backends' lock waits are its own. By default its
// connection's; an action that works through connections it opens itself
// (another database, a server-wide drop) names them by a condition on
// pg_stat_activity `a` with its bound values.
struct Session {
    QString name;
    std::function<Db()> open;
    QString waits_where;
    QVariantList waits_values;
    // A connection the test holds itself (it serves the thread that opened
    // it): the session's steps run on the test's thread, at once, and so
    // must not block (a holder's COMMIT, say).
    Db* held = nullptr;
};
Session on(const QString& name, const ConnParams& params);
Session on(const QString& name, std::function<Db()> open);
// A race's workstation: `params` without a lock time-out, so that no
// workstation goes on by waiting one out (a time-out and the program's
// retry would hide a wait the table did not foresee; the table fails it).
Session racing(const QString& name, ConnParams params);
Session beside(const QString& name, Db& held);

// One row of the table. A statement runs with run_sql ("begin", "commit"
// and "rollback" as the connection's own); an action is given the session's
// connection; a DbError out of either is the step's failure.
struct Step {
    using Action = std::function<void(Db&)>;
    QString session;
    std::variant<QString, Action, StillBlocked> what;
    Expect expected = returns();
    Step(QString s, const char* sql, Expect e = returns());
    Step(QString s, QString sql, Expect e = returns());
    Step(QString s, Action a, Expect e = returns());
    Step(QString s, StillBlocked b);
};

// Runs `steps` over `sessions`; `watcher` reads the server's activity. The
// first step that meets other than its Expect ends the run, and the failure
// names it (its row in the table) and what it met.
::testing::AssertionResult run_steps(Db& watcher, const std::vector<Session>& sessions,
                                     const std::vector<Step>& steps);

// Waits until the server no longer counts the session `pid` (a program
// killed, a connection cut), as `watcher` sees it; false if it never goes.
bool session_ended(Db& watcher, int pid);

}  // namespace tarvo::test
