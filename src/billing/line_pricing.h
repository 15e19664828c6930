// The amounts of a sale line, the one arithmetic of every sale-bill member
// and of every step that prices a line (opening, ADD, the bill-wide
// discount, halving, a quantity revision, a customer return): gross,
// discount, net, VAT and the line amount, and their split by VAT class.
// Each product is rounded to four places, halves away from zero, when it is formed.
#pragma once

#include "core/money.h"
#include "core/vat_classes.h"

#include <QString>

namespace tarvo::billing {

// The classes and their accounts are the one table's (core/vat_classes.h).
using tarvo::output_vat_account;
using tarvo::sale_account;
using tarvo::vat_class_of;
using tarvo::VatClass;

struct SaleLineAmounts {
    VatClass vat_class = VatClass::none;
    Money gross, discount, net, vat, amount;
    // The class columns: the class's own hold gross, discount and VAT, the
    // others 0.
    Money sale4, sale12, sale0;
    Money dis4, dis12, dis0;
    Money vat4, vat12;
};

// quantity × rate less `disc` per cent, with VAT at `tax_rate` per cent.
SaleLineAmounts price_sale_line(long qty, Money rate, Money disc, Money tax_rate);

}  // namespace tarvo::billing
