// The quick stock-row editor: batch number, expiry month and VAT rate of
// one stock row, corrected while a bill is written. It changes purchase
// data, so it opens only for the super user, a user with "Allow Purcahse
// Modifications", or after the supervisor's password.
#pragma once

#include "core/db.h"
#include "core/money.h"
#include "line_entry.h"
#include "sale_options.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tarvo::billing {

// Opens without the supervisor's password.
bool stock_row_edit_allowed(bool super_user, const SwitchReader& switch_on);

// What the bill's F12 puts into the editor for a stock row.
struct StockRowFields {
    QString l_cost_tax;  // "########0.00"
    QString batch;       // as the batch grid shows it
    QString expiry;      // "MM/yy"
    QString vat;         // as the batch grid shows it
};
// None when no stock row has the code.
std::optional<StockRowFields> stock_row_fields(Db& db, long inv_code);

// The VAT rates a stock row may carry under the data file's VAT scheme: 14
// only under scheme 2, whose high rate it is.
bool vat_rate_accepted(Money rate, int vat_scheme);

struct StockRowInput {
    QString batch, expiry, vat;  // Text1, Text2, Text3 as typed
};
enum class StockRowField { none, Text1, Text2, Text3 };
struct StockRowOutcome {
    bool written = false;
    EntryBox box;
    StockRowField focus = StockRowField::none;
    QString batch;  // the batch as written, for Text1 (after the checks)
};
StockRowOutcome modify_stock_row(Db& db, long inv_code, const StockRowInput& in, int vat_scheme);

}  // namespace tarvo::billing
