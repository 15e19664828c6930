/*
 * Prices a sale line in one pass: the tax rate picks the class, each amount builds on the one
 * before, and the switch copies the results to that class's columns.
 */
#include "line_pricing.h"

namespace tarvo::billing {

SaleLineAmounts price_sale_line(long qty, Money rate, Money disc, Money tax_rate)
{
    SaleLineAmounts a;
    a.vat_class = vat_class_of(tax_rate);
    // A rate in no class leaves even the gross at 0.
    if (a.vat_class == VatClass::none)
        return a;
    const Money r = tax_rate.round2();
    a.gross = Money::whole(qty) * rate;
    a.discount = a.gross.percent(disc);
    // 10 × 5.00 less 10 per cent nets 45.00, the base for VAT.
    a.net = a.gross - a.discount;
    a.vat = a.vat_class == VatClass::exempt ? Money{} : a.net.percent(r);
    a.amount = a.net + a.vat;
    switch (a.vat_class) {
        case VatClass::low:
            a.sale4 = a.gross, a.dis4 = a.discount, a.vat4 = a.vat;
            break;
        case VatClass::high:
            a.sale12 = a.gross, a.dis12 = a.discount, a.vat12 = a.vat;
            break;
        case VatClass::exempt:
            a.sale0 = a.gross, a.dis0 = a.discount;
            break;
        case VatClass::none:
            break;
    }
    return a;
}

}  // namespace tarvo::billing
