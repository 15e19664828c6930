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
//
// SAVE of a credit bill of ten draft lines of the three VAT classes (four
// low, three high, three exempt), added as ADD writes them untimed: the
// numbers, the stamp and the day-book rows of each class, from which the
// data file derives the bill's receivable; the bill checked and taken back
// untimed. And SAVE of one saved bill opened for modification again and
// again: its day-book rows written anew, its receivable kept. Goal: each
// median within 10 ms.
//
// A debit note's fill from expiring stock, line by line: the batches of the
// generated supplier with the most stock rows, selected once untimed as the
// fill selects them, each written as the fill writes a line (the engine's
// line writer at cost, the key from sequences, the stock taken); taken back
// untimed. Goal: the median per line within 3 times the insert floor.
//
// The debit-note finder's search for that supplier over its saved notes.
// Goal: within one frame (16 ms) at the median.
//
// "Create Vouchers" over a day of 300 cash bills (two lines each, low and
// exempt) and 20 numbered returns, written untimed once: both vouchers
// replaced each call. Goal: within 20 ms at the median. And the conversion
// of a day's 100 counter bills into cash bills, written untimed before each
// call and taken back after it. Goal: within 50 ms at the median.
#include "bench_sales.h"
#include "bench_suites.h"
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/figures.h"
#include "credit_sales/counter_conversion.h"
#include "credit_sales/credit_bill.h"
#include "credit_sales/daily_vouchers.h"
#include "credit_sales/debit_fill.h"
#include "credit_sales/debit_finder.h"
#include "credit_sales/forms/creditbill.h"
#include "measure.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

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
        form->line_entry().Combo_prod->setFocus();
        QApplication::processEvents();
    }
};

credit_sales::creditbill& credit_bill()
{
    return *kept_until_tear_down<CreditBillScreen>().form;
}

// The batches of the generated year by VAT class: low, high, exempt; with
// `spare`, only batches with units to spare (a bill kept until tear-down).
const std::array<std::vector<billing::SaleEntry>, 3>& entries_by_class(Db& db, bool spare = false)
{
    static std::array<std::vector<billing::SaleEntry>, 3> all_classes, spare_classes;
    std::array<std::vector<billing::SaleEntry>, 3>& by_class = spare ? spare_classes : all_classes;
    if (!by_class[0].empty())
        return by_class;
    for (const billing::SaleEntry& e : spare ? spare_entries(db) : sale_entries(db)) {
        switch (billing::vat_class_of(e.batch->tax_rate)) {
            case billing::VatClass::low:
                by_class[0].push_back(e);
                break;
            case billing::VatClass::high:
                by_class[1].push_back(e);
                break;
            case billing::VatClass::exempt:
                by_class[2].push_back(e);
                break;
            case billing::VatClass::none:
                break;
        }
    }
    for (const auto& c : by_class)
        if (c.empty())
            throw std::runtime_error("the generated year lacks a VAT class among its batches in stock");
    return by_class;
}

// The credit slot SAVE is timed on: ten draft lines of user 2 in slot 1.
SaveSlot& credit_slot()
{
    static SaveSlot slot;
    return slot;
}

void fill_credit_slot(Db& db, long i, bool spare = false)
{
    const billing::SaleBillMember& m = credit_sales::credit_bill_member();
    const auto& by_class = entries_by_class(db, spare);
    billing::SaveRequest& r = credit_slot().request;
    r = billing::SaveRequest{};
    r.slot = 1;
    r.user_id = 2;
    const int per_class[3] = {4, 3, 3};
    QDate day;
    for (size_t c = 0; c < 3; ++c)
        for (int k = 0; k < per_class[c]; ++k) {
            const billing::SaleEntry& e = by_class[c][size_t(i * per_class[c] + k) % by_class[c].size()];
            const billing::LineWrite w = billing::write_sale_line(db, m, e, billing::plan_sale_line(m, e), 2);
            if (!w.ok)
                throw std::runtime_error("ADD refused: " + w.refusal->prompt.toStdString());
            r.line_codes.push_back(w.code);
            day = std::max(day, e.bill_date);
        }
    billing::SaveParty p;
    p.customer_chosen = true;
    p.cuscode = long(billing::as_long(db.scalar("select min(code) from reg_cust")));
    p.customer_text = "BENCH CUSTOMER";
    r.stamp = billing::stamp_values(p, day);
}

// Ten lines numbered, a day-book row for each class, the receivable open.
void check_posted(Db& db, const billing::SaveOutcome& o)
{
    if (!o.ok)
        throw std::runtime_error("SAVE failed");
    const qlonglong vno = o.bill.vno;
    if (db.scalar("select count(*) from bills where credit_no = ? and vno = ? and modify = 0",
                  {qlonglong(o.bill.bill_no), vno})
                .toInt() != 10 ||
        db.scalar("select count(distinct payact) from daybok where vno = ? and v_type = 'SR' and payact in "
                  "(2, 3, 4)",
                  {vno})
                .toInt() != 3 ||
        db.scalar("select count(*) from outstandings where vno = ? and v_type = 'SR' and adj_no = 0 and "
                  "dr_amt > 0",
                  {vno})
                .toInt() != 1)
        throw std::runtime_error("the credit bill is not numbered and posted as saved");
}

void take_back_credit_bill(Db& db, long bill_no, long vno)
{
    db.run_sql("delete from daybok where vno = ?", {qlonglong(vno)});
    db.run_sql("delete from bills where credit_no = ? and op = 3", {qlonglong(bill_no)});
}

// One saved credit bill, opened for modification before every call.
SaveSlot& saved_credit_bill(Db& db)
{
    static SaveSlot* saved = nullptr;
    if (saved)
        return *saved;
    fill_credit_slot(db, 0, true);
    saved = new SaveSlot{credit_slot().request, {}};
    const billing::SaveOutcome first =
        billing::save_bill(db, credit_sales::credit_bill_member(), saved->request);
    check_posted(db, first);
    saved->request.modified = true;
    saved->request.bill_no = first.bill.bill_no;
    saved->request.vno = first.bill.vno;
    at_tear_down([&db, first] {
        take_back_credit_bill(db, first.bill.bill_no, first.bill.vno);
        delete saved;
        saved = nullptr;
    });
    return *saved;
}

// The generated supplier with the most stock rows in stock, and those rows
// as a fill of every unit selects them.
struct FillSource {
    long supplier = 0;
    std::vector<credit_sales::FillRow> rows;
};

const FillSource& fill_source(Db& db)
{
    static FillSource f;
    if (!f.rows.empty())
        return f;
    f.supplier = long(billing::as_long(
        db.scalar("select i.supcode from inventory i join ledger_acts a on a.code = i.supcode "
                  "join ledger_grps g on g.code = a.type and g.parent = 23 where i.a_sqty > 0 "
                  "group by i.supcode order by count(*) desc, i.supcode limit 1")));
    f.rows = credit_sales::fill_rows(db, credit_sales::FillKind::supplier_units, false, f.supplier,
                                     QDate(2099, 12, 1));
    if (f.rows.empty())
        throw std::runtime_error("the generated year has no supplier with stock");
    return f;
}

// Saved debit notes of that supplier for the finder: five notes of four
// lines each, taken back at tear-down.
long supplier_with_notes(Db& db)
{
    static long supplier = 0;
    if (supplier)
        return supplier;
    const FillSource& f = fill_source(db);
    // Kept until tear-down: from batches with units to spare, as the kept
    // sale bills (spare_entries).
    std::vector<credit_sales::FillRow> spare;
    for (const credit_sales::FillRow& row : f.rows)
        if (row.qty >= 4)
            spare.push_back(row);
    if (spare.size() < 20)
        spare = f.rows;  // a small year's supplier: as many as there are
    std::vector<long> notes;
    for (int n = 0; n < 5; ++n) {
        billing::SaveRequest r;
        r.slot = 1;
        r.user_id = 2;
        for (size_t k = 0; k < 4 && n * 4 + k < spare.size(); ++k) {
            credit_sales::FillRow row = spare[size_t(n) * 4 + k];
            row.qty = 1;
            const billing::LineWrite w = credit_sales::write_fill_line(db, row, 1, 2, retry_limit_line_add);
            if (!w.ok)
                throw std::runtime_error("a debit-note line was refused");
            r.line_codes.push_back(w.code);
        }
        billing::SaveParty p;
        p.customer_chosen = true;
        p.cuscode = f.supplier;
        p.customer_text = "BENCH SUPPLIER";
        r.stamp = billing::stamp_values(p, QDate::currentDate());
        const billing::SaveOutcome o = billing::save_bill(db, billing::debit_note_member(), r);
        if (!o.ok)
            throw std::runtime_error("SAVE of a debit note failed");
        notes.push_back(o.bill.bill_no);
    }
    supplier = f.supplier;
    at_tear_down([&db, notes] {
        for (long n : notes) db.run_sql("delete from bills where debit_no = ? and op = 10", {qlonglong(n)});
        supplier = 0;
    });
    return supplier;
}

const QDate voucher_day(2099, 1, 1);
const QDate convert_day(2099, 1, 2);

void write_voucher_day(Db& db)
{
    static bool written = false;
    if (written)
        return;
    db.run_sql(
        "insert into bills (code, cash_no, op, inv_date, row_amt, tax_rate, vat4_amt) "
        "select k, 9000000 + (g + 1) / 2, 2, ?, 21.00, case when g % 2 = 0 then 5 else 0 end, "
        "case when g % 2 = 0 then 1.00 else 0 end "
        "from unnest(?::bigint[]) with ordinality as t(k, g)",
        {voucher_day, taken_row_keys(db, "bills_code", 600)});
    db.run_sql(
        "insert into inventory (code, cr_note_no, vdate, row_amt, tax_rate, vat4_amt) "
        "select k, 900000 + g, ?, 10.50, 5, 0.50 from unnest(?::bigint[]) with ordinality as t(k, g)",
        {voucher_day, taken_row_keys(db, "inv_code", 20)});
    written = true;
    at_tear_down([&db] {
        db.run_sql("delete from bills where inv_date = ? and cash_no > 9000000", {voucher_day});
        db.run_sql("delete from inventory where vdate = ? and cr_note_no > 900000", {voucher_day});
        db.run_sql("delete from daybok where vdate = ?", {voucher_day});
        written = false;
    });
}

}  // namespace

void register_credit_sales()
{
    add_measured({"sales/create_vouchers_day", Floor::insert, 100,
                  [](Db& db, long) {
                      if (!credit_sales::create_day_vouchers(db, voucher_day, voucher_day, false).ok)
                          throw std::runtime_error("a day's vouchers were not written");
                  },
                  [](Db& db, long) { write_voucher_day(db); }});
    add_measured({"sales/convert_day", Floor::insert, 50,
                  [](Db& db, long) {
                      std::vector<long> listed;
                      for (long n = 900001; n <= 900100; ++n)
                          listed.push_back(n);
                      if (!credit_sales::convert_counter_bills(db, convert_day, 900001, 900100, listed).ok)
                          throw std::runtime_error("the counter bills were not converted");
                  },
                  [](Db& db, long) {
                      db.run_sql(
                          "insert into bills (code, counter_no, op, inv_date, sqty, rate, tax_rate) "
                          "select k, 900000 + g, 1, ?, 1, 10, 5 from unnest(?::bigint[]) with ordinality as t(k, g)",
                          {convert_day, taken_row_keys(db, "bills_code", 100)});
                  },
                  [](Db& db, long) { db.run_sql("delete from bills where inv_date = ? and op = 2", {convert_day}); }});
    add_measured({"sales/credit_bill_save_10_lines", Floor::insert, 200,
                  [](Db& db, long) {
                      SaveSlot& s = credit_slot();
                      s.outcome = billing::save_bill(db, credit_sales::credit_bill_member(), s.request);
                  },
                  [](Db& db, long i) { fill_credit_slot(db, i); },
                  [](Db& db, long) {
                      const billing::SaveOutcome& o = credit_slot().outcome;
                      check_posted(db, o);
                      take_back_credit_bill(db, o.bill.bill_no, o.bill.vno);
                  }});
    add_measured({"sales/credit_bill_resave_10_lines", Floor::insert, 200,
                  [](Db& db, long) {
                      SaveSlot& s = saved_credit_bill(db);
                      s.outcome = billing::save_bill(db, credit_sales::credit_bill_member(), s.request);
                  },
                  [](Db& db, long) {
                      // Opened for modification as Modify opens it: the saved
                      // lines' drafts are the slot's lines.
                      SaveSlot& s = saved_credit_bill(db);
                      const billing::ClaimOutcome c =
                          billing::claim_saved_bill(db, credit_sales::credit_bill_member(), s.request.bill_no,
                                                    s.request.user_id, s.request.slot);
                      if (c.kind != billing::ClaimOutcome::claimed)
                          throw std::runtime_error("the saved credit bill could not be opened for modification");
                      s.request.line_codes.clear();
                      for (const billing::BillLine& l : c.bill.lines)
                          s.request.line_codes.push_back(l.code);
                  },
                  [](Db& db, long) { check_posted(db, saved_credit_bill(db).outcome); }});
    add_line_add_measure("sales/credit_bill_line_add", credit_sales::credit_bill_member());
    add_product_choice_measure("screen/creditbill_product_choice",
                               []() -> billing::SaleBillForm& { return credit_bill(); });
    auto fill_line = std::make_shared<long>(0);
    add_measured({"sales/debit_fill_line",
                  Floor::insert,
                  300,
                  [fill_line](Db& db, long i) {
                      const FillSource& f = fill_source(db);
                      const billing::LineWrite w = credit_sales::write_fill_line(
                          db, f.rows[size_t(i) % f.rows.size()], 1, 2, retry_limit_line_add);
                      if (!w.ok)
                          throw std::runtime_error("a fill line was refused");
                      *fill_line = w.code;
                  },
                  {},
                  [fill_line](Db& db, long) {
                      db.run_sql("delete from bills where code = ?", {qlonglong(*fill_line)});
                  }});
    add_measured({"sales/find_debit", Floor::select, 300, [](Db& db, long) {
                      if (credit_sales::find_debit_notes(db, supplier_with_notes(db), std::nullopt).size() !=
                          5)
                          throw std::runtime_error("the finder did not find the supplier's five notes");
                  }});
}

}  // namespace tarvo::bench
