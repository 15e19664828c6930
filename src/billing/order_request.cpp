/*
 * Decides whether a bill may raise an order request, and writes the request. One check covers low
 * or missing stock and gives the caller an action; a simpler one returns ready message boxes.
 * Neither writes anything: the insert is a separate call, made after a Yes.
 */
#include "order_request.h"

#include "core/msgbox.h"
#include "core/program_log.h"

namespace tarvo::billing {

OrderDecision check_order_request(Db& db, const SaleBillMember& m, const OrderCheckInput& in)
{
    OrderDecision d;
    if (in.batches) {
        // Stock equal to the minimum is not low: 5 against 5 goes straight to the batches, 4
        // against 5 goes on to the order checks if watched.
        const bool watched = in.lso || (m.orders.follow_option && in.opt_per_order > 0);
        if (!watched || !(in.stock < in.minimum)) {
            d.action = OrderDecision::to_batches;
            return d;
        }
        d.low = true;
    }
    if (in.mcode == 0)
        return d;
    // On the 10th, only orders dated the 7th or later stop the offer.
    if (m.orders.check_recent && db.scalar("select 1 from order_tbl where mcode = ? and ord_date > ? limit 1",
                                           {qlonglong(in.mcode), in.today.addDays(-recent_order_days)})
                                     .isValid()) {
        d.action = OrderDecision::to_batches;
        return d;
    }
    if (db.scalar("select 1 from req_ord_tbl where mcode = ? and (ord_qty + fqty) = 0 limit 1",
                  {qlonglong(in.mcode)})
            .isValid()) {
        // Low stock can still be sold, so an open request sends the clerk on to the batches; only
        // without any batch does tell_open matter.
        d.action = d.low                ? OrderDecision::to_batches
                   : m.orders.tell_open ? OrderDecision::tell_open
                                        : OrderDecision::stay;
        return d;
    }
    // Otherwise the action remains stay, and d.low still reports the shortage.
    if (!m.orders.follow_option || in.opt_per_order == 0)
        d.action = OrderDecision::ask;
    return d;
}

OrderOffer offer_order_request(Db& db, const SaleBillMember& m, long mcode)
{
    OrderOffer o;
    if (!m.orders.offered_when_no_stock)
        return o;
    const std::vector<QVariantMap> open = db.rows(
        "select mcode from req_ord_tbl where mcode = ? and (ord_qty + fqty) = 0 limit 1", {qlonglong(mcode)});
    if (!open.empty())
        o.pending = EntryBox{"NO STOCK FOUND. ORDER ALREADY ADDED.", mb_information, "TARVO"};
    else
        o.question =
            EntryBox{"NO STOCK FOUND. REQUEST FOR ORDER?", mb_yes_no + mb_default2, m.orders.question_title};
    return o;
}

EntryBox add_order_request(Db& db, const SaleBillMember& m, long mcode, int user_id, const QDate& today)
{
    // Single statement, no retry: a failure is told and the bill goes on.
    try {
        // The values come from the product's medicines row, so an unknown mcode inserts nothing
        // and ends in the error box below.
        const int rows = db.run_sql(
            "insert into req_ord_tbl (code, mcode, ord_qty, ord_level, man_code, pro_date, pro_day, user_id, "
            "req_form, req_kind, supcode, packing) select 0, mcode, 0, ord_level, man, ?, ?, ?, ?, ?, 0, "
            "packing "
            "from medicines where mcode = ?",
            {today, today.toString("yyyyMMdd").toInt(), user_id, m.orders.form_code, m.orders.form_code2,
             qlonglong(mcode)});
        if (rows == 1)
            return EntryBox{order_text::added, mb_ok,
                            m.orders.added_title.isEmpty() ? "TARVO" : m.orders.added_title};
    } catch (const DbError& e) {
        log_passed_over("raising an order request", e);
    }
    return EntryBox{"ERROR NOT UPDATED", mb_information, "TARVO : REGRET"};
}

}  // namespace tarvo::billing
