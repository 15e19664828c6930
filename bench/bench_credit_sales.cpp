// The credit bill's figures beside the cash bill's, so that a step of its
// member row cannot slow the engine unseen.
//
// A credit draft line added as ADD writes it: one unit from a batch in
// stock, the key from sequences in the same statement, the stock taken by
// the data file; taken back untimed. Goal: the median within 3 times the
// insert floor.
//
// The credit bill's product choice as a clerk meets it: the screen open
// offscreen with "Show Prev Sales" ticked, Down in the product list, each
// call lasting until the batches, the manufacturer and suppliers, the
// group, the 30 days' figures and their chart are drawn. Goal: within one
// frame (16 ms) at the median on the generated year.
#include "bench_sales.h"
#include "bench_suites.h"
#include "credit_sales/credit_bill.h"
#include "credit_sales/forms/creditbill.h"
#include "measure.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <memory>

namespace tarvo::bench {

namespace {

struct CreditBillScreen {
    Workstation desk;
    std::unique_ptr<credit_sales::creditbill> form;

    CreditBillScreen()
    {
        form = std::make_unique<credit_sales::creditbill>(desk.state);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1366, 690);
        show_active(form.get(), "the credit bill");
        form->chk_sales->click();
        form->Combo_prod->setFocus();
        QApplication::processEvents();
    }
};

credit_sales::creditbill& credit_bill()
{
    return *kept_until_tear_down<CreditBillScreen>().form;
}

}  // namespace

void register_credit_sales()
{
    add_line_add_measure("sales/credit_bill_line_add", credit_sales::credit_bill_member());
    add_product_choice_measure("screen/creditbill_product_choice",
                               []() -> billing::SaleBillForm& { return credit_bill(); });
}

}  // namespace tarvo::bench
