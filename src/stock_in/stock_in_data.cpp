// The stock-in engine's readings: the stored lines as the grids take them,
// the lists of the screen, the product search, the earlier batches and
// purchases of a product, and the user's drafts and saved entries as the
// screen asks after them. The writes of a line and of the drafts are in
// stock_in_writes.cpp.
#include "stock_in_data.h"

#include "core/dates.h"
#include "figures.h"
#include "row_values.h"

#include <QStringList>
#include <algorithm>

namespace tarvo::stock_in {

namespace {

// The first text above every text that begins with `prefix`, in code-point
// order (the collation "C" the name index is built with).
QString prefix_successor(const QString& prefix)
{
    QString s = prefix;
    while (!s.isEmpty()) {
        const char16_t last = s.back().unicode();
        if (last < 0xFFFF) {
            s.back() = QChar(char16_t(last + 1));
            return s;
        }
        s.chop(1);
    }
    return s;
}

}  // namespace

// ---- Stored lines ----

// A draft of a saved entry under modification reads as the entry's line:
// its voucher and note numbers the entry's, its stock the saved row's.
const QString stored_line_select =
    "select i.*, i.xmin::text as row_version, m.mname, e.cr_note_no as entry_note, "
    "(select x.a_sqty from inventory x where x.code = i.saved_row and i.saved_row <> 0) as saved_a_sqty "
    "from inventory i left join medicines m on m.mcode = i.mcode "
    "left join lateral (select x.vno, max(x.cr_note_no) as cr_note_no from inventory x where i.saved_entry <> 0 "
    "and x.vno = i.saved_entry and x.op = i.op and x.saved_entry = 0 group by x.vno) e on true ";

StoredLine stored_line(const Recordset& rs, const StockInMember& m)
{
    StoredLine s;
    s.code = as_long(rs["code"]);
    s.version = rs.text("row_version");
    s.vno = as_long(rs["vno"]);
    s.supcode = as_long(rs["supcode"]);
    s.bill_no = rs.text(m.bill_no_column);
    s.bill_date = rs[m.bill_date_column].toDate();
    s.vdate = rs["vdate"].toDate();
    s.mcode = as_long(rs["mcode"]);
    s.mname = rs.text("mname");
    s.packing = as_int(rs["packing"]);
    s.rak_id = as_long(rs["rak_id"]);
    s.batch = rs.text("batch");
    s.exp_dt = rs["exp_dt"].toDate();
    s.p_sqty = as_int(rs["p_sqty"]);
    s.p_fqty = as_int(rs["p_fqty"]);
    s.a_sqty = as_int(rs["a_sqty"]);
    if (as_long(rs["saved_entry"]) != 0) {
        s.vno = as_long(rs["saved_entry"]);
        if (m.bill_no_column == "cr_note_no")
            s.bill_no = rs.text("entry_note");
        s.a_sqty = as_int(rs["saved_a_sqty"]);
    }
    s.p_rate = Money::from_variant(rs["p_rate"]);
    s.p_tax = Money::from_variant(rs["p_tax"]);
    s.mrp = Money::from_variant(rs["mrp"]);
    s.mrp_in = Money::from_variant(rs["mrp_in"]);
    s.rate = Money::from_variant(rs["rate"]);
    s.disc = Money::from_variant(rs["disc"]);
    s.schm_disc = Money::from_variant(rs["schm_disc"]);
    s.tax_rate = Money::from_variant(rs["tax_rate"]);
    s.incl = as_int(rs["incl"]);
    s.tax_type = as_int(rs["tax_type"]);
    s.stk_status = as_int(rs["stk_status"]);
    s.tag = rs.text("tag");
    s.cust_name = rs.text("cust_name");
    s.checked = as_int(rs["checked"]);
    s.ord_no = as_int(rs["ord_no"]);
    s.out_state = as_int(rs["out_state"]);
    return s;
}

// ---- Lists ----

std::vector<ListEntry> list_suppliers(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs =
             db.open_query("select a.code, a.name from ledger_acts a join ledger_grps g on a.type = g.code "
                           "where g.parent = 23 order by a.name, a.code");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("name").toUpper(), as_long(rs["code"])});
    return out;
}

std::vector<ListEntry> list_manufacturers(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs =
             db.open_query("select man_code, man_name from manufactures order by man_name, man_code");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("man_name").toUpper(), as_long(rs["man_code"])});
    return out;
}

std::vector<ListEntry> list_racks(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query("select code, name from rak order by code"); !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), as_long(rs["code"])});
    return out;
}

std::vector<ListEntry> list_panel_accounts(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query(
             "select a.code, a.name from ledger_acts a join ledger_grps g on a.type = g.code "
             "where a.code > 100 and upper(g.p_type) in ('INCOME', 'EXPENSE') order by a.name, a.code");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("name").toUpper(), as_long(rs["code"])});
    return out;
}

std::optional<Money> supplier_discount(Db& db, long supcode)
{
    const QVariant v = db.scalar("select disc from ledger_acts where code = ?", {qlonglong(supcode)});
    if (!v.isValid())
        return std::nullopt;
    return Money::from_variant(v);
}

std::vector<int> pending_orders(Db& db, long supcode)
{
    std::vector<int> out;
    for (Recordset rs =
             db.open_query("select distinct ord_no from order_tbl where supcode = ? and ord_exe = 1 "
                           "and ord_can = 0 order by ord_no",
                           {qlonglong(supcode)});
         !rs.eof(); rs.move_next())
        out.push_back(as_int(rs["ord_no"]));
    return out;
}

// ---- Product search ----

std::vector<ProductMatch> list_matching_products(Db& db, const QString& typed, long man_code, int limit)
{
    // A range on the upper-cased name in code-point order is what the name
    // index serves, rows coming out in that order, so the limit ends the scan
    // early; it also takes "%" and "_" as the characters they are.
    const QString prefix = typed.toUpper();
    const QString upper_bound = prefix_successor(prefix);
    QString sql =
        "select m.mname, m.mcode, m.packing, m.box, f.man_name, "
        "(select sum(i.a_sqty) from inventory i where i.mcode = m.mcode and i.stk_status < 6) as sqty "
        "from medicines m join manufactures f on m.man = f.man_code "
        "where upper(m.mname) collate \"C\" >= ? ";
    QVariantList params{prefix};
    if (!upper_bound.isEmpty()) {
        sql += "and upper(m.mname) collate \"C\" < ? ";
        params << upper_bound;
    }
    sql += "and m.discontinue = 0 ";
    if (man_code > 0) {
        sql += "and f.man_code = ? ";
        params << qlonglong(man_code);
    }
    sql += "order by upper(m.mname) collate \"C\", m.mcode limit ?";
    params << limit;

    std::vector<ProductMatch> out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next()) {
        ProductMatch p;
        p.name = rs.text("mname").toUpper();
        p.packing = rs.text("packing");
        const QVariant stock = rs["sqty"];
        if (!stock.isNull() && stock.toLongLong() != 0)
            p.stock = QString::number(stock.toLongLong());
        p.mcode = as_long(rs["mcode"]);
        p.box = rs.text("box");
        p.manufacturer = rs.text("man_name").toUpper();
        out.push_back(p);
    }
    return out;
}

std::optional<long> product_rack(Db& db, long mcode)
{
    const QVariant v = db.scalar("select rack_id from medicines where mcode = ?", {qlonglong(mcode)});
    if (!v.isValid())
        return std::nullopt;
    return as_long(v);
}

std::vector<BatchEntry> earlier_batches(Db& db, long mcode)
{
    std::vector<BatchEntry> out;
    for (Recordset rs =
             db.open_query("select batch, mrp, mrp_in, code from inventory where op > 2 and supcode > 0 "
                           "and mcode = ? order by vdate desc, code desc limit 5",
                           {qlonglong(mcode)});
         !rs.eof(); rs.move_next())
        out.push_back(
            {"MRP IN: " + fixed(Money::from_variant(rs["mrp_in"]), 2) + " Batch : " + rs.text("batch"),
             as_long(rs["code"])});
    return out;
}

std::vector<BatchEntry> earlier_batches(Db& db, const StockInMember& m, long mcode)
{
    if (m.history == HistoryKind::purchases)
        return earlier_batches(db, mcode);
    std::vector<BatchEntry> out;
    // op 0 stands for every kind of stock row.
    for (Recordset rs = db.open_query("select mrp, mrp_in, code from inventory where mcode = ? "
                                      "and (? = 0 or op = ?) order by vdate desc, code desc limit 5",
                                      {qlonglong(mcode), m.history_op, m.history_op});
         !rs.eof(); rs.move_next())
        out.push_back({"MRP: " + fixed(Money::from_variant(rs["mrp"]), 2) +
                           "               MRP IN: " + fixed(Money::from_variant(rs["mrp_in"]), 2),
                       as_long(rs["code"])});
    return out;
}

std::optional<EarlierBatch> read_earlier_batch(Db& db, long code)
{
    Recordset rs = db.open_query(
        "select i.batch, i.exp_dt, i.mrp, i.mrp_in, i.p_rate, i.p_tax, i.disc, i.tax_rate, i.schm_disc, "
        "i.rate, "
        "i.incl, i.tax_type, i.stk_status, m.rack_id from inventory i join medicines m on m.mcode = i.mcode "
        "where i.code = ?",
        {qlonglong(code)});
    if (rs.eof())
        return std::nullopt;
    EarlierBatch b;
    b.batch = rs.text("batch");
    b.exp_dt = rs["exp_dt"].toDate();
    b.mrp = Money::from_variant(rs["mrp"]);
    b.mrp_in = Money::from_variant(rs["mrp_in"]);
    b.p_rate = Money::from_variant(rs["p_rate"]);
    b.p_tax = Money::from_variant(rs["p_tax"]);
    b.disc = Money::from_variant(rs["disc"]);
    b.tax_rate = Money::from_variant(rs["tax_rate"]);
    b.schm_disc = Money::from_variant(rs["schm_disc"]);
    b.rate = Money::from_variant(rs["rate"]);
    b.incl = as_int(rs["incl"]);
    b.tax_type = as_int(rs["tax_type"]);
    b.stk_status = as_int(rs["stk_status"]);
    b.rack_id = as_long(rs["rack_id"]);
    return b;
}

namespace {

// The product's latest five stock rows with a rate, latest bill first: on
// the purchase side those that came from a supplier; on the sale side those
// of any kind (or of the member's op) with a quantity.
std::vector<PreviousPurchase> history_rows(Db& db, const StockInMember& m, long mcode)
{
    const bool purchases = m.history == HistoryKind::purchases;
    const QString which = purchases ? QString("i.op > 2") : QString("(? = 0 or i.op = ?) and i.p_sqty > 0");
    QVariantList params = {qlonglong(mcode)};
    if (!purchases)
        params << m.history_op << m.history_op;
    // Rows without a bill date (delivery notes not yet converted) come after
    // the dated bills: they are not the latest purchase. A draft standing for
    // a saved row of an entry under modification is not listed beside it.
    std::vector<PreviousPurchase> out;
    for (Recordset rs = db.open_query(
             "select i.p_rate, i.rate, i.disc, i.schm_disc, i.tax_rate, i.mrp_in, i.packing, i.p_sqty, "
             "i.p_fqty, "
             "i.batch, i.exp_dt, i.pur_bill_no, i.pur_bill_dt, l.name, l.contact from inventory i "
             "left join ledger_acts l on l.code = i.supcode "
             "where i.p_rate > 0 and i.mcode = ? and i.saved_entry = 0 and " +
                 which + " order by i.pur_bill_dt desc nulls last, i.code desc limit 5",
             params);
         !rs.eof(); rs.move_next()) {
        PreviousPurchase p;
        p.p_rate = Money::from_variant(rs["p_rate"]);
        p.rate = Money::from_variant(rs["rate"]);
        p.disc = Money::from_variant(rs["disc"]);
        p.schm_disc = Money::from_variant(rs["schm_disc"]);
        p.tax_rate = Money::from_variant(rs["tax_rate"]);
        p.mrp_in = Money::from_variant(rs["mrp_in"]);
        p.packing = as_int(rs["packing"]);
        p.p_sqty = as_int(rs["p_sqty"]);
        p.p_fqty = as_int(rs["p_fqty"]);
        p.batch = rs.text("batch");
        p.exp_dt = rs["exp_dt"].toDate();
        p.bill_no = rs.text("pur_bill_no");
        p.bill_dt = rs["pur_bill_dt"].toDate();
        p.supplier = rs.text("name");
        p.contact = rs.text("contact");
        out.push_back(p);
    }
    return out;
}

}  // namespace

std::vector<PreviousPurchase> previous_purchases(Db& db, long mcode)
{
    return history_rows(db, purchase_member(), mcode);
}

std::vector<HistoryCells> product_history(Db& db, const StockInMember& m, long mcode)
{
    const auto cells = m.history == HistoryKind::purchases ? previous_purchase_cells : earlier_stock_cells;
    std::vector<HistoryCells> out;
    for (const PreviousPurchase& p : history_rows(db, m, mcode)) out.push_back(cells(p));
    return out;
}

std::optional<StoredLine> read_stored_line(Db& db, const StockInMember& m, long code)
{
    Recordset rs = db.open_query(stored_line_select + "where i.code = ?", {qlonglong(code)});
    if (rs.eof())
        return std::nullopt;
    return stored_line(rs, m);
}

// ---- Drafts ----

bool has_drafts(Db& db, int user_id, int draft_op)
{
    // Counted, not looked for with `limit 1`: the statement is kept
    // prepared, and from a screen's sixth opening its generic plan, guessing
    // every row of `inventory` is a user's draft, would read the whole table
    // to find none; a count keeps the plan of the values, through the
    // holder's index.
    return db.scalar("select count(*) from inventory where modify = ? and unsaved = ?", {user_id, draft_op})
               .toLongLong() != 0;
}

// ---- Saved entries ----

std::vector<SavedEntry> list_saved_entries(Db& db, const StockInMember& m, long supcode)
{
    std::vector<SavedEntry> out;
    if (m.saved_list == SavedList::numbered_notes) {
        // Returns kept with a sale bill carry its bills_code and are the
        // bill's to open again, not this form's.
        for (Recordset rs = db.open_query(
                 "select cr_note_no as cr_no, max(vno) as vno, max(cust_name) as cname, max(vdate) as dt "
                 "from inventory where op = ? and cr_note_no > 0 and bills_code = 0 "
                 "group by cr_note_no order by cr_no desc",
                 {m.op});
             !rs.eof(); rs.move_next()) {
            const long number = as_long(rs["cr_no"]);
            out.push_back({QString::number(number) + "-" + rs.text("cname").toUpper() + "-" +
                               fmt_short_date(rs["dt"].toDate()),
                           as_long(rs["vno"]), number});
        }
        return out;
    }
    // A row without a voucher number is a draft whose marks were released,
    // not a saved entry: opening "number 0" would take every such draft.
    for (Recordset rs = db.open_query("select " + m.bill_no_column +
                                          " as billnos, vno from inventory where code > 0 and vno > 0 "
                                          "and op = ? and modify = 0 and supcode = ? "
                                          "group by " +
                                          m.bill_no_column + ", vno order by vno desc",
                                      {m.op, qlonglong(supcode)});
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("billnos"), as_long(rs["vno"]), as_long(rs["vno"])});
    return out;
}

}  // namespace tarvo::stock_in
