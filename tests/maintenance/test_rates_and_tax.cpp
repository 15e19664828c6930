/*
 * Checks the changes of selling rates, tax rates and state tax rules on five stock rows, first
 * through the functions themselves and then through the rate_change form. The changes are written
 * to the database and build on one another within a test, so the order of the steps is part of the
 * expected figures. The form tests also queue each box and its answer before the click.
 */
#include "maintenance/rates_and_tax.h"
#include "maintenance/forms/rate_change.h"
#include "startup/datafile_list.h"
#include "startup/startup_fixture.h"

#include <QComboBox>
#include <QLineEdit>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class RatesTest : public DataFileTest {
protected:
    void SetUp() override
    {
        db().run_sql(
            "insert into manufactures (man_code, man_name) values (1, 'CIPLA'), (2, 'ALKEM')");
        db().run_sql(
            "insert into medicines (mcode, mname, packing, man) values (1, 'A', 10, 1), (2, 'B', 10, 2)");
        // Where mrp and mrp_in agree, mrp is mrp_in without the tax: 63 / 1.05 = 60. Row 3 differs
        // on purpose, with mrp 40 against mrp_in 105, so a recalculated mrp shows at once.
        db().run_sql(
            "insert into inventory (code, mcode, op, p_sqty, packing, tax_rate, s_rate1, mrp, mrp_in) values "
            "(1, 1, 3, 1, 10, 5, 50, 60, 63), (2, 1, 3, 1, 10, 12.5, 50, 60, 67.5), "
            "(3, 2, 3, 1, 10, 4, 30, 40, 105), (4, 2, 3, 1, 10, 0, 20, 25, 25), (5, 2, 3, 1, 10, 5, 0, 10, 10.5)");
    }
    QString text(const char* sql) { return db().scalar(sql).toString(); }
};

}  // namespace

TEST_F(RatesTest, RateChangeTakesThePercentOfTheMrpOffTheChosenRows)
{
    const struct {
        std::optional<long long> man;
        const char* vat_class;
        int rows;
        const char* rates;  // s_rate1 of rows 1 to 5 afterwards
    } cases[] = {
        {std::nullopt, "5.00", 1, "48.80 50.00 30.00 20.00 0.00"},
        {std::nullopt, "ALL", 3, "47.60 48.80 29.20 20.00 0.00"},  // not 0 % rows, nor rows without a rate
        {2, "ALL", 2, "47.60 48.80 28.40 19.50 0.00"},             // the maker's rows, whatever their class
    };
    for (const auto& c : cases) {
        RateChange change{c.man, c.vat_class, Money::whole(2)};
        EXPECT_EQ(rows_for_rate_change(db(), change), c.rows) << c.vat_class;
        EXPECT_EQ(change_rates(db(), change), c.rows);
        EXPECT_EQ(text("select string_agg(s_rate1::numeric(15,2)::text, ' ' order by code) from inventory"), c.rates);
    }
}

TEST_F(RatesTest, TaxChangeAndTheSavedRatesBack)
{
    ASSERT_TRUE(keep_original_tax_rates(db()));
    EXPECT_EQ(change_tax_rate(db(), Money::whole(4), Money::whole(5)), 1);
    // The new mrp is worked out from mrp_in at the new rate, 105 / 1.05 = 100, and the former 40
    // plays no part.
    EXPECT_EQ(text("select mrp::text || ' ' || tax_rate::text from inventory where code = 3"), "100.0000 5.00");
    EXPECT_EQ(change_tax_rate(db(), Money::whole(0), Money::whole(0)), 1);
    EXPECT_EQ(text("select mrp::text from inventory where code = 4"), "25.0000");
    // A purchase after the saving, at the new rate, and a second opening.
    db().run_sql("insert into inventory (code, mcode, op, p_sqty, packing, tax_rate) values (6, 2, 3, 1, 10, 5)");
    // The second saving must not overwrite the first, or the 4 % of row 3 would be lost. Row 6
    // came after the first saving and keeps its 5 %, so row 3 alone is left to restore.
    ASSERT_TRUE(keep_original_tax_rates(db()));
    EXPECT_EQ(rows_to_restore(db()), 1);
    EXPECT_EQ(restore_original_tax_rates(db()), 1);
    EXPECT_EQ(text("select string_agg(tax_rate::text, ' ' order by code) from inventory"),
              "5.00 12.50 4.00 0.00 5.00 5.00");
    EXPECT_EQ(text("select mrp::text from inventory where code = 3"), "100.0000");  // prices stay
}

TEST_F(RatesTest, TaxRegimeNeedsTheFirmsTinOfItsState)
{
    const struct {
        const char* kst;
        TaxRules karnataka, maharashtra;
    } cases[] = {
        {"2912345678", TaxRules::bad_tin, TaxRules::bad_tin},
        {"27123456789", TaxRules::other_state, TaxRules::not_possible},
        {"29123456789", TaxRules::changed, TaxRules::other_state},
    };
    for (const auto& c : cases) {
        db().run_sql("update super set kst = ?, package1 = 2", {QString(c.kst)});
        EXPECT_EQ(set_maharashtra_rules(db()), c.maharashtra) << c.kst;
        EXPECT_EQ(db().scalar("select package1 from super").toInt(), 2);
        EXPECT_EQ(set_karnataka_rules(db()), c.karnataka) << c.kst;
        EXPECT_EQ(db().scalar("select package1 from super").toInt(), c.karnataka == TaxRules::changed ? 222 : 2);
    }
    EXPECT_EQ(db().scalar("select name from ledger_acts where code = 17").toString(), "Purcases 14%");
    // Still a data file of the program: the list shows it.
    const auto listed = list_data_files(harness_access(), {file.name()}, ListingOptions{false});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].package1, 222);
}

TEST_F(RatesTest, ScreenAsksBeforeEveryChangeWithNoAsTheDefault)
{
    rate_change form(state);
    // The fixture adds two makers, so the data file brings one of its own. ALKEM comes first by
    // name although its code is 2.
    ASSERT_EQ(form.Combo2->count(), 4);  // "ALL", then the makers by name
    EXPECT_EQ(form.Combo2->itemText(1), "ALKEM");
    form.Combo2->setCurrentIndex(0);
    form.Combo1->setCurrentText("5.00");
    form.Text1->setText("2");
    msg.expect("1 STOCK ROWS WILL BE CHANGED. PROCEED?", ans_no);
    form.Command1_Click();
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question + mb_default2);
    EXPECT_EQ(text("select s_rate1::numeric(15,2)::text from inventory where code = 1"), "50.00");
    msg.expect("1 STOCK ROWS WILL BE CHANGED. PROCEED?", ans_yes);
    msg.expect("Changes Done");
    form.Command1_Click();
    EXPECT_EQ(text("select s_rate1::numeric(15,2)::text from inventory where code = 1"), "48.80");

    form.Combo3->setCurrentText("4.00");
    form.Combo4->setCurrentText("5.00");
    msg.expect("1 STOCK ROWS WILL BE CHANGED. PROCEED?", ans_yes);
    msg.expect("CHANGES DONE");
    form.Command3_Click();
    msg.expect("1 STOCK ROWS WILL BE CHANGED. PROCEED?", ans_yes);
    msg.expect("Changes Done");
    // The test never saves the rates itself, so the form must have done so before the change for
    // row 3 to return to 4.00.
    form.Command4_Click();
    EXPECT_EQ(text("select tax_rate::text from inventory where code = 3"), "4.00");

    db().run_sql("update super set kst = '12345'");
    msg.expect("CHANGE YOUR TIN IN MASTER DETALS AS SAME IS INCORRECT. ACTUAL TIN IS REQUIRED TO SET NEW RULES");
    form.Command5_Click();
    db().run_sql("update super set kst = '27123456789'");
    msg.expect("CHANGES NOT POSSIBLE.");
    form.Command6_Click();
    msg.expect("THIS IS FOR KARNATAKA STATE. CHANGES NOT POSSIBLE");
    form.Command5_Click();
    // None of the three refusals may touch the rules in force.
    EXPECT_EQ(db().scalar("select package1 from super").toInt(), 2);
}
