// The bill finder: saved cash, counter and credit bills looked up by a
// regular customer or a typed part of the patient's name (and address),
// narrowed by a product; a bill's lines; and a bill's products copied into
// the bill form that opened the finder. Each list is one statement with the
// user's and the account's names joined in; typed text is a bound value,
// matched literally.
#pragma once

#include "core/db.h"
#include "handed_rows.h"
#include "core/money.h"
#include "members.h"
#include "sale_bill_data.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

// The finder's lists: `chosen_list` holds one of these.
enum class FinderList { none = 0, cash = 1, counter = 2, credit = 3 };
// The list's bill-number column of `bills` (cash_no, counter_no, credit_no).
QString finder_number_column(FinderList list);
// The list of a member's bills: the finder's own modify command of that form.
FinderList finder_list_of(const SaleBillMember& m);

// combo_cust: the regular customers by name; Combo_prod: the products, in capitals.
std::vector<ListEntry> finder_customers(Db& db);
std::vector<ListEntry> finder_products(Db& db);

const QStringList& found_bill_headings();  // "B No", "B Dt", "B / P Amt", "User", "P. Name"
const QStringList& bill_line_headings();   // g2

// What the search reads of the finder's boxes.
struct FinderQuery {
    std::optional<long> customer;  // a chosen regular customer, else `name` is a partial name
    QString name;
    QString address;              // Text1; a blank one narrows nothing
    std::optional<long> product;  // a chosen product
    int limit = 0;                // bills a list shows at a time; 0: finder_bill_limit
};

// A list shows the newest bills first, so many at a time; "more…" below the
// last one asks for the next of them.
constexpr int finder_bill_limit = 50;
inline const QString finder_more_text = "more…";

struct FoundBill {
    long number = 0;
    QDate date;
    Money amount;  // value after discount with VAT, of the chosen product's lines only when one is chosen
    QString user;  // empty when the user is gone
    QString name;  // in capitals; empty when no name is known
};
QStringList found_bill_cells(const FoundBill& b);
// "########.00": an amount below 1 has no digit before the point.
QString finder_amount(Money m);

struct FinderResult {
    std::vector<FoundBill> cash, counter, credit;  // highest number first, at most the limit each
    bool cash_more = false, counter_more = false, credit_more = false;  // older bills of the list match too
    int failures = 0;  // times "ERROR REPORTED. TRY WITH DIFFERENT NAME" shows
};
inline const QString finder_error_text = "ERROR REPORTED. TRY WITH DIFFERENT NAME";
// The credit list of a name search takes the bills of the first 500 ledger
// accounts whose name holds the text; without one it stays empty.
constexpr int finder_account_limit = 500;
FinderResult find_bills(Db& db, const FinderQuery& q);

// "more…" of one list: the next bills of the same search numbered below
// `below`, the last one the list shows.
struct FoundPage {
    std::vector<FoundBill> bills;
    bool more = false;
    bool failed = false;  // "ERROR REPORTED. TRY WITH DIFFERENT NAME"
};
FoundPage find_more_bills(Db& db, const FinderQuery& q, FinderList list, long below);

// A bill's lines for g2, in `code` order.
std::vector<QStringList> bill_lines(Db& db, FinderList list, long number);

// "Copy to Bill": the bill's products, one row per product with its
// quantities summed (at most bill_rows_limit), and its party.
struct CopiedBill {
    std::vector<HandedRow> rows;
    long ccode = 0;                 // regular customer, 0: the typed name below
    long dcode = 0;                 // doctor, 0: the typed name below
    QString cadr1, cadr2, ccity, dname;
};
std::optional<CopiedBill> copy_bill(Db& db, FinderList list, long number);
// The rows are handed to the bill form that opened the finder, whose
// product list takes them (handed_rows.h).

}  // namespace tarvo::billing
