// The summary grid g4 of a stock-in entry: per VAT class the purchase value,
// discount, the value VAT is charged on, the VAT, the line totals, the sale
// value of the goods and the margin, and a totals row. Summed from the item
// grid's shown texts with four-decimal accumulators; the purchase's
// "&Copy to accounts" posts from these figures.
#pragma once

#include "item_grid.h"
#include "members.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tarvo::stock_in {

enum SummaryRow { sum_low = 0, sum_high, sum_exempt, sum_other, sum_totals, summary_rows };
enum SummaryCol {
    scol_class = 0,
    scol_pur,
    scol_discount,
    scol_vat_on,
    scol_vat,
    scol_total,
    scol_profit_amt,
    scol_sale_amt,
    scol_sale_pct,
    scol_blank,
    summary_columns
};

const QStringList& summary_headings();       // "CLASS", "PUR", …, and a tenth without heading
QStringList class_captions(int vat_scheme);  // "4%"/"5%", "12.5%"/…, "0%", "Other", "Totals"
// The member's own: its headings, and its captions (without "Totals" where
// it has no totals row).
QStringList summary_headings(const StockInMember& m);
QStringList class_captions(const StockInMember& m, int vat_scheme);

// Cells below the heading row; an unset cell is one the refresh does not
// write (it keeps what it held).
using SummaryCells = std::array<std::array<std::optional<QString>, summary_columns>, summary_rows>;

// The class a purchase tax belongs to under the tax regime: the row whose
// caption names it ("4%" under regime 0, "5%" under 1 and 2, …), the exempt
// row for 0, "Other" for every rate no caption names. The same on every
// member, so the summary, the copy to accounts and the postings agree.
// With `four_is_low` the five rates count whatever the regime (4 and 5 low,
// 12.5, 13.5 and 14 high).
SummaryRow class_of_rate(int vat_scheme, Money p_tax, bool four_is_low = false);

// The summary of the grid's lines; without `totals` the totals row stays unset.
// `qty_in_units`: the lines count units, so the sale value is the unit rate
// times the quantity, with no packing (else packs, each of PACK units).
SummaryCells refresh_class_totals(const ItemGrid& grid, int vat_scheme, bool four_is_low = false,
                                  bool totals = true, bool qty_in_units = false);
// The member's summary: its classes, its totals row, and its lines' unit
// (the opening stock and the customer credit note, `op` 1 and 2, count
// units; a purchase or delivery note counts packs).
SummaryCells refresh_class_totals(const ItemGrid& grid, int vat_scheme, const StockInMember& m);

}  // namespace tarvo::stock_in
