// A clerk takes row keys by nextval at his own psql prompt as often as he
// likes: the key sequences and every column holding their keys go past
// 2,147,483,647, and the program's own writes and readers carry such keys
// whole.
#include "billing/bill_modify.h"
#include "billing/sale_options.h"
#include "masters/cities.h"
#include "masters/simple_masters.h"
#include "report/bill_printers.h"
#include "report_test_support.h"
#include "sales_stress/cash_sale.h"
#include "startup/startup_fixture.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"
#include "stock_in_fixture.h"
#include "support/source_dir.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

constexpr qlonglong integer_end = 2147483647;

}  // namespace

// The owner sets the bill lines', the stock rows' and the cities' key
// sequences at or just below the end of an integer (a test's fixture: no
// user may set one), and the clerk's nextval at a prompt takes the keys up
// to it and past. A city he adds, his opening stock's ADD of O'NEIL'S
// SYRUP, a cash bill of two units of it (ADD and SAVE), its print and the
// bill taken up again for modification all work, each key whole.
TEST_F(DataFileTest, AClerksNextvalRunsTheKeysPastAnIntegersEnd)
{
    const int clerk_id = 2;
    TestUsers users(db(), file.name());
    users.add(clerk_id, "clerk", "clerk pw");
    db().run_sql("insert into medicines (mcode, mname, packing) values (7, 'O''NEIL''S SYRUP', 1)");
    {
        Db owner = Db::open(harness_server().owner(file.name()));
        owner.run_sql("select pg_catalog.setval('public.bills_code_seq', ?), "
                      "pg_catalog.setval('public.inventory_code_seq', ?), pg_catalog.setval('public.city_code_seq', ?)",
                      {integer_end - 2, integer_end - 1, integer_end});
    }
    Db clerk = Db::open(harness_access().as_user(file.name(), users.role(clerk_id), "clerk pw"));
    EXPECT_EQ(clerk.scalar("select max(pg_catalog.nextval('public.bills_code_seq')) "
                           "from pg_catalog.generate_series(1, 4)")
                  .toLongLong(),
              integer_end + 2);
    EXPECT_EQ(clerk.scalar("select pg_catalog.nextval('public.inventory_code_seq')").toLongLong(), integer_end);

    // A master's serial key goes on past it as well.
    const masters::SaveResult city = masters::add_simple_row(clerk, masters::city_master(), {{"name", "ALUVA"}});
    ASSERT_TRUE(city.ok()) << city.tx.message.toStdString();
    EXPECT_EQ(city.key, integer_end + 1);

    // Stock-in ADD: the opening stock's row, in stock at once.
    stock_in::StockLine line = stock_in::test::stock_line(7, 10, 0, 1, "O'N-1");
    line.exp_dt = QDate::currentDate().addYears(1);
    const stock_in::WriteOutcome added = stock_in::add_stock_line(
        clerk, stock_in::opening_member(), stock_in::test::entry_header(0), line, clerk_id, false);
    ASSERT_TRUE(added.ok) << added.prompt.toStdString();
    EXPECT_EQ(qlonglong(added.code), integer_end + 1);
    EXPECT_EQ(added.a_sqty, 10);

    // The bill's ADD and SAVE.
    state.conn = std::move(clerk);
    state.cur_user_id = clerk_id;
    billing::SaveParty party;
    for (QString* box : {&party.adr1, &party.adr2, &party.phone, &party.city, &party.doc_adr}) *box = "-";
    const QVariantMap product{{"mcode", 7}, {"mname", "O'NEIL'S SYRUP"}, {"packing", 1}};
    const billing::SaveOutcome saved =
        sell_on_a_cash_bill(state.conn, billing::bill_limits(state), product, 2, clerk_id, party);
    ASSERT_TRUE(saved.ok);
    const long bill_no = saved.bill.bill_no;
    EXPECT_EQ(db().scalar("select string_agg(concat_ws(':', code, invt_ref, sqty), ' ') from bills where cash_no = ?",
                          {qlonglong(bill_no)})
                  .toString()
                  .toStdString(),
              QString("%1:%2:2").arg(integer_end + 3).arg(integer_end + 1).toStdString());
    EXPECT_EQ(db().scalar("select a_sqty from inventory where code = ?", {integer_end + 1}).toInt(), 8);

    // Its print, then the bill taken up again: its line read back whole.
    state.app_path = source_dir();
    state.load_options();
    PrintToFiles printers;
    const ReportResult printed = print_cash_bill(state, bill_no);
    ASSERT_TRUE(printed.ok) << printed.error.toStdString();
    ASSERT_EQ(printers.jobs().size(), 1u);
    EXPECT_TRUE(pdf_text(printers.jobs()[0].file).contains("O'NEIL'S SYRUP"));
    const billing::ClaimOutcome claim =
        billing::claim_saved_bill(state.conn, billing::cashbill_member(), bill_no, clerk_id, 1);
    ASSERT_EQ(claim.kind, billing::ClaimOutcome::claimed);
    ASSERT_EQ(claim.bill.lines.size(), 1u);
    EXPECT_GT(qlonglong(claim.bill.lines[0].code), integer_end + 3);
    EXPECT_EQ(db().scalar("select invt_ref from bills where code = ?", {qlonglong(claim.bill.lines[0].code)})
                  .toLongLong(),
              integer_end + 1);
}
