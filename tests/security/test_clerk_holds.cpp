// What a clerk's own log-on may hold, set or forge at a psql prompt on a
// server made as the program makes one: no turn of the program for longer
// than the program's bound, no lock that outlives his transaction, no key
// sequence, no release mark; and what a computer posing as the server
// learns of a password: nothing.
#include "core/datafile.h"
#include "core/lock_holders.h"
#include "core/user_sessions.h"
#include "data_check/data_file_check.h"
#include "maintenance/data_backup.h"
#include "masters/cities.h"
#include "masters/simple_masters.h"
#include "startup/startup_fixture.h"
#include "startup/user_roles.h"
#include "users/main_menu.h"
#include "users/permissions.h"
#include "users/users.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The shop's server with the data file "holdshop": the super user ADMIN
// (made with the file) and the clerk RAVI, added by ADMIN.
class ClerkHolds : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new MadeServer;
        ASSERT_FALSE(server->made.isEmpty());
        DataFileInfo info;
        info.co_name = "D'SOUZA MEDICALS";
        info.dt1 = QDate(2026, 4, 1);
        info.dt2 = QDate(2027, 3, 31);
        info.super_verifier = make_verifier("boss pw");
        create_data_file(server->access.data_file_server(), "holdshop", info);
        Db admin = Db::open(boss());
        ASSERT_TRUE(users::add_user(admin, "ravi", "ravi pw").ok);
        sync_protect_rows(admin, 2);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static ConnParams boss()
    {
        ConnParams p = server->access.as_user("holdshop", "user1@holdshop", "boss pw");
        p.lock_timeout_ms = 300;
        return p;
    }
    static ConnParams clerk() { return server->access.as_user("holdshop", "user2@holdshop", "ravi pw"); }
    // The owner's log-on as the service tools and the checker use it.
    static Db owner()
    {
        Db o = Db::open(server->access.as_owner("holdshop"));
        o.run_sql("set search_path = public, pg_catalog");
        return o;
    }
    static QString here_ravi()
    {
        const QString here = workstation_name().toUpper();
        return here.isEmpty() ? QString("RAVI") : "RAVI AT " + here;
    }

    static MadeServer* server;
};

MadeServer* ClerkHolds::server = nullptr;

QString refusal_of(const users::UserChange& c)
{
    return c.ok || !c.refusal ? QString("(done)") : c.refusal->text;
}

// A clerk's session at a psql prompt on a thread of its own: its
// statements run there, the last one (a long statement, or none: the
// transaction left idle) until the session is ended or the test lets go.
class ClerkAtPrompt {
public:
    ClerkAtPrompt(const ConnParams& p, std::vector<QString> statements, bool busy)
        : thread_([this, p, statements, busy] {
              try {
                  Db db = Db::open(p);
                  for (const QString& s : statements) db.run_sql(s);
                  pid_ = db.session_pid();
                  if (busy)
                      db.scalar("select pg_catalog.pg_sleep(600)");
                  std::unique_lock lock(m_);
                  let_go_cv_.wait(lock, [this] { return let_go_; });
              } catch (const DbError& e) {
                  std::lock_guard lock(m_);
                  ended_with_ = e.sqlstate();
              }
              pid_ = pid_ == 0 ? -1 : pid_.load();
          })
    {
    }
    ~ClerkAtPrompt()
    {
        {
            std::lock_guard lock(m_);
            let_go_ = true;
        }
        let_go_cv_.notify_all();
        thread_.join();
    }
    // The session's process once its statements ran; -1 when they failed.
    int pid() const { return pid_; }
    QString ended_with()
    {
        std::lock_guard lock(m_);
        return ended_with_;
    }

private:
    std::atomic<int> pid_{0};
    std::mutex m_;
    std::condition_variable let_go_cv_;
    bool let_go_ = false;
    QString ended_with_;
    std::thread thread_;
};

}  // namespace

// A clerk holds his password's change (the users' turn) in a transaction
// he keeps busy with statements, or leaves idle with his own time-outs
// lifted (for every database and for this one, without a unit): ADMIN's
// add-user is refused naming him while he holds it, and the upkeep on the
// server's computer ends his session once it held past the program's
// bound (here a second, `upkeep/hold_limit_s`), whatever the role's
// settings say, and gives the role back the program's settings. Then
// ADMIN's add-user goes through.
TEST_F(ClerkHolds, NoClerkHoldsATurnPastTheProgramsBound)
{
    ServerAccess a = server->access;
    a.hold_limit_s = 1;
    Db su = Db::open(a.as_program(a.maintenance_db));
    Db admin = Db::open(boss());
    const QString change = "select public.tarvo_change_user(2, 'ravi', '" + make_verifier("ravi pw") + "')";
    const struct {
        const char* what;
        std::vector<QString> own_settings;  // made in a session of their own first
        bool busy;
    } cases[] = {
        {"a transaction kept busy by statements", {}, true},
        {"his own time-outs lifted, the transaction left idle",
         {"alter role current_user set idle_in_transaction_session_timeout = 0",
          "alter role current_user set statement_timeout = '0'",
          "alter role current_user in database holdshop set idle_in_transaction_session_timeout = '1d'"},
         false},
    };
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Db own = Db::open(clerk());
            for (const QString& s : c.own_settings) own.run_sql(s);
        }
        ClerkAtPrompt ravi(clerk(), {"begin", change}, c.busy);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ravi.pid() != 0; }, 60000));
        ASSERT_GT(ravi.pid(), 0) << ravi.ended_with().toStdString();
        EXPECT_EQ(refusal_of(users::add_user(admin, "helper" + QString::number(added + 1), "helper pw")).toStdString(),
                  ("THE DATA FILE IS BUSY: " + here_ravi() + " HOLDS IT. TRY AGAIN IN A MOMENT.").toStdString());

        // The upkeep, as the server's computer runs it, until his session
        // has gone.
        const auto gone = [&] {
            keep_listing_role(a);
            return !su.scalar("select 1 from pg_catalog.pg_stat_activity where pid = ?", {ravi.pid()}).isValid();
        };
        if (!QTest::qWaitFor(gone, 60000)) {
            ADD_FAILURE() << "the clerk's session was not ended";
            su.scalar("select pg_catalog.pg_terminate_backend(?)", {ravi.pid()});
        }
        const users::UserChange done = users::add_user(admin, "helper" + QString::number(++added), "helper pw");
        EXPECT_TRUE(done.ok) << refusal_of(done).toStdString();
        // The role has the program's settings alone again.
        EXPECT_EQ(su.scalar("select pg_catalog.string_agg(s.setdatabase::text || ':' || "
                            "pg_catalog.array_to_string(s.setconfig, ','), ';') "
                            "from pg_catalog.pg_db_role_setting s join pg_catalog.pg_roles r on r.oid = s.setrole "
                            "where r.rolname = 'user2@holdshop'")
                      .toString()
                      .toStdString(),
                  "0:idle_in_transaction_session_timeout=120s,statement_timeout=30min");
    }
}

// The server's advisory-lock functions are no clerk's in the data file:
// none he runs takes a lock that outlives his transaction (an idle session
// lock kept ADMIN from logging on and a master's SAVE waiting), nor another
// user's session lock. The program's turns through the data file's
// functions end with his statement; ADMIN's log-on and a new city go
// through beside his idle session. A log-on kept waiting by a release
// names who holds it.
TEST_F(ClerkHolds, AClerkTakesNoLockPastHisTransaction)
{
    Db ravi = Db::open(clerk());
    for (const char* taken :
         {"select pg_catalog.pg_advisory_lock(7404, 1)", "select pg_catalog.pg_advisory_lock_shared(7404, 1)",
          "select pg_catalog.pg_try_advisory_lock(pg_catalog.hashtext('tarvo.master.city'))",
          "select pg_catalog.pg_advisory_xact_lock(7404, 1)", "select public.tarvo_lock_user_for_release(1)",
          "select public.tarvo_wait_for_release(1)"}) {
        SCOPED_TRACE(taken);
        try {
            ravi.scalar(taken);
            ADD_FAILURE() << "the clerk took it";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlstate(), "42501") << e.message().toStdString();
        }
    }
    // The program's own turns, taken outside a transaction, as his psql
    // prompt would.
    ravi.scalar("select public.tarvo_take_turn('master', pg_catalog.hashtext('city'))");
    ravi.scalar("select public.tarvo_wait_for_release(2)");

    Db admin = Db::open(boss());
    EXPECT_NO_THROW(wait_for_release_of(admin, 1));  // ADMIN's log-on
    const masters::SaveResult city = masters::add_simple_row(admin, masters::city_master(), {{"name", "D'SOUZA NAGAR"}});
    EXPECT_TRUE(city.ok()) << city.tx.message.toStdString();

    // ADMIN's release of RAVI's marks holds RAVI's log-on, which names him.
    admin.begin();
    lock_user_for_release(admin, 2);
    ConnParams waiting = clerk();
    waiting.lock_timeout_ms = 300;
    Db again = Db::open(waiting);
    const QString here = workstation_name().toUpper();
    try {
        wait_for_release_of(again, 2);
        ADD_FAILURE() << "the log-on did not wait";
    } catch (const ReleaseHolds& e) {
        EXPECT_EQ(e.message().toStdString(), ("THE DATA FILE IS BUSY: ADMIN" + (here.isEmpty() ? QString() : " AT " + here) +
                                              " HOLDS IT. TRY AGAIN IN A MOMENT.")
                                                 .toStdString());
    }
    admin.rollback();
    EXPECT_NO_THROW(wait_for_release_of(again, 2));
}

namespace {

// A session of its own on a thread, running `body` (a user's statements
// at a psql prompt, or the program's) until it returns or the session is
// ended; its process is known once it logged on.
class OnItsOwnThread {
public:
    OnItsOwnThread(const ConnParams& p, std::function<void(Db&)> body)
        : thread_([this, p, body] {
              try {
                  Db db = Db::open(p);
                  pid_ = db.session_pid();
                  body(db);
                  set_end("done");
              } catch (const DbError& e) {
                  set_end(e.sqlstate());
              }
              if (pid_ == 0)
                  pid_ = -1;
          })
    {
        // (still 0 past a minute: the caller's check of pid() fails)
        static_cast<void>(QTest::qWaitFor([this] { return pid_ != 0; }, 60000));
    }
    ~OnItsOwnThread() { thread_.join(); }
    int pid() const { return pid_; }
    // How it ended: "done", the server's sqlstate, or empty while it runs.
    QString end()
    {
        std::lock_guard lock(m_);
        return end_;
    }

private:
    void set_end(const QString& how)
    {
        std::lock_guard lock(m_);
        end_ = how;
    }
    std::atomic<int> pid_{0};
    std::mutex m_;
    QString end_;
    std::thread thread_;
};

// The upkeep's checks that find nothing of the clerk's held: the memory of
// his hold ends, and the next one starts anew.
void upkeep_finding_nothing_held(const ServerAccess& a)
{
    for (int check = 0; check < 2; ++check) keep_listing_role(a);
}

// The server's access with the program's bound at a second, the upkeep's
// memory of earlier holds ended.
ServerAccess bound_of_a_second(ServerAccess a)
{
    a.hold_limit_s = 1;
    upkeep_finding_nothing_held(a);
    return a;
}

bool session_open(Db& su, int pid)
{
    return su.scalar("select 1 from pg_catalog.pg_stat_activity where pid = ?", {pid}).isValid();
}

// Does the session wait for a lock now?
bool session_waits(Db& su, int pid)
{
    return su.scalar("select 1 from pg_catalog.pg_locks where pid = ? and not granted", {pid}).isValid();
}

}  // namespace

// A clerk cuts his hold of a master's turn, or of a city's row, into
// transactions, each shorter than the program's bound (here a second): he
// commits and takes it again at once, in one session or passing it on to
// the next of three of his, so that each holds it a third of the time.
// ADMIN, trying it again and again, is told it is held nearly every time.
// The upkeep (run once in each of the clerk's transactions) sees the hold
// go on across the transactions and sessions and ends each session of his
// that holds it once it went on past the bound while ADMIN waited; ADMIN's
// save then goes through.
TEST_F(ClerkHolds, AClerkWhoCutsHisHoldIntoTransactionsIsEnded)
{
    const ServerAccess a = bound_of_a_second(server->access);
    Db su = Db::open(a.as_program(a.maintenance_db));
    Db admin = Db::open(boss());
    const masters::SaveResult kaloor = masters::add_simple_row(admin, masters::city_master(), {{"name", "KALOOR"}});
    ASSERT_TRUE(kaloor.ok()) << kaloor.tx.message.toStdString();
    const QString master_turn = "select public.tarvo_take_turn('master', pg_catalog.hashtext('city'))";
    const struct {
        const char* what;
        QString held;  // by the clerk in each of his transactions, and tried by ADMIN
        int sessions;
        std::function<masters::SaveResult()> save;
    } cases[] = {
        {"a master's turn", master_turn, 1,
         [&] { return masters::add_simple_row(admin, masters::city_master(), {{"name", "VYTTILA"}}); }},
        {"a city's row", "select 1 from public.city where code = " + QString::number(kaloor.key) + " for update", 1,
         [&] {
             return masters::modify_simple_row(admin, masters::city_master(), kaloor.key, {{"name", "KALOOR JN."}});
         }},
        {"a master's turn passed between three sessions", master_turn, 3,
         [&] { return masters::add_simple_row(admin, masters::city_master(), {{"name", "PALARIVATTOM"}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Db> ravi;
        for (int i = 0; i < c.sessions; ++i) ravi.push_back(Db::open(clerk()));
        std::atomic<bool> stop{false};
        std::atomic<int> busy{0};
        std::atomic<int> admin_pid{0};
        ConnParams trying = boss();
        trying.lock_timeout_ms = 100;
        OnItsOwnThread admin_tries(trying, [&](Db& db) {
            admin_pid = db.session_pid();
            while (!stop) {
                try {
                    db.scalar(c.held);
                } catch (const DbError& e) {
                    if (!lock_timed_out(e.sqlstate()))
                        throw;
                    ++busy;
                }
            }
        });
        const auto open_left = [&] {
            int left = 0;
            for (Db& session : ravi) left += session_open(su, session.session_pid()) ? 1 : 0;
            return left;
        };
        QElapsedTimer t;
        t.start();
        for (std::size_t i = 0; open_left() > 0 && t.elapsed() < 60000; i = (i + 1) % ravi.size()) {
            Db& taking = ravi[i];
            try {
                taking.begin();
                taking.scalar(c.held);
                // ADMIN is told it is held, and waits for it again as the
                // upkeep looks.
                const int told = busy.load();
                EXPECT_TRUE(QTest::qWaitFor([&] { return busy.load() > told; }, 10000))
                    << "ADMIN was not told it is held";
                EXPECT_TRUE(QTest::qWaitFor([&] { return admin_pid != 0 && session_waits(su, admin_pid); }, 10000))
                    << "ADMIN did not wait for it again";
                keep_listing_role(a);
                taking.commit();
            } catch (const DbError&) {
                // this session of his was ended
            }
        }
        stop = true;
        EXPECT_EQ(open_left(), 0) << "the clerk's sessions were not ended";
        for (Db& session : ravi) su.scalar("select pg_catalog.pg_terminate_backend(?)", {session.session_pid()});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !admin_tries.end().isEmpty(); }, 60000));
        EXPECT_EQ(admin_tries.end().toStdString(), "done");
        EXPECT_GT(busy.load(), 0);
        const masters::SaveResult saved = c.save();
        EXPECT_TRUE(saved.ok()) << saved.tx.message.toStdString();
        upkeep_finding_nothing_held(a);
    }
    EXPECT_EQ(admin.scalar("select name from public.city where code = ?", {kaloor.key}).toString().toStdString(),
              "KALOOR JN.");
}

// A clerk cuts into transactions a lock of a table's rows taken by LOCK
// TABLE alone (no row written, so no transaction id): each holds the day's
// open bills from the program's own log-on, which asks them whole to carry
// them (the roll-over's carry) and is told each time they are held. The
// upkeep sees his hold go on across the transactions and ends his session
// once it went on past the bound while the carry waited.
TEST_F(ClerkHolds, AClerkWhoCutsATablesRowsLockIntoTransactionsIsEnded)
{
    const ServerAccess a = bound_of_a_second(server->access);
    Db su = Db::open(a.as_program(a.maintenance_db));
    Db ravi = Db::open(clerk());
    std::atomic<bool> stop{false};
    std::atomic<int> busy{0};
    ConnParams carrying = a.as_owner("holdshop");
    carrying.lock_timeout_ms = 100;
    OnItsOwnThread carry_tries(carrying, [&](Db& db) {
        while (!stop) {
            db.begin();
            try {
                db.run_sql("lock table public.outstandings in share row exclusive mode");
            } catch (const DbError& e) {
                if (!lock_timed_out(e.sqlstate()))
                    throw;
                ++busy;
            }
            db.rollback();
        }
    });
    QElapsedTimer t;
    t.start();
    while (session_open(su, ravi.session_pid()) && t.elapsed() < 30000) {
        try {
            ravi.begin();
            ravi.run_sql("lock table public.outstandings in row exclusive mode");
            keep_listing_role(a);
            ravi.commit();
        } catch (const DbError&) {
            // his session was ended
        }
    }
    stop = true;
    EXPECT_FALSE(session_open(su, ravi.session_pid())) << "the clerk's session was not ended";
    su.scalar("select pg_catalog.pg_terminate_backend(?)", {ravi.session_pid()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !carry_tries.end().isEmpty(); }, 60000));
    EXPECT_EQ(carry_tries.end().toStdString(), "done");
    EXPECT_GT(busy.load(), 0);
    upkeep_finding_nothing_held(a);
}

// Honest work past the program's bound is not ended: a clerk who takes the
// same turn as often, while nobody waits for it; ADMIN's long read of the
// day book (a report, reading it or filling a work table of its own from
// it) while the program's own log-on waits to change the table whole (as
// an upgrade does), and while a clerk asks the table whole for himself (his
// session is ended at once, ADMIN's read goes on).
TEST_F(ClerkHolds, HonestWorkPastTheBoundIsNotEnded)
{
    const ServerAccess a = bound_of_a_second(server->access);
    Db su = Db::open(a.as_program(a.maintenance_db));
    const auto upkeep_past_the_bound = [&](const std::function<bool()>& still) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000 * a.hold_limit_s) {
            keep_listing_role(a);
            if (!still())
                return false;
        }
        return true;
    };
    {
        SCOPED_TRACE("a turn taken and given back often, nobody waiting");
        std::atomic<bool> stop{false};
        OnItsOwnThread ravi(clerk(), [&](Db& db) {
            while (!stop) {
                db.begin();
                db.scalar("select public.tarvo_take_turn('master', pg_catalog.hashtext('city'))");
                db.scalar("select pg_catalog.pg_sleep(0.3)");
                db.commit();
            }
        });
        ASSERT_GT(ravi.pid(), 0);
        EXPECT_TRUE(upkeep_past_the_bound([&] { return session_open(su, ravi.pid()); }));
        stop = true;
    }
    const struct {
        const char* what;
        ConnParams waiter;
        bool waiter_ended;
        QString read;  // ADMIN's report's
    } waiters[] = {
        {"the program's own log-on", a.as_owner("holdshop"), false, "select pg_catalog.count(*) from public.daybok"},
        {"a clerk's own lock", clerk(), true, "select pg_catalog.count(*) from public.daybok"},
        {"the program's own log-on, the report filling a work table of its own", a.as_owner("holdshop"), false,
         "create temporary table report_rows as select * from public.daybok"},
    };
    for (const auto& w : waiters) {
        SCOPED_TRACE(w.what);
        OnItsOwnThread admin(boss(), [&](Db& db) {
            db.begin();
            db.run_sql(w.read);
            db.scalar("select pg_catalog.pg_sleep(600)");
        });
        ASSERT_GT(admin.pid(), 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return su.scalar("select 1 from pg_catalog.pg_stat_activity where pid = ? "
                                 "and xact_start < pg_catalog.now() - pg_catalog.make_interval(secs => ?)",
                                 {admin.pid(), a.hold_limit_s})
                    .isValid();
            },
            60000));
        ConnParams p = w.waiter;
        p.lock_timeout_ms = 600000;
        OnItsOwnThread waiter(p, [](Db& db) {
            db.begin();
            db.run_sql("lock table public.daybok in access exclusive mode");
        });
        ASSERT_GT(waiter.pid(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return session_waits(su, waiter.pid()); }, 60000));
        if (w.waiter_ended) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    keep_listing_role(a);
                    return !session_open(su, waiter.pid());
                },
                60000))
                << "the clerk's lock was not ended";
        }
        EXPECT_TRUE(upkeep_past_the_bound([&] { return session_open(su, admin.pid()); }))
            << "ADMIN's read was ended";
        EXPECT_EQ(session_open(su, waiter.pid()), !w.waiter_ended);
        // ADMIN's report ends; the owner's change then goes through.
        su.scalar("select pg_catalog.pg_cancel_backend(?)", {admin.pid()});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !admin.end().isEmpty(); }, 60000));
        EXPECT_EQ(admin.end().toStdString(), "57014");  // cancelled by the test, not ended
        EXPECT_TRUE(QTest::qWaitFor([&] { return !waiter.end().isEmpty(); }, 60000));
        EXPECT_EQ(waiter.end() == "done", !w.waiter_ended) << waiter.end().toStdString();
    }
}

// The server lets whoever may write a table lock it whole, in any mode:
// a users' role that holds a table of the data file whole, or asks for
// it, is ended at the upkeep's next run, long before the program's bound.
// The program's own turns on a table (ADMIN changing a password holds the
// users' turn) wait for the bound.
TEST_F(ClerkHolds, NoUserHoldsATableOfTheDataFileWhole)
{
    ServerAccess a = server->access;
    a.hold_limit_s = 3600;
    Db su = Db::open(a.as_program(a.maintenance_db));
    const struct {
        const char* what;
        ConnParams by;
        std::vector<QString> statements;
        bool ended;
    } cases[] = {
        {"the bills", clerk(), {"lock table public.bills in access exclusive mode"}, true},
        {"the day book, shared", clerk(), {"lock table public.daybok in share mode"}, true},
        {"the stock, by ADMIN", boss(), {"lock table public.inventory in exclusive mode"}, true},
        {"the stock, in the lightest whole mode", clerk(), {"lock table public.inventory in share update exclusive mode"},
         true},
        {"a table of his own session's",
         clerk(),
         {"create temporary table mine (x integer)", "lock table pg_temp.mine in access exclusive mode"},
         false},
        {"the users' turn, by ADMIN changing a password",
         boss(),
         {"select public.tarvo_change_user(2, 'ravi', '" + make_verifier("ravi pw") + "')"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Db held = Db::open(c.by);
        held.begin();
        for (const QString& statement : c.statements) held.run_sql(statement);
        keep_listing_role(a);
        EXPECT_EQ(session_open(su, held.session_pid()), !c.ended);
        if (!c.ended)
            held.rollback();
    }
}

// A release mark ("YOUR BILL WAS RELEASED FROM ANOTHER COMPUTER.") is
// written by a release alone: while ADMIN has no session, a clerk not
// allowed "Release Locked Data" takes neither ADMIN's lock nor the mark,
// and one allowed it who frees nothing writes no mark either.
TEST_F(ClerkHolds, AForgedReleaseIsRefused)
{
    Db ravi = Db::open(clerk());
    const struct {
        const char* what;
        std::vector<const char*> statements;
    } forged[] = {
        {"the lock taken raw", {"select pg_catalog.pg_advisory_xact_lock(7404, 1)", "select public.tarvo_record_release(1)"}},
        {"the release's lock", {"select public.tarvo_lock_user_for_release(1)", "select public.tarvo_record_release(1)"}},
        {"the mark alone", {"select public.tarvo_record_release(1)"}},
    };
    const auto forge_all = [&] {
        for (const auto& f : forged) {
            SCOPED_TRACE(f.what);
            ravi.begin();
            try {
                for (const char* s : f.statements) ravi.scalar(s);
                ravi.commit();
                ADD_FAILURE() << "the release was recorded";
            } catch (const DbError& e) {
                EXPECT_EQ(e.sqlstate(), "42501") << e.message().toStdString();
                ravi.rollback();
            }
        }
    };
    forge_all();
    // Allowed "Release Locked Data", he still records no release of nothing.
    {
        Db admin = Db::open(boss());
        const QVariant code = admin.scalar("select code from protect where user_id = 2 and mnu_name = 'mnu_rel_data'");
        ASSERT_TRUE(code.isValid());
        ASSERT_EQ(users::set_permission(admin, 2, code.toLongLong(), -1), -1);
    }
    forge_all();
    EXPECT_FALSE(owner().scalar("select 1 from public.released_marks where userid = 1").isValid());
}

// Users' roles take keys by nextval and set no key sequence: a setval at
// its maximum would stop every SAVE, one below the largest key would give a
// key already taken. The checker lists a key sequence out of step (as a
// service tool could leave it) and the securing puts it right.
TEST_F(ClerkHolds, AClerkSetsNoKeySequence)
{
    Db ravi = Db::open(clerk());
    for (const char* set : {"select pg_catalog.setval('public.bills_code_seq', 2147483647)",
                            "select pg_catalog.setval('public.inventory_code_seq', 1)",
                            "select pg_catalog.setval('public.city_code_seq', 1)"}) {
        SCOPED_TRACE(set);
        try {
            ravi.scalar(set);
            ADD_FAILURE() << "the clerk set it";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlstate(), "42501") << e.message().toStdString();
        }
    }
    // Raising the counters' figure raises no sequence for him either.
    ravi.begin();
    ravi.run_sql("set local tarvo.row_keys = 'sequences'");
    EXPECT_THROW(ravi.run_sql("update sequences set bills_code = 2147483647"), DbError);
    ravi.rollback();
    const qlonglong key = ravi.scalar("select pg_catalog.nextval('public.bills_code_seq')").toLongLong();
    EXPECT_GT(key, 0);

    Db admin = Db::open(boss());
    for (const char* town : {"THRISSUR", "KOCHI"})
        ASSERT_TRUE(masters::add_simple_row(admin, masters::city_master(), {{"name", town}}).ok());
    const qlonglong largest_city = admin.scalar("select max(code) from city").toLongLong();
    {
        Db o = owner();
        o.scalar("select pg_catalog.setval('public.bills_code_seq', 9223372036854775807)");
        o.scalar("select pg_catalog.setval('public.city_code_seq', 1)");
        QStringList listed;
        for (const check::Problem& p : check::check_data_file(o))
            if (p.kind == check::kind::key_sequence)
                listed << p.detail;
        listed.sort();
        EXPECT_EQ(listed.join('\n').toStdString(),
                  QString("public.bills_code_seq at its maximum, the largest key of public.bills is 0\n"
                          "public.city_code_seq gives 2 next, the largest key of public.city is %1")
                      .arg(largest_city)
                      .toStdString());
    }
    make_data_file_own(server->access, "holdshop");  // the start's securing
    Db o = owner();
    EXPECT_TRUE(check::check_data_file(o).empty()) << check::describe(check::check_data_file(o)).toStdString();
    EXPECT_EQ(ravi.scalar("select pg_catalog.nextval('public.bills_code_seq')").toLongLong(), 1);
    const masters::SaveResult city = masters::add_simple_row(admin, masters::city_master(), {{"name", "ALUVA"}});
    ASSERT_TRUE(city.ok()) << city.tx.message.toStdString();
    EXPECT_EQ(city.key, largest_city + 1);
}

namespace {

// A listener that hands over the one connection it takes, unwrapped.
class OneConnection : public QTcpServer {
public:
    qintptr descriptor = -1;

protected:
    void incomingConnection(qintptr taken) override { descriptor = taken; }
};

// A computer posing as the data server: it takes one connection on
// `address`, encrypts it with a certificate of its own and asks for the
// password as `ask` says (an authentication request's code and what
// follows it), then keeps whatever the workstation answers.
class PosingServer {
public:
    PosingServer(const QHostAddress& address, const QString& folder, int ask)
    {
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem", "-days",
                                  "1", "-subj", "/CN=data server"});
        openssl.waitForFinished(-1);
        QFile key(folder + "/key.pem");
        QFile cert(folder + "/cert.pem");
        if (!key.open(QIODevice::ReadOnly) || !cert.open(QIODevice::ReadOnly))
            return;
        const QByteArray key_pem = key.readAll();
        const QByteArray cert_pem = cert.readAll();
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        thread_ = std::thread([this, address, key_pem, cert_pem, ask, &listening] {
            OneConnection listener;
            listening.set_value(listener.listen(address) ? listener.serverPort() : 0);
            if (!listener.waitForNewConnection(60000) || listener.descriptor < 0)
                return;
            QSslSocket s;
            s.setSocketDescriptor(listener.descriptor);
            const auto read = [&s](int n) {
                QByteArray got;
                while (got.size() < n && (s.bytesAvailable() > 0 || s.waitForReadyRead(20000)))
                    got += s.read(n - got.size());
                return got;
            };
            const auto int32 = [](const QByteArray& b, int at) {
                return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
                       (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
            };
            if (read(8).size() < 8)  // the request for encryption
                return;
            s.write("S");
            s.flush();
            s.setLocalCertificate(QSslCertificate(cert_pem));
            s.setPrivateKey(QSslKey(key_pem, QSsl::Ec));
            s.setPeerVerifyMode(QSslSocket::VerifyNone);
            s.startServerEncryption();
            if (!s.waitForEncrypted(20000))
                return;
            const QByteArray length = read(4);
            if (length.size() < 4 || read(int(int32(length, 0)) - 4).isEmpty())
                return;
            startup_seen_ = true;
            // 3: the password in clear; 5: as MD5 with a salt; 10: SCRAM
            // without its bound form; 11: SCRAM, bound to the encryption
            // (of the posing server's certificate) or not.
            QByteArray request("R\0\0\0\0\0\0\0\0", 9);
            const QByteArray more = ask == 5    ? QByteArray("salt", 4)
                                    : ask == 10 ? QByteArray("SCRAM-SHA-256\0\0", 15)
                                    : ask == 11 ? QByteArray("SCRAM-SHA-256-PLUS\0SCRAM-SHA-256\0\0", 34)
                                                : QByteArray();
            request[4] = char(8 + more.size());
            request[8] = char(ask == 11 ? 10 : ask);
            request += more;
            s.write(request);
            s.flush();
            if (s.bytesAvailable() > 0 || s.waitForReadyRead(20000))
                answer_ = s.readAll();
        });
        port_ = port.get();
    }
    ~PosingServer()
    {
        if (thread_.joinable())
            thread_.join();
    }
    quint16 port() const { return port_; }
    // Once the workstation has gone: did it send its start and what did it
    // answer the request for the password?
    bool startup_seen() const { return startup_seen_; }
    QByteArray answer() const { return answer_; }
    void wait() { thread_.join(); }

private:
    quint16 port_ = 0;
    std::atomic<bool> startup_seen_{false};
    QByteArray answer_;
    std::thread thread_;
};

}  // namespace

// Another workstation reaches the server by its computer's name. A
// computer posing as the server there, with a certificate of its own,
// asks for the password in clear, as MD5, by SCRAM without binding it to
// the encryption or by SCRAM bound to it (whose proof a guessable password
// is found from): the workstation, which knows its server by the
// certificate pinned beside its settings, sends it nothing, not even its
// start. One that took the server's own key, its certificate the pinned
// one, gets no password nor proof by the other requests either. So the
// listing role's and a user's, whether the workstation logs on, makes a
// backup from the screen, or its automatic backup or another server tool
// runs.
TEST(PosingServer, AComputerPosingAsTheServerLearnsNoPassword)
{
    const QString name = QSysInfo::machineHostName();
    QHostAddress address;
    for (const QHostAddress& a : QHostInfo::fromName(name).addresses())
        if (a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol)
            address = a;
    if (address.isNull())
        GTEST_SKIP() << "this computer's name " << name.toStdString() << " is no loopback address here";
    const struct {
        const char* what;
        int ask;
        const char* user;
        const char* password;
    } asks[] = {
        {"the listing role's password in clear", 3, "SYSTEM", "admin secret"},
        {"a user's password as MD5", 5, "user1@shop", "boss pw"},
        {"a user's SCRAM proof unbound", 10, "user1@shop", "boss pw"},
        {"a user's SCRAM proof bound to its own certificate", 11, "user1@shop", "boss pw"},
    };
    QTemporaryDir backups;
    const struct {
        const char* what;
        std::function<void(const ConnParams&)> go;
    } roads[] = {
        {"the log-on", [](const ConnParams& p) { EXPECT_THROW(Db::open(p), DbError); }},
        {"the backup screen",
         [&](const ConnParams& p) { EXPECT_FALSE(make_backup(p, "edb", backups.filePath("by screen")).ok()); }},
        {"the automatic backup's dump",
         [&](const ConnParams& p) {
             EXPECT_FALSE(run_pg_client("pg_dump", p, {"--file=" + backups.filePath("auto"), "--format=c"}).ok());
         }},
        {"a tool that drops a data file",
         [](const ConnParams& p) { EXPECT_FALSE(run_pg_client("dropdb", p, {"edb"}).ok()); }},
    };
    QTemporaryDir pins;
    const QString own_server = pins.filePath("server.crt");
    {
        QFile pin(own_server);  // a certificate of the shop's server, not the posing one's
        ASSERT_TRUE(pin.open(QIODevice::WriteOnly));
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", pins.filePath("key.pem"), "-out", own_server, "-days", "1",
                                  "-subj", "/CN=tarvo-data-server"});
        ASSERT_TRUE(openssl.waitForFinished(-1));
    }
    auto unpin = qScopeGuard([] { set_pinned_server_certificate(QString()); });
    for (const bool key_taken : {false, true})
        for (const auto& road : roads)
            for (const auto& c : asks) {
                if (key_taken && c.ask == 11)
                    continue;  // the server's own key proves it the server
                SCOPED_TRACE(std::string(road.what) + ": " + c.what + (key_taken ? ", the server's key taken" : ""));
                QTemporaryDir folder;
                PosingServer posing(address, folder.path(), c.ask);
                ASSERT_NE(posing.port(), 0);
                set_pinned_server_certificate(key_taken ? folder.filePath("cert.pem") : own_server);
                ConnParams p;
                p.host = name;
                p.port = posing.port();
                p.database = "edb";
                p.user = c.user;
                p.password = c.password;
                road.go(p);
                posing.wait();
                EXPECT_EQ(posing.startup_seen(), key_taken);
                EXPECT_FALSE(posing.answer().startsWith('p')) << posing.answer().toStdString();
                EXPECT_FALSE(posing.answer().contains(c.password)) << posing.answer().toStdString();
            }
}

// One user's short transactions at two counters (a row locked for a
// moment, as a SAVE does), seen by three checks in a row as held while
// ADMIN waited, nothing, and held again past the bound: no hold of his goes
// on, and the second counter's transaction is not ended.
TEST_F(ClerkHolds, ShortTransactionsAtTwoCountersAreNoHold)
{
    const ServerAccess a = bound_of_a_second(server->access);
    Db su = Db::open(a.as_program(a.maintenance_db));
    Db admin = Db::open(boss());
    const masters::SaveResult k = masters::add_simple_row(admin, masters::city_master(), {{"name", "EDAPPALLY"}});
    ASSERT_TRUE(k.ok());
    const QString row = "select 1 from public.city where code = " + QString::number(k.key) + " for update";
    Db counter1 = Db::open(clerk());
    Db counter2 = Db::open(clerk());
    counter1.begin();
    counter1.scalar(row);
    {
        ConnParams patient = boss();
        patient.lock_timeout_ms = 60000;
        OnItsOwnThread waiting(patient, [&](Db& db) { db.scalar(row); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return session_waits(su, waiting.pid()); }, 60000));
        keep_listing_role(a);  // held, waited for
        counter1.commit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting.end().isEmpty(); }, 60000));
    }
    keep_listing_role(a);  // nothing held
    QTest::qWait(1100);  // the bound passes
    counter2.begin();
    counter2.scalar(row);
    keep_listing_role(a);  // held again, by a transaction a millisecond old
    EXPECT_TRUE(session_open(su, counter2.session_pid())) << "the clerk's short transaction was ended";
}
