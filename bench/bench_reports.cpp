// The stock and sales reports on the generated year, SHOW's logic to the
// laid-out document (the preview opener replaced, so no window is drawn):
// the current stock (Alphabetical, batches, landed cost), the stock as on
// the middle and the end of the year and the bank's statement (each
// filling its work table first), the expired stock; the sales by day and
// by bill, the product-wise summary, the busiest product's input rows and
// the profit by bill and by day, over a month or the year; the age-wise
// list as its screen opens, the sold item list of a month and the
// transaction graph of the year's last 30 days.
// Goal: the median within 1 s, the fill included; the graph within 100 ms.
#include "bench_suites.h"
#include "measure.h"
#include "core/cursor.h"
#include "core/stock_figures.h"
#include "report/forms/report_preview.h"
#include "report/report.h"
#include "stock_reports/agewise.h"
#include "stock_reports/product_input.h"
#include "stock_reports/sold_items.h"
#include "stock_reports/stock_runs.h"
#include "stock_reports/transaction_graph.h"

#include <QApplication>
#include <stdexcept>

namespace tarvo::bench {

namespace {

using namespace tarvo::stock_reports;

// A workstation whose previews are laid out and dropped.
struct ReportDesk {
    Workstation desk;
    PreviewOpener previous;
    ReportDesk()
    {
        desk.state.app_path = TARVO_SOURCE_DIR;
        desk.state.fin_yr_start = env().summary.dt1;
        desk.state.fin_yr_end = env().summary.dt2;
        previous = set_preview_opener([](SharedState&, const PreviewRequest&) { return true; });
    }
    ~ReportDesk() { set_preview_opener(std::move(previous)); }
};

SharedState& reporting()
{
    return kept_until_tear_down<ReportDesk>().desk.state;
}

void show(const StockPlan& plan)
{
    const ReportResult r = show_stock_report(reporting(), plan);
    if (!r.ok || r.records == 0)
        throw std::runtime_error("the stock report printed nothing: " + r.error.toStdString());
}

StockPlan as_on(const QDate& day)
{
    StockCriteria c;
    c.as_on_text = day.toString("dd/MM/yy");
    c.basis = ValueBasis::landed_cost;
    return plan_stock_as_on(c);
}

QString day_text(const QDate& d)
{
    return d.toString("dd/MM/yy");
}

// The first month of the year, and the whole year.
std::pair<QString, QString> month()
{
    const QDate start = env().summary.dt1;
    return {day_text(start), day_text(start.addMonths(1).addDays(-1))};
}
std::pair<QString, QString> year()
{
    return {day_text(env().summary.dt1), day_text(env().summary.dt2)};
}

void show_sales(SalesGrouping grouping, const std::pair<QString, QString>& range)
{
    SalesCriteria c;
    c.grouping = grouping;
    c.from_text = range.first;
    c.to_text = range.second;
    show(plan_sales(c));
}

void show_profits(ProfitFormat format, const std::pair<QString, QString>& range)
{
    ProfitCriteria c;
    c.format = format;
    c.from_text = range.first;
    c.to_text = range.second;
    show(plan_profits(c, env().summary.dt1, env().summary.dt2));
}

// The previews the program has open (outside a main window, each is a
// window of its own).
std::vector<ReportPreview*> open_previews()
{
    std::vector<ReportPreview*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
            out.push_back(p);
    return out;
}

// A report shown in the program's own preview, offscreen, up to its first
// page drawn with the group tree beside it.
void show_in_preview(const std::function<void()>& show)
{
    // The workstation first: made, it puts in the opener that drops previews.
    reporting();
    PreviewOpener dropped = set_preview_opener(open_report_preview);
    try {
        show();
    } catch (...) {
        set_preview_opener(std::move(dropped));
        throw;
    }
    set_preview_opener(std::move(dropped));
    QApplication::processEvents();
    const std::vector<ReportPreview*> shown = open_previews();
    if (shown.size() != 1 || !shown[0]->has_group_tree())
        throw std::runtime_error("the preview with its group tree did not open");
    shown[0]->repaint();
}

void close_previews()
{
    for (ReportPreview* p : open_previews()) delete p;
}

// The year's rows of a floor's statement, read in pieces as a report reads
// its own, planned for the whole result; how many there were.
long read_in_pieces(Db& db, const QString& sql)
{
    const QVariantList year_days{env().summary.dt1, env().summary.dt2.addDays(1)};
    db.begin();
    long rows = 0;
    try {
        db.run_sql("set local cursor_tuple_fraction = 1");
        CursorReader reader(db, sql, year_days);
        for (;;) {
            const int n = reader.next(4096).rows();
            rows += n;
            if (n < 4096)
                break;
        }
        reader.finish();
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    return rows;
}

// The floor of a sales report: the plain SQL aggregate over the rows the
// report sums (the year's bill lines of the kinds it reads, joined to their
// product), grouped as the report groups them. A floor of a line per bill
// read row by row into maps took longer than the report.
void sales_floor(Db& db, const QString& select, const QString& group_by,
                 const QString& kinds = "(b.cash_no > 0 or b.credit_no > 0 or b.counter_no > 0)")
{
    if (read_in_pieces(db, "select " + select + " from bills b join medicines m on m.mcode = b.mcode where " + kinds +
                               " and b.inv_date >= ? and b.inv_date < ? group by " + group_by) == 0)
        throw std::runtime_error("no sales in the year");
}

// The floor of a report read from each bill's kept sums: the year's kept
// rows of the kinds it reads, in the order it reads them.
void kept_floor(Db& db, const QString& kinds)
{
    if (read_in_pieces(db, "select s.inv_date, s.op, s.cash_no, s.credit_no, s.counter_no, s.sqty, s.sale, s.cost, "
                           "s.lines from bill_sums s where " +
                               kinds +
                               " and s.inv_date >= ? and s.inv_date < ? order by s.inv_date nulls first, "
                               "s.op nulls first, cast(s.cash_no as bigint) + cast(s.credit_no as bigint) + "
                               "cast(s.counter_no as bigint) nulls first") == 0)
        throw std::runtime_error("no bills kept in the year");
}

}  // namespace

void register_reports()
{
    add_measured({"reports/agewise_list", Floor::select, 10, [](Db&, long) {
                      if (agewise_list(reporting().conn, env().summary.dt2).empty())
                          throw std::runtime_error("no product is old enough");
                  }});
    // The floors of the lists: the rows they read, selected plainly.
    add_measured({"reports/agewise_list_floor", Floor::select, 10, [](Db& db, long) {
                      if (db.rows("select i.mcode, max(m.mname), max(m.packing), max(m.man) from inventory i "
                                  "join medicines m on m.mcode = i.mcode where i.pur_bill_dt < ? group by i.mcode",
                                  {env().summary.dt2.addDays(-30)})
                              .empty())
                          throw std::runtime_error("no product bought");
                  }});
    // The month's lines summed by product with its name, and the stock-in
    // rows of the products sold summed by product (the list finds each
    // one's main supplier among those rows).
    add_measured({"reports/sold_item_list_month_floor", Floor::select, 10, [](Db& db, long) {
                      const QDate start = env().summary.dt1;
                      if (db.rows("select m.mcode, max(m.mname), sum(b.sqty) from bills b join medicines m on "
                                  "m.mcode = b.mcode where b.op < 10 and b.inv_date >= ? and b.inv_date < ? "
                                  "group by m.mcode",
                                  {start, start.addMonths(1)})
                              .empty() ||
                          db.rows("select mcode, sum(p_sqty + p_fqty) from inventory where supcode > 101 "
                                  "and mcode in (select mcode from bills where op < 10 and inv_date >= ? "
                                  "and inv_date < ?) group by mcode",
                                  {start, start.addMonths(1)})
                              .empty())
                          throw std::runtime_error("nothing sold in the first month");
                  }});
    add_measured({"reports/sold_item_list_month", Floor::select, 10, [](Db&, long) {
                      const SoldItemList l = list_sold_items(reporting().conn, month().first, month().second,
                                                             SoldCriterion::all, SoldGrouping::supplier);
                      if (l.refusal)
                          throw std::runtime_error("nothing sold in the first month");
                  }});
    add_measured({"reports/transaction_graph", Floor::select, 10, [](Db&, long) {
                      if (transaction_graph(reporting().conn, env().summary.dt2).days.size() != 30)
                          throw std::runtime_error("the graph has not 30 days");
                  }});
    add_measured({"reports/sales_day_summary_month", Floor::select, 10,
                  [](Db&, long) { show_sales(SalesGrouping::day, month()); }});
    add_measured({"reports/sales_day_summary_year", Floor::select, 10,
                  [](Db&, long) { show_sales(SalesGrouping::day, year()); }});
    add_measured({"reports/sales_day_summary_year_floor", Floor::select, 10, [](Db& db, long) {
                      sales_floor(db, "b.inv_date, sum(b.sqty), sum(b.row_amt - b.vat_share)",
                                  "b.inv_date");
                  }});
    add_measured({"reports/sales_bill_summary_year", Floor::select, 10,
                  [](Db&, long) { show_sales(SalesGrouping::bill, year()); }});
    // The figure reads the cash sales (the screen's first sale type).
    add_measured({"reports/sales_bill_summary_year_floor", Floor::select, 10, [](Db& db, long) {
                      sales_floor(db,
                                  "b.inv_date, b.op, b.cash_no + b.credit_no + b.counter_no, sum(b.sqty), "
                                  "sum(b.row_amt - b.vat_share)",
                                  "1, 2, 3", "b.cash_no > 0");
                  }});
    // The same from each bill's kept sums, which the figure reads.
    add_measured({"reports/sales_bill_summary_year_kept_floor", Floor::select, 10,
                  [](Db& db, long) { kept_floor(db, "s.cash_no > 0"); }});
    add_measured({"reports/sales_bill_summary_month", Floor::select, 10,
                  [](Db&, long) { show_sales(SalesGrouping::bill, month()); }});
    add_measured({"reports/product_sales_summary_year", Floor::select, 10, [](Db&, long) {
                      ProductSalesCriteria c;
                      c.doctor = {true, true, " ALL", -1};
                      c.customer = {true, true, " ALL", -1};
                      c.from_text = year().first;
                      c.to_text = year().second;
                      show(plan_product_sales(c));
                  }});
    add_measured(
        {"reports/product_sales_summary_year_floor", Floor::select, 10, [](Db& db, long) {
             sales_floor(db, "m.mname, m.packing, m.mcode, sum(b.sqty), sum(b.row_amt - b.vat_share)",
                         "m.mname, m.packing, m.mcode");
         }});
    // The same from each product's kept months of sales, which the figure
    // reads for a year of whole months.
    add_measured({"reports/product_sales_summary_year_kept_floor", Floor::select, 10, [](Db& db, long) {
                      if (read_in_pieces(db, "select m.mname, m.packing, m.mcode, sum(k.sqty), sum(k.sale) "
                                             "from product_month_sums k join medicines m on m.mcode = k.mcode "
                                             "where (k.cash or k.credit or k.counter) and k.month >= ? and "
                                             "k.month < ? group by m.mname, m.packing, m.mcode") == 0)
                          throw std::runtime_error("no product's months kept in the year");
                  }});
    add_measured({"reports/product_input", Floor::select, 10, [](Db& db, long) {
                      static const long long busiest =
                          db.scalar("select mcode from inventory where coalesce(p_sqty, 0) + coalesce(p_fqty, 0) > 0 "
                                    "group by mcode order by count(*) desc limit 1")
                              .toLongLong();
                      if (product_inputs(reporting().conn, busiest).empty())
                          throw std::runtime_error("the busiest product has no stock rows");
                  }});
    add_measured({"reports/profit_billwise_month", Floor::select, 10,
                  [](Db&, long) { show_profits(ProfitFormat::bills, month()); }});
    add_measured({"reports/profit_billwise_year", Floor::select, 10,
                  [](Db&, long) { show_profits(ProfitFormat::bills, year()); }});
    // The same up to its first page in the preview with the group tree on,
    // an entry a bill.
    add_measured({"reports/profit_billwise_year_preview", Floor::select, 10,
                  [](Db&, long) { show_in_preview([] { show_profits(ProfitFormat::bills, year()); }); },
                  {}, [](Db&, long) { close_previews(); }});
    add_measured({"reports/profit_billwise_year_floor", Floor::select, 10, [](Db& db, long) {
                      sales_floor(db,
                                  "b.inv_date, b.op, b.cash_no + b.credit_no + b.counter_no, sum(b.sqty), "
                                  "sum(b.row_amt - b.vat_share), sum(round(b.l_cost_no_tax * b.sqty, 2))",
                                  "1, 2, 3");
                  }});
    add_measured({"reports/profit_billwise_year_kept_floor", Floor::select, 10, [](Db& db, long) {
                      kept_floor(db, "(s.cash_no > 0 or s.credit_no > 0 or s.counter_no > 0)");
                  }});
    add_measured({"reports/profit_daywise_year", Floor::select, 10,
                  [](Db&, long) { show_profits(ProfitFormat::days, year()); }});
    add_measured({"reports/profit_daywise_year_floor", Floor::select, 10, [](Db& db, long) {
                      sales_floor(db,
                                  "b.inv_date, sum(b.sqty), sum(b.row_amt - b.vat_share), "
                                  "sum(round(b.l_cost_no_tax * b.sqty, 2))",
                                  "b.inv_date");
                  }});
    add_measured({"reports/profit_monthwise_year", Floor::select, 10,
                  [](Db&, long) { show_profits(ProfitFormat::months, year()); }});
    add_measured({"reports/stock_current", Floor::select, 10, [](Db&, long) {
                      StockCriteria c;
                      c.basis = ValueBasis::landed_cost;
                      show(plan_current_stock(c, false));
                  }});
    // The floor of the stock by batch: the batches in stock with their
    // product, grouped and summed as the report prints them.
    add_measured({"reports/stock_current_floor", Floor::select, 10, [](Db& db, long) {
                      if (db.rows("select m.mname, m.packing, m.mcode, i.batch, i.exp_dt, sum(i.a_sqty), "
                                  "sum(i.a_sqty * i.l_cost_no_tax) from inventory i join medicines m on "
                                  "m.mcode = i.mcode where i.a_sqty > 0 group by 1, 2, 3, 4, 5 order by 1, 2, 3, 4, 5")
                              .empty())
                          throw std::runtime_error("no batch in stock");
                  }});
    add_measured({"reports/stock_as_on_year_end_floor", Floor::select, 10, [](Db& db, long) {
                      if (db.rows("select m.mname, m.packing, m.mcode, s.batch, s.exp_dt, sum(s.sqty), "
                                  "sum(s.sqty * s.l_cost_no_tax) from (" +
                                      stock_as_on_rows(later_units_way(db, env().summary.dt2)) +
                                      ") s join medicines m on m.mcode = s.mcode group by 1, 2, 3, 4, 5 "
                                      "order by 1, 2, 3, 4, 5",
                                  stock_as_on_params(env().summary.dt2))
                              .empty())
                          throw std::runtime_error("no batch at the year end");
                  }});
    add_measured({"reports/stock_as_on_mid_year", Floor::select, 10,
                  [](Db&, long) { show(as_on(env().summary.dt1.addMonths(6))); }});
    add_measured({"reports/stock_as_on_year_end", Floor::select, 10,
                  [](Db&, long) { show(as_on(env().summary.dt2)); }});
    // The fill alone, to tell its share of the statement from the layout's.
    add_measured({"reports/stock_as_on_fill_year_end", Floor::select, 10, [](Db&, long) {
                      if (fill_stock_as_on(reporting().conn, env().summary.dt2) != FillResult::filled)
                          throw std::runtime_error("the stock as on the year end was not filled");
                  }});
    add_measured({"reports/expired_stock", Floor::select, 10, [](Db&, long) {
                      ExpiredCriteria c;
                      c.month_text = env().summary.dt2.toString("MM/yy");
                      show(plan_expired_stock(c));
                  }});
    // The floor of the bank's statement: the batches taken in by the day
    // with their later sales, summed by manufacturer.
    add_measured({"reports/bank_statement_floor", Floor::select, 10, [](Db& db, long) {
                      const QDate next = env().summary.dt2.addDays(1);
                      if (db.rows("select m.man, sum(coalesce(i.a_sqty, 0) + coalesce(b.later, 0)), "
                                  "sum(i.l_cost_no_tax) from inventory i join medicines m on m.mcode = i.mcode "
                                  "left join (select invt_ref, sum(sqty) as later from bills where inv_date >= ? "
                                  "group by invt_ref) b on b.invt_ref = i.code where i.vdate < ? group by m.man",
                                  {next, next})
                              .empty())
                          throw std::runtime_error("no batch for the bank");
                  }});
    add_measured({"reports/bank_statement", Floor::select, 10, [](Db&, long) {
                      BankCriteria c;
                      c.as_on_text = env().summary.dt2.toString("dd/MM/yy");
                      c.percent_text = "12.5";
                      show(plan_bank_statement(c));
                  }});
}

}  // namespace tarvo::bench
