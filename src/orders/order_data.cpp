/*
 * Reads and writes the data behind a purchase order: it proposes rows from stock levels or sales,
 * saves them as order_tbl lines, reopens them and steps their status. Proposals come through
 * read_in_pieces in two passes, products first and then their purchases or sales, which are joined
 * by product code in memory. open_order keeps on each row the figures it read, and save_order
 * compares them with the table before it writes, so the two must agree on what OpenedLine holds.
 * Cells are text, so quantities are parsed and checked again on the way back to the database.
 */
#include "order_data.h"

#include "core/cursor.h"
#include "core/dates.h"
#include "core/saved_lines.h"
#include "report/printing.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_set>

namespace tarvo::orders {

namespace {

// Order numbers and line keys are the highest plus one: this lock, held to
// the end of the saving transaction, lets one workstation take them at a time.
void lock_order_numbers(Db& db)
{
    db.scalar("select public.tarvo_take_turn('order_numbers', 0)");
}

// Writes the codes as a PostgreSQL array literal, so that a whole list travels as one bound
// parameter cast with ::int[]. Codes 3 and 17 give "{3,17}"; an empty list gives "{}", which is
// still a valid array.
QString int_array(const std::vector<long long>& codes)
{
    QStringList parts;
    parts.reserve(int(codes.size()));
    for (long long c : codes) parts << QString::number(c);
    return "{" + parts.join(',') + "}";
}

// A null column shows as "0", not as an empty cell; other values go through quantity_text.
QString number_text(const QVariant& v)
{
    return v.isNull() ? QString("0") : quantity_text(v.toDouble());
}

// Every row of a statement, read in pieces of a cursor as the server
// writes the values: a sheet of twenty thousand products and their
// purchases without a map of values a row.
using PieceRow = std::function<void(const CursorReader::Piece&, int)>;
// The callback gets the piece and a row index within it, not a row of its own. Each piece lasts
// for one turn of the loop, so a callback has to copy what it wants to keep.
void read_in_pieces(Db& db, const QString& sql, const QVariantList& params, const PieceRow& row)
{
    CursorReader reader(db, sql, params);
    for (;;) {
        const CursorReader::Piece piece = reader.next(4096);
        // A piece without rows marks the end of the result; a short piece does not, and the loop
        // asks once more after it.
        if (piece.rows() == 0)
            break;
        for (int i = 0; i < piece.rows(); ++i) row(piece, i);
    }
    reader.finish();
}

// Null gives 0, and so does text that does not start with a number, because v keeps its starting
// value. from_chars ignores the locale, which suits the server's decimal point.
double cell_decimal(const CursorReader::Piece& p, int row, int column)
{
    double v = 0;
    if (!p.is_null(row, column)) {
        const std::string_view t = p.text(row, column);
        std::from_chars(t.data(), t.data() + t.size(), v);
    }
    return v;
}

// The view points into the piece's own memory; fromUtf8 makes a copy, so the returned string may
// outlive the piece.
QString cell_text(const CursorReader::Piece& p, int row, int column)
{
    const std::string_view t = p.text(row, column);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// The purchases with free goods or a scheme discount of the supplier's
// products (those of its manufacturers, not discontinued), the newest
// `limit` of each.
std::map<long long, std::vector<OrderRow>> purchase_history(Db& db, long long supcode, int limit)
{
    // Keyed by product code. The statement orders by mcode and then by n, so each vector is filled
    // newest first, and gather_short_products relies on that when it takes front() as the latest
    // purchase.
    std::map<long long, std::vector<OrderRow>> out;
    // With no history rows asked for, the statement is not run and every product simply finds no
    // entry in the map.
    if (limit <= 0)
        return out;
    read_in_pieces(db,
                   "select mcode, p_sqty, p_fqty, name, schm_disc, vdate from ("
                   " select i.mcode, i.p_sqty, i.p_fqty, l.name, i.schm_disc, i.vdate,"
                   "  row_number() over (partition by i.mcode order by i.vdate desc, i.code desc) as n"
                   " from inventory i join ledger_acts l on l.code = i.supcode"
                   " where i.mcode in (select m.mcode from medicines m join sup_det s on s.man_code = m.man"
                   "  where s.sup_code = ? and m.discontinue = 0) and (i.p_fqty > 0 or i.schm_disc > 0)) h "
                   "where n <= ? order by mcode, n",
                   {supcode, limit}, [&](const CursorReader::Piece& p, int i) {
                       OrderRow h;
                       // Quantity, free goods and scheme discount share one cell: 10, 1 and 5 read
                       // "10 + 1 / 5.00".
                       h[col_lat_shm] = QString::number(p.whole(i, 1)) + " + " +
                                        QString::number(p.whole(i, 2)) + " / " +
                                        QString::number(cell_decimal(p, i, 4), 'f', 2);
                       // A null date is passed on as an invalid QDate, so the formatting of a
                       // missing date is left to fmt_short_date.
                       h[col_shm_date] = fmt_short_date(
                           p.is_null(i, 5) ? QDate() : QDate::fromString(cell_text(p, i, 5), Qt::ISODate));
                       h[col_supplier] = cell_text(p, i, 3).trimmed().toUpper();
                       out[p.whole(i, 0)].push_back(std::move(h));
                   });
    return out;
}

// The product columns of a row, as a statement names them.
const QString product_columns = "m.mcode, m.mname, m.packing, m.min_stk, m.cur_stk, m.ord_level";

// A product's columns read as a map (an opened order's lines, a chosen product).
void fill_product(OrderRow& r, const QVariantMap& m)
{
    // Writes the product's own cells and no others, so quantities, line code and status already in
    // the row survive. With the product gone from the master, the name comes out empty and the
    // figures "0".
    r[col_mcode] = QString::number(m.value("mcode").toLongLong());
    r[col_product] = m.value("mname").toString().toUpper();
    r[col_pack] = number_text(m.value("packing"));
    r[col_min_stk] = number_text(m.value("min_stk"));
    r[col_cur_stk] = number_text(m.value("cur_stk"));
    r[col_level] = number_text(m.value("ord_level"));
}

// The same columns of a statement read in pieces, with whether the product
// is on an order and on a pending one.
struct ProductRead {
    OrderRow row;
    RowFigures figures;  // as the cells hold them, worked out once
    bool ordered = false;
    bool pending = false;
};

// Columns are taken by position: 0 to 5 follow product_columns, 6 is ordered and 7 is pending. Any
// change to the order of columns in product_columns or supplier_products has to be made here too.
ProductRead read_product(const CursorReader::Piece& p, int i)
{
    ProductRead out;
    OrderRow& r = out.row;
    const long long pack = p.whole(i, 2), cur_stk = p.whole(i, 4), level = p.whole(i, 5);
    r[col_mcode] = QString::number(p.whole(i, 0));
    r[col_product] = cell_text(p, i, 1).toUpper();
    r[col_pack] = QString::number(pack);
    r[col_min_stk] = QString::number(p.whole(i, 3));
    r[col_cur_stk] = QString::number(cur_stk);
    r[col_level] = QString::number(level);
    out.figures = {double(pack), double(cur_stk), double(level), 0};
    // The server writes a boolean as the text "t" or "f".
    out.ordered = p.text(i, 6) == "t";
    out.pending = p.text(i, 7) == "t";
    return out;
}

// The products of the supplier's manufacturers, not discontinued, with
// `which`; whether each is on an order and on a pending one, from the
// orders' lines grouped once.
const QString supplier_products =
    "select " + product_columns +
    ", o.mcode is not null as ordered, coalesce(o.pending, false) as pending "
    "from medicines m join manufactures f on f.man_code = m.man join sup_det s on s.man_code = f.man_code "
    "left join (select mcode, bool_or(ord_can = 0) as pending from order_tbl group by mcode) o "
    "on o.mcode = m.mcode "
    "where s.sup_code = ? and m.discontinue = 0 ";

}  // namespace

// Lists only ledger accounts that have at least one manufacturer in sup_det, since the proposals
// find products through that table. An entry reads as the name in capitals, " -- " and the phone,
// with the account code as its value.
std::vector<masters::ListEntry> order_suppliers(Db& db)
{
    std::vector<masters::ListEntry> out;
    for (Recordset rs = db.open_query("select name, code, ph from ledger_acts where code in "
                                      "(select sup_code from sup_det) order by name, code");
         !rs.eof(); rs.move_next())
        out.push_back(
            {rs.text("name").trimmed().toUpper() + " -- " + rs.text("ph").trimmed(), rs.integer("code")});
    return out;
}

// Builds the sheet in two steps: products are read into a list first, then each is written out
// with its purchases below it. The purchases are fetched once for the whole supplier and matched
// by code, which avoids a query per product.
OrderSheet gather_short_products(Db& db, const Gathering& g)
{
    // The text is added straight after the where clause of supplier_products, so it must either
    // continue the condition with "and" or begin the ordering. Without all_products, a product
    // needs both levels above zero and stock below its minimum: minimum 10 and stock 9 is taken,
    // stock 10 is not.
    const QString which = g.all_products
                              ? QString("order by m.man, m.mname, m.mcode")
                              : QString(
                                    "and m.min_stk > 0 and m.ord_level > 0 and m.cur_stk < m.min_stk "
                                    "order by m.man, m.mname, m.mcode");
    OrderSheet products;
    read_in_pieces(db, supplier_products + which, {g.supcode}, [&](const CursorReader::Piece& p, int i) {
        ProductRead m = read_product(p, i);
        // Unless kle_gkk is 1, a product with any order line is left out, whatever the status of
        // that line. With 1 it stays, and on_pending marks those with a line still pending.
        if (g.kle_gkk != 1 && m.ordered)
            return;
        OrderRow& r = m.row;
        r.on_pending = g.kle_gkk == 1 && m.pending;
        r[col_ord] = quantity_text(level_quantity(m.figures));
        products.push_back(std::move(r));
    });
    const auto history = purchase_history(db, g.supcode, g.history_rows);
    OrderSheet out;
    int serial = 1;
    out.reserve(products.size());
    for (OrderRow& r : products) {
        r[col_serial] = QString::number(serial++);
        const auto h = history.find(r.mcode());
        if (h != history.end()) {
            // The newest purchase goes on the product's own row, so a product with three purchases
            // takes three rows, not four.
            for (int c : {col_lat_shm, col_shm_date, col_supplier}) r[c] = h->second.front()[c];
        }
        out.push_back(std::move(r));
        // The older purchases follow as rows holding just the three history cells. They carry no
        // product code and no serial number, so products_of and save_order pass over them.
        if (h != history.end())
            out.insert(out.end(), h->second.begin() + 1, h->second.end());
    }
    return out;
}

// Sums what each product sold in the period. A product without sales rows is absent from the map,
// and the caller has to read that as zero.
std::map<long long, double> period_sales(Db& db, const SalesPeriod& p, const std::vector<long long>& mcodes)
{
    std::map<long long, double> out;
    if (mcodes.empty())
        return out;
    // A sheet of a few products asks for theirs; a sheet of thousands (every
    // product of a supplier) takes the period's sums of every product and
    // keeps its own: a list of twenty thousand codes cost more to send,
    // parse and look up code by code than the period's sums of every
    // product, one pass over the month's or the dates' rows.
    constexpr size_t listed_codes_at_most = 500;
    // 500 codes are still sent as a list; from 501 on the statement has no code condition and the
    // filtering is done below with wanted.
    const bool listed = mcodes.size() <= listed_codes_at_most;
    const QString codes = listed ? QString("and mcode in (select unnest(?::int[]))") : QString();
    const QString array = listed ? int_array(mcodes) : QString();
    QString sums;
    // Placeholders are bound by position, so parameters have to be added in the order their
    // question marks stand in the text.
    QVariantList params;
    // A part of the statement, with its period and, for a few products, their codes.
    auto part = [&](const QString& sql, const QVariantList& period) {
        // The period's value goes in before the array because {codes} stands after "month_year =
        // ?" in the statement.
        params += period;
        if (listed)
            params << array;
        return QString(sql).replace("{codes}", codes);
    };
    // The two month kinds read one row group of avg_sale by its month key, both worked out from
    // p.today; only the date range uses from and to.
    if (p.kind != SalesPeriod::date_range) {
        sums = part(
            "select mcode, coalesce(sum(s_qty), 0) as sqty from avg_sale where month_year = ? {codes} "
            "group by mcode",
            {p.kind == SalesPeriod::last_month ? last_month_key(p.today) : month_key(p.today)});
    } else {
        // The whole months of the dates [from, to) from each product's kept
        // months of sales, and only the days before and after them from the
        // lines: a quarter's 250 000 lines are some 70 000 kept rows.
        const BoundRows sold =
            sale_rows_by_product(p.from, p.to, codes, listed ? QVariantList{array} : QVariantList{});
        // The rows from sale_rows_by_product may name a product more than once, so they are summed
        // again here. Its parameters replace params whole, as part was not called on this branch.
        sums = "select mcode, coalesce(sum(sqty), 0) as sqty from (" + sold.sql + ") s group by mcode";
        params = sold.params;
    }
    const std::unordered_set<long long> wanted(mcodes.begin(), mcodes.end());
    read_in_pieces(db, sums, params, [&](const CursorReader::Piece& r, int i) {
        const long long mcode = r.whole(i, 0);
        // A listed statement has already limited the codes; otherwise the sums cover other
        // products too, and those not asked for are dropped here.
        if (listed || wanted.count(mcode))
            out[mcode] = cell_decimal(r, i, 1);
    });
    return out;
}

// Gives each product code once, in the order it first appears on the sheet. Rows with code 0, such
// as history and blank rows, are skipped.
std::vector<long long> products_of(const OrderSheet& rows)
{
    std::set<long long> seen;
    std::vector<long long> out;
    for (const OrderRow& r : rows)
        if (r.mcode() != 0 && seen.insert(r.mcode()).second)
            out.push_back(r.mcode());
    return out;
}

// Proposes products that are at or above their order level but sold more in the period than is in
// stock. Sales are looked up only for candidates that passed the order check, and that needs the
// candidate list complete before period_sales runs.
SalesGathering gather_by_sales(Db& db, long long supcode, const SalesPeriod& p)
{
    SalesGathering out;
    OrderSheet candidates;
    int found = 0;
    read_in_pieces(db,
                   supplier_products +
                       "and m.min_stk > 0 and m.ord_level > 0 and m.cur_stk >= m.ord_level "
                       "order by m.man, m.mname, m.mcode",
                   {supcode}, [&](const CursorReader::Piece& p, int i) {
                       // Counted before the order check, so that none means no product met the
                       // stock conditions at all. If some did but are already ordered or sold too
                       // little, rows is empty while none stays false.
                       ++found;
                       ProductRead m = read_product(p, i);
                       if (!m.ordered)
                           candidates.push_back(std::move(m.row));
                   });
    out.none = found == 0;
    const auto sales = period_sales(db, p, products_of(candidates));
    int serial = 0;
    for (OrderRow& r : candidates) {
        const auto s = sales.find(r.mcode());
        const double sold = s == sales.end() ? 0 : s->second;
        // Sales equal to the stock are covered by it: with 40 in stock, 40 sold is left out and 41
        // sold is kept.
        if (sold <= r.value(col_cur_stk))
            continue;
        // The sales cell has to be filled before r.figures() is called on the next line, as the
        // figures are taken from the row.
        r[col_avg_sale] = quantity_text(sold);
        r[col_ord] = quantity_text(sales_quantity(r.figures()));
        r[col_serial] = QString::number(serial++);
        out.rows.push_back(r);
    }
    return out;
}

// Keeps only rows whose product has at least one inventory line. Rows without a product code go as
// well, since products_of never asks for code 0 and it cannot be among those found.
void remove_never_purchased(Db& db, OrderSheet& rows)
{
    // Nothing to check, so the query is spared.
    if (rows.empty())
        return;
    std::set<long long> bought;
    for (Recordset rs = db.open_query("select distinct mcode from inventory where mcode = any(?::int[])",
                                      {int_array(products_of(rows))});
         !rs.eof(); rs.move_next())
        bought.insert(rs.integer("mcode"));
    std::erase_if(rows, [&](const OrderRow& r) { return !bought.count(r.mcode()); });
}

// Reads a typed level as a whole number from 0 to 2147483647, the largest a 32-bit integer holds.
// An empty or blank cell means 0 and " 15 " gives 15, while "12.5", "-1" and "abc" give no value,
// so the caller can tell a refused entry from a zero.
std::optional<int> stock_level(const QString& cell)
{
    const QString t = cell.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < 0 || v > 2147483647)
        return std::nullopt;
    return int(v);
}

// Both cells are parsed before anything is written, so one bad entry leaves both levels as they
// were.
bool write_levels(Db& db, long long mcode, const QString& min_stk, const QString& level)
{
    const auto m = stock_level(min_stk), l = stock_level(level);
    if (!m || !l || mcode <= 0)
        return false;
    db.run_sql("update medicines set min_stk = ?, ord_level = ? where mcode = ?", {*m, *l, mcode});
    return true;
}

// Writes just the level that was edited; the other column is not named in the statement and keeps
// its stored value.
bool write_level(Db& db, long long mcode, LevelKind kind, const QString& cell)
{
    const auto v = stock_level(cell);
    if (!v || mcode <= 0)
        return false;
    db.run_sql(kind == LevelKind::min_stk ? "update medicines set min_stk = ? where mcode = ?"
                                          : "update medicines set ord_level = ? where mcode = ?",
               {*v, mcode});
    return true;
}

// ---- Orders ----

namespace {

// Carries no data: it is thrown inside save_order's transaction callback to abandon the save, and
// caught outside to be reported as OrderSaved::changed.
struct OrderChanged {};

// The sales figure as the whole-number column takes a decimal: to the
// nearest, halves away from zero.
qlonglong avg_sale(const OrderRow& r)
{
    // 2.5 is stored as 3 and 2.4 as 2.
    return std::llround(r.value(col_avg_sale));
}

}  // namespace

// Checks the quantities first, then does all the writing in one transaction, with every comparison
// against the table made before the first write. Each ending is reported through kind. Read that
// first: ord_no and lines are filled in as the callback goes, so after an abandoned save they may
// hold values that were not stored.
OrderSaved save_order(Db& db, const SaveOrder& order)
{
    OrderSaved out;
    const OrderSheet& rows = *order.rows;
    // Rows with neither product nor line code are not written, so their cells are not judged. The
    // whole sheet is searched for negatives before fractions, so a sheet with both is reported as
    // negative.
    for (const OrderRow& r : rows)
        if ((r.mcode() != 0 || r.code() != 0) && (r.value(col_ord) < 0 || r.value(col_shm) < 0)) {
            out.kind = OrderSaved::negative;
            return out;
        }
    for (const OrderRow& r : rows)
        if ((r.mcode() != 0 || r.code() != 0) &&
            (!whole_quantity(r.value(col_ord)) || !whole_quantity(r.value(col_shm)))) {
            out.kind = OrderSaved::fractional;
            return out;
        }
    const int exe = order.authorise ? 1 : 0;
    try {
        out.tx = run_in_transaction(db, retry_limit_order_save, [&](Db& t) {
            // The callback may be run again on a retry, and out lives outside it, so the count has
            // to start from zero each time.
            out.lines = 0;
            // Has to come before the highest number is read: two workstations reading it at the
            // same moment would otherwise both take the same next number.
            lock_order_numbers(t);
            // A reopened order keeps its number. A new one takes the highest plus one, which is 1
            // on an empty table.
            out.ord_no =
                order.opened_no > 0
                    ? order.opened_no
                    : int(t.scalar("select coalesce(max(ord_no), 0) + 1 from order_tbl").toLongLong());
            // An opened order keeps its one supplier: lines of another
            // would put two suppliers' goods under one number.
            if (order.opened_no > 0 &&
                t.scalar("select count(*) from order_tbl where ord_no = ? and supcode <> ?",
                         {out.ord_no, order.supcode})
                        .toLongLong() > 0)
                throw OrderChanged{};
            // An opened order is written only as it was read: a line gone or
            // changed meanwhile stops the whole SAVE.
            for (const OrderRow& r : rows) {
                if (!r.opened)
                    continue;
                // "for update" locks the line until the transaction ends, so nobody can change it
                // between this comparison and the update further down.
                Recordset rs = t.open_query(
                    "select qty, fqty, ord_exe from order_tbl where code = ? for update", {r.opened->code});
                if (rs.eof() || rs.integer("qty") != r.opened->qty || rs.integer("fqty") != r.opened->fqty ||
                    rs.integer("ord_exe") != r.opened->ord_exe)
                    throw OrderChanged{};
            }
            long long next_code = 0;
            for (const OrderRow& r : rows) {
                // The casts to whole numbers below lose nothing, because fractions were refused
                // before the transaction began.
                const double ord = r.value(col_ord), shm = r.value(col_shm);
                const long long line = r.code(), mcode = r.mcode();
                // A line code means the row is already stored: it is updated, or deleted once both
                // quantities are zero. Free goods alone keep it alive, so 0 ordered with 2 free is
                // still an update.
                if (line != 0) {
                    out.lines += ord != 0 || shm != 0
                                     ? t.run_sql(
                                           "update order_tbl set qty = ?, fqty = ?, avg_sal = ?, ord_exe = ? "
                                           "where code = ?",
                                           {qlonglong(ord), qlonglong(shm), avg_sale(r), exe, line})
                                     : t.run_sql("delete from order_tbl where code = ?", {line});
                    continue;
                }
                // A new row counts only with a product and some quantity; this is what drops the
                // blank and history rows.
                if (mcode == 0 || (ord == 0 && shm == 0))
                    continue;
                // The highest code is read once, at the first new line, and then counted up
                // locally: after 120 the new lines get 121, 122 and so on. The lock taken above
                // keeps those codes free.
                if (next_code == 0)
                    next_code = t.scalar("select coalesce(max(code), 0) + 1 from order_tbl").toLongLong();
                out.lines += t.run_sql(
                    "insert into order_tbl (mcode, man_code, supcode, qty, fqty, ord_date, code, schm_disc, "
                    "ord_no, "
                    "avg_sal, ord_exe) values (?, 0, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
                    {mcode, order.supcode, qlonglong(ord), qlonglong(shm), order.date, next_code++,
                     out.ord_no, avg_sale(r), exe});
            }
            // Deleted lines count too, so clearing a reopened order is a save and not "nothing".
            // The OrderSaved thrown here is merely a signal; its contents are not used by the
            // catch.
            if (out.lines == 0)
                throw OrderSaved{};
            // The whole order is in the unit the screen showed at SAVE.
            t.run_sql("update order_tbl set loose = ? where ord_no = ?", {order.loose ? 1 : 0, out.ord_no});
        });
    } catch (const OrderChanged&) {
        out.kind = OrderSaved::changed;
        return out;
    } catch (const OrderSaved&) {
        out.kind = OrderSaved::nothing;
        return out;
    }
    // Reached only when the callback was not abandoned by a throw, so what remains is whether the
    // transaction itself went through.
    out.kind = out.tx.ok ? OrderSaved::saved : OrderSaved::failed;
    return out;
}

// The failed case leaves the switch and shares the closing return, so a kind without a case would
// also read as not saved.
QString order_saved_text(const OrderSaved& s)
{
    switch (s.kind) {
        case OrderSaved::saved:
            return order_text::saved_as(s.ord_no);
        case OrderSaved::nothing:
            return order_text::nothing;
        case OrderSaved::negative:
            return order_text::negative;
        case OrderSaved::fractional:
            return order_text::fractional;
        case OrderSaved::changed:
            return order_text::changed;
        case OrderSaved::failed:
            break;
    }
    return order_text::not_saved;
}

// 3.0 passes and 2.5 does not. Negative whole numbers pass as well, which is why save_order tests
// the sign separately.
bool whole_quantity(double q)
{
    return q == std::floor(q);
}

// cycle_status turns these texts back into numbers by comparing them, so they have to stay
// different from one another. An unknown status gives an empty text.
QString status_text(int ord_can)
{
    switch (ord_can) {
        case 0:
            return "Pending";
        case 1:
            return "Concluded";
        case 2:
            return "Cancelled";
    }
    return QString();
}

// Rebuilds the sheet of a saved order in line code order, or gives no value when the number has no
// lines. Supplier, authorisation and unit are taken from the first line to stand for the whole
// order.
std::optional<OpenedOrder> open_order(Db& db, int ord_no)
{
    // A line keeps its place when its product was discontinued or removed
    // since: it is shown with what the product master still has.
    const auto lines = db.rows(
        "select o.mcode, m.mname, m.packing, m.min_stk, m.cur_stk, m.ord_level,"
        " o.code, o.supcode, o.qty, o.fqty, o.ord_exe, o.ord_can, o.sup_qty1, o.loose "
        "from order_tbl o left join medicines m on m.mcode = o.mcode where o.ord_no = ? order by o.code",
        {ord_no});
    if (lines.empty())
        return std::nullopt;
    // A null column reads as 0 here.
    const auto integer = [](const QVariantMap& m, const char* column) {
        return m.value(column).toLongLong();
    };
    OpenedOrder out;
    out.supcode = integer(lines.front(), "supcode");
    out.authorised = integer(lines.front(), "ord_exe") == 1;
    out.loose = integer(lines.front(), "loose") == 1;
    for (const QVariantMap& m : lines) {
        OrderRow r;
        fill_product(r, m);
        r[col_ord] = number_text(m.value("qty"));
        r[col_shm] = number_text(m.value("fqty"));
        r[col_code] = QString::number(integer(m, "code"));
        r[col_sup_qty] = number_text(m.value("sup_qty1"));
        r[col_status] = status_text(int(integer(m, "ord_can")));
        // The figures as stored, kept apart from the cells the user may edit. save_order compares
        // them with the table to notice a change made since the order was opened.
        r.opened = OpenedLine{integer(m, "code"), int(integer(m, "qty")), int(integer(m, "fqty")),
                              int(integer(m, "ord_exe"))};
        out.rows.push_back(r);
    }
    // Blank rows at the end give room for new products; left unused, they are skipped when saving.
    out.rows.resize(out.rows.size() + rows_for_new_products);
    return out;
}

// One entry per order, highest number first, shown like "57-NAME". The max only serves to get a
// single supplier out of the group, and the inner join leaves out an order whose supplier has no
// ledger account.
std::vector<masters::ListEntry> previous_orders(Db& db)
{
    std::vector<masters::ListEntry> out;
    for (Recordset rs =
             db.open_query("select o.ord_no, l.name from (select ord_no, max(supcode) as supcode "
                           "from order_tbl group by ord_no) o join ledger_acts l on l.code = o.supcode "
                           "order by o.ord_no desc");
         !rs.eof(); rs.move_next())
        out.push_back(
            {QString::number(rs.integer("ord_no")) + "-" + rs.text("name").trimmed(), rs.integer("ord_no")});
    return out;
}

std::vector<masters::ListEntry> order_products(Db& db)
{
    std::vector<masters::ListEntry> out;
    for (Recordset rs = db.open_query("select mname, mcode from medicines order by mname, mcode"); !rs.eof();
         rs.move_next())
        out.push_back({rs.text("mname"), rs.integer("mcode")});
    return out;
}

// An unknown code leaves the row as it was. For a known one only the product cells change, so
// quantities already typed stay.
void fill_chosen_product(Db& db, OrderRow& row, long long mcode)
{
    const auto found = db.rows("select " + product_columns + " from medicines m where m.mcode = ?", {mcode});
    if (!found.empty())
        fill_product(row, found.front());
}

// Relies on scalar giving an invalid value when no row matches.
bool order_exists(Db& db, int ord_no)
{
    return db.scalar("select 1 from order_tbl where ord_no = ? limit 1", {ord_no}).isValid();
}

// An order consists of its order_tbl lines, so removing those under its number removes it,
// whatever their status.
TxOutcome delete_order(Db& db, int ord_no)
{
    return run_in_transaction(db, retry_limit_once,
                              [&](Db& t) { t.run_sql("delete from order_tbl where ord_no = ?", {ord_no}); });
}

// Moves a line to its next status, starting from the text on the screen. The old status is part of
// the update's condition, so if another workstation changed the line first, nothing is overwritten
// and changed_elsewhere is set.
std::optional<StatusClick> cycle_status(Db& db, long long code, const QString& shown)
{
    int from = -1;
    for (int s = 0; s <= 2; ++s)
        if (status_text(s) == shown)
            from = s;
    // A text that matches no status, such as the empty cell of an unsaved row, has no line to
    // update.
    if (from < 0 || code <= 0)
        return std::nullopt;
    // The remainder closes the circle: 0 goes to 1, 1 to 2, and 2 back to 0, so a cancelled line
    // becomes pending again.
    const int to = (from + 1) % 3;
    StatusClick out;
    if (db.run_sql("update order_tbl set ord_can = ? where code = ? and ord_can = ?", {to, code, from}) ==
        1) {
        out.status = status_text(to);
        return out;
    }
    out.changed_elsewhere = true;
    out.status = status_text(int(db.scalar("select ord_can from order_tbl where code = ?", {code}).toInt()));
    return out;
}

ReportResult run_order_report(SharedState& state, const ReportRun& run)
{
    // These options sit in the shared state, so they must be set before run_report and remain set
    // after it.
    state.rpt_window_options.has_group_tree = false;
    state.rpt_window_options.has_print_setup = true;
    return run_report(state, run);
}

// Only describes the print; run_order_report carries it out. laser decides both the layout and the
// paper, while screen decides independently between preview and printer.
ReportRun order_print_run(int ord_no, bool laser, bool screen)
{
    ReportRun run;
    run.folder = "sal_rpts";
    run.base_name = "order_manage";
    run.screen_layout = laser;
    run.paper = laser ? set_paper_form_a4 : set_paper_form_8x12;
    run.output = screen ? ReportOutput::preview : ReportOutput::printer;
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 114;
    // A cancelled line is not ordered.
    run.selection = "{order_tbl.ord_no}=" + QString::number(ord_no) + " and {order_tbl.ord_can}<>2";
    return run;
}

}  // namespace tarvo::orders
