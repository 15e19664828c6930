// The lines of a payment: the receipt's engine with the sides swapped. The
// supplier's open credit rows (as a purchase opens them, with ori_cr_amt
// alone) are listed by due date and settled with dr_amt; amounts must read
// as numbers not below 0.
#include "vouchers_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Two open purchases of one supplier, 1049.70 and 300, dated a day apart, so that a voucher date
// can fall before, on or after the first of them.
class PaymentLines : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        add_account(supplier, "MEDI DISTRIBUTORS", 23);
        purchase(800, "P-9", QDate(2009, 5, 1), "1049.70");
        purchase(801, "P-10", QDate(2009, 5, 2), "300");
    }

    // With vno 0 the line starts a voucher of its own; the number it was given comes back in the
    // outcome and is passed again, with the next serial, to add a further line.
    AddOutcome add_pay(const VoucherLine& l, long vno = 0, int next_serial = 1)
    {
        return add(l, vno, next_serial, payment_member());
    }

    QVariantMap row(const QString& table, long vno, int sl_no)
    {
        // A placeholder can't stand for a table name, so that part is joined in and must be a
        // literal of the test; the number and serial are bound.
        const auto rows =
            db().rows("select * from " + table + " where vno = ? and sl_no = ?", {qlonglong(vno), sl_no});
        // No row and several rows both give an empty map, whose values read as 0 or "". An
        // expectation of 0 alone would therefore pass on a missing row, so each test also checks a
        // value that isn't empty.
        return rows.size() == 1 ? rows.front() : QVariantMap{};
    }
};

struct ListingCase {
    const char* name;
    QDate vdate;
    QStringList bills;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The limit is inclusive: P-9 is missing on 30 April and listed on 1 May itself. A null date lists
// nothing rather than everything.
const ListingCase listing_cases[] = {
    {"due_the_day_before", QDate(2009, 4, 30), {}},
    {"due_on_the_voucher_date", QDate(2009, 5, 1), {"P-9"}},
    {"both_due", QDate(2009, 5, 2), {"P-9", "P-10"}},
    {"no_date", QDate(), {}},
};

// PaymentLines already brings the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring that base a second time.
class PaymentListing : public PaymentLines, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(PaymentListing, OpenCreditRowsDueUpToTheDateEarliestFirst)
{
    QStringList listed;
    for (const OpenBill& b : list_open_bills(db(), payment_member(), false, supplier, GetParam().vdate))
        listed << b.bill_no;
    // Comparing whole lists checks the order as well as the contents.
    EXPECT_EQ(listed, GetParam().bills);
}

INSTANTIATE_TEST_SUITE_P(Payment, PaymentListing, ::testing::ValuesIn(listing_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaymentLines, SettlementDebitsTheSupplierAndLeavesTheRestOpen)
{
    // Nothing is paid yet, so balance and original must agree; a difference here would spoil the
    // sums below.
    const std::optional<BillFigures> f = read_bill_figures(db(), false, 800, supplier);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->balance.fmt2(), "1049.70");
    EXPECT_EQ(f->original.fmt2(), "1049.70");

    const AddOutcome out = add_pay(pay(Category::against_ref, "1000", 800, "P-9"));
    ASSERT_EQ(out.result, AddResult::added);
    const QVariantMap d = row("daybok", out.vno, 1);
    EXPECT_EQ(d.value("v_type").toString(), "PV");
    // The swap of sides shows here: the supplier stands in recact and cash in payact, while a
    // receipt has cash in recact and the customer in payact.
    EXPECT_EQ(d.value("recact").toInt(), supplier);
    EXPECT_EQ(d.value("payact").toInt(), cash);
    const QVariantMap s = row("outstandings", out.vno, 1);
    EXPECT_EQ(s.value("v_type").toString(), "PV");
    // The settlement row points at its bill through adj_no, and the bill's open amount falls by
    // it: 1049.70 - 1000 = 49.70.
    EXPECT_EQ(s.value("adj_no").toInt(), 800);
    EXPECT_EQ(Money::from_variant(s.value("dr_amt")), rs("1000"));
    EXPECT_EQ(Money::from_variant(s.value("ori_dr_amt")), rs("1000"));
    EXPECT_EQ(Money::from_variant(s.value("cr_amt")), rs("0"));
    EXPECT_EQ(open_of(800), rs("49.70"));

    const std::optional<LoadedVoucher> loaded = load_voucher(db(), payment_member(), out.vno);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->rows.size(), 1u);
    EXPECT_EQ(loaded->rows[0][col_accounts], "Cr - CASH\nDr - MEDI DISTRIBUTORS");
    EXPECT_EQ(loaded->rows[0][col_cash], "1");
    EXPECT_EQ(loaded->rows[0][col_account], "160");
    // A payment's total carries its caption inside the text, where a receipt's is the bare figure.
    EXPECT_EQ(total_text(payment_member(), loaded->rows), "TOTAL PAYMENTS : 1000.00");
    // A receipt of that number is no payment, nor the reverse.
    EXPECT_FALSE(load_voucher(db(), receipt_member(), out.vno));
}

TEST_F(PaymentLines, AdvanceOpensADebitRowAndDelGivesTheBillBack)
{
    const long v = add_pay(pay(Category::against_ref, "1000", 800, "P-9")).vno;
    VoucherLine advance = pay(Category::advance, "250");
    advance.due_dt = QDate(2009, 5, 31);
    ASSERT_EQ(add_pay(advance, v, 2).result, AddResult::added);
    const QVariantMap open = row("outstandings", v, 2);
    EXPECT_EQ(open.value("bill_no").toString(), "ADVANCE");
    // An advance settles nothing, so adj_no stays 0, and the row is itself open for later
    // settlement.
    EXPECT_EQ(open.value("adj_no").toInt(), 0);
    EXPECT_EQ(Money::from_variant(open.value("dr_amt")), rs("250"));
    EXPECT_EQ(Money::from_variant(open.value("ori_dr_amt")), rs("250"));

    // Only serial 1 goes, and the 1000 it had settled returns to the bill: 49.70 + 1000 = 1049.70.
    // The advance has no part in that sum.
    EXPECT_EQ(delete_voucher_line(db(), v, 1), DeleteResult::deleted);
    EXPECT_EQ(open_of(800), rs("1049.70"));
}

TEST_F(PaymentLines, ZeroAmountSavesALineOfZero)
{
    const AddOutcome out = add_pay(pay(Category::on_account, "0"));
    ASSERT_EQ(out.result, AddResult::added);
    EXPECT_EQ(Money::from_variant(row("daybok", out.vno, 1).value("amount")), rs("0"));
}

// ---- The amount check of ADD, beside the receipt's ----

struct AmountCase {
    const char* name;
    const char* text;
    bool payment_ok, receipt_ok;
};

void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << c.name;
}

// The two rules part at two texts. "0" passes for a payment only, and "12abc" for a receipt only,
// since a payment wants the whole text to be a number.
const AmountCase amount_cases[] = {
    {"positive", "400", true, true},       {"decimals", "12.50", true, true},
    {"zero", "0", true, false},            {"negative", "-5", false, false},
    {"trailing_text", "12abc", false, true}, {"empty", "", false, false},
    {"blank", "  ", false, false},
};

class AmountChecks : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountChecks, EachMemberByItsRule)
{
    // All but the amount is filled in validly, and on account needs no bill, so a refusal can only
    // come from the amount.
    LineEntry e;
    e.date_text = "01/05/09";
    e.account = supplier;
    e.category = int(Category::on_account);
    e.cash = cash;
    e.amount_text = GetParam().text;
    e.due_text = "__/__/__";
    e.chq_date_text = "__/__/__";
    // One entry goes through both members, held by address so that neither is copied into the
    // pair.
    for (const auto& [m, ok] : {std::pair{&payment_member(), GetParam().payment_ok},
                                std::pair{&receipt_member(), GetParam().receipt_ok}}) {
        const LineCheck c = check_line(*m, e, QDate(2009, 4, 1), QDate(2010, 3, 31));
        EXPECT_EQ(c.ok, ok) << m->v_type.toStdString();
        if (!ok) {
            EXPECT_EQ(ctl_name(c.focus), "txt_rec_amt") << m->v_type.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Payment, AmountChecks, ::testing::ValuesIn(amount_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaymentLines, TwoWorkstationsPayingOneBillSaveOneLine)
{
    Db holder = file.open_another();
    holder.begin();
    // The lock on the bill's own row has to be held before the race starts, so that both payments
    // meet at that row.
    holder.run_sql("select 1 from outstandings where vno = 800 and adj_no = 0 for update");
    const auto [a, b] = race(holder, pay(Category::against_ref, "1000", 800, "P-9"),
                             pay(Category::against_ref, "1000", 800, "P-9"), 0, payment_member());
    // Either thread may win, so the outcomes are counted, not tied to a or b. The loser finds
    // 49.70 left for its 1000 and is refused.
    EXPECT_EQ((a.result == AddResult::added) + (b.result == AddResult::added), 1);
    EXPECT_EQ((a.result == AddResult::balance_changed) + (b.result == AddResult::balance_changed), 1);
    EXPECT_EQ(open_of(800), rs("49.70"));
}

}  // namespace
}  // namespace tarvo::vouchers
