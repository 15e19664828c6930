// tarvo_restore_bench: the restore of a generated year's backup beside the
// server's own tools restoring the same file into a new database (createdb
// + pg_restore, in one job and in four, as the restore works on four
// sessions), in turns on one throwaway server, so that all meet the same
// load. Prints each run's seconds, the restore's time by its steps, and the
// ratios of the medians; the goal is 1.3 at most against four jobs.
//   build/bench/tarvo_restore_bench                        (the default year)
//   TARVO_BENCH_SCALE=0.1 TARVO_BENCH_RUNS=3 build/bench/tarvo_restore_bench
// TARVO_BENCH_STATEMENTS=<ms> prints the server's log of every statement
// that took that long or longer, the tools' and the restore's, at the end.
// TARVO_BENCH_BACKUP=<file> restores that backup where it is there (the
// year is then not generated), and keeps the generated year's backup there
// where it is not, for the next turn.
#include "core/datafile.h"
#include "core/dates.h"
#include "core/dbserver.h"
#include "datagen/generator.h"
#include "maintenance/data_backup.h"
#include "startup/server_place.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarvo;

namespace {

double env_number(const char* name, double fallback)
{
    bool ok = false;
    const double v = qEnvironmentVariable(name).toDouble(&ok);
    return ok ? v : fallback;
}

// The restore's steps as it tells them, each with the seconds from its
// word to the next one's; the tables' rows, told one by one, are one step
// (with the keys made again after them).
struct StepTimes {
    QElapsedTimer clock;
    std::vector<std::pair<QString, double>> begun;  // each step and the second it began
    void told(const QString& what)
    {
        const QString step = what.startsWith("RESTORING ") ? QString("rows and keys") : what.toLower();
        if (begun.empty() || begun.back().first != step)
            begun.push_back({step, double(clock.elapsed()) / 1000.0});
    }
    QString text(double total) const
    {
        QString out = "reading the backup " + QString::number(begun.empty() ? total : begun.front().second, 'f', 1);
        for (size_t i = 0; i < begun.size(); ++i) {
            const double ends = i + 1 < begun.size() ? begun[i + 1].second : total;
            out += ", " + begun[i].first + " " + QString::number(ends - begun[i].second, 'f', 1);
        }
        return out;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double scale = env_number("TARVO_BENCH_SCALE", 1.0);
    const int runs = std::max(1, int(env_number("TARVO_BENCH_RUNS", 2)));
    const QString dir = QString("/tmp/tarvo-restore-bench-%1").arg(QCoreApplication::applicationPid());
    int rc = 0;
    try {
        const test::HarnessServer server = test::start_harness_server(dir);
        ConnParams admin;
        admin.port = server.port;
        admin.user = server.user;
        admin.password = server.password;
        admin.database = "postgres";
        ServerAccess access;
        access.host = admin.host;
        access.port = server.port;
        access.admin_role = access.program_role = server.user;
        access.admin_password = access.program_password = server.password;
        access.owner_secret = "the restore bench's owners' secret";
        access.maintenance_db = "postgres";
        const DataFileServer files = access.data_file_server();

        QTemporaryDir folder;
        const QString kept = qEnvironmentVariable("TARVO_BENCH_BACKUP");
        const QString backup = kept.isEmpty() ? folder.filePath("year.backup") : kept;
        if (kept.isEmpty() || !QFileInfo::exists(kept)) {
            DataFileInfo info;
            info.co_name = "BENCH PHARMACY";
            std::tie(info.dt1, info.dt2) = financial_year_of(QDate::currentDate());
            create_data_file(files, "restore_bench", info);
            gen::Sizes sizes = gen::Sizes{}.scaled(scale);
            {
                ConnParams p = admin;
                p.database = "restore_bench";
                Db db = Db::open(p);
                std::fprintf(stderr, "generating the year (%d sale bills)\n", sizes.sale_bills);
                gen::generate_year(db, sizes);
                db.run_sql("vacuum analyze");
            }
            const ToolResult made = make_backup(admin, "restore_bench", backup);
            if (!made.ok())
                throw std::runtime_error(("backup failed: " + made.output).toStdString());
        }
        std::printf("backup: %.1f MB\n", double(QFileInfo(backup).size()) / 1e6);

        Db maintenance = Db::open(admin);
        const int logged_ms = int(env_number("TARVO_BENCH_STATEMENTS", -1));
        if (logged_ms >= 0) {
            maintenance.run_sql("alter system set log_min_duration_statement = " + QString::number(logged_ms));
            maintenance.scalar("select pg_catalog.pg_reload_conf()");
        }
        // createdb + pg_restore of the backup in `jobs` jobs: its seconds.
        ConnParams into_copy = admin;
        into_copy.database = "tools_copy";
        auto tools_restore = [&](int jobs) {
            QElapsedTimer t;
            t.start();
            maintenance.run_sql("create database tools_copy template template0");
            const ToolResult restored =
                run_pg_client("pg_restore", into_copy,
                              {"-j", QString::number(jobs), "--no-owner", "--no-privileges", backup}, 3600000);
            const double seconds = double(t.elapsed()) / 1000.0;
            if (!restored.ok())
                std::fprintf(stderr, "pg_restore: %s\n", qPrintable(restored.output.left(400)));
            maintenance.run_sql("drop database tools_copy with (force)");
            return seconds;
        };
        std::vector<double> one_job, four_jobs, program;
        for (int i = 0; i < runs; ++i) {
            one_job.push_back(tools_restore(1));
            four_jobs.push_back(tools_restore(4));

            StepTimes steps;
            steps.clock.start();
            const RestoreResult r = restore_data_file(access, "programcopy", backup, {},
                                                      [&](const QString& what) { steps.told(what); });
            program.push_back(double(steps.clock.elapsed()) / 1000.0);
            if (r.outcome != RestoreOutcome::restored)
                throw std::runtime_error(("restore failed: " + r.detail).toStdString());
            maintenance.run_sql("drop database programcopy with (force)");
            drop_data_file_roles(maintenance, "programcopy");
            std::printf("run %d: createdb + pg_restore %.1f s, with -j4 %.1f s, restore %.1f s (%.2f of -j4, %.2f of "
                        "one job)\n  the restore's steps (s): %s\n",
                        i + 1, one_job.back(), four_jobs.back(), program.back(), program.back() / four_jobs.back(),
                        program.back() / one_job.back(), qPrintable(steps.text(program.back())));
            std::fflush(stdout);
        }
        std::printf("medians: createdb + pg_restore %.1f s, with -j4 %.1f s, restore %.1f s: %.2f times -j4's "
                    "(goal 1.3), %.2f times one job's\n",
                    median(one_job), median(four_jobs), median(program), median(program) / median(four_jobs),
                    median(program) / median(one_job));
        if (logged_ms >= 0) {
            QFile log(dir + "/data/server.log");
            if (log.open(QIODevice::ReadOnly))
                for (const QByteArray& line : log.readAll().split('\n'))
                    if (line.contains("duration: "))
                        std::printf("%s\n", line.left(300).constData());
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "database error %s: %s\n", qPrintable(e.sqlstate()), qPrintable(e.message()));
        rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    test::stop_harness_server(dir);
    QDir(dir).removeRecursively();
    return rc;
}
