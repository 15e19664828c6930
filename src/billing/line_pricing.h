// The amounts of a sale line, the one arithmetic of every sale-bill member
// and of every step that prices a line (opening, ADD, the bill-wide
// discount, halving, a quantity revision, a customer return): gross,
// discount, net, VAT and the line amount, and their split by VAT class.
// Each product is rounded to four places, halves away from zero, when it is formed.
#pragma once

#include "core/money.h"

#include <QString>

namespace tarvo::billing {

// The class follows from the VAT rate alone, whatever the tax regime.
enum class VatClass {
    low,     // 4 or 5: sale4_amt, disc_4, vat4_amt; accounts 2 and 12
    high,    // 12.5, 13.5 or 14: sale12_amt, disc_12, vat12_amt; accounts 3 and 13
    exempt,  // 0: sale0_amt, disc_0, no VAT; accounts 4 and 0
    none,    // any other rate: every amount 0, accounts 0
};

// The rate rounded to two decimals decides.
VatClass vat_class_of(Money tax_rate);
int sale_account(VatClass c);        // sale_act
int output_vat_account(VatClass c);  // tax_act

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
