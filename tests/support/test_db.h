// Test harness: one throwaway PostgreSQL server for the whole test run, and a
// fresh data file per test. Under ctest the server is started once by a
// fixture test and found through TARVO_TEST_SERVER_DIR; a test binary called
// directly starts its own server in a temporary folder and stops it at exit.
#pragma once

#include "core/datafile.h"
#include "core/db.h"
#include "core/kept_summaries.h"
#include "core/msgbox.h"
#include "core/shared_state.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace tarvo::test {

// Connection to the harness server as its superuser, on database `database`.
ConnParams server_params(const QString& database = "postgres");

// The harness server as the program works in it: its superuser on
// "postgres" (it has no "edb"), and the data files' owners logging on with
// passwords made from one secret of the test run.
DataFileServer harness_server();

// A new, empty data file made from the schema (copied from a template built
// once per run), dropped with its roles when the object goes.
class TestDataFile {
public:
    TestDataFile();
    ~TestDataFile();
    TestDataFile(const TestDataFile&) = delete;
    TestDataFile& operator=(const TestDataFile&) = delete;

    const QString& name() const { return name_; }
    ConnParams params() const { return server_params(name_); }
    // The file's own connection, opened when first asked for: most tests
    // work through a connection of their own and never need it.
    Db& db();
    // Another workstation's connection to the same data file.
    Db open_another() const { return Db::open(params()); }

private:
    QString name_;
    Db db_;
};

// A test with its own data file, a shared state whose `conn` is a
// connection to it as the super user, and scripted message boxes.
class DataFileTest : public ::testing::Test {
protected:
    DataFileTest();
    ~DataFileTest() override;
    TestDataFile file;
    ScriptedMsgBox msg;
    SharedState state;
    Db& db() { return state.conn; }
};

// Fails the current test if a message box was unexpected or left unanswered.
void expect_boxes_done(const ScriptedMsgBox& m);

// Two workstations run `act` at once, each on a connection of its own, while
// `holder` keeps a lock both must wait for; once both wait (seen through
// `watcher`, by their own sessions), the holder commits; a run in which they
// never waited together fails the test. The failure each met, empty for none.
std::vector<QString> two_workstations_released_together(const ConnParams& params, Db& watcher, Db& holder,
                                                        const std::function<bool(Db&)>& act);
// The same for `count` workstations, each told its number (0 on): every one
// waits for what the holder holds (queued for its row behind another of
// them, at most), never only for another of them, before the holder
// commits. The workstations' connections have no lock time-out, so that
// none goes on by waiting one out. `act` false is a refusal ("refused").
std::vector<QString> workstations_released_together(int count, const ConnParams& params, Db& watcher,
                                                    Db& holder, const std::function<bool(Db&, int)>& act);

// The rows of a summary the data file keeps by trigger that differ from
// what its rows say it should hold, both ways ("kept" and "due" rows),
// as one text; empty when it is right.
QString kept_summary_drift(Db& db, const KeptSummary& summary);

// What a second workstation's statement met, run on a connection of its own
// while `first` holds its open transaction: it must wait for the first (seen
// through `watcher`), which then commits.
struct SecondWorkstation {
    bool waited = false;  // it waited for the first before the first committed
    bool ran = false;     // its statement went through
    QString sqlstate;     // else what refused it
    QString message;
};
SecondWorkstation run_behind_first(const ConnParams& params, Db& watcher, Db& first, const QString& sql);

// Waits (up to about ten seconds) until some session waits for a lock of
// the session `pid`, as `watcher` sees it; false if none ever did.
bool wait_until_blocked_by(Db& watcher, int pid);

// How many of the sessions `pids` wait for a lock now, as `watcher` sees it.
int waiting_for_a_lock(Db& watcher, const std::vector<int>& pids);

// Stops the server a directly-called test binary started for itself.
void shutdown_own_server();

}  // namespace tarvo::test
