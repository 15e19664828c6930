// "Debit Note" (F3): goods returned to a supplier at cost, lines `op` 10, on
// the sale-bill entry screen. Its own are the three fills from expiring
// stock in the supplier frame and the expiry-month check of "Exp Dt".
#pragma once

#include "billing/forms/sale_bill_form.h"
#include "credit_sales/debit_fill.h"

namespace tarvo::credit_sales {

class debit_note : public billing::SaleBillForm {
    Q_OBJECT
public:
    explicit debit_note(SharedState& state, billing::SwitchReader rights = {}, QWidget* parent = nullptr);

public slots:
    void Command2_Click();  // "Fill Returnable Products"
    void Command6_Click();  // "Fill All Products Supllier"
    void Command7_Click();  // "Fill (All Suppliers)"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(FillKind kind);
    SharedState& state_;
};

}  // namespace tarvo::credit_sales
