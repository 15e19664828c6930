/*
 * Turns the lines of a slot into a regular customer's product list. Both writers pass the lines
 * through line_products, which resolves bill lines to products and folds repeats; adding a
 * customer then hands everything to masters::add_regular_customer, while updating writes cust_med
 * itself in a retried transaction. Adding makes its own checks first. Updating makes none: the
 * caller asks update_products_refusal beforehand.
 */
#include "customer_upkeep.h"

#include "core/msgbox.h"
#include "figures.h"
#include "masters/reg_customers.h"

#include <algorithm>

namespace tarvo::billing {

namespace {

// The products of the lines, each once with the quantity of its later line,
// in the order first met.
struct LineProduct {
    long mcode = 0;
    long qty = 0;
};
std::vector<LineProduct> line_products(Db& db, const std::vector<UpkeepLine>& lines)
{
    std::vector<LineProduct> out;
    for (const UpkeepLine& l : lines) {
        // A line whose code yields no value here is passed over, so the result can be shorter than
        // the lines, or empty.
        const QVariant mcode = db.scalar("select mcode from bills where code = ?", {qlonglong(l.bills_code)});
        if (!mcode.isValid())
            continue;
        // The quantity is cut to a whole number: "12.7" gives 12, and a blank or wordy cell gives
        // 0, which is still kept as the quantity.
        const long qty = whole(val(l.qty));
        const auto it = std::find_if(out.begin(), out.end(),
                                     [&](const LineProduct& p) { return p.mcode == as_long(mcode); });
        // A repeat replaces the quantity and does not add to it: product A with 2, B with 5, then
        // A with 3 gives A 3, B 5.
        if (it != out.end())
            it->qty = qty;
        else
            out.push_back({as_long(mcode), qty});
    }
    return out;
}

UpkeepOutcome told(const QString& prompt, int style, const QString& title, UpkeepFocus focus,
                   bool written = false)
{
    return UpkeepOutcome{written, EntryBox{prompt, style, title}, focus};
}

}  // namespace

UpkeepOutcome add_customer_from_bill(Db& db, const NewCustomer& c, const std::vector<UpkeepLine>& lines)
{
    if (c.customer_chosen)
        return told("CUSTOMER ALREADY IN LIST", mb_ok, {}, UpkeepFocus::combo_cust);
    if (c.name.trimmed().isEmpty())
        return told("INVALID DATA", mb_critical, "TARVO : INVALID DATA", UpkeepFocus::txt_adr1);
    masters::RegCustInput in;
    in.boxes.insert("name", c.name);
    in.boxes.insert("addr1", c.addr);
    in.boxes.insert("phone", c.phone);
    std::vector<masters::CustProduct> products;
    const QString day = c.bill_date.toString("dd");
    for (const LineProduct& p : line_products(db, lines)) {
        masters::CustProduct cp;
        cp.mcode = p.mcode;
        cp.qty = QString::number(p.qty);
        cp.day = day;
        products.push_back(cp);
    }
    const masters::SaveResult r = masters::add_regular_customer(db, in, products);
    // A refusal brings its own text, style and title; other failures get the general regret below.
    if (r.kind == masters::SaveResult::refused)
        return told(r.refusal.text, r.refusal.style, r.refusal.title, UpkeepFocus::txt_adr1);
    if (!r.ok())
        return told("ERROR NOT UPDATED", mb_information, "TARVO : REGRET", UpkeepFocus::txt_adr1);
    UpkeepOutcome added = told("CUSTOMER ADDED", mb_ok, {}, UpkeepFocus::stay, true);
    added.tries = r.tx.tries;
    return added;
}

std::optional<UpkeepOutcome> update_products_refusal(bool customer_chosen,
                                                     const std::vector<UpkeepLine>& lines)
{
    if (!customer_chosen)
        return told("SELECT CUSTOMER", mb_ok, {}, UpkeepFocus::combo_cust);
    if (lines.empty())
        return told("NO PRODUCTS FOUND TO UPDATE.", mb_ok, "TARVO", UpkeepFocus::combo_cust);
    return std::nullopt;
}

UpkeepOutcome update_customer_products(Db& db, long customer, const std::vector<UpkeepLine>& lines,
                                       bool remove_earlier, const QDate& bill_date)
{
    // The body may run again after a failed try, so it reads the lines afresh through the
    // connection it is given and keeps nothing between tries. Deletion and inserts share the
    // transaction, so a failed insert does not leave the customer with an emptied list.
    const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& d) {
        if (remove_earlier)
            d.run_sql("delete from cust_med where reg_cust_code = ?", {qlonglong(customer)});
        // Only qty is changed on conflict, which keeps the day of a listed product. After
        // remove_earlier no row is left to conflict, so every product takes the bill date's day.
        for (const LineProduct& p : line_products(d, lines))
            d.run_sql(
                "insert into cust_med (reg_cust_code, mcode, qty, day) values (?, ?, ?, ?) "
                "on conflict (reg_cust_code, mcode) do update set qty = excluded.qty",
                {qlonglong(customer), qlonglong(p.mcode), qlonglong(p.qty), bill_date.day()});
    });
    if (!tx.ok)
        return told("ERROR NOT UPDATED", mb_information, "TARVO : REGRET", UpkeepFocus::combo_cust);
    return told("PRODUCTS UPDATED", mb_ok, "TARVO", UpkeepFocus::combo_cust, true);
}

}  // namespace tarvo::billing
