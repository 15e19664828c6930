// What each stock report screen's SHOW makes of its criteria, without
// widgets: the template, the heading, the formulas, the selections and the
// preview flags of the run, or the notice that refuses it. Current shelf
// stock (`stk_cur`), stock as on a date (`stk_as_on`), expired stock
// (`stk_non_sal`) and the stock statement for the bank (`stk_bnk`).
#pragma once

#include "core/master_pattern.h"
#include "report/report_screen.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tarvo::stock_reports {

// "Report Format": the grouping word of the template. Supplier and
// manufacturer together belong to the expired stock alone.
enum class Layout { alphabetical, supplier, manufacturer, category, rack, supplier_manufacturer };
// "Group By": product and packing, or product, packing and batch.
enum class Depth { product_packing, product_packing_batch };
// "With Stock Value Based On": none while the box is not ticked.
enum class ValueBasis { none, landed_cost, landed_cost_tax, mrp, sale_rate };
// "Criteria": none while the box is not ticked.
enum class Threshold { none, quantity, value };

// The work table a report fills before it prints.
enum class WorkTable { none, stock_as_on, bank_statement, not_sold_view };

// The criteria of stk_cur and stk_as_on (the as-on screen has no tree box
// and no input dates).
struct StockCriteria {
    Layout layout = Layout::alphabetical;
    Depth depth = Depth::product_packing_batch;
    bool show_tree = true;  // chk_tree
    ValueBasis basis = ValueBasis::none;
    Threshold threshold = Threshold::none;
    QString comparison = ">";   // List1: ">", "<" or "="
    QString threshold_text;     // Text1 as typed
    bool input_dates = false;   // In_pur
    QString from_text;          // tex1 (stk_cur), dd/MM/yy
    QString to_text;            // tex2 (stk_cur)
    QString as_on_text;         // tex1 (stk_as_on)
    OutputChoice output = OutputChoice::draft_preview;
};

struct ExpiredCriteria {
    QString month_text;  // tex1, MM/yy
    ValueBasis basis = ValueBasis::landed_cost;
    Layout layout = Layout::alphabetical;
    OutputChoice output = OutputChoice::draft_preview;
};

struct BankCriteria {
    QString as_on_text;    // tex1, dd/MM/yy
    QString percent_text;  // Text1 ("Font Size"), the percentage added to the landed cost
    bool with_products = false;  // optPM "Product, Manufacturer"
    OutputChoice output = OutputChoice::draft_preview;
};

// `op_stk_rpt`: the opening stock entered in a range of days.
struct OpeningStockCriteria {
    QString from_text;  // tex1, dd/MM/yy
    QString to_text;    // tex2
    bool datewise = false;  // Option2 "Datewise", else Option1 "Alphabetical"
    OutputChoice output = OutputChoice::draft_preview;
};

// `prod_not_sold`: the batches in stock of products not sold since a day.
struct NotSoldCriteria {
    QString since_text;  // tex1, dd/MM/yy
    Layout layout = Layout::alphabetical;  // opt_alp, opt_sup, Opt_man
    bool summary = false;                  // opt_sum, else optdet "Detail"
    ValueBasis basis = ValueBasis::landed_cost;
    OutputChoice output = OutputChoice::draft_preview;
};

// `shrt_sup`: the short-supplied stock.
struct ShortSupplyCriteria {
    bool by_product = false;  // optProd "Product", else optSup "Supplier"
    OutputChoice output = OutputChoice::draft_preview;
};

// The sale lines of the sales reports: every saved line of a cash, credit
// or counter bill (`all`), or of one kind; debit notes and lines still
// being entered have none of the three numbers.
enum class SaleType { all, cash, credit, counter };

// `profits`: the profit on the sale lines of a range of days.
enum class ProfitFormat { bill_items, bills, days, months, doctors };
struct ProfitCriteria {
    ProfitFormat format = ProfitFormat::bills;  // Opt1, opt2, opt3, Opt4, Opt7
    QString from_text;  // tex1, dd/MM/yy
    QString to_text;    // tex2
    OutputChoice output = OutputChoice::draft_preview;
};

// `prod_sal`: one product's sales day by day or batch by batch, or every
// product's (by product or by category), narrowed to a doctor and a
// customer. A doctor or customer typed on the bills (key 0) is matched by
// code 0 and its trimmed name in capitals.
enum class ProductSalesFormat { days, batches, summary, categories };
struct ListChoice {
    bool chosen = false;
    bool all = true;  // the first entry, " ALL"
    QString text;     // as listed
    long long key = 0;
};
struct ProductSalesCriteria {
    std::optional<SaleType> sale_type = SaleType::all;  // Combo_sal; none: nothing chosen
    ProductSalesFormat format = ProductSalesFormat::summary;
    std::optional<long long> mcode;  // Combo_prod
    ListChoice doctor;               // combo_doc
    ListChoice customer;             // Combo_cus
    QString from_text, to_text;      // tex1, tex2
    OutputChoice output = OutputChoice::screen;
};

// `sales`: the sale lines of one type over a range, in one of ten groupings.
enum class SalesGrouping { bill, day, category, manufacturer, product, batch, doctor, customer, sales_boy, user };
struct SalesCriteria {
    std::optional<SaleType> sale_type = SaleType::cash;  // Combo_sal; none: nothing chosen
    QString sale_type_text = "Cash Sales";
    SalesGrouping grouping = SalesGrouping::day;
    bool summary = true;  // Opt_sum, else Opt_det
    // The grouping's own list (Combo_cat, Combo_man, Combo_prod_1,
    // Combo_prod, combo_doc, Combo_cus, Combo_SB, Combo_usr).
    ListChoice choice;
    QString from_text, to_text;
    OutputChoice output = OutputChoice::screen;
};
// The grouping's format captions: Opt_det's and Opt_sum's (empty: as the
// last grouping left it), and whether Summary is offered.
struct SalesCaptions {
    QString detailed;
    QString summary;
    bool summary_offered = true;
};
SalesCaptions sales_captions(SalesGrouping g);

struct StockPlan {
    // A refusal ends the SHOW; its field is "Text1", "tex1" or "tex2". An
    // empty text refuses without a box (a date box left as it cannot be used).
    std::optional<masters::Refusal> refusal;
    // A value threshold without a value basis: the screen ticks "With Stock
    // Value Based On" and "Landed Cost", as the plan assumed.
    bool ticks_landed_cost = false;
    ReportRun run;
    QString heading;  // hd1's text, without its quotes
    bool group_tree = false;
    bool tree_on_after = false;  // the group tree switched on again after the job
    bool print_setup = false;    // sets the preview's print set-up button on
    bool refresh_after = false;  // sets the refresh button on after the job
    bool refresh_off_for_job = false;  // and off for the job itself
    WorkTable work_table = WorkTable::none;
    QDate as_on;         // the day whose closing stock the work table holds (not sold: the first day of sales)
    double percent = 0;  // bank: the percentage added to the landed cost
};

StockPlan plan_current_stock(const StockCriteria& c, bool accounted_only);
StockPlan plan_stock_as_on(const StockCriteria& c);
StockPlan plan_expired_stock(const ExpiredCriteria& c);
StockPlan plan_bank_statement(const BankCriteria& c);
StockPlan plan_opening_stock(const OpeningStockCriteria& c);
StockPlan plan_short_supply(const ShortSupplyCriteria& c);
StockPlan plan_products_not_sold(const NotSoldCriteria& c);
StockPlan plan_profits(const ProfitCriteria& c, const QDate& fin_yr_start, const QDate& fin_yr_end);
StockPlan plan_product_sales(const ProductSalesCriteria& c);
StockPlan plan_sales(const SalesCriteria& c);
// The sale types' texts of the lists, in their order: "ALL", "Cash Sales",
// "Counter Sales", "Credit Sales".
QStringList sale_type_texts();
SaleType sale_type_of(int index);

// The record selection of the sale lines of a type dated from `from` to
// `to`, the To day whole and nothing of the next: one builder for every
// sales report, so that they select the same lines for the same choice.
QString bills_selection(const QDate& from, const QDate& to, SaleType type);

}  // namespace tarvo::stock_reports
