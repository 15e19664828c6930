// The receipt screen against a year of credit bills: a customer's open
// bills listed when "AGAINST REF" is left, one settling line's ADD, and
// AUTO ADJUST over the customer's 20 open bills (20 line transactions).
// The lines a call writes are deleted after it, untimed, so the bills are
// open again for the next call.
#include "bench_suites.h"
#include "measure.h"
#include "vouchers/voucher_lines.h"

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
            throw std::runtime_error("line " + std::to_string(sl) + " of receipt " + std::to_string(vno) +
                                     " could not be deleted");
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
}

}  // namespace tarvo::bench
