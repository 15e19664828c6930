#include "order_request.h"

#include "core/msgbox.h"

namespace tarvo::billing {

OrderOffer offer_order_request(Db& db, const SaleBillMember& m, long mcode)
{
    OrderOffer o;
    if (!m.orders_when_no_stock)
        return o;
    const std::vector<QVariantMap> open = db.rows(
        "select mcode from req_ord_tbl where mcode = ? and (ord_qty + fqty) = 0 limit 1", {qlonglong(mcode)});
    if (!open.empty())
        o.pending = EntryBox{"NO STOCK FOUND. ORDER ALREADY ADDED.", mb_information, "TARVO"};
    else
        o.question =
            EntryBox{"NO STOCK FOUND. REQUEST FOR ORDER?", mb_yes_no + mb_default2, m.order_question_title};
    return o;
}

EntryBox add_order_request(Db& db, const SaleBillMember& m, long mcode, int user_id, const QDate& today)
{
    // One statement: the master's figures as they stand when the row goes in.
    try {
        db.run_sql(
            "insert into req_ord_tbl (code, mcode, ord_qty, ord_level, man_code, pro_date, pro_day, user_id, "
            "req_form, req_kind, supcode, packing) "
            "select 0, mcode, 0, ord_level, man, ?, ?, ?, ?, ?, 0, packing from medicines where mcode = ?",
            {today, today.year() * 10000 + today.month() * 100 + today.day(), user_id, m.order_form_code,
             m.order_form_code2, qlonglong(mcode)});
    } catch (const DbError&) {
        return EntryBox{"ORDER NOT ADDED. TRY AGAIN.", mb_critical, m.order_added_title};
    }
    return EntryBox{"ORDER ADDED", mb_ok, m.order_added_title};
}

}  // namespace tarvo::billing
