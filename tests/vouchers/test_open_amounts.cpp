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

}  // namespace
}  // namespace tarvo::vouchers
