#include "test_db.h"

#include "core/datafile.h"
#include "core/dbserver.h"
#include "sessions.h"
#include "test_server.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace tarvo::test {

namespace {

std::mutex server_mutex;
HarnessServer server;
QString own_server_dir;  // set when this process started its own server

const HarnessServer& harness()
{
    std::lock_guard<std::mutex> lock(server_mutex);
    if (server.port)
        return server;
    const QString dir = qEnvironmentVariable("TARVO_TEST_SERVER_DIR");
    if (!dir.isEmpty()) {
        server = read_harness_server(dir);
        if (server.port)
            return server;
    }
    // Called directly, not under ctest: a server of our own for this process.
    own_server_dir = QString("/tmp/tarvo-test-own-%1").arg(QCoreApplication::applicationPid());
    server = start_harness_server(own_server_dir);
    return server;
}

QString template_name() { return "tarvo_tmpl_" + schema_fingerprint(); }

// The process's own connection to the server's maintenance database, which
// makes and drops its data files. Under ctest every test is a process of its
// own, and every connection is a server process started and ended: one kept
// for the process serves what took three (the template's check, the copy,
// the drop). A connection lives on the thread that opened it, so another
// thread opens its own.
Db* kept_admin = nullptr;

void with_admin(const std::function<void(Db&)>& act)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        Db own = Db::open(server_params("postgres"));
        act(own);
        return;
    }
    if (!kept_admin)
        kept_admin = new Db(Db::open(server_params("postgres")));
    act(*kept_admin);
}

// The schema is applied once per run into a template database; every test's
// data file is a copy of it, which is much faster than running the schema.
void make_template(Db& admin)
{
    admin.scalar("select pg_advisory_lock(74210)");
    try {
        const QString name = template_name();
        if (!admin.scalar("select 1 from pg_database where datname = ?", {name}).isValid()) {
            admin.run_sql("create database " + quote_identifier(name));
            try {
                Db t = Db::open(server_params(name));
                apply_schema(t);
                // The role maker as the superuser's, which a test's data file
                // made the program's own gives to the role maker's role.
                t.run_sql(schema_file_text("server/role_maker.sql"));
            } catch (...) {
                admin.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
                throw;
            }
        }
    } catch (...) {
        admin.scalar("select pg_advisory_unlock(74210)");
        throw;
    }
    admin.scalar("select pg_advisory_unlock(74210)");
}

void ensure_template()
{
    static std::once_flag once;
    std::call_once(once, [] { with_admin(make_template); });
}

QAtomicInt file_counter{0};

}  // namespace

void shutdown_own_server()
{
    delete kept_admin;
    kept_admin = nullptr;
    if (own_server_dir.isEmpty())
        return;
    stop_harness_server(own_server_dir);
    QDir(own_server_dir).removeRecursively();
    own_server_dir.clear();
    server = HarnessServer{};
}

ConnParams server_params(const QString& database)
{
    const HarnessServer& s = harness();
    ConnParams p;
    p.host = "127.0.0.1";
    p.port = s.port;
    p.user = s.user;
    p.password = s.password;
    p.database = database;
    return p;
}

TestDataFile::TestDataFile()
{
    ensure_template();
    name_ = QString("t_%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(file_counter.fetchAndAddRelaxed(1))
                .arg(QRandomGenerator::global()->bounded(1000000));
    // Copies of one template can be made by several processes at once, as
    // long as nobody is connected to the template itself. The template's
    // files are copied whole: writing each of its pages to the server's log
    // instead (the server's default) cost a data test about a second on a
    // busy machine, and the test server never replays that log.
    with_admin([this](Db& admin) {
        for (int attempt = 0;; ++attempt) {
            try {
                admin.run_sql("create database " + quote_identifier(name_) + " template " +
                              quote_identifier(template_name()) + " strategy file_copy");
                break;
            } catch (const DbError& e) {
                if (attempt >= 50 || e.sqlstate() != "55006")
                    throw;
                QThread::msleep(50);
            }
        }
    });
}

Db& TestDataFile::db()
{
    if (!db_.is_open())
        db_ = Db::open(params());
    return db_;
}

TestDataFile::~TestDataFile()
{
    db_.close();
    try {
        with_admin([this](Db& admin) {
            admin.run_sql("drop database if exists " + quote_identifier(name_) + " with (force)");
            drop_data_file_roles(admin, name_);
        });
    } catch (...) {
    }
}


DataFileServer harness_server()
{
    DataFileServer s;
    s.superuser = server_params("postgres");
    s.owner_secret = "the test run's owners' secret";
    return s;
}

DataFileTest::DataFileTest()
{
    state.conn = file.open_another();
    state.msg = &msg;
    state.cur_user_id = 1;
    state.user_name = file.params().user;
    state.datafile = file.name();
    try {
        const auto row = state.conn.rows("select dt1, dt2, co_name from super limit 1");
        if (!row.empty()) {
            state.fin_yr_start = row[0].value("dt1").toDate();
            state.fin_yr_end = row[0].value("dt2").toDate();
            state.company_name = row[0].value("co_name").toString();
        }
    } catch (const DbError&) {
        // a schema without `super` yet
    }
}

DataFileTest::~DataFileTest()
{
    state.conn.close();
    state.other_conn.close();
    expect_boxes_done(msg);
}

void expect_boxes_done(const ScriptedMsgBox& m)
{
    for (const QString& f : m.failures())
        ADD_FAILURE() << f.toStdString();
    EXPECT_TRUE(m.script_done()) << "message boxes expected but never shown";
}

bool wait_until_blocked_by(Db& watcher, int pid)
{
    for (int i = 0; i < 2000; ++i) {
        if (watcher.scalar("select count(*) from pg_stat_activity where ? = any(pg_blocking_pids(pid))", {pid})
                .toInt() > 0)
            return true;
        QThread::msleep(5);
    }
    return false;
}

QString kept_summary_drift(Db& db, const KeptSummary& summary)
{
    return db
        .scalar(kept_summary_differences(summary) + "select coalesce(string_agg(x::text, '; '), '') from differ x")
        .toString();
}

SecondWorkstation run_behind_first(const ConnParams& params, Db& watcher, Db& first, const QString& sql)
{
    SecondWorkstation out;
    bool committed = false;
    out.waited = static_cast<bool>(run_steps(watcher, {beside("first", first), on("second", params)},
                                             {
                                                 {"second",
                                                  [&](Db& own) {
                                                      try {
                                                          own.run_sql(sql);
                                                          out.ran = true;
                                                      } catch (const DbError& e) {
                                                          out.sqlstate = e.sqlstate();
                                                          out.message = e.message();
                                                      }
                                                  },
                                                  blocks("first")},
                                                 {"first",
                                                  [&](Db& f) {
                                                      committed = true;
                                                      f.commit();
                                                  }},
                                             }));
    if (!committed)
        first.commit();
    return out;
}

std::vector<QString> two_workstations_released_together(const ConnParams& params, Db& watcher, Db& holder,
                                                        const std::function<bool(Db&)>& act)
{
    return workstations_released_together(2, params, watcher, holder, [&](Db& own, int) { return act(own); });
}

std::vector<QString> workstations_released_together(int count, const ConnParams& params, Db& watcher,
                                                    Db& holder, const std::function<bool(Db&, int)>& act)
{
    std::vector<QString> failures(size_t(std::max(count, 0)));
    std::vector<Session> sessions{beside("holder", holder)};
    std::vector<Step> steps;
    const auto desk = [](int i) { return "desk " + QString::number(i + 1); };
    for (int i = 0; i < count; ++i) {
        sessions.push_back(racing(desk(i), params));
        steps.push_back({desk(i),
                         [&, i](Db& own) {
                             try {
                                 if (!act(own, i))
                                     failures[size_t(i)] = "refused";
                             } catch (const DbError& e) {
                                 failures[size_t(i)] = e.sqlstate() + " " + e.message();
                             }
                         },
                         blocks("holder")});
    }
    // Every desk's own session must wait for what the holder holds at once,
    // or the overlap this exists for was never tested: a desk waiting only
    // for another desk would go after it, never beside it.
    for (int i = 0; i + 1 < count; ++i) steps.push_back({desk(i), StillBlocked{"holder"}});
    const auto commit = [](Db& h) {
        if (h.in_transaction())
            h.commit();
        else
            h.run_sql("commit");
    };
    bool committed = false;
    steps.push_back({"holder", [&](Db& h) {
                         committed = true;
                         commit(h);
                     }});
    EXPECT_TRUE(run_steps(watcher, sessions, steps)) << "the workstations never waited together";
    if (!committed)
        commit(holder);
    return failures;
}

int waiting_for_a_lock(Db& watcher, const std::vector<int>& pids)
{
    int waiting = 0;
    for (const int pid : pids)
        waiting += watcher.scalar("select count(*) from pg_stat_activity where pid = ? and wait_event_type = 'Lock'",
                                  {pid})
                       .toInt();
    return waiting;
}

}  // namespace tarvo::test
