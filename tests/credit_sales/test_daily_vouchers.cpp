// The daily cash-sales and customer-return vouchers: the day's sums by VAT
// class, a second run replacing the first, the accounted-only view, a return
// taken with a credit bill, and two workstations at once.
#include "credit_sales/daily_vouchers.h"

#include "billing/figures.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using billing::as_long;

const QDate voucher_day(2025, 6, 15);

class DailyVouchers : public tarvo::test::DataFileTest {
protected:
    DailyVouchers()
    {
        // Batch 900 accounted, 901 not.
        db().run_sql("insert into inventory (code, un_act) values (900, 0), (901, 1)");
        cash_line(101, "105.00", "5", "5.00", "0");
        cash_line(101, "15.00", "0", "0", "0");
        cash_line(102, "28.35", "5", "1.35", "0");
        cash_line(102, "101.25", "12.5", "0", "11.25", 901);
        return_line(7, "18.90", "5", "0.90");
        // A credit bill posted by its own save.
        db().run_sql(
            "insert into daybok (vno, vdate, recact, payact, amount, v_type, bill_no, c_act) "
            "values (40, ?, 501, 2, 50.00, 'SR', '3', 501)",
            {voucher_day});
        db().run_sql("update sequences set vno = 60");
    }

    void cash_line(long cash_no, const char* amt, const char* rate, const char* v4, const char* v12,
                   long batch = 900)
    {
        db().run_sql(
            "insert into bills (code, cash_no, op, inv_date, row_amt, tax_rate, vat4_amt, vat12_amt, invt_ref) "
            "values ((select coalesce(max(code), 0) + 1 from bills), ?, 2, ?, ?::numeric, ?::numeric, "
            "?::numeric, ?::numeric, ?)",
            {qlonglong(cash_no), voucher_day, amt, rate, v4, v12, qlonglong(batch)});
    }
    void return_line(long cr_note, const char* amt, const char* rate, const char* v4, long bills_code = 0)
    {
        db().run_sql(
            "insert into inventory (code, cr_note_no, vdate, row_amt, tax_rate, vat4_amt, bills_code) "
            "values ((select max(code) + 1 from inventory), ?, ?, ?::numeric, ?::numeric, ?::numeric, ?)",
            {qlonglong(cr_note), voucher_day, amt, rate, v4, qlonglong(bills_code)});
    }

    // "vno recact payact amount bill_no pur_bill_no marker" per automatic row.
    QStringList rows(const QString& v_type)
    {
        QStringList out;
        for (const QVariantMap& r : db().rows(
                 "select vno, recact, payact, amount, bill_no, pur_bill_no, p_act + cn_act as mark from daybok "
                 "where v_type = ? and c_act = 0 order by vno, code",
                 {v_type}))
            out << QStringList{r.value("vno").toString(), r.value("recact").toString(),
                               r.value("payact").toString(), Money::from_variant(r.value("amount")).fmt2(),
                               r.value("bill_no").toString(), r.value("pur_bill_no").toString(),
                               r.value("mark").toString()}
                       .join(' ');
        return out;
    }
    long next_vno() { return as_long(db().scalar("select vno from sequences")); }
};

TEST_F(DailyVouchers, DaySalesAndReturnsPostByClassAndARerunReplacesThem)
{
    ASSERT_TRUE(create_day_vouchers(db(), voucher_day, voucher_day, false).ok);
    const QStringList sales{"60 1 2 127.00 101 102 99", "60 1 12 6.35 101 102 99", "60 1 3 90.00 101 102 99",
                            "60 1 13 11.25 101 102 99", "60 1 4 15.00 101 102 99"};
    EXPECT_EQ(rows("SR"), sales);
    EXPECT_EQ(rows("CN"), (QStringList{"61 2 1 18.00 7 7 99", "61 12 1 0.90 7 7 99"}));
    EXPECT_EQ(next_vno(), 62);

    // Again: one set under the same numbers, which later vouchers may name;
    // the credit bill's rows stay.
    ASSERT_TRUE(create_day_vouchers(db(), voucher_day, voucher_day, false).ok);
    EXPECT_EQ(rows("SR"), sales);
    EXPECT_EQ(rows("CN"), (QStringList{"61 2 1 18.00 7 7 99", "61 12 1 0.90 7 7 99"}));
    EXPECT_EQ(next_vno(), 62);
    EXPECT_EQ(as_long(db().scalar("select count(*) from daybok where c_act = 501 and amount = 50")), 1);
}

TEST_F(DailyVouchers, AccountedOnlyLeavesOutUnaccountedBatches)
{
    ASSERT_TRUE(create_day_vouchers(db(), voucher_day, voucher_day, true).ok);
    EXPECT_EQ(rows("SR"), (QStringList{"60 1 2 127.00 101 102 99", "60 1 12 6.35 101 102 99",
                                       "60 1 4 15.00 101 102 99"}));
}

// VAT is rounded after each bill's addition; no days when From is later;
// a day without documents draws no number.
TEST_F(DailyVouchers, VatRoundsBillByBillAndEmptyRangesDrawNoNumber)
{
    db().run_sql("delete from bills");
    db().run_sql("delete from inventory where cr_note_no > 0");
    cash_line(201, "10.50", "5", "0.505", "0");
    cash_line(202, "10.50", "5", "0.505", "0");
    ASSERT_TRUE(create_day_vouchers(db(), voucher_day.addDays(1), voucher_day, false).ok);
    EXPECT_EQ(next_vno(), 60);
    ASSERT_TRUE(create_day_vouchers(db(), voucher_day.addDays(-3), voucher_day, false).ok);
    // 0.51 + 0.505 = 1.015, rounded 1.02 (not 1.01 of the plain sum).
    EXPECT_EQ(rows("SR"), (QStringList{"60 1 2 19.98 201 202 99", "60 1 12 1.02 201 202 99"}));
    EXPECT_TRUE(rows("CN").isEmpty());
    EXPECT_EQ(next_vno(), 61);
}

// A return taken at a credit bill's SAVE was paid off that bill: it
// credits the bill's customer, not cash.
TEST_F(DailyVouchers, CreditBillReturnCreditsTheCustomer)
{
    db().run_sql(
        "insert into bills (code, credit_no, op, vno, cuscode, inv_date) values (500, 3, 3, 40, '501', ?)", {voucher_day});
    return_line(8, "10.50", "5", "0.50", 41);
    ASSERT_TRUE(create_day_vouchers(db(), voucher_day, voucher_day, false).ok);
    EXPECT_EQ(rows("CN"), (QStringList{"61 2 1 18.00 7 8 99", "61 12 1 0.90 7 8 99", "61 2 501 10.00 7 8 99",
                                       "61 12 501 0.50 7 8 99"}));
}

// Both workstations wait for the day's turn while another session holds it
// and the voucher number, so both runs overlap whatever the timing.
TEST_F(DailyVouchers, TwoWorkstationsAtOnceLeaveOneSet)
{
    const ConnParams params = file.params();
    Db holder = Db::open(params);
    holder.begin();
    holder.scalar("select public.tarvo_take_turn('day_vouchers', ?::integer)", {int(voucher_day.toJulianDay())});
    holder.scalar("select vno from sequences for update");
    const std::vector<QString> failures = tarvo::test::two_workstations_released_together(
        params, db(), holder, [&](Db& own) { return create_day_vouchers(own, voucher_day, voucher_day, false).ok; });
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    EXPECT_EQ(rows("SR").size(), 5);
    EXPECT_EQ(rows("CN").size(), 2);
}

}  // namespace
}  // namespace tarvo::credit_sales
