// The year the voucher tests work in (01/04/09 to 31/03/10), a customer
// (150, group 24) with credit bills as the credit bill posts them ("SR"
// day-book rows with `c_act`), and lines as the receipt screen makes them.
#pragma once

#include "support/print_values.h"
#include "support/test_db.h"
#include "vouchers/members.h"
#include "vouchers/voucher_lines.h"

#include <QDate>

namespace tarvo::vouchers::test {

constexpr long customer = 150;
constexpr long cash = 1;

inline Money rs(const char* amount)
{
    return Money::from_text(amount);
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

    AddOutcome add(const VoucherLine& l, long vno = 0, int next_serial = 1)
    {
        return add_voucher_line(db(), receipt_member(), vno, next_serial, l);
    }
};

}  // namespace tarvo::vouchers::test
