// What opening and Refresh read from the data file: the user's unsaved lines
// of the member and the returns, the lists, a regular customer's address, a
// scanned stock label.
#include "billing/bill_modify.h"
#include "billing/sale_bill_data.h"
#include "billing_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

// Runs the reading functions against a data file that SetUp fills with products, each test adding
// its own drafts, returns, lists or batches. Drafts and returns go in as rows, load_drafts or
// load_returns picks out those of one user, and take_drafts puts the drafts into a BillSlots,
// whose captions and marks are then checked.
class BillData : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        // The three products differ in the flags that the list test depends on: 7 is plain, 8 has
        // counter_sal set and 9 is discontinued. The draft, return and scan tests use only 7.
        add_product(db(), {.mcode = 7, .name = "Paracetamol 500", .packing = 10});
        add_product(db(), {.mcode = 8, .name = "Amoxil", .packing = 1, .counter_sal = 1});
        add_product(db(), {.mcode = 9, .name = "Old syrup", .packing = 1, .discontinue = 1});
    }
};

// User 5's cash drafts in slot 5 and slot 2 (the newest), another user's and
// the user's own counter drafts beside them.
TEST_F(BillData, OpeningTakesTheUsersDraftsOfItsOwnFormIntoTheirSlots)
{
    // At a rate of 10, 2 units make 20, less 10% is 18, plus 14% tax is 20.52, the caption
    // expected for slot 5.
    write_draft(db(), {.slot = 5, .mcode = 7, .qty = 2, .disc = "10", .tax_rate = "14"});
    write_draft(db(), {.user = 6, .slot = 2, .mcode = 7, .qty = 9});
    write_draft(db(), {.op = 1, .slot = 3, .mcode = 7, .qty = 4});
    // Written last, so slot 2 is the newest although slot 5 is higher. 3 units at 10 make 30, less
    // 10% is 27, plus 5% tax is 28.35.
    write_draft(db(), {.slot = 2, .mcode = 7, .qty = 3, .disc = "10", .tax_rate = "5"});

    const std::vector<DraftLine> drafts = load_drafts(db(), cashbill_member(), 5);
    ASSERT_EQ(drafts.size(), 2u);
    // Rows come in the order they were written, not by slot, so slot 5 stands before slot 2.
    EXPECT_EQ(drafts[0].line.slot, 5);
    EXPECT_EQ(drafts[0].line.product, "PARACETAMOL 500>>10");
    BillSlots bill;
    take_drafts(bill, drafts);
    EXPECT_EQ(bill.label_caption(2), "28.35");
    EXPECT_EQ(bill.label_caption(5), "20.52");
    EXPECT_EQ(bill.newest_slot(), 2);
    // sale4 is the line's gross, 3 x 10, before discount and tax.
    EXPECT_EQ(bill.lines()[1].amounts.sale4, Money::whole(30));
    EXPECT_FALSE(bill.mark(2).modified);

    // The rows left out above are found under their own member or user, so it was the filter that
    // dropped them.
    EXPECT_EQ(load_drafts(db(), counter_member(), 5).size(), 1u);
    EXPECT_EQ(load_drafts(db(), cashbill_member(), 6).size(), 1u);
}

TEST_F(BillData, ASavedBillUnderModificationMarksItsSlot)
{
    write_draft(db(), {.slot = 1, .mcode = 7});
    write_draft(db(), {.slot = 3, .mcode = 7, .bill_no = 415, .vno = 900, .inv_date = QDate(2025, 5, 3)});
    // This row is written last, yet newest_slot() must still give 3.
    write_draft(db(), {.slot = 12, .mcode = 7, .bill_no = 416, .vno = 905});
    BillSlots bill;
    take_drafts(bill, load_drafts(db(), cashbill_member(), 5));
    // A draft without a bill number leaves its slot unmarked; slot 3's row carries one, so its
    // number, vno and date go into the mark.
    EXPECT_FALSE(bill.mark(1).modified);
    const SlotMark& m = bill.mark(3);
    EXPECT_TRUE(m.modified);
    EXPECT_EQ(m.bill_no, 415);
    EXPECT_EQ(m.vno, 900);
    EXPECT_EQ(m.date, "03/05/25");
    // A row outside the eight slots is listed but marks nothing.
    EXPECT_EQ(bill.lines().size(), 3u);
    EXPECT_EQ(bill.newest_slot(), 3);
}

TEST_F(BillData, ReturnsOfTheUserOrOfTheBillUnderModification)
{
    // 2 units at 10 make 20, plus 5% tax is 21. The trailing 901 on the third return is the bill's
    // vno plus one, the key by which stored returns are read; 0 asks for pending ones.
    write_return(db(), 41, 5, 7, 2, "10", "5");       // the user's unsaved return: 21.00
    write_return(db(), 42, 6, 7, 1, "10", "5");       // another user's
    write_return(db(), 43, 5, 7, 3, "10", "0", 901);  // stored with bill 415 (vno 900)

    const std::vector<ReturnLine> own = load_returns(db(), 5, 0, 1);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].code, 41);
    EXPECT_EQ(own[0].amount, Money::whole(21));
    EXPECT_EQ(g7_cells(own[0]).at(0), "Paracetamol 500>>10");

    const std::vector<ReturnLine> stored = load_saved_returns(db(), 901);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].qty, 3);
    EXPECT_EQ(stored[0].amount, Money::whole(30));

    // Under modification the grid shows the user's drafts of them, in the
    // slot that holds the bill.
    ASSERT_TRUE(run_in_transaction(db(), 1, [](Db& t) { EXPECT_EQ(copy_saved_returns(t, 5, 3, 901), 1); }).ok);
    const std::vector<ReturnLine> drafts = load_returns(db(), 5, 901, 3);
    ASSERT_EQ(drafts.size(), 1u);
    // The copy is a row of its own, so the stored return 43 is not the one shown for changing.
    EXPECT_NE(drafts[0].code, 43);
    EXPECT_EQ(drafts[0].amount, Money::whole(30));
    EXPECT_TRUE(load_returns(db(), 5, 901, 2).empty()) << "another slot";
    EXPECT_TRUE(load_returns(db(), 6, 901, 3).empty()) << "another user";
    EXPECT_EQ(load_returns(db(), 5, 0, 1).size(), 1u) << "not a pending return";
}

TEST_F(BillData, RefreshListsWhatEachMemberSells)
{
    db().run_sql("insert into doctors (code, name) values (3, 'DR MENON'), (2, 'DR ALEX')");
    // Product 9 is discontinued and missing from both lists. Product 8 appears for the cash bill
    // but not for the counter, which leaves the counter with product 7 alone.
    const RefreshedLists cash = refresh_lists(db(), cashbill_member(), file.name());
    ASSERT_TRUE(cash.products);
    ASSERT_EQ(cash.products->size(), 2u);
    EXPECT_EQ(cash.products->at(0).text, "AMOXIL>>1");
    // The data file's own row 0 "-" stands first.
    EXPECT_EQ(cash.doctors->at(1).text, "DR ALEX");
    // No regular customer: the cash bill's Refresh stops there.
    EXPECT_FALSE(cash.customers);
    // With the same empty customer table the counter's refresh below does finish, so this early
    // stop belongs to the cash bill.
    EXPECT_FALSE(cash.finished);

    const RefreshedLists counter = refresh_lists(db(), counter_member(), file.name());
    ASSERT_EQ(counter.products->size(), 1u);
    EXPECT_EQ(counter.products->at(0).code, 7);
    ASSERT_TRUE(counter.data_files);
    // The file already open and PostgreSQL's own template1 database are kept out of the choice of
    // data files.
    EXPECT_FALSE(counter.data_files->contains(file.name()));
    EXPECT_FALSE(counter.data_files->contains("template1"));
    EXPECT_TRUE(counter.finished);

    db().run_sql("delete from medicines");
    const RefreshedLists none = refresh_lists(db(), cashbill_member(), file.name());
    // An unset list differs from an empty one: it tells the caller to keep what it shows.
    EXPECT_FALSE(none.products);
    EXPECT_FALSE(none.doctors) << "without products no list changes";
}

TEST_F(BillData, ARegularCustomersAddress)
{
    db().run_sql("insert into city (code, name) values (4, 'KOCHI')");
    db().run_sql(
        "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
        "(501, 'ABRAHAM JOSE', 'MG ROAD', 'NEAR PARK', '98470', 4), (502, 'BINDU', 'X', 'Y', 'Z', 99)");
    const std::optional<CustomerAddress> a = read_customer(db(), 501);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->addr1, "MG ROAD");
    EXPECT_EQ(a->addr2, "NEAR PARK");
    EXPECT_EQ(a->phone, "98470");
    EXPECT_EQ(a->city, "KOCHI");
    // Customer 502 points to city 99, which has no row. The customer is still found and only the
    // city stays unset, whereas the unknown code 503 gives no address at all.
    EXPECT_FALSE(read_customer(db(), 502)->city) << "a city not on file";
    EXPECT_FALSE(read_customer(db(), 503));
}

struct DataScanCase {
    const char* typed;
    ScannedLabel::Kind kind;
    const char* prompt;
};
// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// DataScanCase. Failure messages then show the typed text instead of raw bytes.
void PrintTo(const DataScanCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class Scans : public BillData, public ::testing::WithParamInterface<DataScanCase> {};

TEST_P(Scans, ALabelNamesAStockRow)
{
    // The two batches differ only in units, so 61 and 62 separate a label in stock from one that
    // is known but sold out.
    add_batch(db(), {.code = 61, .mcode = 7, .units = 5});
    add_batch(db(), {.code = 62, .mcode = 7, .units = 0});
    const DataScanCase& c = GetParam();
    const ScannedLabel s = scan_label(db(), c.typed);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.prompt, c.prompt);
    // The product code is checked only for a label in stock; the other kinds promise nothing about
    // it here.
    if (c.kind == ScannedLabel::in_stock) {
        EXPECT_EQ(s.mcode, 7);
    }
}

// 63 is a whole number with no batch behind it. 61.5 must not be cut to 61, which would find a
// batch in stock. Text that is no number gives no prompt, unlike a wrong code.
INSTANTIATE_TEST_SUITE_P(Labels, Scans,
                         ::testing::Values(DataScanCase{"61", ScannedLabel::in_stock, ""},
                                           DataScanCase{"62", ScannedLabel::no_stock,
                                                    "NO STOCK FOR PARACETAMOL 500 >> 10"},
                                           DataScanCase{"63", ScannedLabel::wrong_code, "WRONG BAR CODE"},
                                           DataScanCase{"61.5", ScannedLabel::wrong_code, "WRONG BAR CODE"},
                                           DataScanCase{"", ScannedLabel::not_a_code, ""},
                                           DataScanCase{"abc", ScannedLabel::not_a_code, ""}));

}  // namespace
}  // namespace tarvo::billing
