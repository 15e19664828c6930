// The receipt screen against a year of credit bills: a customer's open
// bills listed when "AGAINST REF" is left, one settling line's ADD, and
// AUTO ADJUST over the customer's 20 open bills (20 line transactions).
// The payment of a supplier's 20 oldest purchase bills, a line each. The
// lines a call writes are deleted after it, untimed, so the bills are open
// again for the next call.
//
// The contra screen's views of the account the generated receipts post to
// (cash, 1): the day view that leaving the credited account fills, and the
// month views, each with its work table `ledger_prt` written and the grid
// drawn. The voucher list's SHOW of a month, every type, to the drawn grid.
#include "bench_suites.h"
#include "measure.h"
#include "screen_kit/click_label.h"
#include "vouchers/forms/contra.h"
#include "vouchers/forms/vouch_list.h"
#include "vouchers/voucher_lines.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <memory>
#include <stdexcept>

namespace tarvo::bench {

namespace {

using namespace tarvo::vouchers;

constexpr int adjusted_bills = 20;

// The customers in turn; each holds the newer half of its credit bills open.
long customer(long i)
{
    const gen::Summary& s = env().summary;
    return s.first_customer + i % s.customers;
}

QDate voucher_date()
{
    return env().summary.last_purchase_day;
}

std::vector<OpenBill> open_bills(Db& db, long party)
{
    return list_open_bills(db, receipt_member(), true, party, voucher_date());
}

VoucherLine receipt_line(long party)
{
    VoucherLine l;
    l.vdate = voucher_date();
    l.account = party;
    l.cash = 1;
    l.account_credited = true;
    l.category = Category::against_ref;
    return l;
}

void take_back(Db& db, long vno, int lines)
{
    for (int sl = 1; sl <= lines; ++sl)
        if (delete_voucher_line(db, vno, sl) != DeleteResult::deleted)
            throw std::runtime_error("line " + std::to_string(sl) + " of voucher " + std::to_string(vno) +
                                     " could not be deleted");
}

// The suppliers in turn; each holds about 40 purchase bills, most due by the
// last purchase day.
long supplier(long i)
{
    const gen::Summary& s = env().summary;
    return s.first_supplier + i % s.suppliers;
}

// A screen of a workstation of its own, its year the generated one, shown
// offscreen as the active window.
template <class Form>
struct YearScreen {
    Workstation desk;
    std::unique_ptr<Form> form;

    template <class Make>
    YearScreen(const std::string& what, Make make)
    {
        desk.state.fin_yr_start = env().summary.dt1;
        desk.state.fin_yr_end = env().summary.dt2;
        form.reset(make(desk.state));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1366, 690);
        show_active(form.get(), what);
    }
};

// The contra screen with cash chosen as the credited account.
struct ContraScreen : YearScreen<Contra> {
    ContraScreen() : YearScreen("the contra screen", [](SharedState& s) { return new Contra(s); })
    {
        form->combo_accounts->setCurrentIndex(
            form->combo_accounts->findData(QVariant::fromValue<qlonglong>(1)));
        QApplication::processEvents();
    }
};

Contra& contra_screen()
{
    return *kept_until_tear_down<ContraScreen>().form;
}

// The voucher list, every entry shown.
struct VoucherListScreen : YearScreen<vouch_list> {
    VoucherListScreen()
        : YearScreen("the voucher list",
                     [](SharedState& s) { return new vouch_list(s, VoucherScreenOpener{}); })
    {
        form->Option1->click();
        QApplication::processEvents();
    }
};

// The days of the year in turn, up to the last purchase day.
QDate day_of(long i)
{
    const gen::Summary& s = env().summary;
    const long days = s.dt1.daysTo(s.last_purchase_day) + 1;
    return s.dt1.addDays(i % days);
}

}  // namespace

void register_vouchers()
{
    static std::vector<OpenBill> bills;
    static long written_vno = 0;

    add_measured({"vouchers/open_bills", Floor::select, 500, [](Db& db, long i) {
                      if (open_bills(db, customer(i)).size() < adjusted_bills)
                          throw std::runtime_error("a customer without his open credit bills");
                  }});
    add_measured({"vouchers/receipt_line_add", Floor::insert, 500,
                  [](Db& db, long i) {
                      VoucherLine l = receipt_line(customer(i));
                      l.bill_vno = bills.front().vno;
                      l.bill_text = bills.front().bill_no;
                      l.amount = bills.front().open;
                      const AddOutcome out = add_voucher_line(db, receipt_member(), 0, 1, l);
                      if (out.result != AddResult::added)
                          throw std::runtime_error("ADD refused: " + out.prompt.toStdString());
                      written_vno = out.vno;
                  },
                  [](Db& db, long i) { bills = open_bills(db, customer(i)); },
                  [](Db& db, long) { take_back(db, written_vno, 1); }});
    add_measured({"vouchers/receipt_20_settlements", Floor::insert, 100,
                  [](Db& db, long i) {
                      Money amount;
                      for (const OpenBill& b : bills) amount += b.open;
                      const AutoAdjustOutcome out =
                          auto_adjust(db, receipt_member(), 0, 0, receipt_line(customer(i)), bills, amount);
                      if (out.failed || out.lines.size() != adjusted_bills)
                          throw std::runtime_error("AUTO ADJUST wrote " + std::to_string(out.lines.size()) +
                                                   " lines");
                      written_vno = out.vno;
                  },
                  [](Db& db, long i) {
                      bills = open_bills(db, customer(i));
                      bills.resize(adjusted_bills);
                  },
                  [](Db& db, long) { take_back(db, written_vno, adjusted_bills); }});
    add_measured({"vouchers/payment_20_settlements", Floor::insert, 100,
                  [](Db& db, long i) {
                      long vno = 0;
                      for (int n = 0; n < adjusted_bills; ++n) {
                          VoucherLine l;
                          l.vdate = voucher_date();
                          l.account = supplier(i);
                          l.cash = 1;
                          l.account_credited = false;
                          l.category = Category::against_ref;
                          l.bill_vno = bills[n].vno;
                          l.bill_text = bills[n].bill_no;
                          l.amount = bills[n].open;
                          const AddOutcome out = add_voucher_line(db, payment_member(), vno, n + 1, l);
                          if (out.result != AddResult::added)
                              throw std::runtime_error("payment ADD refused: " + out.prompt.toStdString());
                          vno = out.vno;
                      }
                      written_vno = vno;
                  },
                  [](Db& db, long i) {
                      bills = list_open_bills(db, payment_member(), false, supplier(i), voucher_date());
                      if (bills.size() < adjusted_bills)
                          throw std::runtime_error("a supplier without 20 bills due");
                      bills.resize(adjusted_bills);
                  },
                  [](Db& db, long) { take_back(db, written_vno, adjusted_bills); }});
    add_measured({"vouchers/contra_day_view", Floor::select, 300,
                  [](Db&, long) {
                      Contra& f = contra_screen();
                      f.line_entry().combo_cash->setFocus();
                      QApplication::processEvents();
                      if (f.ledger().g2->rowCount() < 2)
                          throw std::runtime_error("leaving the credited account showed no day");
                  },
                  [](Db&, long i) {
                      Contra& f = contra_screen();
                      f.tex->setText(day_of(i).toString("dd/MM/yy"));
                      f.combo_accounts->setFocus();
                      QApplication::processEvents();
                  }});
    add_measured({"vouchers/contra_month_view", Floor::select, 120, [](Db&, long i) {
                      Contra& f = contra_screen();
                      f.ledger().Label18[size_t(i % 12) + 1]->click();
                      QApplication::processEvents();
                      if (f.ledger().g2->rowCount() < 3)
                          throw std::runtime_error("the month view showed nothing");
                  }});
    add_measured({"vouchers/voucher_list_month", Floor::select, 60,
                  [](Db&, long) {
                      vouch_list& f = *kept_until_tear_down<VoucherListScreen>().form;
                      f.Command1_Click();
                      QApplication::processEvents();
                      if (f.rows.empty())
                          throw std::runtime_error("the month listed no voucher");
                  },
                  [](Db&, long i) {
                      // The months of the year in turn, up to the last purchase day.
                      vouch_list& f = *kept_until_tear_down<VoucherListScreen>().form;
                      const gen::Summary& s = env().summary;
                      const int months = int((s.last_purchase_day.year() - s.dt1.year()) * 12 +
                                             s.last_purchase_day.month() - s.dt1.month() + 1);
                      const QDate first = s.dt1.addMonths(int(i % months));
                      f.tex1->setText(first.toString("dd/MM/yy"));
                      f.tex2->setText(std::min(first.addMonths(1).addDays(-1), s.dt2).toString("dd/MM/yy"));
                  }});
}

}  // namespace tarvo::bench
