// Workstations selling at once: 1, 4, 8 and 16 of them, each its own
// connection and user, each selling cash bills of ten lines (ten ADDs and
// a SAVE, as the counter does) for TARVO_BENCH_WS_SECONDS (default 8)
// seconds, one after another in the same day, from the batches of the
// year's best-stocked products, after two seconds of the same selling
// untimed by at least eight; each workstation's session sells one bill
// untimed before the time starts, as a counter's has before the hour
// measured. The figure of n workstations is the SAVE's
// duration (`workstations/<n>_save`) and a whole bill's, from its first ADD
// to its SAVE (`workstations/<n>_bill`); the bills a second of each are
// printed beside them, with the waits the workstations met (sampled from
// the server's activity). The server flushes each commit to disk for these
// figures (`fsync` and `synchronous_commit` on), as the program's own
// server does, and is set back after. Goal: 8 workstations sell at least
// 4 times the bills a second of one, the SAVE's 99th percentile within 3
// times one workstation's. With TARVO_BENCH_WS_FLUSH=0 the same figure runs
// without the flushes (`synchronous_commit` off in the workstations'
// sessions, the server's `fsync` as it was), so that a run beside it tells
// what the disk's flush costs each.
//
// Beside each figure the bench says how many of the machine's cores its own
// workstations' threads took while they sold (the process's CPU time over
// the figure's time), how many the machine was busy on in all, and, where
// the server runs on this machine, how many the workstations' server
// sessions took; the rest is the server's own processes and any other work.
// From four workstations on it gives the bills a second against one
// workstation's of the same run: the ratio is read against the cores left
// to the server. It gives too the bills a second for each core the server
// sessions took against one workstation's, which tells how much more of
// the server's CPU a bill costs when many sell at once.
//
// The bills are taken back afterwards, and the counters set back to where
// they were, so the data file is left as the figure found it.
#include "bench_sales.h"
#include "bench_suites.h"
#include "billing/bill_save.h"
#include "billing/line_entry.h"
#include "billing/members.h"
#include "measure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <time.h>
#include <unistd.h>

#include <QFile>

namespace tarvo::bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Counters {
    qlonglong cash_bill_no = 0;
    qlonglong vno = 0;
};

Counters read_counters(Db& db)
{
    const QVariantMap r = db.rows("select cash_bill_no, vno from sequences").front();
    return {r.value("cash_bill_no").toLongLong(), r.value("vno").toLongLong()};
}

// The batches sold from: the year's best stocked, one a product.
std::vector<billing::SaleEntry> stocked_entries(Db& db, const QDate& day)
{
    std::vector<billing::SaleEntry> out;
    for (const QVariantMap& r : db.rows(
             "select distinct on (i.mcode) i.code, i.mcode, i.batch, i.exp_dt, i.a_sqty, i.mrp_in, i.rate, "
             "i.tax_rate, i.p_rate, m.packing from inventory i join medicines m on m.mcode = i.mcode "
             "where i.a_sqty >= 50 and coalesce(i.saved_entry, 0) = 0 order by i.mcode, i.a_sqty desc "
             "limit 400")) {
        out.push_back(sale_entry_of(r, day));
    }
    if (out.size() < 10)
        throw std::runtime_error("the generated year holds too few batches in stock for the workstations");
    return out;
}

// Whether the workstations' commits wait for the disk (the program's own
// server's way, and the default).
bool flushing()
{
    return qEnvironmentVariable("TARVO_BENCH_WS_FLUSH", "1") != "0";
}

// A failed bill is named on the console, so a run's failures can be told
// apart: a batch sold out by the other workstations is a shop's own case.
void note_failure(int user, const char* step, const QString& why)
{
    std::fprintf(stderr, "workstation %d: %s failed: %s\n", user, step, qPrintable(why));
}

// The CPU seconds this process has used, every thread's.
double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The machine's CPU time since it started, in clock ticks: busy (every
// state but idle and waiting for the disk) and in all.
struct MachineTicks {
    double busy = 0;
    double all = 0;
};

MachineTicks machine_ticks()
{
    QFile f("/proc/stat");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // "cpu  user nice system idle iowait irq softirq steal ..."
    const QList<QByteArray> fields = f.readLine().simplified().split(' ');
    MachineTicks t;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const double v = fields[i].toDouble();
        t.all += v;
        if (i != 4 && i != 5)
            t.busy += v;
    }
    return t;
}

// The CPU seconds a server session has used, read from the process of its
// backend where the server runs on this machine (a process named
// "postgres"); none elsewhere.
std::optional<double> session_cpu_seconds(qlonglong pid)
{
    QFile comm(QString("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "postgres")
        return std::nullopt;
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (comm) state ppid ... utime stime ...": utime and stime are the
    // 12th and 13th fields after the name.
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).simplified().split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// One workstation's bills a second in this run, once measured, and for
// each core its server session took.
double one_per_second = 0;
double one_per_server_core = 0;

struct Run {
    std::vector<double> save_us;
    std::vector<double> bill_us;
    std::vector<long> bill_nos;
    long failures = 0;
    double seconds = 0;
    // The workstations' server sessions' CPU seconds while they sold; none
    // where one of them could not be read.
    std::optional<double> server_seconds = 0.0;
};

// One workstation: its own session and user, selling bills one after
// another until `until` (given once every workstation is ready). Before it,
// the session sells one bill untimed, as a counter's session has before the
// hour measured: the first bill of a session is the server's first reading
// of the bills' plans, triggers and code into it (50–115 ms its first ADD
// and 30–80 its SAVE's stamp with eight starting at once), a log-on's cost
// and not one of selling at once. That bill's number goes into `first`.
void sell(const ConnParams& params, int user, const std::vector<billing::SaleEntry>& entries, std::latch& ready,
          std::shared_future<Clock::time_point> until, Run& run, Run& first, std::mutex& lock)
{
    Db db = Db::open(params);
    db.run_sql(flushing() ? "set synchronous_commit = on" : "set synchronous_commit = off");
    const qlonglong backend = db.scalar("select pg_backend_pid()").toLongLong();
    const billing::SaleBillMember& m = billing::cashbill_member();
    std::vector<double> saves, bills;
    std::vector<long> numbers, first_numbers;
    long failures = 0;
    unsigned next = unsigned(user) * 7919u;
    QString why;
    // One bill: its number, or 0 when a line or the SAVE failed.
    const auto sell_bill = [&](double& save_us, double& bill_us) -> long {
        billing::SaveRequest r;
        r.slot = 1;
        r.user_id = user;
        const auto t0 = Clock::now();
        bool added = true;
        for (int k = 0; k < 10 && added; ++k) {
            next = next * 1103515245u + 12345u;
            billing::SaleEntry e = entries[(next >> 8) % entries.size()];
            const billing::LineWrite w = billing::write_sale_line(db, m, e, billing::plan_sale_line(m, e), user);
            added = w.ok;
            if (w.ok)
                r.line_codes.push_back(w.code);
            else
                why = w.short_of_stock ? QStringLiteral("a batch short of stock") : w.reason;
        }
        if (!added) {
            ++failures;
            note_failure(user, "line", why);
            if (!r.line_codes.empty())
                db.run_sql("delete from bills where modify = ? and instance = 1 and cash_no = 0", {user});
            return 0;
        }
        billing::SaveParty p;
        p.adr1 = "WORKSTATION " + QString::number(user);
        r.stamp = billing::stamp_values(p, entries.front().bill_date);
        const auto t1 = Clock::now();
        const billing::SaveOutcome o = billing::save_bill(db, m, r);
        const auto t2 = Clock::now();
        if (!o.ok) {
            ++failures;
            note_failure(user, "save", o.refusal ? o.refusal->prompt : QStringLiteral("refused"));
            db.run_sql("delete from bills where modify = ? and instance = 1 and cash_no = 0", {user});
            return 0;
        }
        save_us = std::chrono::duration<double, std::micro>(t2 - t1).count();
        bill_us = std::chrono::duration<double, std::micro>(t2 - t0).count();
        return o.bill.bill_no;
    };
    double save_us = 0, bill_us = 0;
    if (const long n = sell_bill(save_us, bill_us))
        first_numbers.push_back(n);
    failures = 0;
    ready.count_down();
    const Clock::time_point end = until.get();
    const std::optional<double> server_start = session_cpu_seconds(backend);
    while (Clock::now() < end) {
        if (const long n = sell_bill(save_us, bill_us)) {
            saves.push_back(save_us);
            bills.push_back(bill_us);
            numbers.push_back(n);
        }
    }
    const std::optional<double> server_end = session_cpu_seconds(backend);
    const std::lock_guard<std::mutex> g(lock);
    if (run.server_seconds && server_start && server_end)
        *run.server_seconds += *server_end - *server_start;
    else
        run.server_seconds.reset();
    run.save_us.insert(run.save_us.end(), saves.begin(), saves.end());
    run.bill_us.insert(run.bill_us.end(), bills.begin(), bills.end());
    run.bill_nos.insert(run.bill_nos.end(), numbers.begin(), numbers.end());
    run.failures += failures;
    first.bill_nos.insert(first.bill_nos.end(), first_numbers.begin(), first_numbers.end());
}

// Starts n workstations selling with `sell` and waits for them: the time
// counts from when every session has sold its first bill, after `at_start`.
Clock::time_point sell_at_once(int n, const std::vector<billing::SaleEntry>& entries, double seconds, Run& run,
                               Run& first, std::mutex& lock, const std::function<void()>& at_start)
{
    std::latch ready(n);
    std::promise<Clock::time_point> until;
    const std::shared_future<Clock::time_point> go = until.get_future().share();
    std::vector<std::thread> threads;
    for (int w = 0; w < n; ++w)
        threads.emplace_back(sell, env().params, 900 + w, std::cref(entries), std::ref(ready), go, std::ref(run),
                             std::ref(first), std::ref(lock));
    ready.wait();
    at_start();
    const Clock::time_point start = Clock::now();
    until.set_value(start + std::chrono::milliseconds(qint64(seconds * 1000)));
    for (std::thread& t : threads) t.join();
    return start;
}

// What the workstations' sessions were doing, sampled on a connection of
// its own every 10 ms while they sell: running (`CPU`), or the wait the
// server names (`Lock:transactionid` a row another transaction holds,
// named by the table of the row when the waiter holds its tuple lock;
// `IO:WALSync` the disk's flush). Shares of the samples of sessions at
// work; a session waiting for its workstation's next statement is not at
// work.
class WaitSampler {
public:
    explicit WaitSampler(const ConnParams& params)
        : thread_([this, params] { sample(params); })
    {
    }
    ~WaitSampler() { stop(); }

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // "CPU 44%, Lock:transactionid on inventory 23%, …", largest first.
    std::string shares() const
    {
        std::vector<std::pair<long, std::string>> by_count;
        long all = 0;
        for (const auto& [what, n] : counts_) {
            by_count.emplace_back(n, what);
            all += n;
        }
        std::sort(by_count.rbegin(), by_count.rend());
        std::string out;
        for (const auto& [n, what] : by_count) {
            if (100.0 * double(n) / double(all) < 0.5)
                continue;
            char share[32];
            std::snprintf(share, sizeof share, " %.0f%%", 100.0 * double(n) / double(all));
            out += (out.empty() ? "" : ", ") + what + share;
        }
        return all == 0 ? std::string("no session seen at work") : out;
    }

private:
    void sample(const ConnParams& params)
    {
        try {
            Db db = Db::open(params);
            while (!stopping_) {
                for (const QVariantMap& r : db.rows(
                         "select coalesce(a.wait_event_type || ':' || a.wait_event, 'CPU') as what, "
                         "(select l.relation::regclass::text from pg_locks l where l.pid = a.pid and "
                         "l.locktype = 'tuple' and l.granted limit 1) as row_of "
                         "from pg_stat_activity a where a.datname = current_database() and "
                         "a.pid <> pg_backend_pid() and a.backend_type = 'client backend' and a.state = 'active'")) {
                    std::string what = r.value("what").toString().toStdString();
                    if (what == "Lock:transactionid" && !r.value("row_of").isNull())
                        what += " on " + r.value("row_of").toString().toStdString();
                    ++counts_[what];
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } catch (const DbError& e) {
            std::fprintf(stderr, "the waits could not be sampled: %s\n", qPrintable(e.message()));
        }
    }

    std::atomic<bool> stopping_{false};
    std::map<std::string, long> counts_;
    std::thread thread_;
};

// Disk flushes on for the figure, when the bench's role may set them (a
// data file of one's own, TARVO_BENCH_DATABASE, keeps its server's).
void set_flush(Db& db, bool on)
{
    try {
        db.run_sql(on ? "alter system set fsync = on" : "alter system reset fsync");
        db.scalar("select pg_reload_conf()");
        // The server's processes read the file at their next command.
        db.scalar("select pg_sleep(0.2)");
    } catch (const DbError& e) {
        if (on)
            std::fprintf(stderr, "the server's flushes stay as set: %s\n", qPrintable(e.message()));
    }
}

}  // namespace

void register_workstations()
{
    for (const int n : {1, 4, 8, 16}) {
        const std::string name = "workstations/" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(), [n, name](benchmark::State& st) {
            for (auto _ : st) {
                Db& db = env().db;
                const double seconds = std::max(1.0, qEnvironmentVariable("TARVO_BENCH_WS_SECONDS", "8").toDouble());
                const QDate day = db.scalar("select dt2 from super limit 1").toDate();
                const std::vector<billing::SaleEntry> entries = stocked_entries(db, day);
                const Counters before = read_counters(db);
                if (flushing())
                    set_flush(db, true);
                std::mutex lock;
                // Two seconds of selling first, untimed, by eight
                // workstations or more: on a copy of a data file made for
                // the run (TARVO_BENCH_DATABASE) none of the pages the
                // bills read and write are in the server's buffers, and the
                // figure measured first would read them from disk (one
                // workstation alone sells too few bills in that time to
                // reach them).
                Run warm;
                sell_at_once(std::max(n, 8), entries, 2.0, warm, warm, lock, [] {});
                Run run;
                Run first;
                double cpu_start = 0;
                MachineTicks machine_start;
                std::optional<WaitSampler> waits;
                const Clock::time_point start = sell_at_once(n, entries, seconds, run, first, lock, [&] {
                    cpu_start = process_cpu_seconds();
                    machine_start = machine_ticks();
                    waits.emplace(env().params);
                });
                run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                const double client_cores = (process_cpu_seconds() - cpu_start) / run.seconds;
                const MachineTicks machine_end = machine_ticks();
                waits->stop();
                if (flushing())
                    set_flush(db, false);

                // Numbers without gaps, each bill whole: then taken back.
                // Only the numbers the workstations took are theirs: other
                // figures' rows may stand far above the counter.
                const qlonglong saved = qlonglong(run.bill_nos.size());
                const qlonglong numbered =
                    saved + qlonglong(warm.bill_nos.size()) + qlonglong(first.bill_nos.size());
                const Counters after = read_counters(db);
                const QVariantList taken = {before.cash_bill_no, after.cash_bill_no};
                const qlonglong lines =
                    db.scalar("select count(*) from bills where op = 2 and cash_no >= ? and cash_no < ? and "
                              "modify = 0",
                              taken)
                        .toLongLong();
                db.run_sql("delete from bills where op = 2 and cash_no >= ? and cash_no < ?", taken);
                db.run_sql("update sequences set cash_bill_no = ?, vno = ? where cash_bill_no = ? and vno = ?",
                           {before.cash_bill_no, before.vno, after.cash_bill_no, after.vno});
                if (after.cash_bill_no - before.cash_bill_no != numbered || lines != numbered * 10) {
                    const std::string why = std::to_string(numbered) + " bills saved, the numbers ran " +
                                            std::to_string(after.cash_bill_no - before.cash_bill_no) + ", " +
                                            std::to_string(lines) + " lines";
                    fail_figure(name, why);
                    st.SkipWithError(why.c_str());
                    return;
                }

                record_figure(name + "_save", Floor::insert, run.save_us);
                record_figure(name + "_bill", Floor::insert, run.bill_us);
                const double per_second = double(saved) / run.seconds;
                st.counters["bills_per_s"] = per_second;
                st.counters["failures"] = double(run.failures);
                std::fprintf(stderr, "%s: %lld bills in %.1f s, %.1f bills/s, %ld failed\n", name.c_str(), saved,
                             run.seconds, per_second, run.failures);
                std::fprintf(stderr, "%s: waits %s\n", name.c_str(), waits->shares().c_str());
                const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
                st.counters["client_cores"] = client_cores;
                std::fprintf(stderr, "%s: the workstations' threads took %.2f of the %u cores, %.2f left\n",
                             name.c_str(), client_cores, cores, double(cores) - client_cores);
                if (machine_end.all > machine_start.all) {
                    const double busy = double(cores) * (machine_end.busy - machine_start.busy) /
                                        (machine_end.all - machine_start.all);
                    st.counters["machine_cores"] = busy;
                    std::fprintf(stderr, "%s: the machine was busy on %.2f of its %u cores\n", name.c_str(), busy,
                                 cores);
                }
                const double server_cores = run.server_seconds.value_or(0) / run.seconds;
                if (server_cores > 0) {
                    st.counters["server_cores"] = server_cores;
                    std::fprintf(stderr, "%s: the workstations' server sessions took %.2f cores, %.1f bills a "
                                 "second for each\n",
                                 name.c_str(), server_cores, per_second / server_cores);
                }
                if (n == 1) {
                    one_per_second = per_second;
                    one_per_server_core = server_cores > 0 ? per_second / server_cores : 0;
                } else if (one_per_second > 0) {
                    std::fprintf(stderr, "%s: %.2f times one workstation's bills a second\n", name.c_str(),
                                 per_second / one_per_second);
                    if (server_cores > 0 && one_per_server_core > 0)
                        std::fprintf(stderr, "%s: %.2f times one workstation's bills for each core of its "
                                     "server session\n",
                                     name.c_str(), per_second / server_cores / one_per_server_core);
                }
                note_line(name + ": " + std::to_string(saved) + " bills, " + std::to_string(per_second) +
                          " bills/s, " + std::to_string(run.failures) + " failed; at work: " + waits->shares());
            }
        })->Iterations(1)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace tarvo::bench
