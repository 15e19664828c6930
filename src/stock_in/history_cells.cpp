// What the stock-in screens show of a product's earlier purchases: the
// cells of each row and the columns' headings and widths (the rows are read
// in stock_in_data.cpp).
#include "stock_in_data.h"

#include "core/dates.h"
#include "figures.h"

#include <QStringList>

namespace tarvo::stock_in {

const QStringList& previous_purchase_headings()
{
    static const QStringList h = {"P.PRO", "S.PRO",  "Batch",      "Exp", "T.R.P", "VAT",     "M.R.P",  "Qty",
                                  "F.Qty", "U.Rate", "Sale Price", "CON", "SUP",   "Bill No", "Bill Dt"};
    return h;
}

// The cell order must match previous_purchase_headings and the widths in history_widths, since
// only the position ties a value to its column.
std::array<QString, 15> previous_purchase_cells(const PreviousPurchase& p)
{
    std::array<QString, 15> c;
    // Margins in currency arithmetic: over the purchase price per pack (P.PRO)
    // and in per cent of the sale rate (S.PRO, the delivery note's sale margin).
    if (p.packing == 0 || p.rate.is_zero() || p.p_rate.is_zero()) {
        // Packing and both rates act as divisors in the other branch, so a zero in one of them
        // puts this text in both margin cells.
        c[0] = c[1] = "INVALID PARAMETER";
    } else {
        const Money pack = Money::whole(p.packing);
        // The purchase rate is per pack and the sale rate per unit. With 100 for a pack of 10 and
        // a sale rate of 12, the unit cost is 10 and the margin per pack 20, so P.PRO shows 20.0
        // and S.PRO 16.67.
        const Money unit_cost = p.p_rate / pack;
        const Money margin_per_pack = (p.rate - unit_cost) * pack;
        const Money p_pro = (Money::whole(100) * margin_per_pack / p.p_rate).round2();
        const Money s_pro = (Money::whole(100) * (p.rate - unit_cost) / p.rate).round2();
        c[0] = fixed(p_pro, 1);
        c[1] = fixed(s_pro, 2);
    }
    c[2] = p.batch;
    c[3] = fmt_expiry(p.exp_dt);
    c[4] = fixed(p.p_rate, 2);
    c[5] = plain(p.tax_rate);
    c[6] = fixed(p.mrp_in, 2);
    c[7] = QString::number(p.p_sqty);
    c[8] = QString::number(p.p_fqty);
    c[9] = fixed(p.rate, 4);
    // Sale rate with VAT on top, rounded once at the end: 12 at 5 per cent gives 12.60.
    c[10] = (Fraction::of_money(p.rate) * (Fraction(1) + Fraction::percent(p.tax_rate))).fixed(2);
    c[11] = p.contact.toUpper();
    c[12] = p.supplier.toUpper();
    c[13] = p.bill_no.toUpper();
    c[14] = fmt_short_date(p.bill_dt);
    return c;
}

const QStringList& earlier_stock_headings()
{
    static const QStringList h = {"P.PROFIT",   "S.PROFIT", "BILL NO", "DATE",   "SCHEME",
                                  "SCHEME DIS", "DISC",     "P.RATE",  "S.RATE", "EXCISE",
                                  "VAT",        "",         "",        "",       ""};
    return h;
}

// Cells 9 and 11 to 14 stay empty; the last four have neither heading nor width.
std::array<QString, 15> earlier_stock_cells(const PreviousPurchase& r)
{
    std::array<QString, 15> c;
    if (r.packing == 0 || r.p_rate.is_zero() || r.rate.is_zero()) {
        c[0] = c[1] = "INVALID PARAMETER";
    } else {
        // Unlike previous_purchase_cells, this takes the discount off the purchase rate first: 100
        // less 10 per cent is 90, or 9 a unit in a pack of 10. A sale rate of 12 then leaves a
        // margin of 3, and S.PROFIT shows 25.00.
        const Money net = r.p_rate - r.disc * r.p_rate / Money::whole(100);
        const Money margin = r.rate - net / Money::whole(r.packing);
        c[0] = (Money::whole(100) * margin / r.p_rate).round2().fmt2();
        c[1] = (Money::whole(100) * margin / r.rate).round2().fmt2();
    }
    c[2] = r.bill_no;
    c[3] = fmt_short_date(r.bill_dt);
    c[4] = QString::number(r.p_sqty) + " + " + QString::number(r.p_fqty);
    c[5] = plain(r.schm_disc);
    c[6] = plain(r.disc);
    c[7] = plain(r.p_rate);
    c[8] = plain(r.rate);
    c[10] = plain(r.tax_rate);
    return c;
}

const QStringList& history_headings(const StockInMember& m)
{
    return m.history == HistoryKind::purchases ? previous_purchase_headings() : earlier_stock_headings();
}

const std::array<int, 15>& history_widths(const StockInMember& m)
{
    // The two margin columns have width 0, which hides them, though their cells are filled.
    static const std::array<int, 15> purchases = {0,   0,    1100, 1000, 1000, 500, 1100, 600,
                                                  600, 1000, 600,  900,  1800, 960, 960};
    static const std::array<int, 15> margins = {1000, 1000, 1300, 1000, 1200, 1500, 1500, 1500,
                                                1500, 1500, 960,  0,    0,    0,    0};
    return m.history == HistoryKind::purchases ? purchases : margins;
}

// These positions must move together with the VAT cell and heading if the columns are rearranged.
int history_vat_column(const StockInMember& m)
{
    return m.history == HistoryKind::purchases ? 5 : 10;
}

}  // namespace tarvo::stock_in
