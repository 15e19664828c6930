// Order requests raised from a bill: Enter on a product with no stock
// listed, or (by the clerk's "L.S.O" or the option for orders) with stock
// below its minimum, offers one row of `req_ord_tbl`, which purchase-order
// management turns into a numbered order. A product already ordered from a
// supplier lately (the cash bill's rule) or with a request still open is
// not offered again.
#pragma once

#include "core/db.h"
#include "core/money.h"
#include "line_entry.h"
#include "members.h"

#include <QDate>
#include <optional>

namespace tarvo::billing {

// A supplier's order younger than this many days stops the offer.
constexpr int recent_order_days = 4;

struct OrderCheckInput {
    long mcode = 0;         // the product chosen, 0 for none
    bool batches = false;   // the batch grid lists stock
    Money stock, minimum;   // lbl_qty, txt_stk
    bool lso = false;       // "L.S.O" ticked
    int opt_per_order = 0;  // the shared option
    QDate today;
};

struct OrderDecision {
    enum Action {
        stay,        // the focus stays in the product list
        to_batches,  // the batch grid takes the focus (when it has rows)
        ask,         // the question, then order_request_answer
        tell_open,   // "NO OR LOW STOCK FOUND. ORDER ALREADY ADDED."
    } action = stay;
    bool low = false;  // stock listed but below the minimum
};
OrderDecision check_order_request(Db& db, const SaleBillMember& m, const OrderCheckInput& in);

namespace order_text {
inline const QString question = "NO OR LOW STOCK FOUND. REQUEST FOR ORDER?";
inline const QString added = "ORDER ADDED";
inline const QString already_added = "NO OR LOW STOCK FOUND. ORDER ALREADY ADDED.";
}  // namespace order_text

// The credit bill's simpler rule: only a product without a batch to sell is
// offered, and a request still open (nothing ordered on it yet) is told.
struct OrderOffer {
    std::optional<EntryBox> pending;  // "… ORDER ALREADY ADDED."
    std::optional<EntryBox> question;
};
OrderOffer offer_order_request(Db& db, const SaleBillMember& m, long mcode);

// Yes to the question: the request row (the member's two form codes, today,
// the user, the product's order level, manufacturer and packing).
EntryBox add_order_request(Db& db, const SaleBillMember& m, long mcode, int user_id, const QDate& today);

}  // namespace tarvo::billing
