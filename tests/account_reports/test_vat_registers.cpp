// The VAT registers and the VAT summary on the fixture's year: each
// register's lines with their amounts and signs, one line per voucher, the
// unaccounted vouchers alone when asked for, the summary's figures of both
// members with their bill ranges, the regime's captions, the inkjet
// printer's A4 page, and two workstations filling at once.
#include "account_reports/vat_registers.h"
#include "books_fixture.h"
#include "core/work_tables.h"
#include "report/document.h"
#include "report/printing.h"
#include "report_test_support.h"

#include <gtest/gtest.h>
#include <map>

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;
using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

// The statements the registers of the sales and of the purchases were
// filled by, each voucher's first row per side and account picked by
// sorting the rows: bound to unact, the type, the period (its end the day
// after) and the register's group.
const char* const earlier_sales =
    R"sql(with p as (select ?::integer as unact, ?::text as vt, ?::date as d0, ?::date as d1, ?::integer as grp),
v0 as (
    select d.vno, max(d.vdate) as vd, max(d.bill_no) as bill_no, max(d.pur_bill_no) as pur_bill_no,
           max(d.bill_dt) as bill_dt, max(d.pur_act) as pur_act, max(d.dn_act) as dn_act,
           max(d.p_act) as p_act, max(d.c_act) as c_act, max(d.cn_act) as cn_act
      from daybok d, p
     where d.unact = p.unact and d.v_type = p.vt and d.ca_sale = 0 and d.vdate >= p.d0 and d.vdate < p.d1
     group by d.vno
),
v as (select v.*, coalesce(substring(btrim(v.bill_no) from '^[+-]?[0-9]+(?:[.][0-9]+)?')::numeric, 0) as bill_value, case when v.c_act > 0 then v.c_act else 1 end as party from v0 v),
r as (
    select d.vno, d.code, d.recact, d.payact, d.amount, d.mrp_tot_4, d.mrp_tot_12, d.v_type = p.vt as of_type,
           v.party
      from daybok d join v on v.vno = d.vno, p
     where true
),
f as (
    select distinct on (x.vno, x.debit, x.act) x.vno, x.debit, x.act, x.amount, x.mrp_tot_4, x.mrp_tot_12
      from (select r.vno, r.code, true as debit, r.recact as act, r.amount, r.mrp_tot_4, r.mrp_tot_12
              from r where r.of_type and r.recact <= 27
            union all
            select r.vno, r.code, false, r.payact, r.amount, r.mrp_tot_4, r.mrp_tot_12
              from r where r.of_type and r.payact <= 27) x
     order by x.vno, x.debit, x.act, x.code
),
fa as (select f.vno, max(f.amount) filter (where f.debit = false and f.act = 2) as l0, max(f.mrp_tot_4) filter (where f.debit = false and f.act = 2) as m0, max(f.amount) filter (where f.debit = true and f.act = 7) as l1, max(f.amount) filter (where f.debit = false and f.act = 12) as l2, max(f.amount) filter (where f.debit = false and f.act = 6) as l3, max(f.amount) filter (where f.debit = true and f.act = 11) as l4, max(f.amount) filter (where f.debit = false and f.act = 14) as l5, max(f.amount) filter (where f.debit = false and f.act = 3) as l6, max(f.mrp_tot_12) filter (where f.debit = false and f.act = 3) as m6, max(f.amount) filter (where f.debit = true and f.act = 8) as l7, max(f.amount) filter (where f.debit = false and f.act = 13) as l8, max(f.amount) filter (where f.debit = false and f.act = 4) as l9, max(f.amount) filter (where f.debit = true and f.act = 9) as l10, max(f.amount) filter (where f.debit = false and f.act = 24) as l11, max(f.amount) filter (where f.debit = true and f.act = 24) as l12 from f group by f.vno),
od as (
    select distinct on (r.vno) r.vno, r.amount
      from r
     where r.recact = r.party and r.payact > 100
     order by r.vno, r.code
),
oc as (
    select distinct on (r.vno) r.vno, r.amount
      from r
     where r.payact = r.party and r.recact > 100
     order by r.vno, r.code
)
insert into sal_reg (main_grp, b_type, act, b_no, b_dt, sl_no, sal_4, mrp_4, dis_4, vat_4, is_pur, cst_pur, sal_12, mrp_12, dis_12, vat_12, sal_0, dis_0, round, other_dr, other_cr, cr_amt)
select p.grp, case when v.c_act > 0 then 'Sales Register ( Credit )' else 'Sales Register ( Cash )' end, case when v.c_act > 0 then v.c_act else v.p_act end, v.bill_value::text, v.vd,
       row_number() over (order by v.bill_value, v.vno),
       coalesce(fa.l0, 0),
       coalesce(fa.m0, 0),
       coalesce(-fa.l4, -fa.l1, 0),
       coalesce(fa.l2, 0),
       coalesce(fa.l3, 0),
       coalesce(fa.l5, 0),
       coalesce(fa.l6, 0),
       coalesce(fa.m6, 0),
       coalesce(-fa.l7, 0),
       coalesce(fa.l8, 0),
       coalesce(fa.l9, 0),
       coalesce(-fa.l10, 0),
       coalesce(-fa.l12, fa.l11, 0),
       coalesce(od.amount, 0), coalesce(-oc.amount, 0),
       (select coalesce(sum(o.cr_amt), 0) from outstandings o where o.v_type = 'CN' and o.adj_no = v.vno)
  from v left join fa on fa.vno = v.vno left join od on od.vno = v.vno left join oc on oc.vno = v.vno, p)sql";

const char* const earlier_purchases =
    R"sql(with p as (select ?::integer as unact, ?::text as vt, ?::date as d0, ?::date as d1, ?::integer as grp),
v0 as (
    select d.vno, max(d.vdate) as vd, max(d.bill_no) as bill_no, max(d.pur_bill_no) as pur_bill_no,
           max(d.bill_dt) as bill_dt, max(d.pur_act) as pur_act, max(d.dn_act) as dn_act,
           max(d.p_act) as p_act, max(d.c_act) as c_act, max(d.cn_act) as cn_act
      from daybok d, p
     where d.unact = p.unact and d.v_type = p.vt  and d.vdate >= p.d0 and d.vdate < p.d1
     group by d.vno
),
v as (select v.*, 0 as bill_value, v.pur_act as party from v0 v),
r as (
    select d.vno, d.code, d.recact, d.payact, d.amount, d.mrp_tot_4, d.mrp_tot_12, d.v_type = p.vt as of_type,
           v.party
      from daybok d join v on v.vno = d.vno, p
     where d.v_type = p.vt
),
f as (
    select distinct on (x.vno, x.debit, x.act) x.vno, x.debit, x.act, x.amount, x.mrp_tot_4, x.mrp_tot_12
      from (select r.vno, r.code, true as debit, r.recact as act, r.amount, r.mrp_tot_4, r.mrp_tot_12
              from r where r.of_type and r.recact <= 27
            union all
            select r.vno, r.code, false, r.payact, r.amount, r.mrp_tot_4, r.mrp_tot_12
              from r where r.of_type and r.payact <= 27) x
     order by x.vno, x.debit, x.act, x.code
),
fa as (select f.vno, max(f.amount) filter (where f.debit = true and f.act = 16) as l0, max(f.mrp_tot_4) filter (where f.debit = true and f.act = 16) as m0, max(f.amount) filter (where f.debit = true and f.act = 20) as l1, max(f.amount) filter (where f.debit = true and f.act = 17) as l2, max(f.mrp_tot_12) filter (where f.debit = true and f.act = 17) as m2, max(f.amount) filter (where f.debit = true and f.act = 21) as l3, max(f.amount) filter (where f.debit = true and f.act = 18) as l4, max(f.amount) filter (where f.debit = true and f.act = 19) as l5, max(f.amount) filter (where f.debit = true and f.act = 22) as l6, max(f.amount) filter (where f.debit = true and f.act = 23) as l7, max(f.amount) filter (where f.debit = false and f.act = 23) as l8 from f group by f.vno),
od as (
    select distinct on (r.vno) r.vno, r.amount
      from r
     where r.recact = r.party and r.payact > 100
     order by r.vno, r.code
),
oc as (
    select distinct on (r.vno) r.vno, r.amount
      from r
     where r.payact = r.party and r.recact > 100
     order by r.vno, r.code
)
insert into sal_reg (main_grp, b_type, act, b_no, b_dt, b1_dt, sl_no, sal_4, mrp_4, vat_4, sal_12, mrp_12, vat_12, sal_0, is_pur, cst_pur, round, other_dr, other_cr, cr_amt)
select p.grp, 'Purchase Register', v.pur_act, left(v.pur_bill_no, 25), v.vd, coalesce(v.bill_dt, current_date),
       row_number() over (order by v.vd, v.vno),
       coalesce(fa.l0, 0),
       coalesce(fa.m0, 0),
       coalesce(fa.l1, 0),
       coalesce(fa.l2, 0),
       coalesce(fa.m2, 0),
       coalesce(fa.l3, 0),
       coalesce(fa.l4, 0),
       coalesce(fa.l5, 0),
       coalesce(fa.l6, 0),
       coalesce(-fa.l8, fa.l7, 0),
       coalesce(-od.amount, 0), coalesce(oc.amount, 0),
       0
  from v left join fa on fa.vno = v.vno left join od on od.vno = v.vno left join oc on oc.vno = v.vno, p)sql";

class VatRegisters : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        state.app_path = tarvo::test::source_dir();
    }

    void fill(VatRegister which, const QDate& from, const QDate& to, bool unaccounted = false,
              long by_date_from = registers_by_date_from)
    {
        const TxOutcome tx = run_in_transaction(db(), retry_limit_once, [&](Db& d) {
            fill_vat_registers(d, which, {from, to}, unaccounted, by_date_from);
        });
        ASSERT_TRUE(tx.ok) << tx.message.toStdString();
    }

    void fill_year(bool unaccounted = false)
    {
        fill(VatRegister::all, state.fin_yr_start, state.fin_yr_end, unaccounted);
    }

    // The lines as "main_grp/sl_no" -> the line.
    std::map<QString, QVariantMap> lines()
    {
        std::map<QString, QVariantMap> out;
        for (const QVariantMap& r : db().rows("select * from sal_reg order by main_grp, sl_no"))
            out[r["main_grp"].toString() + "/" + r["sl_no"].toString()] = r;
        return out;
    }

    static Money m(const QVariantMap& line, const char* column) { return Money::from_variant(line[column]); }

    std::map<QString, QString> summary(const QDate& from, const QDate& to, bool all)
    {
        std::map<QString, QString> out;
        for (const auto& [name, value] : vat_summary_figures(db(), {from, to}, all)) out[name] = value;
        return out;
    }
};

TEST_F(VatRegisters, AllFourRegistersOfTheYearOneLinePerVoucher)
{
    fill_year();
    const auto l = lines();
    ASSERT_EQ(l.size(), 5u);
    struct Expected {
        const char* key;
        const char* b_type;
        long act;
        const char* b_no;
        std::vector<std::pair<const char*, const char*>> amounts;
    };
    const Expected expected[] = {
        {"1/1",
         "Purchase Register",
         supplier,
         "P-9",
         {{"sal_4", "1000"},
          {"mrp_4", "1200"},
          {"vat_4", "40"},
          {"sal_12", "200"},
          {"mrp_12", "260"},
          {"vat_12", "25"},
          {"round", "-0.40"},
          {"sal_0", "0"}}},
        {"2/1",
         "Purchase Return Register",
         supplier,
         "-",
         {{"sal_4", "100"}, {"mrp_4", "120"}, {"vat_4", "4"}}},
        {"3/1",
         "Sales Register ( Credit )",
         customer,
         "1",
         {{"sal_4", "500"},
          {"vat_4", "20"},
          {"sal_12", "400"},
          {"vat_12", "50"},
          {"sal_0", "30"},
          {"cr_amt", "0"}}},
        {"3/2",
         "Sales Register ( Cash )",
         99,
         "101",
         {{"sal_4", "250"}, {"vat_4", "10"}, {"sal_12", "80"}, {"vat_12", "10"}, {"sal_0", "50"}}},
        {"4/1", "Sales Return Register", 99, "5", {{"sal_4", "25"}, {"vat_4", "1"}, {"round", "0"}}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        ASSERT_TRUE(l.count(e.key));
        const QVariantMap& line = l.at(e.key);
        EXPECT_EQ(line["b_type"].toString(), e.b_type);
        EXPECT_EQ(line["act"].toLongLong(), e.act);
        EXPECT_EQ(line["b_no"].toString(), e.b_no);
        for (const auto& [column, amount] : e.amounts) EXPECT_EQ(m(line, column), rs(amount)) << column;
    }
    EXPECT_EQ(l.at("1/1")["b1_dt"].toDate(), QDate(2009, 4, 10));
    EXPECT_EQ(l.at("1/1")["b_dt"].toDate(), QDate(2009, 4, 10));

    // Ticked: the unaccounted credit bill alone.
    fill_year(true);
    const auto u = lines();
    ASSERT_EQ(u.size(), 1u);
    const QVariantMap& bill = u.begin()->second;
    EXPECT_EQ(u.begin()->first, "3/1");
    EXPECT_EQ(bill["act"].toLongLong(), customer);
    EXPECT_EQ(bill["b_no"].toString(), "2");
    EXPECT_EQ(m(bill, "sal_4"), rs("100"));
    EXPECT_EQ(m(bill, "vat_4"), rs("4"));

    // One register, a period ending on a voucher's day, and From after To.
    fill(VatRegister::sales, QDate(2009, 4, 1), QDate(2009, 4, 15));
    EXPECT_EQ(lines().size(), 2u);
    fill(VatRegister::purchases, QDate(2009, 4, 11), QDate(2009, 4, 10));
    EXPECT_TRUE(lines().empty());
}

TEST_F(VatRegisters, SignsRoundOffDiscountsAndPartyRows)
{
    // A cash sale discounted on 7 then on 11 (the latter wins), a return
    // whose discount is credited, a purchase rounded up, a sale whose rows
    // differ in c_act, and a sale settled by a credit note.
    post(db(), 20, "2009-07-01", "SR", 7, 1, "5", {{"p_act", 99}, {"bill_no", "201"}});
    post(db(), 20, "2009-07-01", "SR", 11, 1, "2", {{"p_act", 99}, {"bill_no", "201"}});
    post(db(), 20, "2009-07-01", "SR", 1, 2, "300", {{"p_act", 99}, {"bill_no", "201"}});
    post(db(), 21, "2009-07-02", "CN", 1, 7, "3", {{"cn_act", 99}, {"bill_no", "6"}});
    post(db(), 22, "2009-07-03", "PR", 23, 160, "0.30", {{"pur_act", 160}, {"pur_bill_no", "P-10"}});
    post(db(), 22, "2009-07-03", "PR", 16, 160, "500", {{"pur_act", 160}, {"pur_bill_no", "P-10"}});
    post(db(), 22, "2009-07-03", "PR", 160, 120, "50", {{"pur_act", 160}, {"pur_bill_no", "P-10"}});
    post(db(), 23, "2009-07-04", "SR", 150, 2, "70", {{"c_act", 150}, {"bill_no", "3"}});
    post(db(), 23, "2009-07-04", "SR", 150, 12, "7", {{"c_act", 0}, {"bill_no", "3"}});
    db().run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, cr_amt, adj_no) values (24, 1, 'CN', 150, "
        "12, 23)");

    fill(VatRegister::all, QDate(2009, 7, 1), QDate(2009, 7, 31));
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(m(l.at("3/2"), "dis_4"), rs("-2")) << "the cash sale (bill 201) after the credit bill 3";
    EXPECT_EQ(m(l.at("3/2"), "sal_4"), rs("300"));
    EXPECT_EQ(m(l.at("4/1"), "dis_4"), rs("3"));
    EXPECT_EQ(m(l.at("1/1"), "round"), rs("0.30"));
    EXPECT_EQ(m(l.at("1/1"), "other_dr"), rs("-50")) << "the party debited against account 120";
    const QVariantMap& credit = l.at("3/1");
    EXPECT_EQ(credit["b_type"].toString(), "Sales Register ( Credit )");
    EXPECT_EQ(m(credit, "vat_4"), rs("7"));
    EXPECT_EQ(m(credit, "cr_amt"), rs("12"));
}

// The lines are written in the order the layouts print them, heading then
// number: a sale with no party column (c_act null) is a cash sale, among the
// cash lines.
TEST_F(VatRegisters, LinesAreWrittenInTheirHeadingsAndNumbersOrder)
{
    const QVariant no_party(QMetaType::fromType<int>());
    post(db(), 20, "2009-07-01", "SR", 1, 2, "100", {{"c_act", no_party}, {"bill_no", "5"}});
    post(db(), 21, "2009-07-01", "SR", 1, 2, "200", {{"c_act", 0}, {"p_act", 99}, {"bill_no", "2"}});
    post(db(), 22, "2009-07-02", "SR", 150, 2, "300", {{"c_act", 150}, {"bill_no", "3"}});
    post(db(), 23, "2009-07-02", "SR", 1, 2, "400", {{"c_act", no_party}, {"bill_no", "1"}});
    post(db(), 24, "2009-07-03", "SR", 151, 2, "500", {{"c_act", 151}, {"bill_no", "4"}});

    fill(VatRegister::sales, QDate(2009, 7, 1), QDate(2009, 7, 31));
    QStringList written, printed;
    for (const QVariantMap& r : db().rows("select b_type, sl_no, b_no from sal_reg order by ctid"))
        written << r["b_type"].toString() + " " + r["sl_no"].toString() + " " + r["b_no"].toString();
    for (const QVariantMap& r : db().rows("select b_type, sl_no, b_no from sal_reg order by b_type, sl_no"))
        printed << r["b_type"].toString() + " " + r["sl_no"].toString() + " " + r["b_no"].toString();
    EXPECT_EQ(written, printed);
    EXPECT_EQ(printed, QStringList({"Sales Register ( Cash ) 1 1", "Sales Register ( Cash ) 2 2",
                                    "Sales Register ( Cash ) 5 5", "Sales Register ( Credit ) 3 3",
                                    "Sales Register ( Credit ) 4 4"}));
}

// The registers as the statement that picked each voucher's first row per
// account by sorting the period's rows wrote them (kept here, for the sales
// and the purchases: party rows of every type or of the register's own,
// lines by bill number or by date), against today's fill, over a shop's
// year: a credit sale of 12 crore on the year's first day to one of two
// customers named D'SOUZA'S MEDICALS, a cash sale on its last day whose
// goods row comes twice (the lower code counts) and a sale settled by two
// credit notes, amounts of 1,00,000.75 and 0.05, purchases of two suppliers
// of one name, one of them paid on the purchase (a party row of another
// type) and rounded down, and an unaccounted sale. The fill reads every row
// of the register's type once where few of the file's rows lie outside the
// period, and the rows of the vouchers the period chooses where many do:
// both are set beside the earlier statement (the second whatever lies
// outside the period), over the year, over a period that holds every
// row and over April to September (a month's edges), with a sale whose rows
// straddle 30 September, a receipt row of the party inside a sale, and a
// sale and a purchase whose rows name different parties.
TEST_F(VatRegisters, EachLineIsWhatTheStatementBySortedRowsWrote)
{
    db().run_sql(
        "insert into ledger_acts (code, name, type) values (151, 'D''SOUZA''S MEDICALS', 24), "
        "(152, 'D''SOUZA''S MEDICALS', 24), (161, 'O''NEIL DRUGS', 23), (162, 'O''NEIL DRUGS', 23)");
    const QVariantMap big{{"c_act", 151}, {"bill_no", " 12 "}};
    for (auto [payact, amount] :
         {std::pair{2, "100000000"}, {12, "5000000"}, {3, "10000000"}, {13, "5000000"}})
        post(db(), 30, "2009-04-01", "SR", 151, payact, amount, big);
    post(db(), 30, "2009-04-01", "SR", 7, 151, "0.05", big);
    post(db(), 30, "2009-04-01", "SR", 151, 120, "1000", big);  // the party against the bank
    const QVariantMap last{{"p_act", 99}, {"bill_no", "9999"}};
    post(db(), 31, "2010-03-31", "SR", 1, 2, "100000.75", last);
    post(db(), 31, "2010-03-31", "SR", 1, 2, "7", extra(last, {{"mrp_tot_4", "9"}}));
    post(db(), 31, "2010-03-31", "SR", 1, 4, "0.05", last);
    post(db(), 31, "2010-03-31", "SR", 1, 24, "0.25", last);
    post(db(), 31, "2010-03-31", "SR", 24, 1, "0.30", last);
    const QVariantMap settled{{"c_act", 152}, {"bill_no", "A-7"}};
    post(db(), 32, "2009-09-30", "SR", 152, 3, "100000.75", extra(settled, {{"mrp_tot_12", "125000.50"}}));
    post(db(), 32, "2009-09-30", "SR", 152, 13, "12500.09", settled);
    post(db(), 32, "2009-09-30", "SR", 152, 6, "1.5", extra(settled, {{"ca_sale", 1}}));
    db().run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, cr_amt, adj_no) values "
        "(33, 1, 'CN', 152, 100.25, 32), (34, 1, 'CN', 152, 0.75, 32)");
    const QVariantMap off_books{{"c_act", 152}, {"bill_no", "13"}, {"unact", 1}};
    post(db(), 35, "2010-03-31", "SR", 152, 2, "100000", off_books);
    const QVariantMap bought{{"pur_act", 161}, {"pur_bill_no", "O'N-1"}, {"bill_dt", QDate(2010, 3, 29)}};
    post(db(), 36, "2010-03-31", "PR", 16, 161, "100000.75", extra(bought, {{"mrp_tot_4", "125000"}}));
    post(db(), 36, "2010-03-31", "PR", 20, 161, "5000.04", bought);
    post(db(), 36, "2010-03-31", "PR", 161, 23, "0.79", bought);
    post(db(), 36, "2010-03-31", "PV", 161, 120, "50000", bought);
    post(db(), 36, "2010-03-31", "PR", 161, 120, "25", bought);
    const QVariantMap other{{"pur_act", 162}, {"pur_bill_no", "O'N-1"}};
    post(db(), 37, "2009-04-01", "PR", 17, 162, "1200000", extra(other, {{"mrp_tot_12", "1500000"}}));
    post(db(), 37, "2009-04-01", "PR", 17, 162, "3", other);
    post(db(), 37, "2009-04-01", "PR", 21, 162, "168000", other);
    // A sale whose tax row is dated the day after its goods row.
    const QVariantMap straddling{{"c_act", 151}, {"bill_no", "77"}};
    post(db(), 40, "2009-09-30", "SR", 151, 2, "100000", straddling);
    post(db(), 40, "2009-10-01", "SR", 151, 12, "5000", straddling);
    // The party's receipt into the bank inside the settled sale, of its own type.
    post(db(), 32, "2009-09-30", "RV", 120, 152, "50.25", settled);
    // A credit sale one of whose rows names no customer, the party's row
    // against the bank among them; a purchase one of whose rows names no
    // supplier, its payment among them.
    post(db(), 41, "2009-06-15", "SR", 151, 2, "1200.50", {{"c_act", 151}, {"bill_no", "41"}});
    post(db(), 41, "2009-06-15", "SR", 151, 120, "300", {{"c_act", 0}, {"bill_no", "41"}});
    post(db(), 42, "2009-06-16", "PR", 16, 161, "500", {{"pur_act", 161}, {"pur_bill_no", "O'N-2"}});
    post(db(), 42, "2009-06-16", "PR", 161, 120, "75", {{"pur_act", 0}, {"pur_bill_no", "O'N-2"}});
    // Cash sales of December whose bill numbers are numbered by their
    // leading values: padded, signed, of a bare point, of equal values,
    // longer than a whole number holds, of none; and a sale of two bills.
    long vno = 50;
    for (const char* bill : {" 007", "+0.50", "-0.00", "12.", "12.50", "12.5", "A12", "-3.25x",
                             "99999999999999999999"})
        post(db(), vno++, "2009-12-01", "SR", 1, 2, "10", {{"p_act", 99}, {"bill_no", bill}});
    post(db(), vno, "2009-12-01", "SR", 1, 2, "10", {{"p_act", 99}, {"bill_no", "10"}});
    post(db(), vno, "2009-12-01", "SR", 1, 12, "0.50", {{"p_act", 99}, {"bill_no", "9"}});
    // A credit sale with a row debiting and crediting its customer, as a
    // data file made before the day book refused such rows may hold.
    post(db(), 60, "2009-12-02", "SR", 151, 2, "500", {{"c_act", 151}, {"bill_no", "60"}});
    db().run_sql("alter table daybok drop constraint daybok_two_accounts");
    post(db(), 60, "2009-12-02", "SR", 151, 151, "7.25", {{"c_act", 151}, {"bill_no", "60"}});

    const auto written = [&]() {
        QStringList out;
        for (const QVariantMap& r : db().rows("select * from sal_reg order by main_grp, sl_no")) {
            QStringList cells;
            for (auto it = r.begin(); it != r.end(); ++it)
                cells << it.key() + "=" +
                             (it.key() == "b_dt" || it.key() == "b1_dt"
                                  ? it.value().toDate().toString(Qt::ISODate)
                                  : it.value().toString());
            out << cells.join(' ');
        }
        return out;
    };
    const QDate year_from = state.fin_yr_start, year_to = state.fin_yr_end;
    const QDate first(2000, 1, 1), far(2099, 12, 31), april(2009, 4, 1), september(2009, 9, 30);
    struct Case {
        VatRegister which;
        const char* v_type;
        int main_grp;
        bool unaccounted;
        const char* earlier;
        QDate from, to;
        bool rows_outside;  // the file holds rows outside the period
        int lines;
    } cases[] = {
        {VatRegister::sales, "SR", 3, false, earlier_sales, year_from, year_to, false, 18},
        {VatRegister::sales, "SR", 3, true, earlier_sales, year_from, year_to, false, 2},
        {VatRegister::purchases, "PR", 1, false, earlier_purchases, year_from, year_to, false, 4},
        {VatRegister::sales, "SR", 3, false, earlier_sales, first, far, false, 18},
        {VatRegister::purchases, "PR", 1, false, earlier_purchases, first, far, false, 4},
        {VatRegister::sales, "SR", 3, false, earlier_sales, april, september, true, 6},
        {VatRegister::sales, "SR", 3, true, earlier_sales, april, september, true, 1},
        {VatRegister::purchases, "PR", 1, false, earlier_purchases, april, september, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v_type + QString(c.unaccounted ? " unaccounted " : " ").toStdString() +
                     c.from.toString(Qt::ISODate).toStdString() + " " +
                     c.to.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(
            db().scalar("select exists (select 1 from daybok where vdate < ? or vdate > ? or vdate is null)",
                        {c.from, c.to})
                .toBool(),
            c.rows_outside);
        recreate_work_table(db(), "sal_reg");
        db().run_sql(c.earlier, {c.unaccounted ? 1 : 0, c.v_type, c.from, c.to.addDays(1), c.main_grp});
        const QStringList before = written();
        EXPECT_EQ(before.size(), c.lines);
        for (const long by_date_from : {registers_by_date_from, 0L}) {
            SCOPED_TRACE(by_date_from);
            fill(c.which, c.from, c.to, c.unaccounted, by_date_from);
            EXPECT_EQ(written(), before);
        }
    }

    // The lines those rows make, April to September.
    fill(VatRegister::all, april, september);
    const auto line = [&](int main_grp, const QString& b_no) {
        const auto rows =
            db().rows("select * from sal_reg where main_grp = ? and b_no = ?", {main_grp, b_no});
        EXPECT_EQ(rows.size(), 1u) << main_grp << " " << b_no.toStdString();
        return rows.empty() ? QVariantMap() : rows.front();
    };
    EXPECT_EQ(m(line(3, "77"), "vat_4"), rs("5000")) << "the tax row dated after the period";
    EXPECT_EQ(m(line(3, "0"), "other_cr"), rs("-50.25")) << "the party's receipt inside the sale";
    EXPECT_EQ(m(line(3, "41"), "other_dr"), rs("300")) << "the party row of the row naming no customer";
    EXPECT_EQ(m(line(1, "O'N-2"), "other_dr"), rs("-75")) << "the payment on the row naming no supplier";
}

// A sale whose tax row carries no date: the row counts in the sale that
// its goods row, dated in the period, lists, whichever way the vouchers are
// found.
TEST_F(VatRegisters, ARowOfNoDateCountsInTheSaleItsVoucherLists)
{
    const QVariantMap sale{{"p_act", 99}, {"bill_no", "78"}};
    post(db(), 50, "2009-07-01", "SR", 1, 2, "12500.09", sale);
    post(db(), 50, "", "SR", 1, 12, "625", sale);
    ASSERT_TRUE(db().scalar("select vdate is null from daybok where vno = 50 and payact = 12").toBool());
    for (const long by_date_from : {registers_by_date_from, 0L}) {
        SCOPED_TRACE(by_date_from);
        fill(VatRegister::sales, QDate(2009, 7, 1), QDate(2009, 7, 31), false, by_date_from);
        const auto rows = db().rows("select sal_4, vat_4 from sal_reg where main_grp = 3 and b_no = '78'");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(m(rows[0], "sal_4"), rs("12500.09"));
        EXPECT_EQ(m(rows[0], "vat_4"), rs("625"));
    }
}

// The fill plans its own statements without hashed grouping and leaves the
// caller's transaction planning as it found it, whichever that was.
TEST_F(VatRegisters, TheFillLeavesTheCallersPlanningAsItWas)
{
    post(db(), 20, "2009-07-01", "SR", 1, 2, "300", {{"p_act", 99}, {"bill_no", "201"}});
    for (const char* before : {"on", "off"}) {
        SCOPED_TRACE(before);
        QString after;
        const TxOutcome tx = run_in_transaction(db(), retry_limit_once, [&](Db& d) {
            d.scalar("select set_config('enable_hashagg', ?, true)", {QString(before)});
            fill_vat_registers(d, VatRegister::all, {QDate(2009, 7, 1), QDate(2009, 7, 31)}, false);
            after = d.scalar("select current_setting('enable_hashagg')").toString();
        });
        ASSERT_TRUE(tx.ok) << tx.message.toStdString();
        EXPECT_EQ(after, before);
        EXPECT_EQ(db().scalar("select count(*) from sal_reg").toInt(), 1);
    }
    EXPECT_EQ(db().scalar("select current_setting('enable_hashagg')").toString(), "on");
}

TEST_F(VatRegisters, SummaryOfBothMembers)
{
    // Saved cash bills 101-104 and credit bills 1 and 2 in April and June.
    int code = 1;
    for (int cash_no : {101, 102, 103, 104})
        db().run_sql("insert into bills (code, cash_no, inv_date) values (?, ?, '2009-04-15')",
                     {code++, cash_no});
    db().run_sql("insert into bills (code, credit_no, inv_date) values (?, 1, '2009-04-15')", {code++});
    db().run_sql("insert into bills (code, credit_no, inv_date) values (?, 2, '2009-06-20')", {code++});

    const auto a = summary(state.fin_yr_start, state.fin_yr_end, false);
    const std::map<QString, const char*> accounted = {
        {"sal_4_cash", "250"}, {"sal_4_credit", "500"}, {"sal_12_cash", "80"}, {"sal_12_credit", "400"},
        {"sal_0_cash", "50"},  {"sal_0_credit", "30"},  {"vat_4_cash", "10"},  {"vat_4_credit", "20"},
        {"vat_12_cash", "10"}, {"vat_12_credit", "50"}, {"sal_R_4", "25"},     {"vat_R_4", "1"},
        {"pur_4", "1000"},     {"pur_12", "200"},       {"pur_mrp_4", "1200"}, {"pur_vat_4", "40"},
        {"pur_vat_12", "25"},  {"pur_r_4", "100"},      {"pur_r_4_vat", "4"}};
    EXPECT_EQ(a.size(), 50u);
    for (const auto& [name, value] : a)
        EXPECT_EQ(rs(value.toUtf8()), rs(accounted.count(name) ? accounted.at(name) : "0"))
            << name.toStdString();

    const auto all = summary(state.fin_yr_start, state.fin_yr_end, true);
    EXPECT_EQ(rs(all.at("sal_4_credit").toUtf8()), rs("600"));
    EXPECT_EQ(rs(all.at("vat_4_credit").toUtf8()), rs("24"));
    for (const char* absent :
         {"iss_cash", "iss_credit", "iss_dis_cash", "iss_dis_credit", "is_cash_cst", "is_cr_cst"})
        EXPECT_FALSE(all.count(absent)) << absent;
    EXPECT_EQ(all.size(), 44u);

    for (const auto& [name, value] : summary(state.fin_yr_start, QDate(2009, 4, 14), false)) {
        if (name.startsWith("sal_") || name.startsWith("vat_")) {
            EXPECT_EQ(rs(value.toUtf8()), Money{}) << name.toStdString();
        }
    }

    // The bill ranges of both members: the all member reads the same
    // numbers (it once read columns nothing writes, always 0 to 0).
    CatchPreviews previews;
    for (const bool unaccounted : {false, true}) {
        SCOPED_TRACE(unaccounted);
        VatRequest r;
        r.from_text = "01/04/09";
        r.to_text = "31/03/10";
        r.format = VatFormat::covering_sheet;
        r.unaccounted = unaccounted;
        const VatPlan plan = plan_vat_report(state, r);
        ASSERT_TRUE(plan.focus.isEmpty());
        std::map<QString, QString> f(plan.run.formulas.begin(), plan.run.formulas.end());
        EXPECT_EQ(f["ca_start_no"], "101");
        EXPECT_EQ(f["ca_end_no"], "104");
        EXPECT_EQ(f["cr_start_no"], "1");
        EXPECT_EQ(f["cr_end_no"], "2");
        EXPECT_EQ(f["hd1"], "'VAT SUMMARY FROM 01/04/09 TO 31/03/10'");
        const ReportResult result = print_vat_report(state, r, plan);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.template_path.endsWith("acc_rpts/vat_summary.rpt"));
        EXPECT_TRUE(result.document->plain_text().contains("Cash Bills From 101 To 104"));
        EXPECT_FALSE(state.rpt_window_options.has_group_tree);
        EXPECT_EQ(previews.requests().back().zoom, 114);
        EXPECT_EQ(previews.requests().back().window, QRect(0, 0, 1024, 740));
        r.display = Display::screen;
        const ReportResult screen = print_vat_report(state, r, plan_vat_report(state, r));
        EXPECT_TRUE(screen.template_path.endsWith("acc_rpts/vat_summary_s.rpt")) << "one file for _S and _s";
    }
}

TEST_F(VatRegisters, BillRangesCountOnlyThePeriodsLinesOfTheMember)
{
    // Lines as (cash_no, credit_no, un_acc, ca_sale, inv_date); a draft's
    // numbers are 0. April's lines lie between lines of the day before and
    // the day after it, and June holds a draft alone.
    const struct {
        int cash_no, credit_no, un_acc, ca_sale;
        const char* day;
    } lines[] = {
        {5, 0, 0, 0, "2009-03-31"}, {7, 0, 1, 0, "2009-04-01"},  {9, 0, 0, 0, "2009-04-02"},
        {12, 0, 0, 0, "2009-04-30"}, {20, 0, 1, 0, "2009-04-30"}, {15, 0, 0, 0, "2009-05-01"},
        {0, 1, 0, 0, "2009-03-31"},  {0, 3, 0, 1, "2009-04-10"},  {0, 4, 0, 0, "2009-04-11"},
        {0, 6, 1, 0, "2009-04-12"},  {0, 8, 0, 0, "2009-05-01"},  {0, 0, 0, 0, "2009-04-15"},
        {0, 0, 0, 0, "2009-06-15"},
    };
    int code = 1;
    for (const auto& l : lines)
        db().run_sql("insert into bills (code, cash_no, credit_no, un_acc, ca_sale, inv_date) values (?, ?, ?, ?, ?, ?)",
                     {code++, l.cash_no, l.credit_no, l.un_acc, l.ca_sale, QDate::fromString(l.day, Qt::ISODate)});
    // (from, to, all vouchers) -> cash first and last, credit first and last
    const struct {
        QDate from, to;
        bool all;
        QStringList ranges;
    } cases[] = {
        {{2009, 4, 1}, {2009, 4, 30}, false, {"9", "12", "3", "4"}},
        {{2009, 4, 1}, {2009, 4, 30}, true, {"7", "20", "4", "6"}},
        {{2009, 3, 31}, {2009, 5, 1}, false, {"5", "15", "1", "8"}},
        {{2009, 4, 2}, {2009, 4, 2}, false, {"9", "9", "0", "0"}},
        {{2009, 6, 1}, {2009, 6, 30}, false, {"0", "0", "0", "0"}},
        {{2009, 6, 1}, {2009, 6, 30}, true, {"0", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        // Whether the lines at the ends of the numbers settle an end or the
        // period's lines are read, the same numbers.
        for (const int walk : {1, 2, 100}) {
            SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.all) + " walk " +
                         std::to_string(walk));
            QStringList got;
            for (const auto& [name, value] : vat_bill_ranges(db(), {c.from, c.to}, c.all, walk)) got << value;
            EXPECT_EQ(got, c.ranges);
        }
    }
}

TEST_F(VatRegisters, RegisterRunPrintsItsTemplateWithTheRegimesCaptions)
{
    PrintToFiles printers;
    CatchPreviews previews;
    VatRequest r;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    r.register_index = 0;
    const std::map<QString, QString> delivered = [] {
        const auto v = vat_caption_formulas(0);
        return std::map<QString, QString>(v.begin(), v.end());
    }();
    EXPECT_EQ(delivered.at("sal_12"), "'Goods 12.5%'");
    state.vat_scheme = 2;
    VatPlan plan = plan_vat_report(state, r);
    ASSERT_FALSE(plan.busy);
    std::map<QString, QString> f(plan.run.formulas.begin(), plan.run.formulas.end());
    EXPECT_TRUE(f["sal_12"].contains("'Pur 14%'"));
    EXPECT_EQ(f["d1"], "'01/04/09'");
    EXPECT_EQ(f["d2"], "'31/03/10'");
    const ReportResult result = print_vat_report(state, r, plan);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.template_path.endsWith("acc_rpts/reg_dat_det.rpt"));
    EXPECT_EQ(result.records, 5);
    const QString text = result.document->plain_text();
    EXPECT_TRUE(text.contains("Pur 14%")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sale 14%"));
    EXPECT_NEAR(result.page_mm.height(), 304.8, 0.5);

    // Every format and layout finds its template.
    for (int format = 0; format < 4; ++format)
        for (const bool vat : {false, true})
            for (const Display d : {Display::draft_preview, Display::screen}) {
                r.format = VatFormat(format);
                r.vat_format = vat;
                r.display = d;
                const ReportResult each = print_vat_report(state, r, plan_vat_report(state, r));
                EXPECT_TRUE(each.ok) << each.error.toStdString();
            }
    // Unaccounted invoices have no VAT format.
    r.unaccounted = true;
    r.format = VatFormat::partywise;
    EXPECT_EQ(plan_vat_report(state, r).run.base_name, "reg_par_det");
    // No register chosen, a date that is not one.
    r.register_index = -1;
    EXPECT_EQ(plan_vat_report(state, r).focus, "Combo1");
    r.to_text = "3x/03/10";
    EXPECT_EQ(plan_vat_report(state, r).focus, "tex2");
}

TEST_F(VatRegisters, ScreenLayoutPutsA4OnTheInkjetPrinterThatPrints)
{
    PrintToFiles printers({"LP", "INKJET"}, "LP");
    CatchPreviews previews;
    set_paper_form_8x12(state);  // whatever LP had before
    const auto before = paper_of_next_job("LP");
    state.cust_opt_rec.inkjet_printer = "INKJET";
    VatRequest r;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    r.register_index = 1;
    r.display = Display::screen;
    const VatPlan plan = plan_vat_report(state, r);
    const ReportResult result = print_vat_report(state, r, plan);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.template_path.endsWith("acc_rpts/reg_dat_det_S.rpt"));
    EXPECT_EQ(result.printer, "INKJET");
    EXPECT_EQ(previews.requests().back().printer, "INKJET");
    EXPECT_EQ(paper_of_next_job("INKJET"), (PaperForm{paper_a4.height, paper_a4.width}));  // A4 sideways
    EXPECT_NEAR(result.page_mm.width(), 297, 0.5);
    EXPECT_NEAR(result.page_mm.height(), 210, 0.5);
    EXPECT_EQ(paper_of_next_job("LP"), before);

    r.display = Display::draft_print;
    const ReportResult draft = print_vat_report(state, r, plan_vat_report(state, r));
    EXPECT_EQ(draft.printer, "LP");
    EXPECT_EQ(paper_of_next_job("LP"), paper_8x12);
    EXPECT_TRUE(printers.jobs().empty()) << "Draft Print, too, previews";
}

// The screen layout's registers, as the inkjet printer prints them: every
// text of every page in the report's own type (nothing squeezed to fit),
// a long party name whole over two lines, a big shop's year of crores whole
// under its column, and each column's sum the sum of the rows printed.
TEST_F(VatRegisters, TheScreenLayoutPrintsEveryPageInTheReportsOwnType)
{
    PrintToFiles printers;
    CatchPreviews previews;
    const QString long_name = "SRI VENKATESWARA PHARMA DISTRIBUTORS (P) LTD";
    db().run_sql("update ledger_acts set name = ? where code = ?", {long_name, qlonglong(supplier)});
    db().run_sql("update ledger_acts set name = ? where code = ?", {"RAVI'S MEDICALS AND SURGICALS", qlonglong(customer)});
    state.vat_scheme = 1;  // the longest captions: "Sale R 13.5%", "I.VAT 13.5R"
    const double normal_type = 9;
    VatRequest r;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    r.register_index = 0;
    r.display = Display::screen;
    for (int format = 0; format < 4; ++format)
        for (const bool vat : {false, true}) {
            r.format = VatFormat(format);
            r.vat_format = vat;
            const VatPlan plan = plan_vat_report(state, r);
            ASSERT_FALSE(plan.busy);
            // A year of a big shop: crores on the first line of each register.
            db().run_sql("update sal_reg set sal_4 = 123456789.12, vat_4 = 6172839.46, sal_12 = 98765432.10 "
                     "where sl_no = 1");
            const ReportResult result = print_vat_report(state, r, plan);
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            const std::string name = result.template_path.section('/', -1).toStdString();
            SCOPED_TRACE(name);
            EXPECT_TRUE(result.template_path.endsWith("_S.rpt"));
            EXPECT_NEAR(result.page_mm.width(), 297, 0.5);
            EXPECT_NEAR(result.page_mm.height(), 210, 0.5);
            const report::Document& doc = *result.document;
            ASSERT_GE(doc.page_count(), 1);
            QStringList shown;
            for (int p = 0; p < doc.page_count(); ++p)
                for (const report::DrawOp& op : doc.page(p).ops) {
                    if (op.kind != report::DrawOp::Kind::text)
                        continue;
                    EXPECT_GE(op.font.size, normal_type - 0.01)
                        << "page " << p + 1 << ": \"" << op.text.toStdString() << "\" in " << op.font.size << " pt";
                    shown << op.text;
                }
            const QString text = shown.join('\n');
            EXPECT_TRUE(text.contains("123456789.12")) << text.toStdString();
            if (format != int(VatFormat::monthwise)) {
                EXPECT_TRUE(text.contains("DISTRIBUTORS")) << text.toStdString();  // the name's second line
            }
            // Each register's sum of its goods column is the sum of what its rows printed.
            for (const QVariantMap& reg : db().rows("select b_type, sum(sal_4) as goods from sal_reg group by b_type")) {
                const QString sum = Money::from_variant(reg["goods"]).fmt2();
                EXPECT_TRUE(text.contains(sum)) << reg["b_type"].toString().toStdString() << ": " << sum.toStdString();
            }
        }
}

TEST_F(VatRegisters, TwoWorkstationsFillAndPrintTheirOwnRegisters)
{
    CatchPreviews previews;
    SharedState other;
    other.conn = file.open_another();
    other.msg = state.msg;
    other.fin_yr_start = state.fin_yr_start;
    other.fin_yr_end = state.fin_yr_end;
    other.app_path = state.app_path;

    VatRequest april;
    april.from_text = "01/04/09";
    april.to_text = "30/04/09";
    april.register_index = 0;
    VatRequest year = april;
    year.to_text = "31/03/10";
    year.register_index = 1;
    const VatPlan a = plan_vat_report(state, april);
    const VatPlan b = plan_vat_report(other, year);
    ASSERT_FALSE(a.busy);
    ASSERT_FALSE(b.busy);
    EXPECT_EQ(print_vat_report(state, april, a).records, 5);
    EXPECT_EQ(print_vat_report(other, year, b).records, 1);
}

TEST_F(VatRegisters, AFailedFillPrintsNothing)
{
    CatchPreviews previews;
    // Another workstation holds the day book: the fill cannot read it.
    Db other = file.open_another();
    other.run_sql("begin");
    other.run_sql("lock table daybok in access exclusive mode");
    db().run_sql("set lock_timeout = 200");
    VatRequest r;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    r.register_index = 0;
    const VatPlan plan = plan_vat_report(state, r);
    other.run_sql("rollback");
    EXPECT_TRUE(plan.busy);
    EXPECT_TRUE(previews.requests().empty());
}

}  // namespace
}  // namespace tarvo::account_reports
