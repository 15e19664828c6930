// The cash bill's product choice as a counter clerk meets it: the screen
// open offscreen with "Show Prev Sales" ticked, the clerk pressing Down in
// the product list, each call lasting until the batches, the manufacturer
// and suppliers, the group, the 30 days' figures and their chart are drawn.
// Goal: within one frame (16 ms) at the median on the generated year.
#include "bench_suites.h"
#include "billing/forms/cashbill.h"
#include "measure.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace tarvo::bench {

namespace {

// The cash bill of a workstation of its own, its product list in focus.
struct CashBillScreen {
    Workstation desk;
    std::unique_ptr<billing::cashbill> form;

    CashBillScreen()
    {
        form = std::make_unique<billing::cashbill>(desk.state);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1366, 690);
        show_active(form.get(), "the cash bill");
        form->chk_sales->click();
        form->Combo_prod->setFocus();
        QApplication::processEvents();
    }
};

billing::cashbill& cash_bill()
{
    return *kept_until_tear_down<CashBillScreen>().form;
}

}  // namespace

void register_billing()
{
    add_measured({"screen/cashbill_product_choice", Floor::select, 300,
                  [](Db&, long) {
                      billing::cashbill& f = cash_bill();
                      const int before = f.Combo_prod->currentIndex();
                      QTest::keyClick(f.Combo_prod, Qt::Key_Down);
                      QApplication::processEvents();
                      if (f.Combo_prod->currentIndex() != before + 1 || !f.g4->isVisible() ||
                          !f.msc1->isVisible())
                          throw std::runtime_error("Down did not bring up the next product's windows");
                  },
                  // Past the list's end the clerk starts again from its top (untimed).
                  [](Db&, long) {
                      billing::cashbill& f = cash_bill();
                      if (f.Combo_prod->currentIndex() >= f.Combo_prod->count() - 1) {
                          f.Combo_prod->setCurrentIndex(-1);
                          QApplication::processEvents();
                      }
                  }});
}

}  // namespace tarvo::bench
