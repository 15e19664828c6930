// The prints of a receipt: the voucher on 8 x 4 in, the pay-in slip on
// 10 x 6 in and the ledger row's print on 8 x 6 in, each of the one voucher
// selected by its number; nothing for a voucher without a number.
#include "report/document.h"
#include "report_test_support.h"
#include "vouchers/voucher_print.h"
#include "vouchers_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;
using tarvo::test::CatchPreviews;
using tarvo::test::PrintToFiles;

// Prints a voucher of two lines, 600 against bill 17 and 150 on account, and checks that a second
// voucher of 99 stays out. The parameterized test writes each of the receipt's prints to a PDF and
// reads back its page size and text. The last test goes through the preview instead and inspects
// the request that was caught.
class VoucherPrint : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        state.app_path = tarvo::test::source_dir();
        credit_bill(500, "17", QDate(2009, 5, 1), "1000");
        // The number returned here is passed to the next add with serial 2, which makes both lines
        // one voucher; an add without a number starts another.
        first = add(line(Category::against_ref, "600", 500, "17")).vno;
        add(line(Category::on_account, "150"), first, 2);
        other = add(line(Category::on_account, "99")).vno;  // another voucher, not printed
    }
    long first = 0, other = 0;
};

struct PrintCase {
    const char* name;
    // A pointer to member lets one test body pick each print out of the receipt member.
    PrintChoice VoucherMember::*print;
    // In millimetres: a height of 101.6 is 4 in and 152.4 is 6 in.
    double width, height;
    const char* heading;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the raw bytes
// of the case.
void PrintTo(const PrintCase& c, std::ostream* os)
{
    *os << c.name;
}

class VoucherPrints : public VoucherPrint, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(VoucherPrints, OneVoucherOnItsPaper)
{
    const PrintCase& c = GetParam();
    PrintToFiles printers;
    const PrintChoice& chosen = receipt_member().*c.print;
    ReportRun run = voucher_print_run(chosen, first);
    run.output = ReportOutput::pdf;
    run.pdf_path = printers.folder() + "/voucher.pdf";
    const ReportResult r = run_report(state, run);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // One record for each line of the voucher; a third would mean the selection let the other
    // voucher in.
    EXPECT_EQ(r.records, 2);
    const auto sizes = tarvo::test::pdf_page_sizes(run.pdf_path);
    ASSERT_FALSE(sizes.empty());
    EXPECT_NEAR(sizes[0].width(), c.width, 0.5);
    EXPECT_NEAR(sizes[0].height(), c.height, 0.5);
    const QString text = tarvo::test::pdf_text(run.pdf_path);
    EXPECT_TRUE(text.contains(c.heading)) << text.toStdString();
    EXPECT_TRUE(text.contains("RAVI MEDICALS")) << text.toStdString();
    // Neither line is of 750, so this text can only come from the total, 600 + 150.
    EXPECT_TRUE(text.contains("750.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("99.00")) << "another voucher printed";
}

INSTANTIATE_TEST_SUITE_P(
    Receipt, VoucherPrints,
    ::testing::Values(PrintCase{"voucher", &VoucherMember::voucher_print, 215.6, 101.6, "RECEIPT VOUCHER"},
                      PrintCase{"payin_slip", &VoucherMember::payin_print, 253.7, 152.4, "PAY-IN SLIP"},
                      PrintCase{"ledger_row", &VoucherMember::ledger_print, 215.6, 152.4, "RECEIPT VOUCHER"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoucherPrint, PreviewAtItsZoomAndNothingForANewVoucher)
{
    PrintToFiles printers;
    CatchPreviews previews;
    const ReportResult r = print_voucher(state, receipt_member().voucher_print, first);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(previews.requests().size(), 1u);
    EXPECT_EQ(previews.requests()[0].zoom, 120);
    EXPECT_FALSE(previews.requests()[0].options.has_group_tree);
    EXPECT_EQ(previews.requests()[0].window, QRect(0, 0, 1024, 740));
    // Number 0 stands for a voucher not yet saved: no records, and the count below stays at 1
    // because no second preview was asked for.
    EXPECT_EQ(print_voucher(state, receipt_member().voucher_print, 0).records, 0);
    EXPECT_EQ(previews.requests().size(), 1u);
}

}  // namespace
}  // namespace tarvo::vouchers
