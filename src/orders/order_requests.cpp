/*
 * Reads, numbers and deletes the rows of `req_ord_tbl` and sets up their print. Both lists come
 * from one query that turns each record into the cells of a RequestRow, and the save takes such
 * rows back with their quantities. The number in `ord_no_ad` joins the steps: the save writes it,
 * and reopening and printing select by it. Quantities are checked before the transaction opens, so
 * a list refused for a fraction has written nothing.
 */
#include "order_requests.h"

#include "core/dates.h"
#include "core/lock_holders.h"
#include "core/master_pattern.h"
#include "order_data.h"
#include "report/printing.h"

namespace tarvo::orders {

QStringList request_headings()
{
    return {"CODE", "Date", "Product", "Pack", "Qty", "F.Qty", "Sch. Disc", "Cur Stk", "M Code"};
}

// CODE and M Code have width 0 but stay in the row: the save finds its record by the CODE cell.
QList<int> request_widths()
{
    return {0, 1000, 3000, 650, 1000, 1000, 1200, 1000, 0};
}

namespace {

// `where` is joined into the statement as text, so callers pass fixed conditions there and give
// values through `params`. The order by `code1` keeps the rows in the same sequence at each
// reading.
std::vector<RequestRow> request_rows(Db& db, const QString& where, const QVariantList& params)
{
    std::vector<RequestRow> out;
    for (Recordset rs = db.open_query("select r.code1, r.pro_date, m.mname, m.packing, r.ord_qty, r.fqty, "
                                      "r.schm_disc, m.cur_stk, r.mcode "
                                      "from req_ord_tbl r join medicines m on m.mcode = r.mcode where " +
                                          where + " order by r.code1",
                                      params);
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("code1"), fmt_short_date(rs["pro_date"].toDate()), rs.text("mname"),
                       rs.text("packing"), QString::number(rs.integer("ord_qty")),
                       QString::number(rs.integer("fqty")), quantity_text(rs["schm_disc"].toDouble()),
                       rs.text("cur_stk"), rs.text("mcode")});
    return out;
}

}  // namespace

std::vector<RequestRow> pending_requests(Db& db)
{
    return request_rows(db, "r.ord_qty = 0 and r.fqty = 0", {});
}

std::vector<RequestRow> requests_of_order(Db& db, int number)
{
    return request_rows(db, "r.ord_no_ad = ?", {number});
}

RequestsSaved save_requests(Db& db, const std::vector<RequestRow>& rows, int opened_no)
{
    RequestsSaved out;
    // An empty list is refused only for a new order; with an opened number it goes on and ends as
    // `nothing`.
    if (opened_no <= 0 && rows.empty()) {
        out.kind = RequestsSaved::empty;
        return out;
    }
    // Quantities are whole numbers; a fraction is refused, never cut.
    for (const RequestRow& r : rows)
        if (!whole_quantity(masters::typed_value(r[req_qty])) ||
            !whole_quantity(masters::typed_value(r[req_fqty]))) {
            out.kind = RequestsSaved::fractional;
            return out;
        }
    // Thrown from inside the transaction's function to abandon the whole save at the first request
    // that is no longer where it was read.
    struct Taken {};
    int counted = 0;
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_order_save, [&](Db& t) {
            // The function may run again on a retry, so the count starts afresh and does not
            // include rows of an earlier attempt.
            counted = 0;
            // The next number is taken by one workstation at a time.
            t.scalar("select public.tarvo_take_turn('order_requests', 0)");
            // The highest number is read after the turn is taken; read before it, two workstations
            // could get the same one. With 41 as the highest the order becomes 42, and in an empty
            // table coalesce makes it 1.
            out.number =
                opened_no > 0
                    ? opened_no
                    : int(t.scalar("select coalesce(max(ord_no_ad), 0) + 1 from req_ord_tbl").toLongLong());
            for (const RequestRow& r : rows) {
                const double qty = masters::typed_value(r[req_qty]), fqty = masters::typed_value(r[req_fqty]);
                // Rows without a quantity are passed over and stay as they are in the table.
                if (qty + fqty <= 0)
                    continue;
                // A request belongs to one order: it is written only while it
                // stands where the list read it (pending, or in the order opened).
                if (t.run_sql("update req_ord_tbl set ord_qty = ?, fqty = ?, schm_disc = ?, ord_no_ad = ? "
                              "where code1 = ? and ord_no_ad = ?",
                              {qlonglong(qty), qlonglong(fqty), masters::typed_value(r[req_disc]), out.number,
                               r[req_code].toLongLong(), opened_no > 0 ? opened_no : 0}) != 1)
                    throw Taken{};
                ++counted;
            }
        });
        // The failure is tested first, because `counted` may still hold rows from an attempt that
        // did not go through.
        out.kind = !tx.ok         ? RequestsSaved::failed
                   : counted == 0 ? RequestsSaved::nothing
                                  : RequestsSaved::saved;
    } catch (const Taken&) {
        out.kind = RequestsSaved::taken;
    }
    return out;
}

void delete_request(Db& db, long long code1)
{
    const TxOutcome out = run_in_turn(db, 1, {QStringLiteral("req_ord_tbl")},
                                      [&](Db& tx) { tx.run_sql("delete from req_ord_tbl where code1 = ?", {code1}); });
    // The function returns nothing, so a failed outcome reaches the caller as an exception
    // carrying the SQL state.
    if (!out.ok)
        throw DbError(out.sqlstate, out.message);
}

ReportRun request_print_run(int number, int paper_height, bool laser, bool screen)
{
    ReportRun run;
    run.folder = "sal_rpts";
    run.base_name = "order_req";
    run.screen_layout = laser;
    // Laser takes A4 whatever height was chosen; otherwise any height but 0 and 1 prints on the 12
    // inch form.
    run.paper = laser               ? set_paper_form_a4
                : paper_height == 0 ? set_paper_form_8x4
                : paper_height == 1 ? set_paper_form_8x6
                                    : set_paper_form_8x12;
    run.output = screen ? ReportOutput::preview : ReportOutput::printer;
    run.window = QRect(0, 0, 1024, 740);
    run.zoom = 114;
    // Limits the report to one request order: number 12 gives "{req_ord_tbl.ord_no_ad}=12".
    run.selection = "{req_ord_tbl.ord_no_ad}=" + QString::number(number);
    return run;
}

}  // namespace tarvo::orders
