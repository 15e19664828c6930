// The lines of a receipt: the checks of ADD, the rows one line writes by its
// settlement choice, numbers and serials, Del, retries, and two workstations
// working on one bill or one voucher.
#include "vouchers_fixture.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// ---- The checks of ADD ----

LineEntry valid_entry()
{
    // This entry passes every check as it stands, so each case can change one thing and know what
    // made the line fail.
    LineEntry e;
    e.date_text = "01/06/09";
    e.account = customer;
    e.category = int(Category::against_ref);
    e.cash = cash;
    e.bill_text = "17";
    e.bill_vno = 500;
    e.amount_text = "400";
    // The amount equals the bill's balance exactly, so the valid case also shows that paying a
    // bill in full is allowed.
    e.balance_text = "400.00";
    e.due_text = "__/__/__";
    e.chq_date_text = "__/__/__";
    return e;
}

// Each case is a change to the valid entry and the field that must get the focus. The lambdas
// capture nothing, which lets them be held as plain function pointers.
struct CheckCase {
    const char* name;
    void (*change)(LineEntry&);
    Ctl focus;  // none: the line passes
    // Most refusals only move the focus; a text is given for the date cases alone.
    const char* message = "";
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

const CheckCase check_cases[] = {
    {"valid", [](LineEntry&) {}, Ctl::none},
    {"date_before_year", [](LineEntry& e) { e.date_text = "31/03/09"; }, Ctl::tex, "INVALID DATE"},
    {"date_empty", [](LineEntry& e) { e.date_text = "__/__/__"; }, Ctl::tex, "INVALID DATE"},
    {"no_account", [](LineEntry& e) { e.account = 0; }, Ctl::combo_accounts},
    {"no_choice", [](LineEntry& e) { e.category = -1; }, Ctl::lis_cat},
    {"no_cash", [](LineEntry& e) { e.cash = 0; }, Ctl::combo_cash},
    {"no_bill", [](LineEntry& e) { e.bill_text = "  "; }, Ctl::combo_bills},
    {"due_not_a_date",
     [](LineEntry& e) {
         e.category = int(Category::advance);
         // The due text is still the empty mask, which is no date, and it is only asked for once
         // the field is shown.
         e.due_shown = true;
     },
     Ctl::tex1},
    {"cheque_without_number", [](LineEntry& e) { e.cheque_shown = true; }, Ctl::txt_chq_no},
    {"cheque_without_date",
     [](LineEntry& e) {
         e.cheque_shown = true;
         // With the number present the check goes on to the date, which is still the empty mask.
         e.chq_no = "123";
     },
     Ctl::tex_chq},
    {"due_before_voucher_date",
     [](LineEntry& e) {
         e.category = int(Category::advance);
         e.due_shown = true;
         // One day before the voucher's 1 June 2009 is refused, while the next case shows that the
         // same day passes.
         e.due_text = "31/05/09";
     },
     Ctl::tex1},
    {"advance_due_on_voucher_date",
     [](LineEntry& e) {
         e.category = int(Category::advance);
         e.due_shown = true;
         e.due_text = "01/06/09";
         // An advance has no bill and so no balance; the 250 must not be measured against one.
         e.balance_text.clear();
         e.amount_text = "250";
     },
     Ctl::none},
    {"amount_zero", [](LineEntry& e) { e.amount_text = "0"; }, Ctl::txt_rec_amt},
    {"amount_negative", [](LineEntry& e) { e.amount_text = "-5"; }, Ctl::txt_rec_amt},
    {"amount_empty", [](LineEntry& e) { e.amount_text = ""; }, Ctl::txt_rec_amt},
    {"hidden_cheque_number_without_date", [](LineEntry& e) { e.chq_no = "77"; }, Ctl::tex_chq},
    {"hidden_cheque_number_with_date",
     [](LineEntry& e) {
         // The cheque fields aren't shown here, yet a number left in them counts: with a date the
         // line passes, without one it is refused.
         e.chq_no = "77";
         e.chq_date_text = "30/05/09";
     },
     Ctl::none},
    {"above_bill_balance", [](LineEntry& e) { e.amount_text = "450"; }, Ctl::txt_rec_amt},
    {"typed_bill_has_no_balance",
     [](LineEntry& e) {
         // A typed number that matches no bill leaves vno 0 and an empty balance. The bill field
         // passes, as it isn't blank, and the line is stopped at the amount.
         e.bill_vno = 0;
         e.balance_text.clear();
     },
     Ctl::txt_rec_amt},
    {"receipt_number_not_numeric", [](LineEntry& e) { e.rec_no = "12A"; }, Ctl::txt_rec_no},
    {"receipt_number_numeric", [](LineEntry& e) { e.rec_no = "12"; }, Ctl::none},
};

class AddChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(AddChecks, FirstFailingCheckNamesItsField)
{
    // Made anew for each case, so that no change carries over to the next.
    LineEntry e = valid_entry();
    GetParam().change(e);
    const LineCheck c = check_line(receipt_member(), e, QDate(2009, 4, 1), QDate(2010, 3, 31));
    EXPECT_EQ(c.ok, GetParam().focus == Ctl::none);
    EXPECT_EQ(ctl_name(c.focus), ctl_name(GetParam().focus));
    EXPECT_EQ(c.message, QString(GetParam().message));
    // The date is checked before everything else. Its failure is the one that leaves date_passed
    // false; any later refusal reports that the date was accepted.
    if (c.focus == Ctl::tex) {
        EXPECT_EQ(c.title, "TARVO INVALID DATA");
        EXPECT_FALSE(c.date_passed);
    } else {
        EXPECT_TRUE(c.date_passed);
    }
}

INSTANTIATE_TEST_SUITE_P(Receipt, AddChecks, ::testing::ValuesIn(check_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddChecks, AutomaticAdjustmentLeavesTheBillBalanceOut)
{
    LineEntry e = valid_entry();
    e.amount_text = "1000";
    // The last argument turns off the comparison with the balance. 1000 against 400 passes because
    // automatic adjustment spreads the amount over several bills.
    EXPECT_TRUE(check_line(receipt_member(), e, QDate(2009, 4, 1), QDate(2010, 3, 31), false).ok);
}

// ---- Writing lines ----

class ReceiptLines : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        credit_bill(500, "17", QDate(2009, 5, 1), "1000");
        // 600 received earlier on another receipt.
        ASSERT_EQ(add(line(Category::against_ref, "600", 500, "17")).result, AddResult::added);
    }

    // The empty map for a missing row is itself used as a result here: isEmpty() shows that a
    // choice wrote no such row or that Del removed it.
    QVariantMap row(const QString& table, long vno, int sl_no)
    {
        const auto rows =
            db().rows("select * from " + table + " where vno = ? and sl_no = ?", {qlonglong(vno), sl_no});
        return rows.size() == 1 ? rows.front() : QVariantMap{};
    }
};

TEST_F(ReceiptLines, BillShowsWhatIsSettledAndALineSettlesItsBalance)
{
    const std::optional<BillFigures> f = read_bill_figures(db(), true, 500, customer);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->original.fmt2(), "1000.00");
    // What the earlier receipt settled is taken off the original: 1000 - 600 = 400.
    EXPECT_EQ(f->settled.fmt2(), "600.00");
    EXPECT_EQ(f->balance.fmt2(), "400.00");
    const auto bills = list_open_bills(db(), receipt_member(), true, customer, QDate(2009, 6, 1));
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].bill_no, "17");
    EXPECT_EQ(bills[0].vno, 500);

    const long before = counter();
    const AddOutcome out = add(line(Category::against_ref, "400", 500, "17"));
    ASSERT_EQ(out.result, AddResult::added);
    EXPECT_EQ(out.sl_no, 1);
    // The voucher takes the counter's value as it stood, and the counter is moved on by one for
    // the next.
    EXPECT_EQ(out.vno, before);
    EXPECT_EQ(counter(), before + 1);

    const QVariantMap d = row("daybok", out.vno, 1);
    EXPECT_EQ(d.value("v_type").toString(), "RV");
    // A receipt debits cash and credits the customer, so cash is recact and the customer payact.
    EXPECT_EQ(d.value("recact").toInt(), cash);
    EXPECT_EQ(d.value("payact").toInt(), customer);
    EXPECT_EQ(d.value("pur_bill_no").toString(), "17");
    // The settlement carries the date of 1 June, not the bill's 1 May.
    EXPECT_EQ(d.value("due_dt").toDate(), QDate(2009, 6, 1));
    EXPECT_EQ(Money::from_variant(d.value("amount")), rs("400"));
    const QVariantMap s = row("outstandings", out.vno, 1);
    EXPECT_EQ(s.value("adj_no").toInt(), 500);
    EXPECT_EQ(Money::from_variant(s.value("cr_amt")), rs("400"));
    EXPECT_EQ(Money::from_variant(s.value("ori_cr_amt")), rs("400"));
    EXPECT_EQ(open_of(500), rs("0"));
    // A bill with nothing left open drops out of the list, although its row is still there.
    EXPECT_TRUE(list_open_bills(db(), receipt_member(), true, customer, QDate(2009, 6, 1)).empty());
}

TEST_F(ReceiptLines, EachChoiceWritesItsRowsAndDelTakesALineOut)
{
    const long v = add(line(Category::against_ref, "400", 500, "17")).vno;
    // The advance is a second line on the same voucher and needs a due date of its own, which goes
    // to both of its rows.
    VoucherLine advance = line(Category::advance, "250");
    advance.due_dt = QDate(2009, 6, 30);
    const AddOutcome second = add(advance, v, 2);
    ASSERT_EQ(second.result, AddResult::added);
    EXPECT_EQ(second.sl_no, 2);
    const QVariantMap open = row("outstandings", v, 2);
    EXPECT_EQ(open.value("bill_no").toString(), "ADVANCE");
    // No bill is being settled, so adj_no is 0, and the advance is an open credit itself.
    EXPECT_EQ(open.value("adj_no").toInt(), 0);
    EXPECT_EQ(open.value("bill_dt").toDate(), QDate(2009, 6, 1));
    EXPECT_EQ(open.value("due_dt").toDate(), QDate(2009, 6, 30));
    EXPECT_EQ(Money::from_variant(open.value("cr_amt")), rs("250"));
    EXPECT_EQ(row("daybok", v, 2).value("due_dt").toDate(), QDate(2009, 6, 30));

    const AddOutcome third = add(line(Category::on_account, "100"), v, 3);
    ASSERT_EQ(third.result, AddResult::added);
    // On account writes to the day book only: there is no bill to settle and nothing to keep open.
    EXPECT_TRUE(row("outstandings", v, 3).isEmpty());
    EXPECT_EQ(row("daybok", v, 3).value("pur_bill_no").toString(), "ON ACCOUNT");
    EXPECT_TRUE(row("daybok", v, 3).value("due_dt").isNull());

    const std::optional<LoadedVoucher> loaded = load_voucher(db(), receipt_member(), v);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rows.size(), 3u);
    // 400 + 250 + 100 = 750, one amount from each choice.
    EXPECT_EQ(total_text(receipt_member(), loaded->rows), "750.00");
    EXPECT_EQ(loaded->rows[0][col_accounts], "Dr - CASH\nCr - RAVI MEDICALS");

    // Del of line 2, then ADD: the serial goes on from the form's counter.
    EXPECT_EQ(delete_voucher_line(db(), v, 2), DeleteResult::deleted);
    EXPECT_TRUE(row("outstandings", v, 2).isEmpty());
    // A second Del of the same serial is told apart from a successful one, so a screen can learn
    // that the line was already gone.
    EXPECT_EQ(delete_voucher_line(db(), v, 2), DeleteResult::vanished);
    EXPECT_EQ(add(line(Category::on_account, "10"), v, 4).sl_no, 4);
}

TEST_F(ReceiptLines, ChoiceDecidesWhatALineWritesWhateverTheBillIsCalled)
{
    // A payment's advance to the customer is an open debit row named "ADVANCE".
    db().run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, dr_amt, ori_dr_amt) "
        "values (800, 'PV', ?, 'ADVANCE', '2009-05-02', 300, 300)",
        {qlonglong(customer)});
    // The bill's name is the very text an advance is stored under. The category must decide; going
    // by the name would write an open row besides the settlement.
    const AddOutcome out = add(line(Category::against_ref, "300", 800, "ADVANCE"));
    ASSERT_EQ(out.result, AddResult::added);
    const auto rows = db().rows("select adj_no from outstandings where vno = ?", {qlonglong(out.vno)});
    ASSERT_EQ(rows.size(), 1u) << "a settlement only, no advance";
    EXPECT_EQ(rows[0].value("adj_no").toInt(), 800);
    // The row opened on the debit side is closed by the receipt's credit: 300 - 300 = 0.
    EXPECT_EQ(open_of(800), rs("0"));
}

TEST_F(ReceiptLines, AmountAboveWhatTheBillNowHoldsIsRefusedWithItsFigures)
{
    // 50 more than the 400 still open. The balance is read from the database when the line is
    // saved, whatever the screen showed.
    const AddOutcome out = add(line(Category::against_ref, "450", 500, "17"));
    EXPECT_EQ(out.result, AddResult::balance_changed);
    EXPECT_EQ(out.prompt, "BILL BALANCE CHANGED ON OTHER COMPUTER.");
    // The figures come only with some outcomes, so their presence is asserted before they are
    // used.
    ASSERT_TRUE(out.figures);
    EXPECT_EQ(out.figures->balance, rs("400"));
    EXPECT_EQ(ctl_name(out.focus), "txt_rec_amt");
    EXPECT_EQ(open_of(500), rs("400"));
    // The one line is that of SetUp; the refused line left nothing behind.
    EXPECT_EQ(db().scalar("select count(*) from daybok where v_type = 'RV'").toInt(), 1);
}

TEST_F(ReceiptLines, VoucherNumberZeroWritesNothing)
{
    // A counter of 0 can't give a voucher number. The line is refused as a whole, and the counter
    // stays at 0.
    db().run_sql("update sequences set vno = 0");
    const AddOutcome out = add(line(Category::on_account, "100"));
    EXPECT_EQ(out.result, AddResult::failed);
    EXPECT_EQ(out.prompt, "UNKNOWN ERROR. RETRY.");
    EXPECT_EQ(out.title, "TARVO SYSTEM ERROR");
    EXPECT_EQ(db().scalar("select count(*) from daybok where v_type = 'RV'").toInt(), 1);
    EXPECT_EQ(counter(), 0);
}

// A day-book trigger that fails with a serialization failure the first
// `times` times it runs (a sequence, which a rollback does not take back,
// counts the runs).
void fail_daybok_inserts(Db& db, int times)
{
    db.run_sql("create sequence test_failures");
    // The limit is put into the function's text, as its body can't take bound values. Error code
    // 40001 is PostgreSQL's serialization failure, the kind of error a transaction may be tried
    // again after.
    db.run_sql(
        QString("create function test_fail() returns trigger language plpgsql as $$ begin "
                "if nextval('test_failures') <= %1 then raise exception 'conflict' using errcode = '40001'; "
                "end if; return new; end $$")
            .arg(times));
    // Raising before the insert aborts the whole transaction, so whatever the try had already
    // written goes back with it.
    db.run_sql("create trigger test_fail before insert on daybok for each row execute function test_fail()");
}

TEST_F(ReceiptLines, LineFailingOnceIsSavedOnItsSecondTry)
{
    // The first insert draws 1 from the sequence and fails; the second draws 2, which is above the
    // limit, and goes through.
    fail_daybok_inserts(db(), 1);
    const long before = counter();
    const AddOutcome out = add(line(Category::on_account, "100"));
    EXPECT_EQ(out.result, AddResult::added);
    // Two tries but one number used: the rollback gave back what the failed try had taken.
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(out.vno)}).toInt(), 1);
}

TEST_F(ReceiptLines, LineThatAlwaysFailsGivesUpAfterItsRetriesAndWritesNothing)
{
    // A limit far above the number of retries, so every try fails.
    fail_daybok_inserts(db(), 1000);
    const long before = counter();
    const AddOutcome out = add(line(Category::on_account, "100"));
    EXPECT_EQ(out.result, AddResult::failed);
    EXPECT_EQ(out.prompt, "UNKNOWN ERROR. RETRY.");
    EXPECT_EQ(counter(), before);
    EXPECT_EQ(db().scalar("select count(*) from daybok where v_type = 'RV'").toInt(), 1);
    // One first try and then the retries. The sequence keeps its count through the rollbacks, so
    // its last value is the number of tries made.
    EXPECT_EQ(db().scalar("select last_value from test_failures").toInt(), retry_limit_voucher_line + 1);
}

TEST_F(ReceiptLines, LineAddedToAVoucherAnotherWorkstationWroteToTakesTheNextSerial)
{
    const long v = add(line(Category::on_account, "100")).vno;
    // Both screens show line 1 and would write serial 2.
    Db other = file.open_another();
    ASSERT_EQ(add_voucher_line(other, receipt_member(), v, 2, line(Category::on_account, "20")).sl_no, 2);
    // The serial passed in is only a proposal: 2 is taken by now, so the line gets 3 and the other
    // line keeps its own.
    EXPECT_EQ(add(line(Category::on_account, "30"), v, 2).sl_no, 3);
    // So Del of one line takes out that line only.
    EXPECT_EQ(delete_voucher_line(db(), v, 2), DeleteResult::deleted);
    // Three lines were written and one deleted. Had two of them shared serial 2, only one would be
    // left.
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(v)}).toInt(), 2);
}

// ---- Two workstations at the same moment ----

using TwoWorkstations = ReceiptLines;

TEST_F(TwoWorkstations, SettlingOneBillsBalanceTwiceSavesOneLine)
{
    Db holder = file.open_another();
    holder.begin();
    // The lock is taken before the race so that neither thread can settle the bill ahead of the
    // other unnoticed.
    holder.run_sql("select 1 from outstandings where vno = 500 and adj_no = 0 for update");
    const long before = counter();
    const auto [a, b] = race(holder, line(Category::against_ref, "400", 500, "17"),
                             line(Category::against_ref, "400", 500, "17"));
    // Which of the two wins isn't fixed, so the outcomes are counted. The first takes the whole
    // 400, and the second finds 0 and is refused.
    const int added = (a.result == AddResult::added) + (b.result == AddResult::added);
    const int refused = (a.result == AddResult::balance_changed) + (b.result == AddResult::balance_changed);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(open_of(500), rs("0"));
    // The refused line must not use up a voucher number.
    EXPECT_EQ(counter(), before + 1);
}

TEST_F(TwoWorkstations, TwoNewVouchersTakeTwoNumbers)
{
    Db holder = file.open_another();
    holder.begin();
    // Changes no value, but the update locks the counter's row until the holder's transaction
    // ends, so both new vouchers have to wait for their number.
    holder.run_sql("update sequences set vno = vno");
    const long before = counter();
    const auto [a, b] = race(holder, line(Category::on_account, "10"), line(Category::on_account, "20"));
    ASSERT_EQ(a.result, AddResult::added);
    ASSERT_EQ(b.result, AddResult::added);
    // Had both read the counter before either moved it on, they would share a number, and the
    // counter would have gone up by 1 instead of 2.
    EXPECT_NE(a.vno, b.vno);
    EXPECT_EQ(counter(), before + 2);
}

}  // namespace
}  // namespace tarvo::vouchers
