// The line panel's rules: the check before a line is written, the VAT-class
// step, the MRP derivation, margins, the sale-rate keys, clearing and the
// fill from an earlier batch.
#include "stock_in/line_fields.h"

#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

// A line that passes every check.
LineFields good_line()
{
    // The figures agree with one another: 100.0000 with 5 % VAT is the inclusive 105.00, and over
    // a pack of 10 it is 10.0000 a unit. A value altered here can make the cases below stop at a
    // different test.
    LineFields f;
    f.product = "PARACETAMOL 500";
    f.mcode = 7;
    f.pack = "10";
    f.batch = "B1";
    f.expiry = "02/26";
    f.qty = "2";
    f.fqty = "1";
    f.p_rate = "100.00";
    f.p_tax = "5.00";
    f.disc = "0.00";
    f.mrp_in = "105.00";
    f.tax_rate = "5.00";
    f.mrp = "100.0000";
    f.inclusive = true;
    f.schm_percent = "0.00";
    f.s_rate1 = "10.0000";
    f.tax_type_index = 0;
    f.stock_type_index = 0;
    f.rack_code = 0;
    f.line_date = "01/05/25";
    return f;
}

// One row of the table. focus and mark are separate because they can name different boxes: an
// inclusive MRP of 0 puts the focus on txt_mrp and the mark on txt_mrp_in. A passing case is not
// held to either.
struct CheckCase {
    const char* name;
    void (*change)(LineFields&);
    const char* message;  // empty: passes
    Ctl focus;
    Ctl mark;
};

class LineCheckTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LineCheckTable, RefusesWithTheFirstFailingTest)
{
    const CheckCase& c = GetParam();
    LineFields f = good_line();
    c.change(f);
    const LineCheck r = validate_line_fields(f);
    if (QString(c.message).isEmpty()) {
        EXPECT_TRUE(r.ok) << c.name << ": " << r.message.toStdString();
        return;
    }
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.message.toStdString(), c.message) << c.name;
    EXPECT_EQ(r.focus, c.focus) << c.name;
    EXPECT_EQ(r.mark, c.mark) << c.name;
}

// An empty inclusive MRP is refused like one below the MRP of 100. Quantities must be whole and
// not negative, with something received or free: 0 + 5 passes, 0 + 0 does not. A rack code of 0
// passes, as in the good line, while an unset one is refused, so the two must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineCheckTable,
    ::testing::Values(CheckCase{"good", [](LineFields&) {}, "", Ctl::none, Ctl::none},
                      CheckCase{"blank batch", [](LineFields& f) { f.batch = "   "; }, "INVALID BATCH NO.",
                                Ctl::txt_batch, Ctl::txt_batch},
                      CheckCase{"month 13", [](LineFields& f) { f.expiry = "13/25"; }, "INVALID EXPIRY.",
                                Ctl::tex_exp, Ctl::none},
                      CheckCase{"empty mask", [](LineFields& f) { f.expiry = "__/__"; }, "INVALID EXPIRY.",
                                Ctl::tex_exp, Ctl::none},
                      CheckCase{"half typed", [](LineFields& f) { f.expiry = "02/2_"; }, "INVALID EXPIRY.",
                                Ctl::tex_exp, Ctl::none},
                      CheckCase{"nothing received", [](LineFields& f) { f.qty = "0", f.fqty = "0"; },
                                "INVALID QUANTITY.", Ctl::txt_p_qty, Ctl::none},
                      CheckCase{"free goods alone", [](LineFields& f) { f.qty = "0", f.fqty = "5"; }, "",
                                Ctl::none, Ctl::none},
                      CheckCase{"decimal quantity", [](LineFields& f) { f.qty = "2.5"; }, "INVALID QUANTITY.",
                                Ctl::txt_p_qty, Ctl::none},
                      CheckCase{"negative quantity", [](LineFields& f) { f.qty = "-3"; }, "INVALID QUANTITY.",
                                Ctl::txt_p_qty, Ctl::none},
                      CheckCase{"negative free quantity", [](LineFields& f) { f.fqty = "-1"; },
                                "INVALID QUANTITY.", Ctl::txt_p_fqty, Ctl::none},
                      CheckCase{"MRP for tax 0", [](LineFields& f) { f.mrp = "0"; }, "INVALID MRP.",
                                Ctl::txt_mrp, Ctl::txt_mrp},
                      CheckCase{"MRP above the inclusive MRP",
                                [](LineFields& f) { f.mrp = "105.00", f.mrp_in = "100.00"; },
                                "INVALID INCLUSIVE MRP.", Ctl::txt_mrp, Ctl::txt_mrp_in},
                      CheckCase{"inclusive MRP 0", [](LineFields& f) { f.mrp_in = ""; },
                                "INVALID INCLUSIVE MRP.", Ctl::txt_mrp, Ctl::txt_mrp_in},
                      CheckCase{"sale rate 0", [](LineFields& f) { f.s_rate1 = "0.00"; },
                                "INVALID SALE RATE.", Ctl::txt_s_rate1, Ctl::txt_s_rate1},
                      CheckCase{"negative rate", [](LineFields& f) { f.p_rate = "-5"; }, "INVALID DATA",
                                Ctl::txt_p_rate, Ctl::none},
                      CheckCase{"negative discount", [](LineFields& f) { f.disc = "-1"; }, "INVALID DATA",
                                Ctl::txt_disc, Ctl::none},
                      CheckCase{"no tax type", [](LineFields& f) { f.tax_type_index = -1; },
                                "INVALID SELECTION", Ctl::combo_inv_type, Ctl::none},
                      CheckCase{"no stock type", [](LineFields& f) { f.stock_type_index = -1; },
                                "INVALID SELECTION", Ctl::combo_stock_type, Ctl::none},
                      CheckCase{"no rack", [](LineFields& f) { f.rack_code.reset(); }, "INVALID SELECTION",
                                Ctl::combo_rak, Ctl::none}));

TEST(LineChecks, AddChecksSupplierDatesAndProductFirst)
{
    HeaderFields h{true, "01/05/25", "01/05/25", "01/05/25"};
    LineFields f = good_line();
    EXPECT_TRUE(check_before_add(purchase_member(), h, f).ok);

    HeaderFields no_supplier = h;
    no_supplier.supplier_chosen = false;
    EXPECT_EQ(check_before_add(purchase_member(), no_supplier, f).message, "INVALID SUPPLIER NAME");

    // The purchase checks the line's input date, then the bill date; the
    // delivery note the note date, then the input date.
    HeaderFields bad_line_date = h;
    // An unfilled mask. One header gives two answers: the purchase stops at tex2, while the
    // delivery note is not held to this date.
    bad_line_date.line_date = "__/__/__";
    EXPECT_EQ(check_before_add(purchase_member(), bad_line_date, f).focus, Ctl::tex2);
    EXPECT_TRUE(check_before_add(delivery_member(), bad_line_date, f).ok);
    HeaderFields bad_input = h;
    // Right in shape but no day of the calendar, so a check of the digits alone would let it
    // through.
    bad_input.input_date = "31/02/25";
    EXPECT_EQ(check_before_add(delivery_member(), bad_input, f).focus, Ctl::tex);

    LineFields no_product = f;
    // The product name is still in the line; the refusal rests on the code of 0.
    no_product.mcode = 0;
    const LineCheck r = check_before_add(purchase_member(), h, no_product);
    EXPECT_EQ(r.message, "INVALID PRODUCT");
    EXPECT_EQ(r.mark, Ctl::txt_product);
}

TEST(LineChecks, ModifyRefusesANegativeMarginOfItsOwnLabel)
{
    HeaderFields h{true, "01/05/25", "01/05/25", "01/05/25"};
    LineFields f = good_line();
    // Opposite signs tell the members apart: the purchase refuses on profit, -3.0, and the
    // delivery note accepts the same line, its own margin being profit_sale, 2.0.
    f.profit = "-3.0";
    f.profit_sale = "2.0";
    EXPECT_EQ(check_before_modify(purchase_member(), h, f).message,
              "WARNING : NEGATIVE PROFIT MARGINS. PRODUCT WILL NOT BE ACCEPTED.");
    EXPECT_TRUE(check_before_modify(delivery_member(), h, f).ok);
}

TEST(LineChecks, VariationQuestions)
{
    // The earlier figures are given as margin on cost, margin on sale and VAT rate, in that order.
    // They are compared by value, so 5.00 against 5 raises nothing, and an empty list means there
    // is nothing to ask.
    LineFields f = good_line();
    f.profit = "25.0";
    f.profit_sale = "20.0";
    // Same margin, same VAT: nothing asked.
    EXPECT_TRUE(variation_questions(purchase_member(), f, {"25.0", "20.00", "5"}, false).empty());
    // VAT 12.5 on a product bought at 5.
    f.tax_rate = "12.50";
    auto qs = variation_questions(purchase_member(), f, {"25.0", "20.00", "5"}, false);
    ASSERT_EQ(qs.size(), 1u);
    EXPECT_EQ(qs[0].prompt, "EARLIER TAX RATE AND PRESENT TAX RATE DIFFERS. PROCEED?");
    EXPECT_EQ(qs[0].title, " TARVO INCOSISTENT DATA");
    EXPECT_EQ(qs[0].focus_on_no, Ctl::txt_tax_rate);
    // The delivery note compares the sale margin; the margin question names profit_sale.
    f.tax_rate = "5";
    qs = variation_questions(delivery_member(), f, {"25.0", "18.50", "5"}, false);
    ASSERT_EQ(qs.size(), 1u);
    EXPECT_EQ(qs[0].prompt, "WARNING : VARIATIONS IN PROFIT MARGINS.PROCEED? PRESENT MARGINE 20.0 % ");
    EXPECT_EQ(qs[0].title, "TARVO WARING");
    qs = variation_questions(purchase_member(), f, {"30.0", "20.00", "5"}, true);
    ASSERT_EQ(qs.size(), 1u);
    EXPECT_EQ(qs[0].prompt, "WANRING : DIFFERENCE IN PROFIT MARGINS. PRESENT MARGINE 25.0 PROCEED?");
}

TEST(VatClassStep, FollowsTheTaxRegime)
{
    // The step is a cycle of three classes set by the scheme: 0, 4, 12.5 under 0; 0, 5, 13.5 under
    // 1; 0, 5, 14 under 2. A blank counts as 0, and scheme 1 also steps on from 4. A rate outside
    // the cycle, such as 7 under scheme 2, gives no value.
    const struct {
        int scheme;
        const char* now;
        const char* purchase;  // nullptr: unchanged
        // Differs from the purchase in one row, 14 instead of 14.00, so the text is compared and
        // not the number.
        const char* delivery;
    } cases[] = {
        {0, "0", "4.00", "4.00"},   {0, "4.00", "12.50", "12.50"}, {0, "12.50", "0.00", "0.00"},
        {1, "0", "5.00", "5.00"},   {1, "4", "13.50", "13.50"},    {1, "13.5", "0.00", "0.00"},
        {2, "", "5.00", "5.00"},    {2, "5.00", "14.00", "14"},    {2, "14", "0.00", "0.00"},
        {2, "7", nullptr, nullptr}, {0, "12", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto p = step_vat_class(purchase_member(), c.scheme, c.now);
        const auto d = step_vat_class(delivery_member(), c.scheme, c.now);
        EXPECT_EQ(p.has_value(), c.purchase != nullptr) << c.scheme << " " << c.now;
        if (p && c.purchase) {
            EXPECT_EQ(p->toStdString(), c.purchase) << c.scheme << " " << c.now;
        }
        if (d && c.delivery) {
            EXPECT_EQ(d->toStdString(), c.delivery) << c.scheme << " " << c.now;
        }
    }
}

TEST(DeriveMrpForTax, WorkedFigures)
{
    // Inclusive: MRP = mrp_in * 100 / (100 + VAT), so 52 at 4 % gives 50.0000, and over a pack of
    // 10 the sale rate is 5.0000. Not inclusive: mrp_in is taken over with two decimals, so 68
    // becomes 68.00. A pack of 0 still gives the MRP, with a sale rate of 0.00 in place of a
    // division by zero. 13.5 under scheme 2 derives nothing for the purchase but is accepted for
    // the delivery note.
    const struct {
        const StockInMember* m;
        int scheme;
        bool inclusive;
        const char* mrp_in;
        const char* vat;
        const char* pack;
        const char* mrp;  // nullptr: not derived
        const char* s_rate;
    } cases[] = {
        {&purchase_member(), 0, true, "52", "4", "10", "50.0000", "5.0000"},
        {&purchase_member(), 0, true, "112.5", "12.50", "10", "100.0000", "10.0000"},
        {&purchase_member(), 1, true, "105", "5", "10", "100.0000", "10.0000"},
        {&purchase_member(), 2, true, "114", "14", "10", "100.0000", "10.0000"},
        {&purchase_member(), 2, true, "100", "0", "10", "100.0000", "10.0000"},
        {&purchase_member(), 1, false, "100", "13.5", "10", "100.00", "10.0000"},
        {&purchase_member(), 1, false, "68", "5", "10", "68.00", "6.8000"},
        {&purchase_member(), 0, true, "5", "4", "10", "4.8077", "0.4808"},
        {&purchase_member(), 0, true, "105", "5", "10", nullptr, nullptr},  // 5 % is no class under scheme 0
        {&purchase_member(), 2, true, "113.5", "13.5", "10", nullptr, nullptr},
        {&delivery_member(), 2, true, "113.5", "13.5", "10", "100.0000", "10.0000"},
        {&purchase_member(), 1, true, "105", "5", "0", "100.0000", "0.00"},
    };
    for (const auto& c : cases) {
        LineFields f;
        f.inclusive = c.inclusive;
        f.mrp_in = c.mrp_in;
        f.tax_rate = c.vat;
        f.pack = c.pack;
        // The third argument locks the purchase tax to the VAT class; it is false here, so
        // txt_p_tax must stay out of the updates.
        const FieldUpdates u = derive_mrp_for_tax(*c.m, c.scheme, false, f);
        const auto mrp = u.text_of(Ctl::txt_mrp);
        EXPECT_EQ(mrp.has_value(), c.mrp != nullptr) << c.mrp_in << " at " << c.vat;
        if (mrp && c.mrp) {
            EXPECT_EQ(mrp->toStdString(), c.mrp);
            EXPECT_EQ(u.text_of(Ctl::txt_s_rate1)->toStdString(), c.s_rate);
        }
        EXPECT_FALSE(u.text_of(Ctl::txt_p_tax).has_value());
    }
}

TEST(DeriveMrpForTax, LockedPurchaseTaxFollowsTheVatClass)
{
    // With the lock on, the same call also puts the VAT rate into txt_p_tax.
    LineFields f;
    f.mrp_in = "105";
    f.tax_rate = "5.00";
    f.pack = "10";
    EXPECT_EQ(derive_mrp_for_tax(purchase_member(), 1, true, f).text_of(Ctl::txt_p_tax), QString("5.00"));
}

TEST(TaxTypeStep, HighClassesTakeTheFirstTypeOthersGoBack)
{
    // The last argument is the list index to go back to: 12.50 picks the first entry, 0.00 returns
    // the 2 passed in. The delivery note gets no value.
    EXPECT_EQ(tax_type_after_vat_change(purchase_member(), "12.50", 2), 0);
    EXPECT_EQ(tax_type_after_vat_change(purchase_member(), "0.00", 2), 2);
    EXPECT_FALSE(tax_type_after_vat_change(delivery_member(), "12.50", 2).has_value());
}

TEST(Margins, PurchaseRateOfAPackAgainstTheUnitSaleRate)
{
    // One unit costs 120.00 / 10 = 12.00 and sells at 15.00, so the gain of 3.00 is 25 % of the
    // cost (profit) and 20 % of the sale rate (profit_sale).
    LineFields f;
    f.p_rate = "120.00";
    f.pack = "10";
    f.s_rate1 = "15.0000";
    f.tax_rate = "5";
    Margins mg = compute_margins(purchase_member(), MarginChange::sale_rate, f);
    EXPECT_EQ(mg.profit, QString("25.0"));
    EXPECT_EQ(mg.profit_sale, "20.0");
    // 15.00 with 5 % VAT is 15.75 a unit, 157.50 a pack.
    EXPECT_EQ(text1_from_sale_rate(f), "157.50");
    mg = compute_margins(delivery_member(), MarginChange::sale_rate, f);
    EXPECT_EQ(mg.profit, QString("25.0000"));
    // A discount of 10 % lowers the cost to 10.80 a unit: 28 % of the sale rate.
    f.disc = "10";
    // A change of discount works out profit_sale alone; profit has no value, which is not the same
    // as a margin of 0.
    mg = compute_margins(purchase_member(), MarginChange::discount, f);
    EXPECT_FALSE(mg.profit.has_value());
    EXPECT_EQ(mg.profit_sale, "28.00");
    // Pack 0 or a sale rate of 0 cannot be worked out.
    f.pack = "0";
    // The unit cost is p_rate over the pack, so a pack of 0 leaves none. The failure comes back as
    // text in the margin's own field.
    EXPECT_EQ(compute_margins(purchase_member(), MarginChange::sale_rate, f).profit_sale,
              "INVALID PARAMETER");
    f.pack = "10";
    f.s_rate1 = "0";
    mg = compute_margins(purchase_member(), MarginChange::sale_rate, f);
    EXPECT_EQ(mg.profit_sale, "INVALID PARAMETER");
    // The margin on cost divides by the cost, so it exists even at a sale rate of 0, as -100 %.
    // The margin on the sale rate would divide by 0.
    EXPECT_EQ(mg.profit, QString("-100.0"));
}

TEST(SaleRateKeys, MarginOnCostAndDiscountOffMrp)
{
    // The key decides what the number in the sale-rate box means. With '-' it is a margin on cost:
    // 25 % on 120 / 10 = 12 gives 15.0000. With '+' it is a discount off the MRP: 10 % off 200 /
    // 10 = 20 gives 18.0000.
    LineFields f;
    f.p_rate = "120";
    f.pack = "10";
    f.mrp = "200";
    f.tax_rate = "5";
    f.s_rate1 = "25";
    FieldUpdates u = sale_rate_key('-', f);
    EXPECT_EQ(u.text_of(Ctl::txt_s_rate1), QString("15.0000"));
    EXPECT_EQ(u.text_of(Ctl::Text1), QString("157.50"));
    f.s_rate1 = "10";
    u = sale_rate_key('+', f);
    EXPECT_EQ(u.text_of(Ctl::txt_s_rate1), QString("18.0000"));
    f.pack = "0";
    // With a pack of 0 there is no unit price to work from, so the typed 10 stays as the rate.
    EXPECT_EQ(sale_rate_key('+', f).text_of(Ctl::txt_s_rate1), QString("10.0000"));
}

TEST(Text1, PackPriceWithVatBackToTheUnitRate)
{
    // The reverse of text1_from_sale_rate: 157.50 / 1.05 = 150.00 a pack, 15.0000 a unit. The two
    // must stay inverse, or going there and back would move the rate.
    LineFields f;
    f.text1 = "157.50";
    f.tax_rate = "5";
    f.pack = "10";
    EXPECT_EQ(sale_rate_from_text1(f), QString("15.0000"));
    f.pack = "";
    EXPECT_FALSE(sale_rate_from_text1(f).has_value());
}

TEST(MrpKey, TakesThePurchaseTaxOut)
{
    // Reads p_tax and needs no scheme, unlike derive_mrp_for_tax, which reads tax_rate: 105 / 1.05
    // = 100.0000. Text that is no number gives no value.
    LineFields f;
    f.mrp_in = "105";
    f.p_tax = "5";
    EXPECT_EQ(mrp_from_purchase_tax(f), QString("100.0000"));
    f.p_tax = "x";
    EXPECT_FALSE(mrp_from_purchase_tax(f).has_value());
}

TEST(SchemeOnSaleRate, PercentOfTheSaleRate)
{
    // The scheme is taken on the purchase rate and set against the sale rate: 10 % of 100 is 10,
    // and 10 / 12.5 is 80 %. A sale rate of 0 answers 0.00, where compute_margins answers INVALID
    // PARAMETER.
    LineFields f;
    f.p_rate = "100";
    f.schm_percent = "10";
    f.s_rate1 = "12.5";
    EXPECT_EQ(scheme_on_sale_rate(f), "80.00");
    f.s_rate1 = "0";
    EXPECT_EQ(scheme_on_sale_rate(f), "0.00");
}

TEST(ClearLineFields, PurchaseKeepsItsTaxesTheDeliveryNoteResetsThem)
{
    // A field without a text in the updates is kept as it stands, while an empty text clears it.
    // The flag asks for the discount to be kept.
    const FieldUpdates p =
        clear_line_fields(purchase_member(), false);  // keeps its discount whatever is asked
    EXPECT_FALSE(p.text_of(Ctl::txt_p_tax).has_value());
    EXPECT_FALSE(p.text_of(Ctl::txt_tax_rate).has_value());
    EXPECT_FALSE(p.text_of(Ctl::txt_disc).has_value());
    EXPECT_EQ(p.text_of(Ctl::txt_p_qty), QString("0"));
    EXPECT_EQ(p.text_of(Ctl::txt_product), QString(""));
    EXPECT_EQ(p.product_tag, 0);
    EXPECT_TRUE(p.rack_none && p.clear_batches && p.hide_prev_purchases);
    const FieldUpdates d = clear_line_fields(delivery_member(), true);
    EXPECT_EQ(d.text_of(Ctl::txt_p_tax), QString("0.00"));
    EXPECT_EQ(d.text_of(Ctl::txt_tax_rate), QString("0"));
    EXPECT_FALSE(d.text_of(Ctl::txt_disc).has_value());
    EXPECT_EQ(clear_line_fields(delivery_member(), false).text_of(Ctl::txt_disc), QString("0.00"));
}

TEST(EarlierBatchFill, CopiesTheBatchAndFindsTheLists)
{
    EarlierBatch b;
    b.batch = "B7";
    b.exp_dt = QDate(2026, 2, 1);
    b.mrp = Money::from_text("100");
    b.mrp_in = Money::from_text("105");
    b.p_rate = Money::from_text("80");
    b.p_tax = Money::from_text("5");
    b.disc = Money::from_text("2.5");
    b.tax_rate = Money::from_text("5");
    b.rate = Money::from_text("10.5");
    b.incl = 0;
    // Stored from 1 while the list counts from 0, hence index 2 below.
    b.tax_type = 3;
    // Matches no stock type, which sends the fill to its fallback, index 11.
    b.stk_status = 99;
    b.rack_id = 4;
    FieldUpdates u = fill_from_earlier_batch(purchase_member(), b);
    EXPECT_EQ(u.text_of(Ctl::tex_exp), QString("02/26"));
    EXPECT_EQ(u.text_of(Ctl::txt_s_rate1), QString("10.5000"));
    EXPECT_FALSE(u.text_of(Ctl::txt_disc).has_value());
    EXPECT_EQ(u.tax_type_index, 2);     // "3. MRP ON P.QTY"
    EXPECT_EQ(u.stock_type_index, 11);  // no such type: the last entry
    EXPECT_EQ(u.inclusive, false);
    EXPECT_TRUE(u.rack_last_if_missing);
    EXPECT_EQ(fill_from_earlier_batch(delivery_member(), b).text_of(Ctl::txt_disc), QString("2.50"));
}

TEST(StoredValues, AccountsByVatRate)
{
    // 4 and 5 share one pair of accounts, 13.5 and 14 another. A rate of 0 has a sale account but
    // no tax account, and 7 has neither, so either one can be missing.
    const struct {
        const char* rate;
        std::optional<int> tax_act, sale_act;
    } cases[] = {{"5", 12, 2},    {"4", 12, 2},           {"14", 13, 3},
                 {"13.5", 13, 3}, {"0", std::nullopt, 4}, {"7", std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        const SaleAccounts a = sale_accounts_for_rate(Money::from_text(c.rate));
        EXPECT_EQ(a.tax_act, c.tax_act) << c.rate;
        EXPECT_EQ(a.sale_act, c.sale_act) << c.rate;
    }
}

TEST(StoredValues, ExpiryIsTheFirstOfTheMonth)
{
    // The field holds 02/26 and no day, so day 1 is supplied and the year is read as 2026.
    EXPECT_EQ(stock_line_from_fields(good_line()).exp_dt, QDate(2026, 2, 1));
}

TEST(Keys, FormFilterAndProductField)
{
    // The two functions do separate work: the filter drops these three characters but lets an
    // apostrophe by, and the product field turns that into a backquote. product_field_char returns
    // # unchanged, so it cannot stand in for the filter.
    for (QChar c : {QChar('*'), QChar('\\'), QChar('#')}) EXPECT_TRUE(dropped_by_key_filter(c));
    EXPECT_FALSE(dropped_by_key_filter('\''));
    EXPECT_EQ(product_field_char('\''), QChar('`'));
    EXPECT_EQ(product_field_char('#'), QChar('#'));
}

}  // namespace
}  // namespace tarvo::stock_in
