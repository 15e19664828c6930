// AUTO ADJUST: one amount received spread over a party's bills, the chosen
// bill first, then the oldest, each line settling what its bill has open
// when the line is written.
#include "vouchers_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Runs auto_adjust over two open bills of one customer, 300 and 500, and checks what it writes
// against a table of cases. Each AdjustCase becomes one test: the bills are entered and listed,
// optionally swapped or partly settled over a second connection, and then the run is made on that
// list. The result is read twice, from the returned outcome and from the data file. The lines and
// bills vectors of a case run in parallel, one entry for each line written.
struct AdjustCase {
    const char* name;
    const char* amount;
    bool second_chosen;              // the 500 bill chosen before pressing
    const char* settled_elsewhere;   // taken from the 300 bill on another workstation after listing
    std::vector<const char*> lines;  // amounts written, in order
    std::vector<long> bills;         // the bill each line settles
    const char* remaining;
    const char* open_300;
    const char* open_500;
};

// GoogleTest finds this by overload when it prints a parameter; without it a case would show as
// raw bytes.
void PrintTo(const AdjustCase& c, std::ostream* os)
{
    *os << c.name;
}

// In the first case 600 pays the 300 of bill 501, and the 300 left goes to 502, whose open amount
// falls to 200.
const AdjustCase adjust_cases[] = {
    {"covers_first_and_part_of_second",
     "600",
     false,
     "0",
     {"300.00", "300.00"},
     {501, 502},
     "0.00",
     "0.00",
     "200.00"},
    {"covers_both", "800", false, "0", {"300.00", "500.00"}, {501, 502}, "0.00", "0.00", "0.00"},
    {"more_than_both_leaves_the_rest",
     "1000",
     false,
     "0",
     {"300.00", "500.00"},
     {501, 502},
     "200.00",
     "0.00",
     "0.00"},
    {"chosen_bill_first", "600", true, "0", {"500.00", "100.00"}, {502, 501}, "0.00", "200.00", "0.00"},
    {"bill_lowered_meanwhile_settles_what_is_left",
     "600",
     false,
     "100",
     {"200.00", "400.00"},
     {501, 502},
     "0.00",
     "0.00",
     "100.00"},
};

class AutoAdjust : public VoucherTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(AutoAdjust, SpreadsTheAmountBillByBill)
{
    const AdjustCase& c = GetParam();
    credit_bill(501, "A1", QDate(2009, 5, 1), "300");
    credit_bill(502, "A2", QDate(2009, 5, 10), "500");
    std::vector<OpenBill> bills = list_open_bills(db(), receipt_member(), true, customer, QDate(2009, 6, 1));
    ASSERT_EQ(bills.size(), 2u);
    EXPECT_EQ(bills[0].vno, 501) << "the oldest bill first";
    if (c.second_chosen)
        std::swap(bills[0], bills[1]);
    // The list in bills was read before this line is added, so it still carries 300 for bill 501
    // while only 200 is open; the run has to write 200 there and 400 on 502.
    if (QString(c.settled_elsewhere) != "0") {
        Db other = file.open_another();
        ASSERT_EQ(add_voucher_line(other, receipt_member(), 0, 1,
                                   line(Category::against_ref, c.settled_elsewhere, 501, "A1"))
                      .result,
                  AddResult::added);
    }
    // Read only now, since the line from the other connection is added with voucher number 0 and
    // so draws a number of its own.
    const long first_number = counter();

    const AutoAdjustOutcome out =
        auto_adjust(db(), receipt_member(), 0, 0, line(Category::against_ref, "0"), bills, rs(c.amount));
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(out.lines.size(), c.lines.size());
    for (size_t i = 0; i < out.lines.size(); ++i) {
        EXPECT_EQ(out.lines[i].line.amount.fmt2(), c.lines[i]) << i;
        EXPECT_EQ(out.lines[i].line.bill_vno, c.bills[i]) << i;
        EXPECT_EQ(out.lines[i].sl_no, int(i) + 1);
    }
    EXPECT_EQ(out.vno, first_number) << "one voucher number for every line of the run";
    EXPECT_EQ(counter(), first_number + 1);
    EXPECT_EQ(out.remaining.fmt2(), c.remaining);
    EXPECT_EQ(open_of(501).fmt2(), c.open_300);
    EXPECT_EQ(open_of(502).fmt2(), c.open_500);
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(out.vno)}).toInt(),
              int(c.lines.size()));
}

INSTANTIATE_TEST_SUITE_P(Bills300And500, AutoAdjust, ::testing::ValuesIn(adjust_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::vouchers
