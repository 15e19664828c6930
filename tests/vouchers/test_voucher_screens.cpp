// What every member's screen shares: a voucher date outside the year is
// refused on leaving the box, however the box is left, and the focus comes
// back to it; the calendar opens on today. The contra's long views keep
// their last lines in sight (the day) or the grid where it was (a month);
// a loaded contra shows its lines by serial.
#include "report_test_support.h"
#include "screen_kit/click_label.h"
#include "support/focus.h"
#include "vouchers/forms/contra.h"
#include "vouchers/forms/voucher_entry.h"
#include "vouchers_fixture.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using tarvo::test::has_focus;

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Drives the voucher screens with key presses and mouse clicks over a test data file and checks
// what they show and where the focus goes. The parameterized tests open the same form for six
// voucher types and read the member's settings where the types differ. The contra tests first save
// vouchers through the engine, then compare the screen's ledger and line grids with them. Focus
// checks need an active window, so the screens are opened through helpers that wait for it.
class VoucherScreens : public VoucherTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        add_account(120, "UNION BANK", 26, "5000");
        add_account(110, "PETTY CASH", 30);
    }

    std::unique_ptr<VoucherEntryForm> open_form()
    {
        auto f = std::make_unique<VoucherEntryForm>(member_for_type(GetParam()), state);
        // The unique_ptr owns the form; if closing deleted it as well, it would be freed twice.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        f->activateWindow();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get(), tarvo::test::state_wait_ms));
        return f;
    }
};

TEST_P(VoucherScreens, DatePastTheYearSendsTheFocusBackToTheDateBox)
{
    auto f = open_form();
    EXPECT_EQ(f->Calendar1->selectedDate(), QDate::currentDate());
    ASSERT_TRUE(has_focus(f->tex));
    // 01/04/10 is one day past the year's end, 31/03/10, so this tests the nearest date that must
    // be refused.
    QTest::keyClicks(f->tex, "010410");
    press(f->tex, Qt::Key_Return);
    EXPECT_EQ(msg.last_prompt(), "INVALID DATE");
    EXPECT_TRUE(has_focus(f->tex));

    // Left by a click: the check runs before the click does anything.
    msg.clear();
    QTest::mouseClick(f->line_entry().txt_rec_amt, Qt::LeftButton);
    EXPECT_TRUE(tarvo::test::comes([&] { return msg.last_prompt() == "INVALID DATE"; }, "the box \"INVALID DATE\"",
                                   [&] { return msg.last_prompt().toStdString(); }));
    EXPECT_TRUE(has_focus(f->tex));

    // The last day of the year itself is still taken: no message, and the focus moves on.
    f->tex->setText("31/03/10");
    msg.clear();
    press(f->tex, Qt::Key_Return);
    EXPECT_TRUE(msg.shown().empty());
    // Only leaving the box is checked, because the field that comes next depends on the member:
    // some have a side box before the account.
    EXPECT_NE(tarvo::test::focus_in(f.get()), f->tex);
}

TEST_P(VoucherScreens, EscInAFieldHidesTheCalendarOrGoesToTheAccount)
{
    auto f = open_form();
    QTest::mouseClick(static_cast<QWidget*>(f->Label17), Qt::LeftButton);
    ASSERT_TRUE(f->Calendar1->isVisible());
    f->line_entry().txt_rec_amt->setFocus();
    press(f->line_entry().txt_rec_amt, Qt::Key_Escape);
    // Members fall into two groups here. Where Esc isn't alike in every field, the focus change is
    // all that is checked and the test ends; the others go on to the calendar checks.
    if (!member_for_type(GetParam()).window.esc_alike_in_every_field) {
        // The receipt's rule: Esc outside the account box goes to it.
        EXPECT_TRUE(has_focus(f->combo_accounts));
        return;
    }
    // The first Esc is used up by the open calendar: it hides it and leaves the screen open.
    EXPECT_FALSE(f->Calendar1->isVisible());
    EXPECT_TRUE(f->isVisible());
    // With the calendar already hidden, a second Esc shows whether the key reaches the screen. It
    // is sent only to members that must stay open.
    if (!member_for_type(GetParam()).window.esc_closes) {
        // Nothing more: the screen is closed by its window.
        press(f->line_entry().txt_rec_amt, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(has_focus(f->line_entry().txt_rec_amt));
    }
}

// What a user sees of the voucher being entered (the ledger below shows the
// books, and the date stays the user's working day).
QStringList voucher_state(QWidget* f)
{
    QStringList out;
    // The search is recursive, so it also meets unnamed widgets and Qt's own inner ones, whose
    // names begin with "qt_"; neither can be matched to a field.
    for (QWidget* w : f->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith("qt_") || name == "tex" || name == "Calendar1")
            continue;
        bool ledger = name == "Frame1" || name == "g2" || name == "lbl_cls";
        // A widget inside the ledger frame or the calendar has a name of its own, so its parents
        // are walked up to the form to leave it out too.
        for (QWidget* p = w->parentWidget(); p && p != f; p = p->parentWidget())
            ledger = ledger || p->objectName() == "Frame1" || p->objectName() == "Calendar1";
        if (ledger)
            continue;
        // isVisibleTo asks whether the widget would show if the form did, so a widget within a
        // hidden frame counts as hidden whatever the state of the window.
        QString s = QString("%1 shown %2 enabled %3").arg(name).arg(w->isVisibleTo(f)).arg(w->isEnabled());
        // The first type that fits adds its content. QAbstractButton takes in check boxes and
        // radio buttons as well as push buttons; a widget of no listed type is still compared by
        // name, visibility and enabled state.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            s += QString(" text \"%1\" locked %2").arg(e->text()).arg(e->isReadOnly());
        else if (auto* c = qobject_cast<QComboBox*>(w))
            s += QString(" chosen %1 \"%2\" of %3").arg(c->currentIndex()).arg(c->currentText()).arg(c->count());
        else if (auto* l = qobject_cast<QListWidget*>(w))
            s += QString(" row %1").arg(l->currentRow());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            s += QString(" checked %1").arg(b->isChecked());
        else if (auto* l = qobject_cast<QLabel*>(w))
            s += QString(" \"%1\"").arg(l->text());
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            s += QString(" \"%1\"").arg(t->toPlainText());
        else if (auto* g = qobject_cast<QTableWidget*>(w))
            s += QString(" rows %1").arg(g->rowCount());
        out << s;
    }
    out.sort();
    return out;
}

// NEW VOUCHER leaves the screen as it opened: no party, bill, figures,
// amount, lines, number or total of the voucher before, every box open, and
// the focus where the member puts it, ready for typing.
TEST_P(VoucherScreens, NewVoucherLeavesTheScreenAsFirstOpened)
{
    msg.set_lenient(true);
    // Customer and supplier each get an open bill, so either one can bring up bills when chosen as
    // the party.
    add_account(supplier, "MEDI DISTRIBUTORS", 23);
    purchase(800, "P-9", QDate(2009, 5, 1), "1049.70");
    credit_bill(500, "17", QDate(2009, 5, 1), "1000");
    auto f = open_form();
    // Taken before any input, this is the reference for the comparison at the end.
    const QStringList opened = voucher_state(f.get());

    // Members list different accounts, so the first of the three that the box holds is chosen.
    // findData gives -1 for one that is absent; if none is there, the choice stays as it was. 120L
    // is written as a long because the braced list needs a single type.
    const auto choose_party = [&f] {
        for (long code : {customer, supplier, 120L}) {
            const int at = f->combo_accounts->findData(QVariant::fromValue<qlonglong>(code));
            if (at >= 0) {
                f->combo_accounts->setCurrentIndex(at);
                return;
            }
        }
    };
    f->tex->setText("01/06/09");
    choose_party();
    // Some members may have the category list disabled, and then it is left alone. The category's
    // enum value serves as its row number.
    if (f->settlement().lis_cat->isEnabled())
        f->settlement().lis_cat->setCurrentRow(int(Category::on_account));
    f->line_entry().txt_rec_amt->setText("100");
    f->line_entry().txt_rec_no->setText("7");
    f->line_entry().txt_chq_no->setText("000123");
    f->line_entry().tex_chq->setText("01/06/09");
    f->line_entry().txt_narration->setPlainText("FIRST");
    f->cmd_save->click();
    // A line must really have been saved, or there would be no lines, number or total for NEW
    // VOUCHER to clear. On failure the last message and the focus tell what stopped it.
    ASSERT_EQ(f->g1->rowCount(), 1) << (msg.shown().empty() ? std::string()
                                                            : msg.shown().back().prompt.toStdString())
                                    << " at " << tarvo::test::focus_now();
    // A second line begun: the party's bills listed, one chosen.
    choose_party();
    if (f->settlement().lis_cat->isEnabled()) {
        f->settlement().lis_cat->setFocus(Qt::TabFocusReason);
        press(f->settlement().lis_cat, Qt::Key_Return);
    }
    // Unsaved input is left behind on purpose: an amount, a tick and, where there is a second
    // entry, another cash account. Each must be gone after NEW VOUCHER.
    f->line_entry().txt_rec_amt->setText("55");
    f->line_entry().chk_acc->setChecked(true);
    if (f->line_entry().combo_cash->count() > 1)
        f->line_entry().combo_cash->setCurrentIndex(1);

    f->cmd_new->setFocus();
    press(f->cmd_new, Qt::Key_Return);
    const QStringList after = voucher_state(f.get());
    // Compared in both directions, so a changed widget is reported twice. Were the amount left at
    // 55, the first loop would report its empty text as missing and the second would report the
    // text "55" as new.
    for (const QString& was : opened)
        if (!after.contains(was))
            ADD_FAILURE() << "opened as " << was.toStdString();
    for (const QString& now : after)
        if (!opened.contains(now))
            ADD_FAILURE() << "now " << now.toStdString();
    // The member names its control as a Ctl value, and the form turns that into the widget.
    QWidget* focus = f->control(member_for_type(GetParam()).new_voucher_focus);
    EXPECT_TRUE(has_focus(focus));
    EXPECT_TRUE(focus->isEnabled());
}

// The type codes also become the test names, which must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Members, VoucherScreens, ::testing::Values("RV", "PV", "CE", "JV", "DN", "CN"),
                         [](const auto& info) { return info.param.toStdString(); });

// Supplies a bank account beside cash and a helper that saves withdrawals, so that the ledger has
// a known number of rows before a screen is opened.
class ContraScreen : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        add_account(120, "UNION BANK", 26, "5000");
    }

    // `n` withdrawals from the bank on 03/05/09, one voucher each.
    void withdrawals(int n)
    {
        for (int i = 0; i < n; ++i) {
            // line() gives a customer's receipt of 01/06/09; the date and both accounts are
            // replaced to make it a withdrawal that credits the bank and debits cash.
            VoucherLine l = line(Category::on_account, "10");
            l.vdate = QDate(2009, 5, 3);
            l.cash = cash;
            l.account = 120;
            // No voucher number is passed, so each turn starts a new voucher. A failed ASSERT
            // leaves only this helper, not the test that called it; the test's own row count would
            // then fail.
            ASSERT_EQ(add(l, 0, 1, contra_member()).result, AddResult::added);
        }
    }

    // The row counts only if its first cell lies wholly inside the viewport; a row cut off at the
    // edge is not in sight.
    static bool row_in_sight(QTableWidget* g, int row)
    {
        const QRect r = g->visualItemRect(g->item(row, 0));
        return r.isValid() && g->viewport()->rect().contains(r);
    }
};

TEST_F(ContraScreen, TheDayShowsItsLastLinesAndAMonthLeavesTheGridWhereItWas)
{
    // Enough vouchers to overflow the grid; with a few, every row would be in sight without
    // scrolling and the test would prove nothing.
    withdrawals(30);
    auto f = open_voucher_screen<Contra>(state);
    f->tex->setText("03/05/09");
    f->combo_accounts->setFocus();
    f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(120)));
    // Leaving the account box with Tab is what fills the ledger for the chosen account and day.
    press(f->combo_accounts, Qt::Key_Tab);
    const int rows = f->ledger().g2->rowCount();
    ASSERT_EQ(rows, 32) << "opening, 30 vouchers, totals";
    EXPECT_EQ(f->ledger().g2->currentRow(), rows - 1);
    // Of 32 rows, row 20 and row 31 are both in sight, so the last twelve lines show together.
    EXPECT_TRUE(row_in_sight(f->ledger().g2, rows - 12));
    EXPECT_TRUE(row_in_sight(f->ledger().g2, rows - 1));
    EXPECT_GT(f->ledger().g2->verticalScrollBar()->value(), 0);

    // Back to the top first, so that any scrolling done by the month view would show in the final
    // check.
    f->ledger().g2->verticalScrollBar()->setValue(0);
    QTest::mouseClick(static_cast<QWidget*>(f->ledger().Label18[2]), Qt::LeftButton);
    ASSERT_EQ(f->ledger().g2->rowCount(), 33) << "the month has its blank line";
    // The last row becomes current, which could scroll the grid down to it; the bar must still
    // stand at 0.
    EXPECT_EQ(f->ledger().g2->currentRow(), 32);
    EXPECT_EQ(f->ledger().g2->verticalScrollBar()->value(), 0);
}

// A contra written shows at once in the ledger in view (the day of the
// account it is drawn from) and its total stands in the box beside
// "VOUCHER TOTAL".
TEST_F(ContraScreen, AContraWrittenShowsInTheLedgerInViewAndBesideVoucherTotal)
{
    withdrawals(2);
    auto f = open_voucher_screen<Contra>(state);
    f->tex->setText("03/05/09");
    f->combo_accounts->setFocus();
    f->combo_accounts->setCurrentIndex(f->combo_accounts->findData(QVariant::fromValue<qlonglong>(120)));
    press(f->combo_accounts, Qt::Key_Tab);
    ASSERT_EQ(f->ledger().g2->rowCount(), 4) << "opening, 2 vouchers, totals";

    f->line_entry().combo_cash->setCurrentIndex(
        f->line_entry().combo_cash->findData(QVariant::fromValue<qlonglong>(cash)));
    f->line_entry().txt_rec_amt->setText("100000");
    f->line_entry().txt_chq_no->setText("000777");
    f->line_entry().tex_chq->setText("03/05/09");
    f->cmd_save->click();
    ASSERT_EQ(f->g1->rowCount(), 1) << msg.last_prompt().toStdString();
    // One row more than before, with no key pressed in the account box since: saving alone
    // refreshed the ledger.
    ASSERT_EQ(f->ledger().g2->rowCount(), 5) << "the new contra in the ledger";
    QStringList numbers;
    // Column 7 holds the voucher number, which is matched with the number the screen shows after
    // saving.
    for (int r = 0; r < f->ledger().g2->rowCount(); ++r) numbers << f->ledger().g2->item(r, 7)->text();
    EXPECT_TRUE(numbers.contains(f->txt_vno->text())) << numbers.join(",").toStdString();
    EXPECT_TRUE(f->lbl_total->isVisibleTo(f.get()));
    EXPECT_EQ(f->lbl_total->text(), "100000.00");
    QLabel* caption = nullptr;
    for (QLabel* l : f->findChildren<QLabel*>())
        if (l->text() == "VOUCHER TOTAL")
            caption = l;
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisibleTo(f.get()));
}

TEST_F(ContraScreen, ALoadedVoucherShowsItsLinesBySerialAndSelectsTheFirstOnesCreditedAccount)
{
    // The line credits its account, so a deposit credits cash and debits the bank; the withdrawal
    // swaps the two.
    VoucherLine deposit = line(Category::on_account, "2000");
    deposit.vdate = QDate(2009, 4, 10);
    deposit.cash = 120;
    deposit.account = cash;
    VoucherLine withdrawal = deposit;
    withdrawal.cash = cash;
    withdrawal.account = 120;
    const long v = add(withdrawal, 0, 1, contra_member()).vno;
    ASSERT_EQ(add(deposit, v, 2, contra_member()).sl_no, 2);
    ASSERT_EQ(add(withdrawal, v, 3, contra_member()).sl_no, 3);
    // Line 1 deleted and added again: the voucher now runs 2, 3, 4.
    ASSERT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::deleted);
    // The caller gives the next serial. After the deletion, serials 2 and 3 remain, and the line
    // added again takes 4 rather than the freed 1.
    ASSERT_EQ(add(withdrawal, v, 4, contra_member()).sl_no, 4);

    auto f = open_voucher_screen<Contra>(state);
    f->txt_vno->setText(QString::number(v));
    f->txt_vno->setFocus();
    press(f->txt_vno, Qt::Key_Return);
    ASSERT_EQ(f->g1->rowCount(), 3);
    QStringList serials, names;
    for (int r = 0; r < 3; ++r) {
        serials << f->g1->item(r, col_serial)->text();
        names << f->g1->item(r, col_accounts)->text();
    }
    EXPECT_EQ(serials, (QStringList{"2", "3", "4"}));
    EXPECT_EQ(names, (QStringList{"UNION BANK", "CASH", "CASH"}));
    EXPECT_EQ(f->combo_accounts->currentData().toLongLong(), cash) << "line 2 credits cash";
    // Once a voucher is loaded, its account can't be changed from this box.
    EXPECT_FALSE(f->combo_accounts->isEnabled());
}

}  // namespace
}  // namespace tarvo::vouchers
