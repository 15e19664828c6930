#include "measure.h"

#include "core/datafile.h"
#include "core/dates.h"
#include "data_check/data_file_check.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QDate>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <signal.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace tarvo::bench {

namespace {

Env* the_env = nullptr;
QString server_dir;
// The copy of the data file named by TARVO_BENCH_DATABASE that the figures
// are measured on, and the server's superuser's log-on that made it.
QString copy_name;
ConnParams copy_maker;
// The postmaster of the bench's own server, for a signal's handler.
volatile pid_t own_postmaster = 0;

struct Figure {
    std::string name;
    Floor floor = Floor::select;
    bool is_floor = false;
    int calls = 0;
    double median_us = 0;
    double p99_us = 0;
    double peak_mb = 0;  // the program's peak resident size during the figure's calls
};

std::vector<Figure> figures;  // in the order they ran
std::vector<std::string> failures;  // each figure that failed, with why
// What the checker said of the data file before the figures, when the run
// is to leave it as it found it (TARVO_BENCH_CHECK=1).
std::optional<QStringList> problems_before;
// The document numbers' counters as the figures found them.
QVariantMap numbers_at_start;

QStringList problems_of(Db& db)
{
    QStringList out;
    for (const check::Problem& p : check::check_data_file(db)) out << p.kind + ": " + p.detail;
    return out;
}
std::vector<std::function<void()>> tear_down_steps;
std::map<Floor, double> floor_median_us;
std::map<Floor, Measured> floor_defs;

const char* floor_label(Floor f) { return f == Floor::insert ? "insert transaction" : "indexed select"; }

double env_number(const char* name, double fallback)
{
    bool ok = false;
    const double v = qEnvironmentVariable(name).toDouble(&ok);
    return ok ? v : fallback;
}

struct Stats {
    double median = 0;
    double p99 = 0;
};

Stats stats_of(std::vector<double> us)
{
    Stats s;
    if (us.empty())
        return s;
    std::sort(us.begin(), us.end());
    const size_t n = us.size();
    s.median = n % 2 ? us[n / 2] : (us[n / 2 - 1] + us[n / 2]) / 2;
    // The smallest value that 99 % of the calls do not exceed.
    const size_t k = size_t(std::ceil(0.99 * double(n)));
    s.p99 = us[std::min(n, std::max<size_t>(k, 1)) - 1];
    return s;
}

// The gapless document numbers (the checker's), each with the documents
// that hold one of the numbers a call took. Rows a figure writes past the
// screens under numbers far above the counter (a day of vouchers' bills)
// are not the counter's and do not count.
const struct {
    const char* counter;
    const char* holders;  // `?` the number the counter stood at, then stands at
} document_numbers[] = {
    {"cash_bill_no", "select 1 from bills where op = 2 and cash_no >= ? and cash_no < ?"},
    {"counter_bill_no", "select 1 from bills where op = 1 and counter_no >= ? and counter_no < ?"},
    {"credit_bill_no", "select 1 from bills where op = 3 and credit_no >= ? and credit_no < ?"},
    {"debit_note_no", "select 1 from bills where op = 10 and debit_no >= ? and debit_no < ?"},
    {"cr_note_no", "select 1 from inventory where op = 2 and cr_note_no >= ? and cr_note_no < ?"},
};

QVariantMap document_counters(Db& db)
{
    return db.rows("select cash_bill_no, counter_bill_no, credit_bill_no, debit_note_no, cr_note_no from sequences")
        .at(0);
}

// The numbers a call took for documents its untimed step took back again
// are given back, so that the numbers stay without gaps: a counter goes back
// to where it stood only when no document holds a number from there on.
void give_back_numbers(Db& db, const QVariantMap& before)
{
    const QVariantMap now = document_counters(db);
    for (const auto& n : document_numbers) {
        const QVariant was = before.value(n.counter);
        const QVariant is = now.value(n.counter);
        if (is.toLongLong() <= was.toLongLong())
            continue;  // none taken: nothing to ask (a floor's call, a report's)
        if (!db.scalar(QString(n.holders) + " limit 1", {was, is}).isValid())
            db.run_sql(QString("update sequences set %1 = ? where %1 = ?").arg(n.counter), {was, is});
    }
}

// One call timed on its own; the untimed steps around it stay outside.
double timed_call(const Measured& m, Db& db, long i)
{
    const QVariantMap numbers = document_counters(db);
    if (m.before)
        m.before(db, i);
    const auto t0 = std::chrono::steady_clock::now();
    m.call(db, i);
    const auto t1 = std::chrono::steady_clock::now();
    if (m.after)
        m.after(db, i);
    give_back_numbers(db, numbers);
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// The peak resident size is the kernel's high-water mark of the process,
// set back to the present size before each figure, so that a figure's peak
// is its own and not that of a figure before it.
void reset_peak_resident()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peak_resident_mb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6)).simplified().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void record(const Measured& m, bool is_floor, const Stats& s, int calls, double peak_mb = 0)
{
    Figure f{m.name, m.floor, is_floor, calls, s.median, s.p99, peak_mb};
    auto it = std::find_if(figures.begin(), figures.end(), [&](const Figure& g) { return g.name == m.name; });
    if (it == figures.end())
        figures.push_back(f);
    else
        *it = f;
    if (is_floor)
        floor_median_us[m.floor] = s.median;
}

// A floor not measured in this run (left out by a filter) is measured here,
// on the same connection, before the figure that needs it.
double floor_median(Floor f)
{
    if (auto it = floor_median_us.find(f); it != floor_median_us.end())
        return it->second;
    const Measured& m = floor_defs.at(f);
    std::vector<double> us;
    for (long i = 0; i < m.calls; ++i)
        us.push_back(timed_call(m, env().db, i));
    record(m, true, stats_of(us), m.calls);
    return floor_median_us.at(f);
}

void run_measured(benchmark::State& st, const Measured& m, bool is_floor)
{
    std::vector<double> us;
    us.reserve(size_t(m.calls));
    long i = 0;
    reset_peak_resident();
    try {
        for (auto _ : st) {
            const double t = timed_call(m, env().db, i++);
            st.SetIterationTime(t / 1e6);
            us.push_back(t);
        }
    } catch (const DbError& e) {
        const std::string why = ("database error " + e.sqlstate() + ": " + e.message()).toStdString();
        failures.push_back(m.name + ": " + why);
        st.SkipWithError(why.c_str());
        return;
    } catch (const std::exception& e) {
        failures.push_back(m.name + ": " + e.what());
        st.SkipWithError(e.what());
        return;
    }
    const Stats s = stats_of(us);
    const double peak = peak_resident_mb();
    record(m, is_floor, s, int(us.size()), peak);
    st.counters["median_us"] = s.median;
    st.counters["peak_mb"] = peak;
    st.counters["p99_us"] = s.p99;
    if (!is_floor) {
        const double fl = floor_median(m.floor);
        if (fl > 0)
            st.counters["x_floor"] = s.median / fl;
    }
}

void register_one(Measured m, bool is_floor)
{
    const std::string name = m.name;
    // TARVO_BENCH_CALLS caps the calls of a figure (not of a floor), for a
    // run of the year's long reports that must end within the hour.
    const double cap = env_number("TARVO_BENCH_CALLS", 0);
    if (!is_floor && cap >= 1 && m.calls > int(cap))
        m.calls = int(cap);
    const int calls = m.calls;
    benchmark::RegisterBenchmark(name.c_str(),
                                 [m = std::move(m), is_floor](benchmark::State& st) { run_measured(st, m, is_floor); })
        ->Iterations(calls)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

std::string machine_memory()
{
    QFile f("/proc/meminfo");
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    const QString first = QString::fromLatin1(f.readLine()).simplified();  // "MemTotal: 24567890 kB"
    const QStringList parts = first.split(' ');
    if (parts.size() < 2)
        return "unknown";
    return QString::number(parts[1].toDouble() / 1024 / 1024, 'f', 1).toStdString() + " GiB";
}

}  // namespace

Env& env()
{
    // A group asking for the data file while its figures are only being
    // listed reads it too early: at registration instead of in a call.
    if (!the_env)
        throw std::logic_error("the data file is asked for before it is set up");
    return *the_env;
}

Workstation::Workstation()
{
    msg.set_lenient(true);
    state.msg = &msg;
    state.conn = Db::open(env().params);
    state.cur_user_id = 1;
}

void show_active(QWidget* form, const std::string& what)
{
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form))
        throw std::runtime_error(what + " never became active");
}

namespace {

// A data file `tarvo-gen` filled before (or a shop's own), on a server of
// one's own: several runs (before and after a change) measure the same year
// without making it again. The figures write, so they are measured on a
// copy of it, made by the server from the data file while nobody is in it
// and made the program's own (its roles of its own name); the copy and its
// roles go at the tear-down. The data file itself is only read as the
// copy's template: a data file in use cannot be copied, and the run stops.
// The server copies the data file's files as they are: a copy through its
// log wrote the whole file twice (into the log, then in place) and took two
// and a half times as long (18 s against 7 for four times the year).
void use_generated_file(Env& e)
{
    ConnParams server;
    server.host = qEnvironmentVariable("TARVO_BENCH_HOST", "127.0.0.1");
    server.port = int(env_number("TARVO_BENCH_PORT", 5432));
    server.user = qEnvironmentVariable("TARVO_BENCH_USER");
    server.password = qEnvironmentVariable("PGPASSWORD");
    server.database = "postgres";
    const QString source = qEnvironmentVariable("TARVO_BENCH_DATABASE");
    // Every figure, the log-on's too, goes to this server.
    e.server.port = server.port;
    e.server.user = server.user;
    e.server.password = server.password;
    {
        Db admin = Db::open(server);
        const QString copy = QString("tarvo_bench_copy_%1").arg(QCoreApplication::applicationPid());
        try {
            admin.run_sql("create database " + quote_identifier(copy) + " template " +
                          quote_identifier(source) + " strategy file_copy");
        } catch (const DbError& e) {
            throw std::runtime_error(("the data file " + source + " cannot be copied for the figures, which "
                                      "never write in it (nobody may be connected to it while it is copied): " +
                                      e.message())
                                         .toStdString());
        }
        copy_name = copy;
        copy_maker = server;
    }
    DataFileServer files;
    files.superuser = server;
    files.owner_secret = "the bench's owners' secret";
    // The copy is current when made: a copy of a data file this version
    // made its own (tarvo-gen's, secured as it was made) keeps its kept
    // figures unchecked, which took one and a half to two minutes a copy
    // of the year.
    Securing copied;
    copied.copy_of = source;
    secure_data_file(files, copy_name, copied);
    e.params = server;
    e.params.database = copy_name;
    e.db = Db::open(e.params);
    const QVariantMap year = e.db.rows("select dt1, dt2 from super").at(0);
    e.summary.dt1 = year.value("dt1").toDate();
    e.summary.dt2 = year.value("dt2").toDate();
    // What the figures take in turn, as the generator numbered them: the
    // suppliers' and the customers' accounts, each a run of codes from the
    // first, and the last day of the purchases.
    const auto run_of_codes = [&e](const char* groups, long& first) {
        std::vector<long> codes;
        for (const QVariantMap& r : e.db.rows(QString("select a.code from ledger_acts a join ledger_grps g "
                                                      "on a.type = g.code where %1 order by a.code")
                                                  .arg(groups)))
            codes.push_back(long(r.value("code").toLongLong()));
        first = codes.empty() ? 0 : codes.front();
        long long n = 0;
        while (size_t(n) < codes.size() && codes[size_t(n)] == first + n)
            ++n;
        return n;
    };
    e.summary.suppliers = run_of_codes("g.parent = 23", e.summary.first_supplier);
    e.summary.customers = run_of_codes("a.type = 24", e.summary.first_customer);
    if (e.summary.suppliers == 0 || e.summary.customers == 0)
        throw std::runtime_error("the data file has no suppliers or no customers' accounts to take in turn");
    e.summary.last_purchase_day =
        e.db.scalar("select coalesce(max(vdate), (select dt2 from super)) from inventory where op = 3").toDate();
    e.db.run_sql(
        "create table if not exists bench_floor (id serial primary key, v integer, at timestamp default "
        "now())");
    for (Recordset rs = e.db.open_query("select mname, mcode from medicines where discontinue = 0"
                                        " order by md5(mcode::text) limit 1000");
         !rs.eof(); rs.move_next()) {
        e.names.push_back(rs.text("mname"));
        e.mcodes.push_back(long(rs.integer("mcode")));
    }
    if (env_number("TARVO_BENCH_CHECK", 0) == 1)
        problems_before = problems_of(e.db);
    numbers_at_start = document_counters(e.db);
    benchmark::AddCustomContext("data_file", source.toStdString() + " (generated before; measured on a copy)");
    benchmark::AddCustomContext("memory", machine_memory());
}

}  // namespace

void set_up()
{
    the_env = new Env;
    Env& e = *the_env;
    const double scale = env_number("TARVO_BENCH_SCALE", 1.0);
    if (!(scale > 0 && scale <= 10))
        throw std::invalid_argument("TARVO_BENCH_SCALE takes a number above 0 and at most 10");
    e.sizes = gen::Sizes{}.scaled(scale);
    e.sizes.seed = (long long)env_number("TARVO_BENCH_SEED", 1);

    if (!qEnvironmentVariable("TARVO_BENCH_DATABASE").isEmpty()) {
        use_generated_file(e);
        return;
    }

    server_dir = QString("/tmp/tarvo-bench-%1").arg(QCoreApplication::applicationPid());
    std::fprintf(stderr, "starting a throwaway server in %s\n", qPrintable(server_dir));
    e.server = test::start_harness_server(server_dir);
    {
        QFile pid(server_dir + "/data/postmaster.pid");
        if (pid.open(QIODevice::ReadOnly))
            own_postmaster = pid_t(pid.readLine().trimmed().toLong());
    }

    ConnParams admin;
    admin.port = e.server.port;
    admin.user = e.server.user;
    admin.password = e.server.password;
    admin.database = "postgres";
    Db admin_db = Db::open(admin);
    DataFileInfo info;
    info.co_name = "BENCH PHARMACY";
    std::tie(info.dt1, info.dt2) = financial_year_of(QDate::currentDate());
    admin_db.close();
    DataFileServer server;
    server.superuser = admin;
    server.owner_secret = "the bench's owners' secret";
    create_data_file(server, "tarvo_bench", info);

    e.params = admin;
    e.params.database = "tarvo_bench";
    e.db = Db::open(e.params);
    std::fprintf(stderr, "generating the data file (%d products, %d purchase bills, %d sale bills)\n",
                 e.sizes.products, e.sizes.bills, e.sizes.sale_bills);
    e.summary = gen::generate_year(e.db, e.sizes);

    // The insert floor's own table: a key and two columns, as small a write
    // as a transaction can make.
    e.db.run_sql("create table bench_floor (id serial primary key, v integer, at timestamp default now())");

    for (Recordset rs = e.db.open_query("select mname, mcode from medicines where discontinue = 0"
                                        " order by md5(mcode::text) limit 1000");
         !rs.eof(); rs.move_next()) {
        e.names.push_back(rs.text("mname"));
        e.mcodes.push_back(long(rs.integer("mcode")));
    }

    if (env_number("TARVO_BENCH_CHECK", 0) == 1)
        problems_before = problems_of(e.db);
    numbers_at_start = document_counters(e.db);

    const gen::Summary& s = e.summary;
    std::ostringstream sizes;
    sizes << s.products << " products, " << s.manufacturers << " manufacturers, " << s.suppliers << " suppliers, "
          << s.customers << " regular customers, " << s.bills << " purchase bills, " << s.lines
          << " purchase lines, " << s.sale_bills << " cash and counter bills with " << s.sale_lines
          << " lines (seed " << e.sizes.seed << ")";
    benchmark::AddCustomContext("data_file", sizes.str());
    std::ostringstream took;
    took << std::fixed << std::setprecision(1) << s.seconds << " s";
    benchmark::AddCustomContext("generated_in", took.str());
    benchmark::AddCustomContext("memory", machine_memory());
}

void tear_down()
{
    while (!tear_down_steps.empty()) {
        const std::function<void()> step = std::move(tear_down_steps.back());
        tear_down_steps.pop_back();
        step();
    }
    // Every figure and every group's tear-down step taken back what it
    // wrote: the checker finds nothing it did not find before the figures.
    if (the_env && !numbers_at_start.isEmpty())
        give_back_numbers(the_env->db, numbers_at_start);
    if (the_env && problems_before) {
        for (const QString& p : problems_of(the_env->db))
            if (!problems_before->contains(p))
                failures.push_back("the data file is left with " + p.toStdString());
        problems_before.reset();
    }
    if (the_env) {
        the_env->db.close();
        delete the_env;
        the_env = nullptr;
    }
    if (!copy_name.isEmpty()) {
        Db admin = Db::open(copy_maker);
        admin.run_sql("drop database if exists " + quote_identifier(copy_name) + " with (force)");
        drop_data_file_roles(admin, copy_name);
        copy_name.clear();
    }
    if (!server_dir.isEmpty()) {
        own_postmaster = 0;
        test::stop_harness_server(server_dir);
        QDir(server_dir).removeRecursively();
        server_dir.clear();
    }
}

void stop_own_server_at_signal(int signal)
{
    // Only what a handler may do: the postmaster told to shut down fast,
    // then the signal taken as it would have been.
    if (own_postmaster > 0)
        ::kill(own_postmaster, SIGINT);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void add_measured(Measured m) { register_one(std::move(m), false); }

namespace {
std::vector<std::string> notes;
}

void record_figure(const std::string& name, Floor floor, const std::vector<double>& us)
{
    Measured m;
    m.name = name;
    m.floor = floor;
    record(m, false, stats_of(us), int(us.size()), peak_resident_mb());
}

void note_line(const std::string& line) { notes.push_back(line); }


void fail_figure(const std::string& name, const std::string& why) { failures.push_back(name + ": " + why); }

const std::vector<std::string>& failed_figures() { return failures; }

QString taken_row_keys(Db& db, const QString& counter, int n)
{
    QStringList keys;
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        keys.clear();
        for (int k = 0; k < n; ++k) keys << QString::number(take_row_key(d, counter));
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    return "{" + keys.join(',') + "}";
}

void at_tear_down(std::function<void()> step) { tear_down_steps.push_back(std::move(step)); }

void register_floors()
{
    Measured insert;
    insert.name = "floor/insert_transaction";
    insert.floor = Floor::insert;
    insert.calls = 2000;
    // begin, one bound insert, commit: what the smallest save does.
    insert.call = [](Db& db, long i) {
        const TxOutcome tx = run_in_transaction(db, retry_limit_once, [i](Db& d) {
            d.run_sql("insert into bench_floor (v) values (?)", {qlonglong(i)});
        });
        if (!tx.ok)
            throw DbError(tx.sqlstate, tx.message);
    };

    Measured select;
    select.name = "floor/indexed_select";
    select.floor = Floor::select;
    select.calls = 2000;
    select.call = [](Db& db, long i) {
        const auto& codes = env().mcodes;
        benchmark::DoNotOptimize(
            db.scalar("select mname from medicines where mcode = ?", {qlonglong(codes[size_t(i) % codes.size()])}));
    };

    floor_defs[Floor::insert] = insert;
    floor_defs[Floor::select] = select;
    register_one(insert, true);
    register_one(select, true);
}

void print_summary(std::ostream& out)
{
    const auto ms = [](double us) {
        std::ostringstream s;
        s << std::fixed << std::setprecision(3) << us / 1000.0;
        return s.str();
    };
    out << "\n| Measure | Calls | Median (ms) | 99th percentile (ms) | Peak resident (MB) | Beside | Median "
           "/ floor |\n"
        << "|---|---:|---:|---:|---:|---|---:|\n";
    // The floors first, also when one was measured late for a filtered run.
    std::vector<Figure> rows = figures;
    std::stable_partition(rows.begin(), rows.end(), [](const Figure& f) { return f.is_floor; });
    for (const Figure& f : rows) {
        out << "| " << f.name << " | " << f.calls << " | " << ms(f.median_us) << " | " << ms(f.p99_us)
            << " | " << std::fixed << std::setprecision(0) << f.peak_mb << " | ";
        if (f.is_floor) {
            out << "(floor) | 1.0 |\n";
            continue;
        }
        out << floor_label(f.floor) << " | ";
        const auto it = floor_median_us.find(f.floor);
        if (it != floor_median_us.end() && it->second > 0) {
            std::ostringstream r;
            r << std::fixed << std::setprecision(1) << f.median_us / it->second;
            out << r.str();
        } else {
            out << "-";
        }
        out << " |\n";
    }
    if (!notes.empty())
        out << "\n";
    for (const std::string& n : notes) out << "- " << n << "\n";
}

}  // namespace tarvo::bench
