/*
 * Plays a table of steps over several database sessions, in order, and holds each step against its
 * expected end or lock wait. run_steps builds a Run, which gives each session a Worker. A Worker
 * opens its connection on a thread of its own and runs its steps there, so one step can stay
 * blocked while the table goes on with other sessions. The calling thread reads the server's
 * activity through the watcher connection to see who waits for whom. A session over a Db that is
 * already open has no thread, and its steps run on the calling thread.
 */
#include "support/sessions.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvo::test {

// Changes a copy and keeps the wait: blocks("A").then_fails("55P03") must first block behind A,
// then end with 55P03.
Expect Expect::then_fails(const QString& sqlstate) const
{
    Expect e = *this;
    e.fails_with = sqlstate;
    return e;
}

Expect returns()
{
    return {};
}
Expect fails(const QString& sqlstate)
{
    return returns().then_fails(sqlstate);
}
Expect blocks(const QString& behind)
{
    Expect e;
    e.wait = Expect::Wait::must;
    e.behind = behind;
    return e;
}

Expect returns_or_blocks()
{
    Expect e;
    e.wait = Expect::Wait::may;
    return e;
}

Session on(const QString& name, const ConnParams& params)
{
    // The parameters are copied into the lambda because it runs later, on the session's own
    // thread.
    return on(name, [params] { return Db::open(params); });
}

Session on(const QString& name, std::function<Db()> open)
{
    Session s;
    s.name = name;
    s.open = std::move(open);
    return s;
}

// Taken by value, so the changed lock timeout stays with this session and the caller's parameters
// are untouched.
Session racing(const QString& name, ConnParams params)
{
    params.lock_timeout_ms = 0;
    return on(name, params);
}

Session beside(const QString& name, Db& held)
{
    Session s;
    s.name = name;
    // Only the address is kept, so `held` must stay alive and open until run_steps has returned.
    s.held = &held;
    return s;
}

// The literal is made a QString here so that `what` holds the text alternative, which go() passes
// through statement().
Step::Step(QString s, const char* sql, Expect e) : session(std::move(s)), what(QString(sql)), expected(e) {}
Step::Step(QString s, QString sql, Expect e) : session(std::move(s)), what(std::move(sql)), expected(e) {}
Step::Step(QString s, Action a, Expect e) : session(std::move(s)), what(std::move(a)), expected(e) {}
Step::Step(QString s, StillBlocked b) : session(std::move(s)), what(std::move(b)) {}

namespace {

using Clock = std::chrono::steady_clock;
// How long a step may take to return or to block, and how long a blocked
// step may take to end once the table let it go: far beyond any step's own
// time on a loaded machine, short enough that a lock left out fails soon.
constexpr auto step_bound = std::chrono::seconds(30);
// The pace at which the server's activity is read while a step runs.
constexpr auto poll_pace = std::chrono::milliseconds(5);

// One session: its thread, which opens the connection and runs the steps
// handed to it one at a time.
class Worker {
public:
    explicit Worker(const Session& s) : session_(s)
    {
        if (session_.held) {
            pid_ = session_.held->backend_pid();
            return;
        }
        thread_ = std::thread([this] { serve(); });
        // Returns once the thread has tried to open, whether or not it succeeded; from then on
        // pid_ and open_failure_ no longer change and are read without the lock.
        std::unique_lock l(m_);
        cv_.wait(l, [this] { return opened_; });
    }
    ~Worker()
    {
        if (session_.held)
            return;
        {
            // Set under the lock, or the thread could test its condition just before the change,
            // miss the wake-up and leave join() waiting for good.
            std::lock_guard l(m_);
            quit_ = true;
        }
        cv_.notify_all();
        // join() also waits for a step still in progress, which is why ~Run ends blocked steps
        // before the workers are destroyed.
        thread_.join();
    }

    const Session& session() const { return session_; }
    int pid() const { return pid_; }
    const QString& open_failure() const { return open_failure_; }

    // The session's earlier step must have ended, since its result is cleared here; go() waits for
    // that first.
    void start(int row, Step::Action job, Expect expected)
    {
        {
            std::lock_guard l(m_);
            row_ = row;
            expected_ = expected;
            running_ = true;
            failed_ = false;
            sqlstate_.clear();
            message_.clear();
            if (!session_.held)
                job_ = std::move(job);
        }
        // run() takes m_ itself, so the block above has to end first. On a held Db the step has
        // ended when start() returns, so it can never be seen blocked, and a lock wait in it holds
        // up the whole table.
        if (session_.held)
            run(job, *session_.held);
        else
            cv_.notify_all();
    }
    bool running()
    {
        std::lock_guard l(m_);
        return running_;
    }
    // Waits up to `d` for the step in progress to end; true once none is.
    bool wait_done(Clock::duration d)
    {
        std::unique_lock l(m_);
        return cv_.wait_for(l, d, [this] { return !running_; });
    }
    // Read without the lock because start() alone writes these, on the same thread that reads
    // them.
    int row() const { return row_; }
    const Expect& expected() const { return expected_; }
    // How the last step ended.
    QString outcome()
    {
        std::lock_guard l(m_);
        return failed_ ? "failed with " + (sqlstate_.isEmpty() ? QString("no SQLSTATE") : sqlstate_) + " (" +
                             message_ + ")"
                       : QString("returned");
    }
    // How the last step ended, against what it must meet.
    std::optional<QString> mismatch()
    {
        std::lock_guard l(m_);
        if (!failed_ && expected_.fails_with.isEmpty())
            return std::nullopt;
        if (failed_ && sqlstate_ == expected_.fails_with)
            return std::nullopt;
        if (!failed_)
            return "returned where it should fail with " + expected_.fails_with;
        return "failed with " + (sqlstate_.isEmpty() ? QString("no SQLSTATE") : sqlstate_) + " (" + message_ +
               ")" +
               (expected_.fails_with.isEmpty() ? QString()
                                               : " where it should fail with " + expected_.fails_with);
    }

private:
    // Exceptions derived from std::exception become a result here, since one leaving the thread's
    // function would end the whole process. The outcome and running_ change under one lock, so
    // whoever sees the step ended also sees how.
    void run(const Step::Action& job, Db& db)
    {
        bool failed = false;
        QString sqlstate, message;
        try {
            job(db);
        } catch (const DbError& e) {
            failed = true;
            sqlstate = e.sqlstate();
            message = e.message();
        } catch (const std::exception& e) {
            failed = true;
            message = QString::fromUtf8(e.what());
        }
        {
            std::lock_guard l(m_);
            failed_ = failed;
            sqlstate_ = sqlstate;
            message_ = message;
            running_ = false;
        }
        cv_.notify_all();
    }

    void serve()
    {
        Db db;
        try {
            db = session_.open();
            if (db.is_open())
                pid_ = db.backend_pid();
        } catch (const DbError& e) {
            open_failure_ = e.sqlstate() + " " + e.message();
        }
        {
            std::lock_guard l(m_);
            opened_ = true;
        }
        cv_.notify_all();
        for (;;) {
            Step::Action job;
            {
                std::unique_lock l(m_);
                // A job already handed over is still run after quit_ is set; the loop ends only
                // when woken with no job.
                cv_.wait(l, [this] { return quit_ || job_; });
                if (!job_)
                    break;
                job = std::move(job_);
                // A moved-from function may still test as set, which would wake the loop again for
                // a job already taken.
                job_ = nullptr;
            }
            run(job, db);
        }
        // Closed on its own thread: a session in a transaction lets its
        // locks go here.
        db.close();
    }

    Session session_;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    bool opened_ = false, quit_ = false, running_ = false, failed_ = false;
    Step::Action job_;
    int row_ = -1;
    Expect expected_;
    QString sqlstate_, message_, open_failure_;
    int pid_ = 0;
};

// Only a text that is exactly the word, trimmed and in any letter case, goes to Db's transaction
// calls: " Commit " does, while "commit;" is sent as ordinary SQL.
Step::Action statement(const QString& sql)
{
    const QString word = sql.trimmed().toLower();
    if (word == "begin")
        return [](Db& db) { db.begin(); };
    if (word == "commit")
        return [](Db& db) { db.commit(); };
    if (word == "rollback")
        return [](Db& db) {
            if (db.in_transaction())
                db.rollback();
            else
                db.run_sql("rollback");
        };
    return [sql](Db& db) { db.run_sql(sql); };
}

class Run {
public:
    Run(Db& watcher, const std::vector<Session>& sessions) : watcher_(watcher)
    {
        // Each Worker's constructor waits for its connection, so the sessions open one after
        // another. A name given twice keeps the last session.
        for (const Session& s : sessions) workers_[s.name] = std::make_unique<Worker>(s);
    }

    ::testing::AssertionResult go(const std::vector<Step>& steps)
    {
        for (const auto& [name, w] : workers_)
            if (!w->open_failure().isEmpty())
                return fail(-1, "session " + name + " did not open: " + w->open_failure());
        for (int row = 0; row < int(steps.size()); ++row) {
            const Step& step = steps[row];
            const auto found = workers_.find(step.session);
            if (found == workers_.end())
                return fail(row, "no session " + step.session);
            Worker& w = *found->second;
            if (const auto* still = std::get_if<StillBlocked>(&step.what)) {
                // A StillBlocked row starts nothing; it looks again at the step an earlier row
                // left waiting.
                if (!w.running())
                    return fail(row,
                                "the session's step has ended (" + w.outcome() + "): nothing of it waits");
                if (!seen_blocked(w, still->behind))
                    return fail(row, "the session's step never waited" + behind_text(still->behind) +
                                         waits_text(w));
                continue;
            }
            // A session runs one step at a time, so a new row first waits for the blocked one. If
            // row 2 blocks B behind A, A's commit must be row 3 for B's row 4 to start; placed
            // after row 4 it would come too late.
            if (w.running() && !w.wait_done(step_bound))
                return fail(row,
                            "the session's step of row " + QString::number(w.row() + 1) + " never ended");
            // row() is -1 before the first step. A mismatch found here is reported under the row
            // that began the step, not the current one.
            if (w.row() >= 0)
                if (const auto m = w.mismatch())
                    return fail(w.row(), *m);
            const Step::Action job = std::holds_alternative<QString>(step.what)
                                         ? statement(std::get<QString>(step.what))
                                         : std::get<Step::Action>(step.what);
            w.start(row, job, step.expected);
            // Lock waits are not looked at here: a step that waits briefly and ends within the
            // bound is judged by its result alone.
            if (step.expected.wait == Expect::Wait::never) {
                if (!w.wait_done(step_bound))
                    return fail(row, "neither returned nor failed" + waits_text(w));
                if (const auto m = w.mismatch())
                    return fail(row, *m);
                continue;
            }
            // Leaving this loop on a lock wait keeps the step running; its result is checked at
            // the session's next row or after the last one. With Wait::may either outcome will do,
            // and an empty `behind` accepts a wait for any session.
            const auto until = Clock::now() + step_bound;
            for (;;) {
                if (w.wait_done(poll_pace)) {
                    if (step.expected.wait == Expect::Wait::must)
                        return fail(
                            row, w.outcome() + " where it should block" + behind_text(step.expected.behind));
                    if (const auto m = w.mismatch())
                        return fail(row, *m);
                    break;
                }
                if (blocked(w, step.expected.behind))
                    break;
                if (Clock::now() > until)
                    return fail(row, "neither ended nor blocked" + behind_text(step.expected.behind) +
                                         waits_text(w));
            }
        }
        // Steps still blocked after the last row get one more bound to end, so the table itself
        // must finish the transactions they wait for.
        for (const auto& [name, w] : workers_) {
            if (w->running() && !w->wait_done(step_bound))
                return fail(w->row(), "blocked, and never let go" + waits_text(*w));
            if (w->row() >= 0)
                if (const auto m = w->mismatch())
                    return fail(w->row(), *m);
        }
        return ::testing::AssertionSuccess();
    }

    // A failed run lets everything go: the idle sessions close (their
    // locks go with them), then whatever still waits is cancelled.
    ~Run()
    {
        std::vector<Worker*> stuck;
        // Erasing an idle worker joins its thread, which closes the connection and with it any
        // open transaction. A held Db is not closed here and keeps its locks.
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->second->running()) {
                stuck.push_back(it->second.get());
                ++it;
            } else {
                it = workers_.erase(it);
            }
        }
        for (Worker* w : stuck) {
            // Each stuck step gets a second to end by itself, then a cancel every second until it
            // does. A cancel that fails is ignored because the next pass tries again.
            while (!w->wait_done(std::chrono::seconds(1))) {
                try {
                    watcher_.run_sql(
                        "select pg_catalog.pg_cancel_backend(a.pid) from pg_catalog.pg_stat_activity a "
                        "where " +
                            own_backends(*w),
                        own_values(*w));
                } catch (const DbError&) {
                }
            }
        }
    }

private:
    QString own_backends(const Worker& w) const
    {
        // The parentheses keep an "or" inside waits_where from escaping the conditions joined to
        // it. The text must call pg_stat_activity `a`, as the queries here do.
        return w.session().waits_where.isEmpty() ? QString("a.pid = ?") : "(" + w.session().waits_where + ")";
    }
    QVariantList own_values(const Worker& w) const
    {
        return w.session().waits_where.isEmpty() ? QVariantList{w.pid()} : w.session().waits_values;
    }

    // One of the session's backends waits for a lock now, behind the
    // session `behind` where one is named: for a lock that session holds,
    // or queued for the same row behind an earlier waiter (a second waiter
    // for a row waits for the first waiter's tuple lock, and only through
    // it for the holder). A wait for a lock that only another waiter holds
    // (a row it wrote on its way) is not behind the session: the two would
    // go one after the other, never meet at what the session holds.
    bool blocked(const Worker& w, const QString& behind)
    {
        QVariantList values = own_values(w);
        QString sql =
            "select count(*) from pg_catalog.pg_stat_activity a where a.wait_event_type = 'Lock' and " +
            own_backends(w);
        if (!behind.isEmpty()) {
            const auto b = workers_.find(behind);
            if (b == workers_.end())
                return false;
            // With A as 100 holding a row, B as 101 waiting for A and C as 102 queued on the tuple
            // lock B holds, C's blockers are {101} and B's include 100, so C counts as behind A.
            sql += " and (? = any(pg_catalog.pg_blocking_pids(a.pid)) or exists ("
                   "select 1 from pg_catalog.pg_locks l where l.pid = a.pid and not l.granted "
                   "and l.locktype = 'tuple' and exists (select 1 from "
                   "pg_catalog.unnest(pg_catalog.pg_blocking_pids(a.pid)) q(pid) "
                   "where ? = any(pg_catalog.pg_blocking_pids(q.pid)))))";
            // Bound after the session's own values, in the order of the placeholders, and twice
            // because the condition names the pid twice.
            values << b->second->pid() << b->second->pid();
        }
        return watcher_.scalar(sql, values).toInt() > 0;
    }
    bool seen_blocked(Worker& w, const QString& behind)
    {
        const auto until = Clock::now() + step_bound;
        while (Clock::now() < until) {
            if (blocked(w, behind))
                return true;
            // Sets the pace of the polling and also stops it early, as a step that has ended can
            // no longer be seen waiting.
            if (w.wait_done(poll_pace))
                return false;
        }
        return false;
    }

    static QString behind_text(const QString& behind)
    {
        return behind.isEmpty() ? QString() : " behind " + behind;
    }
    // Gives text such as "101 Lock:transactionid for transactionid behind {100}" for each backend;
    // string_agg over no rows is null, which becomes "none".
    QString waits_text(const Worker& w)
    {
        const QVariant what = watcher_.scalar(
            "select string_agg(a.pid || ' ' || coalesce(a.wait_event_type || ':' || a.wait_event, 'running') "
            "|| coalesce(' for ' || (select string_agg(l.locktype || coalesce(' of ' || l.relation::regclass::text, "
            "''), ', ') from pg_catalog.pg_locks l where l.pid = a.pid and not l.granted), '') "
            "|| ' behind ' || pg_catalog.pg_blocking_pids(a.pid)::text, '; ') "
            "from pg_catalog.pg_stat_activity a where " +
                own_backends(w),
            own_values(w));
        return " (its backends: " + (what.toString().isEmpty() ? QString("none") : what.toString()) + ")";
    }

    ::testing::AssertionResult fail(int row, const QString& why)
    {
        // Rows count from 0 in the code and from 1 in messages, so row 0 prints as "row 1: "; -1
        // stands for a failure before any row.
        return ::testing::AssertionFailure()
               << (row < 0 ? std::string() : "row " + std::to_string(row + 1) + ": ") << why.toStdString();
    }

    Db& watcher_;
    std::map<QString, std::unique_ptr<Worker>> workers_;
};

}  // namespace

::testing::AssertionResult run_steps(Db& watcher, const std::vector<Session>& sessions,
                                     const std::vector<Step>& steps)
{
    // The failure text is built while the sessions still wait; only then does Run's destructor let
    // them go.
    Run run(watcher, sessions);
    return run.go(steps);
}

// A backend may stay listed for a moment after its client has closed, so the list is polled until
// the pid is gone, and false means it was still there after the bound.
bool session_ended(Db& watcher, int pid)
{
    const auto until = Clock::now() + step_bound;
    for (;;) {
        if (!watcher.scalar("select 1 from pg_catalog.pg_stat_activity where pid = ?", {pid}).isValid())
            return true;
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(poll_pace);
    }
}

}  // namespace tarvo::test
