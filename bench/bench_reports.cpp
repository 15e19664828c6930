// The stock reports on the generated year, SHOW's logic to the laid-out
// document (the preview opener replaced, so no window is drawn): the
// current stock (Alphabetical, batches, landed cost), the stock as on the
// middle and the end of the year and the bank's statement (each filling
// its work table first), and the expired stock.
// Goal: the median within 1 s, the fill included.
#include "bench_suites.h"
#include "measure.h"
#include "report/report.h"
#include "stock_reports/stock_runs.h"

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

}  // namespace

void register_reports()
{
    add_measured({"reports/stock_current", Floor::select, 10, [](Db&, long) {
                      StockCriteria c;
                      c.basis = ValueBasis::landed_cost;
                      show(plan_current_stock(c, false));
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
    add_measured({"reports/bank_statement", Floor::select, 10, [](Db&, long) {
                      BankCriteria c;
                      c.as_on_text = env().summary.dt2.toString("dd/MM/yy");
                      c.percent_text = "12.5";
                      show(plan_bank_statement(c));
                  }});
}

}  // namespace tarvo::bench
