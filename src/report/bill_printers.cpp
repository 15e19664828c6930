#include "bill_printers.h"

#include "printing.h"
#include "core/db.h"
#include "core/shared_state.h"
#include "report/formula.h"

namespace tarvo {

namespace {

struct BillKind {
    const char* base;          // template base name under invoices/
    bool by_format;            // the three bills choose their layout by bill_format
    const char* number_field;  // selection before the number
    QRect window;              // preview place and size
    bool always_printer;
    bool knows_8x3;  // the credit note's printer knows only 8 x 4 and 8 x 6
};

const BillKind cash_bill{"cash_bill", true, "{bills.cash_no}=", QRect(0, 0, 1078, 724), false, true};
const BillKind counter_bill{"counter_bill", true, "{bills.counter_no}=", QRect(0, 0, 1078, 724), false, true};
const BillKind credit_bill{"credit_bill", true, "{bills.credit_no}=", QRect(0, 0, 1078, 724), true, true};
const BillKind debit_note{"debit_note", false, "{bills.debit_no}=", QRect(0, 0, 800, 600), false, true};
const BillKind cr_note{
    "cr_note", false, "{inventory.op}=2 and {inventory.cr_note_no}=", QRect(0, 0, 1078, 724), false, false};

void put_bill_paper(SharedState& state, bool knows_8x3)
{
    // The comparison is exact; any other value leaves the form as the last job left it.
    const QString& p = state.cust_opt_rec.cash_paper;
    if (p == "eight_by_four")
        set_paper_form_8x4(state);
    else if (p == "eight_by_six")
        set_paper_form_8x6(state);
    else if (p == "eight_by_three" && knows_8x3)
        set_paper_form_8x3(state);
}

// A range of bills always opens a preview of its own place and zoom, on
// 8.5 x 4 inch paper unless `cash_paper` names another.
ReportResult print_bill(SharedState& state, const BillKind& kind, const QString& selection, bool range = false)
{
    const bool preview = range || (!kind.always_printer && preview_mode_checked());
    ready_printer(state, !preview, [&kind, range](SharedState& s) {
        if (range)
            set_paper_form_8x4(s);
        put_bill_paper(s, kind.knows_8x3);
    });

    ReportRun run;
    run.printer_ready = true;
    QString name = kind.base;
    if (kind.by_format) {
        const int f = state.cust_opt_rec.bill_format;
        if (f < 1 || f > 4) {
            // Without a layout nothing could print; say so rather than print nothing.
            ReportResult r;
            r.error = bill_format_missing_text;
            state.ask(r.error, mb_ok + mb_critical, "TARVO : REGRET");
            return r;
        }
        if (f > 1)
            name += QString::number(f);
    }
    run.template_name = "invoices/" + name + ".rpt";
    run.output = preview ? ReportOutput::preview : ReportOutput::printer;
    run.window = range ? QRect(0, 0, 1024, 740) : kind.window;
    run.zoom = range ? 114 : 0;
    run.selection = selection;
    return run_report(state, run);
}

// One document, chosen by its number.
ReportResult print_one(SharedState& state, const BillKind& kind, long number)
{
    return print_bill(state, kind, kind.number_field + report::formula_number(number));
}

}  // namespace

ReportResult print_cash_bill_range(SharedState& state, long from, long to)
{
    return print_bill(state, cash_bill,
                      "{bills.cash_no}>=" + report::formula_number(from) + " and {bills.cash_no}<=" +
                          report::formula_number(to),
                      true);
}

ReportResult print_cash_bill(SharedState& state, long cash_no)
{
    // The template takes the credit note saved with the bill off its
    // payable (bill_credit_notes), alone or in a range alike.
    return print_one(state, cash_bill, cash_no);
}

ReportResult print_counter_bill(SharedState& state, long counter_no)
{
    return print_one(state, counter_bill, counter_no);
}

ReportResult print_credit_bill(SharedState& state, long credit_no)
{
    return print_one(state, credit_bill, credit_no);
}

ReportResult print_debit_note(SharedState& state, long debit_no)
{
    return print_one(state, debit_note, debit_no);
}

ReportResult print_cr_note(SharedState& state, long cr_note_no)
{
    return print_one(state, cr_note, cr_note_no);
}

}  // namespace tarvo
