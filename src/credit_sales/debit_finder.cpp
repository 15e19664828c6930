/*
 * Answers the debit-note finder with plain queries: the lists to choose from, the notes of a
 * supplier, and the lines of a note. A supplier code and an optional product code go into
 * find_debit_notes, and a debit_no from its result opens the note in debit_note_lines. Both
 * restrict `bills` to the debit-note member's `op`, since the table is read by kind of document.
 */
#include "debit_finder.h"

#include "billing/figures.h"
#include "billing/members.h"

namespace tarvo::credit_sales {

using billing::as_long;

std::vector<billing::ListEntry> finder_suppliers(Db& db)
{
    return billing::supplier_accounts(db);
}

std::vector<billing::ListEntry> finder_products(Db& db)
{
    // The product code breaks ties, so products of the same name keep a steady order.
    std::vector<billing::ListEntry> out;
    for (Recordset rs = db.open_query(
             "select mcode, mname, packing from medicines where discontinue = 0 order by mname, mcode");
         !rs.eof(); rs.move_next())
        out.push_back({(rs.text("mname") + ">>" + rs.text("packing")).toUpper(), as_long(rs["mcode"])});
    return out;
}

// Groups the bill lines by note number, so date and value are worked out from the lines at each
// call. Lines with debit_no 0 are left out.
std::vector<FoundDebitNote> find_debit_notes(Db& db, long supplier, std::optional<long> mcode)
{
    // The supplier's code is stored as text in `cuscode`.
    const QString sql =
        "select b.debit_no, max(b.inv_date) as inv_date, "
        "sum(b.sale4_amt + b.sale12_amt + b.sale0_amt + b.vat4_amt + b.vat12_amt - b.disc_4 - b.disc_12 - "
        "b.disc_0) as amt, (select u.user1 from users u where u.userid = max(b.userid)) as user_name, "
        "(select upper(l.name) from ledger_acts l where l.code = ?) as supplier from bills b "
        "where b.op = ? and b.debit_no > 0 and b.cuscode = ? and (?::int = 0 or b.mcode = ?) "
        "group by b.debit_no order by b.debit_no desc";
    // Zero stands for no product. It is bound twice: the first turns the product test off when it
    // is 0, the second is the code compared.
    const qlonglong product = mcode.value_or(0);
    std::vector<FoundDebitNote> out;
    for (Recordset rs = db.open_query(sql, {qlonglong(supplier), billing::debit_note_member().op,
                                            QString::number(supplier), product, product});
         !rs.eof(); rs.move_next()) {
        FoundDebitNote n;
        n.debit_no = as_long(rs["debit_no"]);
        n.date = rs["inv_date"].toDate();
        n.amount = Money::from_variant(rs["amt"]);
        n.user = rs.text("user_name");
        n.supplier = rs.text("supplier");
        out.push_back(std::move(n));
    }
    return out;
}

// The left join keeps a line whose product has no row in medicines, so the note still lists in
// full.
std::vector<DebitNoteLine> debit_note_lines(Db& db, long debit_no)
{
    std::vector<DebitNoteLine> out;
    for (Recordset rs = db.open_query(
             "select md.mname, md.packing, b.batch, b.sqty, b.disc, b.rate, b.mrp_in, b.exp_dt from bills b "
             "left join medicines md on md.mcode = b.mcode where b.debit_no = ? and b.op = ? order by b.code",
             {qlonglong(debit_no), billing::debit_note_member().op});
         !rs.eof(); rs.move_next()) {
        DebitNoteLine l;
        l.product = rs.text("mname") + " >> " + rs.text("packing");
        l.batch = rs.text("batch");
        l.qty = as_long(rs["sqty"]);
        l.disc = Money::from_variant(rs["disc"]);
        l.rate = Money::from_variant(rs["rate"]);
        l.mrp_in = Money::from_variant(rs["mrp_in"]);
        l.exp_dt = rs["exp_dt"].toDate();
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace tarvo::credit_sales
