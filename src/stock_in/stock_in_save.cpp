#include "stock_in_save.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/program_log.h"
#include "figures.h"
#include "posting_rows.h"

#include <QStringList>
#include <map>
#include <set>

namespace tarvo::stock_in {

namespace {

QVariant saved_date(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

bool is_date(const QString& text)
{
    return parse_short_date(text).isValid();
}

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

// The purchase's own columns on its rows: its dates, transport and marks;
// on a purchase row the supplier and bill number, on a return row the L.R.
// date.
void post_box(Db& d, const PostingBox& b, const StockDocument& doc, long vno)
{
    const PanelFigures& f = doc.panels;
    write_posting_row(d, b, f, doc.header.supcode, vno, [&](const PostingBox& box, ColumnValues& cv) {
        cv.add("vdate", saved_date(doc.header.input_date));
        cv.add("bill_dt", saved_date(doc.header.bill_date));
        cv.add("due_dt", saved_date(doc.due_date));
        cv.add("lr_no", trimmed_or_dash(doc.lr_no));
        cv.add("narration", trimmed_or_dash(f.narration));
        cv.add("unact", f.no_accounts ? 1 : 0);
        cv.add("out_state", doc.outside_state ? 1 : 0);
        if (box.returns) {
            cv.add("lr_date", saved_date(doc.lr_date));
        } else {
            cv.add("pur_act", qlonglong(doc.header.supcode));
            cv.add("pur_bill_no", doc.header.bill_no);
            // No L.R. number, no L.R. date; a row saved again with none loses
            // the date it may have had.
            cv.add("lr_date", has_lr_number(doc.lr_no) ? saved_date(doc.lr_date) : saved_date(QDate()));
        }
    });
}

// A line the entry no longer holds: nothing of the save may stay.
struct LineLost {};

// A saved row sold from after the screen changed or deleted its line: what
// MODIFY and DELETE checked no longer holds, and the save says so with their
// boxes. Nothing of it stays; the entry waits in the form.
struct SoldMeanwhile {
    QString prompt;
    QString title;
};

const SoldMeanwhile sold_product_changed{
    "YOU ARE MODIFYING A RECORD WHICH HAS SOLD QUANTITY.  PRODUCT CANNOT BE CHANGED. "
    "TO DO SO YOU WILL HAVE TO MODIFY THE CORRESPONDING BILLS.",
    " TARVO : REGRET"};
const SoldMeanwhile sold_below_units{
    "YOUR MODIFICATION LEADS TO NEGATIVE STOCK OF THE RECORD, HENCE NOT PERMITTED.", " TARVO : REGRET"};
const SoldMeanwhile sold_line_deleted{"ROW CANNOT BE DELETED AS PRODUCT FROM THIS ENTRY IS SOLD.",
                                      "TARVO : INVALID OPERATION"};

// The columns a draft of a saved entry writes into the saved row it stands
// for: all but the row's key, numbers, stock and marks (the stock moves by
// the change of its quantities, keeping what was sold).
QString draft_columns(Db& d)
{
    QStringList columns;
    for (const QVariantMap& r :
         d.rows("select attname::text as name from pg_attribute where attrelid = 'public.inventory'::regclass "
                "and attnum > 0 and not attisdropped order by attnum")) {
        const QString name = r.value("name").toString();
        static const QStringList kept = {"code",      "vno",        "a_sqty",      "modify",    "unsaved",
                                         "saved_entry", "saved_row", "cr_note_no", "bills_code", "time_stamp"};
        if (!kept.contains(name) && is_safe_identifier(name))
            columns << quote_identifier(name);
    }
    return columns.join(", ");
}

// A saved entry under modification, at its SAVE: the saved rows the
// screen no longer shows (neither themselves nor a draft standing for them)
// go, unsold only; each draft standing for a saved row is written into it
// and goes; the lines added to the entry join it; drafts of the entry the
// screen does not show go. Returns the codes to stamp (the saved rows' for
// the drafts that stood for them) and notes the saved ones.
// The saved rows are locked before their sales are read, so a sale either
// came before (and is seen) or waits for the save.
std::vector<long> write_modification(Db& d, const StockInMember& m, long vno, int user_id,
                                     const std::vector<long>& codes, std::set<long>& saved)
{
    if (vno <= 0)
        return codes;
    struct Draft {
        long saved_row = 0;
        long mcode = 0;
        long long units = 0;
    };
    std::map<long, Draft> draft_of;
    for (const QVariantMap& r :
         d.rows("select code, saved_row, mcode, inventory_full_units(op, p_sqty, p_fqty, packing) as units "
                "from inventory where modify = ? and saved_entry = ? and op = ? order by code for update",
                {user_id, qlonglong(vno), m.op}))
        draft_of[long(r.value("code").toLongLong())] = {long(r.value("saved_row").toLongLong()),
                                                        long(r.value("mcode").toLongLong()),
                                                        r.value("units").toLongLong()};
    if (draft_of.empty())
        return codes;
    const std::set<long> listed(codes.begin(), codes.end());
    std::set<long> shown = listed;
    std::map<long, const Draft*> shown_by;  // a saved row -> the listed draft standing for it
    for (long code : codes)
        if (const auto it = draft_of.find(code); it != draft_of.end() && it->second.saved_row != 0) {
            shown.insert(it->second.saved_row);
            shown_by[it->second.saved_row] = &it->second;
        }
    for (const QVariantMap& r :
         d.rows("select code, mcode, inventory_full_units(op, p_sqty, p_fqty, packing) - a_sqty as sold "
                "from inventory where vno = ? and op = ? and saved_entry = 0 and modify = ? order by code "
                "for update",
                {qlonglong(vno), m.op, user_id})) {
        const long code = long(r.value("code").toLongLong());
        const long long sold = r.value("sold").toLongLong();
        if (listed.count(code))
            saved.insert(code);  // listed as it stands: stamped as the user's held row
        if (const auto by = shown_by.find(code); by != shown_by.end() && sold != 0) {
            if (by->second->mcode != long(r.value("mcode").toLongLong()))
                throw sold_product_changed;
            if (sold > by->second->units)
                throw sold_below_units;
        }
        if (shown.count(code))
            continue;
        if (sold != 0)
            throw sold_line_deleted;
        d.run_sql("delete from inventory where code = ?", {r.value("code")});
    }
    const QString columns = draft_columns(d);
    std::vector<long> out;
    for (long code : codes) {
        const auto it = draft_of.find(code);
        if (it == draft_of.end() || it->second.saved_row == 0) {
            out.push_back(code);
            continue;
        }
        const long row = it->second.saved_row;
        if (d.run_sql("update inventory s set (" + columns + ") = (select " + columns +
                          " from inventory x where x.code = ?) where s.code = ? and s.modify = ?",
                      {qlonglong(code), qlonglong(row), user_id}) != 1)
            throw DbError("02000", "the saved row of line " + QString::number(code) + " is no longer held");
        d.run_sql("delete from inventory where code = ?", {qlonglong(code)});
        out.push_back(row);
        saved.insert(row);
    }
    for (const auto& [code, draft] : draft_of)
        if (!listed.count(code) && draft.saved_row != 0)
            d.run_sql("delete from inventory where code = ?", {qlonglong(code)});
    for (const auto& [code, draft] : draft_of)
        if (draft.saved_row == 0)
            d.run_sql(listed.count(code) ? "update inventory set saved_entry = 0 where code = ?"
                                         : "delete from inventory where code = ?",
                      {qlonglong(code)});
    return out;
}

void stamp_saved_lines(Db& d, const StockInMember& m, const StockDocument& doc, long vno, int user_id,
                       long number = 0)
{
    const EntryHeader& h = doc.header;
    ColumnValues cv;
    cv.add("vno", qlonglong(vno));
    cv.add("supcode", qlonglong(h.supcode));
    if (m.numbering == Numbering::taken_in_save)
        cv.add(m.bill_no_column, qlonglong(number));
    else
        cv.add(m.bill_no_column, h.bill_no.trimmed());
    cv.add(m.bill_date_column, saved_date(h.bill_date));
    if (m.save.sets_vdate)
        cv.add("vdate", saved_date(h.input_date));
    if (m.parts.customer && !doc.cust_name.trimmed().isEmpty())
        cv.add("cust_name", doc.cust_name.trimmed());
    cv.add("modify", 0);
    cv.add("unsaved", 0);
    if (m.parts.accounts_panel) {
        // A purchase without value is unaccounted stock whatever the mark says.
        const bool unaccounted = panel_total(doc.panels) <= Money{} || doc.panels.no_accounts;
        cv.add("un_act", unaccounted ? 1 : 0);
    } else if (m.save.unaccounted) {
        cv.add("un_act", 1);
    }
    if (m.parts.transport_fields)
        cv.add("out_state", doc.outside_state ? 1 : 0);
    // A numbered note stamps only the lines that are still the user's
    // drafts: a return that a sale bill of the same user has meanwhile
    // numbered is that bill's, and would otherwise be numbered twice.
    std::set<long> saved;
    const std::vector<long> codes = write_modification(d, m, doc.header.vno, user_id, doc.line_codes, saved);
    const QString own_sql = "update inventory set " + cv.update_set() +
                            " where code = ? and op = ? and unsaved = ? and modify = ?";
    const QString any_sql =
        "update inventory set " + cv.update_set() + " where code = ? and op = ? and (modify = ? or modify = 0)";
    for (long code : codes) {
        // A saved row the entry's draft was written into is the user's held row.
        const bool own_drafts_only = m.numbering == Numbering::taken_in_save && !saved.count(code);
        const QString& sql = own_drafts_only ? own_sql : any_sql;
        QVariantList values = cv.values;
        values << qlonglong(code) << m.op;
        if (own_drafts_only)
            values << m.op;
        values << user_id;
        // A line deleted meanwhile, or taken by another workstation after
        // its marks were released, is not this entry's to stamp.
        if (d.run_sql(sql, values) != 1) {
            if (own_drafts_only)
                throw LineLost{};
            throw DbError("02000", "line " + QString::number(code) + " of the entry is no longer held");
        }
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
    cv.add("bill_dt", saved_date(doc.header.bill_date));
    cv.add("party_act", qlonglong(doc.header.supcode));
    cv.add("ori_cr_amt", open.to_variant());
    cv.add("v_type", "PR");
    cv.add("due_dt", saved_date(doc.due_date));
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

SaveOutcome failed_save(long vno, bool claimed, const QString& sqlstate = QString())
{
    SaveOutcome o;
    o.vno = vno;
    o.claimed = claimed;
    o.prompt = cannot_update_text(sqlstate);
    o.style = mb_ok + mb_critical;
    o.title = "TARVO ";
    return o;
}

SaveOutcome refused_save(long vno, bool claimed, const SoldMeanwhile& why)
{
    SaveOutcome o = failed_save(vno, claimed);
    o.prompt = why.prompt;
    o.title = why.title;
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
    if (m.numbering == Numbering::taken_in_save) {
        if (f.lines < 1)
            return LineCheck::box("NOTHING TO SAVE", Ctl::txt_product);
        if (!is_date(f.input_date))
            return LineCheck::box("INVALID DATE", Ctl::tex);
        if (!in_period(parse_short_date(f.input_date), fin_yr_start, fin_yr_end))
            return LineCheck::fail("INVALID DATE", Ctl::tex);
        return LineCheck::pass();
    }
    if (!f.supplier_chosen)
        return LineCheck::fail("SELECT ACCOUNT.", Ctl::combo_accounts);
    if (f.bill_no.trimmed().isEmpty())
        return LineCheck::fail("INVALID BILL NO.", Ctl::txt_bill_no);
    if (!is_date(f.bill_date))
        return LineCheck::fail("INVALID DATE", Ctl::tex1);
    if (!in_period(parse_short_date(f.input_date), fin_yr_start, fin_yr_end))
        return LineCheck::fail("INVALID DATE", Ctl::tex);
    if (m.parts.accounts_panel && !is_date(f.due_date))
        return LineCheck::fail("INVALID DATE", Ctl::tex_due);
    if (m.parts.transport_fields && has_lr_number(f.lr_no) && !is_date(f.lr_date))
        return LineCheck::fail("INVALID DATE", Ctl::tex_lrdate);
    if (f.lines < 1)
        return LineCheck::fail("NOTHING TO SAVE.", Ctl::txt_product);
    return LineCheck::pass();
}

LineCheck check_save_totals(const StockInMember& m, const SaveFields& f)
{
    if (m.parts.accounts_panel && f.total - f.returns_total < Money{})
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

namespace {

// A data file whose counters hold 0 cannot number a note.
struct NoNumbers {};

SaveOutcome save_numbered_entry(Db& db, const StockInMember& m, const StockDocument& doc, int user_id)
{
    SaveOutcome o;
    long vno = 0, number = 0;
    int tries = 0;
    const long kept_number = static_cast<long>(val(doc.header.bill_no).units() / Money::scale);
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_bill_save, [&](Db& d) {
            ++tries;
            // A note opened again keeps its numbers; a new one takes both here,
            // so that a failed try leaves the counters as they were.
            vno = doc.header.vno;
            number = kept_number;
            if (vno <= 0) {
                number = static_cast<long>(take_doc_number(d, m.document_counter));
                vno = static_cast<long>(take_doc_number(d, "vno"));
            }
            if (vno == 0 || number == 0)
                throw NoNumbers{};
            d.note_written("THE LAST VOUCHER");
            stamp_saved_lines(d, m, doc, vno, user_id, number);
        });
        if (!tx.ok) {
            o = failed_save(doc.header.vno, false, tx.sqlstate);
            o.tries = tries;
            return o;
        }
    } catch (const NoNumbers&) {
        o.prompt = "ERROR. INFORM THIS TO  KALMIR PLEASE";
        o.style = mb_ok;
        return o;
    } catch (const LineLost&) {
        o = failed_save(doc.header.vno, false);
        o.lines_lost = true;
        return o;
    } catch (const SoldMeanwhile& why) {
        return refused_save(doc.header.vno, false, why);
    }
    o.ok = true;
    o.vno = vno;
    o.number = number;
    o.claimed = doc.header.vno <= 0;
    o.tries = tries;
    return o;
}

}  // namespace

SaveOutcome save_stock_entry(Db& db, const StockInMember& m, const StockDocument& doc, int user_id)
{
    if (m.numbering == Numbering::taken_in_save)
        return save_numbered_entry(db, m, doc, user_id);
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
    TxOutcome tx;
    try {
        tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
            if (m.parts.accounts_panel)
                for (const PostingBox& b : posting_boxes()) post_box(d, b, doc, vno);
            stamp_saved_lines(d, m, doc, vno, user_id);
            if (m.parts.accounts_panel)
                write_open_bill(d, doc, vno);
        });
    } catch (const SoldMeanwhile& why) {
        return refused_save(vno, claimed, why);
    }
    if (!tx.ok)
        return failed_save(vno, claimed, tx.sqlstate);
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
    } catch (const DbError& passed) {
        log_passed_over("the look-up of a supplier's bill number", passed);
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
