// The year the books of account are tested on (01/04/09 to 31/03/10): cash
// 10000, a bank account 120 (group 26) with 5000 and the capital account 28
// with -15000 as openings; a customer 150 (group 24) and a supplier 160
// (group 23, its town without a row). The day book holds the rows the
// documents post, written as they write them (debited -> credited):
//   10/04 purchase 1 "P-9" of 160 with its returns (voucher 1, serial 0),
//         open 1160.60 due 10/05/09;
//   15/04 credit bill 1 of 150 (voucher 2) and cash bills 101-104 (voucher 3);
//   20/04 the day's customer returns (voucher 4); 01/05 receipt 5 of 600 on
//   voucher 2; 05/05 payment 6 of 1000 on voucher 1; 31/05 journal 7 (rent
//   300 out of cash, discount 50 from 160); 10/06 contra 8 (2000 from the
//   bank into cash); 20/06 credit bill 2 of 150, unaccounted (voucher 9).
#pragma once

#include "support/print_values.h"
#include "support/test_db.h"

#include <QDate>
#include <QVariantMap>

namespace tarvo::account_reports::test {

constexpr long cash = 1;
constexpr long bank = 120;
constexpr long customer = 150;
constexpr long supplier = 160;

inline Money rs(const char* amount)
{
    return Money::from_text(amount);
}

class BooksTest : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        set_year();
        make_year(db());
    }

    void set_year()
    {
        db().run_sql("update super set dt1 = '2009-04-01', dt2 = '2010-03-31'");
        state.fin_yr_start = QDate(2009, 4, 1);
        state.fin_yr_end = QDate(2010, 3, 31);
    }

    // A year of round amounts, which a double prints with an exponent
    // ("1e+05"): openings of cash 1,50,000, the bank 2,00,000 and drawings
    // 1,00,000 (which never moves) against capital 4,50,000; 10/04 a
    // purchase of exactly 1,00,000 from 160, left open (voucher 1); 15/04
    // cash sales of 12 crore (voucher 2); 20/04 1,00,000 of cash deposited
    // in the bank (contra 3).
    static void make_round_year(Db& d)
    {
        d.run_sql("update ledger_acts set opbal = 150000 where code = 1");
        d.run_sql("update ledger_acts set opbal = 100000 where code = 29");
        d.run_sql("update ledger_acts set opbal = -450000 where code = 28");
        d.run_sql("insert into ledger_acts (code, name, type, opbal) values (120, 'STATE BANK', 26, 200000)");
        d.run_sql("insert into ledger_acts (code, name, type, city) values (160, 'D''SOUZA DRUGS', 23, 0)");
        const QVariantMap purchase{{"pur_act", 160},
                                   {"pur_bill_no", "P-100"},
                                   {"bill_dt", QDate(2009, 4, 10)},
                                   {"due_dt", QDate(2009, 5, 10)}};
        post(d, 1, "2009-04-10", "PR", 16, 160, "100000", purchase);
        d.run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, ori_cr_amt) "
            "values (1, 0, 'PR', 160, 'P-100', '2009-04-10', '2009-05-10', 100000)");
        post(d, 2, "2009-04-15", "SR", 1, 2, "120000000",
             {{"p_act", 99}, {"bill_no", "101"}, {"pur_bill_no", "101"}});
        post(d, 3, "2009-04-20", "CE", 120, 1, "100000", {{"sl_no", 1}});
        d.run_sql("update sequences set vno = 4");
    }

    // The fixture's masters and rows on any connection to a data file.
    static void make_year(Db& d)
    {
        d.run_sql("update ledger_acts set opbal = 10000 where code = 1");
        d.run_sql("update ledger_acts set opbal = -15000 where code = 28");
        d.run_sql("insert into ledger_acts (code, name, type, opbal) values (120, 'STATE BANK', 26, 5000)");
        d.run_sql("insert into ledger_acts (code, name, type, city) values (150, 'RAVI MEDICALS', 24, 0)");
        d.run_sql("insert into ledger_acts (code, name, type, city) values (160, 'ASHA DRUGS', 23, 99)");

        const QVariantMap purchase{{"pur_act", 160},
                                   {"pur_bill_no", "P-9"},
                                   {"bill_dt", QDate(2009, 4, 10)},
                                   {"due_dt", QDate(2009, 5, 10)}};
        post(d, 1, "2009-04-10", "PR", 16, 160, "1000", extra(purchase, {{"mrp_tot_4", "1200"}}));
        post(d, 1, "2009-04-10", "PR", 20, 160, "40", purchase);
        post(d, 1, "2009-04-10", "PR", 17, 160, "200", extra(purchase, {{"mrp_tot_12", "260"}}));
        post(d, 1, "2009-04-10", "PR", 21, 160, "25", purchase);
        post(d, 1, "2009-04-10", "PR", 160, 23, "0.40", purchase);
        d.run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, ori_cr_amt) "
            "values (1, 0, 'PR', 160, 'P-9', '2009-04-10', '2009-05-10', 1160.60)");
        const QVariantMap returns{{"dn_act", 160}, {"bill_dt", QDate(2009, 4, 10)}};
        post(d, 1, "2009-04-10", "DN", 160, 16, "100", extra(returns, {{"mrp_tot_4", "120"}}));
        post(d, 1, "2009-04-10", "DN", 160, 20, "4", returns);

        const QVariantMap credit_bill{{"c_act", 150}, {"bill_no", "1"}};
        for (auto [payact, amount] : {std::pair{2, "500"}, {12, "20"}, {3, "400"}, {13, "50"}, {4, "30"}})
            post(d, 2, "2009-04-15", "SR", 150, payact, amount, credit_bill);
        const QVariantMap cash_sales{{"p_act", 99}, {"bill_no", "101"}, {"pur_bill_no", "104"}};
        for (auto [payact, amount] : {std::pair{2, "250"}, {12, "10"}, {3, "80"}, {13, "10"}, {4, "50"}})
            post(d, 3, "2009-04-15", "SR", 1, payact, amount, cash_sales);
        const QVariantMap cash_returns{{"cn_act", 99}, {"bill_no", "5"}, {"pur_bill_no", "5"}};
        post(d, 4, "2009-04-20", "CN", 2, 1, "25", cash_returns);
        post(d, 4, "2009-04-20", "CN", 12, 1, "1", cash_returns);

        post(d, 5, "2009-05-01", "RV", 1, 150, "600", {{"sl_no", 1}, {"pur_bill_no", "1"}, {"rec_no", "77"}});
        d.run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, cr_amt, "
            "ori_cr_amt, adj_no) values (5, 1, 'RV', 150, '1', '2009-05-01', '2009-05-01', 600, 600, 2)");
        post(d, 6, "2009-05-05", "PV", 160, 120, "1000",
             {{"sl_no", 1}, {"pur_bill_no", "P-9"}, {"chqno", "C-1"}});
        d.run_sql(
            "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, dr_amt, "
            "ori_dr_amt, adj_no) values (6, 1, 'PV', 160, 'P-9', '2009-05-05', '2009-05-05', 1000, 1000, 1)");
        post(d, 7, "2009-05-31", "JV", 33, 1, "300", {{"sl_no", 1}, {"narration", "RENT FOR MAY"}});
        post(d, 7, "2009-05-31", "JV", 160, 47, "50", {{"sl_no", 2}});
        post(d, 8, "2009-06-10", "CE", 120, 1, "2000", {{"sl_no", 1}});
        const QVariantMap unaccounted_bill{{"c_act", 150}, {"bill_no", "2"}, {"unact", 1}};
        post(d, 9, "2009-06-20", "SR", 150, 2, "100", unaccounted_bill);
        post(d, 9, "2009-06-20", "SR", 150, 12, "4", unaccounted_bill);
        d.run_sql("update sequences set vno = 10");
    }

    static QVariantMap extra(QVariantMap m, const QVariantMap& more)
    {
        for (auto it = more.begin(); it != more.end(); ++it) m.insert(it.key(), it.value());
        return m;
    }

    // A day-book row with the further columns its document writes.
    static void post(Db& d, long vno, const char* date, const char* type, long recact, long payact,
                     const char* amount, const QVariantMap& more = {})
    {
        QString columns = "vno, vdate, v_type, recact, payact, amount";
        QString marks = "?, ?, ?, ?, ?, ?";
        QVariantList values{qlonglong(vno),
                            QDate::fromString(date, "yyyy-MM-dd"),
                            type,
                            qlonglong(recact),
                            qlonglong(payact),
                            rs(amount).to_variant()};
        for (auto it = more.begin(); it != more.end(); ++it) {
            columns += ", " + it.key();  // the fixture's own column names
            marks += ", ?";
            values << it.value();
        }
        d.run_sql("insert into daybok (" + columns + ") values (" + marks + ")", values);
    }
};

}  // namespace tarvo::account_reports::test
