// The year the voucher tests work in (01/04/09 to 31/03/10), a customer
// (150, group 24) with credit bills as the credit bill posts them ("SR"
// day-book rows with `c_act`), a supplier's bills as purchases open them,
// and lines as the receipt and payment screens make them.
#pragma once

#include "support/focus.h"
#include "support/print_values.h"
#include "support/sessions.h"
#include "support/test_db.h"
#include "vouchers/members.h"
#include "vouchers/voucher_lines.h"
#include "support/wait.h"

#include <QApplication>
#include <QDate>
#include <QTest>
#include <QThread>
#include <memory>
#include <atomic>
#include <thread>
#include <utility>

namespace tarvo::vouchers::test {

constexpr long customer = 150;
constexpr long cash = 1;
constexpr long supplier = 160;

inline Money rs(const char* amount)
{
    return Money::from_text(amount);
}

// A key for the widget that should have the focus, sent once it has it (a
// focus that never comes fails the test; see support/focus.h).
inline void press(QWidget* w, Qt::Key k)
{
    tarvo::test::key_to(w, k);
}

// A voucher screen shown and active on its own, kept by the test.
template <class Form>
std::unique_ptr<Form> open_voucher_screen(SharedState& state)
{
    auto f = std::make_unique<Form>(state);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get(), tarvo::test::state_wait_ms));
    return f;
}

class VoucherTest : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        db().run_sql("update super set dt1 = '2009-04-01', dt2 = '2010-03-31'");
        state.fin_yr_start = QDate(2009, 4, 1);
        state.fin_yr_end = QDate(2010, 3, 31);
        add_account(customer, "RAVI MEDICALS", 24);
    }

    void add_account(long code, const QString& name, long group, const QString& opbal = "0")
    {
        db().run_sql("insert into ledger_acts (code, name, type, opbal) values (?, ?, ?, ?)",
                     {qlonglong(code), name, qlonglong(group), opbal});
    }

    // A credit bill of `amount` as the credit bill posts it: its sale row
    // debits the customer; the data file opens its receivable.
    void credit_bill(long vno, const QString& bill_no, const QDate& d, const char* amount,
                     long party = customer)
    {
        db().run_sql(
            "insert into daybok (vno, vdate, recact, payact, amount, v_type, bill_no, c_act) "
            "values (?, ?, ?, 2, ?, 'SR', ?, ?)",
            {qlonglong(vno), d, qlonglong(party), rs(amount).to_variant(), bill_no, qlonglong(party)});
    }

    // A supplier bill as the purchase opens it: its open credit row with
    // `ori_cr_amt` alone (the data file opens `cr_amt`).
    void purchase(long vno, const QString& bill_no, const QDate& due, const char* amount)
    {
        db().run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, ori_cr_amt) "
            "values (?, 1, 'PR', ?, ?, '2009-04-10', ?, ?)",
            {qlonglong(vno), qlonglong(supplier), bill_no, due, rs(amount).to_variant()});
    }

    // What the open row of voucher `vno` has open (either side).
    Money open_of(long vno)
    {
        return Money::from_variant(db().scalar(
            "select dr_amt + cr_amt from outstandings where vno = ? and adj_no = 0 order by code limit 1",
            {qlonglong(vno)}));
    }

    long counter() { return db().scalar("select vno from sequences").toLongLong(); }

    // A receipt line of customer 150 into cash on 01/06/09.
    static VoucherLine line(Category c, const char* amount, long bill_vno = 0, const QString& bill_text = {})
    {
        VoucherLine l;
        l.vdate = QDate(2009, 6, 1);
        l.account = customer;
        l.cash = cash;
        l.account_credited = true;
        l.category = c;
        l.bill_vno = bill_vno;
        l.bill_text = bill_text.isEmpty() ? receipt_member().categories.value(int(c)) : bill_text;
        l.amount = rs(amount);
        return l;
    }

    // A payment line to supplier 160 out of cash on 01/05/09.
    static VoucherLine pay(Category c, const char* amount, long bill_vno = 0, const QString& bill_text = {})
    {
        VoucherLine l = line(c, amount, bill_vno, bill_text);
        l.vdate = QDate(2009, 5, 1);
        l.account = supplier;
        l.account_credited = false;
        l.bill_text = bill_text.isEmpty() ? payment_member().categories.value(int(c)) : bill_text;
        return l;
    }

    AddOutcome add(const VoucherLine& l, long vno = 0, int next_serial = 1,
                   const VoucherMember& m = receipt_member())
    {
        return add_voucher_line(db(), m, vno, next_serial, l);
    }

    // Two workstations at the same moment: runs `a` and `b` of member `m` on
    // their own connections while `holder` keeps what both need, releases it
    // once both wait for it, and returns both outcomes.
    std::pair<AddOutcome, AddOutcome> race(Db& holder, const VoucherLine& a, const VoucherLine& b, long vno = 0,
                                           const VoucherMember& m = receipt_member())
    {
        const ConnParams params = file.params();
        AddOutcome out_a, out_b;
        const auto add = [&](AddOutcome& out, const VoucherLine& l) {
            return [&](Db& own) { out = add_voucher_line(own, m, vno, vno ? 2 : 1, l); };
        };
        // Both wait for what the holder holds (the second queued behind the
        // first for the same row, at most), never only for the first.
        EXPECT_TRUE(tarvo::test::run_steps(db(),
                                           {tarvo::test::beside("holder", holder),
                                            tarvo::test::racing("a", params), tarvo::test::racing("b", params)},
                                           {
                                               {"a", add(out_a, a), tarvo::test::blocks("holder")},
                                               {"b", add(out_b, b), tarvo::test::blocks("holder")},
                                               {"a", tarvo::test::StillBlocked{"holder"}},
                                               {"holder", "commit"},
                                           }))
            << "the two workstations never waited together";
        if (holder.in_transaction())
            holder.commit();
        return {out_a, out_b};
    }
};

}  // namespace tarvo::vouchers::test
