// The stock-in entry screen's two lists on their own, over a data file: the
// product search list keeps its highlight within its rows and gives the
// product highlighted; the previous purchases hand on the first row's
// figures only for the product they list, also after a product without
// purchases left the list as it was.
#include "entry_screen_fixture.h"
#include "stock_in/forms/previous_purchases.h"
#include "stock_in/forms/product_search_list.h"

#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarvo::stock_in::test {
namespace {

class EntryLists : public EntryScreenTest {
protected:
    QWidget screen;
    QWidget g1{&screen};
};

TEST_F(EntryLists, TheSearchListsHighlightStaysWithinItsRows)
{
    add_product(db(), 11, "PARZ D'COLD", 1, 1);
    ProductSearchList list(purchase_member(), &screen);
    screen.show();
    list.list(db(), "par", 0);
    ASSERT_EQ(list.g->rowCount(), 3);
    ASSERT_TRUE(list.highlighted());
    EXPECT_EQ(list.highlighted()->name, "PARACETAMOL 500") << "the first in name order is highlighted";

    const struct {
        const char* what;
        int step;
        long mcode;  // highlighted after the step
    } steps[] = {
        {"Up on the first row stays", -1, 7},  {"Down", 1, 9}, {"Down to the last", 1, 11},
        {"Down on the last row stays", 1, 11}, {"Up", -1, 9},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        list.step(s.step);
        ASSERT_TRUE(list.highlighted());
        EXPECT_EQ(list.highlighted()->mcode, s.mcode);
    }
    EXPECT_EQ(list.highlighted()->name, "PARVOVAC");

    list.g->hide();
    EXPECT_FALSE(list.highlighted()) << "a hidden list gives no product";
    list.list(db(), "paracetamol 5", 1);
    ASSERT_TRUE(list.highlighted());
    EXPECT_EQ(list.highlighted()->mcode, 7);
}

TEST_F(EntryLists, EarlierFiguresComeOnlyFromTheListedProductsOwnPurchases)
{
    saved_purchase(201, {});  // two lines of product 7
    const struct {
        const char* what;
        const StockInMember& member;
        int rows_after_9;  // g3's rows once product 9, never bought, was asked for
        bool still_of_7;   // the list still stands for product 7
    } members[] = {
        {"purchase: the list stays as it was", purchase_member(), 2, true},
        {"credit note: the list shows empty", cr_note_member(), 0, false},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.what);
        PreviousPurchases history(m.member, &screen, &g1);
        history.list(db(), 7);
        if (m.member.history == HistoryKind::purchases) {
            ASSERT_EQ(history.g3->rowCount(), 2);
            const std::optional<EarlierPurchaseFigures> e = history.earlier(7);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->p_pro, history.g3->item(0, 0)->text());
            EXPECT_EQ(e->vat, history.g3->item(0, history_vat_column(m.member))->text());
        }
        history.list(db(), 9);
        EXPECT_EQ(history.g3->rowCount(), m.rows_after_9);
        EXPECT_FALSE(history.earlier(9)) << "product 9 has no purchases to compare with";
        EXPECT_EQ(bool(history.earlier(7)), m.still_of_7);
    }
}

}  // namespace
}  // namespace tarvo::stock_in::test
