// The seven amounts of a stock-in line: basic value, excise, sub total,
// discount, tax, total and the value the tax is collected on. They are never
// stored; every form computes them from the line's inputs whenever the line
// is shown.
#pragma once

#include "core/money.h"
#include "members.h"

#include <QString>
#include <array>

namespace tarvo::stock_in {

struct LineAmountInputs {
    int tax_type = 0;  // 1 TRP on qty, 2 TRP on qty + free, 3 MRP on qty, 4 MRP on qty + free
    int qty = 0;       // packs charged
    int fqty = 0;      // packs free
    Money mrp_for_tax;
    Money p_rate;
    Money p_tax;      // per cent
    Money excise;     // per pack
    Money disc;       // trade discount per cent
    Money schm_disc;  // scheme discount per cent, taken off the rate first
};

// The amount cells of one line, in grid order: BASIC VALUE, EXCISE, SUB TOTAL,
// DISCOUNT, TAX, TOTAL, TAX COL ON.
enum AmountCell {
    amt_basic = 0,
    amt_excise,
    amt_sub_total,
    amt_discount,
    amt_tax,
    amt_total,
    amt_tax_col_on
};
using AmountCells = std::array<QString, 7>;

// Rewrites the cells from the inputs. Cells the rules leave alone (the tax
// of a tax type outside 1 to 4, the taxable value of an untaxed line) keep
// their text, and the total is built from the texts as they then stand.
void compute_line_amounts(AmountCells& cells, const LineAmountInputs& in, UntaxedRule untaxed);

// A quantity as the amounts take it: a whole number (halves to even) within
// 16 bits.
int whole_quantity(const QString& text);

}  // namespace tarvo::stock_in
