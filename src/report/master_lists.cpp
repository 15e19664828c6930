/*
 * Runs four list reports, each in one call: ask a question, get the printer ready, fill a
 * ReportRun and hand it to run_report. The answer sets layout and output together: yes sends the
 * draft layout to the printer, no shows the screen layout in a preview. Titles, selection and
 * window options are kept in the SharedState, so what is set here outlasts the call.
 */
#include "master_lists.h"

#include "printing.h"

namespace tarvo {

namespace {

const QString confirmation_title = "TARVO : CONFIRMATION";

// The city and manufacturer lists: printer and paper first, then the question.
ReportResult alphabetical_list(SharedState& state, const QString& base, const QString& title)
{
    // Drops what an earlier report left before ready_printer is given the state; the new title is
    // set once that returns.
    state.rpt_path.clear();
    state.rpt_title.clear();
    ready_printer(state, false, set_paper_form_8x12);
    state.rpt_title = title;
    const bool draft =
        state.ask("Print to draft printer?", mb_yes_no + mb_default2, confirmation_title) == ans_yes;
    if (draft)
        tell_if_no_printer(state);

    ReportRun run;
    run.printer_ready = true;
    run.folder = "mas_rpts";
    run.base_name = base;
    run.screen_layout = !draft;
    run.output = draft ? ReportOutput::printer : ReportOutput::preview;
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 114;
    // The single quotes inside the title are part of the value: a formula holds an expression, so
    // hd1 must arrive as a quoted text and not as bare words.
    run.formulas = {{"co_name", "''"}, {"hd1", state.rpt_title}};
    return run_report(state, run);
}

}  // namespace

ReportResult print_city_list(SharedState& state)
{
    return alphabetical_list(state, "city_list", "'Alphabetical List Of Citys.'");
}

ReportResult print_manufacturer_list(SharedState& state)
{
    state.rpt_window_options.has_group_tree = false;
    return alphabetical_list(state, "man_list", "'Alphabetical List Of Manufacturers.'");
}

ReportResult print_ledger_group_list(SharedState& state)
{
    // Asked before ready_printer, unlike in the other lists, because the answer is passed on to
    // it.
    const bool draft =
        state.ask("Print to draft printer?", mb_yes_no + mb_default2, confirmation_title) == ans_yes;
    state.rpt_window_options.has_group_tree = false;
    state.rpt_title = "'Alphabetical List Of Ledger Groups.'";
    ready_printer(state, draft, set_paper_form_8x12);

    ReportRun run;
    run.printer_ready = true;
    run.folder = "mas_rpts";
    run.base_name = "led_grp_list";
    run.screen_layout = !draft;
    run.output = draft ? ReportOutput::printer : ReportOutput::preview;
    run.window_title = "ALL";
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 0;
    run.formulas = {{"co_name", "''"}, {"hd1", state.rpt_title}};
    return run_report(state, run);
}

ReportResult print_stock_by_tax(SharedState& state)
{
    ready_printer(state, false, set_paper_form_8x12);
    state.rpt_window_options.has_group_tree = false;
    state.rpt_path.clear();
    // The selection is filled again only when accounted_only is nonzero; without this an earlier
    // report's filter would reach run.selection.
    state.rpt_selection.clear();
    state.rpt_title = "'Stock Value Grouped By Tax.'";
    const int answer = state.ask("Print To Printer?", mb_yes_no_cancel, confirmation_title);
    if (answer == ans_cancel)
        return ReportResult{};  // the group tree stays off until a report sets it
    if (answer == ans_yes)
        tell_if_no_printer(state);

    // In the accounted-only view stock reports count only accounted rows.
    if (state.accounted_only != 0)
        state.rpt_selection = "{inventory.un_act}=0";

    ReportRun run;
    run.printer_ready = true;
    run.folder = "stk_rpts";
    run.base_name = "cstk_man_tax";
    // Cancel has already returned, so any answer but yes means the preview.
    run.screen_layout = answer != ans_yes;
    run.output = answer == ans_yes ? ReportOutput::printer : ReportOutput::preview;
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 114;
    run.formulas = {{"co_name", "''"}, {"hd1", state.rpt_title}};
    run.selection = state.rpt_selection;
    // The result is held back so that the group tree can be switched on again after the run,
    // whatever its setting was before.
    ReportResult r = run_report(state, run);
    state.rpt_window_options.has_group_tree = true;
    return r;
}

}  // namespace tarvo
