/*
 * Turns one MasterListPrint into a report run: it readies the printer with the chosen paper form,
 * copies heading, selection and group tree into the shared state, then fills a ReportRun and
 * returns the result of run_report.
 */
#include "list_printing.h"

#include "report/printing.h"

namespace tarvo::masters {

ReportResult print_master_list(SharedState& state, const MasterListPrint& p)
{
    const bool screen = p.mode == ListDisplay::screen;
    ready_printer(state, p.mode == ListDisplay::draft_print, [&p, screen](SharedState& s) {
        if (p.paper == ListPaper::six_by_twelve)
            set_paper_form_6x12(s);
        else
            set_paper_form_8x12(s);
        if (screen && p.screen_on_a4)
            set_paper_form_a4(s);
    });
    state.rpt_title = p.heading;
    state.rpt_selection = p.selection;
    state.rpt_window_options.has_group_tree = p.group_tree;

    ReportRun run;
    // ready_printer has already run above, with the paper form chosen there.
    run.printer_ready = true;
    run.folder = p.folder;
    run.base_name = p.base_name;
    run.screen_layout = screen;
    // Both the screen layout and the draft preview open a preview; they differ in screen_layout.
    run.output = p.mode == ListDisplay::draft_print ? ReportOutput::printer : ReportOutput::preview;
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 114;
    run.formulas = {{"co_name", "''"}, {"hd1", p.heading}};
    run.selection = p.selection;
    return run_report(state, run);
}

}  // namespace tarvo::masters
