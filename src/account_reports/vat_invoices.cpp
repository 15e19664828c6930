/*
 * Builds the title, selection and template name of one register for a period, then runs the
 * report. A row of the table of kinds gives the fixed parts, the dates and the accounted-only flag
 * the rest. A refused plan returns with its run unfilled, so the refusal must be looked at before
 * printing.
 */
#include "vat_invoices.h"

#include "core/dates.h"
#include "report/formula.h"
#include "report/printing.h"

namespace tarvo::account_reports {

namespace {

// One kind of register: its titles and templates, the selection's first
// condition (the document's number, then the date column the period
// bounds) and what each view appends.
struct InvoiceKind {
    const char* billwise_title;
    const char* billwise_template;
    const char* daywise_title;
    const char* daywise_template;
    const char* number_condition;
    const char* date_field;
    // Both additions are appended after the closing bracket of the period condition, so each must
    // be empty or start with " and ".
    const char* accounted_addition;
    const char* addition;
};

// The rows keep the order of vat_invoice_kinds, since the request's index picks from both. Counter
// sales come last, so hiding them shifts no other index.
const InvoiceKind kinds[] = {
    {"Cash Sales Register, ", "sal_bil_sum_v", "Daywise Cash Sales Register, ", "sal_day_sum_v",
     "{bills.cash_no}>0", "{bills.inv_date}", " and {bills.cash_no}>0 and {inventory.un_act}=0",
     " and {bills.cash_no}>0"},
    {"Credit Sales Register, ", "sal_bil_sum_v", "Daywise Credit Sales Register, ", "sal_day_sum_v",
     "{bills.credit_no}>0", "{bills.inv_date}", " and {bills.credit_no}>0 and {inventory.un_act}=0",
     " and {bills.credit_no}>0"},
    {"Purchase Return Register, ", "deb_note_v", "Daywise Purchase Return Register, ", "deb_note_day_v",
     "{bills.debit_no}>0", "{bills.inv_date}", "", " and {bills.debit_no}>0"},
    {"Sales Return Register, ", "cr_note_v", "Daywise Sales Return Register, ", "cr_note_day_v",
     "{inventory.op}=2 and {inventory.cr_note_no}>0", "{inventory.vdate}", "",
     " and ({inventory.op}=2 and {Inventory.cr_note_no}>0)"},
    {"Counter Sales Register, ", "sal_bil_sum_v", "Daywise Counter Sales Register, ", "sal_day_sum_v",
     "{bills.counter_no}>0", "{bills.inv_date}", "", " and {bills.counter_no}>0"},
};

}  // namespace

bool counter_sales_hidden(const SharedState& state)
{
    return state.accounted_only == -1 || state.menu_reset == -1;
}

QStringList vat_invoice_kinds(bool counter_hidden)
{
    if (counter_hidden)
        return {"Cash sales", "Credit sales", "Purchase Returns", "Sales Returns"};
    return {"Cash Sales", "Credit Sales", "Purchase Returns", "Sales Returns", "Counter sales"};
}

VatInvoicePlan plan_vat_invoice_report(SharedState& state, const VatInvoiceRequest& r)
{
    VatInvoicePlan plan;
    clear_report_state(state);
    // The limit is the list as now offered, not the table: with counter sales hidden, index 4 is
    // refused although the table has a fifth row. The unset index -1 is refused too.
    if (r.kind < 0 || r.kind >= int(vat_invoice_kinds(counter_sales_hidden(state)).size())) {
        plan.refusal = Refusal{invalid_sale_type_text, invalid_selection_title, mb_information, "Combo_sal"};
        return plan;
    }
    const QDate from = parse_short_date(r.from_text);
    const QDate to = parse_short_date(r.to_text);
    // When both dates are bad, the From box is named. A From after To is not refused; its bounds
    // simply match no row.
    if (!from.isValid() || !to.isValid()) {
        plan.refusal = Refusal{"INVALID DATE", QString(), mb_ok, from.isValid() ? "tex2" : "tex1"};
        return plan;
    }
    // Credit sales for April in the accounted-only view select credit_no above 0 and inv_date from
    // 1 April to before 1 May, then add un_act 0.
    const InvoiceKind& k = kinds[r.kind];
    const bool accounted = state.accounted_only == -1;
    plan.title = QString(r.billwise ? k.billwise_title : k.daywise_title) + "From " + fmt_short_date(from) +
                 " To " + fmt_short_date(to);
    state.rpt_title = report::formula_text(plan.title);
    // The day after To bounds the period, so the To date counts in full.
    state.rpt_selection = QString("(%1 and %2>=%3 and %2<%4)")
                              .arg(k.number_condition, k.date_field, report::formula_date(from),
                                   report::formula_date(to.addDays(1))) +
                          (accounted ? k.accounted_addition : k.addition);

    plan.run.folder = "sal_rpts";
    // The three sale kinds share their templates, so only the title and the selection tell them
    // apart.
    plan.run.base_name = r.billwise ? k.billwise_template : k.daywise_template;
    set_output(plan.run, r.display, 114);
    plan.run.paper = set_paper_form_8x12;
    plan.run.formulas = {{"hd1", state.rpt_title}};
    plan.run.selection = state.rpt_selection;
    return plan;
}

ReportResult print_vat_invoice_report(SharedState& state, const VatInvoicePlan& plan)
{
    state.rpt_window_options.has_group_tree = false;
    // The result is held so that the shared option can be turned on again before returning.
    ReportResult r = run_report(state, plan.run);
    state.rpt_window_options.has_group_tree = true;
    return r;
}

}  // namespace tarvo::account_reports
