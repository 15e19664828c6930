// What the report screens of the books of account share: the message of a
// work table that cannot be made, the display modes, the date boxes' test,
// the account particulars panel, the "Explore Vouchers" boxes, and the
// plain number text of the opening-balance formulas.
#pragma once

#include "core/money.h"
#include "core/shared_state.h"
#include "report/report.h"
#include "vouchers/voucher_ledger.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::account_reports {

using vouchers::LedgerOption;

// A work table that could not be made or filled: the report stops, nothing
// is shown or printed.
inline const QString network_busy_text = "NETWORK BUSY. TRY AGAIN LATER";
inline const QString network_busy_title = "TARVO : NETWORK MESSAGES";
inline const QString invalid_title = "TARVO : INVALID DATA";
inline const QString outside_year_text = "INVALID DATE. DATE SHOULD BE WITHIN THIS FINANCIAL YEAR.";

// "Draft Print", "Draft Preview", "Screen / Inkjet / Laser".
enum class Display { draft_print, draft_preview, screen };

// Forgets the report names, titles, dates and selections the last report
// of the workstation left in the shared state.
void clear_report_state(SharedState& state);

// A typed date of a report screen: a date, and inside the financial year.
enum class DateCheck { ok, not_a_date, outside_year };
DateCheck check_report_date(const QString& text, const QDate& fin_yr_start, const QDate& fin_yr_end);

// A message a screen shows and the control it sends the focus to.
struct Refusal {
    QString text;
    QString title;
    int style = 0;  // mb_information unless told
    QString focus;  // control name
};

struct AccountEntry {
    QString name;
    long code = 0;
};

// The lines of the account particulars panel; none when the account has no
// row ("ERROR READING ACCOUNT DETAILS."). The ledgers show the party's
// discount and a stopped billing too; the payables panel does not.
std::optional<QStringList> account_particulars(Db& db, long code, bool with_terms = true);
inline const QString particulars_missing_text = "ERROR READING ACCOUNT DETAILS.";
inline const QString particulars_missing_title = "TARVO : MISSING DATA INFORMATION";

// The "Explore Vouchers" boxes: caption, the voucher type their condition
// names, whether the user sees them and whether they are ticked at first.
struct VoucherBox {
    QString caption;
    QString v_type;
    bool visible = true;
    bool ticked = true;
};
const std::vector<VoucherBox>& cash_book_boxes();     // nine; the book reads 0 to 7
const std::vector<VoucherBox>& ledger_print_boxes();  // nine, all read

// An amount as plain number text ("10000", "12.5"), as the opening-balance
// formulas receive it.
QString plain_number(Money m);

// The preview window's frame and the output of a display mode.
void set_output(ReportRun& run, Display display, int zoom);

}  // namespace tarvo::account_reports
