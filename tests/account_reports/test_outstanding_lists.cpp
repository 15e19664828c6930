// Payables and receivables on the fixture's year: the open bills a date or
// the days overdue choose, never a settlement row, their headings, paper
// and templates; and the payables screen's pair of date choices.
#include "account_reports/forms/outstanding_forms.h"
#include "account_reports/outstanding_lists.h"
#include "books_fixture.h"
#include "report/document.h"
#include "report_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tarvo::account_reports {
namespace {

using namespace tarvo::account_reports::test;
using tarvo::test::CatchPreviews;

// Takes payables and receivables from a request to the printed list. The text boxes and choices go
// to plan_payables() or plan_receivables(), which give a plan with its heading, selection and
// template, or a refusal naming the box to focus; print() then runs the plan and the record count
// tells which bills it chose. The first two tests reuse one request, so a field set in an earlier
// step still holds in the later ones. The last test drives the payables form itself, where the two
// check boxes and the date box depend on each other.
class OutstandingLists : public BooksTest {
protected:
    void SetUp() override
    {
        BooksTest::SetUp();
        state.app_path = tarvo::test::source_dir();
    }
    ReportResult print(const ListPlan& plan)
    {
        EXPECT_FALSE(plan.refusal);
        ReportResult r = print_outstanding_list(state, plan);
        EXPECT_TRUE(r.ok) << r.template_path.toStdString() << ": " << r.error.toStdString();
        return r;
    }
    CatchPreviews previews;
};

TEST_F(OutstandingLists, PayablesDueByADateAreTheOpenCreditBills)
{
    PayablesRequest r;
    r.due_text = "10/05/09";
    const ListPlan plan = plan_payables(state, r);
    EXPECT_EQ(plan.heading, "List Of Payable Bills Due On Or Before 10/05/09 Grouped By Ledger A/c Type.");
    EXPECT_EQ(template_relative_path(plan.run), "acc_rpts/payable_group_S.rpt");
    const ReportResult due = print(plan);
    EXPECT_EQ(due.records, 1) << "the purchase, not the receipt's settlement";
    ASSERT_TRUE(due.document);
    EXPECT_TRUE(due.document->plain_text().contains("160.60"));
    EXPECT_NEAR(previews.requests().back().page_mm.height(), 101.6, 0.5);
    EXPECT_EQ(previews.requests().back().zoom, 114);

    // One day earlier finds nothing, which fixes the bill's due date at 10/05/09 and shows that
    // "on or before" counts the day itself.
    r.due_text = "09/05/09";
    EXPECT_EQ(print(plan_payables(state, r)).records, 0);

    // due_text still holds 09/05/09, which has just found nothing, so the one record below shows
    // that the bill date is now what chooses.
    r.by_due_date = false;
    r.bill_text = "10/04/09";
    r.party_wise = true;
    r.display = Display::draft_print;
    const ListPlan party = plan_payables(state, r);
    EXPECT_EQ(party.heading,
              "List Of Payable Bills Due On / Before 10/04/09 Grouped By Ledger A/c ( With Billwise "
              "Payment Details ).");
    EXPECT_EQ(party.run.output, ReportOutput::preview) << "a draft print is previewed too";
    EXPECT_EQ(print(party).records, 1);

    // Blanks between the slashes are a date box left empty: the plan is refused and sends the
    // focus to the bill date's box.
    r.bill_text = "  /  /  ";
    EXPECT_EQ(plan_payables(state, r).refusal->focus, "tex2");
}

TEST_F(OutstandingLists, ReceivablesByBillDateByDaysOverdueOrAll)
{
    ReceivablesRequest r;
    r.by_bill_date = false;
    const ListPlan all = plan_receivables(state, r);
    EXPECT_TRUE(all.heading.isEmpty());
    EXPECT_EQ(all.run.selection, "({outstandings.dr_amt}>0) and ({outstandings.adj_no}=0)");
    const ReportResult every = print(all);
    EXPECT_EQ(every.records, 2);
    ASSERT_TRUE(every.document);
    EXPECT_TRUE(every.document->plain_text().contains("504.00"))
        << "the summary's one line: 400.00 and 104.00";
    EXPECT_NEAR(previews.requests().back().page_mm.height(), 101.6, 0.5) << "party-wise: 8 x 4";

    // The 504.00 above is two bills, and this date takes in one of them, so the other was billed
    // after 15/04/09.
    r.by_bill_date = true;
    r.bill_text = "15/04/09";
    r.party_wise = false;
    r.summary = false;
    r.display = Display::screen;
    const ListPlan billed = plan_receivables(state, r);
    EXPECT_EQ(billed.heading,
              "List Of Receivables, Grouped By Ledger A/c Type, Which Were Billed On Or Before 15/04/09.");
    EXPECT_EQ(template_relative_path(billed.run), "acc_rpts/receivable_group_S.rpt");
    EXPECT_EQ(print(billed).records, 1);
    EXPECT_NEAR(previews.requests().back().page_mm.height(), 304.8, 0.5) << "group-wise: 8 x 12";

    // Days overdue counted to today: 61 days is more than 60, 60 is not.
    const QDate today = QDate::currentDate();
    // Both dates are counted back from today because the selection measures against CurrentDate;
    // fixed dates would grow older with each day. The loop makes vouchers 860 and 861, with bills
    // D60 and D61.
    for (int days : {60, 61})
        db().run_sql(
            "insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, due_dt, ori_dr_amt, adj_no) "
            "values (?, 'SR', 150, ?, ?, ?, 10, 0)",
            {800 + days, QString("D%1").arg(days), today.addDays(-days), today.addDays(-days)});
    r.by_bill_date = false;
    r.by_days = true;
    r.days_text = "60";
    r.summary = true;
    r.party_wise = true;
    r.display = Display::draft_preview;
    const ListPlan overdue = plan_receivables(state, r);
    EXPECT_EQ(template_relative_path(overdue.run), "acc_rpts/receivable_party_sum.rpt");
    const ReportResult late = print(overdue);
    EXPECT_EQ(late.records, 3) << "the two bills of 2009 and the one due 61 days ago";
    r.days_text = "-1";
    EXPECT_EQ(plan_receivables(state, r).refusal->focus, "Text1");
    // Letters are not refused as -1 is: they count as 0 days, so the selection asks for more than
    // 0 days overdue.
    r.days_text = "abc";
    EXPECT_TRUE(plan_receivables(state, r).run.selection.startsWith(
        "DateDiff(\"d\",{outstandings.due_dt},CurrentDate)>0 and"));
}

TEST_F(OutstandingLists, PayablesScreenKeepsExactlyOneDateChoice)
{
    auto f = std::make_unique<payables>(state);
    // The unique_ptr owns the form, so closing it must not delete it as well.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    msg.expect("INVALID DATE");
    f->Command1->click();  // the due date starts empty
    f->tex1->setText("10/05/09");
    // Ticking Check2 unticks Check1 and empties the due date back to its bare mask; unticking it
    // ticks Check1 again, but the date has to be typed anew.
    f->Check2->click();
    EXPECT_FALSE(f->Check1->isChecked());
    EXPECT_EQ(f->tex1->displayText(), "__/__/__");
    f->Check2->click();
    EXPECT_TRUE(f->Check1->isChecked());
    f->tex1->setText("10/05/09");
    f->Command1->click();
    // One preview after two clicks on Command1: the refused first click printed nothing.
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_EQ(f->last_result().records, 1);
}

}  // namespace
}  // namespace tarvo::account_reports
