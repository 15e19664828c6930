// Keys a counter clerk types on a bill's line.
#pragma once

#include "billing/forms/sale_bill_form.h"
#include "billing/forms/sale_bill_line_entry.h"
#include "stock_in/screen_support.h"

#include <QComboBox>
#include <QLineEdit>

namespace tarvo::billing::test {

// The product by its stock label: "." turns the product box into the label
// box when the list is showing, then the label and Enter. The focus is then
// on the quantity.
inline void type_stock_label(SaleBillForm* f, const QString& label)
{
    using tarvo::stock_in::test::type;
    if (!f->line_entry().txt_prod->isVisible()) {
        f->line_entry().Combo_prod->setFocus();
        type(f->line_entry().Combo_prod, ".");
    }
    f->line_entry().txt_prod->setFocus();
    f->line_entry().txt_prod->clear();
    type(f->line_entry().txt_prod, label);
    tarvo::stock_in::test::enter(f->line_entry().txt_prod);
}

}  // namespace tarvo::billing::test
