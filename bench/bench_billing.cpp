// The cash bill's product choice as a counter clerk meets it: the screen
// open offscreen with "Show Prev Sales" ticked, the clerk pressing Down in
// the product list, each call lasting until the batches, the manufacturer
// and suppliers, the group, the 30 days' figures and their chart are drawn.
// Goal: within one frame (16 ms) at the median on the generated year.
//
// A cash draft line added as ADD writes it: one unit from a batch in stock,
// the key from sequences in the same statement, the stock taken by the data
// file; taken back untimed. Goal: the median within 3 times the insert floor.
#include "bench_sales.h"
#include "bench_suites.h"
#include "billing/figures.h"
#include "billing/forms/cashbill.h"
#include "billing/line_entry.h"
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

// Batches in stock of the generated year, read once.
const std::vector<billing::SaleEntry>& sale_entries(Db& db)
{
    static std::vector<billing::SaleEntry> entries;
    if (!entries.empty())
        return entries;
    for (const QVariantMap& r : db.rows(
             "select i.code, i.mcode, i.batch, i.exp_dt, i.a_sqty, i.mrp_in, i.rate, i.tax_rate, i.p_rate, "
             "m.packing from inventory i join medicines m on m.mcode = i.mcode "
             "where i.a_sqty > 0 and i.exp_dt is not null order by i.code limit 500")) {
        billing::BatchRow b;
        b.code = billing::as_long(r.value("code"));
        b.a_sqty = billing::as_long(r.value("a_sqty"));
        b.batch = r.value("batch").toString();
        b.exp_dt = r.value("exp_dt").toDate();
        b.mrp_in = Money::from_variant(r.value("mrp_in"));
        b.tax_rate = Money::from_variant(r.value("tax_rate"));
        b.p_rate = Money::from_variant(r.value("p_rate"));
        billing::SaleEntry e;
        e.slot = 1;
        e.batch = b;
        e.mcode = billing::as_long(r.value("mcode"));
        e.qty = 1;
        e.rate = Money::from_variant(r.value("rate"));
        e.packing = int(billing::as_long(r.value("packing")));
        e.bill_date = b.exp_dt.addMonths(-1);
        entries.push_back(e);
    }
    if (entries.empty())
        throw std::runtime_error("the generated year holds no batch in stock");
    return entries;
}

}  // namespace

void register_billing()
{
    add_line_add_measure("sales/line_add", billing::cashbill_member());
    add_product_choice_measure("screen/cashbill_product_choice",
                               []() -> billing::SaleBillForm& { return cash_bill(); });
}

void add_line_add_measure(const std::string& name, const billing::SaleBillMember& m)
{
    auto line_code = std::make_shared<long>(0);
    add_measured(
        {name,
         Floor::insert,
         500,
         [&m, line_code](Db& db, long i) {
             const std::vector<billing::SaleEntry>& all = sale_entries(db);
             const billing::SaleEntry& e = all[size_t(i) % all.size()];
             const billing::LineWrite w =
                 billing::write_sale_line(db, m, e, billing::plan_sale_line(m, e), 2);
             if (!w.ok)
                 throw std::runtime_error("ADD refused: " + w.refusal->prompt.toStdString());
             *line_code = w.code;
         },
         {},
         [line_code](Db& db, long) { db.run_sql("delete from bills where code = ?", {qlonglong(*line_code)}); }});
}

void add_product_choice_measure(const std::string& name, std::function<billing::SaleBillForm&()> screen)
{
    add_measured({name, Floor::select, 300,
                  [screen](Db&, long) {
                      billing::SaleBillForm& f = screen();
                      const int before = f.Combo_prod->currentIndex();
                      QTest::keyClick(f.Combo_prod, Qt::Key_Down);
                      QApplication::processEvents();
                      if (f.Combo_prod->currentIndex() != before + 1 || !f.g4->isVisible() ||
                          !f.msc1->isVisible())
                          throw std::runtime_error("Down did not bring up the next product's windows");
                  },
                  // Past the list's end the clerk starts again from its top (untimed).
                  [screen](Db&, long) {
                      billing::SaleBillForm& f = screen();
                      if (f.Combo_prod->currentIndex() >= f.Combo_prod->count() - 1) {
                          f.Combo_prod->setCurrentIndex(-1);
                          QApplication::processEvents();
                      }
                  }});
}

}  // namespace tarvo::bench
