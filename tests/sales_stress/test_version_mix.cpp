// A shop that takes a new version on the server's workstation and then
// starts an earlier version there again: the earlier version puts its own
// server code back, with its rule for the kept sums and its rights, and
// the workstations go on billing under it. When this version starts there
// again, the kept figures are this version's again and nothing the earlier
// rights let a clerk write stays behind.
#include "cash_sale.h"
#include "core/data_file_parts.h"
#include "core/datafile.h"
#include "core/schema_upgrade.h"
#include "data_check/data_file_check.h"
#include "datagen/generator.h"
#include "startup/datafile_list.h"
#include "startup/startup_fixture.h"
#include "support/source_dir.h"

#include <QDir>
#include <QFile>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// What the earlier version's start did to a data file of this version: its
// securing dropped the code it found and installed its own (the code files
// of that version, earlier_version_code/, as it shipped them), recorded
// that code's digest and wrote the listing with it, and gave the users'
// group its own rights, which let them write the records of a release.
void put_earlier_code_back(const QString& datafile)
{
    Db o = Db::open(harness_server().owner(datafile));
    o.begin();
    o.run_sql("set local search_path = pg_catalog, pg_temp");
    data_file_parts::drop_code(o, true);
    o.run_sql("set local search_path = public, pg_catalog");
    const QDir code(source_dir() + "/tests/sales_stress/earlier_version_code");
    const QStringList files = code.entryList({"*.sql"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 11);
    for (const QString& f : files) {
        QFile text(code.filePath(f));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << f.toStdString();
        o.run_sql(QString::fromUtf8(text.readAll()));
    }
    o.run_sql("update public.tarvo_schema set code_digest = 'b1c4e2a9f007', code_files = '{}'::jsonb");
    o.run_sql("grant insert, update, delete on public.released_marks to " +
              quote_data_file_role(data_file_role_name("users", datafile)));
    o.scalar("select public.tarvo_write_listing(true)");
    o.commit();
}

// A cash bill of `units` of a product in stock, saved by this version's
// workstation as its clerk saves one (with `refused`, whose SAVE is
// refused); false when nothing was in stock or the SAVE was refused, and
// the words of a refusal in `words`.
bool sell(Db& clerk, int product_rank, int units, bool refused = false, QString* words = nullptr)
{
    const QDate today = QDate::currentDate();
    const auto found = clerk.rows(
        "select m.mcode, m.mname, m.packing from medicines m join inventory i on i.mcode = m.mcode "
        "where i.a_sqty >= ? and i.exp_dt > ? and i.tax_rate > 0 group by m.mcode order by m.mcode offset ? limit 1",
        {units, today, product_rank});
    if (found.empty())
        return false;
    billing::BillLimits limits;
    limits.fin_yr_start = clerk.scalar("select dt1 from super").toDate();
    limits.fin_yr_end = clerk.scalar("select dt2 from super").toDate();
    billing::SaveParty party;
    party.adr1 = "D'SOUZA LANE";
    for (QString* box : {&party.adr2, &party.phone, &party.city, &party.doc_adr}) *box = "-";
    const billing::SaveOutcome o = sell_on_a_cash_bill(clerk, limits, found.front(), units, 2, party, refused);
    if (words)
        *words = o.refusal ? o.refusal->prompt : billing::save_failed_box().prompt;
    return o.ok;
}

QString kept_drift(Db& db)
{
    QString all;
    for (const KeptSummary& k : kept_summaries) all += kept_summary_drift(db, k);
    return all;
}

}  // namespace

// A year of this version's data file; the earlier version's code put back
// and bills saved under it by a clerk of this version's workstation, who
// also writes a record that the super user's bill was released; then this
// version's start on the server's workstation.
TEST(VersionMix, ThisVersionsStartMakesTheKeptFiguresItsOwnAgainAndTakesWhatTheEarlierRightsLetIn)
{
    TestDataFile file;
    {
        Db& su = file.db();
        su.run_sql("set search_path = public, pg_catalog");
        su.run_sql("update super set co_name = 'D''SOUZA MEDICALS'");
        gen::Sizes s;
        s.products = 60;
        s.manufacturers = 4;
        s.suppliers = 3;
        s.customers = 4;
        s.bills = 20;
        s.lines_per_bill = 5;
        s.credit_bills_per_customer = 2;
        s.sale_bills = 20;
        s.seed = 7;
        s.purchases_until = QDate::currentDate();
        gen::generate_year(su, s);
        secure_data_file(harness_server(), file.name());  // this version's start
        TestUsers users(su, "mix");
        users.add(1, "boss", "boss pw");
        users.add(2, "clerk", "clerk pw");
    }
    Db owner = Db::open(harness_server().owner(file.name()));
    owner.run_sql("set search_path = public, pg_catalog");
    ASSERT_EQ(kept_drift(owner).toStdString(), "");

    put_earlier_code_back(file.name());
    {
        ConnParams p = server_params(file.name());
        p.user = user_role_of(owner, 2);
        p.password = "clerk pw";
        Db clerk = Db::open(p);
        clerk.run_sql("set search_path = public, pg_catalog");
        // The earlier code keeps a product's month of sales in one row
        // (its upserts name that key), this structure in parts: a SAVE is
        // refused whole, nothing of it saved, until this version's code is
        // back; the words name the cause and the cure.
        const QString saved = "select count(*) from bills where cash_no > 0";
        const long long saved_before = clerk.scalar(saved).toLongLong();
        for (int rank = 0; rank < 3; ++rank) {
            QString words;
            EXPECT_FALSE(sell(clerk, rank, 3, true, &words));
            EXPECT_EQ(words.toStdString(),
                      "DATA CAN NOT BE UPDATED: THE DATA FILE HOLDS THE SERVER CODE OF ANOTHER VERSION OF THE "
                      "PROGRAM, PUT BACK BY THAT VERSION'S START ON THE SERVER'S COMPUTER. START THIS VERSION ON "
                      "THE SERVER'S COMPUTER: IT PUTS ITS OWN CODE BACK. THEN SAVE AGAIN.");
        }
        EXPECT_EQ(clerk.scalar(saved).toLongLong(), saved_before);
        clerk.run_sql("insert into released_marks (userid, released_at) values (1, now())");
    }
    // A kept sum written otherwise than this version writes it, as the
    // earlier rule kept sale values.
    owner.run_sql(
        "update bill_sums set sale = sale + 0.01 where ctid = (select ctid from bill_sums "
        "where sale_lines > 0 order by inv_date, cash_no limit 1)");
    ASSERT_NE(kept_drift(owner).toStdString(), "");
    {
        Db lister = Db::open(server_params());
        const std::optional<DataFileRow> listed = read_data_file_listing(lister, file.name());
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->step, latest_structure_step());
        EXPECT_TRUE(not_ready_text(*listed).contains("ANOTHER VERSION")) << not_ready_text(*listed).toStdString();
    }

    secure_data_file(harness_server(), file.name());  // this version's start again

    EXPECT_EQ(kept_drift(owner).toStdString(), "");
    const std::vector<check::Problem> problems = check::check_data_file(owner);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    EXPECT_EQ(owner.scalar("select count(*) from released_marks").toInt(), 0);
    ConnParams p = server_params(file.name());
    p.user = user_role_of(owner, 2);
    p.password = "clerk pw";
    Db clerk = Db::open(p);
    try {
        clerk.run_sql("insert into public.released_marks (userid, released_at) values (1, now())");
        ADD_FAILURE() << "a clerk wrote a record of a release";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "42501");
    }
    Db lister = Db::open(server_params());
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, file.name());
    ASSERT_TRUE(listed);
    EXPECT_EQ(not_ready_text(*listed).toStdString(), "");
}
