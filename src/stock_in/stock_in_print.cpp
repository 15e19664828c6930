/*
 * Prints a stock-in entry by running a report template over its inventory lines. print_stock_entry
 * decides the route: a credit note goes to the bill printers, while other entries pass through
 * three steps on the shared connection. Day-book postings, where the member has them, are read
 * once and turned into named formula texts; the line amounts are computed into the work table
 * pur_prt; then the report runs with both in place. The table must therefore be filled before
 * run_report, and a failure in filling it ends the print with an error result.
 */
#include "stock_in_print.h"

#include "class_totals.h"
#include "core/db.h"
#include "core/shared_state.h"
#include "core/work_tables.h"
#include "line_amounts.h"
#include "core/money.h"
#include "report/bill_printers.h"
#include "report/printing.h"
#include "report/formula.h"

#include <QDate>
#include <functional>

namespace tarvo::stock_in {

namespace {

// One day-book row of the printed voucher, as the formulas read it.
struct PostingRow {
    QString v_type;
    // The account the row debits; payact is the one it credits. A purchase has the supplier in
    // payact, a return has him in recact.
    long recact = 0;
    long payact = 0;
    Money amount;
    Money mrp_tot_4;
    Money mrp_tot_12;
    QDate due_dt;
    QDate lr_date;
    QString lr_no;
    // 0 prints 'YES' in crp_account, other values 'NO'.
    int unact = 0;
    // Used only for "DN" rows, where it supplies the return's note number.
    QString pur_bill_no;
};

// Reads the purchase and return rows together, in code order, so that first_row settles on the
// lowest code when several rows match. A voucher without postings gives an empty list.
std::vector<PostingRow> read_postings(Db& db, long vno)
{
    std::vector<PostingRow> rows;
    Recordset rs = db.open_query(
        "select v_type, recact, payact, amount, mrp_tot_4, mrp_tot_12, due_dt, lr_date, lr_no, unact, "
        "pur_bill_no from daybok where vno = ? and v_type in ('PR', 'DN') order by code",
        {qlonglong(vno)});
    for (; !rs.eof(); rs.move_next()) {
        PostingRow r;
        r.v_type = rs.text("v_type");
        r.recact = rs.integer("recact");
        r.payact = rs.integer("payact");
        r.amount = Money::from_variant(rs["amount"]);
        r.mrp_tot_4 = Money::from_variant(rs["mrp_tot_4"]);
        r.mrp_tot_12 = Money::from_variant(rs["mrp_tot_12"]);
        r.due_dt = rs["due_dt"].toDate();
        r.lr_date = rs["lr_date"].toDate();
        r.lr_no = rs.text("lr_no");
        r.unact = static_cast<int>(rs.integer("unact"));
        r.pur_bill_no = rs.text("pur_bill_no");
        rows.push_back(r);
    }
    return rows;
}

QString amount_text(Money m)
{
    return m.fmt2();
}

// Formulas set again replace the earlier text: the last one set stands.
class FormulaSet {
public:
    void set(const QString& name, const QString& text)
    {
        for (auto& f : list_)
            if (f.first == name) {
                f.second = text;
                return;
            }
        list_.emplace_back(name, text);
    }
    void set_date(const QString& name, const QDate& d)
    {
        // A row without the date leaves the template's own text.
        if (d.isValid())
            set(name, report::formula_date(d));
    }
    // Moves the list out, so call it once, after the last formula is set.
    Formulas take() { return std::move(list_); }

private:
    Formulas list_;
};

using RowTest = std::function<bool(const PostingRow&)>;

// The result points into `rows`, so the vector must outlive it unchanged. Null means no row
// matched, which callers must check.
const PostingRow* first_row(const std::vector<PostingRow>& rows, const QString& v_type, const RowTest& test)
{
    for (const PostingRow& r : rows)
        if (r.v_type == v_type && test(r))
            return &r;
    return nullptr;
}

RowTest recact_is(long a)
{
    return [a](const PostingRow& r) { return r.recact == a; };
}
RowTest payact_is(long a)
{
    return [a](const PostingRow& r) { return r.payact == a; };
}

// The purchase voucher's rows, one per class account, in printing order.
struct VoucherRow {
    // Tested only on rows whose v_type already matches.
    RowTest test;
    const char* amount_formula;
    // Prints the amount with its sign turned, for a posting on the opposite side of the same
    // account.
    bool negated;
    // Null when the class prints no MRP total; `mrp` is then null too and must not be followed, so
    // set both or neither.
    const char* mrp_formula;
    Money PostingRow::*mrp;
};

// Finds the supplier's posting against an account above 100, which keeps the class accounts of the
// tables (16 to 26) out. With supplier 540, a row debiting 312 and crediting 540 matches when
// supplier_debited is false; the reverse row matches when it is true.
const PostingRow* addition_or_deduction(const std::vector<PostingRow>& rows, const QString& v_type,
                                        long supplier, bool supplier_debited)
{
    return first_row(rows, v_type, [supplier, supplier_debited](const PostingRow& r) {
        return supplier_debited ? (r.recact == supplier && r.payact > 100)
                                : (r.payact == supplier && r.recact > 100);
    });
}

// An entry without an addition or deduction prints 0, unlike a class without a row, whose formula
// is not set at all.
QString amount_or_zero(const PostingRow* r)
{
    return r ? amount_text(r->amount) : QStringLiteral("0");
}

using RowFormulas = std::function<void(FormulaSet&, const PostingRow&)>;

// Sets each listed row's formulas from the first row of `v_type` that
// matches it, with `each_row` for the formulas every found row sets; then
// the addition and the deduction against the supplier.
template <std::size_t N>
void set_posting_formulas(FormulaSet& f, const std::vector<PostingRow>& rows, const QString& v_type,
                          const VoucherRow (&table)[N], const RowFormulas& each_row, long supplier,
                          const char* addition, const char* deduction, bool addition_debits_supplier)
{
    // Table order matters: where two entries share a formula name, or each_row sets the same name
    // again, the later match stands.
    for (const VoucherRow& v : table) {
        const PostingRow* r = first_row(rows, v_type, v.test);
        if (!r)
            continue;
        f.set(v.amount_formula, amount_text(v.negated ? -r->amount : r->amount));
        if (v.mrp_formula)
            f.set(v.mrp_formula, amount_text(r->*v.mrp));
        each_row(f, *r);
    }
    // One flag serves both lookups: the deduction is the posting on the side opposite to the
    // addition.
    f.set(addition, amount_or_zero(addition_or_deduction(rows, v_type, supplier, addition_debits_supplier)));
    f.set(deduction, amount_or_zero(addition_or_deduction(rows, v_type, supplier, !addition_debits_supplier)));
}

// The returns kept with the purchase ("DN"): the supplier is debited.
void set_return_formulas(FormulaSet& f, const std::vector<PostingRow>& rows, long supplier)
{
    // The last two entries share crp_rtn_round: a credit to 23 prints as it is, a debit with its
    // sign turned. On a return this is the reverse of the purchase voucher.
    const VoucherRow returns[] = {
        {payact_is(16), "crp_prtn_4", false, "crp_mrp_rtn_tot4", &PostingRow::mrp_tot_4},
        {payact_is(20), "crp_vrtn_4", false, nullptr, nullptr},
        {payact_is(17), "crp_prtn_12", false, nullptr, nullptr},
        {payact_is(21), "crp_vrtn_12", false, nullptr, nullptr},
        {payact_is(18), "crp_rtn_0", false, nullptr, nullptr},
        {payact_is(19), "crp_rtn_is", false, nullptr, nullptr},
        {payact_is(22), "crp_rtn_cst", false, nullptr, nullptr},
        {payact_is(26), "crp_rtn_novat", false, nullptr, nullptr},
        {payact_is(23), "crp_rtn_round", false, nullptr, nullptr},
        {recact_is(23), "crp_rtn_round", true, nullptr, nullptr},
    };
    set_posting_formulas(
        f, rows, "DN", returns,
        [](FormulaSet& g, const PostingRow& r) { g.set("crp_note_no", report::formula_text(r.pur_bill_no)); },
        supplier, "crp_rtn_add", "crp_rtn_deduct", true);
}

// The purchase voucher ("PR"): the supplier is credited.
void set_voucher_formulas(FormulaSet& f, const std::vector<PostingRow>& rows, long supplier)
{
    // Rounding can fall on either side of account 23: a debit of 0.40 prints as 0.40, a credit of
    // 0.40 as -0.40.
    const VoucherRow voucher[] = {
        {recact_is(16), "crp_pur_4", false, "crp_mrp_tot4", &PostingRow::mrp_tot_4},
        {recact_is(20), "crp_vat_4", false, nullptr, nullptr},
        {recact_is(17), "crp_pur_12", false, "crp_mrp_tot12", &PostingRow::mrp_tot_12},
        {recact_is(21), "crp_vat_12", false, nullptr, nullptr},
        {recact_is(18), "crp_pur_0", false, nullptr, nullptr},
        {recact_is(19), "crp_pur_is", false, nullptr, nullptr},
        {recact_is(22), "crp_cst", false, nullptr, nullptr},
        {recact_is(23), "crp_round", false, nullptr, nullptr},
        {payact_is(23), "crp_round", true, nullptr, nullptr},
    };
    set_posting_formulas(
        f, rows, "PR", voucher,
        [](FormulaSet& g, const PostingRow& r) {
            // These run for each class found, so the last valid date in table order stands, and a
            // class without one does not erase it. The LR number and account flag have no such
            // guard and come from the last class found.
            g.set_date("crp_due", r.due_dt);
            g.set_date("crp_lrdate", r.lr_date);
            g.set("crp_lrno", report::formula_text(r.lr_no));
            // The inner quotes belong to the text, making it a string literal in the formula.
            g.set("crp_account", r.unact == 0 ? QStringLiteral("'YES'") : QStringLiteral("'NO'"));
        },
        supplier, "crp_add", "crp_deduct", false);
}

}  // namespace

// Rebuilds pur_prt with one row per inventory line of the voucher and op: its computed total and
// its MRP value, placed under the low or the high tax class. Throws DbError when the transaction
// fails.
void fill_purchase_lines(Db& db, long vno, int op, int vat_scheme, bool four_is_low)
{
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& t) {
        recreate_work_table(t, "pur_prt");
        // Declared inside the transaction body, so a repeated run would start from empty lists and
        // not add the lines twice.
        QStringList codes, values, low, high;
        for (Recordset rs = t.open_query("select code, p_sqty, p_fqty, p_rate, p_tax, disc, schm_disc, tax_type, "
                                         "mrp, mrp_in from inventory where vno = ? and op = ? order by code",
                                         {qlonglong(vno), op});
             !rs.eof(); rs.move_next()) {
            LineAmountInputs in;
            in.tax_type = int(rs.integer("tax_type"));
            in.qty = int(rs.integer("p_sqty"));
            in.fqty = int(rs.integer("p_fqty"));
            // The tax calculation takes `mrp`, while the printed MRP value below is built from
            // `mrp_in`; keep the two columns apart.
            in.mrp_for_tax = Money::from_variant(rs["mrp"]);
            in.p_rate = Money::from_variant(rs["p_rate"]);
            in.p_tax = Money::from_variant(rs["p_tax"]);
            in.disc = Money::from_variant(rs["disc"]);
            in.schm_disc = Money::from_variant(rs["schm_disc"]);
            AmountCells cells;
            compute_line_amounts(cells, in, UntaxedRule::tax_zero);
            // Free units count too: mrp_in 42.50 with 10 units and 2 free gives 42.50 x 12 =
            // 510.00.
            const Money mrp = (Money::from_variant(rs["mrp_in"]) * Money::whole(in.qty + in.fqty)).round2();
            const SummaryRow cls = class_of_rate(vat_scheme, in.p_tax, four_is_low);
            codes << QString::number(rs.integer("code"));
            values << cells[amt_total];
            // A line of neither class puts zero in both columns; each list still gets its item,
            // because unnest pairs the arrays by position.
            low << (cls == sum_low ? mrp : Money{}).fmt2();
            high << (cls == sum_high ? mrp : Money{}).fmt2();
        }
        // One statement inserts all the lines; an entry without lines sends empty arrays and
        // inserts nothing.
        t.run_sql("insert into pur_prt (code, value, mrp_low, mrp_high) select * from unnest(?::bigint[], "
                  "?::numeric[], ?::numeric[], ?::numeric[])",
                  {"{" + codes.join(',') + "}", "{" + values.join(',') + "}", "{" + low.join(',') + "}",
                   "{" + high.join(',') + "}"});
    });
    // The failure arrives as an outcome, so it is thrown here for print_stock_entry to catch and
    // report.
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
}

// The return and voucher formulas have no name in common, so neither set overwrites the other.
Formulas purchase_print_formulas(Db& db, long vno, long supplier)
{
    const std::vector<PostingRow> rows = read_postings(db, vno);
    FormulaSet f;
    set_return_formulas(f, rows, supplier);
    set_voucher_formulas(f, rows, supplier);
    return f.take();
}

// Only describes the run and touches no data; the selection limits the report to the rows of this
// voucher number.
ReportRun stock_entry_print_run(const StockInMember& m, long vno, Formulas formulas)
{
    ReportRun run;
    run.template_name = m.print_template;
    run.paper = set_paper_form_10x12;
    run.output = ReportOutput::preview;
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 114;
    run.formulas = std::move(formulas);
    run.selection = "{inventory.vno}=" + report::formula_number(vno);
    return run;
}

ReportResult print_stock_entry(SharedState& state, const StockInMember& m, long vno, long supplier)
{
    // Number 0 belongs to rows not saved under a voucher, so printing it would gather unrelated
    // drafts. The empty result means nothing was run.
    if (vno == 0 || m.print_job == PrintJob::none)
        return {};
    // A credit note goes through the bill printers, as the sale bills' returns do.
    if (m.print_job == PrintJob::credit_note)
        return print_cr_note(state, vno);
    // Stays empty for a member without postings, so the report gets no formulas from here.
    Formulas formulas;
    if (m.printing.postings)
        formulas = purchase_print_formulas(state.conn, vno, supplier);
    try {
        fill_purchase_lines(state.conn, vno, m.op, state.vat_scheme, m.summary.four_is_low);
    } catch (const DbError& e) {
        ReportResult r;
        r.error = e.message();
        return r;
    }
    return run_report(state, stock_entry_print_run(m, vno, std::move(formulas)));
}

}  // namespace tarvo::stock_in
