// Each voucher's effect on each account as the day book's triggers keep it:
// after every kind of write of a row (a new row, its amount changed, a row
// moved to another account, voucher, day, type, option or bill, a row
// naming one account on both sides, a row without a day, a row taken out)
// the kept rows are those of grouping the day book, and two workstations
// posting to one account at once are both counted.
#include "core/datafile.h"
#include "support/print_values.h"
#include "support/test_db.h"

#include <atomic>
#include <thread>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class VoucherEffects : public DataFileTest {
protected:
    void SetUp() override
    {
        // Two suppliers of one name.
        db().run_sql(
            "insert into ledger_acts (code, name, type) values (161, 'D''SOUZA DRUGS', 23), "
            "(162, 'D''SOUZA DRUGS', 23), (120, 'STATE BANK', 26)");
    }

    // The kept rows that differ from the day book's grouping, both ways.
    QString drift()
    {
        return kept_summary_drift(db(), voucher_effects_summary);
    }
    // An account's kept rows: voucher, type, day, rows and paise.
    std::string kept(int act)
    {
        return db()
            .scalar(
                "select coalesce(string_agg(concat_ws(' ', vno, v_type, vdate, lines, cents), '; ' "
                "order by vno, vdate, v_type, cents), '') from voucher_effects where act = ?",
                {act})
            .toString()
            .toStdString();
    }
};

}  // namespace

TEST_F(VoucherEffects, EveryWriteOfADayBookRowKeepsTheEffects)
{
    struct Step {
        const char* what;
        const char* sql;
    };
    const Step steps[] = {
        {"a purchase of 1,00,000.75 on the year's last day",
         "insert into daybok (code, vno, vdate, v_type, recact, payact, amount, pur_bill_no, pur_act) values "
         "(1, 7, '2027-03-31', 'PR', 16, 161, 95238.10, 'D''S-31', 161), "
         "(2, 7, '2027-03-31', 'PR', 20, 161, 4762.65, 'D''S-31', 161)"},
        {"12 crore of cash sales on the year's first day",
         "insert into daybok (code, vno, vdate, v_type, recact, payact, amount, bill_no) values "
         "(3, 8, '2026-04-01', 'SR', 1, 2, 120000000, '110')"},
        {"a receipt and a debit note on one voucher number",
         "insert into daybok (code, vno, vdate, v_type, recact, payact, amount, narration) values "
         "(4, 9, '2026-05-02', 'DN', 161, 16, 100.50, '-'), (5, 9, '2026-05-02', 'RV', 1, 161, 0.50, "
         "'D''SOUZA')"},
        {"an amount changed", "update daybok set amount = 95238.15 where code = 1"},
        {"a narration changed, nothing moved", "update daybok set narration = 'RETURNED' where code = 4"},
        {"a row moved to the other supplier of the name", "update daybok set payact = 162 where code = 2"},
        {"a row moved to another voucher", "update daybok set vno = 10 where code = 5"},
        {"a row moved to the first of May", "update daybok set vdate = '2026-05-01' where code = 4"},
        {"a row made unaccounted", "update daybok set unact = 1 where code = 2"},
        {"a row of another type and bill",
         "update daybok set v_type = 'CN', bill_no = 'CN''1' where code = 3"},
        {"a row without a day",
         "insert into daybok (code, vno, vdate, v_type, recact, payact, amount) values "
         "(6, 11, null, 'JV', 33, 1, 300)"},
        {"the debit note's row deleted", "delete from daybok where code = 4"},
    };
    for (const Step& s : steps) {
        EXPECT_GT(db().run_sql(s.sql), 0) << s.what;
        EXPECT_EQ(drift(), "") << s.what;
    }
    // A row debiting and crediting one account, as a data file made before
    // the day book refused such rows may hold: it names the account and
    // moves it by nothing.
    db().run_sql("alter table daybok drop constraint daybok_two_accounts");
    db().run_sql(
        "insert into daybok (code, vno, vdate, v_type, recact, payact, amount) values "
        "(7, 8, '2026-04-01', 'SR', 2, 2, 99.99)");
    EXPECT_EQ(drift(), "");
    // The figures themselves, as the rows have them.
    EXPECT_EQ(kept(161), "7 PR 2027-03-31 1 -9523815; 10 RV 2026-05-02 1 -50");
    EXPECT_EQ(kept(162), "7 PR 2027-03-31 1 -476265");
    EXPECT_EQ(kept(2), "8 CN 2026-04-01 1 -12000000000; 8 SR 2026-04-01 1 0");
    EXPECT_EQ(kept(1), "8 CN 2026-04-01 1 12000000000; 10 RV 2026-05-02 1 50; 11 JV 1 -30000");
    EXPECT_EQ(kept(16), "7 PR 2027-03-31 1 9523815");

    db().run_sql("delete from daybok");
    EXPECT_EQ(db().scalar("select count(*) from voucher_effects").toInt(), 0);
}

TEST_F(VoucherEffects, TwoWorkstationsPostingToOneAccountAreBothCounted)
{
    // Two lines of one receipt into cash, each saved on its own workstation.
    Db first = file.open_another();
    first.begin();
    first.run_sql(
        "insert into daybok (code, vno, sl_no, vdate, v_type, recact, payact, amount) "
        "values (1, 5, 1, '2026-06-01', 'RV', 1, 161, 100000)");

    // The second workstation's row of the same voucher waits for the first's
    // kept row of cash, then adds to it.
    const SecondWorkstation second = run_behind_first(file.params(), db(), first,
        "insert into daybok (code, vno, sl_no, vdate, v_type, recact, payact, amount) "
        "values (2, 5, 2, '2026-06-01', 'RV', 1, 162, 0.05)");
    EXPECT_TRUE(second.waited) << "the second workstation never waited for the first";

    EXPECT_TRUE(second.ran) << second.message.toStdString();
    EXPECT_EQ(kept(1), "5 RV 2026-06-01 2 10000005");
    EXPECT_EQ(drift(), "");
}
