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
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>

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
    static long line_code = 0;
    add_measured(
        {"sales/credit_bill_line_add",
         Floor::insert,
         500,
         [](Db& db, long i) {
             const std::vector<billing::SaleEntry>& all = generated_sale_entries(db);
             const billing::SaleEntry& e = all[size_t(i) % all.size()];
             const billing::SaleBillMember& m = credit_sales::credit_bill_member();
             const billing::LineWrite w =
                 billing::write_sale_line(db, m, e, billing::plan_sale_line(m, e), 2);
             if (!w.ok)
                 throw std::runtime_error("ADD refused: " + w.refusal->prompt.toStdString());
             line_code = w.code;
         },
         {},
         [](Db& db, long) { db.run_sql("delete from bills where code = ?", {qlonglong(line_code)}); }});

    add_measured({"screen/creditbill_product_choice", Floor::select, 300,
                  [](Db&, long) {
                      credit_sales::creditbill& f = credit_bill();
                      const int before = f.Combo_prod->currentIndex();
                      QTest::keyClick(f.Combo_prod, Qt::Key_Down);
                      QApplication::processEvents();
                      if (f.Combo_prod->currentIndex() != before + 1 || !f.g4->isVisible() ||
                          !f.msc1->isVisible())
                          throw std::runtime_error("Down did not bring up the next product's windows");
                  },
                  // Past the list's end the clerk starts again from its top (untimed).
                  [](Db&, long) {
                      credit_sales::creditbill& f = credit_bill();
                      if (f.Combo_prod->currentIndex() >= f.Combo_prod->count() - 1) {
                          f.Combo_prod->setCurrentIndex(-1);
                          QApplication::processEvents();
                      }
                  }});
}

}  // namespace tarvo::bench
