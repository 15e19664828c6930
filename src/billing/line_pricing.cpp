#include "line_pricing.h"

namespace tarvo::billing {

VatClass vat_class_of(Money tax_rate)
{
    const Money r = tax_rate.round2();
    if (r == Money::whole(4) || r == Money::whole(5))
        return VatClass::low;
    if (r == Money::from_units(125000) || r == Money::from_units(135000) || r == Money::whole(14))
        return VatClass::high;
    if (r.is_zero())
        return VatClass::exempt;
    return VatClass::none;
}

int sale_account(VatClass c)
{
    switch (c) {
        case VatClass::low:
            return 2;
        case VatClass::high:
            return 3;
        case VatClass::exempt:
            return 4;
        case VatClass::none:
            break;
    }
    return 0;
}

int output_vat_account(VatClass c)
{
    switch (c) {
        case VatClass::low:
            return 12;
        case VatClass::high:
            return 13;
        case VatClass::exempt:
        case VatClass::none:
            break;
    }
    return 0;
}

SaleLineAmounts price_sale_line(long qty, Money rate, Money disc, Money tax_rate)
{
    SaleLineAmounts a;
    a.vat_class = vat_class_of(tax_rate);
    if (a.vat_class == VatClass::none)
        return a;
    const Money r = tax_rate.round2();
    a.gross = Money::whole(qty) * rate;
    a.discount = a.gross.percent(disc);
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
