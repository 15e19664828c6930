// An order request raised from a bill: Enter in the product list on a
// product without a batch to sell offers to ask the purchase side for it.
// The request is one row of `req_ord_tbl` that the purchase orders turn
// into an order later; a product with a request still open (nothing
// ordered on it yet) is not requested twice.
#pragma once

#include "core/db.h"
#include "line_entry.h"
#include "members.h"

#include <QDate>
#include <optional>

namespace tarvo::billing {

// What Enter offers for the product: the notice of a pending request, or
// the question whose Yes writes one.
struct OrderOffer {
    std::optional<EntryBox> pending;  // "… ORDER ALREADY ADDED."
    std::optional<EntryBox> question;
};
OrderOffer offer_order_request(Db& db, const SaleBillMember& m, long mcode);

// The request written, with the product's order level, manufacturer and
// packing as the master holds them; the box that says so.
EntryBox add_order_request(Db& db, const SaleBillMember& m, long mcode, int user_id, const QDate& today);

}  // namespace tarvo::billing
