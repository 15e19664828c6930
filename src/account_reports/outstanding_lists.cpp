/*
 * Turns the choices for a list of open bills into a report plan and runs it. Each planner first
 * clears the shared report state, then checks the typed text and writes the heading and selection
 * both into that state and into the run. A refused plan returns before its run is filled, so look
 * at the refusal before printing.
 */
#include "outstanding_lists.h"

#include "core/dates.h"
#include "core/db.h"
#include "report/formula.h"
#include "report/printing.h"

namespace tarvo::account_reports {

namespace {

const QString open_rows = "({outstandings.adj_no}=0)";

// Whatever the display mode, the lists open in a preview.
ReportRun list_run(const QString& base_name, Display display)
{
    ReportRun run;
    run.folder = "acc_rpts";
    run.base_name = base_name;
    set_output(run, display, 114);
    // Set after set_output, so that the preview stands whatever that call chose.
    run.output = ReportOutput::preview;
    return run;
}

Refusal invalid_date(const QString& box)
{
    return Refusal{"INVALID DATE", invalid_title, mb_information, box};
}

}  // namespace

std::vector<AccountEntry> party_accounts(Db& db)
{
    std::vector<AccountEntry> out;
    // The inner join leaves out an account whose type names no group. Rows are ordered by the
    // stored names, before they are put in capitals, and the code settles equal names.
    for (Recordset rs =
             db.open_query("select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                           "where g.parent in (23, 24) order by a.name, a.code");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("name").toUpper(), long(rs.integer("code"))});
    return out;
}

ListPlan plan_payables(SharedState& state, const PayablesRequest& r)
{
    ListPlan plan;
    clear_report_state(state);
    const QString& text = r.by_due_date ? r.due_text : r.bill_text;
    const QDate day = parse_short_date(text);
    if (!day.isValid()) {
        plan.refusal = invalid_date(r.by_due_date ? "tex1" : "tex2");
        return plan;
    }
    // The bound is the day after the typed one, tested with "<": for 31 March it is 1 April, so a
    // bill dated on the 31st with a time of day still counts.
    state.rpt_date_from = fmt_formula_date(day.addDays(1));
    const QString column = r.by_due_date ? "{outstandings.due_dt}" : "{outstandings.bill_dt}";
    state.rpt_selection = "({outstandings.ori_cr_amt}>0) and " + open_rows + " and (" + column + "<" +
                          report::formula_date(day.addDays(1)) + ")";
    if (!r.party_wise)
        plan.heading =
            r.by_due_date
                ? "List Of Payable Bills Due On Or Before " + text + " Grouped By Ledger A/c Type."
                : "List Of Bills Payable, Billed On Or Before " + text + " Grouped By Ledger A/c Type.";
    else
        // The party-wise heading names the date of the option checked.
        plan.heading = "List Of Payable Bills Due On / Before " + text +
                       " Grouped By Ledger A/c ( With Billwise Payment Details ).";
    state.rpt_title = report::formula_text(plan.heading);
    // A row needs cr_amt as well as ori_cr_amt above 0, so one whose cr_amt is 0 is not listed.
    state.rpt_selection += " and ({outstandings.cr_amt}>0) and " + open_rows;

    plan.run = list_run(r.party_wise ? "payable_party" : "payable_group", r.display);
    plan.run.screen_layout = false;
    plan.run.option_suffix = r.display == Display::screen ? "_S" : "";
    plan.run.paper = set_paper_form_8x4;
    plan.run.formulas = {{"hd1", state.rpt_title}};
    plan.run.selection = state.rpt_selection;
    return plan;
}

ListPlan plan_receivables(SharedState& state, const ReceivablesRequest& r)
{
    ListPlan plan;
    clear_report_state(state);
    // Stays empty when neither option is chosen, and the selection then asks only for open rows
    // with dr_amt above 0. The days option replaces a bill date condition, it does not add to it.
    QString condition;
    if (r.by_bill_date) {
        const QDate day = parse_short_date(r.bill_text);
        if (!day.isValid()) {
            plan.refusal = invalid_date("tex2");
            return plan;
        }
        state.rpt_date_from = fmt_formula_date(day.addDays(1));
        condition = "{outstandings.bill_dt}<" + report::formula_date(day.addDays(1));
        plan.heading =
            r.party_wise
                ? "List Of Receivables, Grouped By Ledger A/c,  Billed On Or Before " + r.bill_text + "."
                : "List Of Receivables, Grouped By Ledger A/c Type, Which Were Billed On Or Before " +
                      r.bill_text + ".";
    }
    if (r.by_days) {
        // A number of days, as the box reads it; text that is no number counts 0.
        bool ok = false;
        // With 30 typed, a bill 30 days past due stays out and one of 31 days is in. CurrentDate
        // is taken when the report runs, not here.
        const long long days = r.days_text.trimmed().toLongLong(&ok);
        if (ok && days < 0) {
            plan.refusal = Refusal{QString(), QString(), 0, "Text1"};
            return plan;
        }
        condition =
            "DateDiff(\"d\",{outstandings.due_dt},CurrentDate)>" + report::formula_number(ok ? days : 0);
    }
    state.rpt_title = r.by_bill_date ? report::formula_text(plan.heading) : QString();
    state.rpt_selection = condition.isEmpty() ? "({outstandings.dr_amt}>0) and " + open_rows
                                              : condition + " and ({outstandings.dr_amt}>0) and " + open_rows;

    plan.run = list_run(r.party_wise ? "receivable_party" : "receivable_group", r.display);
    plan.run.screen_layout = false;
    // The two parts add up: a summary on screen gives "_sum_S", a billwise list on another display
    // an empty suffix.
    plan.run.option_suffix = QString(r.summary ? "_sum" : "") + (r.display == Display::screen ? "_S" : "");
    plan.run.paper = r.party_wise ? set_paper_form_8x4 : set_paper_form_8x12;
    plan.run.formulas = {{"hd1", r.by_bill_date ? state.rpt_title : report::formula_text(QString())}};
    plan.run.selection = state.rpt_selection;
    return plan;
}

ReportResult print_outstanding_list(SharedState& state, const ListPlan& plan)
{
    // Set for each run because the option lives in the shared state, where other reports switch it
    // off.
    state.rpt_window_options.has_group_tree = true;
    return run_report(state, plan.run);
}

}  // namespace tarvo::account_reports
