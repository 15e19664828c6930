// The voucher list: the day-book rows of a period by type and by accounted
// or unaccounted entries with both accounts named, its sorts, and a row
// opened in its entry screen only while that screen is empty, after the
// question (No closes the screen).
#include "report_test_support.h"
#include "support/focus.h"
#include "vouchers/forms/payments.h"
#include "vouchers/forms/vouch_list.h"
#include "vouchers/voucher_list.h"
#include "vouchers_fixture.h"
#include "support/wait.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using tarvo::test::has_focus;

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Three rows stand in the day book, in date order: the payment PV on 01/05/09, the purchase PR on
// 20/05/09 and the unaccounted receipt RV on 01/06/09. The counts expected in the tests below
// follow from these dates and marks.
class VoucherListTest : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        add_account(supplier, "MEDI DISTRIBUTORS", 23);
        // The voucher number is given when the line is added, so it is kept for the tests to
        // compare with.
        payment = add(pay(Category::on_account, "250"), 0, 1, payment_member()).vno;
        VoucherLine hidden = line(Category::on_account, "75");
        hidden.unaccounted = true;
        receipt = add(hidden).vno;  // 01/06/09, unaccounted
        // A purchase's row: serial 0.
        db().run_sql(
            "insert into daybok (vno, v_type, vdate, recact, payact, amount, chqno) "
            "values (800, 'PR', '2009-05-20', 16, ?, 1000, '-')",
            {qlonglong(supplier)});
    }

    // The default dates span the whole financial year, so without them all three rows are in range
    // and only type and option choose.
    VoucherList list(const QString& type, LedgerOption option, QDate from = QDate(2009, 4, 1),
                     QDate to = QDate(2010, 3, 31))
    {
        return list_vouchers(db(), {from, to, type, option});
    }

    // Draws one column out of the rows, so that a filter or a sort can be checked as a single
    // sequence.
    static QStringList column(const std::vector<QStringList>& rows, int c)
    {
        QStringList out;
        for (const QStringList& r : rows) out << r[c];
        return out;
    }

    long payment = 0, receipt = 0;
};

TEST_F(VoucherListTest, FiltersTypesAndTheAccountedMark)
{
    // The unaccounted RV drops out, which leaves PV and PR.
    const VoucherList accounted = list("ALL", LedgerOption::accounted);
    EXPECT_EQ(column(accounted.rows, vl_type), (QStringList{"PV", "PR"})) << "by date";
    const QStringList& pv = accounted.rows[0];
    EXPECT_EQ(pv[vl_vno], QString::number(payment));
    EXPECT_EQ(pv[vl_date], "01/05/09");
    EXPECT_EQ(pv[vl_credit], "CASH");
    // A payment debits the party and credits cash. The debit name is expected with a leading
    // blank, the credit name without one.
    EXPECT_EQ(pv[vl_debit], " MEDI DISTRIBUTORS");
    EXPECT_EQ(pv[vl_amount], "250.00");
    EXPECT_EQ(pv[vl_serial], "1");
    EXPECT_EQ(pv[vl_position], "1");
    EXPECT_EQ(accounted.rows[1][vl_serial], "0");

    const VoucherList all = list("ALL", LedgerOption::all);
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(all.rows[2][vl_accounted], "U");
    EXPECT_EQ(list("RV", LedgerOption::unaccounted).rows.size(), 1u);
    // The type is matched whatever its case: "pv" finds the PV row.
    EXPECT_EQ(column(list("pv", LedgerOption::all).rows, vl_type), QStringList{"PV"});
    // The To day is listed; a To before From lists nothing.
    EXPECT_EQ(list("ALL", LedgerOption::all, QDate(2009, 5, 20), QDate(2009, 5, 20)).rows.size(), 1u);
    EXPECT_TRUE(list("ALL", LedgerOption::all, QDate(2009, 6, 1), QDate(2009, 5, 1)).rows.empty());
}

TEST_F(VoucherListTest, AMissingAccountStopsTheFill)
{
    // payact is the credit side, so the PR row now names a credit account that does not exist.
    db().run_sql("update daybok set payact = 9999 where v_type = 'PR'");
    const VoucherList l = list("ALL", LedgerOption::all);
    EXPECT_TRUE(l.account_missing);
    // PV is listed whole, PR is listed with its credit name empty, and RV, which comes after it by
    // date, is no longer reached.
    ASSERT_EQ(l.rows.size(), 2u) << "the rows up to it";
    EXPECT_EQ(l.rows[1][vl_type], "PR");
    EXPECT_TRUE(l.rows[1][vl_credit].isEmpty());
    EXPECT_TRUE(
        missing_account_prompt().startsWith("REQUIRED RECORD COULD NOT BE TRACED. CONTACT KALMIR ON "));
}

TEST_F(VoucherListTest, SortsAndWhatARowOpens)
{
    std::vector<QStringList> rows = list("ALL", LedgerOption::all).rows;
    sort_voucher_list(rows, vl_amount, false);
    // Amounts sort as numbers: as text, "1000.00" would come before "250.00" and "75.00".
    EXPECT_EQ(column(rows, vl_amount), (QStringList{"75.00", "250.00", "1000.00"}));
    sort_voucher_list(rows, vl_amount, true);
    EXPECT_EQ(column(rows, vl_amount), (QStringList{"1000.00", "250.00", "75.00"}));
    // Dates sort by the calendar, not by their text: descending text would put "20/05/09" before
    // "01/06/09", and so PR before RV.
    sort_voucher_list(rows, vl_date, true);
    EXPECT_EQ(column(rows, vl_type), (QStringList{"RV", "PR", "PV"})) << "newest first";

    EXPECT_TRUE(member_to_open("PR", "0").stock_document);
    EXPECT_TRUE(member_to_open("", "").stock_document) << "the empty row of a fresh list";
    // Compared by address: a row must lead to the very member object that payment_member()
    // returns.
    EXPECT_EQ(member_to_open("PV", "1").member, &payment_member());
    EXPECT_EQ(member_to_open("DN", "2").member, &debit_member());
    EXPECT_EQ(member_to_open("JV", "1").member, &journal_member());
    EXPECT_EQ(member_to_open("CN", "1").member, nullptr);
    // A serial other than 0 is not enough to open a row: SR with serial 3 still gives no member.
    EXPECT_EQ(member_to_open("SR", "3").member, nullptr);
}

class VoucherListScreen : public VoucherListTest {
protected:
    // The screens the list opens, kept by the test.
    VoucherEntryForm* open_screen(const VoucherMember& m)
    {
        // A reference into the map: the first call for a form name fills the slot, and later calls
        // give back the same form with whatever lines it holds.
        auto& f = screens[m.form_name];
        if (!f) {
            f = std::make_unique<VoucherEntryForm>(m, state);
            // The map owns the form, so closing must not delete it; the tests also look at the
            // form after it has been closed.
            f->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        f->show();
        return f.get();
    }

    std::unique_ptr<vouch_list> open_list()
    {
        auto l =
            std::make_unique<vouch_list>(state, [this](const VoucherMember& m) { return open_screen(m); });
        l->setAttribute(Qt::WA_DeleteOnClose, false);
        l->show();
        l->activateWindow();
        // Focus and key presses need an active window. EXPECT is used because ASSERT cannot stand
        // in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get(), tarvo::test::state_wait_ms));
        return l;
    }

    std::map<QString, std::unique_ptr<VoucherEntryForm>> screens;
};

TEST_F(VoucherListScreen, KeysOpenAPaymentInItsScreen)
{
    auto l = open_list();
    EXPECT_EQ(l->windowTitle(), "Voucher List");
    EXPECT_EQ(l->Combo1->currentText(), "ALL");
    EXPECT_FALSE(l->Combo1->isEditable());
    l->tex1->setFocus();
    QTest::keyClicks(l->tex1, "010509");
    press(l->tex1, Qt::Key_Return);
    ASSERT_TRUE(has_focus(l->tex2));
    QTest::keyClicks(l->tex2, "310509");
    l->Combo1->setFocus();
    // Typing in the box selects by prefix: "P" stops at PR, and "V" typed right after it makes the
    // prefix "PV".
    QTest::keyClicks(l->Combo1, "P");
    EXPECT_EQ(l->Combo1->currentText(), "PR");
    QTest::keyClicks(l->Combo1, "V");
    ASSERT_EQ(l->Combo1->currentText(), "PV");
    l->Command1->setFocus();
    press(l->Command1, Qt::Key_Return);
    // Of the two rows in May, the type PV leaves only the payment.
    ASSERT_EQ(l->rows.size(), 1u);
    l->g1->setFocus();
    l->g1->setCurrentIndex(l->g1->model()->index(0, 0));
    // Set before the key press, because the question is asked and answered while the press is
    // being handled.
    msg.expect("OPEN FOR MODIFICATION?", ans_yes);
    press(l->g1, Qt::Key_Return);
    // at() throws if the list never asked for the payments screen, so this also proves that the
    // row opened it.
    VoucherEntryForm* f = screens.at("payments").get();
    ASSERT_EQ(f->lines.size(), 1u);
    EXPECT_EQ(f->txt_vno->text(), QString::number(payment));
    // The voucher number handed over has been taken up, so it cannot load a second time.
    EXPECT_FALSE(f->handed_voucher.waiting());

    // With lines on the screen nothing more happens.
    l->g1_DblClick();
    EXPECT_EQ(f->txt_vno->text(), QString::number(payment));
}

TEST_F(VoucherListScreen, NoClosesTheScreenAndStockRowsAreRefused)
{
    auto l = open_list();
    l->tex1->setText("01/04/09");
    l->tex2->setText("31/05/09");
    l->Command1_Click();
    // The period ends on 31/05/09, before the receipt, so row 0 is the payment and row 1 the
    // purchase.
    ASSERT_EQ(l->rows.size(), 2u);
    l->g1->setCurrentIndex(l->g1->model()->index(1, 0));
    msg.expect("MODIFY THROUGH INVENTORY TRANSACTIONS.");
    l->g1_DblClick();
    l->g1->setCurrentIndex(l->g1->model()->index(0, 0));
    msg.expect("OPEN FOR MODIFICATION?", ans_no);
    l->g1_DblClick();
    // The screen was opened before the question and closed by the No, with no line loaded into it.
    EXPECT_FALSE(screens.at("payments")->isVisible());
    EXPECT_TRUE(screens.at("payments")->lines.empty());

    // The dates' own messages, and an empty period.
    l->tex2->setText("01/04/10");
    msg.expect("INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.");
    l->Command1_Click();
    // 01/04/10 is one day past the year's end, and the focus goes back to the date at fault.
    EXPECT_TRUE(has_focus(l->tex2));
    l->tex1->setText("31/05/09");
    l->tex2->setText("01/05/09");
    msg.expect("NO VOUCHERS MADE DURING THE SPECIFIED PERIOD.");
    l->Command1_Click();
    // Both dates now lie within the year but run backwards, so they pass the date check and the
    // list comes out empty; the focus goes to the type box instead.
    EXPECT_TRUE(has_focus(l->Combo1));
}

}  // namespace
}  // namespace tarvo::vouchers
