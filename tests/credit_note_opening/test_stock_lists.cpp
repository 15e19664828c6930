// The stock-in and return listings and the unaccounted purchase bills, on
// the real server: what each list selects, heads and prints.
#include "report/document.h"
#include "report/report_test_support.h"
#include "credit_note_opening/stock_lists.h"
#include "support/test_db.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::credit_note_opening {
namespace {

using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

// Checks the listings below the screens, on real tables. A request goes to plan_party_list or
// plan_purchase_list, which answers with a ListPlan: either a refusal, or the heading, selection
// and run settings. print_list then carries the plan out and reports the records and the document,
// while printers_ and previews_ catch what would reach a printer or the screen. The helpers write
// rows first, because list_parties, print_list and the unaccounted purchases all read the tables
// as they stand when called.
class StockLists : public tarvo::test::DataFileTest {
protected:
    StockLists()
    {
        state.app_path = tarvo::test::source_dir();
        // Only the purchase list is given these two dates; the party lists take whatever range the
        // request holds.
        state.fin_yr_start = QDate(2009, 4, 1);
        state.fin_yr_end = QDate(2010, 3, 31);
        db().run_sql("insert into medicines (mcode, mname, packing) values (7, 'PARACETAMOL 500', 10)");
        supplier(301, "ALPHA PHARMA", 23);
        // Under a sub-group of Sundry Creditors: still a supplier.
        db().run_sql("insert into ledger_grps (code, name, parent) values (150, 'LOCAL CREDITORS', 23)");
        supplier(302, "BETA DRUGS", 150);
    }

    // type holds the account's group. 301 sits directly in group 23, while 302 sits in 150, whose
    // parent is 23, so finding both takes a walk up the groups.
    void supplier(long code, const QString& name, long group)
    {
        db().run_sql("insert into ledger_acts (code, name, type) values (?, ?, ?)",
                     {qlonglong(code), name, qlonglong(group)});
    }

    // An inventory row; its key. Only a credit note's line keeps its amount
    // (row_amt), as the program writes them; a purchase or delivery note's
    // line is valued from its quantity, rate, discounts and tax.
    long stock_row(int op, const QDate& vdate, long supcode = 0, long vno = 0, const QString& cust = "-",
                   long cr_note_no = 0, const QString& bill_no = "B1")
    {
        // debit_row draws on the same counter, so no key is used twice within a test, whichever
        // table the row goes to.
        const long code = ++code_;
        // op is bound twice, once for its column and once at the end for the case. The second
        // place has no column to take a type from, hence the cast. Quantity 2 at rate 10 makes 20,
        // the same figure a credit note's line stores.
        db().run_sql(
            "insert into inventory (code, op, vdate, supcode, vno, cust_name, cr_note_no, pur_bill_no, "
            "pur_bill_dt, mcode, p_sqty, p_rate, row_amt, batch) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 7, 2, 10, case when ?::integer = 2 then 20 else 0 end, 'B')",
            {qlonglong(code), op, vdate, qlonglong(supcode), qlonglong(vno), cust, qlonglong(cr_note_no),
             bill_no, vdate, op});
        return code;
    }

    // Debit notes live in bills, not in inventory, and the supplier's code is stored as text in
    // cuscode. The key comes from the counter shared with stock_row.
    void debit_row(const QDate& date, long supcode, long debit_no)
    {
        db().run_sql(
            "insert into bills (code, debit_no, inv_date, cuscode, mcode, sqty, rate, row_amt, batch) "
            "values (?, ?, ?, ?, 7, 2, 10, 20, 'B')",
            {qlonglong(++code_), qlonglong(debit_no), date, QString::number(supcode)});
    }

    // The four edges of the year 2009-10, on every list's own rows.
    void rows_round_the_year()
    {
        // Two of the four days lie inside the year, its first and its last, so each list should
        // find exactly two rows.
        const QDate days[] = {QDate(2009, 3, 31), QDate(2009, 4, 1), QDate(2010, 3, 31), QDate(2010, 4, 1)};
        int n = 0;
        for (const QDate& d : days) {
            // Numbers the credit and debit notes 1 to 4. It must not start at 0, because a bills
            // row with debit number 0 is a sale and would drop out of the debit note list.
            ++n;
            stock_row(4, d, 301);
            stock_row(2, d, 99, 0, "D'COSTA", n);
            stock_row(3, d, 301, 0);  // a purchase line not yet saved counts too
            debit_row(d, 301, n);
        }
    }

    // The message after << is only built when the check fails, so refusal is not read when it is
    // empty. The check does not stop the test: a refused plan is still handed on to print_list.
    ReportResult print(const ListPlan& plan)
    {
        EXPECT_FALSE(plan.refusal) << plan.refusal->text.toStdString();
        return print_list(state, plan);
    }

    // A valid request for the whole year 2009-10. The test for a single party clears all and sets
    // party; display keeps its default unless a test sets it.
    static PartyListRequest all_of(PartyListKind kind, bool detailed = true)
    {
        PartyListRequest r;
        r.kind = kind;
        r.from_text = "01/04/09";
        r.to_text = "31/03/10";
        r.party_chosen = true;
        r.detailed = detailed;
        return r;
    }

    // The last key given out; the first row gets 1.
    long code_ = 0;
    // Print jobs are kept as files, so a test can count them and read their text back.
    PrintToFiles printers_;
    CatchPreviews previews_;
};

TEST_F(StockLists, EveryListTakesBothEndsOfTheRangeAndNothingBeyond)
{
    rows_round_the_year();
    for (PartyListKind kind :
         {PartyListKind::delivery_notes, PartyListKind::credit_notes, PartyListKind::debit_notes}) {
        for (bool detailed : {true, false}) {
            SCOPED_TRACE(party_list_member(kind).form_name);
            // The summary must count the same two records as the detailed list: the format changes
            // the layout, not the selection.
            const ReportResult r = print(plan_party_list(all_of(kind, detailed)));
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.records, 2);
        }
    }
    // The purchase list has its own plan and needs the financial year passed in, even when the
    // range is the whole year as here.
    const ReportResult r = print(plan_purchase_list({"01/04/09", "31/03/10", ListDisplay::draft_preview},
                                                    state.fin_yr_start, state.fin_yr_end));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.records, 2);
}

TEST_F(StockLists, HeadingsFollowTheListTheFormatAndTheParty)
{
    // all decides whether the party is named. The debit note headings word it differently: with
    // all parties they name nobody, where the others say "Of All Customers" or "Of All Suppliers".
    struct Case {
        PartyListKind kind;
        bool detailed;
        bool all;
        QString heading;
    };
    const Case cases[] = {
        {PartyListKind::credit_notes, true, true,
         "Detailed List Of Credit Notes Of All Customers From 01/04/09 To 31/03/10"},
        {PartyListKind::credit_notes, false, false,
         "Summary Of Credit Notes Of D'COSTA From 01/04/09 To 31/03/10"},
        {PartyListKind::delivery_notes, true, false,
         "Detailed List Of Delivery Notes Of D'COSTA From 01/04/09 To 31/03/10"},
        {PartyListKind::delivery_notes, false, true,
         "Summary Of Delivery Notes Of All Suppliers From 01/04/09 To 31/03/10"},
        {PartyListKind::debit_notes, true, true,
         "List Of Debit Notes ( Detailed ) From 01/04/09 To 31/03/10"},
        {PartyListKind::debit_notes, false, false,
         "List Of Debit Notes ( Summary ) Of D'COSTA From 01/04/09 To 31/03/10"},
    };
    for (const Case& c : cases) {
        PartyListRequest r = all_of(c.kind, c.detailed);
        r.all = c.all;
        // The blank after the name must not reach the heading. The party is also set for the cases
        // with all, where it has to be ignored.
        r.party = {"D'COSTA ", 301};
        const ListPlan plan = plan_party_list(r);
        EXPECT_EQ(plan.heading, c.heading);
        ASSERT_EQ(plan.run.formulas.size(), 1u);
        EXPECT_EQ(plan.run.formulas[0].first, "hd1");
        // The heading travels as a quoted formula string, so a quote inside it is doubled: D'COSTA
        // becomes D''COSTA. A single one would end the string early.
        EXPECT_EQ(plan.run.formulas[0].second, "'" + QString(c.heading).replace("'", "''") + "'");
    }
}

TEST_F(StockLists, OneCustomerNamedWithAQuoteGetsHerNotesOnly)
{
    stock_row(2, QDate(2009, 5, 1), 99, 0, "D'COSTA", 1);
    // The same customer with stray blanks. She must appear once among the parties, and her plain
    // name must still select both notes. The code 99 is shared by the three rows, so only the name
    // can tell customers apart.
    stock_row(2, QDate(2009, 5, 2), 99, 0, "  D'COSTA ", 2);
    stock_row(2, QDate(2009, 5, 3), 99, 0, "MENON", 3);
    const std::vector<stock_in::ListEntry> parties = list_parties(db(), PartyListKind::credit_notes);
    ASSERT_EQ(parties.size(), 2u);
    EXPECT_EQ(parties[0].text, "D'COSTA");

    PartyListRequest r = all_of(PartyListKind::credit_notes);
    r.all = false;
    r.party = parties[0];
    const ListPlan plan = plan_party_list(r);
    // With one party there is nothing to group by, so the tree is off.
    EXPECT_FALSE(plan.group_tree);
    const ReportResult out = print(plan);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.records, 2);
    EXPECT_TRUE(out.document->plain_text().contains("D'COSTA"));
}

TEST_F(StockLists, SuppliersAreEveryAccountUnderSundryCreditors)
{
    // BETA DRUGS is written first but expected second, which shows that the parties come in order
    // of name.
    stock_row(4, QDate(2009, 6, 1), 302);
    stock_row(4, QDate(2009, 6, 2), 301);
    debit_row(QDate(2009, 6, 3), 302, 5);
    debit_row(QDate(2009, 6, 3), 301, 6);
    debit_row(QDate(2009, 6, 4), 302, 0);  // a sale line, no debit note
    for (PartyListKind kind : {PartyListKind::delivery_notes, PartyListKind::debit_notes}) {
        SCOPED_TRACE(party_list_member(kind).form_name);
        const std::vector<stock_in::ListEntry> parties = list_parties(db(), kind);
        ASSERT_EQ(parties.size(), 2u);
        EXPECT_EQ(parties[1].text, "BETA DRUGS");
        PartyListRequest r = all_of(kind);
        r.all = false;
        r.party = parties[1];
        const ReportResult out = print(plan_party_list(r));
        ASSERT_TRUE(out.ok) << out.error.toStdString();
        // BETA DRUGS has two rows in bills, but the one with debit number 0 does not count. For
        // debit notes this would be 2 if sales were let in, and the next check would give 3.
        EXPECT_EQ(out.records, 1);
        EXPECT_EQ(print(plan_party_list(all_of(kind))).records, 2);
    }
}

TEST_F(StockLists, OneSupplierOnTheScreenLayoutHidesTheGroupTree)
{
    stock_row(4, QDate(2009, 6, 1), 301);
    PartyListRequest r = all_of(PartyListKind::delivery_notes);
    r.all = false;
    r.party = {"ALPHA PHARMA", 301};
    r.display = ListDisplay::screen;
    const ListPlan plan = plan_party_list(r);
    // Both ends of the range are inclusive here, and the single supplier adds the last condition.
    // The purchase list writes its upper end differently.
    EXPECT_EQ(plan.run.selection,
              "({inventory.vdate}>=Date(2009,04,01) and {inventory.vdate}<=Date(2010,03,31)) and "
              "{inventory.op}=4 and {inventory.supcode}=301");
    const ReportResult out = print(plan);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    // The screen layout takes a template of its own, marked _s, with its own page size and a zoom
    // of 100.
    EXPECT_TRUE(out.template_path.endsWith("stk_rpts/DN_det_s.rpt"));
    EXPECT_NEAR(out.page_mm.width(), 215.6, 0.2);
    EXPECT_NEAR(out.page_mm.height(), 304.8, 0.2);
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_EQ(previews_.requests()[0].zoom, 100);
    // The tree is switched off for this preview only. The options in state are shared by later
    // reports, so they must have it on again once the run is over.
    EXPECT_FALSE(previews_.requests()[0].options.has_group_tree);
    EXPECT_EQ(previews_.requests()[0].window, QRect(0, 0, 1024, 740));
    EXPECT_TRUE(state.rpt_window_options.has_group_tree);  // on again afterwards
}

TEST_F(StockLists, EveryTemplateOpensAndPrints)
{
    // Gives every list rows to print, so that the templates are run with data and not just opened.
    rows_round_the_year();
    for (PartyListKind kind :
         {PartyListKind::delivery_notes, PartyListKind::credit_notes, PartyListKind::debit_notes})
        for (bool detailed : {true, false})
            for (ListDisplay d : {ListDisplay::draft_print, ListDisplay::screen}) {
                PartyListRequest r = all_of(kind, detailed);
                r.display = d;
                const ReportResult out = print(plan_party_list(r));
                EXPECT_TRUE(out.ok) << out.template_path.toStdString() << ": " << out.error.toStdString();
            }
    // Three lists in two formats make six draft prints. The other six runs use the screen layout
    // and leave no print job.
    EXPECT_EQ(printers_.jobs().size(), 6u);
}

TEST_F(StockLists, RefusedRequestsSayWhyAndWhere)
{
    struct Case {
        QString from, to;
        bool chosen;
        QString text;
        ListMessage::Field focus;
    };
    // Each case has a single fault, so the text and the field to focus can only come from that
    // one: no party chosen, a day that does not exist, and a date with no digits.
    const Case cases[] = {
        {"01/04/09", "31/03/10", false, "INVALID SELECTION.", ListMessage::Field::party},
        {"31/02/09", "31/03/10", true, "INVALID DATE.", ListMessage::Field::from},
        {"01/04/09", "  /  /  ", true, "INVALID DATE.", ListMessage::Field::to},
    };
    for (const Case& c : cases) {
        PartyListRequest r = all_of(PartyListKind::credit_notes);
        r.from_text = c.from;
        r.to_text = c.to;
        r.party_chosen = c.chosen;
        const ListPlan plan = plan_party_list(r);
        // Must stop the test when there is no refusal, as the checks below read through it.
        ASSERT_TRUE(plan.refusal);
        EXPECT_EQ(plan.refusal->text, c.text);
        EXPECT_EQ(plan.refusal->title, "TARVO : INVALID DATA");
        EXPECT_EQ(plan.refusal->focus, c.focus);
    }
    // The party lists do not hold the dates to the financial year.
    PartyListRequest wide = all_of(PartyListKind::credit_notes);
    wide.to_text = "01/04/10";
    EXPECT_FALSE(plan_party_list(wide).refusal);
}

TEST_F(StockLists, PurchaseListKeepsToTheFinancialYear)
{
    struct Case {
        QString from, to;
        QString text;
        ListMessage::Field focus;
    };
    // The first two cases miss the year by one day at either end, and the focus goes to the date
    // at fault. An unreadable date says "INVALID DATE" without the full stop that the party lists
    // put there.
    const Case cases[] = {
        {"01/04/09", "01/04/10", "INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.",
         ListMessage::Field::to},
        {"31/03/09", "31/03/10", "INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.",
         ListMessage::Field::from},
        {"xx", "31/03/10", "INVALID DATE", ListMessage::Field::from},
    };
    for (const Case& c : cases) {
        const ListPlan plan = plan_purchase_list({c.from, c.to, ListDisplay::draft_preview},
                                                 state.fin_yr_start, state.fin_yr_end);
        ASSERT_TRUE(plan.refusal);
        EXPECT_EQ(plan.refusal->text, c.text);
        EXPECT_EQ(plan.refusal->focus, c.focus);
    }
    const ListPlan plan = plan_purchase_list({"01/04/09", "31/03/10", ListDisplay::screen},
                                             state.fin_yr_start, state.fin_yr_end);
    EXPECT_EQ(plan.heading, "Supplierwise Purchase Entries With Input Date Between 01/04/09 And 31/03/10.");
    EXPECT_EQ(plan.run.base_name, "all_prod_pur");
    // Asking for the screen display changes nothing in the layout: this list has one template and
    // keeps the zoom of 114.
    EXPECT_FALSE(plan.run.screen_layout);
    EXPECT_EQ(plan.run.zoom, 114);
    // The upper end is written as before the following day, so 31/03/10 becomes <Date(2010,04,01)
    // and the last day is still included.
    EXPECT_EQ(
        plan.run.selection,
        "{inventory.op}=3 and {inventory.vdate}>=Date(2009,04,01) and {inventory.vdate}<Date(2010,04,01)");
}

TEST_F(StockLists, ADraftPrintListsEachLineWithTotalsPerDocumentAndParty)
{
    // Two lines of 2 at 10 on the same note make its total 40.00. The line of DN-18 adds 20,
    // giving the grand total of 60.00. These rows store an amount of 0, so the figures can only
    // come from quantity and rate.
    stock_row(4, QDate(2009, 6, 1), 301, 0, "-", 0, "DN-17");
    stock_row(4, QDate(2009, 6, 1), 301, 0, "-", 0, "DN-17");
    stock_row(4, QDate(2009, 6, 2), 302, 0, "-", 0, "DN-18");
    PartyListRequest r = all_of(PartyListKind::delivery_notes);
    r.display = ListDisplay::draft_print;
    const ReportResult out = print(plan_party_list(r));
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    ASSERT_EQ(printers_.jobs().size(), 1u);
    // The text is read back from the printed file, so this covers what reaches the paper and not
    // just the document in memory.
    const QString text = tarvo::test::pdf_text(printers_.jobs()[0].file);
    for (const char* expected :
         {"Detailed List Of Delivery Notes Of All Suppliers From 01/04/09 To 31/03/10", "ALPHA PHARMA",
          "BETA DRUGS", "DN-17", "DN-18", "PARACETAMOL 500", "40.00", "60.00", "GRAND TOTAL"})
        EXPECT_TRUE(text.contains(expected)) << expected;
}

TEST_F(StockLists, AMissingTemplateIsToldAndNothingIsShown)
{
    // The directory is removed when this object goes, so it has to live until the print is done.
    QTemporaryDir empty;
    state.app_path = empty.path();
    msg.expect(QString());  // the engine's own message, whatever its words
    // The plan itself is valid, since planning does not look for the template; the failure shows
    // up only when it is printed.
    const ReportResult out = print(plan_party_list(all_of(PartyListKind::delivery_notes)));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(previews_.requests().empty());
    tarvo::test::expect_boxes_done(msg);
}

TEST_F(StockLists, UnaccountedPurchasesAreOneRowPerSupplierVoucherAndBill)
{
    // Asked before any row exists: empty tables mean nothing is waiting.
    EXPECT_FALSE(has_unaccounted_purchases(db()));
    // Five lines on five days, but one supplier, voucher and bill, so they make one row, dated by
    // the earliest of them, 1 May.
    for (int i = 0; i < 5; ++i) stock_row(3, QDate(2009, 5, 1).addDays(i), 302, 40, "-", 0, "P-40");
    stock_row(3, QDate(2009, 5, 1), 301, 41, "-", 0, "P-41");  // posted
    // This entry has the voucher, date and supplier of bill P-41, which takes the bill off the
    // list. Its amount of 100 is not the bill's 20, so the amounts need not agree.
    db().run_sql(
        "insert into daybok (vno, vdate, recact, payact, amount) values (41, '2009-05-01', 16, 301, 100)");
    stock_row(4, QDate(2009, 5, 1), 301, 42);         // a delivery note
    stock_row(2, QDate(2009, 5, 1), 99, 43, "X", 1);  // a customer return
    stock_row(3, QDate(2009, 5, 1), 0, 44);           // no supplier
    // Drafts of two suppliers typed on two workstations, both voucher 0.
    stock_row(3, QDate(2009, 6, 1), 302, 0, "-", 0, "D2");
    // Voucher 0 is shared by the drafts, so supplier and bill number have to keep them apart.
    stock_row(3, QDate(2009, 6, 2), 301, 0, "-", 0, "D1");
    // A second draft of the same supplier, of two lines: its own row.
    stock_row(3, QDate(2009, 6, 3), 302, 0, "-", 0, "D3");
    stock_row(3, QDate(2009, 6, 3), 302, 0, "-", 0, "D3");

    EXPECT_TRUE(has_unaccounted_purchases(db()));
    const std::vector<UnaccountedBill> rows = unaccounted_purchases(db());
    // What remains is P-40 and the drafts D1, D2 and D3. The posted bill, the delivery note, the
    // customer return and the line without a supplier are left out.
    ASSERT_EQ(rows.size(), 4u);
    // Rows come by supplier name first, so D1 of 2 June stands before P-40 of 1 May. Within BETA
    // DRUGS they follow the date: P-40, D2, D3.
    EXPECT_EQ(rows[0].name, "ALPHA PHARMA");
    EXPECT_EQ(rows[0].pur_bill_no, "D1");
    EXPECT_EQ(rows[1].name, "BETA DRUGS");
    EXPECT_EQ(rows[1].pur_bill_no, "P-40");
    EXPECT_EQ(rows[1].input_date, QDate(2009, 5, 1));
    EXPECT_EQ(rows[2].pur_bill_no, "D2");
    EXPECT_EQ(rows[3].name, "BETA DRUGS");
    EXPECT_EQ(rows[3].pur_bill_no, "D3");
    EXPECT_EQ(rows[3].input_date, QDate(2009, 6, 3));
}

}  // namespace
}  // namespace tarvo::credit_note_opening
