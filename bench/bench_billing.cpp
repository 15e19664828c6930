// The cash bill's product choice as a counter clerk meets it: the screen
// open offscreen with "Show Prev Sales" ticked, the clerk pressing Down in
// the product list, each call lasting until the batches, the manufacturer
// and suppliers, the group, the 30 days' figures and their chart are drawn.
// Goal: within one frame (16 ms) at the median on the generated year.
//
// Modify of a saved ten-line cash bill on the cash bill, up to its lines in
// the item grid; the claim is released untimed. Goal: 16 ms at the median.
//
// The bill finder's search by three letters of a patient's name, up to its
// filled lists. Goal: 100 ms at the median.
//
// A cash draft line added as ADD writes it: one unit from a batch in stock,
// the key from its sequence in the same statement, the stock taken by the data
// file; taken back untimed. Goal: the median within 3 times the insert floor.
#include "bench_sales.h"
#include "bench_suites.h"
#include "billing/bill_finder.h"
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/forms/find_bill.h"
#include "billing/figures.h"
#include "billing/forms/cashbill.h"
#include "billing/line_entry.h"
#include "measure.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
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
        form->line_entry().Combo_prod->setFocus();
        QApplication::processEvents();
    }
};

billing::cashbill& cash_bill()
{
    return *kept_until_tear_down<CashBillScreen>().form;
}

}  // namespace

billing::SaleEntry sale_entry_of(const QVariantMap& r, const QDate& day)
{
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
    e.bill_date = day;
    return e;
}

const std::vector<billing::SaleEntry>& sale_entries(Db& db)
{
    static std::vector<billing::SaleEntry> entries;
    if (!entries.empty())
        return entries;
    for (const QVariantMap& r : db.rows(
             "select i.code, i.mcode, i.batch, i.exp_dt, i.a_sqty, i.mrp_in, i.rate, i.tax_rate, i.p_rate, "
             "m.packing from inventory i join medicines m on m.mcode = i.mcode "
             "where i.a_sqty > 0 and i.exp_dt is not null order by i.code limit 500")) {
        const QDate exp_dt = r.value("exp_dt").toDate();
        entries.push_back(sale_entry_of(r, exp_dt.addMonths(-1)));
    }
    if (entries.empty())
        throw std::runtime_error("the generated year holds no batch in stock");
    return entries;
}

const std::vector<billing::SaleEntry>& spare_entries(Db& db)
{
    static std::vector<billing::SaleEntry> spare;
    if (!spare.empty())
        return spare;
    for (const billing::SaleEntry& e : sale_entries(db))
        if (e.batch->a_sqty >= 4)
            spare.push_back(e);
    // A small year may hold too few: then its batches as they are.
    if (spare.size() < 30)
        spare = sale_entries(db);
    return spare;
}

namespace {

// Three letters from the middle of an earlier patient's name, a different
// name each time round.
QString patient_letters(Db& db, long i)
{
    static QStringList names;
    if (names.isEmpty()) {
        for (const QVariantMap& r : db.rows("select distinct cust_name from bills where length(cust_name) >= 5 "
                                            "order by cust_name limit 50"))
            names << r.value("cust_name").toString();
        if (names.isEmpty())
            throw std::runtime_error("the generated year holds no patient's name");
    }
    return names[int(i % names.size())].mid(1, 3);
}

// The slot SAVE is timed on: ten draft lines of user 2 in slot 1 and one return.
SaveSlot& save_slot()
{
    static SaveSlot slot;
    return slot;
}

void fill_save_slot(Db& db, long i)
{
    const std::vector<billing::SaleEntry>& all = sale_entries(db);
    const billing::SaleBillMember& m = billing::cashbill_member();
    billing::SaveRequest& r = save_slot().request;
    r = billing::SaveRequest{};
    r.slot = 1;
    r.user_id = 2;
    const QDate day = all[size_t(i * 10) % all.size()].bill_date;
    for (long k = 0; k < 10; ++k) {
        billing::SaleEntry e = all[size_t(i * 10 + k) % all.size()];
        const billing::LineWrite w = billing::write_sale_line(db, m, e, billing::plan_sale_line(m, e), 2);
        if (!w.ok)
            throw std::runtime_error("ADD refused: " + w.refusal->prompt.toStdString());
        r.line_codes.push_back(w.code);
    }
    billing::ReturnEntry ret;
    ret.mcode = all.front().mcode;
    ret.product = "RETURNED";
    ret.qty = 1;
    ret.batch = "R1";
    ret.exp_text = "03/30";
    ret.mrp = ret.unit_rate = ret.rate = Money::whole(10);
    ret.tax_rate = Money::whole(5);
    ret.packing = 10;
    ret.bill_date = day;
    const billing::LineWrite w = billing::write_return_line(db, ret, 2);
    if (!w.ok)
        throw std::runtime_error("the return was refused");
    r.return_codes.push_back(w.code);
    billing::SaveParty p;
    p.adr1 = "BENCH PATIENT";
    r.stamp = billing::stamp_values(p, day);
}

// A saved walk-in cash bill of ten lines (the patient "-", as a credit
// bill's lines are too), opened for modification before every call: its
// SAVE takes out each saved line, asking whether another saved line still
// holds the walk-in's set, a sixth of the year's lines.
SaveSlot& saved_walk_in_bill(Db& db)
{
    static SaveSlot* saved = nullptr;
    if (saved)
        return *saved;
    const std::vector<billing::SaleEntry>& all = spare_entries(db);
    const billing::SaleBillMember& m = billing::cashbill_member();
    saved = new SaveSlot;
    billing::SaveRequest& r = saved->request;
    r.slot = 1;
    r.user_id = 2;
    for (size_t k = 0; k < 10; ++k) {
        const billing::SaleEntry& e = all[(k * 37) % all.size()];
        const billing::LineWrite w = billing::write_sale_line(db, m, e, billing::plan_sale_line(m, e), 2);
        if (!w.ok)
            throw std::runtime_error("ADD refused: " + w.refusal->prompt.toStdString());
        r.line_codes.push_back(w.code);
    }
    billing::SaveParty p;
    p.adr1 = "-";
    r.stamp = billing::stamp_values(p, all.front().bill_date);
    const billing::SaveOutcome first = billing::save_bill(db, m, r);
    if (!first.ok)
        throw std::runtime_error("the walk-in bill was not saved");
    r.modified = true;
    r.bill_no = first.bill.bill_no;
    r.vno = first.bill.vno;
    at_tear_down([&db, bill = first.bill.bill_no] {
        db.run_sql("delete from bills where cash_no = ? and op = 2", {qlonglong(bill)});
    });
    return *saved;
}

void check_and_take_back_save(Db& db)
{
    const SaveSlot& s = save_slot();
    if (!s.outcome.ok)
        throw std::runtime_error("SAVE failed");
    const long bill = s.outcome.bill.bill_no;
    const QVariantMap n = db.rows("select cash_bill_no, vno, cr_note_no from sequences").front();
    if (db.scalar("select count(*) from bills where cash_no = ? and vno = ? and modify = 0",
                  {qlonglong(bill), qlonglong(s.outcome.bill.vno)})
                .toInt() != 10 ||
        db.scalar("select count(*) from inventory where code = ? and cr_note_no = ? and unsaved = 0",
                  {qlonglong(s.request.return_codes.front()), qlonglong(s.outcome.bill.cr_note_no)})
                .toInt() != 1 ||
        n.value("cash_bill_no").toLongLong() != bill + 1 ||
        n.value("vno").toLongLong() != s.outcome.bill.vno + 2 ||
        n.value("cr_note_no").toLongLong() != s.outcome.bill.cr_note_no + 1)
        throw std::runtime_error("the bill or its credit note is not numbered as saved");
    db.run_sql("delete from bills where cash_no = ?", {qlonglong(bill)});
    db.run_sql("delete from inventory where code = ?", {qlonglong(s.request.return_codes.front())});
}

// A cash bill of its own workstation for Modify, and the bill it opens: ten
// lines written as ADD writes them and saved, once.
struct ModifyScreen {
    Workstation desk;
    std::unique_ptr<billing::cashbill> form;
    long bill_no = 0;

    ModifyScreen()
    {
        form = std::make_unique<billing::cashbill>(desk.state);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1366, 690);
        show_active(form.get(), "the cash bill");
        // Ten lines of the generated cash bills copied under a number of its
        // own, without a batch, so that the stock the other measures sell
        // stays as generated.
        Db& db = desk.state.conn;
        const TxOutcome tx = run_in_transaction(db, retry_limit_bill_save, [this](Db& t) {
            bill_no = long(take_doc_number(t, "cash_bill_no"));
            const long vno = long(take_doc_number(t, "vno"));
            const std::vector<QVariantMap> lines =
                t.rows("select code from bills where op = 2 and cash_no > 0 order by code limit 10");
            for (const QVariantMap& l : lines)
                t.run_sql(
                    "insert into bills (code, op, cash_no, vno, inv_date, mcode, batch, exp_dt, sqty, rate, "
                    "disc, "
                    "mrp_in, tax_rate, sale4_amt, sale12_amt, sale0_amt, vat4_amt, vat12_amt, disc_4, "
                    "disc_12, "
                    "disc_0, cust_name, doc_name, modify, instance, userid) "
                    "select ?, 2, ?, ?, inv_date, mcode, batch, exp_dt, sqty, rate, disc, mrp_in, tax_rate, "
                    "sale4_amt, sale12_amt, sale0_amt, vat4_amt, vat12_amt, disc_4, disc_12, disc_0, "
                    "cust_name, "
                    "doc_name, 0, 0, 2 from bills where code = ?",
                    {take_row_key(t, "bills_code"), qlonglong(bill_no), qlonglong(vno), l.value("code")});
        });
        if (!tx.ok)
            throw std::runtime_error("the ten-line bill was not written: " + tx.message.toStdString());
    }

    // The bill taken back at tear-down (its number is given back with the
    // run's others).
    ~ModifyScreen()
    {
        try {
            desk.state.conn.run_sql("delete from bills where op = 2 and cash_no = ?", {qlonglong(bill_no)});
        } catch (const DbError& e) {
            std::fprintf(stderr, "the Modify figure's bill was not taken back: %s\n", qPrintable(e.message()));
        }
    }

    void release()
    {
        // The modification ends as a clerk's cancel ends it: the drafts go and
        // the saved lines are free again.
        if (!billing::cancel_modification(desk.state.conn, billing::cashbill_member(), bill_no,
                                          desk.state.cur_user_id, 1))
            throw std::runtime_error("the modification could not be cancelled");
        form->bill_slots() = billing::BillSlots{};
        form->item_grid().g1->setRowCount(0);
        form->slot_bar().txt_id->setText("1");
    }
};

// The finder of a workstation of its own, and three letters of each of the
// patients' names the generated bills carry.
struct FinderScreen {
    Workstation desk;
    std::unique_ptr<billing::find_bill> form;
    QStringList letters;

    FinderScreen()
    {
        form = std::make_unique<billing::find_bill>(desk.state);
        show_active(form.get(), "the bill finder");
        for (const QVariantMap& r : desk.state.conn.rows(
                 "select distinct upper(name) as name from random_tbl where length(name) >= 5 "
                 "order by 1 limit 50"))
            letters << r.value("name").toString().mid(1, 3);
        if (letters.isEmpty())
            throw std::runtime_error("the generated year holds no patient's name");
    }
};

}  // namespace

void register_billing()
{
    add_measured({"sales/modify_open",
                  Floor::select,
                  200,
                  [](Db&, long) {
                      ModifyScreen& s = kept_until_tear_down<ModifyScreen>();
                      s.form->txt_mod_no->setText(QString::number(s.bill_no));
                      s.form->Command1->click();
                      if (s.form->item_grid().g1->rowCount() != 10)
                          throw std::runtime_error("Modify did not bring the bill's ten lines");
                  },
                  {},
                  [](Db&, long) { kept_until_tear_down<ModifyScreen>().release(); }});

    add_measured({"sales/find_bill_name", Floor::select, 100, [](Db&, long i) {
                      FinderScreen& s = kept_until_tear_down<FinderScreen>();
                      s.form->combo_cust->setEditText(s.letters[int(i % s.letters.size())]);
                      s.form->Command2->click();
                      if (s.form->g1->rowCount() == 0)
                          throw std::runtime_error("the search listed no cash bill");
                  }});

    // The same searches without the screen: the finder's statements alone.
    add_measured({"sales/find_bill_name_statements", Floor::select, 100, [](Db& db, long i) {
                      FinderScreen& s = kept_until_tear_down<FinderScreen>();
                      billing::FinderQuery q;
                      q.name = s.letters[int(i % s.letters.size())];
                      if (billing::find_bills(db, q).cash.empty())
                          throw std::runtime_error("the search found no cash bill");
                  }});

    add_measured({"sales/bill_save_10_lines", Floor::insert, 200,
                  [](Db& db, long) {
                      SaveSlot& s = save_slot();
                      s.outcome = billing::save_bill(db, billing::cashbill_member(), s.request);
                  },
                  fill_save_slot, [](Db& db, long) { check_and_take_back_save(db); }});

    add_measured({"sales/walk_in_resave_10_lines", Floor::insert, 200,
                  [](Db& db, long) {
                      SaveSlot& s = saved_walk_in_bill(db);
                      s.outcome = billing::save_bill(db, billing::cashbill_member(), s.request);
                  },
                  [](Db& db, long) {
                      SaveSlot& s = saved_walk_in_bill(db);
                      const billing::ClaimOutcome c = billing::claim_saved_bill(
                          db, billing::cashbill_member(), s.request.bill_no, s.request.user_id, s.request.slot);
                      if (c.kind != billing::ClaimOutcome::claimed)
                          throw std::runtime_error("the walk-in bill could not be opened for modification");
                      s.request.line_codes.clear();
                      for (const billing::BillLine& l : c.bill.lines)
                          s.request.line_codes.push_back(l.code);
                  },
                  [](Db& db, long) {
                      const SaveSlot& s = saved_walk_in_bill(db);
                      if (!s.outcome.ok ||
                          db.scalar("select count(*) from bills where cash_no = ? and op = 2 and modify = 0 "
                                    "and cust_name = '-'",
                                    {qlonglong(s.request.bill_no)})
                                  .toInt() != 10)
                          throw std::runtime_error("the walk-in bill is not saved again whole");
                  }});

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
                      const int before = f.line_entry().Combo_prod->currentIndex();
                      QTest::keyClick(f.line_entry().Combo_prod, Qt::Key_Down);
                      QApplication::processEvents();
                      if (f.line_entry().Combo_prod->currentIndex() != before + 1 || !f.g4->isVisible() ||
                          !f.msc1->isVisible())
                          throw std::runtime_error("Down did not bring up the next product's windows");
                  },
                  // Past the list's end the clerk starts again from its top (untimed).
                  [screen](Db&, long) {
                      billing::SaleBillForm& f = screen();
                      if (f.line_entry().Combo_prod->currentIndex() >= f.line_entry().Combo_prod->count() - 1) {
                          f.line_entry().Combo_prod->setCurrentIndex(-1);
                          QApplication::processEvents();
                      }
                  }});

    // Alt+K with three letters of an earlier patient's name, over every
    // bill of the year, until the list is drawn. Goal: 100 ms at the median.
    add_measured({"sales/previous_patient", Floor::select, 100,
                  [](Db&, long) {
                      billing::cashbill& f = cash_bill();
                      QTest::keyClick(f.party().txt_adr1, Qt::Key_K, Qt::AltModifier);
                      QApplication::processEvents();
                      if (!f.Grid1->isVisible() || f.Grid1->rowCount() == 0)
                          throw std::runtime_error("Alt+K listed no earlier patient");
                  },
                  [](Db& db, long i) {
                      billing::cashbill& f = cash_bill();
                      f.Grid1->hide();
                      f.party().txt_adr1->setText(patient_letters(db, i));
                      f.party().txt_adr1->setFocus();
                      QApplication::processEvents();
                  }});

    // Enter in the product list on a product with stock, until the batch
    // grid has the focus (the order-request checks find stock and pass).
    // Goal: one frame (16 ms) at the median.
    add_measured({"sales/order_request_check", Floor::select, 300,
                  [](Db&, long) {
                      billing::cashbill& f = cash_bill();
                      QTest::keyClick(f.line_entry().Combo_prod, Qt::Key_Return);
                      QApplication::processEvents();
                      if (f.focusWidget() != f.g3) {
                          const QWidget* at = f.focusWidget();
                          throw std::runtime_error(
                              "Enter did not go to the batches: product " +
                              f.line_entry().Combo_prod->currentText().toStdString() + ", " +
                              std::to_string(f.g3->rowCount()) + " batches, stock " +
                              f.line_entry().lbl_qty->text().toStdString() + ", minimum " + f.line_entry().txt_stk->text().toStdString() +
                              ", focus in " + (at ? at->objectName().toStdString() : std::string("nothing")));
                      }
                  },
                  // The next product whose batches the bill lists and whose
                  // stock is not below its minimum (untimed): a product
                  // short of it stays in the list when orders follow the
                  // option.
                  [](Db&, long i) {
                      billing::cashbill& f = cash_bill();
                      // The other figures' screens may have taken the
                      // active window; the clerk works on this one.
                      if (!f.isActiveWindow())
                          show_active(&f, "the cash bill");
                      const int n = f.line_entry().Combo_prod->count();
                      for (int k = 0; k < n; ++k) {
                          // From no product, so that the choice is made anew
                          // and its windows shown, whatever the last figure
                          // left on the form.
                          f.line_entry().Combo_prod->setCurrentIndex(-1);
                          f.line_entry().Combo_prod->setCurrentIndex(int((i * 37 + k) % n));
                          if (f.g3->rowCount() > 0 && f.g3->isVisible() &&
                              f.line_entry().lbl_qty->text().toLongLong() >= f.line_entry().txt_stk->text().toLongLong())
                              break;
                      }
                      f.line_entry().Combo_prod->setFocus();
                      QApplication::processEvents();
                  }});
}

}  // namespace tarvo::bench
