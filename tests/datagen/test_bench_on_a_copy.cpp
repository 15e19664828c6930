// The benchmark on a data file of one's own (TARVO_BENCH_DATABASE), as a
// shop would run it on its own year: the data file is left as the bench
// found it (its tables, users and the server's roles), whatever the figures
// wrote, and the run says so.
#include "datagen/generator.h"
#include "support/test_db.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// What the data file holds that a run could add to or change: its tables
// and their owners, its users, and the server's roles of it and of any
// copy the bench made (other tests make and drop data files meanwhile).
QString catalog_of(const QString& database)
{
    Db su = Db::open(server_params(database));
    QStringList parts;
    for (const QVariantMap& r :
         su.rows("select c.relname::text || ':' || c.relkind::text || ':' || pg_get_userbyid(c.relowner) as t "
                 "from pg_class c where c.relnamespace = 'public'::regnamespace order by 1"))
        parts << r.value("t").toString();
    for (const QVariantMap& r : su.rows("select userid::text || ' ' || user1 as u from users order by userid"))
        parts << r.value("u").toString();
    for (const QVariantMap& r :
         su.rows("select rolname::text as r from pg_roles "
                 "where split_part(rolname, '@', 2) = ? "
                 "or split_part(rolname, '@', 2) like 'tarvo\\_bench\\_copy%' order by 1",
                 {database}))
        parts << r.value("r").toString();
    for (const QVariantMap& r : su.rows("select datname::text as d from pg_database where datname like "
                                        "'tarvo_bench_copy%' order by 1"))
        parts << r.value("d").toString();
    parts << su.scalar("select count(*)::text || ' bills, ' || coalesce(sum(sqty), 0)::text || ' units' "
                       "from bills")
                 .toString();
    return parts.join('\n');
}

}  // namespace

TEST(BenchOnACopy, TheMeasuredDataFileIsLeftAsFound)
{
    TestDataFile file;
    {
        gen::Sizes s;
        s.products = 300;
        s.manufacturers = 12;
        s.suppliers = 6;
        s.customers = 10;
        s.bills = 40;
        s.lines_per_bill = 5;
        s.credit_bills_per_customer = 6;
        s.sale_bills = 60;
        gen::generate_year(file.db(), s);
        file.db().close();
    }
    const QString before = catalog_of(file.name());

    const ConnParams server = server_params();
    QProcess bench;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVO_BENCH_DATABASE", file.name());
    env.insert("TARVO_BENCH_HOST", server.host);
    env.insert("TARVO_BENCH_PORT", QString::number(server.port));
    env.insert("TARVO_BENCH_USER", server.user);
    env.insert("PGPASSWORD", server.password);
    env.insert("TARVO_BENCH_CALLS", "1");
    env.insert("TARVO_BENCH_CHECK", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    bench.setProcessEnvironment(env);
    bench.setProcessChannelMode(QProcess::MergedChannels);
    // A figure that writes bills, the log-on's (a user and his role), and
    // the insert floor (a table of its own).
    // The bench is built beside the tests: build/bench/tarvo_bench.
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    const QString bench_binary = QFileInfo(self).dir().absoluteFilePath("../../bench/tarvo_bench");
    bench.start(bench_binary,
                {"--benchmark_filter=floor/insert_transaction|logon/go_logic|billing/"});
    ASSERT_TRUE(bench.waitForFinished(600000));
    const QString said = QString::fromUtf8(bench.readAll());
    EXPECT_EQ(bench.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("logon/go_logic")) << said.toStdString();

    EXPECT_EQ(catalog_of(file.name()).toStdString(), before.toStdString());
}
