// What each stock report's SHOW makes of its criteria: template, heading,
// formulas, paper, zoom and preview flags, without a data file (the rows its
// selection takes are tested over a data file: test_stock_selections.cpp).
#include "report/printing.h"
#include "stock_reports/stock_plans.h"

#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

QString formula(const StockPlan& p, const QString& name)
{
    for (const auto& [n, text] : p.run.formulas)
        if (n == name)
            return text;
    return "<none>";
}

// True when the paper callback holds a plain pointer to set_paper_form_a4. target() gives null
// when the callback is empty or holds another type, and the first test then stops the dereference.
// A lambda that merely calls set_paper_form_a4 would therefore read as false.
bool a4(const ReportRun& run)
{
    return run.paper.target<void (*)(SharedState&)>() &&
           *run.paper.target<void (*)(SharedState&)>() == &set_paper_form_a4;
}

// One criteria object is changed step by step, so each block keeps what the earlier ones set. The
// first block fixes the defaults: alphabetical layout, no value basis, preview on the default
// paper at zoom 114.
TEST(StockPlans, CurrentStockDefaultsAndTheScreenLayout)
{
    StockCriteria c;
    StockPlan p = plan_current_stock(c, false);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/cstk_alp_PPB.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Alphabetical Shelf Stock Report. '");
    EXPECT_EQ(formula(p, "hd2"), "''");
    EXPECT_EQ(formula(p, "l_cost_label"), "''");
    EXPECT_EQ(formula(p, "l_cost"), "");
    EXPECT_EQ(p.run.group_selection, "");
    EXPECT_FALSE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 114);
    EXPECT_EQ(p.run.output, ReportOutput::preview);
    EXPECT_EQ(p.run.window, QRect(0, 0, 1024, 740));
    EXPECT_FALSE(p.group_tree);
    EXPECT_TRUE(p.print_setup);
    EXPECT_FALSE(p.refresh_after);

    // For current stock the screen choice changes three things together: the template gains "_s",
    // the paper becomes A4 and the zoom drops from 114 to 100. Other reports change fewer of
    // these, so the combination is checked report by report.
    c.output = OutputChoice::screen;
    p = plan_current_stock(c, false);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/cstk_alp_PPB_s.rpt");
    EXPECT_TRUE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 100);

    // Here a draft print goes to the printer. The opening stock plan answers the same choice with
    // a preview.
    c.output = OutputChoice::draft_print;
    EXPECT_EQ(plan_current_stock(c, false).run.output, ReportOutput::printer);
}

// Shows which criterion drives which part of the plan: layout and depth pick the template's name,
// the basis picks the value formula and the end of the heading, and show_tree decides the group
// tree.
TEST(StockPlans, CurrentStockLayoutsTreeAndValue)
{
    StockCriteria c;
    c.layout = Layout::supplier;
    c.depth = Depth::product_packing;
    c.basis = ValueBasis::sale_rate;
    c.show_tree = false;
    StockPlan p = plan_current_stock(c, false);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/cstk_sup_PP.rpt");
    EXPECT_FALSE(p.group_tree);
    // Nothing but show_tree changes between the two plans, so the group tree can be put down to it
    // and not to the supplier layout.
    c.show_tree = true;
    p = plan_current_stock(c, false);
    EXPECT_TRUE(p.group_tree);
    EXPECT_EQ(formula(p, "hd1"), "'Supplierwise Shelf Stock Report. Stock Value Based On Sale Rate.'");
    EXPECT_EQ(formula(p, "l_cost"), "({inventory.a_sqty}*{inventory.rate})");
    EXPECT_EQ(formula(p, "l_cost_label"), "'Value'");
    EXPECT_EQ(formula(p, "v_total"), "'Supplier Total : '");
    EXPECT_EQ(formula(p, "g_total"), "'Grand Total : '");

    // The depth is still product_packing from above, hence "PP" in the path. With input dates
    // given and the second argument true, the template gains "_pur" and the heading names the
    // period.
    c.layout = Layout::rack;
    c.basis = ValueBasis::mrp;
    c.input_dates = true;
    c.from_text = "01/04/25";
    c.to_text = "31/03/26";
    p = plan_current_stock(c, true);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/cstk_rak_PP_pur.rpt");
    EXPECT_EQ(formula(p, "hd1"),
              "'Rack ID Shelf Stock Report, Material Input Between 01/04/25 - 31/03/26. "
              "Stock Value Based On M R P Inclusive. '");
    // The M R P is divided by the packing before it is multiplied, unlike the sale rate, which is
    // used as it stands. With a quantity of 20, an M R P of 60 and a packing of 10 the value is 20
    // * (60 / 10) = 120.
    EXPECT_EQ(formula(p, "l_cost"), "({inventory.a_sqty}*({inventory.mrp_in}/{medicines.packing}))");
}

// The threshold compares the number that was read, never the typed text.
TEST(StockPlans, ThresholdsOnTheInnermostGroup)
{
    // One threshold and what it must become: a selection on group sums, a second heading line, and
    // whether the plan itself turns on landed cost.
    struct Case {
        Threshold kind;
        Depth depth;
        QString cmp, typed;
        ValueBasis basis;
        QString group_selection, hd2;
        bool ticks;
    };
    // The depth names the group that is summed: 'ppbm' down to the batch, 'pp' for product and
    // packing. Text around the number is handled in two ways: "  9 " gives 9 in both formula and
    // heading, while "5) or (1=1" gives 5 in the formula and stays whole in the heading. An empty
    // text counts as 0 in both.
    const Case cases[] = {
        {Threshold::quantity, Depth::product_packing_batch, "<", "  9 ", ValueBasis::none,
         "Sum({inventory.a_sqty}, 'ppbm') < 9", "'Report Criteria  :  Quantity  < 9.'", false},
        {Threshold::quantity, Depth::product_packing, ">", "  5 ", ValueBasis::none,
         "Sum({inventory.a_sqty}, 'pp') > 5", "'Report Criteria  :  Quantity  > 5.'", false},
        {Threshold::value, Depth::product_packing_batch, ">", "  5 ", ValueBasis::none,
         "Sum({@l_cost}, 'ppbm') > 5", "'Report Criteria  :  Value  > 5.'", true},
        {Threshold::value, Depth::product_packing, "=", "12.5", ValueBasis::sale_rate,
         "Sum({@l_cost}, 'pp') = 12.5", "'Report Criteria  :  Value  = 12.5.'", false},
        // What follows the number is no part of the formula.
        {Threshold::quantity, Depth::product_packing_batch, ">", "5) or (1=1", ValueBasis::none,
         "Sum({inventory.a_sqty}, 'ppbm') > 5", "'Report Criteria  :  Quantity  > 5) or (1=1.'", false},
        {Threshold::quantity, Depth::product_packing_batch, ">", "", ValueBasis::none,
         "Sum({inventory.a_sqty}, 'ppbm') > 0", "'Report Criteria  :  Quantity  > 0.'", false},
    };
    // Fresh criteria are built for each row, so no basis or threshold carries over from the row
    // before. The typed text is printed on failure to tell the rows apart.
    for (const Case& k : cases) {
        StockCriteria c;
        c.threshold = k.kind;
        c.depth = k.depth;
        c.comparison = k.cmp;
        c.threshold_text = k.typed;
        c.basis = k.basis;
        const StockPlan p = plan_current_stock(c, false);
        ASSERT_FALSE(p.refusal) << k.typed.toStdString();
        EXPECT_EQ(p.run.group_selection, k.group_selection) << k.typed.toStdString();
        EXPECT_EQ(formula(p, "hd2"), k.hd2) << k.typed.toStdString();
        EXPECT_EQ(p.ticks_landed_cost, k.ticks) << k.typed.toStdString();
        // A value threshold needs a value to compare. With no basis chosen the plan takes landed
        // cost without tax, and both the formula and the heading must say so. A basis already
        // chosen, as in the sale rate row, is kept.
        if (k.ticks) {
            EXPECT_EQ(formula(p, "l_cost"), "({inventory.a_sqty}*{inventory.l_cost_no_tax})");
            EXPECT_EQ(formula(p, "hd1"),
                      "'Alphabetical Shelf Stock Report. Stock Value Based On Landed Cost ( Tax Not Included ). '");
        }
    }

    // No basis is set here either, so an accepted threshold would tick landed cost. The last check
    // in the loop shows that a refused plan leaves the tick alone.
    StockCriteria negative;
    negative.threshold = Threshold::value;
    negative.threshold_text = "-1";
    // Both plans must refuse a negative threshold alike. The lambda copies the criteria and adds a
    // valid date, so that the as-on plan is refused for the number and not for a missing date.
    for (const StockPlan& p : {plan_current_stock(negative, false), plan_stock_as_on([&] {
                                   StockCriteria a = negative;
                                   a.as_on_text = "03/03/26";
                                   return a;
                               }())}) {
        ASSERT_TRUE(p.refusal);
        EXPECT_EQ(p.refusal->text, "INVALID DATA");
        EXPECT_EQ(p.refusal->title, "TARVO : INVALID DATA");
        EXPECT_EQ(p.refusal->field, "Text1");
        EXPECT_FALSE(p.ticks_landed_cost);
    }
}

// The as-on plan reads its figures from a work table, so its formulas name stk_rpt fields where
// current stock names inventory fields. It also carries the parsed date, and asks for a refresh
// afterwards.
TEST(StockPlans, StockAsOn)
{
    StockCriteria c;
    c.as_on_text = "02/03/26";
    StockPlan p = plan_stock_as_on(c);
    ASSERT_FALSE(p.refusal);
    // The typed text is day, month, two-digit year: "02/03/26" is the second of March 2026, not
    // the third of February.
    EXPECT_EQ(p.as_on, QDate(2026, 3, 2));
    EXPECT_EQ(p.work_table, WorkTable::stock_as_on);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/astk_alp_PPB.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Alphabetical Shelf Stock  As On 02/03/26. '");
    // This plan sets no second heading. A threshold is written at the end of hd1 instead, as the
    // next block shows.
    EXPECT_EQ(formula(p, "hd2"), "<none>");
    EXPECT_FALSE(p.group_tree);
    EXPECT_TRUE(p.refresh_after);
    EXPECT_FALSE(p.print_setup);

    // Every criterion is changed at once to check that they combine. The screen choice gives the
    // "_s" template but, unlike current stock, leaves the paper and the zoom of 114 as they were.
    c.layout = Layout::supplier;
    c.depth = Depth::product_packing;
    c.basis = ValueBasis::landed_cost;
    c.threshold = Threshold::value;
    c.comparison = ">";
    c.threshold_text = "500";
    c.output = OutputChoice::screen;
    p = plan_stock_as_on(c);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/astk_sup_PP_s.rpt");
    EXPECT_TRUE(p.group_tree);
    EXPECT_FALSE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 114);
    EXPECT_EQ(formula(p, "hd1"),
              "'Supplierwise Shelf Stock  As On 02/03/26. Stock Value Based On Landed Cost ( Tax Not Included ). "
              "Report Criteria  :  Value :  > 500.'");
    EXPECT_EQ(formula(p, "l_cost"), "({stk_rpt.sqty}*{stk_rpt.l_cost_no_tax})");
    EXPECT_EQ(p.run.group_selection, "Sum({@l_cost}, 'pp') > 500");

    // The output stays on screen, and the basis, threshold and depth are replaced. The group down
    // to the batch is called 'ppb' here, where current stock calls it 'ppbm', so the two names
    // cannot be swapped.
    c.basis = ValueBasis::sale_rate;
    c.threshold = Threshold::quantity;
    c.depth = Depth::product_packing_batch;
    c.comparison = "<";
    c.threshold_text = "5";
    p = plan_stock_as_on(c);
    EXPECT_EQ(formula(p, "l_cost"), "({stk_rpt.sqty}*{stk_rpt.s_rate})");
    EXPECT_EQ(p.run.group_selection, "Sum({stk_rpt.sqty}, 'ppb') < 5");
    EXPECT_TRUE(formula(p, "hd1").endsWith("Report Criteria  :  Quantity :  < 5.'"));

    // February has no day 31, so the plan is refused. The refusal carries an empty text, unlike
    // the opening stock plan, which says "INVALID DATE".
    c.as_on_text = "31/02/26";
    ASSERT_TRUE(plan_stock_as_on(c).refusal);
    EXPECT_EQ(plan_stock_as_on(c).refusal->text, "");
}

// Each layout has its own template, heading and total label, while the "ppb" ending stays the
// same. The group tree is on for the alphabetical layout too, where the current stock default has
// it off.
TEST(StockPlans, ExpiredStockLayouts)
{
    struct Case {
        Layout layout;
        const char* path;
        const char* hd1_start;
        const char* v_total;
    };
    // The headings differ in small ways that are part of what is checked. Each prefix runs on to
    // the word "Stock" after the month, so it also fixes the spacing: one space there for the
    // alphabetical and the two supplier layouts, two for manufacturer, category and rack.
    const Case cases[] = {
        {Layout::alphabetical, "xp_rpt/cstk_alp_ppb.rpt", "'Alphabetical Stock Expired On / Before  03/26. Stock",
         "'Total : '"},
        {Layout::supplier, "xp_rpt/cstk_sup_ppb.rpt",
         "'Supplierwise , Grouped By Month, Stock Expired On / Before  03/26. Stock", "'Supplier Total : '"},
        {Layout::manufacturer, "xp_rpt/cstk_man_ppb.rpt", "'Manufacturerwise Stock Expired On / Before  03/26.  Stock",
         "'Manufacturer Total : '"},
        {Layout::category, "xp_rpt/cstk_cat_ppb.rpt", "'Categorywise Stock Expired On / Before  03/26.  Stock",
         "'Category Total : '"},
        {Layout::rack, "xp_rpt/cstk_rak_ppb.rpt", "'Rack ID Stock Expired On / Before  03/26.  Stock",
         "'Rack Total : '"},
        {Layout::supplier_manufacturer, "xp_rpt/cstk_supm_ppb.rpt",
         "'Supplierwise Stock Expired On / Before  03/26. Stock", "'Supplier Total : '"},
    };
    for (const Case& k : cases) {
        ExpiredCriteria c;
        c.month_text = "03/26";
        c.layout = k.layout;
        const StockPlan p = plan_expired_stock(c);
        EXPECT_EQ(template_relative_path(p.run), k.path);
        EXPECT_TRUE(formula(p, "hd1").startsWith(k.hd1_start)) << formula(p, "hd1").toStdString();
        EXPECT_EQ(formula(p, "v_total"), k.v_total);
        EXPECT_TRUE(p.group_tree);
    }
    // With no basis chosen the heading still names landed cost without tax, so an expired stock
    // report has a value by default. Current stock without a basis leaves its value formula empty.
    ExpiredCriteria c;
    c.month_text = "03/26";
    StockPlan p = plan_expired_stock(c);
    EXPECT_EQ(formula(p, "hd1"),
              "'Alphabetical Stock Expired On / Before  03/26. Stock Value Based On Landed Cost ( Tax Not Included ). '");
    EXPECT_EQ(formula(p, "l_cost_label"), "'Value'");
    EXPECT_EQ(formula(p, "g_total"), "'Grand Total : '");
    // The landed cost basis with tax reads l_cost_tax, and the default heading says tax is not
    // included. The screen output again changes the template alone, not the paper or the zoom.
    c.layout = Layout::supplier_manufacturer;
    c.basis = ValueBasis::landed_cost_tax;
    c.output = OutputChoice::screen;
    p = plan_expired_stock(c);
    EXPECT_EQ(template_relative_path(p.run), "xp_rpt/cstk_supm_ppb_s.rpt");
    EXPECT_FALSE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 114);
    EXPECT_EQ(formula(p, "l_cost"), "({inventory.a_sqty}*{inventory.l_cost_tax})");
}

// Covers both forms of the statement, by manufacturer and with product details, and the percentage
// that must be above zero for either to be planned.
TEST(StockPlans, BankStatement)
{
    BankCriteria c;
    c.as_on_text = "03/03/26";
    // The line break is part of the test: a text that ends in one must still be read as 1 and not
    // be refused.
    c.percent_text = "1\n";
    StockPlan p = plan_bank_statement(c);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(p.percent, 1);
    EXPECT_EQ(p.work_table, WorkTable::bank_statement);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/bstk_M.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Stock Statement For Bank As On  03/03/26 Grouped By Manufacturer.'");
    EXPECT_TRUE(p.group_tree);
    EXPECT_TRUE(p.refresh_after);
    c.with_products = true;
    c.output = OutputChoice::screen;
    c.percent_text = "12.5";
    p = plan_bank_statement(c);
    // 12.5 has an exact binary form, so comparing for equality is sound here. A percentage such as
    // 12.1 would depend on how it was parsed.
    EXPECT_EQ(p.percent, 12.5);
    // The template folder is searched without regard to case: "_s" finds bstk_PM_S.rpt.
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/bstk_PM_s.rpt");
    EXPECT_FALSE(a4(p.run));
    EXPECT_EQ(formula(p, "hd1"),
              "'Stock Statement For Bank As On 03/03/26 With Product Details, Manufacturerwise.'");
    // Zero is the boundary: it is refused, not planned as a statement of nothing, and the refusal
    // names the field to go back to.
    c.percent_text = "0";
    ASSERT_TRUE(plan_bank_statement(c).refusal);
    EXPECT_EQ(plan_bank_statement(c).refusal->field, "Text1");
}

// These are the checks shared by the report screens, tried at their edges: leap days, a thirteenth
// month, the ends of the year, and numbers at or below zero.
TEST(ReportScreenChecks, DatesMonthsAndNumbers)
{
    // 2024 is a leap year and 2025 is not, so the same day and month pass in one and fail in the
    // other. "//" is a date with none of its parts filled in.
    EXPECT_TRUE(valid_date_text("29/02/24"));
    EXPECT_FALSE(valid_date_text("29/02/25"));
    EXPECT_FALSE(valid_date_text("//"));
    EXPECT_TRUE(valid_month_text("03/26"));
    EXPECT_FALSE(valid_month_text("13/26"));
    // Both ends of the year are inside it: 01/04/25 and 31/03/26 are accepted. One day past the
    // end is refused, while a day before the start has its own answer, so a caller can treat it
    // differently.
    const QDate start(2025, 4, 1), end(2026, 3, 31);
    EXPECT_EQ(check_as_on_date("01/03/25", start, end), AsOnCheck::before_year);
    EXPECT_EQ(check_as_on_date("01/04/25", start, end), AsOnCheck::ok);
    EXPECT_EQ(check_as_on_date("31/03/26", start, end), AsOnCheck::ok);
    EXPECT_EQ(check_as_on_date("01/04/26", start, end), AsOnCheck::refused);
    EXPECT_EQ(check_as_on_date("//", start, end), AsOnCheck::refused);
    // Leading spaces and a trailing line break do not spoil a number. Zero, a negative and a text
    // without a number all fail, which agrees with the bank statement's refusal of "0".
    EXPECT_TRUE(positive_number_text("1\n"));
    EXPECT_TRUE(positive_number_text(" 0.5"));
    EXPECT_FALSE(positive_number_text("0"));
    EXPECT_FALSE(positive_number_text("-2"));
    EXPECT_FALSE(positive_number_text("abc"));
}

}  // namespace
}  // namespace tarvo::stock_reports

namespace tarvo::stock_reports {
namespace {

// Two plans with little to choose: opening stock takes a period and an order, short supply takes a
// grouping and no dates, so its default criteria already make a plan.
TEST(StockPlans, OpeningStockAndShortSupply)
{
    OpeningStockCriteria o;
    o.from_text = "01/04/25";
    o.to_text = "31/03/26";
    StockPlan p = plan_opening_stock(o);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/opstk_alp_ppb.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Opening Stock entryies done from 01/04/25 To 31/03/26.'");
    EXPECT_TRUE(p.group_tree);
    EXPECT_TRUE(p.refresh_off_for_job);
    EXPECT_TRUE(p.refresh_after);
    // Datewise swaps "alp" for "dt" in the template's name, and the later screen choice adds "_s"
    // to that.
    o.datewise = true;
    o.output = OutputChoice::draft_print;
    p = plan_opening_stock(o);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/opstk_dt_ppb.rpt");
    EXPECT_EQ(p.run.output, ReportOutput::preview);  // Draft Print previews too
    o.output = OutputChoice::screen;
    p = plan_opening_stock(o);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/opstk_dt_ppb_s.rpt");
    // A mixture not seen in the current stock plan: the screen form goes to A4 yet keeps the zoom
    // of 114.
    EXPECT_TRUE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 114);
    // One date is left blank at a time, so the field in the refusal must follow the blank one:
    // tex1 for From, tex2 for To. The other date is valid in each pair.
    for (const auto& [from, to, field] : {std::tuple{"//", "31/03/26", "tex1"}, std::tuple{"01/04/25", "//", "tex2"}}) {
        o.from_text = from;
        o.to_text = to;
        p = plan_opening_stock(o);
        ASSERT_TRUE(p.refusal);
        EXPECT_EQ(p.refusal->text, "INVALID DATE");
        EXPECT_EQ(p.refusal->title, "TARVO : INVALID DATA");
        EXPECT_EQ(p.refusal->field, field);
    }

    ShortSupplyCriteria s;
    p = plan_short_supply(s);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/shrt_sup.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Short Supplied Products, Grouped By Supplier. Value Based On P Rate.'");
    EXPECT_FALSE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 114);
    EXPECT_TRUE(p.refresh_after);
    // By product the template changes from "sup" to "prod" and the heading drops "Grouped By
    // Supplier". The screen form keeps the default paper.
    s.by_product = true;
    s.output = OutputChoice::screen;
    p = plan_short_supply(s);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/shrt_prod_s.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Short Supplied Products. Value Based On P Rate.'");
    EXPECT_FALSE(a4(p.run));
}

}  // namespace
}  // namespace tarvo::stock_reports

namespace tarvo::stock_reports {
namespace {

// The rows come through the not-sold view, so the value formulas name the fields of "test" and not
// those of inventory. The since date is handed on in as_on.
TEST(StockPlans, ProductsNotSold)
{
    NotSoldCriteria c;
    c.since_text = "01/01/26";
    c.basis = ValueBasis::sale_rate;
    StockPlan p = plan_products_not_sold(c);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(p.work_table, WorkTable::not_sold_view);
    EXPECT_EQ(p.as_on, QDate(2026, 1, 1));
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/prod_NS_alp.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Products Not Sold Since 01/01/26. Stock Value Based On Sale Rate.'");
    EXPECT_EQ(formula(p, "l_cost"), "({test.a_sqty}*{test.rate})");
    EXPECT_TRUE(p.print_setup);
    EXPECT_FALSE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 114);
    // The parts of the template's name add up in a fixed order: layout "man", then "sum" for a
    // summary, then "_s" for the screen. The paper and zoom change with the screen choice, as they
    // do for current stock.
    c.layout = Layout::manufacturer;
    c.summary = true;
    c.output = OutputChoice::screen;
    c.basis = ValueBasis::landed_cost;
    p = plan_products_not_sold(c);
    EXPECT_EQ(template_relative_path(p.run), "stk_rpts/prod_NS_man_sum_s.rpt");
    EXPECT_TRUE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 100);
    EXPECT_EQ(formula(p, "l_cost"), "({test.a_sqty}*{test.l_cost_no_tax})");
    c.since_text = "//";
    p = plan_products_not_sold(c);
    ASSERT_TRUE(p.refusal);
    EXPECT_EQ(p.refusal->text, "INVALID DATE");
    EXPECT_EQ(p.refusal->title, "TARVO : INVALID DATA");
}

}  // namespace
}  // namespace tarvo::stock_reports

namespace tarvo::stock_reports {
namespace {

// The financial year is passed in, so the plan can be tested against fixed ends. The accepted
// formats come first, then the year's own first and last day, then the refusals.
TEST(StockPlans, ProfitAnalysis)
{
    const QDate start(2025, 4, 1), end(2026, 3, 31);
    struct Case {
        ProfitFormat format;
        const char* path;
        const char* hd1;
    };
    // The formats differ in template and heading and in nothing else checked here. Only the item
    // format words its period differently, with "With Item Details, From".
    const Case cases[] = {
        {ProfitFormat::bill_items, "sal_rpts/PROFIT_BILL_itemWISE.rpt",
         "'Billwise Profits With Item Details, From 1/3/26 To 06/03/26.'"},
        {ProfitFormat::bills, "sal_rpts/PROFIT_BILLWISE.rpt", "'Billwise Profits From 1/3/26 To 06/03/26.'"},
        {ProfitFormat::days, "sal_rpts/PROFIT_daywise.rpt", "'Daywise Profits From 1/3/26 To 06/03/26.'"},
        {ProfitFormat::months, "sal_rpts/PROFIT_monwise.rpt", "'Monthwise Profits From 1/3/26 To 06/03/26.'"},
        {ProfitFormat::doctors, "sal_rpts/PROFIT_docwise.rpt", "'Doctorwise Profits From 1/3/26 To 06/03/26.'"},
    };
    for (const Case& k : cases) {
        ProfitCriteria c;
        c.format = k.format;
        c.from_text = "1/3/26";  // the heading keeps the dates as typed
        c.to_text = "06/03/26";
        const StockPlan p = plan_profits(c, start, end);
        ASSERT_FALSE(p.refusal);
        EXPECT_EQ(template_relative_path(p.run), k.path);
        EXPECT_EQ(formula(p, "hd1"), k.hd1);
        EXPECT_EQ(formula(p, "co_name"), "<none>");
        EXPECT_TRUE(p.group_tree);
        EXPECT_EQ(p.run.zoom, 114);
    }
    // The period is exactly the whole year, which shows that both ends are accepted. The format is
    // left at its default, which is the bill by bill one.
    ProfitCriteria c;
    c.from_text = "01/04/25";
    c.to_text = "31/03/26";
    c.output = OutputChoice::screen;
    StockPlan p = plan_profits(c, start, end);
    EXPECT_EQ(template_relative_path(p.run), "sal_rpts/PROFIT_BILLWISE_s.rpt");
    EXPECT_FALSE(a4(p.run));
    EXPECT_EQ(p.run.zoom, 114);

    struct Refused {
        const char* from;
        const char* to;
        const char* text;
        const char* field;
    };
    // Two faults are told apart: a real date outside the year gets the longer message, and a text
    // that is no date gets "INVALID DATE". In the second row both dates are bad and the refusal is
    // for tex1, so From is judged before To.
    const Refused refused[] = {
        {"31/03/25", "31/03/26", "INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.", "tex1"},
        {"//", "01/04/26", "INVALID DATE", "tex1"},
        {"01/04/25", "01/04/26", "INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.", "tex2"},
        {"01/04/25", "32/03/26", "INVALID DATE", "tex2"},
    };
    for (const Refused& k : refused) {
        c.from_text = k.from;
        c.to_text = k.to;
        p = plan_profits(c, start, end);
        ASSERT_TRUE(p.refusal) << k.from;
        EXPECT_EQ(p.refusal->text, k.text);
        EXPECT_EQ(p.refusal->title, "TARVO : INVALID DATA");
        EXPECT_EQ(p.refusal->field, k.field);
    }
    // From after To is no fault: an empty report.
    c.from_text = "06/03/26";
    c.to_text = "01/03/26";
    EXPECT_FALSE(plan_profits(c, start, end).refusal);
}

}  // namespace
}  // namespace tarvo::stock_reports

namespace tarvo::stock_reports {
namespace {

// Doctor and customer must each be marked as chosen, either as ALL or as one name. With ALL for
// both, the heading has no clause for them; with names, each adds its own.
TEST(StockPlans, ProductSales)
{
    ProductSalesCriteria c;
    c.doctor = {true, true, " ALL", -1};
    c.customer = {true, true, " ALL", -1};
    c.from_text = "01/03/26";
    c.to_text = "06/03/26";
    StockPlan p = plan_product_sales(c);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(template_relative_path(p.run), "sal_rpts/prod_sal_sum_s.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Sales - Productwise Summary, From 01/03/26 To 06/03/26'");
    EXPECT_TRUE(p.group_tree);
    EXPECT_TRUE(p.tree_on_after);
    EXPECT_EQ(p.run.zoom, 100);

    // A type, one product by day, a typed doctor and a listed customer.
    c.sale_type = SaleType::cash;
    c.format = ProductSalesFormat::days;
    c.mcode = 7;
    // The name was typed, not taken from the list, so its code is 0, while the customer has one.
    // The trailing space is dropped and the apostrophe doubled, since the heading is a quoted text
    // in a formula: "dr. o'neil " becomes "dr. o''neil", with its case kept.
    c.doctor = {true, false, "dr. o'neil ", 0};
    c.customer = {true, false, "CITY CLINIC", 150};
    c.output = OutputChoice::draft_preview;
    p = plan_product_sales(c);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(template_relative_path(p.run), "sal_rpts/prod_sal_day.rpt");
    EXPECT_EQ(formula(p, "hd1"),
              "'Cash Sales, With Bill Details, Prescribed By Dr dr. o''neil,To Customer CITY CLINIC,"
              "From 01/03/26 To 06/03/26'");
    EXPECT_FALSE(p.group_tree);
    EXPECT_EQ(p.run.zoom, 114);

    // The tests in their order.
    struct Refused {
        // Breaks one thing in otherwise valid criteria, so the refusal that follows has a single
        // cause.
        std::function<void(ProductSalesCriteria&)> spoil;
        const char* text;
        const char* field;
    };
    const Refused refused[] = {
        {[](ProductSalesCriteria& k) { k.sale_type.reset(); }, "INVALID SALE TYPE", "Combo_sal"},
        {[](ProductSalesCriteria& k) { k.mcode.reset(); }, "INVALID PRODUCT", "Combo_prod"},
        {[](ProductSalesCriteria& k) { k.doctor.chosen = false; }, "INVALID DOCTOR NAME", "combo_doc"},
        {[](ProductSalesCriteria& k) { k.customer.chosen = false; }, "INVALID CUSTOMER NAME", "Combo_cus"},
        {[](ProductSalesCriteria& k) { k.to_text = "//"; }, "INVALID DATE", "tex2"},
    };
    for (const Refused& k : refused) {
        // Works on a copy. Without it the first spoilt criterion would stay missing and could
        // answer for the later rows.
        ProductSalesCriteria spoilt = c;
        k.spoil(spoilt);
        p = plan_product_sales(spoilt);
        ASSERT_TRUE(p.refusal) << k.text;
        EXPECT_EQ(p.refusal->text, k.text);
        EXPECT_EQ(p.refusal->field, k.field);
        // The title follows the kind of field: a bad date is invalid data, a missing choice from a
        // list is an invalid selection.
        EXPECT_EQ(p.refusal->title, QString(k.field).startsWith("tex") ? "TARVO : INVALID DATA"
                                                                       : "TARVO : INVALID SELECTION");
    }
    // The summaries take no product.
    c.format = ProductSalesFormat::categories;
    // The same missing product was refused above for the day format. The category summary must
    // accept it, so the product test depends on the format.
    c.mcode.reset();
    p = plan_product_sales(c);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(template_relative_path(p.run), "sal_rpts/prod_sal_cat.rpt");
}

}  // namespace
}  // namespace tarvo::stock_reports

namespace tarvo::stock_reports {
namespace {

// The grouping decides the template, the words of the heading and whether a choice from a list is
// needed. The defaults give a daywise summary of cash sales on the screen.
TEST(StockPlans, SalesGroupings)
{
    SalesCriteria c;
    c.from_text = "01/03/26";
    c.to_text = "06/03/26";
    StockPlan p = plan_sales(c);
    ASSERT_FALSE(p.refusal);
    EXPECT_EQ(template_relative_path(p.run), "sal_rpts/sal_day_sum_s.rpt");
    EXPECT_EQ(formula(p, "hd1"), "'Daywise Cash Sales ( Summary ) From 01/03/26 To 06/03/26'");
    EXPECT_FALSE(p.group_tree);
    EXPECT_TRUE(p.tree_on_after);
    EXPECT_EQ(formula(p, "co_name"), "<none>");

    struct Case {
        SalesGrouping grouping;
        bool summary;
        ListChoice choice;
        const char* path;
        const char* title;
    };
    // Bill needs no choice, and category is accepted both with "All" and with none. Names are
    // raised to upper case and quoted, so "dr. o'neil" gives "DR. O''NEIL", where product sales
    // keeps the typed case. A trailing space is dropped: "P > 10 " reads "Of P > 10 From".
    const Case cases[] = {
        {SalesGrouping::bill, false, {}, "sal_rpts/sal_bil_det_s.rpt", "'Billwise Cash Sales ( Detailed )  From"},
        {SalesGrouping::category, true, {true, true, "All", -1}, "sal_rpts/sal_cat_sum_s.rpt",
         "'Categorywise Cash Sales ( Summary )  From"},
        {SalesGrouping::category, true, {}, "sal_rpts/sal_cat_sum_s.rpt", "'Categorywise"},
        {SalesGrouping::manufacturer, false, {true, false, "ALPHA LABS", 4}, "sal_rpts/sal_man_det_s.rpt",
         "'Manufacturerwise Cash Sales ( Detailed ) From"},
        {SalesGrouping::product, true, {true, false, "P > 10", 1}, "sal_rpts/prod_sal_day_s.rpt",
         "'Productwise Cash Sales ( Summary ) From"},
        {SalesGrouping::batch, true, {true, false, "P > 10 ", 1}, "sal_rpts/prod_sal_bat_s.rpt",
         "'Batchwise Cash Sales Of P > 10 From"},
        {SalesGrouping::doctor, true, {true, false, "dr. o'neil", 0}, "sal_rpts/sal_doc_sum_s.rpt",
         "'Cash Sales ( Summary ) Pertaining To Doctor DR. O''NEIL From"},
        {SalesGrouping::doctor, false, {true, false, "DR RAO", 3}, "sal_rpts/sal_doc_det_s.rpt",
         "'Cash Sales ( Detailed ) Pertaining To Doctor DR RAO From"},
        {SalesGrouping::customer, false, {true, false, "city clinic", 0}, "sal_rpts/sal_bil_det_s.rpt",
         "'Cash Sales ( Detailed ) Pertaining To Customer CITY CLINIC From"},
        {SalesGrouping::sales_boy, true, {true, true, "All", -1}, "sal_rpts/sal_Bil_sum_s.rpt",
         "'Cash Sales ( Summary ) Pertaining To Salesman ALL From"},
        {SalesGrouping::sales_boy, true, {true, false, "7", 7}, "sal_rpts/sal_Bil_sum_s.rpt",
         "'Cash Sales ( Summary ) Pertaining To Salesman 7 From"},
        {SalesGrouping::user, true, {true, false, "admin", 1}, "sal_rpts/sal_bil_sum_s.rpt",
         "'Cash Sales ( Summary ) Pertaining To User ADMIN From"},
    };
    for (const Case& k : cases) {
        SalesCriteria s = c;
        s.grouping = k.grouping;
        s.summary = k.summary;
        s.choice = k.choice;
        p = plan_sales(s);
        ASSERT_FALSE(p.refusal) << k.path;
        // Compared with its case, so "sal_Bil_sum_s" for a sales boy and "sal_bil_sum_s" for a
        // user are different expected paths. A detailed customer report shares its template with
        // the detailed bill grouping.
        EXPECT_EQ(template_relative_path(p.run), k.path);
        EXPECT_TRUE(formula(p, "hd1").startsWith(k.title)) << formula(p, "hd1").toStdString();
    }

    struct Refused {
        SalesGrouping grouping;
        const char* text;
        const char* field;
    };
    // These groupings cannot run without a choice. The two product groupings share a message but
    // not a field, Combo_prod_1 for product and Combo_prod for batch, so the field is what tells
    // them apart.
    const Refused refused[] = {
        {SalesGrouping::manufacturer, "INVALID MANUFACTURER", "Combo_man"},
        {SalesGrouping::product, "INVALID PRODUCT", "Combo_prod_1"},
        {SalesGrouping::batch, "INVALID PRODUCT", "Combo_prod"},
        {SalesGrouping::doctor, "INVALID DOCTOR", "combo_doc"},
        {SalesGrouping::customer, "INVALID CUSTOMER", "Combo_cus"},
        {SalesGrouping::sales_boy, "INVALID SALES BOY", "Combo_SB"},
        {SalesGrouping::user, "INVALID USER", "Combo_usr"},
    };
    // The choice is left at its default, which counts as nothing chosen, and the dates and sale
    // type are valid. The refusal can thus come from the missing choice alone.
    for (const Refused& k : refused) {
        SalesCriteria s = c;
        s.grouping = k.grouping;
        p = plan_sales(s);
        ASSERT_TRUE(p.refusal) << k.text;
        EXPECT_EQ(p.refusal->text, k.text);
        EXPECT_EQ(p.refusal->title, "TARVO : INVALID SELECTION");
        EXPECT_EQ(p.refusal->field, k.field);
    }
    c.sale_type.reset();
    EXPECT_EQ(plan_sales(c).refusal->text, "INVALID SALE TYPE");
    // A sale type is put back before the date is blanked, so the next refusal is for the date. Its
    // text here is "INVALID DATA", where product sales says "INVALID DATE".
    c.sale_type = SaleType::credit;
    c.to_text = "//";
    EXPECT_EQ(plan_sales(c).refusal->text, "INVALID DATA");
    EXPECT_EQ(plan_sales(c).refusal->title, "TARVO : INVALID DATA");
    // The batch grouping offers no summary on the screen, and the customer grouping words its
    // summary caption in its own way.
    EXPECT_FALSE(sales_captions(SalesGrouping::batch).summary_offered);
    EXPECT_EQ(sales_captions(SalesGrouping::customer).summary, "Summary, Productwise");
}

}  // namespace
}  // namespace tarvo::stock_reports
