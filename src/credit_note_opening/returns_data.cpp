/*
 * Reads what the two entry screens need from the data file and turns it into texts and field
 * values. For a credit note, bill_number_answer checks the typed number, read_sold_bill fetches
 * the bill's lines as picker rows, and picked_line turns one such row into updates for the line
 * fields. The column positions in PickerRow are the contract between these last two and the
 * picker's headings.
 */
#include "returns_data.h"

#include "core/dates.h"
#include "stock_in/figures.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"

namespace tarvo::credit_note_opening {

using stock_in::Ctl;
using stock_in::fixed;

std::optional<long> bill_number_answer(const QString& typed, bool ok)
{
    if (!ok || !stock_in::is_number(typed))
        return std::nullopt;
    // Money counts in units of 1/scale. "12" equals its rounded value, and dividing its units by
    // the scale gives 12 again; "12.5" differs from its rounded value and "0" is below 1, so both
    // give nothing.
    const Money n = stock_in::val(typed);
    // A bill number is whole; "12.5" names no bill.
    if (n < Money::whole(1) || n != n.round0())
        return std::nullopt;
    return static_cast<long>(n.units() / Money::scale);
}

const QStringList& picker_headings()
{
    static const QStringList h = {"", "Product", "Batch", "Rate", "Exp", "VAT", "Qty", "", "", "M.R.P."};
    return h;
}

std::optional<SoldBill> read_sold_bill(Db& db, BillKind kind, long number)
{
    // The number's column comes from this fixed pair, never from the caller.
    const QString column = kind == BillKind::cash ? "cash_no" : "credit_no";
    // The left join keeps a bill line whose medicine no longer exists and marks it as missing. A
    // plain join would drop such a line without a word.
    Recordset rs = db.open_query("select b." + column +
                                     " as bill_no, b.inv_date, b.cust_name, b.batch, b.rate, b.exp_dt, "
                                     "b.tax_rate::text as vat, b.sqty, "
                                     "b.mcode, b.mrp_in, m.mname, m.mcode is null as missing "
                                     "from bills b left join medicines m on m.mcode = b.mcode where b." +
                                     column + " = ? order by b.code",
                                 {qlonglong(number)});
    if (rs.eof())
        return std::nullopt;
    SoldBill bill;
    // The name and the reference come from the first row, so they are taken before the loop moves
    // on.
    bill.cust_name = rs.text("cust_name").toUpper();
    bill.reference = (kind == BillKind::cash ? "Cash Bill no: " : "Credit Bill no: ") + rs.text("bill_no") +
                     "-" + fmt_short_date(rs["inv_date"].toDate());
    for (; !rs.eof(); rs.move_next()) {
        if (rs["missing"].toBool()) {
            bill.product_missing = true;
            break;
        }
        // Places 0 and 7 are left empty. The numbers here must match picker_headings and the
        // places picked_line reads.
        PickerRow r;
        r[1] = rs.text("mname").toUpper();
        r[2] = rs.text("batch");
        r[3] = fixed(Money::from_variant(rs["rate"]), 2);
        r[4] = fmt_expiry(rs["exp_dt"].toDate());
        r[5] = rs.text("vat");
        r[6] = rs.text("sqty");
        r[8] = rs.text("mcode");
        r[9] = fixed(Money::from_variant(rs["mrp_in"]), 2);
        bill.rows.push_back(r);
    }
    return bill;
}

stock_in::FieldUpdates picked_line(Db& db, const PickerRow& row)
{
    stock_in::FieldUpdates u;
    // The product code travels in the row as text, so it is turned back into a whole number here:
    // "417" becomes 417 times the scale in units, and the division gives 417.
    const long mcode = static_cast<long>(stock_in::val(row[8]).units() / Money::scale);
    u.product_tag = mcode;
    u.set(Ctl::txt_product, row[1]);
    // The picker row has no pack or rack, so they are read from the product now. If the product is
    // not found, both stay unset and the other fields are still filled.
    Recordset rs =
        db.open_query("select packing, rack_id from medicines where mcode = ?", {qlonglong(mcode)});
    if (!rs.eof()) {
        u.set(Ctl::txt_pack, rs.text("packing"));
        u.rack_code = rs["rack_id"].toLongLong();
    }
    u.rack_first_if_missing = true;
    u.set(Ctl::txt_batch, row[2]);
    u.set(Ctl::tex_exp, row[4]);
    u.set(Ctl::txt_p_qty, row[6]);
    // The bill line has one VAT and one rate, and each goes into two fields.
    u.set(Ctl::txt_p_tax, row[5]);
    u.set(Ctl::txt_tax_rate, row[5]);
    u.set(Ctl::txt_p_rate, row[3]);
    u.set(Ctl::txt_s_rate1, row[3]);
    u.set(Ctl::txt_mrp_in, row[9]);
    return u;
}

QStringList return_customers(Db& db)
{
    QStringList names;
    for (Recordset rs = db.open_query("select distinct cust_name from inventory where op = 2"); !rs.eof();
         rs.move_next())
        names << rs.text("cust_name").toUpper();
    return names;
}

std::vector<stock_in::StoredLine> opening_batches(Db& db, long mcode)
{
    const stock_in::StockInMember& m = stock_in::opening_member();
    std::vector<stock_in::StoredLine> lines;
    // The same member supplies the `op` that selects the rows and the rules by which stored_line
    // reads them. A product without opening stock gives an empty list, which the screen reports.
    for (Recordset rs =
             db.open_query(stock_in::stored_line_select + "where i.op = ? and i.mcode = ? order by i.code",
                           {m.op, qlonglong(mcode)});
         !rs.eof(); rs.move_next())
        lines.push_back(stock_in::stored_line(rs, m));
    return lines;
}

}  // namespace tarvo::credit_note_opening
