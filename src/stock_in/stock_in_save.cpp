#include "stock_in_save.h"

#include "core/dates.h"
#include "core/msgbox.h"

#include <QStringList>

namespace tarvo::stock_in {

namespace {

QVariant date_param(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

bool is_date(const QString& text)
{
    return parse_short_date(text).isValid();
}

struct ColumnValues {
    QStringList columns;
    QVariantList values;
    void add(const QString& c, const QVariant& v)
    {
        columns << c;
        values << v;
    }
    QString insert_into(const QString& table) const
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << "?";
        return "insert into " + table + " (" + columns.join(", ") + ") values (" + marks.join(", ") + ")";
    }
    QString update_set() const
    {
        QStringList sets;
        for (const QString& c : columns) sets << c + " = ?";
        return sets.join(", ");
    }
};

QString trimmed_or_dash(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("-") : t;
}

}  // namespace

bool has_lr_number(const QString& lr_no)
{
    // A purchase saved without one stores "-", which comes back into the
    // box when the purchase is opened again.
    const QString t = lr_no.trimmed();
    return !t.isEmpty() && t != QStringLiteral("-");
}

namespace {

// One box's row: written when the box holds a figure to post (above 0; a
// round off any figure but 0), deleted when the box no longer holds one and
// had a row. The row a box had is changed in place, so a purchase saved
// again keeps its rows' codes.
void post_box(Db& d, const PostingBox& b, const StockDocument& doc, long vno)
{
    const PanelFigures& f = doc.panels;
    const Money value = f.value(b.box);
    const long code = f.code(b.box);
    const bool posts = b.round_off ? !value.is_zero() : value > Money{};
    if (!posts) {
        // The screen refuses these; a figure that reached here anyway would
        // count in the open amount without a row, so the save stops.
        if (value < Money{})
            throw DbError("22003", "a negative figure in " + ctl_name(b.box) + " has no row to post to");
        if (code > 0)
            d.run_sql("delete from daybok where code = ? and vno = ?", {qlonglong(code), qlonglong(vno)});
        return;
    }

    long other = b.account;
    if (other == 0) {
        other = f.chosen_account(b.box);
        if (other <= 0)
            throw DbError("23502", "no account chosen for " + ctl_name(b.box));
    }
    bool account_debited = b.debited == Debited::account;
    if (b.round_off && value < Money{})
        account_debited = !account_debited;
    const long supplier = doc.header.supcode;

    ColumnValues cv;
    cv.add("vno", qlonglong(vno));
    cv.add("v_type", b.returns ? "DN" : "PR");
    cv.add("vdate", date_param(doc.header.input_date));
    cv.add("bill_dt", date_param(doc.header.bill_date));
    cv.add("due_dt", date_param(doc.due_date));
    cv.add("amount", (value < Money{} ? -value : value).to_variant());
    cv.add("recact", qlonglong(account_debited ? other : supplier));
    cv.add("payact", qlonglong(account_debited ? supplier : other));
    cv.add("lr_no", trimmed_or_dash(doc.lr_no));
    cv.add("narration", trimmed_or_dash(f.narration));
    cv.add("unact", f.no_accounts ? 1 : 0);
    cv.add("out_state", doc.outside_state ? 1 : 0);
    if (b.returns) {
        cv.add("dn_act", qlonglong(supplier));
        cv.add("pur_bill_no", f.note_no);
        cv.add("lr_date", date_param(doc.lr_date));
    } else {
        cv.add("pur_act", qlonglong(supplier));
        cv.add("pur_bill_no", doc.header.bill_no);
        // No L.R. number, no L.R. date; a row saved again with none loses
        // the date it may have had.
        cv.add("lr_date", has_lr_number(doc.lr_no) ? date_param(doc.lr_date) : date_param(QDate()));
    }
    if (b.mrp == MrpColumn::low)
        cv.add("mrp_tot_4", (b.returns ? f.mrp_rtn_tot4 : f.mrp_tot4).to_variant());
    if (b.mrp == MrpColumn::high)
        cv.add("mrp_tot_12", (b.returns ? f.mrp_rtn_tot12 : f.mrp_tot12).to_variant());

    if (code > 0) {
        QVariantList values = cv.values;
        values << qlonglong(code) << qlonglong(vno);
        if (d.run_sql("update daybok set " + cv.update_set() + " where code = ? and vno = ?", values) == 1)
            return;
        // The row it stood for is gone: the figure gets a new one.
    }
    d.run_sql(cv.insert_into("daybok"), cv.values);
}

void stamp_saved_lines(Db& d, const StockInMember& m, const StockDocument& doc, long vno, int user_id)
{
    const EntryHeader& h = doc.header;
    ColumnValues cv;
    cv.add("vno", qlonglong(vno));
    cv.add("supcode", qlonglong(h.supcode));
    cv.add(m.bill_no_column, h.bill_no.trimmed());
    cv.add(m.bill_date_column, date_param(h.bill_date));
    if (m.line_date_source == LineDateSource::input_date)
        cv.add("vdate", date_param(h.input_date));
    cv.add("modify", 0);
    cv.add("unsaved", 0);
    if (m.has_accounts_panel) {
        // A purchase without value is unaccounted stock whatever the mark says.
        const bool unaccounted = panel_total(doc.panels) <= Money{} || doc.panels.no_accounts;
        cv.add("un_act", unaccounted ? 1 : 0);
    }
    if (m.has_transport_fields)
        cv.add("out_state", doc.outside_state ? 1 : 0);
    const QString sql = "update inventory set " + cv.update_set() +
                        " where code = ? and op = ? and (modify = ? or modify = 0)";
    for (long code : doc.line_codes) {
        QVariantList values = cv.values;
        values << qlonglong(code) << m.op << user_id;
        // A line deleted meanwhile, or taken by another workstation after
        // its marks were released, is not this entry's to stamp.
        if (d.run_sql(sql, values) != 1)
            throw DbError("02000", "line " + QString::number(code) + " of the entry is no longer held");
    }
}

// The supplier's open bill: one row per voucher number, rewritten in place
// when the purchase is saved again. Only the initial amount is written; the
// data file keeps the open amount (the initial amount less settlements).
void write_open_bill(Db& d, const StockDocument& doc, long vno)
{
    const Money open = panel_total(doc.panels) - returns_total(doc.panels);
    ColumnValues cv;
    cv.add("bill_no", doc.header.bill_no);
    cv.add("bill_dt", date_param(doc.header.bill_date));
    cv.add("party_act", qlonglong(doc.header.supcode));
    cv.add("ori_cr_amt", open.to_variant());
    cv.add("v_type", "PR");
    cv.add("due_dt", date_param(doc.due_date));
    cv.add("vno", qlonglong(vno));
    cv.add("unact", doc.panels.no_accounts ? 1 : 0);
    const QVariant code = d.scalar(
        "select code from outstandings where vno = ? order by code limit 1 for update", {qlonglong(vno)});
    if (code.isValid()) {
        QVariantList values = cv.values;
        values << code;
        d.run_sql("update outstandings set " + cv.update_set() + " where code = ?", values);
    } else {
        d.run_sql(cv.insert_into("outstandings"), cv.values);
    }
}

SaveOutcome failed_save(long vno, bool claimed)
{
    SaveOutcome o;
    o.vno = vno;
    o.claimed = claimed;
    o.prompt = "DATA CAN NOT BE UPDATED. TRY AGAIN.";
    o.style = mb_ok + mb_critical;
    o.title = "TARVO ";
    return o;
}

}  // namespace

LineCheck check_before_save(const StockInMember& m, const SaveFields& f, const QDate& fin_yr_start,
                            const QDate& fin_yr_end)
{
    const LineCheck header = check_save_header(m, f, fin_yr_start, fin_yr_end);
    return header.ok ? check_save_totals(m, f) : header;
}

LineCheck check_save_header(const StockInMember& m, const SaveFields& f, const QDate& fin_yr_start,
                            const QDate& fin_yr_end)
{
    if (!f.supplier_chosen)
        return LineCheck::fail("SELECT ACCOUNT.", Ctl::combo_accounts);
    if (f.bill_no.trimmed().isEmpty())
        return LineCheck::fail("INVALID BILL NO.", Ctl::txt_bill_no);
    if (!is_date(f.bill_date))
        return LineCheck::fail("INVALID DATE", Ctl::tex1);
    if (!in_period(parse_short_date(f.input_date), fin_yr_start, fin_yr_end))
        return LineCheck::fail("INVALID DATE", Ctl::tex);
    if (m.has_accounts_panel && !is_date(f.due_date))
        return LineCheck::fail("INVALID DATE", Ctl::tex_due);
    if (m.has_transport_fields && has_lr_number(f.lr_no) && !is_date(f.lr_date))
        return LineCheck::fail("INVALID DATE", Ctl::tex_lrdate);
    if (f.lines < 1)
        return LineCheck::fail("NOTHING TO SAVE.", Ctl::txt_product);
    return LineCheck::pass();
}

LineCheck check_save_totals(const StockInMember& m, const SaveFields& f)
{
    if (m.has_accounts_panel && f.total - f.returns_total < Money{})
        return LineCheck::fail("CREDIT NOTE WITH HIGHER VALUE THAN PURCHASE AMOUNT WILL NOT BE ACCEPTED.",
                               Ctl::txt_prtn_4);
    return LineCheck::pass();
}

std::optional<long> claim_stock_in_vno(Db& db, const StockInMember& m)
{
    long long vno = 0;
    const TxOutcome tx =
        run_in_transaction(db, m.vno_claim_retry_limit, [&](Db& d) { vno = take_doc_number(d, "vno"); });
    if (!tx.ok)
        return std::nullopt;
    return static_cast<long>(vno);
}

SaveOutcome save_stock_entry(Db& db, const StockInMember& m, const StockDocument& doc, int user_id)
{
    long vno = doc.header.vno;
    bool claimed = false;
    if (vno <= 0) {
        const std::optional<long> n = claim_stock_in_vno(db, m);
        if (!n)
            return failed_save(0, false);
        vno = *n;
        claimed = true;
    }
    // The postings, the stamps and the open bill stand or fall together: a
    // failure in any of them leaves nothing of the save behind.
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        if (m.has_accounts_panel)
            for (const PostingBox& b : posting_boxes()) post_box(d, b, doc, vno);
        stamp_saved_lines(d, m, doc, vno, user_id);
        if (m.has_accounts_panel)
            write_open_bill(d, doc, vno);
    });
    if (!tx.ok)
        return failed_save(vno, claimed);
    SaveOutcome o;
    o.ok = true;
    o.vno = vno;
    o.claimed = claimed;
    return o;
}

bool bill_number_used(Db& db, const StockInMember& m, long supcode, const QString& bill_no)
{
    // The test only warns: a failed query lets the number pass.
    try {
        return db
            .scalar(
                "select 1 from inventory where upper(" + m.bill_no_column + ") = ? and supcode = ? limit 1",
                {bill_no.trimmed().toUpper(), qlonglong(supcode)})
            .isValid();
    } catch (const DbError&) {
        return false;
    }
}

std::vector<PanelRow> read_panel_rows(Db& db, long vno)
{
    std::vector<PanelRow> out;
    for (Recordset rs = db.open_query(
             "select code, v_type, recact, payact, amount, mrp_tot_4, mrp_tot_12, bill_dt, vdate, due_dt, "
             "lr_date, lr_no, narration, pur_bill_no, unact from daybok "
             "where vno = ? and v_type in ('PR', 'DN') order by code",
             {qlonglong(vno)});
         !rs.eof(); rs.move_next()) {
        PanelRow r;
        r.code = static_cast<long>(rs.integer("code"));
        r.v_type = rs.text("v_type");
        r.recact = static_cast<long>(rs.integer("recact"));
        r.payact = static_cast<long>(rs.integer("payact"));
        r.amount = Money::from_variant(rs["amount"]);
        r.mrp_tot_4 = Money::from_variant(rs["mrp_tot_4"]);
        r.mrp_tot_12 = Money::from_variant(rs["mrp_tot_12"]);
        r.bill_dt = rs["bill_dt"].toDate();
        r.vdate = rs["vdate"].toDate();
        r.due_dt = rs["due_dt"].toDate();
        r.lr_date = rs["lr_date"].toDate();
        r.lr_no = rs.text("lr_no");
        r.narration = rs.text("narration");
        r.pur_bill_no = rs.text("pur_bill_no");
        r.unact = static_cast<int>(rs.integer("unact"));
        out.push_back(r);
    }
    return out;
}

}  // namespace tarvo::stock_in
