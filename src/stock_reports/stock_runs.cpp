#include "stock_runs.h"

#include "core/dates.h"
#include "core/saved_lines.h"
#include "core/stock_figures.h"
#include "core/work_tables.h"

#include <functional>

namespace tarvo::stock_reports {

namespace {

// A fill of more rows than this is analysed before the report reads it, so
// that its join with the masters is planned on the table's real size. Only
// the columns the reports join on are counted (`joined`): the others'
// counts cost as much as the fill itself (the bank's statement of the
// year: some 60 ms of analysing after 50 to 80 ms of filling) and no plan
// reads them.
constexpr int analyse_above_rows = 500;

// `insert` makes the fill's statement on the fill's own connection, in its
// transaction, so that a question it asks fails as the fill does.
FillResult fill_work_table(Db& db, const QString& table, const QString& joined,
                           const std::function<QString(Db&)>& insert, const QVariantList& params)
{
    bool dropped = false;
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        dropped = false;
        drop_private_work_table(d, table);
        dropped = true;
        recreate_work_table(d, table);
        if (d.run_sql(insert(d), params) > analyse_above_rows)
            d.run_sql("analyze pg_temp." + table + " (" + joined + ")");
    });
    if (tx.ok)
        return FillResult::filled;
    if (is_numeric_overflow(tx.sqlstate))
        return FillResult::amount_too_large;
    return dropped ? FillResult::fill_failed : FillResult::drop_failed;
}

}  // namespace

FillResult fill_stock_as_on(Db& db, const QDate& as_on)
{
    // The rows the final accounts value as the closing stock (its stock in
    // hand), every stock type listed; only the batches with units on the
    // day, which alone the lists print ({stk_rpt.sqty} > 0): a batch sold
    // out before the day is no row, so the table grows with the stock
    // held, not with every batch the year bought (at four times the year a
    // third of the rows at its end, which overflowed the connection's
    // buffers for its own tables to disk).
    return fill_work_table(
        db, "stk_rpt", "mcode, supcode",
        [as_on](Db& d) {
            return "insert into pg_temp.stk_rpt "
                   "(mcode, exp_dt, p_rate, sqty, supcode, batch, mrp_in, l_cost_tax, l_cost_no_tax, s_rate) "
                   "select s.mcode, s.exp_dt, s.p_rate, s.sqty, s.supcode, s.batch, s.mrp_in, s.l_cost_tax, "
                   "s.l_cost_no_tax, s.s_rate from (" +
                   stock_as_on_rows(later_units_way(d, as_on)) + ") s where s.sqty > 0";
        },
        stock_as_on_params(as_on));
}

FillResult fill_bank_statement(Db& db, const QDate& as_on, double percent)
{
    const QDate next = as_on.addDays(1);
    return fill_work_table(
        db, "bnk_stk_rpt", "mcode",
        [as_on](Db& d) {
            const LaterUnits way = later_units_way(d, as_on);
            return "insert into pg_temp.bnk_stk_rpt (mcode, sqty, l_cost_no_tax) "
                   "select i.mcode, coalesce(i.a_sqty, 0) + " +
                   later_units(way) + ", i.l_cost_no_tax * (1 + 0.01 * cast(? as numeric)) from inventory i " +
                   units_taken_back(way) + "where i.vdate < ?";
        },
        {QString::number(percent, 'g', 15), next, next, next});
}

FillResult make_not_sold_view(Db& db, const QDate& since)
{
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        d.scalar("select set_config('tarvo.not_sold_since', ?, false)", {fmt_sql_date(since)});
        d.run_sql(
            "create or replace temporary view test as select inventory.mcode, a_sqty, pur_bill_dt, pur_bill_no, "
            "inventory.batch, inventory.exp_dt, inventory.l_cost_tax, inventory.l_cost_no_tax, inventory.mrp_in, "
            "inventory.rate, supcode, inv_date from inventory join bills on inventory.mcode = bills.mcode "
            "where bills.inv_date >= current_setting('tarvo.not_sold_since')::date and " +
            saved_bill_line("bills"));
    });
    return tx.ok ? FillResult::filled : FillResult::fill_failed;
}

ReportResult show_stock_report(SharedState& state, const StockPlan& plan)
{
    if (plan.refusal) {
        if (!plan.refusal->text.isEmpty())
            state.ask(plan.refusal->text, plan.refusal->style, plan.refusal->title);
        ReportResult none;
        none.error = plan.refusal->text;
        return none;
    }
    const WorkTable table = plan.work_table;
    const QDate as_on = plan.as_on;
    const double percent = plan.percent;
    // The plan's own work table, made from its own day (and rise): at SHOW
    // and again at each refresh of its preview.
    const auto fill = [table, as_on, percent](Db& db) {
        return table == WorkTable::stock_as_on     ? fill_stock_as_on(db, as_on)
               : table == WorkTable::not_sold_view ? make_not_sold_view(db, as_on)
                                                   : fill_bank_statement(db, as_on, percent);
    };
    if (plan.work_table != WorkTable::none) {
        const FillResult f = fill(state.conn);
        if (f == FillResult::amount_too_large) {
            ReportResult none;
            none.error = amount_too_large_text;
            state.ask(none.error, mb_information, amount_too_large_title);
            return none;
        }
        if (f != FillResult::filled) {
            ReportResult none;
            // The view's failure is told as the drop rule tells a work
            // table that cannot be made again.
            const bool drop_rule = f == FillResult::drop_failed || plan.work_table == WorkTable::not_sold_view;
            if (drop_rule)
                none.error = "NETWORK BUSY. TRY AGAIN LATER";
            else
                none.error = plan.work_table == WorkTable::stock_as_on ? "NETWORK BUSY. PLEASE TRY AGAIN LATER."
                                                                       : "NETWORK BUSY. TRY AGAIN.";
            if (drop_rule)
                state.ask(none.error, mb_information, "TARVO : NETWORK MESSAGES");
            else
                state.ask(none.error, mb_critical, "TARVO : INFORMATION");
            return none;
        }
    }
    state.rpt_window_options.has_group_tree = plan.group_tree;
    if (plan.print_setup)
        state.rpt_window_options.has_print_setup = true;
    if (plan.refresh_off_for_job)
        state.rpt_window_options.has_refresh = false;
    ReportResult r;
    if (plan.work_table == WorkTable::none) {
        r = run_report(state, plan.run);
    } else {
        // The preview's refresh makes this plan's work table again before it
        // reads it, so a later SHOW's rows (another day) never come into it.
        const PreviewOpener outer = set_preview_opener({});
        const auto own_refresh = [outer, fill](SharedState& s, const PreviewRequest& req) {
            PreviewRequest own = req;
            if (own.refresh)
                own.refresh = [&s, fill, again = req.refresh]() -> std::shared_ptr<const report::Document> {
                    if (fill(s.conn) != FillResult::filled) {
                        s.ask("NETWORK BUSY. TRY AGAIN LATER", mb_information, "TARVO : NETWORK MESSAGES");
                        return nullptr;
                    }
                    return again();
                };
            return outer(s, own);
        };
        set_preview_opener(outer ? PreviewOpener(own_refresh) : PreviewOpener());
        try {
            r = run_report(state, plan.run);
        } catch (...) {
            set_preview_opener(outer);
            throw;
        }
        set_preview_opener(outer);
    }
    if (plan.refresh_after)
        state.rpt_window_options.has_refresh = true;
    if (plan.tree_on_after)
        state.rpt_window_options.has_group_tree = true;
    return r;
}

}  // namespace tarvo::stock_reports
