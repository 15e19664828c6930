// The voucher list: the day-book rows of a period, of one voucher type or
// all, accounted, unaccounted or both, with the two accounts by name; and
// which entry screen a listed row opens for modification.
#pragma once

#include "members.h"
#include "voucher_ledger.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::vouchers {

// The types `Combo1` offers, "ALL" first.
const QStringList& voucher_list_types();

enum VoucherListColumn {
    vl_vno = 0,
    vl_type = 1,
    vl_accounted = 2,  // " A/c Typ"
    vl_date = 3,
    vl_credit = 4,
    vl_amount = 5,
    vl_debit = 6,
    vl_bill = 7,
    vl_narration = 8,
    vl_rec_no = 9,
    vl_position = 10,  // the row's place in the list as filled: "V. Date" sorts by it
    vl_serial = 11,
    voucher_list_columns = 12,
};

// The first failing check of "&SHOW": its box and the field to go to.
struct ListDateCheck {
    bool ok = true;
    int field = 0;  // 1: From (tex1), 2: To (tex2)
    QString prompt, title;
    int style = 0;
};
ListDateCheck check_list_dates(const QString& from_text, const QString& to_text, const QDate& fin_yr_start,
                               const QDate& fin_yr_end);

struct VoucherListFilter {
    QDate from, to;  // both days included
    QString type;    // "ALL" or a voucher type
    LedgerOption option = LedgerOption::accounted;
};

struct VoucherList {
    std::vector<QStringList> rows;  // voucher_list_columns texts each
    // A row names an account the chart no longer has: the rows up to it
    // (that one partly) are all there is.
    bool account_missing = false;
};
// One statement with both names joined; in date, type and number order.
VoucherList list_vouchers(Db& db, const VoucherListFilter& f);

// The list sorted by a column the user clicked: numbers by value ("V. No.",
// "Amount"), "V. Date" by the order it was filled in, the rest as text
// without regard to case.
void sort_voucher_list(std::vector<QStringList>& rows, int column, bool descending);

// "REQUIRED RECORD COULD NOT BE TRACED. CONTACT KALMIR ON " and the support number.
QString missing_account_prompt();

// The screen a listed row opens: none for the rows of stock and bill
// documents (serial 0), and none for the types no screen takes ("CN",
// "PR", "SR").
struct ListedOpen {
    const VoucherMember* member = nullptr;
    bool stock_document = false;  // "MODIFY THROUGH INVENTORY TRANSACTIONS."
};
ListedOpen member_to_open(const QString& v_type, const QString& serial_text);

}  // namespace tarvo::vouchers
