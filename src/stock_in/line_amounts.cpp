/*
 * Computes the seven amount texts of a line from its quantities, rates and percentages. Discounts
 * are worked out per pack in fractions and then multiplied by the quantity, while sub total and
 * total are added from texts already rounded to two places. For a rate of 100, scheme 10, discount
 * 5, tax 5 and quantity 10 under tax type 1, the discount is 145.00, the tax 42.75 and the total
 * 897.75.
 */
#include "line_amounts.h"

#include "figures.h"

#include <algorithm>
#include <optional>

namespace tarvo::stock_in {

int whole_quantity(const QString& text)
{
    const Money q = val(text);
    const std::int64_t units = q.units();
    std::int64_t whole = units / Money::scale;
    const std::int64_t rest = units % Money::scale;
    const std::int64_t half = Money::scale / 2;
    const std::int64_t abs_rest = rest < 0 ? -rest : rest;
    // A half moves only an odd whole number, and away from zero: 2.5 gives 2, 3.5 gives 4 and -3.5
    // gives -4. The remainder has the sign of the quantity, hence the absolute value.
    if (abs_rest > half || (abs_rest == half && whole % 2 != 0))
        whole += units < 0 ? -1 : 1;
    return int(std::clamp<std::int64_t>(whole, -32768, 32767));
}

void compute_line_amounts(AmountCells& cells, const LineAmountInputs& in, UntaxedRule untaxed)
{
    const Fraction rate = Fraction::of_money(in.p_rate);
    const Fraction q(in.qty);
    // The sum is clamped again, since two quantities within 16 bits can exceed them together:
    // 30000 + 5000 counts as 32767.
    const Fraction q_and_free(std::clamp(in.qty + in.fqty, -32768, 32767));

    // The scheme comes off the rate first; the trade discount is taken on
    // what remains; d is their sum per pack.
    const Fraction s = rate * Fraction::percent(in.schm_disc);
    // With rate 100, scheme 10 and discount 5, s is 10 and d is 90 * 5% + 10 = 14.5, not 15, so
    // net is 85.5.
    const Fraction d = (rate - s) * Fraction::percent(in.disc) + s;
    const Fraction net = rate - d;

    cells[amt_basic] = (q * rate).fixed(2);
    cells[amt_excise] = (q * Fraction::of_money(in.excise)).fixed(2);
    cells[amt_sub_total] = fixed(val(cells[amt_basic]) + val(cells[amt_excise]), 2);
    cells[amt_discount] = (d * q).fixed(2);

    if (!in.p_tax.is_zero()) {
        const Fraction tax_pct = Fraction::percent(in.p_tax);
        // Stays empty for a tax type outside 1 to 4, and then both tax cells keep their text. With
        // net 85.5, quantity 10 and 2 free, type 1 taxes 855.00 and type 2 taxes 1026.00.
        std::optional<Fraction> on;
        switch (in.tax_type) {
            case 1:
                on = net * q;
                break;
            case 2:
                on = net * q_and_free;
                break;
            case 3:
                on = Fraction::of_money(in.mrp_for_tax) * q;
                break;
            case 4:
                on = Fraction::of_money(in.mrp_for_tax) * q_and_free;
                break;
            default:
                break;
        }
        if (on) {
            cells[amt_tax_col_on] = on->fixed(2);
            // Taken from the unrounded value, not from the text just written, so the tax is
            // rounded only once.
            cells[amt_tax] = (*on * tax_pct).fixed(2);
        }
    } else if (untaxed == UntaxedRule::tax_zero) {
        cells[amt_tax] = "0";
    }
    // Built from the rounded texts as they stand, so that the row always adds
    // up to the paisa.
    cells[amt_total] = fixed(val(cells[amt_sub_total]) - val(cells[amt_discount]) + val(cells[amt_tax]), 2);
}

}  // namespace tarvo::stock_in
