// Backups made by hand to pass as the program's: a restore takes exactly
// the rows of a backup or refuses it whole, in the program's own words, and
// leaves no data file of it.
#include "core/datafile.h"
#include "core/dbserver.h"
#include "maintenance/data_backup.h"
#include "startup/startup_fixture.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class CraftedRestores : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new MadeServer;
        ASSERT_FALSE(server->made.isEmpty());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static MadeServer* server;

    // A data file of O'NEIL MEDICALS, changed by its owner as `change`
    // says, dumped by the server's tool without compression (so that its
    // rows may be changed byte for byte) into `file`.
    static void dump_of(const QString& source, const std::function<void(Db&)>& change, const QString& file)
    {
        DataFileInfo info;
        info.co_name = "O'NEIL MEDICALS";
        info.dt1 = QDate(2026, 4, 1);
        info.dt2 = QDate(2027, 3, 31);
        create_data_file(server->access.data_file_server(), source, info);
        const ConnParams owner = server->access.as_owner(source);
        {
            Db o = Db::open(owner);
            o.begin();
            write_past_triggers(o, [&] { change(o); });
            o.commit();
        }
        const ToolResult r =
            run_pg_client("pg_dump", owner, {"-F", "c", "-Z", "0", "--no-blobs", "-f", file});
        ASSERT_TRUE(r.ok()) << r.output.toStdString();
    }
};

MadeServer* CraftedRestores::server = nullptr;

// The bytes `from` of `file` changed to `to`, of the same length.
bool change_bytes(const QString& file, const QByteArray& from, const QByteArray& to)
{
    QFile f(file);
    if (from.size() != to.size() || !f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(from);
    if (at < 0)
        return false;
    bytes.replace(at, from.size(), to);
    f.seek(0);
    return f.write(bytes) == bytes.size();
}

}  // namespace

TEST_F(CraftedRestores, EachIsRefusedWholeInTheProgramsWords)
{
    const struct {
        const char* label;
        std::function<void(Db&)> change;  // by the source's owner, past the triggers
        QByteArray from, to;              // bytes of the dump changed after
        const char* told;
    } cases[] = {
        // The server's COPY ends its rows at a backslash and a dot: the
        // rows after it would be dropped without a word.
        {"a row ending in an unescaped backslash and dot",
         [](Db& o) {
             o.run_sql("delete from public.city");
             o.run_sql(
                 "insert into public.city (name, std, tag) values ('MYSORE', '0821', '-'), "
                 "('BANGALORE', '080', 'QUOTED-LS'), ('O''NEIL NAGAR', '-', '-')");
         },
         "QUOTED-LS", "QUOTED-\\.", "IS DAMAGED: IT CANNOT BE READ WHOLE. NOTHING RESTORED."},
        {"two firms",
         [](Db& o) {
             o.run_sql(
                 "insert into public.super (co_name, dt1, dt2, package1) "
                 "select 'SECOND FIRM', dt1, dt2, package1 from public.super");
         },
         {},
         {},
         "THE BACKUP HOLDS 2 FIRMS WHERE A DATA FILE HOLDS ONE"},
        {"a key sequence at its last value",
         [](Db& o) {
             o.scalar(
                 "select pg_catalog.setval('public.bills_code_seq', s.max_value) "
                 "from pg_catalog.pg_sequences s where s.schemaname = 'public' "
                 "and s.sequencename = 'bills_code_seq'");
         },
         {},
         {},
         "THE BACKUP SETS THE KEY SEQUENCE BILLS_CODE_SEQ AT ITS LAST VALUE"},
        // Rows that repeat a key.
        {"a key twice",
         [](Db& o) {
             o.run_sql("delete from public.city");
             o.run_sql("insert into public.city (code, name, std, tag) values (901, 'BANGALORE', '080', '-'), "
                       "(902, 'MYSORE', '0821', '-')");
         },
         "902\tMYSORE", "901\tMYSORE", "[23505]. NOTHING RESTORED."},
    };
    QTemporaryDir dir;
    int n = 0;
    const RestoreShares whole = restore_shares;
    auto put_back = qScopeGuard([&] { restore_shares = whole; });
    for (const auto& c : cases) {
        ++n;
        const QString source = QString("craftsrc%1").arg(n);
        const QString file = dir.filePath(source + ".backup");
        dump_of(source, c.change, file);
        if (!c.from.isEmpty()) {
            ASSERT_TRUE(change_bytes(file, c.from, c.to)) << c.label;
        }
        // Each table's rows in one COPY, and every table's in two shares of
        // a row each, the second row of `city` in the second.
        for (const RestoreShares shares : {whole, RestoreShares{1, 1}}) {
            SCOPED_TRACE(shares.bytes == 1 ? "in shares" : "whole");
            restore_shares = shares;
            const QString name = QString("crafted%1%2").arg(n).arg(shares.bytes == 1 ? "s" : "");
            const RestoreResult r = restore_data_file(server->access, name, file);
            EXPECT_EQ(r.outcome, RestoreOutcome::failed) << c.label;
            EXPECT_TRUE(r.detail.contains(c.told)) << c.label << ": " << r.detail.toStdString();
            Db su = Db::open(server->access.as_program(server->access.maintenance_db));
            EXPECT_FALSE(su.scalar("select 1 from pg_database where datname = ?", {name}).isValid())
                << c.label;
            EXPECT_EQ(su.scalar("select count(*) from pg_roles where rolname like ?", {"%@" + name}).toInt(),
                      0)
                << c.label;
        }
    }
}
