#include "voucher_print.h"

#include "report/formula.h"

namespace tarvo::vouchers {

ReportRun voucher_print_run(const PrintChoice& print, long vno)
{
    ReportRun run;
    run.template_name = print.template_name;
    if (print.paper)
        run.paper = print.paper;
    run.output = ReportOutput::preview;
    run.window = print.window;
    run.zoom = print.zoom;
    run.selection = "{daybok.vno}=" + report::formula_number(vno);
    return run;
}

ReportResult print_voucher(SharedState& state, const PrintChoice& print, long vno)
{
    if (vno == 0 || print.empty())
        return {};
    // The voucher's preview shows no group tree; the options other reports
    // find stay as they were.
    const RptWindowOptions kept = state.rpt_window_options;
    state.rpt_window_options.has_group_tree = false;
    ReportResult r = run_report(state, voucher_print_run(print, vno));
    state.rpt_window_options = kept;
    return r;
}

}  // namespace tarvo::vouchers
