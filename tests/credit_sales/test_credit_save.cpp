// SAVE of a credit bill against the data file: the stamp, the day-book rows
// per VAT class and the receivable the data file derives from them, a
// saved bill saved again after a receipt, the held returns as its credit
// note, a posting that fails, re-posting by voucher number, and two
// workstations saving at once.
#include "credit_fixture.h"
#include "billing/bill_modify.h"
#include "billing/credit_posting.h"
#include "credit_sales/daily_vouchers.h"
#include "data_check/data_file_check.h"
#include "maintenance/stock_repairs.h"
#include "support/sessions.h"
#include "vouchers/members.h"
#include "vouchers/voucher_lines.h"

#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::credit_sales::test;
using billing::CreditPosting;
using billing::post_credit_bill;
using billing::save_bill;
using billing::SaveOutcome;

class CreditSave : public CreditBillTest {
protected:
    void SetUp() override
    {
        db().run_sql("update sequences set credit_bill_no = 60, vno = 9000, cr_note_no = 7");
    }

    // Slot 2: 3 × 10.00 less 10 % at VAT 5 (28.35) and 2 × 7.50 exempt (15.00).
    std::vector<long> two_classes()
    {
        return {credit_line(2, 3, "10", "10", "5"), credit_line(2, 2, "7.5", "0", "0")};
    }
    QString sequences()
    {
        const QVariantMap s = db().rows("select * from sequences").front();
        return QString("%1/%2/%3")
            .arg(s["credit_bill_no"].toString(), s["vno"].toString(), s["cr_note_no"].toString());
    }
    QString receivable(long vno)
    {
        const std::vector<QVariantMap> r = db().rows(
            "select party_act, bill_no, dr_amt, ori_dr_amt from outstandings where vno = ? and adj_no = 0",
            {qlonglong(vno)});
        QStringList out;
        for (const QVariantMap& o : r)
            out << QString("%1 #%2 %3/%4")
                       .arg(o["party_act"].toString(), o["bill_no"].toString(),
                            Money::from_variant(o["dr_amt"]).fmt2(),
                            Money::from_variant(o["ori_dr_amt"]).fmt2());
        return out.join("; ");
    }
};

TEST_F(CreditSave, ANewBillIsStampedAndPostedToTheCustomer)
{
    const std::vector<long> lines = two_classes();
    const long other_slot = credit_line(1, 1, "10", "0", "5");
    billing::SaveRequest r = credit_request(2, lines);
    r.stamp.cust_adr1 = "D'SOUZA LANE";
    const SaveOutcome o = save_bill(db(), credit(), r);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.bill_no, 60);
    EXPECT_EQ(o.bill.vno, 9000);
    EXPECT_EQ(number("select count(*) from bills where credit_no = 60 and vno = 9000 and modify = 0 and "
                     "cuscode = '501' and cust_name = '-' and cust_adr1 = 'D''SOUZA LANE' and "
                     "inv_date = '2025-06-15' and op = 3"),
              2);
    EXPECT_EQ(number("select modify from bills where code = ?", {qlonglong(other_slot)}), 5);
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 15.00");
    EXPECT_EQ(number("select count(*) from daybok where vno = 9000 and bill_no = '60' and c_act = 501 and "
                     "vdate = '2025-06-15' and sl_no = 0"),
              3);
    EXPECT_EQ(sequences(), "61/9001/7");
    EXPECT_EQ(receivable(9000), "501 #60 43.35/43.35");
}

// Each class summed, then rounded: the line amounts at two places, the VAT
// at four, halves away from zero; a row only above 0.
TEST_F(CreditSave, ThePostingPerClass)
{
    struct Line {
        int qty;
        const char *rate, *disc, *vat;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        const char* rows;
        const char* receivable;
    };
    const Case cases[] = {
        {"two lines of 0.26 at 5 %",
         {{1, "0.25", "0", "5"}, {1, "0.25", "0", "5"}},
         "501>2 0.49, 501>12 0.03",
         "501 #60 0.52/0.52"},
        {"105.00 with 5.00 VAT",
         {{1, "100", "0", "5"}},
         "501>2 100.00, 501>12 5.00",
         "501 #60 105.00/105.00"},
        {"the high class", {{2, "50", "10", "12.5"}}, "501>3 90.00, 501>13 11.25", "501 #60 101.25/101.25"},
        {"every class",
         {{1, "100", "0", "4"}, {1, "100", "0", "14"}, {1, "9.99", "0", "0"}},
         "501>2 100.00, 501>12 4.00, 501>3 100.00, 501>13 14.00, 501>4 9.99",
         "501 #60 227.99/227.99"},
        {"a rate of no class posts nothing",
         {{1, "100", "0", "8"}, {1, "20", "0", "0"}},
         "501>4 20.00",
         "501 #60 20.00/20.00"},
        {"a line at 0 units",
         {{0, "10", "0", "5"}, {1, "20", "0", "0"}},
         "501>4 20.00",
         "501 #60 20.00/20.00"},
        {"nothing above 0", {{0, "10", "0", "5"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().run_sql("delete from bills");
        db().run_sql("delete from daybok");
        db().run_sql("update sequences set credit_bill_no = 60, vno = 9000");
        std::vector<long> codes;
        for (const Line& l : c.lines) codes.push_back(credit_line(4, l.qty, l.rate, l.disc, l.vat));
        ASSERT_TRUE(save_bill(db(), credit(), credit_request(4, codes)).ok);
        EXPECT_EQ(day_book(9000), c.rows);
        EXPECT_EQ(receivable(9000), c.receivable);
    }
}

// A receipt of 20.00 against the bill, then the bill opened for
// modification and its exempt line raised to 3: the day book is written
// again, the receivable keeps the receipt, no number is drawn.
TEST_F(CreditSave, ASavedBillSavedAgainKeepsItsNumbersAndItsReceipt)
{
    const std::vector<long> lines = two_classes();
    ASSERT_TRUE(save_bill(db(), credit(), credit_request(2, lines)).ok);
    db().run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, cr_amt, ori_cr_amt, adj_no) "
        "values (9100, 1, 'RV', 501, '60', 20, 20, 9000)");
    EXPECT_EQ(receivable(9000), "501 #60 23.35/43.35");

    const std::vector<long> drafts = open_for_modification(db(), credit(), 60, 5, 6);
    set_units(drafts[1], 3);
    billing::SaveRequest r = credit_request(6, drafts);
    r.modified = true;
    r.bill_no = 60;
    r.vno = 9000;
    const SaveOutcome o = save_bill(db(), credit(), r);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 22.50");
    EXPECT_EQ(receivable(9000), "501 #60 30.85/50.85");
    EXPECT_EQ(number("select count(*) from outstandings where adj_no = 9000"), 1) << "the receipt stays";
    EXPECT_EQ(sequences(), "61/9001/7");
    EXPECT_EQ(number("select count(*) from bills where credit_no = 60 and vno = 9000 and modify = 0"), 2);
}

// A saved bill of 43.35 opened for modification and saved again: `change`
// sets what the new SAVE asks for.
class CreditSaveAgain : public CreditSave {
protected:
    // Opened into slot 6 with the quantities `qty` (none: as saved) and
    // saved again; a refused SAVE leaves the modification, which is then
    // cancelled.
    SaveOutcome save_again(long customer, std::vector<int> qty = {})
    {
        const std::vector<long> lines = open_for_modification(db(), credit(), 60, 5, 6);
        for (size_t i = 0; i < qty.size() && i < lines.size(); ++i)
            set_units(lines[i], qty[i]);
        billing::SaveRequest r = credit_request(6, lines);
        r.modified = true;
        r.bill_no = 60;
        r.vno = 9000;
        r.stamp.cuscode = QString::number(customer);
        const SaveOutcome o = save_bill(db(), credit(), r);
        if (!o.ok) {
            EXPECT_TRUE(billing::cancel_modification(db(), credit(), 60, 5, 6));
        }
        return o;
    }
    void receipt(const char* amount)
    {
        db().run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, cr_amt, ori_cr_amt, adj_no) "
            "values (9100, 1, 'RV', 501, '60', ?::numeric, ?::numeric, 9000)",
            {amount, amount});
    }
};

// A receipt of 20.00 keeps the bill with its customer; without it the open
// row moves to the new customer whole.
TEST_F(CreditSaveAgain, ABillWithAReceiptKeepsItsCustomer)
{
    db().run_sql("insert into reg_cust (code, name, addr1, city) values (502, 'O''BRIEN STORES', 'MARKET', 4)");
    const std::vector<long> lines = two_classes();
    ASSERT_TRUE(save_bill(db(), credit(), credit_request(2, lines)).ok);
    receipt("20");

    const SaveOutcome refused = save_again(502);
    EXPECT_FALSE(refused.ok);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->prompt,
              "AMOUNTS HAVE BEEN RECEIVED AGAINST THIS BILL. CUSTOMER CAN NOT BE CHANGED.");
    EXPECT_EQ(receivable(9000), "501 #60 23.35/43.35");
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 15.00");

    db().run_sql("delete from outstandings where vno = 9100");
    ASSERT_TRUE(save_again(502).ok);
    EXPECT_EQ(receivable(9000), "502 #60 43.35/43.35");
}

// The bill saved again below what was received against it, or with every
// line at 0, is refused; the receipt keeps its bill.
TEST_F(CreditSaveAgain, ABillNeverFallsBelowWhatWasReceived)
{
    const std::vector<long> lines = two_classes();
    ASSERT_TRUE(save_bill(db(), credit(), credit_request(2, lines)).ok);
    receipt("40");
    struct Case {
        const char* what;
        int qty0, qty1;
    };
    for (const Case& c : {Case{"below the receipt (28.35)", 3, 0}, Case{"every line at 0", 0, 0}}) {
        SCOPED_TRACE(c.what);
        const SaveOutcome o = save_again(501, {c.qty0, c.qty1});
        EXPECT_FALSE(o.ok);
        ASSERT_TRUE(o.refusal);
        EXPECT_EQ(o.refusal->prompt, "AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.");
        EXPECT_EQ(receivable(9000), "501 #60 3.35/43.35");
    }
}

// A credit bill of 81.96 saved with a held return of 293.10 (VAT 5 %):
// "Create Vouchers" credits the customer 293.10, which settles the bill's
// 81.96 and leaves him an advance of 211.14; the open rows then say what
// his ledger says (211.14 in his favour). A second run doubles nothing.
TEST_F(CreditSave, AReturnOnACreditBillComesOffThatBill)
{
    const QDate day(2025, 6, 15);
    write_return(db(), 41, 5, 7, 30, "9.30", "5");
    // As the return line writes them: its amount with VAT, the VAT, its day.
    db().run_sql("update inventory set row_amt = 293.10, vat4_amt = 13.96, vdate = ? where code = 41", {day});
    const SaveOutcome o =
        save_bill(db(), credit(), credit_request(2, {credit_line(2, 4, "20.49", "0", "0")}, {41}));
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(receivable(o.bill.vno), "501 #60 81.96/81.96");

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(create_day_vouchers(db(), day, day, false).ok);
        EXPECT_EQ(receivable(o.bill.vno), "501 #60 0.00/81.96");
        const auto advance = db().rows(
            "select cr_amt, ori_cr_amt from outstandings where party_act = 501 and adj_no = 0 and v_type = 'CN'");
        ASSERT_EQ(advance.size(), 1u);
        EXPECT_EQ(Money::from_variant(advance[0]["cr_amt"]), Money::from_text("211.14"));
        EXPECT_EQ(number("select count(*) from outstandings where v_type = 'CN'"), 2) << "one settlement, one advance";
        // The ledger (debit positive) and the open rows agree.
        const Money ledger = Money::from_variant(db().scalar(
            "select coalesce(sum(case when recact = 501 then amount else -amount end), 0) from daybok "
            "where 501 in (recact, payact)"));
        const Money open = Money::from_variant(db().scalar(
            "select sum(dr_amt - cr_amt) from outstandings where party_act = 501 and adj_no = 0"));
        EXPECT_EQ(ledger, Money::from_text("-211.14"));
        EXPECT_EQ(open, ledger);
        // What the receipt screen lists of his bills: nothing open.
        EXPECT_EQ(number("select count(*) from outstandings where party_act = 501 and adj_no = 0 and dr_amt > 0"), 0);
        for (const check::Problem& p : check::check_data_file(db()))
            EXPECT_TRUE(p.kind != check::kind::returns_not_taken_off && p.kind != check::kind::open_row_amount &&
                        p.kind != check::kind::settlement_without_open_row &&
                        p.kind != check::kind::open_amount_out_of_range)
                << p.kind.toStdString() << ": " << p.detail.toStdString();
    }
    // The checker names a returns voucher whose credit stayed on the bill.
    db().begin();
    db().run_sql("alter table outstandings disable trigger user");
    db().run_sql("delete from outstandings where v_type = 'CN'");
    bool named = false;
    for (const check::Problem& p : check::check_data_file(db()))
        named = named || p.kind == check::kind::returns_not_taken_off;
    db().rollback();
    EXPECT_TRUE(named);
}

// The advance of 211.14 that a return of 293.10 on a credit bill of 81.96
// left is refunded in cash against it; a later return of 97.70 the same
// day; "Create Vouchers" again: the day is done, the refund keeps its
// advance (rewritten to 308.84, 97.70 of it open), and the customer's
// ledger equals his open items. Brought below the refund (the later return
// gone and the first cut to 150.00), the day is refused with its reason
// and left as it was, while the next day of the range is done.
TEST_F(CreditSave, CreateVouchersAgainKeepsWhatARefundSettled)
{
    const QDate day(2025, 6, 15);
    db().run_sql("insert into ledger_acts (code, name, type, city) values (501, 'ABRAHAM JOSE', 24, 4)");
    write_return(db(), 41, 5, 7, 30, "9.30", "5");
    db().run_sql("update inventory set row_amt = 293.10, vat4_amt = 13.96, vdate = ? where code = 41", {day});
    const SaveOutcome o =
        save_bill(db(), credit(), credit_request(2, {credit_line(2, 4, "20.49", "0", "0")}, {41}));
    ASSERT_TRUE(o.ok);
    ASSERT_TRUE(create_day_vouchers(db(), day, day, false).ok);
    const long cn = number("select vno from daybok where v_type = 'CN' and cn_act = 99 limit 1");
    ASSERT_EQ(Money::from_variant(db().scalar(
                  "select cr_amt from outstandings where vno = ? and adj_no = 0 and party_act = 501", {qlonglong(cn)})),
              Money::from_text("211.14"));

    vouchers::VoucherLine refund;
    refund.vdate = day;
    refund.account = 501;
    refund.cash = 1;
    refund.account_credited = false;
    refund.category = vouchers::Category::against_ref;
    refund.bill_vno = cn;
    refund.bill_text = "ADVANCE";
    refund.amount = Money::from_text("211.14");
    ASSERT_EQ(vouchers::add_voucher_line(db(), vouchers::payment_member(), 0, 1, refund).result,
              vouchers::AddResult::added);

    // A later return of 97.70 on the same bill, numbered by the credit note.
    write_return(db(), 42, 5, 7, 10, "9.30", "5", o.bill.vno + 1);
    db().run_sql("update inventory set row_amt = 97.70, vat4_amt = 4.65, vdate = ?, cr_note_no = 8, "
                 "vno = ?, modify = 0 where code = 42",
                 {day, qlonglong(o.bill.vno + 1)});
    const VoucherRun again = create_day_vouchers(db(), day, day, false);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_EQ(number("select vno from daybok where v_type = 'CN' and cn_act = 99 limit 1"), cn)
        << "written again under its number";
    const auto advance = db().rows(
        "select cr_amt, ori_cr_amt from outstandings where vno = ? and adj_no = 0 and party_act = 501",
        {qlonglong(cn)});
    ASSERT_EQ(advance.size(), 1u);
    EXPECT_EQ(Money::from_variant(advance[0]["ori_cr_amt"]), Money::from_text("308.84"));
    EXPECT_EQ(Money::from_variant(advance[0]["cr_amt"]), Money::from_text("97.70"));
    std::vector<check::Problem> problems = check::check_data_file(db());
    for (const check::Problem& p : problems)
        EXPECT_TRUE(p.kind != check::kind::ledger_not_open_items && p.kind != check::kind::settlement_without_open_row &&
                    p.kind != check::kind::open_row_amount && p.kind != check::kind::returns_not_taken_off)
            << check::describe({p}).toStdString();

    // Below the refund: the day is refused, the next one done.
    db().run_sql("delete from inventory where code = 42");
    db().run_sql("update inventory set row_amt = 150.00, vat4_amt = 7.14 where code = 41");
    const auto day_rows = [&] {
        return db()
                   .scalar("select string_agg(d::text, ';' order by code) from daybok d where vdate = ?", {day})
                   .toString() +
               db().scalar("select string_agg(o::text, ';' order by code) from outstandings o").toString();
    };
    const QString before = day_rows();
    db().run_sql("insert into bills (code, cash_no, op, inv_date, row_amt, tax_rate, vat4_amt) "
                 "values (9999, 1, 2, ?, 105, 5, 5)",
                 {day.addDays(1)});
    db().run_sql("update sequences set cash_bill_no = 2");
    const VoucherRun range = create_day_vouchers(db(), day, day.addDays(1), false);
    EXPECT_FALSE(range.ok);
    EXPECT_EQ(range.days_done, 1);
    ASSERT_EQ(range.failed_days.size(), 1u);
    EXPECT_EQ(range.failed_days[0].day, day);
    EXPECT_EQ(day_not_done_text(range.failed_days[0]),
              "VOUCHER NOT CREATED FOR 15/06/25. THE RETURNS ADVANCE OF ACCOUNT 501 IS SETTLED BY 211.14 IN "
              "OTHER VOUCHERS, MORE THAN THE 68.04 NOW DUE.");
    EXPECT_EQ(number("select count(*) from daybok where v_type = 'SR' and p_act = 99 and vdate = ?",
                     {day.addDays(1)}),
              2)
        << "the next day is done";
    EXPECT_EQ(day_rows(), before) << "the day refused is left as it was";
}

// Returns of 18.90 held by the user: Yes makes them the bill's credit note
// under the next voucher number, No leaves them held.
TEST_F(CreditSave, HeldReturnsAsTheBillsCreditNote)
{
    struct Case {
        const char* what;
        bool yes;
        const char* sequences;
        long cr_note_no, vno, modify;
        const char* cust_name;
    };
    const Case cases[] = {
        {"Yes", true, "61/9002/8", 7, 9001, 0, "ABRAHAM JOSE"},
        {"No", false, "61/9001/7", 0, 0, 5, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().run_sql("delete from bills");
        db().run_sql("delete from inventory");
        db().run_sql("delete from daybok");
        db().run_sql("update sequences set credit_bill_no = 60, vno = 9000, cr_note_no = 7");
        write_return(db(), 41, 5, 7, 2, "9", "5");
        const SaveOutcome o =
            save_bill(db(), credit(),
                      credit_request(2, two_classes(), c.yes ? std::vector<long>{41} : std::vector<long>{}));
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.bill.cr_note_no, c.cr_note_no);
        EXPECT_EQ(sequences(), c.sequences);
        const QVariantMap ret = db().rows("select * from inventory where code = 41").front();
        EXPECT_EQ(ret["cr_note_no"].toLongLong(), c.cr_note_no);
        EXPECT_EQ(ret["vno"].toLongLong(), c.vno);
        EXPECT_EQ(ret["bills_code"].toLongLong(), c.vno);
        EXPECT_EQ(ret["modify"].toLongLong(), c.modify);
        EXPECT_EQ(ret["unsaved"].toInt(), 2) << "a saved return keeps unsaved 2";
        EXPECT_EQ(ret["cust_name"].toString(), c.cust_name);
        EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 15.00") << "the return posts nothing here";
    }
}

// A posting the data file refuses undoes the whole SAVE; once it is
// accepted the bill takes the number the failed SAVE did not use.
TEST_F(CreditSave, AFailedPostingLeavesNothingBehind)
{
    refuse_day_book();
    const std::vector<long> lines = two_classes();
    EXPECT_FALSE(save_bill(db(), credit(), credit_request(2, lines)).ok);
    EXPECT_EQ(sequences(), "60/9000/7");
    EXPECT_EQ(
        number("select count(*) from bills where modify = 5 and instance = 2 and credit_no = 0 and vno = 0"),
        2);
    EXPECT_EQ(number("select count(*) from daybok"), 0);
    EXPECT_EQ(number("select count(*) from outstandings"), 0);

    db().run_sql("drop trigger refuse_day_book on daybok");
    const SaveOutcome o = save_bill(db(), credit(), credit_request(2, lines));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.bill_no, 60);
    EXPECT_EQ(o.bill.vno, 9000);
}

// A member that posts but has no posting step would save a credit bill
// that reaches no book: it is refused before anything is written.
TEST_F(CreditSave, AMemberThatPostsWithoutItsStepIsRefused)
{
    const std::vector<long> lines = two_classes();
    billing::SaleBillMember stepless = credit();
    stepless.posting.step = nullptr;
    EXPECT_THROW(save_bill(db(), stepless, credit_request(2, lines)), std::logic_error);
    EXPECT_EQ(sequences(), "60/9000/7");
}

// The member table's credit bill is the one that posts.
TEST_F(CreditSave, TheCreditBillOfTheMemberTablePosts)
{
    EXPECT_EQ(&billing::member_for_op(3), &credit());
    ASSERT_TRUE(save_bill(db(), billing::member_for_op(3), credit_request(2, two_classes())).ok);
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 15.00");
}

// The service tools post a saved bill again by its voucher number: its rows
// come back from its lines; a number that holds no credit bill is left alone.
TEST_F(CreditSave, RepostingByVoucherNumber)
{
    ASSERT_TRUE(save_bill(db(), credit(), credit_request(2, two_classes())).ok);
    db().run_sql("update daybok set amount = 1 where vno = 9000 and payact = 2");
    db().run_sql(
        "insert into daybok (vno, v_type, recact, payact, amount, p_act) values (9300, 'SR', 1, 2, 80, 99)");

    const CreditPosting p = post_credit_bill(db(), 9000);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.bill_no, 60);
    EXPECT_EQ(p.customer, 501);
    EXPECT_EQ(p.vdate, QDate(2025, 6, 15));
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 15.00");
    EXPECT_EQ(receivable(9000), "501 #60 43.35/43.35");

    EXPECT_FALSE(post_credit_bill(db(), 9300).found);
    EXPECT_EQ(day_book(9300), "1>2 80.00") << "a day's cash sales keep their row";

    // The drafts of every user carry voucher number 0: no bill of theirs.
    credit_line(1, 2, "10", "0", "0");
    credit_line(3, 1, "10", "0", "0", {.user = 6});
    EXPECT_FALSE(post_credit_bill(db(), 0).found);
    EXPECT_EQ(number("select count(*) from daybok where vno = 0"), 0);
}

// A customer code of more digits than an integer holds is read whole, as
// the day's return vouchers read it: the posting names that account, and
// the checker lists the bill whose rows name another instead of failing.
TEST_F(CreditSave, ACustomerCodePastTenDigitsIsReadWhole)
{
    ASSERT_TRUE(save_bill(db(), credit(), credit_request(2, two_classes())).ok);
    db().run_sql("update bills set cuscode = ' 12345678901 ' where vno = 9000");
    EXPECT_EQ(billing::credit_bill_posting(db(), 9000).customer, 12345678901L);
    QStringList listed;
    for (const check::Problem& p : check::check_data_file(db()))
        if (p.kind == check::kind::credit_bill_posting)
            listed << p.detail;
    EXPECT_EQ(listed, QStringList{"voucher 9000: 501>2:27.00 501>4:15.00 501>12:1.35 posted, "
                                  "12345678901>2:27.00 12345678901>4:15.00 12345678901>12:1.35 due"});
}

// The service tools give a credit bill that lost its sales voucher the one
// its SAVE posts, through the same posting step, and only once.
TEST_F(CreditSave, TheServiceToolPostsALostVoucherAsSaveDid)
{
    ASSERT_TRUE(save_bill(db(), credit(), credit_request(2, two_classes())).ok);
    const QString saved = day_book(9000);
    db().run_sql("delete from daybok where vno = 9000");
    const CreditBillPosting post = [](Db& d, long long vno) { post_credit_bill(d, long(vno)); };

    EXPECT_EQ(post_unposted_credit_bills(db(), post).bills, 1);
    EXPECT_EQ(day_book(9000), saved);
    EXPECT_EQ(receivable(9000), "501 #60 43.35/43.35");
    EXPECT_EQ(post_unposted_credit_bills(db(), post).bills, 0);
    EXPECT_EQ(day_book(9000), saved);
}

// A saved credit bill opened for modification: one workstation alone claims
// its lines; saved again with a line more it keeps its number and voucher
// number, draws nothing from the counters, and its voucher is posted anew.
TEST_F(CreditSave, ABillOpenedForModificationIsClaimedOnceAndPostedAgain)
{
    ASSERT_TRUE(save_bill(db(), credit(), credit_request(2, two_classes())).ok);
    // Both press Modify while another session holds the bill's rows.
    Db rows_held = file.open_another();
    rows_held.begin();
    rows_held.run_sql("select 1 from bills where credit_no = 60 for update");
    billing::ClaimOutcome::Kind kinds[2] = {billing::ClaimOutcome::failed, billing::ClaimOutcome::failed};
    tarvo::test::workstations_released_together(2, file.params(), db(), rows_held, [&](Db& own, int i) {
        kinds[i] = billing::claim_saved_bill(own, credit(), 60, 5 + i, 1).kind;
        return true;
    });
    ASSERT_EQ(int(kinds[0] == billing::ClaimOutcome::claimed) + int(kinds[1] == billing::ClaimOutcome::claimed), 1);
    const int holder = kinds[0] == billing::ClaimOutcome::claimed ? 5 : 6;
    EXPECT_EQ(number("select count(*) from bills where credit_no = 60 and modify = ? and instance = 1", {holder}),
              2);
    EXPECT_EQ(number("select count(*) from bills where saved_bill = 60 and modify = ? and instance = 1", {holder}),
              2);

    std::vector<long> lines;
    for (const QVariantMap& r : db().rows("select code from bills where saved_bill = 60 order by code"))
        lines.push_back(long(r.value("code").toLongLong()));
    lines.push_back(credit_line(1, 2, "10", "0", "0", {.user = holder, .saved_bill = 60}));
    billing::SaveRequest r = credit_request(1, lines, {}, holder);
    r.modified = true;
    r.bill_no = 60;
    r.vno = 9000;
    const SaveOutcome o = save_bill(db(), credit(), r);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bill.bill_no, 60);
    EXPECT_EQ(number("select count(*) from bills where credit_no = 60 and vno = 9000 and modify = 0"), 3);
    EXPECT_EQ(sequences(), "61/9001/7");
    EXPECT_EQ(day_book(9000), "501>2 27.00, 501>12 1.35, 501>4 35.00");
}

// Both SAVEs have begun, each of its own product and patient set (so that
// neither waits for the other before the numbers: the first SAVE of a new
// set makes its row, which a second of the same set waits for), and both
// are seen waiting for the counters' row another session holds; let go
// together, each takes the next numbers at its first try.
TEST_F(CreditSave, TwoWorkstationsSavingAtOnceTakeNextNumbers)
{
    std::vector<billing::SaveRequest> requests = {
        credit_request(2, two_classes()),
        credit_request(1, {credit_line(1, 1, "10", "0", "0", {.user = 6, .mcode = 8})}, {}, 6)};
    requests[1].stamp.cust_adr2 = "NEAR PARK";
    Db holder = file.open_another();
    holder.begin();
    holder.run_sql("select 1 from sequences for update");
    std::vector<SaveOutcome> outcomes(2);
    std::vector<tarvo::test::Step> steps;
    const auto desk = [](int i) { return "desk " + QString::number(i + 1); };
    for (int i = 0; i < 2; ++i)
        steps.push_back({desk(i),
                         [&, i](Db& own) { outcomes[size_t(i)] = save_bill(own, credit(), requests[size_t(i)]); },
                         tarvo::test::blocks("holder")});
    steps.push_back({desk(0), tarvo::test::StillBlocked{"holder"}});
    steps.push_back({"holder", [](Db& h) { h.commit(); }});
    EXPECT_TRUE(tarvo::test::run_steps(db(),
                                       {tarvo::test::beside("holder", holder), tarvo::test::racing(desk(0), file.params()),
                                        tarvo::test::racing(desk(1), file.params())},
                                       steps));
    ASSERT_TRUE(outcomes[0].ok && outcomes[1].ok);
    EXPECT_EQ(outcomes[0].tries, 1) << "a lock waited out";
    EXPECT_EQ(outcomes[1].tries, 1) << "a lock waited out";
    EXPECT_EQ(std::min(outcomes[0].bill.bill_no, outcomes[1].bill.bill_no), 60);
    EXPECT_EQ(std::max(outcomes[0].bill.bill_no, outcomes[1].bill.bill_no), 61);
    EXPECT_EQ(std::min(outcomes[0].bill.vno, outcomes[1].bill.vno), 9000);
    EXPECT_EQ(std::max(outcomes[0].bill.vno, outcomes[1].bill.vno), 9001);
    EXPECT_EQ(day_book(outcomes[0].bill.vno), "501>2 27.00, 501>12 1.35, 501>4 15.00");
    EXPECT_EQ(day_book(outcomes[1].bill.vno), "501>4 10.00");
    EXPECT_EQ(sequences(), "62/9002/7");
}

}  // namespace
}  // namespace tarvo::credit_sales
