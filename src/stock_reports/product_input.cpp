/*
 * Reads what came into stock for one product and turns it into text for a grid. The key of an
 * entry from input_products is the mcode that product_inputs takes, and input_cells formats one of
 * the rows it returns. An unknown product or one without stock-in gives an empty vector, not an
 * error; no_input_notice only builds the message, so the caller tests for the empty result.
 */
#include "product_input.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/msgbox.h"

namespace tarvo::stock_reports {

std::vector<masters::ListEntry> input_products(Db& db)
{
    std::vector<masters::ListEntry> out;
    // A null discontinue fails this test too, so such a product is left out along with the
    // discontinued ones.
    for (Recordset rs = db.open_query("select mname, mcode, packing from medicines where discontinue = 0 "
                                      "order by mname");
         !rs.eof(); rs.move_next())
        out.push_back({(rs.text("mname") + " >> " + rs.text("packing")).toUpper(), rs.integer("mcode")});
    return out;
}

std::vector<InputRow> product_inputs(Db& db, long long mcode)
{
    // Opening stock and customer returns name no supplier (supcode 0): an
    // outer join lists them with the supplier left blank.
    std::vector<InputRow> out;
    // The coalesce lets a row with one null quantity count by the other: null and 5 free gives 5
    // and is listed, null and null gives 0 and is not.
    for (Recordset rs = db.open_query(
             "select coalesce(trim(l.name), '') as name, i.op, i.batch, i.pur_bill_no, i.pur_bill_dt, i.vdate, "
             "i.del_note_no, i.cr_note_no, i.p_sqty, i.p_fqty, i.a_sqty, i.exp_dt, i.p_rate, i.mrp_in, i.code "
             "from inventory i left join ledger_acts l on l.code = i.supcode "
             "where coalesce(i.p_sqty, 0) + coalesce(i.p_fqty, 0) > 0 and i.mcode = ? "
             "order by i.pur_bill_dt, l.name, i.code",
             {mcode});
         !rs.eof(); rs.move_next()) {
        InputRow r;
        r.supplier = rs.text("name");
        r.op = int(rs.integer("op"));
        r.p_sqty = int(rs.integer("p_sqty"));
        r.p_fqty = int(rs.integer("p_fqty"));
        r.batch = rs.text("batch").toUpper();
        // A null date becomes an invalid QDate, which input_cells shows as a blank cell.
        r.exp_dt = rs["exp_dt"].toDate();
        r.a_sqty = int(rs.integer("a_sqty"));
        r.doc_no = r.op == 2 ? rs.text("cr_note_no") : r.op == 4 ? rs.text("del_note_no") : rs.text("pur_bill_no");
        r.bill_dt = rs["pur_bill_dt"].toDate();
        r.vdate = rs["vdate"].toDate();
        r.p_rate = Money::from_variant(rs["p_rate"]);
        r.mrp_in = Money::from_variant(rs["mrp_in"]);
        r.code = rs.integer("code");
        out.push_back(r);
    }
    return out;
}

QStringList input_cells(const InputRow& r)
{
    // Indexed by op, so the order matters: op 2 gives "C.N", and product_inputs takes the
    // credit-note number for the same op. An op outside 1 to 4 gets a blank type.
    static const char* const types[] = {"", "O.S.", "C.N", "PUR", "D.N"};
    const QString type = r.op >= 1 && r.op <= 4 ? types[r.op] : QString();
    return {r.supplier,
            type,
            QString::number(r.p_sqty),
            QString::number(r.p_fqty),
            r.batch,
            r.exp_dt.isValid() ? fmt_expiry(r.exp_dt) : QString(),
            QString::number(r.a_sqty),
            QString(),
            r.doc_no,
            r.bill_dt.isValid() ? fmt_short_date(r.bill_dt) : QString(),
            r.vdate.isValid() ? fmt_short_date(r.vdate) : QString(),
            r.p_rate.fmt2(),
            r.mrp_in.fmt2(),
            QString::number(r.code)};
}

masters::Refusal no_input_notice()
{
    masters::Refusal r;
    r.text = "NO INPUT OF THIS PRODUCT FOUND";
    r.title = "TARVO : DATA NOT FOUND";
    r.style = mb_information;
    r.field = "Combo1";
    return r;
}

}  // namespace tarvo::stock_reports
