// The stock-in engine's writes: a line's ADD, MODIFY and DELETE, the
// user's drafts taken back, and a saved entry opened again, given up or
// released. Every value is a bound parameter; column names come from the
// member record's fixed lists.
#include "stock_in_data.h"

#include "core/msgbox.h"
#include "core/return_rows.h"
#include "figures.h"
#include "posting_rows.h"
#include "row_values.h"

#include <QStringList>
#include <algorithm>

namespace tarvo::stock_in {

namespace {

// A write refused by its rules: the transaction is rolled back and the box
// shown, with no further try.
struct Refusal {
    QString prompt;
    int style = mb_ok;
    QString title;
    Ctl focus = Ctl::none;
};

const Refusal not_held_refusal{"THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.",
                               mb_ok + mb_critical, "TARVO "};

WriteOutcome refused(const Refusal& r, int tries)
{
    WriteOutcome o;
    o.prompt = r.prompt;
    o.style = r.style;
    o.title = r.title;
    o.focus = r.focus;
    o.tries = tries;
    return o;
}

QVariant date_param(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// Reads the order line a line is booked against, locked until commit, and
// checks the quantity against what is still open on it.
void check_order_line(Db& db, long mcode, int ord_no, long supcode, int qty)
{
    Recordset rs = db.open_query(
        "select qty, sup_qty1 from order_tbl where mcode = ? and ord_no = ? and qty - sup_qty1 > 0 "
        "and supcode = ? and ord_can = 0 and ord_exe = 1 order by code limit 1 for update",
        {qlonglong(mcode), ord_no, qlonglong(supcode)});
    if (rs.eof())
        throw Refusal{"Product not found in this order", mb_ok, QString(), Ctl::none};
    const int open = as_int(rs["qty"]) - as_int(rs["sup_qty1"]);
    if (qty > open)
        throw Refusal{"Qty should not exceed " + QString::number(open), mb_ok, QString(), Ctl::txt_p_qty};
}

void book_on_order(Db& db, const EntryHeader& h, long mcode, int qty, int fqty)
{
    db.run_sql(
        "update order_tbl set sup_qty1 = sup_qty1 + ?, sup_fqty1 = sup_fqty1 + ? "
        "where ord_no = ? and supcode = ? and mcode = ?",
        {qty, fqty, h.ord_no, qlonglong(h.supcode), qlonglong(mcode)});
}

// The columns a line's own values go to, with their values; shared by ADD
// and MODIFY.
void add_line_values(ColumnValues& cv, const StockInMember& m, const StockLine& l)
{
    cv.add("mcode", qlonglong(l.mcode));
    cv.add("p_sqty", l.p_sqty);
    cv.add("p_fqty", l.p_fqty);
    cv.add("exp_dt", date_param(l.exp_dt));
    cv.add("batch", l.batch);
    cv.add("p_rate", l.p_rate.to_variant());
    cv.add("rate", l.rate.to_variant());
    cv.add("mrp", l.mrp.to_variant());
    cv.add("mrp_in", l.mrp_in.to_variant());
    cv.add("incl", l.incl);
    cv.add("p_tax", l.p_tax.to_variant());
    cv.add("disc", l.disc.to_variant());
    cv.add("schm_disc", l.schm_disc.to_variant());
    cv.add("tax_rate", l.tax_rate.to_variant());
    // A customer return's accounts are the return writer's to work out.
    if (!m.adding.writes_class_amounts) {
        const SaleAccounts acts = sale_accounts_for_rate(l.tax_rate);
        if (acts.tax_act)
            cv.add("tax_act", *acts.tax_act);
        if (acts.sale_act)
            cv.add("sale_act", *acts.sale_act);
    }
    if (m.grid.stores_note)
        cv.add("tag", l.note);
    // The "Checked" box of the members that have one: a reloaded line shows
    // it as it was added.
    if (!m.grid.check_always_true)
        cv.add("checked", l.checked);
    cv.add("tax_type", l.tax_type);
    cv.add("stk_status", l.stk_status);
    cv.add("rak_id", qlonglong(l.rak_id));
    cv.add("packing", l.packing);
}

// The columns of `cv` but op, which the return writer sets.
ColumnValues without_op(const ColumnValues& cv)
{
    ColumnValues out;
    for (qsizetype i = 0; i < cv.columns.size(); ++i)
        if (cv.columns[i] != QLatin1String("op"))
            out.add(cv.columns[i], cv.values[i]);
    return out;
}

// A line's new row, with its key, stock and version. The key is taken from
// the stock rows' sequence in the insert itself. `cv` names every column
// but `code`.
// A customer return's row goes through the return writer, which works out
// op, its VAT-class amounts, row_amt and accounts from the line; another
// member's row is written as its columns stand.
QVariantMap insert_line(Db& d, const StockInMember& m, const ColumnValues& cv)
{
    const QString returning = "returning code, a_sqty, xmin::text as row_version";
    const QString next_key = "nextval('" + row_key_sequence("inv_code") + "')";
    if (!m.adding.writes_class_amounts) {
        QStringList marks;
        for (qsizetype i = 0; i < cv.columns.size(); ++i) marks << "?";
        // The ADD's mark (Db::mark_commit_call) goes with its row: the
        // insert stays the one round trip between BEGIN and COMMIT.
        return d
            .rows("insert into inventory (code, " + cv.columns.join(", ") + ") values (" + next_key + ", " +
                      marks.join(", ") + ") " + returning + ", " + d.mark_commit_call() + " as marked",
                  cv.values + d.take_commit_mark())
            .front();
    }
    ColumnValues given;
    given.add("code", QVariant());  // the key, merged in by the statement
    const ColumnValues own = without_op(cv);
    given.columns += own.columns;
    given.values += own.values;
    return d
        .rows("with k as (select " + next_key + " as code) " +
                  return_rows::insert_statement(
                      given.columns,
                      return_rows::json_row_source("?::jsonb || jsonb_build_object('code', k.code)", "k, "),
                      return_rows::Amounts::priced, {},
                      returning + ", " + d.mark_commit_call() + " as marked"),
              QVariantList{return_rows::row_json(given.columns, given.values)} + d.take_commit_mark())
        .front();
}

// A line's row changed, the same way; `code` names it.
QVariantMap update_line(Db& d, const StockInMember& m, const ColumnValues& cv, long code)
{
    const QString rest = " where code = ? returning a_sqty, xmin::text as row_version";
    if (!m.adding.writes_class_amounts)
        return d
            .rows("update inventory set " + cv.update_set() + rest, cv.values + QVariantList{qlonglong(code)})
            .front();
    const ColumnValues given = without_op(cv);
    return d
        .rows(return_rows::update_statement(given.columns, return_rows::json_row_source()) + rest,
              {return_rows::row_json(given.columns, given.values), qlonglong(code)})
        .front();
}

QVariant line_vdate(const StockInMember& m, const EntryHeader& h, const StockLine& l)
{
    return date_param(m.line_date_source == LineDateSource::line_date ? l.line_date : h.input_date);
}

}  // namespace

// ---- Whose a line is ----

QString held_line_test(const StockInMember& m)
{
    return m.drafts.marked ? QString("(modify = ? and unsaved <> 0)") : QString("true");
}

QVariantList held_line_params(const StockInMember& m, int user_id)
{
    return m.drafts.marked ? QVariantList{user_id} : QVariantList{};
}

// ---- Writing lines ----

WriteOutcome add_stock_line(Db& db, const StockInMember& m, const EntryHeader& h, const StockLine& line,
                            int user_id, bool order_mode)
{
    long code = 0;
    long a_sqty = 0;
    QString version;
    order_mode = order_mode && m.parts.orders;
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_stock_add, [&](Db& d) {
            if (order_mode)
                check_order_line(d, line.mcode, h.ord_no, h.supcode, line.p_sqty);
            ColumnValues cv;
            cv.add("op", m.op);
            // A member without drafts writes final lines: nobody's marks.
            if (m.drafts.marked)
                cv.add("unsaved", m.op);
            cv.add("modify", m.drafts.marked ? user_id : 0);
            cv.add("userid", user_id);
            // A line added to a saved entry under modification is a draft of
            // it, without stock, until its SAVE.
            if (m.drafts.marked && h.vno > 0) {
                cv.add("vno", 0);
                cv.add("saved_entry", qlonglong(h.vno));
            } else {
                cv.add("vno", qlonglong(h.vno));
            }
            if (m.party == PartyKind::supplier)
                cv.add("supcode", qlonglong(h.supcode));
            switch (m.add_bill_date) {
                case AddBillDate::header:
                    // A blank number keeps the table's default; SAVE writes it later.
                    if (!h.bill_no.trimmed().isEmpty())
                        cv.add(m.bill_no_column, h.bill_no.trimmed());
                    cv.add(m.bill_date_column, date_param(h.bill_date));
                    break;
                case AddBillDate::line_date:
                    cv.add(m.bill_date_column, date_param(line.line_date));
                    break;
                case AddBillDate::none:
                    break;
            }
            cv.add("vdate", line_vdate(m, h, line));
            add_line_values(cv, m, line);
            // Only a line booked on its order names the order: DELETE and
            // MODIFY give back what a named order was given.
            if (m.parts.orders)
                cv.add("ord_no", order_mode ? h.ord_no : 0);
            // The location goes with the line, so that a draft reloaded
            // comes back where it was entered (SAVE stamps every line again).
            if (m.parts.transport_fields)
                cv.add("out_state", h.outside_state ? 1 : 0);
            // The units in stock are the data file's to count.
            const QVariantMap added = insert_line(d, m, cv);
            code = as_long(added.value("code"));
            a_sqty = as_long(added.value("a_sqty"));
            version = added.value("row_version").toString();
            if (order_mode)
                book_on_order(d, h, line.mcode, line.p_sqty, line.p_fqty);
        });
        if (tx.ok) {
            WriteOutcome o;
            o.ok = true;
            o.code = code;
            o.a_sqty = a_sqty;
            o.version = version;
            o.tries = tx.tries;
            o.attempted = true;
            return o;
        }
        WriteOutcome o =
            refused({"DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_ok + mb_critical, "TARVO "}, tx.tries);
        o.attempted = true;
        return o;
    } catch (const Refusal& r) {
        return refused(r, 1);
    }
}

WriteOutcome modify_stock_line(Db& db, const StockInMember& m, const EntryHeader& h, const StockLine& line,
                               long code, int user_id, bool order_mode, const QString& read_version)
{
    QString version;
    bool changed = false;
    int sold = 0;
    int ord_no = 0;
    long a_sqty = 0;
    QString name;
    bool not_held = false;
    order_mode = order_mode && m.parts.orders;
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_stock_modify, [&](Db& d) {
            // The row is locked before the sold test, so a sale on another
            // workstation either comes before it (and is seen) or waits.
            // The product's name comes with it, for the grid row: the
            // product field may no longer show it.
            Recordset rs = d.open_query(
                "select p_sqty, p_fqty, a_sqty, mcode, supcode, ord_no, "
                "inventory_full_units(op, p_sqty, p_fqty, packing) as full_units, "
                "inventory_full_units(?::smallint, ?, ?, ?) as new_units, "
                "(select mname from medicines where mcode = ?) as new_name, xmin::text as row_version, "
                "saved_entry, (select inventory_full_units(x.op, x.p_sqty, x.p_fqty, x.packing) - x.a_sqty "
                "from inventory x where x.code = inventory.saved_row and inventory.saved_row <> 0) as saved_sold, "
                "(select x.a_sqty from inventory x where x.code = inventory.saved_row) as saved_a_sqty, " +
                    held_line_test(m) + " as held from inventory where code = ? for update",
                QVariantList{m.op, line.p_sqty, line.p_fqty, line.packing, qlonglong(line.mcode)} +
                    held_line_params(m, user_id) + QVariantList{qlonglong(code)});
            if (rs.eof())
                throw Refusal{"DATA CAN NOT BE UPDATE. RETRY.", mb_ok + mb_critical, "TARVO "};
            // A bill's SAVE numbered the return meanwhile, or another
            // workstation took the row: it is no longer this screen's.
            if (!rs["held"].toBool()) {
                not_held = true;
                throw not_held_refusal;
            }
            // A line nobody holds is changed only as the screen read it: a
            // change from another workstation since then is not overwritten.
            if (!read_version.isEmpty() && rs.text("row_version") != read_version) {
                changed = true;
                throw Refusal{"LINE CHANGED ON OTHER COMPUTER. IT IS READ AGAIN.", mb_ok + mb_critical,
                              "TARVO "};
            }
            name = rs.text("new_name").toUpper();
            const int old_qty = as_int(rs["p_sqty"]);
            const int old_fqty = as_int(rs["p_fqty"]);
            const long old_mcode = as_long(rs["mcode"]);
            const long old_supcode = as_long(rs["supcode"]);
            const int old_ord_no = as_int(rs["ord_no"]);
            // Units as the data file counts them for the row's kind.
            const long long full = rs["full_units"].toLongLong();
            const long long in_stock = as_int(rs["a_sqty"]);
            // A draft of a saved entry holds no stock: what is sold is the
            // saved row's it stands for (none for a line added to the entry).
            const bool draft_of_saved = as_long(rs["saved_entry"]) != 0;
            const long saved_sold = as_long(rs["saved_sold"]);
            const long saved_a_sqty = as_long(rs["saved_a_sqty"]);
            sold = 0;
            if (draft_of_saved ? saved_sold != 0 : in_stock != full) {
                sold = static_cast<int>(draft_of_saved ? saved_sold : full - in_stock);
                if (line.mcode != old_mcode)
                    throw Refusal{
                        "YOU ARE MODIFYING A RECORD WHICH HAS SOLD QUANTITY.  PRODUCT CANNOT BE CHANGED. "
                        "TO DO SO YOU WILL HAVE TO MODIFY THE CORRESPONDING BILLS.",
                        mb_ok + mb_critical, " TARVO : REGRET"};
                if (sold > rs["new_units"].toLongLong())
                    throw Refusal{
                        "YOUR MODIFICATION LEADS TO NEGATIVE STOCK OF THE RECORD, HENCE NOT PERMITTED.",
                        mb_ok + mb_critical, " TARVO : REGRET"};
            }
            // Outside order mode nothing is booked: the row keeps the order
            // it stands against, and the orders are left alone.
            ord_no = order_mode ? h.ord_no : old_ord_no;
            if (order_mode) {
                if (old_ord_no > 0)
                    d.run_sql(
                        "update order_tbl set sup_qty1 = sup_qty1 - ?, sup_fqty1 = sup_fqty1 - ? "
                        "where mcode = ? and supcode = ? and ord_no = ?",
                        {old_qty, old_fqty, qlonglong(old_mcode), qlonglong(old_supcode), old_ord_no});
                check_order_line(d, line.mcode, h.ord_no, h.supcode, line.p_sqty);
            }
            ColumnValues cv;
            add_line_values(cv, m, line);
            if (m.parts.line_date)
                cv.add("vdate", date_param(line.line_date));
            cv.add("op", m.op);
            cv.add("userid", user_id);
            if (order_mode)
                cv.add("ord_no", h.ord_no);
            if (order_mode && m.adding.writes_order_first)
                book_on_order(d, h, line.mcode, line.p_sqty, line.p_fqty);
            const QVariantMap written = update_line(d, m, cv, code);
            a_sqty = draft_of_saved ? saved_a_sqty : as_long(written.value("a_sqty"));
            version = written.value("row_version").toString();
            if (order_mode && !m.adding.writes_order_first)
                book_on_order(d, h, line.mcode, line.p_sqty, line.p_fqty);
        });
        if (tx.ok) {
            WriteOutcome o;
            o.ok = true;
            o.code = code;
            o.sold_units = sold;
            o.a_sqty = a_sqty;
            o.ord_no = ord_no;
            o.product_name = name;
            o.version = version;
            o.tries = tx.tries;
            return o;
        }
        return refused({"DATA CAN NOT BE UPDATE. RETRY.", mb_ok + mb_critical, "TARVO "}, tx.tries);
    } catch (const Refusal& r) {
        WriteOutcome o = refused(r, 1);
        o.not_held = not_held;
        o.changed_elsewhere = changed;
        return o;
    }
}

DeleteResult delete_stock_line(Db& db, const StockInMember& m, long code, int user_id)
{
    DeleteResult result = DeleteResult::failed;
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
            // A draft of a saved entry is unsold while the saved row it
            // stands for is (a line added to the entry always is).
            Recordset rs = d.open_query(
                "select case when saved_entry <> 0 then coalesce((select inventory_full_units(x.op, x.p_sqty, "
                "x.p_fqty, x.packing) from inventory x where x.code = inventory.saved_row), 0) else "
                "inventory_full_units(op, p_sqty, p_fqty, packing) end as pqty, case when saved_entry <> 0 then "
                "coalesce((select x.a_sqty from inventory x where x.code = inventory.saved_row), 0) else a_sqty end "
                "as aqty, p_sqty, p_fqty, mcode, supcode, ord_no, " +
                    held_line_test(m) + " as held from inventory where code = ? for update",
                held_line_params(m, user_id) + QVariantList{qlonglong(code)});
            if (rs.eof()) {
                result = DeleteResult::vanished;
                return;
            }
            if (!rs["held"].toBool()) {
                result = DeleteResult::not_held;
                return;
            }
            if (rs["aqty"].toLongLong() != rs["pqty"].toLongLong()) {
                result = DeleteResult::sold;
                return;
            }
            const int qty = as_int(rs["p_sqty"]);
            const int fqty = as_int(rs["p_fqty"]);
            const long mcode = as_long(rs["mcode"]);
            const long supcode = as_long(rs["supcode"]);
            const int ord_no = as_int(rs["ord_no"]);
            d.run_sql("delete from inventory where code = ?", {qlonglong(code)});
            // Only a line booked on an order names it; the quantity goes
            // back to that order of the line's own supplier.
            if (ord_no > 0)
                d.run_sql(
                    "update order_tbl set sup_qty1 = sup_qty1 - ?, sup_fqty1 = sup_fqty1 - ? "
                    "where mcode = ? and ord_no = ? and supcode = ?",
                    {qty, fqty, qlonglong(mcode), ord_no, qlonglong(supcode)});
            result = DeleteResult::deleted;
        });
        if (!tx.ok)
            return DeleteResult::failed;
    } catch (const Refusal&) {
        return DeleteResult::failed;
    }
    return result;
}

// ---- Drafts ----

std::vector<StoredLine> load_unsaved_lines(Db& db, const StockInMember& m, int user_id, int draft_op)
{
    std::vector<StoredLine> lines;
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        lines.clear();
        for (Recordset rs = d.open_query(
                 stored_line_select + "where i.modify = ? and i.unsaved = ? order by i.code for update of i",
                 {user_id, draft_op});
             !rs.eof(); rs.move_next())
            lines.push_back(stored_line(rs, m));
        d.run_sql("update inventory set modify = ?, unsaved = ? where modify = ? and unsaved = ?",
                  {user_id, m.op, user_id, draft_op});
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    // One document comes back at a time, and it keeps its own identity: a
    // saved entry the user had open is read by its voucher number with the
    // lines added to it, never headed by a draft row or another entry's.
    // The rest stay the user's and come back once it is saved.
    const auto saved =
        std::find_if(lines.begin(), lines.end(), [](const StoredLine& l) { return l.vno > 0; });
    if (saved != lines.end()) {
        const long vno = saved->vno;
        std::erase_if(lines, [vno](const StoredLine& l) { return l.vno != vno; });
    }
    return lines;
}

// ---- Saved entries opened again ----

OpenedEntry load_saved_entry(Db& db, const StockInMember& m, long key, int user_id)
{
    OpenedEntry out;
    if (key <= 0) {
        out.result = OpenResult::refused;
        return out;
    }
    // The entry's rows: a bill by its voucher number, a credit note by its
    // number (the returns of a sale bill are not the form's).
    const QString rows = m.saved_list == SavedList::numbered_notes
                             ? QString("i.cr_note_no = ? and i.op = ? and i.bills_code = 0")
                             : QString("i.vno = ? and i.op = ?");
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        out.lines.clear();
        out.result = OpenResult::refused;
        const long long rows_seen =
            d.scalar("select count(*) from inventory i where " + rows, {qlonglong(key), m.op}).toLongLong();
        // The rows are locked before their marks are read: a workstation
        // that chose the same entry waits here and then sees the first one's
        // marks, so only one of them takes it.
        bool held = false;
        for (Recordset rs =
                 d.open_query(stored_line_select + "where " + rows + " order by i.code for update of i",
                              {qlonglong(key), m.op});
             !rs.eof(); rs.move_next()) {
            if (as_int(rs["modify"]) != 0)
                held = true;
            out.lines.push_back(stored_line(rs, m));
        }
        if (held || out.lines.empty()) {
            out.lines.clear();
            return;
        }
        if (qlonglong(out.lines.size()) != rows_seen)
            throw DbError("40001", "the entry's rows changed while it was opened");
        // The saved rows are held as saved; the screen works on draft copies
        // of them beside them, which hold no stock, until SAVE.
        QString marked = rows;
        marked.replace("i.", "");
        const long entry = out.lines.front().vno;
        d.run_sql("update inventory set modify = ? where " + marked, {user_id, qlonglong(key), m.op});
        d.run_sql(
            "with s as materialized (select o.code, nextval('public.inventory_code_seq') as n from (select "
            "i.code from inventory i where " + rows +
                " order by i.code) o) insert into inventory select (jsonb_populate_record(i, "
                "jsonb_build_object('code', s.n, 'vno', 0, 'cr_note_no', 0, 'bills_code', 0, 'unsaved', ?::int, 'modify', ?::int, "
                "'saved_entry', ?::int, 'saved_row', i.code, 'a_sqty', 0))).* "
                "from s join inventory i on i.code = s.code order by s.n",
            {qlonglong(key), m.op, m.op, user_id, qlonglong(entry)});
        out.lines.clear();
        for (Recordset rs = d.open_query(stored_line_select +
                                             "where i.modify = ? and i.saved_entry = ? and i.op = ? order by i.code",
                                         {user_id, qlonglong(entry), m.op});
             !rs.eof(); rs.move_next())
            out.lines.push_back(stored_line(rs, m));
        out.result = OpenResult::opened;
    });
    if (!tx.ok) {
        out.lines.clear();
        out.result = OpenResult::failed;
    }
    return out;
}

namespace {

// The head of a statement (ending in its WITH list) that deletes the drafts
// `drafts_where` picks (alias `c`) and gives back on the orders what they
// booked: every draft its booking, and every saved row the modification
// took over (held with `unsaved` 0) books its own again.
QString drop_drafts_giving_back(const QString& drafts_where)
{
    return "with drafts as (delete from inventory c where " + drafts_where +
           " returning c.modify, c.saved_entry, c.op, c.ord_no, c.mcode, c.supcode, c.p_sqty, c.p_fqty), "
           "booked as (select ord_no, mcode, supcode, -p_sqty as q, -p_fqty as f from drafts "
           "where ord_no > 0 union all select s.ord_no, s.mcode, s.supcode, s.p_sqty, s.p_fqty "
           "from inventory s where s.ord_no > 0 and s.saved_entry = 0 and s.unsaved = 0 and "
           "(s.modify, s.vno, s.op) in (select modify, saved_entry, op from drafts)), "
           "given as (update order_tbl o set sup_qty1 = o.sup_qty1 + n.q, sup_fqty1 = o.sup_fqty1 + n.f "
           "from (select ord_no, mcode, supcode, sum(q) as q, sum(f) as f from booked "
           "group by ord_no, mcode, supcode) n where o.ord_no = n.ord_no and o.mcode = n.mcode and "
           "o.supcode = n.supcode and (n.q <> 0 or n.f <> 0) returning 1) ";
}

}  // namespace

bool cancel_saved_entry(Db& db, const StockInMember& m, long vno, int user_id)
{
    if (vno <= 0)
        return true;
    // The screen books on orders as it goes: a draft booked what it holds
    // now, a draft deleted gave back what its saved row had booked. So the
    // orders go back to what the saved entry booked when every draft gives
    // back its booking and every saved row the modification took over
    // (held with `unsaved` 0, as opening holds it) books its own again; in
    // one statement with the drafts' delete. "Release Locked Data" gives
    // back by the same rule (release_drafts_of).
    const QVariantList entry{user_id, qlonglong(vno), m.op};
    return run_in_transaction(db, retry_limit_once, [&](Db& d) {
               d.run_sql(drop_drafts_giving_back("c.modify = ? and c.saved_entry = ? and c.op = ?") +
                             "update inventory set modify = 0 where modify = ? and vno = ? and op = ? and "
                             "saved_entry = 0",
                         entry + entry);
           })
        .ok;
}

int release_drafts_of(Db& db, int user_id)
{
    // A saved row is one of a saved entry (`unsaved` 0) or one numbered (a
    // return on a saved bill or credit note).
    return db.run_sql(drop_drafts_giving_back("c.modify = ? and c.saved_entry <> 0") +
                          "update inventory i set modify = 0 where i.modify = ? and i.saved_entry = 0 and "
                          "(i.unsaved = 0 or i.vno > 0 or i.cr_note_no > 0)",
                      {user_id, user_id});
}

}  // namespace tarvo::stock_in
