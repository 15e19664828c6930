// The cash bill's upkeep of regular customers: "Add C&ust" makes the
// patient typed on the bill a regular customer (with the products of the
// slot shown), "U.P" refreshes a regular customer's monthly products from
// that slot. The customer, its account and its products are written in one
// transaction; a product is the customer's once.
#pragma once

#include "core/db.h"
#include "line_entry.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo::billing {

// One line of the slot shown, in grid order.
struct UpkeepLine {
    long bills_code = 0;  // g1 column 17
    QString qty;          // g1 column 4
};

// Where the focus goes after a command's box.
enum class UpkeepFocus { stay, combo_cust, txt_adr1 };

struct UpkeepOutcome {
    bool written = false;
    EntryBox box;
    UpkeepFocus focus = UpkeepFocus::stay;
    int tries = 0;  // the saving transactions begun (one, unless one was tried again)
};

struct NewCustomer {
    bool customer_chosen = false;  // combo_cust has an entry
    QString name;                  // txt_adr1
    QString addr, phone;           // txt_adr2, txt_phone
    QDate bill_date;               // tex: the products' day of the month
};
UpkeepOutcome add_customer_from_bill(Db& db, const NewCustomer& c, const std::vector<UpkeepLine>& lines);

namespace upkeep_text {
inline const QString update_question = "THIS WILL UPDATE PRODUCT LIST OF CUSTOMER. PROCEED?";
inline const QString remove_question = "REMOVE EARLIER PRODUCTS?.";
}  // namespace upkeep_text

// U.P in two steps: the refusal before the questions, then the writing.
std::optional<UpkeepOutcome> update_products_refusal(bool customer_chosen,
                                                     const std::vector<UpkeepLine>& lines);
// `remove_earlier`: the answer Yes to upkeep_text::remove_question. A product
// on two lines takes the later line's quantity; a product already listed
// keeps its day, a new one takes the bill date's.
UpkeepOutcome update_customer_products(Db& db, long customer, const std::vector<UpkeepLine>& lines,
                                       bool remove_earlier, const QDate& bill_date);

}  // namespace tarvo::billing
