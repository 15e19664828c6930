/*
 * Turns the typed dates and the chosen party of a stock listing into a report run, and finds
 * purchase vouchers that the day book lacks. The two plan functions check the input and return
 * either a refusal or a full plan; they touch neither the database nor the shared state. A plan
 * without a refusal then goes to print_list, which copies its title, selection and group-tree flag
 * into SharedState and runs the report. The queries for parties and unaccounted bills stand apart
 * from that path and read the database directly.
 */
#include "stock_lists.h"

#include "core/dates.h"
#include "core/db.h"
#include "report/formula.h"
#include "report/printing.h"

namespace tarvo::credit_note_opening {

namespace {

// Looked up by position, so the rows must stay in the order of PartyListKind; a new kind needs its
// row at the same place.
const PartyListMember members[] = {
    {PartyListKind::delivery_notes, "Deli_N_list", "Delivery Notes - List", "DN_det", "DN_sum",
     "Detailed List Of Delivery Notes Of ", "Detailed List Of Delivery Notes Of All Suppliers",
     "Summary Of Delivery Notes Of ", "Summary Of Delivery Notes Of All Suppliers", false, true},
    {PartyListKind::credit_notes, "credit_N_list", "Credit Note Listing", "cr_note_det", "cr_note_sum",
     "Detailed List Of Credit Notes Of ", "Detailed List Of Credit Notes Of All Customers",
     "Summary Of Credit Notes Of ", "Summary Of Credit Notes Of All Customers", true, true},
    {PartyListKind::debit_notes, "Debit_N_list", "Debit Note  Listing", "Debit_note_det", "Debit_note_sum",
     "Detailed List Of Debit Notes Of ", "List Of Debit Notes ( Detailed )",
     "List Of Debit Notes ( Summary ) Of ", "List Of Debit Notes ( Summary )", false, false},
};

const QString invalid_title = "TARVO : INVALID DATA";

// Leaves the run at its defaults, so a caller must look at refusal before using anything else in
// the plan.
ListPlan refuse(const QString& text, ListMessage::Field field)
{
    ListPlan plan;
    plan.refusal = ListMessage{text, invalid_title, field};
    return plan;
}

// Both draft_preview and screen go to the preview; only draft_print reaches the printer. Callers
// still have to set the template, formulas and selection.
ReportRun list_run(ListDisplay display)
{
    ReportRun run;
    run.folder = "stk_rpts";
    run.printer_ready = true;
    run.output = display == ListDisplay::draft_print ? ReportOutput::printer : ReportOutput::preview;
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 114;
    return run;
}

}  // namespace

const PartyListMember& party_list_member(PartyListKind kind)
{
    return members[static_cast<int>(kind)];
}

std::vector<stock_in::ListEntry> list_parties(Db& db, PartyListKind kind)
{
    // Delivery and debit notes share the supplier list; only credit notes are listed by customer.
    if (kind != PartyListKind::credit_notes)
        return stock_in::list_suppliers(db);
    std::vector<stock_in::ListEntry> out;
    // Names are trimmed before distinct, so "RAM" and "RAM " give one entry. Code 0 is a filler,
    // as these parties are later matched by name.
    for (Recordset rs = db.open_query(
             "select distinct trim(cust_name) as name from inventory where cr_note_no > 0 order by 1");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), 0});
    return out;
}

ListPlan plan_party_list(const PartyListRequest& r)
{
    if (!r.party_chosen)
        return refuse("INVALID SELECTION.", ListMessage::Field::party);
    const QDate from = parse_short_date(r.from_text);
    if (!from.isValid())
        return refuse("INVALID DATE.", ListMessage::Field::from);
    const QDate to = parse_short_date(r.to_text);
    if (!to.isValid())
        return refuse("INVALID DATE.", ListMessage::Field::to);

    const PartyListMember& m = party_list_member(r.kind);
    // Debit notes are selected from bills by invoice date, the other two kinds from inventory by
    // vdate.
    const QString date_field =
        r.kind == PartyListKind::debit_notes ? "{bills.inv_date}" : "{inventory.vdate}";
    QString selection = "(" + date_field + ">=" + report::formula_date(from) + " and " + date_field +
                        "<=" + report::formula_date(to) + ")";
    // Delivery and credit notes lie in the same table, so op is what keeps one kind out of the
    // other's list.
    switch (r.kind) {
        case PartyListKind::delivery_notes:
            selection += " and {inventory.op}=4";
            break;
        case PartyListKind::credit_notes:
            selection += " and {inventory.op}=2";
            break;
        case PartyListKind::debit_notes:
            selection += " and {bills.debit_no}>0";
            break;
    }

    ListPlan plan;
    // A list of one party never shows the tree, and debit notes don't show it even for all.
    plan.group_tree = m.tree_for_all && r.all;
    const QString range = " From " + r.from_text + " To " + r.to_text;
    if (r.all) {
        // For all delivery notes in detail this gives "Detailed List Of Delivery Notes Of All
        // Suppliers From 01/04/24 To 30/04/24", with the dates as typed.
        plan.heading = QString(r.detailed ? m.detailed_all : m.summary_all) + range;
    } else {
        const QString name = r.party.text.trimmed();
        plan.heading = QString(r.detailed ? m.detailed_one : m.summary_one) + name + range;
        switch (r.kind) {
            case PartyListKind::delivery_notes:
                selection += " and {inventory.supcode}=" + report::formula_number(r.party.code);
                break;
            case PartyListKind::credit_notes:
                // The field is trimmed in the formula because the chosen name is trimmed too;
                // padded names in the table would otherwise not match.
                selection += " and Trim({inventory.cust_name})=" + report::formula_text(name);
                break;
            case PartyListKind::debit_notes:
                // The debit note keeps its supplier's code as text.
                selection += " and {bills.cuscode}=" + report::formula_text(QString::number(r.party.code));
                break;
        }
    }

    plan.run = list_run(r.display);
    plan.run.base_name = r.detailed ? m.detailed_template : m.summary_template;
    plan.run.screen_layout = r.display == ListDisplay::screen;
    if (plan.run.screen_layout)
        plan.run.zoom = 100;
    plan.run.formulas = {{"hd1", report::formula_text(plan.heading)}};
    plan.run.selection = selection;
    return plan;
}

ListPlan plan_purchase_list(const PurchaseListRequest& r, const QDate& fin_yr_start, const QDate& fin_yr_end)
{
    QDate dates[2];
    const QString* texts[2] = {&r.from_text, &r.to_text};
    const ListMessage::Field fields[2] = {ListMessage::Field::from, ListMessage::Field::to};
    // From is checked completely before To, so with two bad dates the focus goes to From.
    for (int i = 0; i < 2; ++i) {
        dates[i] = parse_short_date(*texts[i]);
        if (!dates[i].isValid())
            return refuse("INVALID DATE", fields[i]);
        // Both ends of the financial year are accepted.
        if (dates[i] < fin_yr_start || dates[i] > fin_yr_end)
            return refuse("INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.", fields[i]);
    }
    ListPlan plan;
    plan.group_tree = true;
    plan.heading =
        "Supplierwise Purchase Entries With Input Date Between " + r.from_text + " And " + r.to_text + ".";
    plan.run = list_run(r.display);
    plan.run.base_name = "all_prod_pur";
    plan.run.formulas = {{"hd1", report::formula_text(plan.heading)}};
    // The upper bound is the day after To, exclusive: To 30/04/24 becomes below 01/05/24, which
    // keeps entries of the last day even if they carry a time.
    plan.run.selection = "{inventory.op}=3 and {inventory.vdate}>=" + report::formula_date(dates[0]) +
                         " and {inventory.vdate}<" + report::formula_date(dates[1].addDays(1));
    return plan;
}

// Needs a plan that wasn't refused, since it reads the first formula.
ReportResult print_list(SharedState& state, const ListPlan& plan)
{
    ready_printer(state, plan.run.output == ReportOutput::printer, set_paper_form_8x12);
    state.rpt_title = plan.run.formulas.front().second;
    state.rpt_selection = plan.run.selection;
    state.rpt_window_options.has_group_tree = plan.group_tree;
    ReportResult result = run_report(state, plan.run);
    // The flag lives in the shared state, so it is set back for the next report.
    state.rpt_window_options.has_group_tree = true;
    return result;
}

std::vector<UnaccountedBill> unaccounted_purchases(Db& db)
{
    // One row per supplier, voucher and bill: a voucher's lines may differ in
    // input date, and drafts all carry voucher 0, so two bills of one
    // supplier typed and not yet saved are told apart by their bills.
    std::vector<UnaccountedBill> out;
    // The left join keeps suppliers without a ledger account, with an empty name.
    for (Recordset rs = db.open_query(
             "select upper(coalesce(a.name, '')) as name, i.pur_bill_no as pb, min(i.pur_bill_dt) as bd, "
             "min(i.vdate) as vd from inventory i left join ledger_acts a on a.code = i.supcode "
             "where i.op = 3 and i.supcode > 0 "
             "and not exists (select 1 from daybok d where d.vno = i.vno) "
             "group by i.supcode, i.vno, i.pur_bill_no, a.name "
             "order by i.supcode, min(i.pur_bill_dt), min(i.vdate), i.vno, i.pur_bill_no");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), rs.text("pb"), rs["bd"].toDate(), rs["vd"].toDate()});
    return out;
}

// Uses the same conditions as unaccounted_purchases, so a change to one must be made in the other.
bool has_unaccounted_purchases(Db& db)
{
    // The year's lines collapse to their vouchers before the day book is
    // asked: a posted year probes each voucher once, not each line.
    return db
        .scalar(
            "select exists (select 1 from (select distinct vno from inventory "
            "where op = 3 and supcode > 0) v "
            "where not exists (select 1 from daybok d where d.vno = v.vno))")
        .toBool();
}

}  // namespace tarvo::credit_note_opening
