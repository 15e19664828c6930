#include "generator.h"
#include "support/test_db.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

gen::Sizes tiny(long long seed = 7)
{
    gen::Sizes s;
    s.products = 300;
    s.manufacturers = 12;
    s.suppliers = 6;
    s.customers = 10;
    s.bills = 40;
    s.lines_per_bill = 5;
    s.seed = seed;
    return s;
}

long long num(Db& db, const QString& sql) { return db.scalar(sql).toLongLong(); }

class GeneratorTest : public DataFileTest {};

TEST_F(GeneratorTest, FillsTheRequestedSizes)
{
    const gen::Summary s = gen::generate_year(db(), tiny());
    EXPECT_EQ(s.products, 300);
    EXPECT_EQ(s.manufacturers, 12);
    EXPECT_EQ(s.suppliers, 6);
    EXPECT_EQ(s.customers, 10);
    EXPECT_EQ(s.bills, 40);
    EXPECT_GT(s.lines, 40);

    EXPECT_EQ(num(db(), "select count(*) from medicines"), 300);
    EXPECT_EQ(num(db(), "select count(distinct upper(mname)) from medicines"), 300);
    EXPECT_EQ(num(db(), "select count(*) from manufactures where man_code > 0"), 12);
    EXPECT_EQ(num(db(), "select count(*) from ledger_acts where type = 23"), 6);
    EXPECT_EQ(num(db(), "select count(*) from ledger_acts where type = 24"), 10);
    // Every regular customer is the ledger account of the same code and name.
    EXPECT_EQ(num(db(), "select count(*) from reg_cust r join ledger_acts a on a.code = r.code and a.name = r.name"
                        " and a.type = 24"),
              10);
    // New accounts stand above the delivered chart.
    EXPECT_EQ(num(db(), "select min(code) from ledger_acts where type in (23, 24)"), 102);
    EXPECT_EQ(num(db(), "select count(distinct vno) from inventory where op = 3"), 40);
    EXPECT_EQ(num(db(), "select count(*) from inventory"), s.lines);
}

TEST_F(GeneratorTest, KeepsTheDerivedValuesAndRunningNumbersConsistent)
{
    const gen::Summary s = gen::generate_year(db(), tiny());

    // A purchase line brings in its packs and free packs in units.
    EXPECT_EQ(num(db(), "select count(*) from inventory where a_sqty <> (p_sqty + p_fqty) * packing"), 0);
    EXPECT_EQ(num(db(), "select count(*) from inventory where a_sqty <= 0 or l_cost_tax <= 0"), 0);
    // A product's stock is the sum of its batches.
    EXPECT_EQ(num(db(), "select count(*) from medicines m where cur_stk <> "
                        "(select coalesce(sum(a_sqty), 0) from inventory i where i.mcode = m.mcode)"),
              0);
    EXPECT_GT(num(db(), "select count(*) from medicines where cur_stk > 0"), 0);

    // Every bill: one open supplier bill whose amount is what the voucher
    // credits the supplier, net; every voucher names its supplier on each row.
    EXPECT_EQ(num(db(), "select count(*) from outstandings where v_type = 'PR' and adj_no = 0"), 40);
    EXPECT_EQ(num(db(), "select count(*) from outstandings where cr_amt <> ori_cr_amt or ori_cr_amt <= 0"), 0);
    EXPECT_EQ(num(db(), "select count(*) from outstandings o where o.ori_cr_amt <> "
                        "(select sum(case when payact = pur_act then amount else -amount end) from daybok d "
                        " where d.vno = o.vno and d.v_type = 'PR')"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from daybok where v_type = 'PR' and recact <> pur_act and payact <> pur_act"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from daybok where v_type = 'PR' and amount <= 0"), 0);
    // The voucher's total is a whole amount after the round off.
    EXPECT_EQ(num(db(), "select count(*) from outstandings where ori_cr_amt <> round(ori_cr_amt)"), 0);
    // The lines' supplier and bill are the voucher's.
    EXPECT_EQ(num(db(), "select count(*) from inventory i join outstandings o on o.vno = i.vno"
                        " where i.supcode <> o.party_act or i.pur_bill_no <> o.bill_no"),
              0);

    // Running numbers: the last row key used, the next voucher number.
    EXPECT_EQ(num(db(), "select inv_code from sequences"), num(db(), "select max(code) from inventory"));
    EXPECT_EQ(num(db(), "select max(code) - min(code) + 1 from inventory"), s.lines);
    EXPECT_EQ(num(db(), "select vno from sequences"), s.last_vno + 1);
    EXPECT_EQ(s.first_vno, 1);

    // Everything inside the financial year; expiries after the purchase.
    EXPECT_EQ(num(db(), "select count(*) from inventory, super where vdate not between dt1 and dt2"
                        " or pur_bill_dt not between dt1 and dt2 or pur_bill_dt > vdate"),
              0);
    EXPECT_EQ(num(db(), "select count(*) from daybok, super where vdate not between dt1 and dt2"), 0);
    EXPECT_EQ(num(db(), "select count(*) from inventory where exp_dt <= vdate or extract(day from exp_dt) <> 1"), 0);
    // Saved lines, not anybody's drafts.
    EXPECT_EQ(num(db(), "select count(*) from inventory where op <> 3 or unsaved <> 0 or modify <> 0"), 0);
}

TEST_F(GeneratorTest, SameSeedGivesTheSameData)
{
    gen::generate_year(db(), tiny(7));
    TestDataFile second;
    gen::generate_year(second.db(), tiny(7));
    TestDataFile other;
    gen::generate_year(other.db(), tiny(8));

    const QString digest = gen::content_digest(db());
    EXPECT_FALSE(digest.isEmpty());
    EXPECT_EQ(digest, gen::content_digest(second.db()));
    EXPECT_NE(digest, gen::content_digest(other.db()));
}

TEST_F(GeneratorTest, RefusesAFilledDataFileAndLeavesItAsItWas)
{
    gen::generate_year(db(), tiny());
    const QString before = gen::content_digest(db());
    EXPECT_THROW(gen::generate_year(db(), tiny()), std::invalid_argument);
    EXPECT_EQ(gen::content_digest(db()), before);

    gen::Sizes bad = tiny();
    bad.lines_per_bill = 0;
    EXPECT_FALSE(bad.problem().isEmpty());
}

}  // namespace
