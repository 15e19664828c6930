// What the data file keeps for the voucher lines: a settlement never takes a
// bill below zero, and an open row written anew for a voucher counts the
// settlements made against that voucher once.
#include "vouchers_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

class OpenAmounts : public VoucherTest {
protected:
    void settle(long vno, long open_vno, const char* amount, long party = customer)
    {
        db().run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, cr_amt, ori_cr_amt, adj_no) "
            "values (?, 1, 'RV', ?, '17', ?, ?, ?)",
            {qlonglong(vno), qlonglong(party), rs(amount).to_variant(), rs(amount).to_variant(),
             qlonglong(open_vno)});
    }
    // A payment settling part of an advance the customer was given credit for.
    void pay_against(long vno, long open_vno, const char* amount)
    {
        db().run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, dr_amt, ori_dr_amt, adj_no) "
            "values (?, 1, 'PV', ?, 'ADVANCE', ?, ?, ?)",
            {qlonglong(vno), qlonglong(customer), rs(amount).to_variant(), rs(amount).to_variant(),
             qlonglong(open_vno)});
    }
};

TEST_F(OpenAmounts, SettlementAboveTheOpenAmountIsRefusedWithItsOwnState)
{
    credit_bill(500, "17", QDate(2009, 5, 1), "1000");
    settle(600, 500, "600");
    ASSERT_EQ(open_of(500), rs("400"));
    try {
        settle(601, 500, "500");
        ADD_FAILURE() << "a settlement of 500 against 400 open was written";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "TV001");
        EXPECT_FALSE(e.transient()) << "a refused settlement is no passing conflict";
    }
    EXPECT_EQ(open_of(500), rs("400"));
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = 601").toInt(), 0);
    // The whole balance may be settled; raising a settlement past it may not.
    settle(602, 500, "400");
    EXPECT_EQ(open_of(500), rs("0"));
    EXPECT_THROW(db().run_sql("update outstandings set cr_amt = 450, ori_cr_amt = 450 where vno = 602"),
                 DbError);
    EXPECT_EQ(open_of(500), rs("0"));
}

TEST_F(OpenAmounts, OneFunctionNamesTheRowASettlementLowers)
{
    // Two open rows share a voucher number (two advances of one voucher).
    add_account(151, "SREE STORES", 24);
    db().run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, cr_amt, ori_cr_amt) values "
        "(900, 'RV', 151, 'ADVANCE', 100, 100), (900, 'RV', 150, 'ADVANCE', 100, 100)");
    const long of_150 =
        db().scalar("select code from outstandings where vno = 900 and party_act = 150").toLongLong();
    EXPECT_EQ(db().scalar("select outstandings_open_row(900, 150)").toLongLong(), of_150);
    pay_against(901, 900, "40");
    EXPECT_EQ(Money::from_variant(
                  db().scalar("select cr_amt from outstandings where code = ?", {qlonglong(of_150)})),
              rs("60"));
}

TEST_F(OpenAmounts, AdvanceAddedAgainAfterItsDeletionKeepsWhatWasSettledAgainstIt)
{
    // Advance 1000 received on voucher 700, 400 of it paid back by a payment.
    ASSERT_EQ(add(line(Category::advance, "1000"), 0, 1).result, AddResult::added);
    const long v = db().scalar("select vno from daybok where v_type = 'RV'").toLongLong();
    pay_against(800, v, "400");
    ASSERT_EQ(open_of(v), rs("600"));
    // The receipt opened for modification: its line deleted and added again.
    ASSERT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::deleted);
    ASSERT_EQ(add(line(Category::advance, "1000"), v, 2).result, AddResult::added);
    EXPECT_EQ(open_of(v), rs("600"));
    EXPECT_EQ(Money::from_variant(db().scalar(
                  "select ori_cr_amt from outstandings where vno = ? and adj_no = 0", {qlonglong(v)})),
              rs("1000"));
}

TEST_F(OpenAmounts, SecondAdvanceOfAVoucherAddedAgainStartsInFullWhenTheFirstCarriesTheSettlement)
{
    ASSERT_EQ(add(line(Category::advance, "1000"), 0, 1).result, AddResult::added);
    const long v = db().scalar("select vno from daybok where v_type = 'RV'").toLongLong();
    ASSERT_EQ(add(line(Category::advance, "500"), v, 2).result, AddResult::added);
    pay_against(800, v, "400");  // lowers the first advance
    ASSERT_EQ(delete_voucher_line(db(), v, 2), DeleteResult::deleted);
    ASSERT_EQ(add(line(Category::advance, "500"), v, 3).result, AddResult::added);
    EXPECT_EQ(Money::from_variant(db().scalar(
                  "select sum(cr_amt) from outstandings where vno = ? and adj_no = 0", {qlonglong(v)})),
              rs("1100"));
}

// A payment handing back part of the customer's advance, by the payment
// screen's ADD against the advance's voucher.
class SettledAdvances : public OpenAmounts {
protected:
    long advance_voucher(std::initializer_list<const char*> amounts)
    {
        long v = 0;
        int serial = 1;
        for (const char* a : amounts) {
            const AddOutcome o = add(line(Category::advance, a), v, serial++);
            EXPECT_EQ(o.result, AddResult::added);
            v = o.vno;
        }
        return v;
    }
    long refund(long advance_vno, const char* amount)
    {
        VoucherLine l = pay(Category::against_ref, amount, advance_vno, "ADVANCE");
        l.account = customer;
        l.vdate = QDate(2009, 6, 2);
        const AddOutcome o = add(l, 0, 1, payment_member());
        EXPECT_EQ(o.result, AddResult::added);
        return o.vno;
    }
    Money open_total(long vno)
    {
        return Money::from_variant(db().scalar(
            "select coalesce(sum(cr_amt), 0) from outstandings where vno = ? and adj_no = 0", {qlonglong(vno)}));
    }
    // Every settlement names a row, as the checker and the data file ask.
    long dangling()
    {
        return db().scalar("select count(*) from outstandings where adj_no <> 0 "
                           "and outstandings_open_row(adj_no, party_act) is null")
            .toLongLong();
    }
};

// Advance 1000 refunded in full; its only line deleted and added again.
TEST_F(SettledAdvances, ARefundedAdvanceDeletedAndAddedAgainStaysRefunded)
{
    const long v = advance_voucher({"1000"});
    const long p = refund(v, "1000");
    ASSERT_EQ(open_total(v), rs("0"));

    ASSERT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::deleted);
    EXPECT_EQ(dangling(), 0) << "the refund still names a row";
    EXPECT_EQ(open_total(v), rs("0"));
    EXPECT_TRUE(voucher_holds_rows(db(), v)) << "the screen keeps the number for the line to come back";
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(v)}).toInt(), 0);

    ASSERT_EQ(add(line(Category::advance, "1000"), v, 2).result, AddResult::added);
    EXPECT_EQ(open_total(v), rs("0")) << "the advance comes back refunded";
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ? and adj_no = 0", {qlonglong(v)}).toInt(),
              1);
    EXPECT_FALSE(voucher_holds_rows(db(), v));

    // The refund deleted: the advance is open in full again, once.
    ASSERT_EQ(delete_voucher_line(db(), p, 1), DeleteResult::deleted);
    EXPECT_EQ(open_total(v), rs("1000"));
}

// Advances of 1000 and 500 on one voucher, 300 of them refunded (from the
// first); the first line deleted, then the refund: 500 stays open, not 800.
TEST_F(SettledAdvances, DeletingTheRefundAfterItsAdvanceLeavesTheOtherAdvanceAsItWas)
{
    const long v = advance_voucher({"1000", "500"});
    const long p = refund(v, "300");
    ASSERT_EQ(open_total(v), rs("1200"));

    ASSERT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::deleted);
    EXPECT_EQ(open_total(v), rs("500"));
    EXPECT_EQ(dangling(), 0);

    ASSERT_EQ(delete_voucher_line(db(), p, 1), DeleteResult::deleted);
    EXPECT_EQ(open_total(v), rs("500"));
    EXPECT_FALSE(voucher_holds_rows(db(), v)) << "nothing left to hold";
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(v)}).toInt(), 1);

    // The same with the first line added again before the refund goes: the
    // refund comes off the line that carries it, and goes back to it.
    const long w = advance_voucher({"1000", "500"});
    const long q = refund(w, "300");
    ASSERT_EQ(delete_voucher_line(db(), w, 1), DeleteResult::deleted);
    ASSERT_EQ(add(line(Category::advance, "1000"), w, 3).result, AddResult::added);
    EXPECT_EQ(open_total(w), rs("1200"));
    ASSERT_EQ(delete_voucher_line(db(), q, 1), DeleteResult::deleted);
    EXPECT_EQ(open_total(w), rs("1500"));
    EXPECT_EQ(db().scalar("select max(cr_amt - ori_cr_amt) from outstandings where vno = ? and adj_no = 0",
                          {qlonglong(w)})
                  .toInt(),
              0)
        << "no advance is open above its amount";
}

// What the data file refuses by itself, each by SQL as any writer would
// send it: the immediate checks at once, the deferred ones at commit.
TEST_F(OpenAmounts, TheBooksGuardThemselves)
{
    credit_bill(500, "17", QDate(2009, 5, 1), "1000");
    settle(600, 500, "600");
    struct Case {
        const char* what;
        const char* sql;
        const char* sqlstate;
    };
    const Case cases[] = {
        {"a negative amount",
         "insert into daybok (vno, vdate, v_type, recact, payact, amount) values (700, '2009-06-01', 'JV', 1, 150, -5)",
         "23514"},
        {"one account debited and credited",
         "insert into daybok (vno, vdate, v_type, recact, payact, amount) values (700, '2009-06-01', 'JV', 150, 150, 5)",
         "23514"},
        {"a voucher with a debit and no credit",
         "insert into daybok (vno, vdate, v_type, recact, payact, amount) values (700, '2009-06-01', 'JV', 150, 0, 5)",
         "TV006"},
        {"a settlement naming no open row",
         "insert into outstandings (vno, sl_no, v_type, party_act, cr_amt, ori_cr_amt, adj_no) "
         "values (701, 1, 'RV', 150, 5, 5, 4242)",
         "TV002"},
        {"the bill a receipt settles deleted",
         "delete from outstandings where vno = 500 and adj_no = 0", "TV002"},
        {"an open amount below zero", "update outstandings set dr_amt = -1 where vno = 500 and adj_no = 0",
         "TV005"},
        {"an open amount above the bill", "update outstandings set dr_amt = 1001 where vno = 500 and adj_no = 0",
         "TV005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().begin();
        QString state;
        try {
            db().run_sql(c.sql);
            db().commit();
        } catch (const DbError& e) {
            state = e.sqlstate();
            db().rollback();
        }
        EXPECT_EQ(state, c.sqlstate);
    }
    EXPECT_EQ(open_of(500), rs("400"));
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = 700").toInt(), 0);
    // A voucher that balances, written row by row, passes.
    db().run_sql("insert into daybok (vno, vdate, v_type, recact, payact, amount) values "
                 "(702, '2009-06-01', 'JV', 150, 1, 0), (702, '2009-06-01', 'JV', 1, 150, 12.50)");
}

}  // namespace
}  // namespace tarvo::vouchers
