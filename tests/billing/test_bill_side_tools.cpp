// The estimate's pricing, the quick stock-row editor and the order request
// raised from a bill.
#include "billing/estimate.h"
#include "billing/order_request.h"
#include "billing/stock_row_edit.h"
#include "billing_fixture.h"
#include "core/program_log.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

// Runs the estimate, the stock-row editor and the order request against a data file that SetUp
// fills afresh with three products and two batches of product 7. The tests refer to these rows by
// their fixed codes, so a changed value there alters expectations further down. The estimate tests
// check lookups and pricing, and the editor tests follow one batch from refusal to a written row.
// The order tests look at the decision to ask, then at the row it leads to, and last at the log
// line left when the data file refuses that row.
class SideTools : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_product(db(), {.mcode = 7, .name = "Paracetamol 500", .packing = 10, .man = 4, .min_stk = 20});
        add_product(db(), {.mcode = 8, .name = "Para'x", .packing = 1});
        add_product(db(), {.mcode = 9, .name = "Calpol", .packing = 1});
        // The order request copies this level into its row, where OrderRequestOfferAndRow expects
        // 30.
        db().run_sql("update medicines set ord_level = 30 where mcode = 7");
        add_batch(db(), {.code = 11,
                         .mcode = 7,
                         .batch = "OLD",
                         .exp_dt = QDate(2026, 3, 1),
                         .rate = "4.5",
                         .tax_rate = "12.5"});
        // Zero units on purpose: the estimate must list this batch all the same, and first, as it
        // expires later than OLD.
        add_batch(db(), {.code = 12, .mcode = 7, .batch = "NEW", .exp_dt = QDate(2027, 1, 1), .units = 0});
    }
};

TEST_F(SideTools, EstimateListsByTheStartOfTheNameAndPricesWithVat)
{
    // Three letters list nothing although two products start with them; the four letters below
    // find both, whatever their case.
    EXPECT_TRUE(estimate_products(db(), "PAR").empty());
    std::vector<ListEntry> p = estimate_products(db(), "para");
    ASSERT_EQ(p.size(), 2u);
    // An entry reads as the name, " > " and the packing. The apostrophe sorts ahead of the "c" in
    // Paracetamol, so Para'x leads.
    EXPECT_EQ(p[0].text, "Para'x > 1");
    // The apostrophe has to reach the query as plain text. It then narrows the two matches to
    // Para'x.
    EXPECT_EQ(estimate_products(db(), "PARA'").size(), 1u);
    // A percent sign is matched literally. Taken as a wildcard, "%ALP" would find Calpol.
    EXPECT_TRUE(estimate_products(db(), "%ALP").empty());

    const std::vector<ListEntry> b = estimate_batches(db(), 7);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, "NEW");  // latest expiry first, out of stock too
    const std::optional<BatchPrices> old = estimate_prices(db(), 11);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->rate.fmt4(), "4.5000");
    EXPECT_EQ(old->tax_rate.fmt2(), "12.50");

    // 2 x 10 = 20, and 5% VAT brings it to 21.00. The next line is 4.5 plus 12.5%, which is 5.0625
    // and shows as 5.06.
    const Money first = estimate_amount(Money::whole(2), Money::whole(10), Money::whole(5));
    const Money second = estimate_amount(Money::whole(1), Money::from_text("4.5"), Money::from_text("12.5"));
    EXPECT_EQ(first.fmt2(), "21.00");
    EXPECT_EQ(second.fmt2(), "5.06");
    EXPECT_EQ((first + second).fmt2(), "26.06");
}

TEST_F(SideTools, StockRowEditorChecksThenWritesTheRow)
{
    // Each row has one bad field, and the focus must land on that field's box. A batch of spaces
    // counts as blank, and month 13 is refused like a word. The number after the input is the
    // scheme, which decides the rates allowed: 14 is refused under 0 and 1 but written under 2
    // below, while 2 refuses 6.
    const struct {
        StockRowInput in;
        int scheme;
        const char* prompt;
        StockRowField focus;
    } refused[] = {
        {{" ", "05/27", "5"}, 0, "INVALID BATCH", StockRowField::Text1},
        {{"X", "13/27", "5"}, 0, "INVALID DATE", StockRowField::Text2},
        {{"X", "may", "5"}, 0, "INVALID DATE", StockRowField::Text2},
        {{"X", "05/27", "14"}, 0, "INVALID VAT RATE", StockRowField::Text3},
        {{"X", "05/27", "14"}, 1, "INVALID VAT RATE", StockRowField::Text3},
        {{"X", "05/27", "6"}, 2, "INVALID VAT RATE", StockRowField::Text3},
    };
    for (const auto& c : refused) {
        const StockRowOutcome r = modify_stock_row(db(), 11, c.in, c.scheme);
        EXPECT_FALSE(r.written) << c.prompt;
        EXPECT_EQ(r.box.prompt, c.prompt);
        EXPECT_EQ(r.box.title, "TARVO : INVALID DATA");
        EXPECT_EQ(r.focus, c.focus);
    }
    // After six refusals the row still holds its first batch name, so the checks come before any
    // write.
    EXPECT_EQ(db().scalar("select batch from inventory where code = 11").toString(), "OLD");

    // The batch is tidied before it is stored: the apostrophe is dropped, the slash becomes a dash
    // and the trailing space goes, giving "ab-c". The outcome carries the same text as the row.
    const StockRowOutcome r = modify_stock_row(db(), 11, {"a'b/c ", "05/27", "14"}, 2);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.box.prompt, "UPDATED");
    EXPECT_EQ(r.batch, "ab-c");
    const QVariantMap row = db().rows("select batch, exp_dt, tax_rate from inventory where code = 11").at(0);
    EXPECT_EQ(row["batch"].toString(), "ab-c");
    // A month and year are stored as the first day of that month, so "05/27" becomes 1 May 2027;
    // stock_row_fields turns it back into "05/27" below.
    EXPECT_EQ(row["exp_dt"].toDate(), QDate(2027, 5, 1));
    EXPECT_EQ(Money::from_variant(row["tax_rate"]), Money::whole(14));

    for (const char* vat : {"0", "4", "5", "12.5", "13.5"})
        EXPECT_TRUE(vat_rate_accepted(Money::from_text(vat), 0));
    // The input is valid, so it passes every check; the error comes from there being no row 999 to
    // update.
    EXPECT_EQ(modify_stock_row(db(), 999, {"X", "05/27", "5"}, 0).box.prompt, "ERROR NOT UPDATED");

    const std::optional<StockRowFields> f = stock_row_fields(db(), 11);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->expiry, "05/27");
    EXPECT_EQ(f->batch, "ab-c");
}

TEST_F(SideTools, StockRowEditorOpensForTheSuperUserOrTheSwitch)
{
    const SwitchReader none = [](const QString&) { return false; };
    // Answers yes to this one name only, so the editor opens for an ordinary user only if it asks
    // for exactly "all_modify_pur".
    const SwitchReader purchases = [](const QString& s) { return s == "all_modify_pur"; };
    EXPECT_TRUE(stock_row_edit_allowed(true, none));
    EXPECT_TRUE(stock_row_edit_allowed(false, purchases));
    EXPECT_FALSE(stock_row_edit_allowed(false, none));
    // With no reader at all the answer is a refusal, not a failure.
    EXPECT_FALSE(stock_row_edit_allowed(false, {}));
}

TEST_F(SideTools, OrderRequestOfferAndRow)
{
    const QDate today = QDate::currentDate();
    // Product 9 has no batch, no open request and no recent order, so the lack of stock alone
    // raises the question and low stays false.
    const OrderCheckInput no_stock{9, false, {}, {}, false, 0, today};
    const OrderDecision d = check_order_request(db(), cashbill_member(), no_stock);
    EXPECT_EQ(d.action, OrderDecision::ask);
    EXPECT_FALSE(d.low);
    state.cur_user_id = 5;
    EXPECT_EQ(add_order_request(db(), cashbill_member(), 7, 5, today).prompt, "ORDER ADDED");
    const QVariantMap r = db().rows("select * from req_ord_tbl").at(0);
    EXPECT_EQ(r["code"].toInt(), 0);
    EXPECT_EQ(r["mcode"].toInt(), 7);
    // A new request starts at zero, which keeps it open; OrderRequestChecksOfEachMember closes one
    // by setting a quantity.
    EXPECT_EQ(r["ord_qty"].toInt(), 0);
    EXPECT_EQ(r["ord_level"].toInt(), 30);
    EXPECT_EQ(r["man_code"].toInt(), 4);
    EXPECT_EQ(r["pro_date"].toDate(), today);
    // The date again as a plain number, year first: 20 June 2025 would be 20250620.
    EXPECT_EQ(r["pro_day"].toInt(), today.toString("yyyyMMdd").toInt());
    EXPECT_EQ(r["user_id"].toInt(), 5);
    // The form tells which member raised the request: 2 for the cash bill, 1 for the counter, as
    // the last check shows.
    EXPECT_EQ(r["req_form"].toInt(), 2);
    EXPECT_EQ(r["req_kind"].toInt(), 3);
    EXPECT_EQ(r["packing"].toInt(), 10);
    EXPECT_EQ(add_order_request(db(), counter_member(), 9, 5, today).prompt, "ORDER ADDED");
    EXPECT_EQ(db().scalar("select req_form from req_ord_tbl where mcode = 9").toInt(), 1);
}

// A request the data file refuses is told as not updated, and the server's
// words go to the program's log rather than nowhere.
TEST_F(SideTools, ARefusedOrderRequestIsLogged)
{
    // "not valid" spares rows already in the table but still checks new ones. Product 7 is not
    // below zero, so the insert fails with 23514, PostgreSQL's code for a check violation.
    db().run_sql("alter table req_ord_tbl add constraint no_requests check (mcode < 0) not valid");
    QTemporaryDir dir;
    const QString log = dir.filePath("tarvo.log");
    write_log_to(log);
    const EntryBox box = add_order_request(db(), cashbill_member(), 7, 5, QDate::currentDate());
    // The log is pointed away before its file is read and before the temporary directory removes
    // itself.
    write_log_to({});
    EXPECT_EQ(box.prompt, "ERROR NOT UPDATED");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("raising an order request passed over 23514")) << qPrintable(text);
}

// Each area's lines go under a category of its own, which the log's rules
// switch off or keep alone: the refused order request is a line of the
// sales area, an upgrade's change one of the upgrade area.
TEST_F(SideTools, ALoggedLineCarriesItsAreaAndItsAreaIsSwitchedAlone)
{
    db().run_sql("alter table req_ord_tbl add constraint no_requests check (mcode < 0) not valid");
    // Rules are applied in order and a later one wins, so "tarvo.*=false" followed by one area set
    // to true keeps that area alone. Switching off only the warning level of sales also silences
    // the refused request, which is therefore logged as a warning.
    const struct {
        const char* rules;
        bool sales;
        bool upgrade;
    } cases[] = {
        {"", true, true},
        {"tarvo.sales=false", false, true},
        {"tarvo.sales.warning=false", false, true},
        {"tarvo.*=false\ntarvo.sales=true", true, false},
        {"tarvo.*=false\ntarvo.upgrade=true", false, true},
    };
    // Filter rules hold for the whole process. The guard resets them and the log even when an
    // ASSERT leaves the test early, so later tests are not silenced.
    auto no_rules = qScopeGuard([] {
        write_log_to({});
        QLoggingCategory::setFilterRules({});
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        QLoggingCategory::setFilterRules(c.rules);
        // A new directory for each case keeps earlier lines out of the count below.
        QTemporaryDir dir;
        const QString log = dir.filePath("tarvo.log");
        write_log_to(log);
        EXPECT_EQ(add_order_request(db(), cashbill_member(), 7, 5, QDate::currentDate()).prompt,
                  "ERROR NOT UPDATED");
        log_upgrade("o'neil 2025", "structure step 9 taken");
        write_log_to({});
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_EQ(text.contains(" tarvo.sales raising an order request passed over 23514\n"), c.sales)
            << qPrintable(text);
        EXPECT_EQ(text.contains(" tarvo.upgrade upgrade of o'neil 2025 structure step 9 taken\n"), c.upgrade)
            << qPrintable(text);
        // One line for each area left on and no others; a message written twice or split over two
        // lines would fail here.
        EXPECT_EQ(text.count('\n'), int(c.sales) + int(c.upgrade)) << qPrintable(text);
    }
}

TEST_F(SideTools, OrderRequestChecksOfEachMember)
{
    const QDate today = QDate::currentDate();
    // Product 8: an open request; product 9: a supplier's order two days ago.
    db().run_sql("insert into req_ord_tbl (mcode) values (8)");
    // Two days old counts as recent; the same order moved to five days back no longer does.
    db().run_sql("insert into order_tbl (code, mcode, ord_date) values (1, 9, ?)", {today.addDays(-2)});
    const Money five = Money::whole(5), twenty = Money::whole(20), fifty = Money::whole(50);
    using A = OrderDecision::Action;
    // Each input gives the product, whether there is stock, the stock and its minimum, the L.S.O
    // flag, the option and the date. Stock of 5 against a minimum of 20 is reported low only when
    // L.S.O is set or, on the cash bill, the option is 1. The two members part ways over a recent
    // order, which stops only the cash bill's question, and over an open request, about which only
    // the counter speaks.
    const struct {
        const char* name;
        bool cash;
        OrderCheckInput in;
        A action;
        bool low;
    } cases[] = {
        {"stock above the minimum", true, {7, true, fifty, twenty, true, 0, today}, A::to_batches, false},
        {"low without L.S.O", true, {7, true, five, twenty, false, 0, today}, A::to_batches, false},
        {"low with L.S.O", true, {7, true, five, twenty, true, 0, today}, A::ask, true},
        {"low by the option: no question", true, {7, true, five, twenty, false, 1, today}, A::stay, true},
        {"counter ignores the option", false, {7, true, five, twenty, false, 1, today}, A::to_batches, false},
        {"counter asks whatever the option", false, {7, false, {}, {}, false, 1, today}, A::ask, false},
        {"no product", true, {0, false, {}, {}, false, 0, today}, A::stay, false},
        {"recent order, cash", true, {9, false, {}, {}, false, 0, today}, A::to_batches, false},
        {"recent order, counter", false, {9, false, {}, {}, false, 0, today}, A::ask, false},
        {"open request, cash", true, {8, false, {}, {}, false, 0, today}, A::stay, false},
        {"open request, counter", false, {8, false, {}, {}, false, 0, today}, A::tell_open, false},
        {"open request, low", false, {8, true, five, twenty, true, 0, today}, A::to_batches, true},
    };
    for (const auto& c : cases) {
        const OrderDecision d =
            check_order_request(db(), c.cash ? cashbill_member() : counter_member(), c.in);
        EXPECT_EQ(d.action, c.action) << c.name;
        EXPECT_EQ(d.low, c.low) << c.name;
    }
    // Five days back is no longer recent; a request filled is no longer open.
    db().run_sql("update order_tbl set ord_date = ?", {today.addDays(-5)});
    // Any quantity above zero will do here: product 8 goes from stay to ask on the cash bill.
    db().run_sql("update req_ord_tbl set ord_qty = 10");
    EXPECT_EQ(check_order_request(db(), cashbill_member(), {9, false, {}, {}, false, 0, today}).action,
              A::ask);
    EXPECT_EQ(check_order_request(db(), cashbill_member(), {8, false, {}, {}, false, 0, today}).action,
              A::ask);
}

}  // namespace
}  // namespace tarvo::billing
