/*
 * Adds up the item grid's lines by VAT class and gives the sums back as formatted text for the
 * summary grid. class_of_rate picks the row for a line's tax; refresh_class_totals gathers the
 * lines into one accumulator per class, formats the class rows and, if asked, builds the totals
 * row from those texts. The overload taking a StockInMember only turns the member's settings into
 * arguments. No sums are kept between calls, so a changed grid needs a fresh call.
 */
#include "class_totals.h"

#include "core/vat_classes.h"
#include "figures.h"

namespace tarvo::stock_in {

namespace {

// Running sums of one class row. The profit has no field: it is worked out from sale, pur and
// discount once the lines are in.
struct Accumulators {
    Money pur, discount, vat_on, vat, total, sale;
};

}  // namespace

const QStringList& summary_headings()
{
    static const QStringList h = {"CLASS", "PUR",        "DISCOUNT", "VAT ON",        "VAT",
                                  "TOTAL", "PROFIT AMT", "SALE AMT", "SALE % PROFIT", ""};
    return h;
}

QStringList class_captions(int vat_scheme)
{
    QStringList c;
    for (VatClass k : {VatClass::low, VatClass::high, VatClass::exempt})
        c << rate_caption(k, vat_scheme) + "%";
    return c << "Other" << "Totals";
}

QStringList summary_headings(const StockInMember& m)
{
    return m.summary_headings.isEmpty() ? summary_headings() : m.summary_headings;
}

QStringList class_captions(const StockInMember& m, int vat_scheme)
{
    if (!m.class_captions.isEmpty())
        return m.class_captions;
    // "Totals" must stay the last caption of the list, since removeLast is what drops it for a
    // member without a totals row.
    QStringList c = class_captions(vat_scheme);
    if (!m.summary.has_totals)
        c.removeLast();
    return c;
}

// Under regimes 1 and 2 a 4 % line is "Other", which the accounts panel
// posts to the accounts those regimes name for 4 % (19 and 22).
SummaryRow class_of_rate(int vat_scheme, Money p_tax, bool four_is_low)
{
    // The class comes from the rate alone and the regime is checked afterwards. With `four_is_low`
    // a 4 % line goes to the low row under regime 1; without it the same line goes to "Other".
    const VatClass c = vat_class_as_typed(p_tax);
    if (c == VatClass::exempt)
        return sum_exempt;
    // Without `four_is_low` only the regime's own rate of a class counts.
    if (c == VatClass::none || (!four_is_low && p_tax != regime_rate(c, vat_scheme)))
        return sum_other;
    return c == VatClass::low ? sum_low : sum_high;
}

SummaryCells refresh_class_totals(const ItemGrid& grid, int vat_scheme, const StockInMember& m)
{
    const bool units = m.op == 1 || m.op == 2;
    return refresh_class_totals(grid, vat_scheme, m.summary.four_is_low, m.summary.has_totals, units);
}

SummaryCells refresh_class_totals(const ItemGrid& grid, int vat_scheme, bool four_is_low, bool totals,
                                  bool qty_in_units)
{
    // Indexed by SummaryRow from sum_low to sum_other. class_of_rate does not return sum_totals,
    // which would lie past the end.
    Accumulators acc[4];
    for (const GridRow& r : grid.rows()) {
        const SummaryRow cls = class_of_rate(vat_scheme, val(r[col_p_tax]), four_is_low);
        Accumulators& a = acc[cls];
        const Money basic = val(r[col_basic_value]);
        a.pur += basic;
        // Each term becomes a four-decimal amount (halves away from zero) before it is added.
        a.discount +=
            (Fraction::of_money(basic) * Fraction::percent(val(r[col_disc]) + val(r[col_p_sch_dis])))
                .money_away();
        if (cls != sum_exempt) {
            a.vat_on += val(r[col_tax_col_on]);
            a.vat += val(r[col_tax]);
        }
        a.total += val(r[col_total]);
        // Both quantities count towards the sale value. With PACK 10, quantities 2 and 1 and a
        // unit rate of 5.50, 30 units give 165.00; counted in units, 3 give 16.50.
        const Fraction qty = Fraction::of_money(val(r[col_fqty])) + Fraction::of_money(val(r[col_qty]));
        const Fraction units = qty_in_units ? qty : Fraction::of_money(val(r[col_pack])) * qty;
        a.sale += (Fraction::of_money(val(r[col_u_rate])) * units).money_away();
    }

    SummaryCells cells;
    for (int row = sum_low; row <= sum_other; ++row) {
        const Accumulators& a = acc[row];
        auto& c = cells[row];
        c[scol_pur] = a.pur.fmt2();
        c[scol_discount] = a.discount.fmt2();
        if (row != sum_exempt) {
            c[scol_vat_on] = a.vat_on.fmt2();
            c[scol_vat] = a.vat.fmt2();
        }
        c[scol_total] = a.total.fmt2();
        c[scol_sale_amt] = a.sale.fmt2();
        // Margin over the discounted purchase value, VAT left out: sale 165, purchase 100 and
        // discount 10 give 75.00.
        c[scol_profit_amt] = (a.sale - (a.pur - a.discount)).fmt2();
    }
    if (!totals)
        return cells;
    // The totals are sums of the class rows as shown, not of the accumulators.
    for (int col : {int(scol_pur), int(scol_discount), int(scol_vat), int(scol_total)}) {
        Money sum;
        // The exempt row's VAT cell is unset and reads as 0 here. val stops at the first character
        // that is not part of a number, so the cells must hold plain figures without grouping.
        for (int row = sum_low; row <= sum_other; ++row) sum += val(cells[row][col].value_or(QString()));
        cells[sum_totals][col] = sum.fmt2();
    }
    return cells;
}

}  // namespace tarvo::stock_in
