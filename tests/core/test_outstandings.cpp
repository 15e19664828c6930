#include "core/datafile.h"
#include "startup/user_roles.h"
#include "support/test_db.h"

#include <QThread>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class OutstandingsTest : public DataFileTest {
protected:
    // Open amount of the open row of voucher `vno` (its receivable or payable side).
    double open_amount(int vno)
    {
        return db()
            .scalar("select dr_amt + cr_amt from outstandings where vno = ? and adj_no = 0", {vno})
            .toDouble();
    }
    void open_bill(int vno, int party, const char* side, double amount)
    {
        // A voucher writes the open amount and the initial amount alike.
        db().run_sql(QString("insert into outstandings (vno, v_type, party_act, bill_no, %1_amt, ori_%1_amt) "
                             "values (?, 'SR', ?, '17', ?, ?)")
                         .arg(side),
                     {vno, party, amount, amount});
    }
    void settle(int vno, int sl_no, int open_vno, int party, const char* side, double amount)
    {
        db().run_sql(QString("insert into outstandings (vno, sl_no, v_type, party_act, bill_no, %1_amt, "
                             "ori_%1_amt, adj_no) values (?, ?, 'RV', ?, '17', ?, ?, ?)")
                         .arg(side),
                     {vno, sl_no, party, amount, amount, open_vno});
    }
    void credit_bill_row(int vno, int customer, int payact, double amount)
    {
        db().run_sql(
            "insert into daybok (vno, vdate, recact, payact, amount, v_type, bill_no, c_act) "
            "values (?, '2009-04-02', ?, ?, ?, 'SR', '17', ?)",
            {vno, customer, payact, amount, customer});
    }
};

struct Side {
    const char* open;    // column of the open amount
    const char* settle;  // column a settlement writes
};

void PrintTo(const Side& s, std::ostream* os)
{
    *os << s.open << " open, settled by " << s.settle;
}

class SettlementSides : public OutstandingsTest, public ::testing::WithParamInterface<Side> {};

}  // namespace

TEST_P(SettlementSides, SettlementLowersRestoresAndAdjustsTheOpenAmount)
{
    const Side side = GetParam();
    open_bill(500, 201, side.open, 1000);
    settle(600, 1, 500, 201, side.settle, 600);
    EXPECT_DOUBLE_EQ(open_amount(500), 400);
    db().run_sql(
        QString("update outstandings set %1_amt = 700, ori_%1_amt = 700 where vno = 600").arg(side.settle));
    EXPECT_DOUBLE_EQ(open_amount(500), 300);
    db().run_sql("delete from outstandings where vno = 600");
    EXPECT_DOUBLE_EQ(open_amount(500), 1000);
    // Settled in full: no longer open.
    settle(601, 1, 500, 201, side.settle, 1000);
    EXPECT_DOUBLE_EQ(open_amount(500), 0);
    // The settlement rows themselves keep what was written.
    EXPECT_DOUBLE_EQ(
        db().scalar(QString("select %1_amt from outstandings where vno = 601").arg(side.settle)).toDouble(),
        1000);
}

INSTANTIATE_TEST_SUITE_P(Sides, SettlementSides,
                         ::testing::Values(Side{"dr", "cr"},   // a receipt against a receivable
                                           Side{"cr", "dr"}),  // a payment against a payable
                         [](const auto& info) { return std::string(info.param.open) + "_open"; });

TEST_F(OutstandingsTest, PurchaseRowWrittenWithItsInitialAmountOnlyIsOpenAndFollowsItsRewrite)
{
    db().run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, ori_cr_amt) "
        "values (700, 'PR', 301, 'P-9', 500)");
    EXPECT_DOUBLE_EQ(open_amount(700), 500);
    EXPECT_EQ(db().scalar("select count(*) from outstandings where cr_amt>0 and adj_no=0").toInt(), 1);

    settle(800, 1, 700, 301, "dr", 200);
    EXPECT_DOUBLE_EQ(open_amount(700), 300);
    // The purchase saved again with a new amount keeps the payment.
    db().run_sql("update outstandings set ori_cr_amt = 450 where vno = 700 and adj_no = 0");
    EXPECT_DOUBLE_EQ(open_amount(700), 250);
    // Or rewritten by delete and insert, in one transaction: the payment
    // must name a row when it commits.
    db().begin();
    db().run_sql("delete from outstandings where vno = 700 and adj_no = 0");
    db().run_sql(
        "insert into outstandings (vno, v_type, party_act, bill_no, ori_cr_amt) "
        "values (700, 'PR', 301, 'P-9', 480)");
    db().commit();
    EXPECT_DOUBLE_EQ(open_amount(700), 280);
    // Deleted for good, it is refused at commit.
    db().begin();
    db().run_sql("delete from outstandings where vno = 700 and adj_no = 0");
    try {
        db().commit();
        ADD_FAILURE() << "a payment was left naming no bill";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "TV002");
        db().rollback();
    }
    EXPECT_DOUBLE_EQ(open_amount(700), 280);
}

TEST_F(OutstandingsTest, SettlementOfOneOfTwoOpenRowsSharingAVoucherNumberLowersTheSamePartysFirstRow)
{
    open_bill(900, 401, "cr", 100);  // two advances of one voucher
    open_bill(900, 402, "cr", 100);
    settle(901, 1, 900, 402, "dr", 40);
    EXPECT_DOUBLE_EQ(
        db().scalar("select cr_amt from outstandings where vno = 900 and party_act = 401").toDouble(), 100);
    EXPECT_DOUBLE_EQ(
        db().scalar("select cr_amt from outstandings where vno = 900 and party_act = 402").toDouble(), 60);
}

TEST_F(OutstandingsTest, CreditBillReceivableIsDerivedFromItsDayBookRows)
{
    credit_bill_row(1000, 205, 2, 100.00);  // net sale
    credit_bill_row(1000, 205, 12, 4.00);   // its VAT
    const auto r = db().rows(
        "select v_type, party_act, bill_no, bill_dt, dr_amt, ori_dr_amt, adj_no, sl_no "
        "from outstandings where vno = 1000");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value("v_type").toString(), "SR");
    EXPECT_EQ(r[0].value("party_act").toInt(), 205);
    EXPECT_EQ(r[0].value("bill_no").toString(), "17");
    EXPECT_EQ(r[0].value("bill_dt").toDate(), QDate(2009, 4, 2));
    EXPECT_DOUBLE_EQ(r[0].value("dr_amt").toDouble(), 104);
    EXPECT_DOUBLE_EQ(r[0].value("ori_dr_amt").toDouble(), 104);
    EXPECT_EQ(r[0].value("adj_no").toInt(), 0);

    // A receipt settles part of it.
    settle(1001, 1, 1000, 205, "cr", 50);
    EXPECT_DOUBLE_EQ(open_amount(1000), 54);
    // The bill modified: its rows are deleted and written again in one
    // transaction; meanwhile its row stays for the receipt, and the receipt
    // stays counted.
    db().begin();
    db().run_sql("delete from daybok where vno = 1000");
    EXPECT_DOUBLE_EQ(open_amount(1000), -50);
    credit_bill_row(1000, 205, 2, 80.00);
    db().commit();
    EXPECT_DOUBLE_EQ(open_amount(1000), 30);
    db().run_sql("update daybok set amount = 90 where vno = 1000");
    EXPECT_DOUBLE_EQ(open_amount(1000), 40);
    // Lowered below the receipt, or moved to another customer, it is refused.
    struct Refused {
        const char* sql;
        const char* sqlstate;
    };
    for (const Refused& r : {Refused{"update daybok set amount = 49.99 where vno = 1000", "TV005"},
                             Refused{"delete from daybok where vno = 1000", "TV005"},
                             Refused{"update daybok set recact = 206, c_act = 206 where vno = 1000", "TV003"}}) {
        SCOPED_TRACE(r.sql);
        QString state;
        try {
            db().run_sql(r.sql);
        } catch (const DbError& e) {
            state = e.sqlstate();
        }
        EXPECT_EQ(state, r.sqlstate);
    }
    EXPECT_EQ(db().scalar("select party_act from outstandings where vno = 1000 and adj_no = 0").toInt(), 205);
    EXPECT_DOUBLE_EQ(open_amount(1000), 40);
    // Deleting the receipt line puts the amount back.
    db().run_sql("delete from outstandings where vno = 1001");
    EXPECT_DOUBLE_EQ(open_amount(1000), 90);
    // Without a receipt the bill moves to another customer whole.
    db().run_sql("update daybok set recact = 206, c_act = 206 where vno = 1000");
    EXPECT_EQ(db().scalar("select party_act from outstandings where vno = 1000 and adj_no = 0").toInt(), 206);
    EXPECT_DOUBLE_EQ(open_amount(1000), 90);

    // A day's cash sales (c_act 0) are no receivable.
    db().run_sql(
        "insert into daybok (vno, recact, payact, amount, v_type, p_act) values (1100, 1, 2, 500, 'SR', 99)");
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = 1100").toInt(), 0);
}

TEST_F(OutstandingsTest, SwitchedOffTriggersStoreRowsExactlyAsWritten)
{
    open_bill(500, 201, "dr", 1000);
    db().run_sql("alter table outstandings disable trigger all");
    settle(600, 1, 500, 201, "cr", 600);
    db().run_sql(
        "insert into outstandings (vno, v_type, party_act, ori_cr_amt) values (700, 'PR', 301, 500)");
    db().run_sql("alter table outstandings enable trigger all");
    EXPECT_DOUBLE_EQ(open_amount(500), 1000);
    EXPECT_DOUBLE_EQ(open_amount(700), 0);
}

TEST_F(OutstandingsTest, DayBookRowCarriesTheWritingUser)
{
    // The connected role is a program user's: his number is written.
    secure_data_file(harness_server(), db().params().database);
    db().run_sql("insert into users (userid, user1, password) values (7, 'clerk', '')");
    db().run_sql("insert into user_verifiers (userid, verifier) values (7, ?)", {make_verifier("pw")});
    sync_user_roles(db());
    ConnParams clerk = file.params();
    clerk.user = db().scalar("select tarvo_user_role(7)").toString();
    clerk.password = "pw";
    Db::open(clerk).run_sql(
        "insert into daybok (vno, v_type, recact, payact, amount, userid) values (1, 'JV', 1, 2, 5, 0)");
    EXPECT_EQ(db().scalar("select userid from daybok where vno = 1").toInt(), 7);
    // The superuser, who is no program user, keeps the value given.
    db().run_sql(
        "insert into daybok (vno, v_type, recact, payact, amount, userid) values (2, 'JV', 1, 2, 5, 3)");
    EXPECT_EQ(db().scalar("select userid from daybok where vno = 2").toInt(), 3);
}

TEST_F(OutstandingsTest, TwoWorkstationsSettlingOneBillAtOnceBothCount)
{
    open_bill(500, 201, "dr", 1000);
    Db first = file.open_another();
    first.begin();
    first.run_sql(
        "insert into outstandings (vno, sl_no, v_type, party_act, cr_amt, ori_cr_amt, adj_no) "
        "values (600, 1, 'RV', 201, 100, 100, 500)");
    const SecondWorkstation second = run_behind_first(file.params(), db(), first,
        "insert into outstandings (vno, sl_no, v_type, party_act, cr_amt, ori_cr_amt, adj_no) "
        "values (601, 1, 'RV', 201, 200, 200, 500)");
    EXPECT_TRUE(second.waited) << "the second workstation never waited for the first";
    EXPECT_TRUE(second.ran) << (second.sqlstate + " " + second.message).toStdString();
    EXPECT_DOUBLE_EQ(open_amount(500), 700);
}
