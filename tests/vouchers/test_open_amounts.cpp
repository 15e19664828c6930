// What the data file keeps for the voucher lines: a settlement never takes a
// bill below zero, and an open row written anew for a voucher counts the
// settlements made against that voucher once.
#include "data_check/data_file_check.h"
#include "vouchers_fixture.h"

#include <gtest/gtest.h>
#include <thread>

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

// Advance 1000 received, 400 of it paid back against it: Del of the
// receipt's line is refused and changes nothing.
TEST_F(OpenAmounts, AnAdvanceSettledAgainstIsNotDeleted)
{
    ASSERT_EQ(add(line(Category::advance, "1000"), 0, 1).result, AddResult::added);
    const long v = db().scalar("select vno from daybok where v_type = 'RV'").toLongLong();
    pay_against(800, v, "400");
    ASSERT_EQ(open_of(v), rs("600"));
    EXPECT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::referenced);
    EXPECT_EQ(open_of(v), rs("600"));
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(v)}).toInt(), 1);
}

// Advance 1000; another workstation pays 400 of it back and commits while
// the Del of the receipt's line waits for the advance's row: the Del sees
// the refund and is refused, as it is when the refund came first.
TEST_F(OpenAmounts, AnAdvanceSettledWhileItsDelWaitsIsNotDeleted)
{
    ASSERT_EQ(add(line(Category::advance, "1000"), 0, 1).result, AddResult::added);
    const long v = db().scalar("select vno from daybok where v_type = 'RV'").toLongLong();
    Db refunding = file.open_another();
    refunding.begin();
    refunding.run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, dr_amt, ori_dr_amt, adj_no) "
        "values (800, 1, 'PV', ?, 'ADVANCE', 400, 400, ?)",
        {qlonglong(customer), qlonglong(v)});
    DeleteResult result = DeleteResult::failed;
    const ConnParams params = file.params();
    std::thread deleting([&] {
        Db mine = Db::open(params);
        result = delete_voucher_line(mine, v, 1);
        mine.close();
    });
    EXPECT_TRUE(tarvo::test::wait_until_blocked_by(db(), refunding.backend_pid()));
    refunding.commit();
    deleting.join();
    EXPECT_EQ(result, DeleteResult::referenced);
    EXPECT_EQ(open_of(v), rs("600"));
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(v)}).toInt(), 1);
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

// Advance 1000 refunded in full: its line is not deleted while the refund
// stands; once the refund is deleted it is, and the voucher's number goes.
TEST_F(SettledAdvances, ARefundedAdvanceIsDeletedOnlyAfterItsRefund)
{
    const long v = advance_voucher({"1000"});
    const long p = refund(v, "1000");
    ASSERT_EQ(open_total(v), rs("0"));

    EXPECT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::referenced);
    EXPECT_EQ(dangling(), 0);
    EXPECT_EQ(open_total(v), rs("0"));
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(v)}).toInt(), 1);

    ASSERT_EQ(delete_voucher_line(db(), p, 1), DeleteResult::deleted);
    EXPECT_EQ(open_total(v), rs("1000"));
    ASSERT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::deleted);
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(v)}).toInt(), 0);
    EXPECT_FALSE(voucher_holds_rows(db(), v));
}

// Advances of 1000 and 500 on one voucher, 300 of them refunded (from the
// first): the first line stays, the second, which nothing settles, goes.
TEST_F(SettledAdvances, OnlyTheAdvanceSettledAgainstStays)
{
    const long v = advance_voucher({"1000", "500"});
    refund(v, "300");
    ASSERT_EQ(open_total(v), rs("1200"));
    EXPECT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::referenced);
    ASSERT_EQ(delete_voucher_line(db(), v, 2), DeleteResult::deleted);
    EXPECT_EQ(open_total(v), rs("700"));
    EXPECT_EQ(dangling(), 0);
}

// Advance, refund, Del of the advance's line, then ADD for the same party
// with the same amount, a smaller, a larger, for another party, or nothing
// (the screen closed): after each the Del was refused, and every party's
// ledger (opening included) equals his open items, as the checker, run
// whole, finds.
TEST_F(SettledAdvances, NoSequenceOfDelAndAddPartsALedgerFromItsOpenItems)
{
    add_account(151, "O'BRIEN STORES", 24, "0");
    db().run_sql("update ledger_acts set opbal = 100000 where code = ?", {qlonglong(customer)});
    struct Case {
        const char* what;
        const char* amount;  // null: nothing added
        long party;
    };
    const Case cases[] = {{"same party, same amount", "1000", customer},
                          {"same party, smaller", "600", customer},
                          {"same party, larger", "1500.75", customer},
                          {"another party", "1000", 151},
                          {"nothing added", nullptr, customer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long v = advance_voucher({"1000"});
        refund(v, "1000");
        EXPECT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::referenced);
        if (c.amount) {
            VoucherLine again = line(Category::advance, c.amount);
            again.account = c.party;
            ASSERT_EQ(add(again, v, 2).result, AddResult::added);
        }
        for (const QVariantMap& r : db().rows(
                 "select a.code, coalesce(a.opbal, 0) + coalesce((select sum(case when d.recact = a.code then "
                 "d.amount else -d.amount end) from daybok d where d.recact = a.code or d.payact = a.code), 0) "
                 "as ledger, coalesce((select sum(o.dr_amt - o.cr_amt) from outstandings o where o.adj_no = 0 "
                 "and o.party_act = a.code), 0) as items from ledger_acts a where a.code in (150, 151)"))
            EXPECT_EQ(Money::from_variant(r["ledger"]) - Money::whole(r["code"].toLongLong() == customer ? 100000 : 0),
                      Money::from_variant(r["items"]))
                << "party " << r["code"].toString().toStdString();
        const std::vector<check::Problem> problems = check::check_data_file(db());
        EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    }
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
