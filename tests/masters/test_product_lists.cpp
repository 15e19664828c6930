/*
 * Checks how products are listed: which batches count as unexpired, how the product grid opens a
 * product's batches on Enter, and which template, selection and heading each report arrangement
 * yields. The first two tests fill the fixture's database with makers, products and stock, then
 * read the result from the function or from the grid's cells. The report test needs no database,
 * as product_list_report works from its arguments alone.
 */
#include "masters_fixture.h"

#include "masters/forms/frm_prod.h"
#include "masters/product_lists.h"

#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

class ProductListing : public MastersTest {};

TEST_F(ProductListing, BatchesFromTheCurrentMonthOnWhateverTheirStock)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long p = add_product("ASPIRIN", "10", man);
    add_stock(p, 1, QDate(2024, 12, 1));     // expires this month
    add_stock(p, 2, QDate(2024, 11, 1));     // expired last month
    add_stock(p, 3, QDate(2025, 1, 1));      // January of next year
    add_stock(p, 4, QDate(2024, 12, 1), 0);  // nothing left in stock

    // Batches 1 and 4 expire on the 1st and are asked for on the 20th, so expiry counts by month,
    // not by day. The year counts too: by month number alone, batch 3 (month 1) would fall behind
    // December (12).
    const auto batches = unexpired_batches(db(), p, QDate(2024, 12, 20));
    ASSERT_EQ(batches.size(), 3u);
    // The order follows the expiry date, not the code: 4 comes before 3.
    EXPECT_EQ(batches[0].code, 1);
    EXPECT_EQ(batches[0].a_sqty, 10);
    EXPECT_EQ(batches[1].code, 4);
    EXPECT_EQ(batches[1].a_sqty, 0);
    EXPECT_EQ(batches[2].code, 3);
    EXPECT_EQ(batch_row_caption(batches[0]), "    Bill Date:      02/04/24");
}

TEST_F(ProductListing, EnterListsAProductsBatchesOnceBelowIt)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", man);
    const long long b = add_product("BRUFEN", "15", man);
    add_product("OTHER MAKER", "10", add_man("GLAXO", "GSK"));
    add_stock(a, 1, QDate(2030, 1, 1));
    add_stock(a, 2, QDate(2031, 1, 1));
    add_stock(b, 3, QDate(2030, 5, 1));
    auto* f = new frm_prod(state, long(man));
    show_active(f);
    QTableWidget* g = f->g1;
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(0, 0)->text(), "ASPIRIN");
    // Column 3 holds the product code on a product row and is empty on a batch row.
    EXPECT_EQ(g->item(0, 3)->text(), QString::number(a));

    g->setFocus();
    g->setCurrentCell(0, 0);
    QTest::keyClick(g, Qt::Key_Return);
    QTest::keyClick(g, Qt::Key_Return);  // shown already: nothing more
    ASSERT_EQ(g->rowCount(), 4);
    EXPECT_EQ(g->item(1, 1)->text(), "B1");
    EXPECT_EQ(g->item(1, 2)->text(), "10");
    EXPECT_TRUE(g->item(1, 3)->text().isEmpty());
    EXPECT_EQ(g->item(2, 1)->text(), "B2");

    // BRUFEN began in row 1; the two ASPIRIN batches inserted above it moved it to row 3.
    g->setCurrentCell(3, 0);  // the last product
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(g->rowCount(), 5);
    EXPECT_EQ(g->item(4, 1)->text(), "B3");
    f->close();
}

TEST(ProductListReport, ArrangementsGiveTemplateSelectionAndHeading)
{
    struct Case {
        ProductListArrangement a;
        const char* base;
        const char* selection;
        const char* heading;
        bool tree;
    } cases[] = {
        {ProductListArrangement::alphabetical, "prod_list", "{medicines.discontinue}=0",
         "'Alphabetical List Of Products.'", false},
        {ProductListArrangement::by_manufacturer, "prod_list_man", "{medicines.discontinue}=0",
         "'Manufacturerwise List of Products.'", true},
        {ProductListArrangement::by_category, "prod_list_cat", "{medicines.discontinue}=0",
         "'Categorywise List of Products.'", true},
        {ProductListArrangement::discontinued, "prod_list", "{medicines.discontinue}=1",
         "'List Of Discontinued Products.'", false},
        {ProductListArrangement::by_creation_date, "prod_list_dtwise",
         "{medicines.item_cre} >= Date (2011,04,01)", "'List of Products Added ON / AFTER 01/04/11.'", true},
    };
    for (const Case& c : cases) {
        // The date goes to each arrangement, but just by_creation_date uses it: in the selection
        // as (2011,04,01), zero-padded, and in the heading as the text passed third.
        const ProductListReport r = product_list_report(c.a, QDate(2011, 4, 1), "01/04/11");
        EXPECT_EQ(r.base_name, QString(c.base));
        EXPECT_EQ(r.selection, QString(c.selection));
        EXPECT_EQ(r.heading, QString(c.heading));
        EXPECT_EQ(r.group_tree, c.tree);
    }
}
