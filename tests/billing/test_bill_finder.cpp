// The bill finder against the data file: the four kinds of search and what
// their lists show, typed text matched literally, a bill's lines, and the
// products of Copy to Bill.
#include "billing/bill_finder.h"
#include "billing/figures.h"
#include "billing/forms/find_bill.h"
#include "billing/handed_rows.h"
#include "billing/party_fills.h"
#include "billing_fixture.h"
#include "core/shared_state.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

struct Line {
    const char* column;  // cash_no, counter_no, credit_no
    long number;
    long mcode;
    int qty;
    const char* amount;  // sale4_amt; VAT 5 % of it
    const char* name = "-";
    const char* cuscode = "0";
    int user = 5;
    const char* adr2 = "-";
};

class BillFinder : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_group_products(db());
        db().run_sql("insert into users (userid, user1) values (5, 'COUNTER2'), (6, 'MANAGER')");
        db().run_sql(
            "insert into ledger_acts (code, name) values (501, 'O''Brien Traders'), (502, 'Menon Stores')");
        db().run_sql(
            "insert into reg_cust (code, name) values (501, 'O''Brien Traders'), (502, 'Menon Stores')");
    }

    void add(const Line& l)
    {
        const int op = QString(l.column) == "cash_no" ? 2 : QString(l.column) == "counter_no" ? 1 : 3;
        db().run_sql(
            QString("insert into bills (code, op, %1, userid, mcode, sqty, rate, sale4_amt, vat4_amt, "
                    "tax_rate, cust_name, cust_adr2, cuscode, inv_date) "
                    "values (?, ?, ?, ?, ?, ?, 10, ?, ? * 0.05, 5, ?, ?, ?, '2025-06-15')")
                .arg(l.column),
            {qlonglong(++code_), op, qlonglong(l.number), l.user, qlonglong(l.mcode), l.qty, l.amount,
             l.amount, l.name, l.adr2, l.cuscode});
    }

    // The lists as "number amount user name" rows.
    static QStringList shown(const std::vector<FoundBill>& bills)
    {
        QStringList out;
        for (const FoundBill& b : bills) {
            const QStringList c = found_bill_cells(b);
            out << QString("%1 %2 %3 %4 %5").arg(c[0], c[1], c[2], c[3], c[4]).trimmed();
        }
        return out;
    }

    long code_ = 0;
};

TEST(FinderAmountTest, NoDigitBeforeThePointBelowOne)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", ".00"}, {"0.5", ".50"}, {"1", "1.00"}, {"1234.567", "1234.57"}, {"-0.25", "-.25"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(finder_amount(val(value)), text) << value;
}

TEST_F(BillFinder, ANameSearchListsEachKindByItsOwnRule)
{
    add({"cash_no", 12, 7, 2, "20", "O'BRIEN", "0", 5, "MG ROAD"});
    add({"cash_no", 12, 8, 1, "10", "O'BRIEN", "0", 5, "MG ROAD"});
    add({"cash_no", 15, 7, 1, "0", "MRS O'BRIEN", "0", 9});  // amount 0, user gone
    add({"cash_no", 13, 7, 1, "10", "MENON"});
    add({"counter_no", 4, 7, 1, "10", "O'BRIEN"});
    add({"credit_no", 30, 7, 3, "30", "-", "501", 6});
    add({"credit_no", 31, 7, 1, "10", "-", "502", 6});

    FinderQuery q;
    q.name = "o'b";
    FinderResult r = find_bills(db(), q);
    EXPECT_EQ(r.failures, 0) << "an apostrophe is a name like any other";
    EXPECT_EQ(shown(r.cash),
              QStringList({"15 15/06/25 .00  MRS O'BRIEN", "12 15/06/25 31.50 COUNTER2 O'BRIEN"}));
    EXPECT_EQ(shown(r.counter), QStringList({"4 15/06/25 10.50 COUNTER2 O'BRIEN"}));
    EXPECT_EQ(shown(r.credit), QStringList({"30 15/06/25 31.50 MANAGER O'BRIEN TRADERS"}))
        << "the credit list by the ledger's names";

    q.address = "mg";
    r = find_bills(db(), q);
    EXPECT_EQ(r.cash.size(), 1u) << "the address narrows the cash list";
    EXPECT_EQ(r.credit.size(), 1u) << "but not the credit list";

    // Typed text is matched as typed: "%" and "_" are no wildcards.
    for (const char* typed : {"%", "_", "O%B"}) {
        q = {};
        q.name = typed;
        r = find_bills(db(), q);
        EXPECT_TRUE(r.cash.empty() && r.counter.empty() && r.credit.empty()) << typed;
    }

    q = {};
    q.name = "zz";
    r = find_bills(db(), q);
    EXPECT_TRUE(r.credit.empty()) << "no ledger account holds the name";

    q = {};
    r = find_bills(db(), q);
    EXPECT_EQ(r.cash.size(), 3u) << "an empty name lists every named bill";
    EXPECT_EQ(r.credit.size(), 2u);
}

TEST_F(BillFinder, ACustomerWithAProductSumsThatProductOnly)
{
    add({"cash_no", 12, 7, 2, "20", "-", "501"});
    add({"cash_no", 12, 8, 1, "10", "-", "501"});
    add({"cash_no", 14, 8, 1, "10", "-", "501"});
    add({"counter_no", 4, 7, 1, "40", "-", "501"});
    add({"credit_no", 30, 7, 3, "30", "-", "501", 6});
    add({"credit_no", 31, 7, 1, "10", "-", "502", 6});

    FinderQuery q;
    q.customer = 501;
    FinderResult r = find_bills(db(), q);
    EXPECT_EQ(shown(r.cash), QStringList({"14 15/06/25 10.50 COUNTER2 O'BRIEN TRADERS",
                                          "12 15/06/25 31.50 COUNTER2 O'BRIEN TRADERS"}));
    q.product = 7;
    r = find_bills(db(), q);
    EXPECT_EQ(shown(r.cash), QStringList({"12 15/06/25 21.00 COUNTER2 O'BRIEN TRADERS"}));
    EXPECT_EQ(shown(r.counter), QStringList({"4 15/06/25 42.00 COUNTER2 O'BRIEN TRADERS"}));
    EXPECT_EQ(shown(r.credit), QStringList({"30 15/06/25 31.50 MANAGER O'BRIEN TRADERS"}));
}

TEST_F(BillFinder, ABillsLinesAndItsProductsForCopy)
{
    add({"cash_no", 12, 7, 2, "20", "RAVI", "0", 5, "MG ROAD"});
    add({"cash_no", 12, 8, 1, "10", "RAVI", "0", 5, "MG ROAD"});
    add({"cash_no", 12, 7, 3, "30", "RAVI", "0", 5, "MG ROAD"});

    const std::vector<QStringList> lines = bill_lines(db(), FinderList::cash, 12);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], QStringList({"Paracetamol 500 >> 10", "-", "2", "0.00", "10.0000", "0.00"}));
    EXPECT_TRUE(bill_lines(db(), FinderList::counter, 12).empty());

    const std::optional<CopiedBill> c = copy_bill(db(), FinderList::cash, 12);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->rows.size(), 2u) << "one row per product";
    EXPECT_EQ(c->rows[0].mcode, 7);
    EXPECT_EQ(c->rows[0].qty.toLongLong(), 5);
    EXPECT_EQ(c->ccode, 0);
    EXPECT_EQ(c->cadr1, "RAVI");
    EXPECT_EQ(c->cadr2, "MG ROAD");
    EXPECT_FALSE(copy_bill(db(), FinderList::cash, 99));

    // A new hand-over starts at its first row, wherever the last one stood.
    HandedRows handed;
    handed.give({{9, "1"}, {9, "1"}, {9, "1"}, {9, "1"}, {9, "1"}});
    for (int taken = 0; taken < 4; ++taken)
        handed.taken();
    handed.give(c->rows);
    ASSERT_TRUE(handed.waiting());
    EXPECT_EQ(handed.waiting()->mcode, 7);
    EXPECT_EQ(handed.waiting()->qty, "5");
}

TEST_F(BillFinder, CopyHandsOverAtMost150Products)
{
    for (long m = 100; m < 260; ++m) {
        add_product(db(), {.mcode = m, .name = "P" + QString::number(m)});
        add({"counter_no", 8, m, 1, "10"});
    }
    const std::optional<CopiedBill> c = copy_bill(db(), FinderList::counter, 8);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->rows.size(), size_t(bill_rows_limit));
    EXPECT_EQ(c->rows.front().mcode, 100) << "in the bill's order";
}

// A list shows the newest bills up to the limit; "more…" brings the next
// ones below the last shown, each bill whole (a bill of two lines is never
// cut between two pages), until none is left; the credit list of a name and
// a product's amounts page alike.
TEST_F(BillFinder, TheNewestBillsFirstAndMoreBelowTheLast)
{
    for (long n = 1; n <= 5; ++n) {
        add({"cash_no", n, 7, 1, "10", "O'BRIEN"});
        add({"cash_no", n, 8, 1, "100000", "O'BRIEN"});
        add({"credit_no", 20 + n, 7, 1, "10", "-", "501"});
    }
    add({"cash_no", 6, 7, 1, "10", "MENON"});

    FinderQuery q;
    q.name = "BRI";
    q.limit = 2;
    const FinderResult r = find_bills(db(), q);
    EXPECT_EQ(shown(r.cash), QStringList({"5 15/06/25 105010.50 COUNTER2 O'BRIEN",
                                          "4 15/06/25 105010.50 COUNTER2 O'BRIEN"}));
    EXPECT_TRUE(r.cash_more);
    EXPECT_FALSE(r.counter_more) << "no counter bill at all";
    EXPECT_EQ(r.credit.size(), 2u);
    EXPECT_TRUE(r.credit_more);

    struct Page {
        FinderList list;
        long below;
        std::vector<long> numbers;
        bool more;
    };
    const Page pages[] = {
        {FinderList::cash, 4, {3, 2}, true},   {FinderList::cash, 2, {1}, false},
        {FinderList::cash, 1, {}, false},      {FinderList::credit, 24, {23, 22}, true},
        {FinderList::credit, 22, {21}, false},
    };
    for (const Page& p : pages) {
        const FoundPage found = find_more_bills(db(), q, p.list, p.below);
        std::vector<long> numbers;
        for (const FoundBill& b : found.bills) numbers.push_back(b.number);
        EXPECT_EQ(numbers, p.numbers) << p.below;
        EXPECT_EQ(found.more, p.more) << p.below;
        EXPECT_FALSE(found.failed);
    }
    for (const FoundBill& b : find_more_bills(db(), q, FinderList::cash, 4).bills)
        EXPECT_EQ(finder_amount(b.amount), "105010.50") << "every line of the bill";

    q.product = 8;
    const FoundPage product = find_more_bills(db(), q, FinderList::cash, 3);
    ASSERT_EQ(product.bills.size(), 2u);
    EXPECT_EQ(finder_amount(product.bills[0].amount), "105000.00") << "the product's lines only";

    // The default limit: no list holds more than it.
    FinderQuery every;
    every.name = "BRI";
    EXPECT_EQ(find_bills(db(), every).cash.size(), 5u);
    EXPECT_FALSE(find_bills(db(), every).cash_more);
}

// A year of cash bills, two lines each and three on the newest: a name on
// nearly every bill is found among the newest lines, a rare one beyond
// them too, newest first and each bill once, the bill the newest lines end
// in among them (its named line beyond their end), and "more…" goes on
// below the last shown.
TEST_F(BillFinder, AYearOfBillsByACommonAndARareName)
{
    const int bills = 10000;
    db().run_sql("insert into bills (code, op, cash_no, userid, mcode, sqty, rate, sale4_amt, vat4_amt, tax_rate, "
                 "cust_name, cust_adr2, cuscode, inv_date) "
                 "select 100 + i, 2, (i + 1) / 2, 5, 7, 1, 10, 10, 0.5, 5, 'MENON', '-', '0', '2025-06-15' "
                 "from generate_series(1, ?) i",
                 {2 * bills});
    db().run_sql("insert into bills (code, op, cash_no, userid, mcode, sqty, rate, sale4_amt, vat4_amt, tax_rate, "
                 "cust_name, cust_adr2, cuscode, inv_date) values (50, 2, ?, 5, 8, 1, 10, 10, 0.5, 5, 'O''BRIEN', "
                 "'-', '0', '2025-06-15')",
                 {bills});
    // The rare name: the newest bill, two old ones, and the bill whose two
    // lines straddle the end of the newest lines read.
    const long straddling = bills - 7999;
    for (long n : {long(bills), 1500L, 3L})
        db().run_sql("update bills set cust_name = 'MRS O''BRIEN' where code = (select min(code) from bills where "
                     "cash_no = ? and cust_name = 'MENON')",
                     {qlonglong(n)});
    // Which of its lines is read last is the server's choice: each in turn.
    for (const char* line : {"min", "max"}) {
        db().run_sql(QString("update bills set cust_name = case when code = (select %1(code) from bills where "
                             "cash_no = ?) then 'MRS O''BRIEN' else 'MENON' end where cash_no = ?")
                         .arg(line),
                     {qlonglong(straddling), qlonglong(straddling)});
        FinderQuery q;
        q.name = "BRI";
        std::vector<long> numbers;
        for (const FoundBill& b : find_bills(db(), q).cash) numbers.push_back(b.number);
        EXPECT_EQ(numbers, (std::vector<long>{bills, straddling, 1500, 3})) << line;
    }

    struct Case {
        const char* name;
        int limit;
        std::vector<long> numbers;
        bool more;
    } cases[] = {
        {"BRI", 50, {bills, straddling, 1500, 3}, false},
        {"BRI", 2, {bills, straddling}, true},
        {"MEN", 3, {bills, bills - 1, bills - 2}, true},
        {"ZZZ", 50, {}, false},
    };
    for (const Case& c : cases) {
        FinderQuery q;
        q.name = c.name;
        q.limit = c.limit;
        const FinderResult r = find_bills(db(), q);
        std::vector<long> numbers;
        for (const FoundBill& b : r.cash) numbers.push_back(b.number);
        EXPECT_EQ(numbers, c.numbers) << c.name << " " << c.limit;
        EXPECT_EQ(r.cash_more, c.more) << c.name << " " << c.limit;
        EXPECT_EQ(r.failures, 0);
    }
    FinderQuery q;
    q.name = "o'b";
    q.limit = 2;
    const FoundPage next = find_more_bills(db(), q, FinderList::cash, straddling);
    std::vector<long> numbers;
    for (const FoundBill& b : next.bills) numbers.push_back(b.number);
    EXPECT_EQ(numbers, (std::vector<long>{1500, 3}));
    EXPECT_FALSE(next.more);
    const FinderResult newest = find_bills(db(), q);
    ASSERT_FALSE(newest.cash.empty());
    EXPECT_EQ(finder_amount(newest.cash[0].amount), "21.00") << "the newest bill's two named lines";
}

// At the screen: a row "more…" closes a list that has more; a click on it
// (or Enter) puts the next bills in its place, and the bill commands pass it by.
TEST_F(BillFinder, MoreAtTheFinderScreen)
{
    for (long n = 1; n <= finder_bill_limit + 3; ++n) add({"cash_no", n, 7, 1, "10", "O'BRIEN"});
    find_bill fb(state);
    fb.show();
    fb.combo_cust->setCurrentIndex(-1);
    fb.combo_cust->setEditText("BRI");
    fb.Command2->click();
    ASSERT_EQ(fb.g1->rowCount(), finder_bill_limit + 1);
    EXPECT_EQ(fb.g1->item(0, 0)->text(), QString::number(finder_bill_limit + 3));
    EXPECT_EQ(fb.g1->item(finder_bill_limit, 0)->text(), finder_more_text);

    fb.g1->setFocus();
    fb.g1->setCurrentCell(finder_bill_limit, 0);
    fb.mnu_copy_cash->trigger();
    EXPECT_TRUE(fb.isVisible()) << "the row of more is no bill to copy";
    QTest::keyClick(fb.g1, Qt::Key_Return);
    ASSERT_EQ(fb.g1->rowCount(), finder_bill_limit + 3) << "the next bills, and no row of more";
    EXPECT_EQ(fb.g1->item(finder_bill_limit, 0)->text(), "3");
    EXPECT_EQ(fb.g1->item(finder_bill_limit + 2, 0)->text(), "1");
    EXPECT_EQ(fb.g1->currentRow(), finder_bill_limit) << "the first of them is current";
}

TEST_F(BillFinder, TheFinderListsAndTheirForms)
{
    EXPECT_EQ(finder_number_column(FinderList::counter), "counter_no");
    EXPECT_EQ(finder_list_of(cashbill_member()), FinderList::cash);
    EXPECT_EQ(finder_list_of(counter_member()), FinderList::counter);
    const std::vector<ListEntry> customers = finder_customers(db());
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[0].text, "Menon Stores");
    const std::vector<ListEntry> products = finder_products(db());
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].text, "CALPOL>>1");
}

}  // namespace
}  // namespace tarvo::billing
