// What every benchmark shares: one throwaway server with one generated
// data file, one connection that every figure is measured on, and the two
// floors each figure is set beside. A figure is the time of single calls
// (median and 99th percentile of their own durations, not of averages), so
// a slow call in a hundred shows.
//
// A benchmark is a `Measured`: a name, the floor it is compared with, how
// many calls, the timed call and optional untimed steps around it (to make
// a row to delete, or to take back a row just added). Adding one is
// `add_measured({...})` in a register_… function called from main.
#pragma once

#include "core/db.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "datagen/generator.h"
#include "support/test_server.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvo::bench {

// The floor a figure is set beside: reads beside a one-row indexed select,
// writes beside a one-row insert transaction.
enum class Floor { select, insert };

struct Env {
    test::HarnessServer server;
    ConnParams params;  // of the data file
    Db db;              // the one connection every figure is measured on
    gen::Sizes sizes;
    gen::Summary summary;
    std::vector<QString> names;  // product names in a fixed pseudo-random order
    std::vector<long> mcodes;    // product codes in a fixed pseudo-random order
};

// Starts the server into /tmp, creates and fills the data file. Sizes are
// the generator's defaults times TARVO_BENCH_SCALE (default 1), seed
// TARVO_BENCH_SEED (default 1).
void set_up();
void tear_down();
// A handler of SIGINT and SIGTERM: the bench's own server is stopped, then
// the signal ends the run.
void stop_own_server_at_signal(int signal);
Env& env();

struct Measured {
    std::string name;
    Floor floor = Floor::select;
    int calls = 500;
    std::function<void(Db&, long i)> call;            // timed
    std::function<void(Db&, long i)> before = {};      // untimed, before each call
    std::function<void(Db&, long i)> after = {};       // untimed, after each call
};

void add_measured(Measured m);

// A figure measured by a benchmark of its own (several connections at
// once): its calls' durations, set beside `floor` in the table.
void record_figure(const std::string& name, Floor floor, const std::vector<double>& us);
// A line printed under the table (what a figure's durations do not say).
void note_line(const std::string& line);

// `n` row keys of `counter` (`bills_code`, `inv_code`) taken as the program
// takes them, so that rows a figure writes past the screens never hold a
// key the program hands out later: an array's text for `?::bigint[]`.
QString taken_row_keys(Db& db, const QString& counter, int n);

// A figure measured by a benchmark of its own failed, with why: the run
// goes on and fails at its end.
void fail_figure(const std::string& name, const std::string& why);

// The figures of the run that failed, each with why: a run with any is a
// failed run (its exit status says so).
const std::vector<std::string>& failed_figures();

// A step of tear_down, run before the connection closes and the server
// stops, newest first: windows and connections a group made for itself.
void at_tear_down(std::function<void()> step);

// A group's own object (a screen, a workstation's state), made on first use
// and destroyed by tear_down.
template <class T>
T& kept_until_tear_down()
{
    static T* made = nullptr;
    if (!made) {
        made = new T;
        at_tear_down([] {
            delete made;
            made = nullptr;
        });
    }
    return *made;
}

// A workstation of a screen's figures: the shared state on a connection of
// its own to the data file, the super user logged on, every box answered.
struct Workstation {
    ScriptedMsgBox msg;
    SharedState state;
    Workstation();
};

// Shows a screen offscreen as the active window; `what` names it when it
// never becomes active.
void show_active(QWidget* form, const std::string& what);

// The floors as benchmarks of their own (they run first).
void register_floors();

// The run's figures as a Markdown table: median, 99th percentile, floor
// and the ratio of the medians.
void print_summary(std::ostream& out);

}  // namespace tarvo::bench
