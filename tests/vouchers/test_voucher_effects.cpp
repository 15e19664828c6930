// The vouchers' kept effects on their accounts after the voucher screens'
// own writes: a receipt of 1,00,000 and a second line of it, a payment, a
// journal of 12 crore, a contra, a VAT debit note saved, saved again and
// deleted, a credit bill's posting and a line deleted. After each, the kept
// rows are the day book's grouping, and the accounts' effects are what the
// rows debit less what they credit.
#include "stock_in/figures.h"
#include "vouchers/vat_note.h"
#include "vouchers_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

constexpr long state_bank = 120;
constexpr long deductions = 130;
constexpr long rent_account = 40;  // general expenses

// These tests write through the ordinary voucher functions and then compare the kept effects with
// the day book in two ways: drift() uses the shared summary check, and moved() adds up the rows
// with a query of its own.
class KeptEffects : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        add_account(supplier, "D'SOUZA DRUGS", 23);
        add_account(state_bank, "STATE BANK", 26, "5000");
        add_account(deductions, "DISCOUNT RECEIVED", 39);
        purchase(800, "P-9", QDate(2009, 5, 1), "2000");
    }

    std::string drift()
    {
        // An empty string means that the kept rows agree with their grouping; otherwise the text
        // tells where they differ.
        return tarvo::test::kept_summary_drift(db(), voucher_effects_summary)
            .toStdString();
    }

    // Each account's kept effect against the day book's debits less credits.
    std::string moved()
    {
        // For each account the query gives its number, the kept sum over its voucher types, and
        // the day book's debits less credits in hundredths. The coalesce calls turn a missing side
        // into 0, so an account with only debits, or with its rows since deleted, still yields a
        // number.
        return db()
            .scalar(
                "select string_agg(concat_ws(' ', a.act, a.kept, a.rows), '; ' order by a.act) from ("
                " select e.act, sum(e.cents) as kept, (select coalesce(sum(cast(amount * 100 as bigint)) "
                "   filter (where recact = e.act), 0) - coalesce(sum(cast(amount * 100 as bigint)) "
                "   filter (where payact = e.act), 0) from daybok "
                "   where recact = e.act or payact = e.act) as rows"
                " from voucher_effects e group by e.act) a")
            .toString()
            .toStdString();
    }

    VatNote note(long vno, const char* amount)
    {
        VatNote n;
        n.vno = vno;
        n.vdate = QDate(2009, 6, 1);
        n.supplier = supplier;
        n.category = int(Category::against_ref);
        n.bill_text = "P-9";
        n.bill_vno = 800;
        // The steps call this function when they run, so the balance is the one open at that
        // moment and not the one at the start of the test.
        n.bill_balance = open_of(800).fmt2();
        n.heads.amount[stock_in::Ctl::txt_prtn_4] = rs(amount);
        n.heads.amount[stock_in::Ctl::txt_vrtn_4] = rs("40");
        n.heads.amount[stock_in::Ctl::txt_rtn_credit] = rs("10");
        n.heads.account[stock_in::Ctl::txt_rtn_credit] = deductions;
        // The apostrophe, like the one in the supplier's name, must pass through the save as
        // ordinary text.
        n.heads.note_no = "SN'4";
        return n;
    }
};

TEST_F(KeptEffects, EachVoucherWriteKeepsItsEffectsOnItsAccounts)
{
    // Earlier steps fill these numbers and later ones use them, which is why the lambdas capture
    // by reference.
    long receipt = 0, note_vno = 0;
    VoucherLine journal = line(Category::on_account, "120000000");
    journal.vdate = QDate(2010, 3, 31);
    journal.account = customer;
    journal.cash = rent_account;
    // The customer is debited, so its kept effect comes out positive in the last check.
    journal.account_credited = false;
    VoucherLine contra = line(Category::on_account, "2000");
    contra.vdate = QDate(2009, 4, 1);
    contra.cash = state_bank;
    contra.account = cash;
    struct Step {
        const char* what;
        std::function<bool()> write;
    };
    // The order matters: the second receipt line needs the first one's number, the second save
    // needs the note's, and the deletions come last. The amounts run from 0.05 to 12 crore, so
    // both single hundredths and very large sums are covered.
    const Step steps[] = {
        {"a receipt of 1,00,000",
         [&] {
             const AddOutcome a = add(line(Category::on_account, "100000"));
             receipt = a.vno;
             return a.result == AddResult::added;
         }},
        {"a second line of the receipt",
         [&] { return add(line(Category::on_account, "0.05"), receipt, 2).result == AddResult::added; }},
        {"a payment",
         [&] {
             return add(pay(Category::on_account, "1049.70"), 0, 1, payment_member()).result ==
                    AddResult::added;
         }},
        {"a journal of 12 crore on the year's last day",
         [&] { return add(journal, 0, 1, journal_member()).result == AddResult::added; }},
        {"a contra on the year's first day",
         [&] { return add(contra, 0, 1, contra_member()).result == AddResult::added; }},
        {"a VAT debit note",
         [&] {
             const NoteSave s = save_vat_note(db(), note(0, "1000"));
             // Number 0 asks for a new note; the number it receives is used to save it again and
             // to delete it.
             note_vno = s.vno;
             return s.ok;
         }},
        {"the note saved again with another amount",
         [&] { return save_vat_note(db(), note(note_vno, "989.60")).ok; }},
        {"a credit bill's posting",
         [&] {
             credit_bill(900, "1", QDate(2009, 4, 15), "500.50");
             // The posting gives no result to test here, so the checks after the step judge it.
             return true;
         }},
        {"the receipt's second line deleted",
         [&] { return delete_voucher_line(db(), receipt, 2) == DeleteResult::deleted; }},
        {"the note deleted", [&] { return delete_vat_note(db(), note_vno) == NoteDelete::deleted; }},
    };
    for (const Step& s : steps) {
        // A failed write ends the test, since later steps build on it.
        ASSERT_TRUE(s.write()) << s.what;
        EXPECT_EQ(drift(), "") << s.what;
        const std::string m = moved();
        // Without any kept row the comparison below would have nothing to compare, so an empty
        // result counts as a failure.
        EXPECT_FALSE(m.empty()) << s.what;
        // Each account: its kept effect, then the day book's.
        for (const QString& a : QString::fromStdString(m).split("; ")) {
            const QStringList f = a.split(' ');
            // concat_ws leaves out nulls, so a missing figure would shorten the list; the size is
            // checked before the fields are read.
            ASSERT_EQ(f.size(), 3) << a.toStdString();
            EXPECT_EQ(f[1], f[2]) << s.what << ": account " << f[0].toStdString();
        }
    }
    // 12 crore is 120,000,000, or 12,000,000,000 hundredths. That is beyond a 32-bit integer,
    // whose limit is 2,147,483,647, so the sum must be kept and read as 64 bits.
    EXPECT_EQ(db().scalar("select cents from voucher_effects where act = ? and v_type = 'JV'",
                          {qlonglong(customer)})
                  .toLongLong(),
              12000000000LL);
}

}  // namespace
}  // namespace tarvo::vouchers
