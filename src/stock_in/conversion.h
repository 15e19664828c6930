// Delivery-note conversion: a supplier's saved delivery-note lines (op 4)
// turned in place into the lines of one purchase bill (op 3) when the bill
// comes. The screen lists the supplier's notes of a period, brings the lines
// of the ticked notes into an item grid of the stock-in engine, and SAVE
// stamps the chosen lines with the bill number, the bill date and one new
// voucher number. No day-book rows and no open bill are written: the bill
// stands among the unaccounted purchases until its accounts are entered.
#pragma once

#include "class_totals.h"
#include "core/db.h"
#include "item_grid.h"
#include "members.h"
#include "stock_in_data.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tarvo::stock_in {

// The engine's rules as the conversion screen follows them: an untaxed
// line's tax left blank (its VAT classes are every member's, by the regime).
const StockInMember& conversion_member();

// The two last grid columns speak of the conversion: whether the line is to
// be converted ("1") or left as it is ("0"), and the voucher number of the
// note it came from.
constexpr int col_selected = col_ip_date;
constexpr int col_note_vno = col_order;

GridLayout conversion_layout();

// The class summary g4: its headings, widths (layout units; 0 keeps the grid's
// default) and the columns aligned right.
const QStringList& conversion_summary_headings();
const std::array<int, summary_columns>& conversion_summary_widths();
constexpr int conversion_summary_right_columns = 8;  // columns 0 to 7

// ---- Choosing lines ----

// The supplier's notes with lines still open (op 4, nobody holding them)
// dated from `from` to `to`, both days included, by voucher number. Text:
// "<note number> Date :<dd/MM/yy>"; code: the note's voucher number.
std::vector<ListEntry> list_delivery_notes(Db& db, long supcode, const QDate& from, const QDate& to);

// The note's open lines as grid rows, in code order, chosen ("1").
std::vector<GridRow> delivery_note_rows(Db& db, long note_vno);

bool note_loaded(const ItemGrid& grid, long note_vno);
void remove_note(ItemGrid& grid, long note_vno);

// Double-click or Space on a line: "1" becomes "0" and back. False when
// the cell holds anything else (nothing changes then).
bool toggle_conversion_line(GridRow& row);
bool line_chosen(const GridRow& row);

// ---- SAVE ----

struct ConversionLine {
    long code = 0;      // inventory.code
    long note_vno = 0;  // the voucher number of the line's note
};
// The chosen lines of the grid, in grid order.
std::vector<ConversionLine> chosen_lines(const ItemGrid& grid);

// A failed SAVE is tried again (serialization, deadlock, lock timeout, a
// dropped connection) while the failed tries do not exceed this.
constexpr int retry_limit_conversion = 10;

enum class ConversionResult {
    converted,
    lines_taken,  // some line was converted or opened elsewhere meanwhile: nothing written
    failed,       // the data file refused: nothing written
};
struct ConversionOutcome {
    ConversionResult result = ConversionResult::failed;
    long vno = 0;  // the bill's voucher number
    int tries = 0;
    QString prompt;  // the box to show when not converted
    int style = 0;
    QString title;
};

// One transaction: takes the next voucher number from sequences.vno (a
// counter reading 0 gives the first line's note number instead) and stamps
// every line still open with the bill number as typed, the bill date, that
// number and op 3. When fewer lines than chosen are still open, nothing is
// written.
ConversionOutcome save_conversion(Db& db, const std::vector<ConversionLine>& lines, const QString& bill_no,
                                  const QDate& bill_date);

}  // namespace tarvo::stock_in
