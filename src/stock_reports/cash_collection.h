// The user-wise cash collection (`cash_col`): one line per cash bill and
// per customer credit note over two runs of numbers, for one user or all,
// the three totals, and the print of the two lists through the work table
// `cash_col`. No widgets.
#pragma once

#include "core/master_pattern.h"
#include "core/money.h"
#include "core/shared_state.h"
#include "report/report.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::stock_reports {

// The headings of `g1` (the first "Bill No") and `g2` (the first "Cr Note
// No"), the VAT columns named by the tax regime's rates.
QStringList cash_col_headings(int vat_scheme, bool credit_notes);

struct CashColCriteria {
    std::optional<long> userid;  // none: "ALL"
    QString user_text;           // the user list's text, for the heading
    QString cash_from, cash_to;  // Text1, Text2
    QString note_from, note_to;  // Text4, Text3
};

// One line of either list: the document's number and date, the sales by
// VAT class (after their discounts), the VAT by class and the amount.
struct CashColLine {
    long number = 0;
    QDate date;
    Money v_sale_low, v_sale_high, exempt, vat_low, vat_high, amount;
    QStringList cells() const;  // the grid's eight cells
};

struct CashCollection {
    // Warnings told before the lists fill; `stop` ends SHOW after them
    // (then the lists stay empty).
    std::vector<masters::Refusal> warnings;
    bool stop = false;
    std::vector<CashColLine> bills, notes;
    Money cash_total, notes_total;
    QString label3, label4, label5;
};

// SHOW: numbers count by their leading digits. Every line with a cash-bill
// number in the range counts, whatever its date; the credit notes are the
// customer returns (`inventory` rows of `op` 2) by their note number.
CashCollection cash_collection(Db& db, const CashColCriteria& c);

// The headings of the print: `hd1` and `hd2` as formula texts.
std::pair<QString, QString> cash_col_headings_formulas(const CashColCriteria& c, bool summary);

// PRINT: the lines into the connection's own `cash_col` (bills `op` 1,
// notes `op` 2) and the template `sal_rpts/cash_col[_sum][_s]` always
// previewed at 1024 x 728, zoom 114. A failed fill is told and nothing is
// printed.
ReportResult print_cash_collection(SharedState& state, const CashColCriteria& c, const CashCollection& shown,
                                   bool summary, bool laser);

}  // namespace tarvo::stock_reports
