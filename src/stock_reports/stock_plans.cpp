/*
 * Turns the choices of the stock, expiry, bank, profit and sales lists into a StockPlan, which
 * holds either a refusal naming the field to go back to or a heading, display flags and a filled
 * ReportRun. The functions take no database handle: work tables are only named in the plan, and
 * filters are built as report formula text. Input is checked first and the first failure returns
 * at once, so a refused plan leaves its run unfilled and callers must test `refusal` before using
 * it. Tables of constants supply template names, heading words and price fields, and small shared
 * helpers build the threshold, value and bill conditions from them.
 */
#include "stock_plans.h"

#include "core/dates.h"
#include "report/formula.h"

#include <QStringList>

namespace tarvo::stock_reports {

using report::formula_date;
using report::formula_text;

namespace {

// The grouping words: template part, heading word, group-total label.
struct LayoutRow {
    Layout layout;
    // Completes the template's base name: "sup" gives "cstk_sup" for current and expired stock,
    // "astk_sup" for stock as on a date and "prod_NS_sup" for products not sold.
    const char* part;
    const char* word;
    const char* group_total;
    // The expired stock's heading: before and after the stem.
    const char* expired_prefix;
    const char* expired_suffix;
};
// The "supm" row serves the expired and not-sold lists; the current stock and the stock as on a
// date turn that layout into `supplier` before they look it up.
constexpr LayoutRow layouts[] = {
    {Layout::alphabetical, "alp", "Alphabetical ", "Total : ", "Alphabetical ", ". "},
    {Layout::supplier, "sup", "Supplierwise ", "Supplier Total : ", "Supplierwise , Grouped By Month, ", ". "},
    {Layout::manufacturer, "man", "Manufacturerwise ", "Manufacturer Total : ", "Manufacturerwise ", ".  "},
    {Layout::category, "cat", "Categorywise ", "Category Total : ", "Categorywise ", ".  "},
    {Layout::rack, "rak", "Rack ID ", "Rack Total : ", "Rack ID ", ".  "},
    {Layout::supplier_manufacturer, "supm", "Supplierwise ", "Supplier Total : ", "Supplierwise ", ". "},
};

// Searches by the `layout` field, so the order of the rows matters only for the first one, which
// is the fallback for a layout without a row. The reference is to static data and stays valid.
const LayoutRow& layout_row(Layout l)
{
    for (const LayoutRow& r : layouts)
        if (r.layout == l)
            return r;
    return layouts[0];
}

// The value bases: the units of a row times its price, and the heading text.
struct BasisRow {
    // There is no row for ValueBasis::none, which is how basis_row comes to return null.
    ValueBasis basis;
    const char* price;           // the price per unit, of the stock row
    const char* as_on_price;     // the same of the work table stk_rpt
    const char* not_sold_price;  // of the stock rows the not-sold list names `test`
    const char* heading;
};
// The MRP is kept per pack, so it is divided by the packing to get a unit's price: 30 units at an
// MRP of 50 with a packing of 10 are worth 30 * (50 / 10) = 150. The other prices are multiplied
// as they stand.
constexpr BasisRow bases[] = {
    {ValueBasis::landed_cost, "{inventory.l_cost_no_tax}", "{stk_rpt.l_cost_no_tax}", "{test.l_cost_no_tax}",
     "Stock Value Based On Landed Cost ( Tax Not Included ). "},
    {ValueBasis::landed_cost_tax, "{inventory.l_cost_tax}", "{stk_rpt.l_cost_tax}", "{test.l_cost_tax}",
     "Stock Value Based On Landed Cost + Tax."},
    {ValueBasis::mrp, "({inventory.mrp_in}/{medicines.packing})", "({stk_rpt.mrp_in}/{medicines.packing})",
     "({test.mrp_in}/{medicines.packing})", "Stock Value Based On M R P Inclusive. "},
    {ValueBasis::sale_rate, "{inventory.rate}", "{stk_rpt.s_rate}", "{test.rate}", "Stock Value Based On Sale Rate."},
};

// Null stands for "no value wanted". A caller either tests for it or first replaces `none` by
// landed cost, as the expired and not-sold plans do.
const BasisRow* basis_row(ValueBasis b)
{
    for (const BasisRow& r : bases)
        if (r.basis == b)
            return &r;
    return nullptr;
}

// The table a list reads its rows from; it decides both the quantity field and which of the three
// price columns of BasisRow goes with it.
enum class Source { inventory, stock_as_on, not_sold };

// Joins quantity and price into one formula: sale rate on the stock as on a date gives
// "({stk_rpt.sqty}*{stk_rpt.s_rate})". Without a basis the result is empty, and rounded_value
// passes that on.
QString value_expression(ValueBasis b, Source s)
{
    const BasisRow* r = basis_row(b);
    if (!r)
        return QString();
    switch (s) {
        case Source::stock_as_on:
            return QString("({stk_rpt.sqty}*%1)").arg(r->as_on_price);
        case Source::not_sold:
            return QString("({test.a_sqty}*%1)").arg(r->not_sold_price);
        case Source::inventory:
            break;
    }
    return QString("({inventory.a_sqty}*%1)").arg(r->price);
}

// A stock row's value to the paisa, which the lists add up, so that a
// list's total is one figure however it groups the rows, and the closing
// stock of the final accounts (core/stock_figures.h) the same; empty
// without a basis.
QString rounded_value(const QString& expression)
{
    // The empty case must be kept apart, or the formula would become "Round(, 2)", which is no
    // valid expression.
    return expression.isEmpty() ? QString() : "Round(" + expression + ", 2)";
}

// An information box titled "TARVO : INVALID DATA", then the focus to `field`.
masters::Refusal invalid_data(const QString& text, const QString& field)
{
    masters::Refusal r;
    r.text = text;
    r.title = "TARVO : INVALID DATA";
    r.style = mb_information;
    r.field = field;
    return r;
}

// Names the field to return to and sets no text, unlike invalid_data.
masters::Refusal silent_refusal(const QString& field)
{
    masters::Refusal r;
    r.field = field;
    return r;
}

// The comparison of a threshold, from the list's three entries only.
QString comparison_of(const QString& chosen)
{
    // The result is put into the group selection formula as it stands, so anything outside the
    // list falls back to ">": " < " becomes "<", while ">=" becomes ">".
    static const QStringList allowed = {">", "<", "="};
    return allowed.contains(chosen.trimmed()) ? chosen.trimmed() : QString(">");
}

// The threshold shared by the current stock and the stock as on a date:
// the negative number refused, a value without a basis on landed cost, the
// group selection on the innermost group from the number read.
struct ThresholdPart {
    std::optional<masters::Refusal> refusal;
    // Set when a value threshold came without a basis and landed cost was put in; plan_threshold
    // copies it to the plan so that the caller learns of the change.
    bool ticks_landed_cost = false;
    // Stays empty without a threshold, so that no group is filtered out.
    QString group_selection;
    QString criteria;  // "Report Criteria  :  Quantity  > 10."
};

// `basis` is both read and written: it may come back as landed cost, so the heading and the value
// formulas have to be built after this call. `inner_group` must be the name of a group the chosen
// template has.
ThresholdPart threshold_part(const StockCriteria& c, ValueBasis& basis, const QString& units,
                             const QString& inner_group, const QString& quantity_word,
                             const QString& value_word)
{
    ThresholdPart t;
    if (c.threshold == Threshold::none)
        return t;
    // A blank box counts as 0, in the condition and in the criteria words alike.
    const QString typed = c.threshold_text.trimmed().isEmpty() ? QString("0") : c.threshold_text;
    const double limit = masters::typed_value(typed);
    // Zero is allowed; a negative limit is refused before `basis` is touched.
    if (limit < 0) {
        t.refusal = invalid_data("INVALID DATA", "Text1");
        return t;
    }
    // The value condition sums {@l_cost}, and that formula is empty without a basis, so there
    // would be nothing to compare. A quantity threshold leaves the basis alone.
    if (c.threshold == Threshold::value && basis == ValueBasis::none) {
        basis = ValueBasis::landed_cost;
        t.ticks_landed_cost = true;
    }
    const QString cmp = comparison_of(c.comparison);
    // A quantity threshold adds up the unit field and a value threshold the unrounded {@l_cost}.
    // The limit applies to the sum of a group, not to single rows: with "> 10", two rows of 6
    // units in one group pass together, as 12.
    const QString summed = c.threshold == Threshold::quantity ? units : QString("{@l_cost}");
    t.group_selection =
        "Sum(" + summed + ", " + formula_text(inner_group) + ") " + cmp + " " + formula_decimal(limit);
    // The heading words repeat the number as it was typed, while the condition above uses the
    // number read from it.
    t.criteria = "Report Criteria  :  " + (c.threshold == Threshold::quantity ? quantity_word : value_word) +
                 " " + cmp + " " + typed.trimmed() + ".";
    return t;
}

// The threshold of a plan, on the innermost group of its depth; the basis
// it leaves (landed cost where a value threshold had none). False when the
// plan is refused.
bool plan_threshold(const StockCriteria& c, StockPlan& p, ValueBasis& basis, ThresholdPart& t,
                    const QString& units, const QString& batch_group, const QString& quantity_word,
                    const QString& value_word)
{
    // The criteria are const, so the basis is worked on as a copy. Callers must go on with `basis`
    // and not with `c.basis`, which may still be `none`.
    basis = c.basis;
    // Without batches the innermost group is "pp". With batches its name depends on the template
    // family, "ppbm" for the current stock and "ppb" for the stock as on a date, so the caller
    // passes it in.
    const QString inner = c.depth == Depth::product_packing_batch ? batch_group : QString("pp");
    t = threshold_part(c, basis, units, inner, quantity_word, value_word);
    p.refusal = t.refusal;
    p.ticks_landed_cost = t.ticks_landed_cost;
    return !t.refusal;
}

// Appends to `run.formulas`, so it has to be called after the plan assigns its heading formulas;
// an assignment afterwards would drop these five. All five are pushed even without a basis, with
// empty contents, so that no value, label or total text is left over from the template.
void add_value_formulas(ReportRun& run, ValueBasis basis, Source source, const LayoutRow& l)
{
    const bool on = basis != ValueBasis::none;
    run.formulas.push_back({"l_cost_label", formula_text(on ? "Value" : "")});
    // Both forms are given: `l_cost` is the plain product, which the value threshold sums, and
    // `l_value` is the same rounded per row. For example, 3 units at 2.3333 are 6.9999 in the
    // first and 7.00 in the second.
    run.formulas.push_back({"l_cost", value_expression(basis, source)});
    run.formulas.push_back({"l_value", rounded_value(value_expression(basis, source))});
    run.formulas.push_back({"v_total", on ? formula_text(l.group_total) : QString()});
    run.formulas.push_back({"g_total", on ? formula_text("Grand Total : ") : QString()});
}

// The end of the template's name: with batches "_PPB", otherwise "_PP".
QString depth_part(Depth d)
{
    return d == Depth::product_packing_batch ? "_PPB" : "_PP";
}

}  // namespace

// Plans the list read straight from the inventory rows. The optional input dates and the
// accounted-only condition filter single rows through `selection`, while the threshold filters
// whole groups through `group_selection`. With neither dates nor `accounted_only` the selection
// stays empty.
StockPlan plan_current_stock(const StockCriteria& c, bool accounted_only)
{
    StockPlan p;
    // The combined layout uses the supplier row here, for the template as well as the words.
    const LayoutRow& l = layout_row(c.layout == Layout::supplier_manufacturer ? Layout::supplier : c.layout);
    QString stem = "Shelf Stock Report";
    QString selection;
    if (c.input_dates) {
        const QDate from = parse_short_date(c.from_text);
        const QDate to = parse_short_date(c.to_text);
        if (!from.isValid() || !to.isValid()) {
            // From is looked at first: if both dates are bad the focus goes to "tex1", and "tex2"
            // is named only when From is good.
            p.refusal = silent_refusal(from.isValid() ? "tex2" : "tex1");
            return p;
        }
        // The whole To day and nothing of the next.
        selection = "({inventory.vdate} >= " + formula_date(from) + ") and ({inventory.vdate} < " +
                    formula_date(to.addDays(1)) + ")";
        // The dates appear in the heading as they were typed, not reformatted.
        stem += ", Material Input Between " + c.from_text + " - " + c.to_text;
    }
    ValueBasis basis;
    ThresholdPart t;
    if (!plan_threshold(c, p, basis, t, "{inventory.a_sqty}", "ppbm", "Quantity ", "Value "))
        return p;
    // Null when no basis was chosen and no value threshold forced one; the heading then ends
    // without words about the value.
    const BasisRow* b = basis_row(basis);

    p.group_tree = c.layout != Layout::alphabetical && c.show_tree;
    p.heading = QString(l.word) + stem + ". " + (b ? b->heading : "");
    // The condition is joined with "and" only when there is a date condition before it; otherwise
    // the formula would begin with "and".
    if (accounted_only)
        selection = selection.isEmpty() ? QString("{inventory.un_act}=0") : selection + " and {inventory.un_act}=0";

    ReportRun& run = p.run;
    run.folder = "stk_rpts";
    run.base_name = QString("cstk_") + l.part;
    // With batches and input dates this gives "_PPB_pur", so the date-limited list has templates
    // of its own.
    run.option_suffix = depth_part(c.depth) + (c.input_dates ? "_pur" : "");
    apply_output_choice(run, c.output, {true, 114, 100});
    run.formulas = {{"co_name", QString()}, {"hd1", formula_text(p.heading)}, {"hd2", formula_text(t.criteria)}};
    add_value_formulas(run, basis, Source::inventory, l);
    run.selection = selection;
    run.group_selection = t.group_selection;
    run.by_record = c.depth == Depth::product_packing_batch;  // a batch is most often one record
    p.print_setup = true;
    return p;
}

// Plans the list of the stock on a past day. Its formulas read `stk_rpt` instead of the inventory,
// so that table has to be filled for `as_on` before the run; the plan only says so through
// `work_table`.
StockPlan plan_stock_as_on(const StockCriteria& c)
{
    StockPlan p;
    // As in plan_current_stock, the combined layout is listed with the supplier's words and
    // template.
    const LayoutRow& l = layout_row(c.layout == Layout::supplier_manufacturer ? Layout::supplier : c.layout);
    p.as_on = parse_short_date(c.as_on_text);
    if (!p.as_on.isValid()) {
        p.refusal = silent_refusal("tex1");
        return p;
    }
    ValueBasis basis;
    ThresholdPart t;
    if (!plan_threshold(c, p, basis, t, "{stk_rpt.sqty}", "ppb", "Quantity : ", "Value : "))
        return p;
    const BasisRow* b = basis_row(basis);

    p.work_table = WorkTable::stock_as_on;
    p.group_tree = c.layout != Layout::alphabetical;
    p.refresh_after = true;
    // The criteria words are added to the first heading line because, unlike the current stock
    // list, this one sets no "hd2" formula.
    p.heading = QString(l.word) + "Shelf Stock  As On " + c.as_on_text + ". " + (b ? b->heading : "") + t.criteria;

    ReportRun& run = p.run;
    run.folder = "stk_rpts";
    run.base_name = QString("astk_") + l.part;
    run.option_suffix = depth_part(c.depth);
    apply_output_choice(run, c.output, {});
    run.formulas = {{"co_name", QString()}, {"hd1", formula_text(p.heading)}};
    add_value_formulas(run, basis, Source::stock_as_on, l);
    run.group_selection = t.group_selection;
    run.by_record = c.depth == Depth::product_packing_batch;  // a batch is most often one record
    return p;
}

// Plans the list of stock in hand whose expiry month is the given one or earlier. It takes no
// threshold and always shows a value.
StockPlan plan_expired_stock(const ExpiredCriteria& c)
{
    StockPlan p;
    const LayoutRow& l = layout_row(c.layout);
    // The second day of the month: the expiry is kept as the month's first.
    const QDate second = parse_short_date("02/" + c.month_text);
    // The month text is refused when it makes no date with "02/" put before it.
    if (!second.isValid()) {
        p.refusal = silent_refusal("tex1");
        return p;
    }
    // Replacing `none` by landed cost is what allows basis_row(basis) to be dereferenced below
    // without a test.
    const ValueBasis basis = c.basis == ValueBasis::none ? ValueBasis::landed_cost : c.basis;
    p.group_tree = true;
    p.heading = QString(l.expired_prefix) + "Stock Expired On / Before  " + c.month_text + l.expired_suffix +
                basis_row(basis)->heading;

    ReportRun& run = p.run;
    run.folder = "xp_rpt";
    run.base_name = QString("cstk_") + l.part;
    // This list comes in one depth, so the suffix is fixed and depth_part is not used.
    run.option_suffix = "_ppb";
    apply_output_choice(run, c.output, {});
    run.formulas = {{"co_name", QString()},
                    {"hd1", formula_text(p.heading)},
                    {"hd2", QString()},
                    {"l_cost", value_expression(basis, Source::inventory)},
                    {"l_value", rounded_value(value_expression(basis, Source::inventory))},
                    {"l_cost_label", formula_text("Value")},
                    {"v_total", formula_text(l.group_total)},
                    {"g_total", formula_text("Grand Total : ")}};
    // For "05/2025" the limit is "before 2 May 2025": an expiry kept as 1 May is listed and one
    // kept as 1 June is not. Rows without stock are left out.
    run.selection = "({inventory.a_sqty}>0) and ({inventory.exp_dt}<" + formula_date(second) + ")";
    return p;
}

// Plans the bank's stock statement. The day and the percentage go out in the plan itself, beside
// `work_table`, and not as formulas of the run; `with_products` changes only the heading and the
// template.
StockPlan plan_bank_statement(const BankCriteria& c)
{
    StockPlan p;
    p.as_on = parse_short_date(c.as_on_text);
    if (!p.as_on.isValid()) {
        p.refusal = silent_refusal("tex1");
        return p;
    }
    p.percent = masters::typed_value(c.percent_text);
    // Zero is refused as well as a negative percentage.
    if (p.percent <= 0) {
        p.refusal = silent_refusal("Text1");
        return p;
    }
    p.work_table = WorkTable::bank_statement;
    p.group_tree = true;
    p.refresh_after = true;
    p.heading = c.with_products
                    ? "Stock Statement For Bank As On " + c.as_on_text + " With Product Details, Manufacturerwise."
                    : "Stock Statement For Bank As On  " + c.as_on_text + " Grouped By Manufacturer.";
    ReportRun& run = p.run;
    run.folder = "stk_rpts";
    run.base_name = c.with_products ? "bstk_PM" : "bstk_M";
    apply_output_choice(run, c.output, {});
    run.formulas = {{"co_name", QString()}, {"hd1", formula_text(p.heading)}};
    return p;
}

// Plans the list of opening stock entries made between two dates. `datewise` picks the template;
// the date condition is the same for both.
StockPlan plan_opening_stock(const OpeningStockCriteria& c)
{
    StockPlan p;
    const QDate from = parse_short_date(c.from_text);
    const QDate to = parse_short_date(c.to_text);
    if (!from.isValid() || !to.isValid()) {
        p.refusal = invalid_data("INVALID DATE", from.isValid() ? "tex2" : "tex1");
        return p;
    }
    p.group_tree = true;
    p.refresh_after = true;
    p.refresh_off_for_job = true;
    // The heading prints the dates as they were read, in the standard short form, unlike the
    // current stock heading, which repeats the typed text.
    p.heading = "Opening Stock entryies done from " + fmt_short_date(from) + " To " + fmt_short_date(to) + ".";
    ReportRun& run = p.run;
    run.folder = "stk_rpts";
    run.base_name = c.datewise ? "opstk_dt_ppb" : "opstk_alp_ppb";
    // The assignment of `run.output` has to stay after this call, so that the preview holds
    // whatever output was chosen.
    apply_output_choice(run, c.output, {true, 114, 114});
    // This list never prints directly: Draft Print previews too.
    run.output = ReportOutput::preview;
    run.formulas = {{"co_name", QString()}, {"hd1", formula_text(p.heading)}};
    // The whole To day and nothing of the next.
    run.selection = "({inventory.vdate} >= " + formula_date(from) + ") and ({inventory.vdate} < " +
                    formula_date(to.addDays(1)) + ")";
    return p;
}

// Plans the list of products without a sale since a day. No selection is set on the run, so it is
// the view behind `work_table`, together with `as_on`, that decides which rows appear.
StockPlan plan_products_not_sold(const NotSoldCriteria& c)
{
    StockPlan p;
    p.as_on = parse_short_date(c.since_text);
    if (!p.as_on.isValid()) {
        p.refusal = invalid_data("INVALID DATE", "tex1");
        return p;
    }
    const LayoutRow& l = layout_row(c.layout);
    // As in plan_expired_stock, a basis is always put in, so the lookup for the heading cannot
    // return null.
    const ValueBasis basis = c.basis == ValueBasis::none ? ValueBasis::landed_cost : c.basis;
    p.work_table = WorkTable::not_sold_view;
    p.print_setup = true;
    p.group_tree = c.layout != Layout::alphabetical;
    p.heading = "Products Not Sold Since " + c.since_text + ". " + basis_row(basis)->heading;
    ReportRun& run = p.run;
    run.folder = "stk_rpts";
    run.base_name = QString("prod_NS_") + l.part;
    run.option_suffix = c.summary ? "_sum" : "";
    apply_output_choice(run, c.output, {true, 114, 100});
    run.formulas = {{"co_name", QString()}, {"hd1", formula_text(p.heading)}};
    add_value_formulas(run, basis, Source::not_sold, l);
    return p;
}

// Builds the condition the sales and profit lists start from. It is never empty for a listed sale
// type, so callers can add " and ..." to it directly.
QString bills_selection(const QDate& from, const QDate& to, SaleType type)
{
    QString kind;
    // A bill's kind shows in which of its three numbers is above 0: cash_no 0 with credit_no 15 is
    // a credit bill, and is found under `credit` and `all`. There is no default, so a new SaleType
    // needs a case here, or the formula would begin with " and ".
    switch (type) {
        case SaleType::all:
            kind = "({bills.cash_no}>0 or {bills.credit_no}>0 or {bills.counter_no}>0)";
            break;
        case SaleType::cash:
            kind = "({bills.cash_no}>0)";
            break;
        case SaleType::credit:
            kind = "({bills.credit_no}>0)";
            break;
        case SaleType::counter:
            kind = "({bills.counter_no}>0)";
            break;
    }
    // The end is the start of the day after To, so with To 31 March a bill timed 18:00 that day is
    // still included.
    return kind + " and ({bills.inv_date} >= " + formula_date(from) + ") and ({bills.inv_date} < " +
           formula_date(to.addDays(1)) + ")";
}

// Plans the profit lists. Both dates must lie within the financial year, whose first and last days
// are themselves allowed.
StockPlan plan_profits(const ProfitCriteria& c, const QDate& fin_yr_start, const QDate& fin_yr_end)
{
    StockPlan p;
    QDate days[2];
    const QString texts[2] = {c.from_text, c.to_text};
    const char* fields[2] = {"tex1", "tex2"};
    // From is fully checked before To, so the refusal names the first field in error.
    for (int i = 0; i < 2; ++i) {
        days[i] = parse_short_date(texts[i]);
        if (!days[i].isValid()) {
            p.refusal = invalid_data("INVALID DATE", fields[i]);
            return p;
        }
        if (days[i] < fin_yr_start || days[i] > fin_yr_end) {
            p.refusal = invalid_data("INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.", fields[i]);
            return p;
        }
    }
    struct FormatRow {
        ProfitFormat format;
        const char* name;
        const char* heading;
    };
    static constexpr FormatRow formats[] = {
        {ProfitFormat::bill_items, "BILL_itemWISE", "Billwise Profits With Item Details, "},
        {ProfitFormat::bills, "BILLWISE", "Billwise Profits "},
        {ProfitFormat::days, "daywise", "Daywise Profits "},
        {ProfitFormat::months, "monwise", "Monthwise Profits "},
        {ProfitFormat::doctors, "docwise", "Doctorwise Profits "},
    };
    // Starts on the "BILLWISE" row, which remains if the format has no row of its own.
    const FormatRow* f = &formats[1];
    for (const FormatRow& r : formats)
        if (r.format == c.format)
            f = &r;
    p.group_tree = true;
    // The dates as they were typed.
    p.heading = QString(f->heading) + "From " + c.from_text + " To " + c.to_text + ".";
    ReportRun& run = p.run;
    run.folder = "sal_rpts";
    run.base_name = QString("PROFIT_") + f->name;
    apply_output_choice(run, c.output, {});
    run.formulas = {{"hd1", formula_text(p.heading)}};
    // Profits cover cash, credit and counter bills together; there is no choice of sale type here.
    run.selection = bills_selection(days[0], days[1], SaleType::all);
    return p;
}

// The position of each text is the index that sale_type_of reads, so the two lists must keep the
// same order: 1 is cash, 2 counter, 3 credit. plan_product_sales also picks its title text by
// these positions.
QStringList sale_type_texts()
{
    return {"ALL", "Cash Sales", "Counter Sales", "Credit Sales"};
}

SaleType sale_type_of(int index)
{
    static constexpr SaleType types[] = {SaleType::all, SaleType::cash, SaleType::counter, SaleType::credit};
    // An index outside the list, such as -1, gives all sales. The bound 4 is the length of `types`
    // and has to change with it.
    return index >= 0 && index < 4 ? types[index] : SaleType::all;
}

namespace {

// A doctor or customer of the lists as a condition on the bill lines: a
// listed master by its code or its name, a name typed on the bills (key
// 0) by code 0 and its trimmed name in capitals.
// `code_is_text`: the bill's customer code is kept as text ("0" for a name
// typed on the bill), so the code is compared as text there.
QString party_condition(const ListChoice& p, const QString& code_field, const QString& name_field,
                        bool code_is_text = false)
{
    const QString name = p.text.trimmed();
    // Writes a code in the form its field is stored in, since a text field has to be compared with
    // a text.
    const auto code = [&](long long k) {
        return code_is_text ? formula_text(QString::number(k)) : report::formula_number(k);
    };
    // For a typed name " Ram k " the condition is code 0 and a bill name that, trimmed and in
    // capitals, equals "RAM K". The code 0 keeps out bills of a listed party with the same name.
    if (p.key == 0)
        return " and (" + code_field + "=" + code(0) + " and UpperCase(Trim(" + name_field +
               ")) = " + formula_text(name.toUpper()) + ")";
    // For a listed party either the code or the name is enough. The outer brackets are needed:
    // "and" binds tighter than "or", and without them the name alone would let in bills outside
    // the dates and the sale type.
    return " and (" + code_field + "=" + code(p.key) + " or " + name_field + " = " + formula_text(name) + ")";
}

masters::Refusal invalid_selection(const QString& text, const QString& field)
{
    masters::Refusal r = invalid_data(text, field);
    r.title = "TARVO : INVALID SELECTION";
    return r;
}

}  // namespace

// Plans the product sales lists. The choices are checked before the dates, in the order sale type,
// product, doctor, customer, and the first one missing decides the message and the field.
StockPlan plan_product_sales(const ProductSalesCriteria& c)
{
    StockPlan p;
    // These two formats show a single product, so they need `mcode`; the same flag later guards
    // its use in the selection.
    const bool one_product = c.format == ProductSalesFormat::days || c.format == ProductSalesFormat::batches;
    if (!c.sale_type) {
        p.refusal = invalid_selection("INVALID SALE TYPE", "Combo_sal");
        return p;
    }
    if (one_product && !c.mcode) {
        p.refusal = invalid_selection("INVALID PRODUCT", "Combo_prod");
        return p;
    }
    if (!c.doctor.chosen) {
        p.refusal = invalid_selection("INVALID DOCTOR NAME", "combo_doc");
        return p;
    }
    if (!c.customer.chosen) {
        p.refusal = invalid_selection("INVALID CUSTOMER NAME", "Combo_cus");
        return p;
    }
    const QDate from = parse_short_date(c.from_text);
    const QDate to = parse_short_date(c.to_text);
    if (!from.isValid() || !to.isValid()) {
        p.refusal = invalid_data("INVALID DATE", from.isValid() ? "tex2" : "tex1");
        return p;
    }
    const SaleType type = *c.sale_type;
    const bool all = type == SaleType::all;
    // The reverse of sale_type_of, spelled out by type.
    const QString type_text = sale_type_texts()[int(type == SaleType::all ? 0
                                                    : type == SaleType::cash ? 1
                                                    : type == SaleType::counter ? 2
                                                                                 : 3)];
    struct FormatRow {
        ProductSalesFormat format;
        const char* base;
        const char* all_title;
        const char* type_title;  // after the sale type's text
    };
    static constexpr FormatRow formats[] = {
        {ProductSalesFormat::days, "prod_sal_day", "Product Sales , ", ", With Bill Details, "},
        {ProductSalesFormat::summary, "prod_sal_sum", "Sales - Productwise Summary, ", " Summary, "},
        {ProductSalesFormat::batches, "prod_sal_bat", "Product Sales - Batchwise, ", ", "},
        {ProductSalesFormat::categories, "prod_sal_cat", "Sales - Categorywise Summary, ", " Categorywise Summary, "},
    };
    const FormatRow* f = &formats[1];
    for (const FormatRow& r : formats)
        if (r.format == c.format)
            f = &r;

    // For all sales the title is a fixed text; otherwise it begins with the type, so credit sales
    // by day give "Credit Sales, With Bill Details, ".
    QString title = all ? QString(f->all_title) : type_text.trimmed() + f->type_title;
    QString selection = bills_selection(from, to, type);
    if (one_product)
        selection += " and {bills.mcode}=" + report::formula_number(*c.mcode);
    // "All" adds neither words nor a condition, so bills without a doctor stay in the list. The
    // customer below is handled the same way.
    if (!c.doctor.all) {
        title += "Prescribed By Dr " + c.doctor.text.trimmed() + ",";
        selection += party_condition(c.doctor, "{bills.doc_code}", "{bills.doc_name}");
    }
    if (!c.customer.all) {
        title += "To Customer " + c.customer.text.trimmed() + ",";
        selection += party_condition(c.customer, "{bills.cuscode}", "{bills.cust_name}", true);
    }
    title += "From " + fmt_short_date(from) + " To " + fmt_short_date(to);
    p.heading = title;
    // The group tree is shown only when every sale type is listed.
    p.group_tree = all;
    p.tree_on_after = true;
    ReportRun& run = p.run;
    run.folder = "sal_rpts";
    run.base_name = f->base;
    apply_output_choice(run, c.output, {false, 114, 100});
    run.formulas = {{"co_name", QString()}, {"hd1", formula_text(p.heading)}};
    run.selection = selection;
    return p;
}

namespace {

// The groupings: their templates (Detailed, Summary), title pieces, the
// list a SHOW needs chosen, and what the group tree does.
struct SalesRow {
    SalesGrouping grouping;
    const char* detailed;
    const char* summary;  // empty: no Summary
    const char* prefix;   // before the sale type's text
    const char* det_words;
    const char* sum_words;
    const char* refusal;  // without a choice; empty: no list or none needed
    const char* field;
    // These flags are negative: true hides the group tree for that form, and plan_sales inverts
    // them.
    bool tree_off_detailed;
    bool tree_off_summary;
    SalesCaptions captions;
};
// Several groupings share a template: customer and user use the bill templates and differ by title
// and selection. "prod_sal_day" and "prod_sal_bat" also serve plan_product_sales, so a change to
// either template affects both plans.
const SalesRow sales_rows[] = {
    {SalesGrouping::bill, "sal_bil_det", "sal_bil_sum", "Billwise ", " ( Detailed ) ", " ( Summary ) ", "", "", false,
     true, {"Detailed", "Summary", true}},
    {SalesGrouping::day, "sal_day_det", "sal_day_sum", "Daywise ", " ( Detailed )", " ( Summary )", "", "", false, true,
     {"Detailed, Productwise", "", true}},
    {SalesGrouping::category, "sal_cat_det", "sal_cat_sum", "Categorywise ", " ( Detailed ) ", " ( Summary ) ", "",
     "Combo_cat", false, false, {"Detailed, Productwise", "", true}},
    {SalesGrouping::manufacturer, "sal_man_det", "sal_man_sum", "Manufacturerwise ", " ( Detailed )", " ( Summary )",
     "INVALID MANUFACTURER", "Combo_man", false, true, {"Detailed, Productwise", "Summary", true}},
    {SalesGrouping::product, "sal_prod_det", "prod_sal_day", "Productwise ", " ( Detailed )", " ( Summary )",
     "INVALID PRODUCT", "Combo_prod_1", false, false, {"Detailed, Billwise", "Summary, Daywise", true}},
    {SalesGrouping::batch, "prod_sal_bat", "", "Batchwise ", " Of ", "", "INVALID PRODUCT", "Combo_prod", false, false,
     {"Detailed", "Summary", false}},
    {SalesGrouping::doctor, "sal_doc_det", "sal_doc_sum", "", " ( Detailed ) Pertaining To Doctor ",
     " ( Summary ) Pertaining To Doctor ", "INVALID DOCTOR", "combo_doc", true, true, {"Detailed", "Summary", true}},
    {SalesGrouping::customer, "sal_bil_det", "sal_bil_sum", "", " ( Detailed ) Pertaining To Customer ",
     " ( Summary ) Pertaining To Customer ", "INVALID CUSTOMER", "Combo_cus", false, false,
     {"Detailed, Billwise", "Summary, Productwise", true}},
    {SalesGrouping::sales_boy, "sal_Bil_det", "sal_Bil_sum", "", " ( Detailed ) Pertaining To Salesman ",
     " ( Summary ) Pertaining To Salesman ", "INVALID SALES BOY", "Combo_SB", false, false, {"", "", true}},
    {SalesGrouping::user, "sal_bil_det", "sal_bil_sum", "", " ( Detailed ) Pertaining To User ",
     " ( Summary ) Pertaining To User ", "INVALID USER", "Combo_usr", false, false, {"", "", true}},
};

// A grouping without a row falls back to the second row, `day`, so the order of the first two rows
// matters.
const SalesRow& sales_row(SalesGrouping g)
{
    for (const SalesRow& r : sales_rows)
        if (r.grouping == g)
            return r;
    return sales_rows[1];
}

}  // namespace

SalesCaptions sales_captions(SalesGrouping g)
{
    return sales_row(g).captions;
}

// Plans the sales lists. The grouping's row in `sales_rows` gives the template, the title words,
// the tree and whether a choice is required; the switch adds the condition that belongs to the
// grouping.
StockPlan plan_sales(const SalesCriteria& c)
{
    StockPlan p;
    const SalesRow& g = sales_row(c.grouping);
    if (!c.sale_type) {
        p.refusal = invalid_selection("INVALID SALE TYPE", "Combo_sal");
        return p;
    }
    // An empty refusal text means the grouping can do without a choice. Category is such a case
    // although it names a field.
    if (*g.refusal && !c.choice.chosen) {
        p.refusal = invalid_selection(g.refusal, g.field);
        return p;
    }
    const QDate from = parse_short_date(c.from_text);
    const QDate to = parse_short_date(c.to_text);
    if (!from.isValid() || !to.isValid()) {
        p.refusal = invalid_data("INVALID DATA", from.isValid() ? "tex2" : "tex1");
        return p;
    }
    // A grouping without a Summary template, such as batch, gives the detailed list even when
    // Summary is asked for.
    const bool summary = c.summary && *g.summary;
    QString selection = bills_selection(from, to, *c.sale_type);
    const QString type_text = c.sale_type_text.trimmed();
    const QString name = c.choice.text.trimmed().toUpper();
    // Daywise cash sales in summary begin "Daywise Cash Sales ( Summary )"; the name, if any, and
    // the dates follow.
    QString title = QString(g.prefix) + type_text + (summary ? g.sum_words : g.det_words);
    const bool listed = c.choice.key >= 1;  // a master of the list, not a name typed on the bills
    switch (c.grouping) {
        case SalesGrouping::bill:
        case SalesGrouping::day:
            break;
        // No choice at all counts like "All" here. This condition and the manufacturer's read
        // `medicines`, not `bills`, so they need a template that links the two tables.
        case SalesGrouping::category:
            if (c.choice.chosen && !c.choice.all)
                selection += " and ({medicines.category}=" + report::formula_number(c.choice.key) + ")";
            break;
        case SalesGrouping::manufacturer:
            if (!c.choice.all)
                selection += " and ({medicines.man}=" + report::formula_number(c.choice.key) + ")";
            break;
        case SalesGrouping::product:
            selection += " and ({bills.mcode}=" + report::formula_number(c.choice.key) + ")";
            break;
        // The detailed words end in " Of ", so the product's name follows them directly.
        case SalesGrouping::batch:
            title += c.choice.text.trimmed();
            selection += " and ({bills.mcode}=" + report::formula_number(c.choice.key) + ")";
            break;
        // A name typed on the bills is matched in capitals and together with code 0; a listed
        // doctor is matched by code alone, unlike in party_condition.
        case SalesGrouping::doctor:
            title += name;
            selection += listed ? " and ({bills.doc_code}=" + report::formula_number(c.choice.key) + ")"
                                : " and {bills.doc_code}=0 and (UpperCase(Trim({bills.doc_name}))=" +
                                      formula_text(name) + ")";
            break;
        // The customer code is kept as text, so it is compared as text. A typed name is matched by
        // the name alone, without a condition on the code.
        case SalesGrouping::customer:
            title += name;
            selection += listed ? " and ({bills.cuscode}=" + formula_text(QString::number(c.choice.key)) + ")"
                                : " and (UpperCase(Trim({bills.cust_name}))=" + formula_text(name) + ")";
            break;
        case SalesGrouping::sales_boy:
            title += name;
            // "All" adds nothing; a number is the one typed on the bills.
            if (!c.choice.all)
                selection += " and ({bills.sales_boy}=" + report::formula_number(c.choice.key) + ")";
            break;
        case SalesGrouping::user:
            title += name;
            selection += " and ({bills.userid}=" + report::formula_number(c.choice.key) + ")";
            break;
    }
    p.heading = title + " From " + fmt_short_date(from) + " To " + fmt_short_date(to);
    // Reads the flag of the form actually used, which is `summary` after the check above and not
    // `c.summary`.
    p.group_tree = !(summary ? g.tree_off_summary : g.tree_off_detailed);
    p.tree_on_after = true;
    ReportRun& run = p.run;
    run.folder = "sal_rpts";
    run.base_name = summary ? g.summary : g.detailed;
    apply_output_choice(run, c.output, {});
    run.formulas = {{"hd1", formula_text(p.heading)}};
    run.selection = selection;
    return p;
}

// Plans the short supply list. It has no dates or amounts to check, so it is never refused, and it
// sets no selection; `by_product` chooses between the two templates and their headings.
StockPlan plan_short_supply(const ShortSupplyCriteria& c)
{
    StockPlan p;
    p.group_tree = true;
    p.refresh_after = true;
    p.heading = c.by_product ? "Short Supplied Products. Value Based On P Rate."
                             : "Short Supplied Products, Grouped By Supplier. Value Based On P Rate.";
    ReportRun& run = p.run;
    run.folder = "stk_rpts";
    run.base_name = c.by_product ? "shrt_prod" : "shrt_sup";
    apply_output_choice(run, c.output, {});
    run.formulas = {{"co_name", QString()}, {"hd1", formula_text(p.heading)}};
    return p;
}

}  // namespace tarvo::stock_reports
