#include "startup/datafile_list.h"
#include "startup_fixture.h"

#include <QScopeGuard>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Databases made for one test and dropped after it.
class ExtraDatabases {
public:
    ~ExtraDatabases()
    {
        Db admin = Db::open(server_params());
        for (const QString& n : names_) {
            try {
                admin.run_sql("alter database " + quote_identifier(n) + " is_template false");
                admin.run_sql("drop database if exists " + quote_identifier(n) + " with (force)");
            } catch (const DbError& e) {
                ADD_FAILURE() << "database " << n.toStdString() << " left behind: " << e.what();
            }
        }
    }
    QString make(const QString& name, bool marked_template = false)
    {
        Db admin = Db::open(server_params());
        admin.run_sql("create database " + quote_identifier(name));
        names_ << name;
        if (marked_template)
            admin.run_sql("alter database " + quote_identifier(name) + " is_template true");
        return name;
    }

private:
    QStringList names_;
};

}  // namespace

TEST(DataFileList, NamesTheListingLooksAt)
{
    struct Case {
        const char* name;
        bool listed;
    } cases[] = {
        {"shop0910", true},
        {"edb", false},
        {"mgmtsvr", false},
        {"template1", false},
        {"old_template_x", false},
        {"edbret", true},
        {"Shop", false},
        {"two words", false},
        {"a=b", false},
        {"postgres", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_listed_database_name(c.name), c.listed) << c.name;
    for (int p : {2, 22, 222}) EXPECT_TRUE(is_data_file_package(p));
    for (int p : {0, 5, 23, 2222}) EXPECT_FALSE(is_data_file_package(p));
}

TEST(DataFileList, CursorStartsOnThisYearsDataFile)
{
    std::vector<DataFileRow> rows(3);
    rows[0].dt1 = QDate(2009, 4, 1), rows[0].dt2 = QDate(2010, 3, 31);
    rows[1].dt1 = QDate(2010, 4, 1), rows[1].dt2 = QDate(2011, 3, 31);
    rows[2].dt1 = QDate(2011, 4, 1), rows[2].dt2 = QDate(2012, 3, 31);
    EXPECT_EQ(current_year_row(rows, QDate(2011, 3, 31)), 1);
    EXPECT_EQ(current_year_row(rows, QDate(2011, 4, 1)), 2);
    EXPECT_EQ(current_year_row(rows, QDate(2020, 1, 1)), 0);
    EXPECT_EQ(current_year_row({}, QDate(2020, 1, 1)), -1);
}

TEST(DataFileList, ShowsDataFilesOnlyWithCompanyAndYear)
{
    TestDataFile a;
    TestDataFile b;
    DataFileInfo info;
    info.co_name = "Kalmir Medicals";
    info.dt1 = QDate(2010, 4, 1);
    info.dt2 = QDate(2011, 3, 31);
    info.package1 = 2;
    as_program_data_file(a.db(), info);
    info.co_name = "Not Ours";
    info.package1 = 5;
    as_program_data_file(b.db(), info);
    TestUsers users(a.db(), a.name());
    const QString clerk = users.name("clerk");
    a.db().run_sql("insert into users (userid, user1, password) values (7, ?, '')", {clerk});
    a.db().run_sql("insert into user_verifiers (userid, verifier) values (7, ?)", {make_verifier("pw")});

    ExtraDatabases extra;
    const QString t1 = extra.make(a.name() + "_template_one");
    const QString t2 = extra.make(a.name() + "_blank", true);  // marked as a template, as edbret is

    Db catalog = Db::open(server_params());
    const QStringList candidates = catalog_candidates(catalog);
    EXPECT_TRUE(candidates.contains(a.name()));
    EXPECT_TRUE(candidates.contains(b.name()));
    EXPECT_FALSE(candidates.contains(t1));
    EXPECT_FALSE(candidates.contains(t2));
    EXPECT_FALSE(candidates.contains("template0"));
    EXPECT_FALSE(candidates.contains("template1"));

    // The harness server holds other tests' data files too: only this
    // test's databases are listed (in catalog order), plus the maintenance
    // database, which is not a data file.
    QStringList mine;
    for (const QString& n : candidates)
        if (n == a.name() || n == b.name() || n == "postgres")
            mine << n;
    const std::vector<DataFileRow> rows = list_data_files(harness_access(), mine + QStringList{t1, t2}, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, a.name());
    EXPECT_EQ(rows[0].co_name, "KALMIR MEDICALS");
    EXPECT_EQ(rows[0].year, "01/04/10 TO 31/03/11");
}

// A data file of an earlier version that has neither a listing nor an owner
// role is never out of sight on the server's workstation: it is named, with
// how to bring it in. A database of something else, and a data file the
// program lists, are not. Whoever worked in such a database may have
// written anything there, so the server's superuser never enters it (here
// its sessions there are refused): the listing role looks.
TEST(DataFileList, AnEarlierVersionsDataFileWithoutAnOwnerIsNamed)
{
    TestDataFile listed;
    DataFileInfo info;
    info.co_name = "Kalmir Medicals";
    info.dt1 = QDate(2010, 4, 1);
    info.dt2 = QDate(2011, 3, 31);
    as_program_data_file(listed.db(), info);

    ExtraDatabases extra;
    const QString old = extra.make(listed.name() + "old");
    const QString other = extra.make(listed.name() + "notes");
    const QString grouped = extra.make(listed.name() + "grp");
    Db admin = Db::open(server_params());
    {
        ConnParams p = server_params(old);
        Db o = Db::open(p);
        o.run_sql("create table super (co_name text, dt1 date, dt2 date, package1 integer)");
        o.run_sql("create table users (userid integer, user1 text, password text)");
        o.run_sql("insert into super values ('D''SOUZA MEDICALS', '2001-04-01', '2002-03-31', 2)");
        o.run_sql("insert into users values (1, 'boss', 'boss pw')");
        Db n = Db::open(server_params(other));
        n.run_sql("create table shop_notes (note text)");
    }
    // A data file of the layout whose group role owned the tables: closed
    // to the listing role, told by its group role.
    const QString group = data_file_role_name("users", grouped);
    admin.run_sql("create role " + quote_data_file_role(group) + " nologin");
    admin.run_sql("revoke connect on database " + quote_identifier(grouped) + " from public");
    const QString lister = "SYSTEM_" + listed.name().right(12);
    prepare_listing_role(admin, lister, "lister pw");
    auto drop_roles = qScopeGuard([&] {
        Db a = Db::open(server_params());
        for (const QString& r : {"\"" + lister + "\"", quote_data_file_role(group)}) {
            a.run_sql("drop owned by " + r);
            a.run_sql("drop role " + r);
        }
    });
    for (const QString& d : {old, other, grouped})
        admin.run_sql("alter role " + quote_identifier(server_params().user) + " in database " + quote_identifier(d) +
                      " set session_preload_libraries = 'tarvo_the_superuser_stays_out'");
    EXPECT_THROW(Db::open(server_params(old)), DbError) << "the superuser's sessions there are refused";

    ServerAccess access = harness_access();
    access.admin_role = lister;
    access.admin_password = "lister pw";
    const QStringList out = data_files_out_of_sight(access, {listed.name(), old, other, grouped, "postgres"});
    EXPECT_EQ(out.join(", "), QStringList({old, grouped}).join(", "));
    const QString said = out_of_sight_text(out, access);
    EXPECT_TRUE(said.contains(old) && said.contains("pg_dump -F c -h localhost -p " + QString::number(access.port)))
        << said.toStdString();
    EXPECT_TRUE(said.contains("Restore from Backup file"));

    // A superuser in the listing role's place does not look either.
    EXPECT_EQ(data_files_out_of_sight(harness_access(), {old, grouped}).join(", "), grouped);
}
