// The sale-bill screen's panels on their own: the return grid, which shows
// each slot the returns of its own bill and reads them again only when the
// slot shown holds other returns; the item grid, which shows one slot's
// lines of all and steps over the others'; the slot bar's lock.
#include "billing/bill_modify.h"
#include "billing/forms/sale_bill_item_grid.h"
#include "billing/forms/sale_bill_return_grid.h"
#include "billing/forms/sale_bill_slot_bar.h"
#include "billing/members.h"
#include "billing_fixture.h"
#include "screen_kit/click_label.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

QStringList column(const QTableWidget* t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

class ReturnGridPanel : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        state.cur_user_id = 5;
        add_group_products(db());
        write_return(db(), 41, 5, 7, 2, "10", "5");       // user 5's pending return
        write_return(db(), 42, 6, 7, 9, "10", "5");       // another user's, never shown here
        write_return(db(), 43, 5, 7, 3, "10", "5", 901);  // stored with the saved bill of vno 900
        bill.mark(2) = SlotMark{true, "15/06/25", 77, 900};
        // That bill is under modification in slot 2: the grid shows drafts of its returns.
        ASSERT_TRUE(run_in_transaction(db(), 1, [](Db& t) { copy_saved_returns(t, 5, 2, 901); }).ok);
    }

    // What the slot switch leaves: the slot shown holds a saved bill or not.
    void show_slot(int slot) { bill.mod_mode = bill.mark(slot).bill_no > 0 ? -1 : 0; }

    QWidget screen;
    BillSlots bill;
};

TEST_F(ReturnGridPanel, EachSlotShowsItsOwnBillsReturnsAndReadsOnlyWhenThatChanges)
{
    ReturnGrid grid(&screen, state, bill);
    QSignalSpy shown(&grid, &ReturnGrid::shown);
    const int qty = 3;  // g7's "Qty"

    show_slot(1);
    grid.read(1);
    EXPECT_EQ(column(grid.g7, qty), QStringList{"2"}) << "a new bill's slot shows the pending returns";
    EXPECT_EQ(shown.count(), 1);

    show_slot(2);
    grid.follow(2);
    EXPECT_EQ(column(grid.g7, qty), QStringList{"3"}) << "the saved bill's slot shows the returns stored with it";
    ASSERT_EQ(bill.returns().size(), 1u);
    EXPECT_EQ(as_long(db().scalar("select saved_row from inventory where code = ?",
                                  {qlonglong(bill.returns().front().code)})),
              43);

    // Back on a new bill the pending returns come again, read afresh: one
    // taken meanwhile on another screen is there too.
    write_return(db(), 44, 5, 7, 1, "10", "5");
    show_slot(3);
    grid.follow(3);
    EXPECT_EQ(column(grid.g7, qty), (QStringList{"2", "1"}));

    // Between two new bills the returns shown are the same: nothing is read.
    write_return(db(), 45, 5, 7, 4, "10", "5");
    show_slot(1);
    const int before = int(shown.count());
    grid.follow(1);
    EXPECT_EQ(shown.count(), before);
    EXPECT_EQ(column(grid.g7, qty), (QStringList{"2", "1"}));
    grid.read(1);
    EXPECT_EQ(column(grid.g7, qty), (QStringList{"2", "1", "4"}));
}

BillLine panel_line(int slot, long code, const QString& product)
{
    BillLine l;
    l.product = product;
    l.slot = slot;
    l.code = code;
    l.qty = 1;
    return l;
}

TEST(ItemGridPanel, ShowsOneSlotsLinesAndStepsOverTheOthers)
{
    QWidget screen;
    ItemGrid grid(&screen);
    const std::vector<BillLine> lines = {panel_line(1, 11, "O'NEIL'S SYRUP>>100"), panel_line(2, 12, "AMOXIL>>10"),
                                         panel_line(2, 13, "AMOXIL>>10"), panel_line(1, 14, "DOLO 650>>15"),
                                         panel_line(9, 15, "STRAY>>1")};
    grid.show_lines(lines, 2);
    EXPECT_EQ(grid.shown_count(), 2);
    grid.show_slot(lines, 1);
    EXPECT_EQ(grid.shown_count(), 2);
    EXPECT_EQ(grid.g1->item(0, 0)->text(), "O'NEIL'S SYRUP>>100");
    for (int r : {1, 2, 4}) EXPECT_TRUE(grid.g1->isRowHidden(r)) << r;

    // From a hidden row Down and Up go to the nearest shown row that way.
    grid.g1->setCurrentCell(1, 0);
    EXPECT_TRUE(grid.step_over_hidden(Qt::Key_Down));
    EXPECT_EQ(grid.g1->currentRow(), 3);
    grid.g1->setCurrentCell(2, 0);
    EXPECT_TRUE(grid.step_over_hidden(Qt::Key_Up));
    EXPECT_EQ(grid.g1->currentRow(), 0);
    // From a shown row the grid's own move does it.
    EXPECT_FALSE(grid.step_over_hidden(Qt::Key_Down));

    grid.go_to_first_shown();
    EXPECT_EQ(grid.g1->currentRow(), 0);
    grid.show_slot(lines, 0);  // the box names no slot: nothing shown
    EXPECT_EQ(grid.shown_count(), 0);
}

TEST(SlotBarPanel, LockedLabelsChooseNoSlot)
{
    QWidget screen;
    BillSlots bill;
    SlotBar bar(&screen, cashbill_member(), bill);
    bar.choose(3);
    EXPECT_EQ(bar.slot(), 3);
    bar.lock(true);
    bar.choose(5);
    EXPECT_EQ(bar.slot(), 3);
    EXPECT_FALSE(bar.txt_id->isEnabled());
    bar.lock(false);
    bar.lbl_id[4]->click();
    EXPECT_EQ(bar.slot(), 5);
    EXPECT_TRUE(bar.set_caption(5, "1,00,000.00"));
    EXPECT_FALSE(bar.set_caption(5, "1,00,000.00"));
}

}  // namespace
}  // namespace tarvo::billing
