// The VAT registers and the VAT summary on the fixture's year: each
// register's lines with their amounts and signs, one line per voucher, the
// unaccounted vouchers alone when asked for, the summary's figures of both
// members with their bill ranges, the regime's captions, the inkjet
// printer's A4 page, and two workstations filling at once.
#include "account_reports/vat_registers.h"
#include "books_fixture.h"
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

class VatRegisters : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        state.app_path = tarvo::test::source_dir();
    }

    void fill(VatRegister which, const QDate& from, const QDate& to, bool unaccounted = false)
    {
        const TxOutcome tx = run_in_transaction(db(), retry_limit_once, [&](Db& d) {
            fill_vat_registers(d, which, {from, to}, unaccounted);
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

TEST_F(VatRegisters, RegisterRunPrintsItsTemplateWithTheRegimesCaptions)
{
    PrintToFiles printers;
    CatchPreviews previews;
    VatRequest r;
    r.from_text = "01/04/09";
    r.to_text = "31/03/10";
    r.register_index = 0;
    EXPECT_TRUE(vat_caption_formulas(0).empty());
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
    EXPECT_EQ(paper_of_next_job("INKJET"), paper_a4);
    EXPECT_NEAR(result.page_mm.width(), 210, 0.5);
    EXPECT_NEAR(result.page_mm.height(), 297, 0.5);
    EXPECT_EQ(paper_of_next_job("LP"), before);

    r.display = Display::draft_print;
    const ReportResult draft = print_vat_report(state, r, plan_vat_report(state, r));
    EXPECT_EQ(draft.printer, "LP");
    EXPECT_EQ(paper_of_next_job("LP"), paper_8x12);
    EXPECT_TRUE(printers.jobs().empty()) << "Draft Print, too, previews";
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
