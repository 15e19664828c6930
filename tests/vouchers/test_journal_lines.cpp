// The lines of a journal: each a double entry between the line's account
// and a second one, on the side chosen for the line; which open rows it
// lists and settles follows that side, and a saved voucher shows each line
// by its own side.
#include "vouchers_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::vouchers {
namespace {

using namespace tarvo::vouchers::test;

// Checks how a journal line is written, listed, read back and validated. `jv` builds a line and
// `add_jv` stores it through the fixture's `add` with the journal member; the tests then read the
// stored rows with `row` and `open_of`, or load the whole voucher. The side is a flag on the line,
// so two lines of one voucher may run in opposite directions. `JournalChecks` needs none of these
// rows: it runs `check_line` alone over a table of entries.
constexpr long general_expenses = 40;
constexpr long discount_received = 47;

class JournalLines : public VoucherTest {
protected:
    // The base set-up runs first, since the accounts and bills are written through what it
    // prepares. The three debit rows go in as 10, 9, ADVANCE, which is not the order the listing
    // test expects, so insertion order can't pass for sorting.
    void SetUp() override
    {
        VoucherTest::SetUp();
        add_account(supplier, "MEDI DISTRIBUTORS", 23);
        purchase(800, "P-9", QDate(2009, 5, 1), "1049.70");
        // The customer's open debit rows, all due on one day.
        for (const auto& [vno, bill] : {std::pair{701, "10"}, std::pair{702, "9"}, std::pair{703, "ADVANCE"}})
            db().run_sql(
                "insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, ori_dr_amt) "
                "values (?, 1, 'SR', ?, ?, '2009-04-20', '2009-04-30', 100)",
                {vno, qlonglong(customer), QString(bill)});
    }

    // With `credited` true the account ends up in `payact` and `second` in `recact`; false swaps
    // them. The category and bill number go through `line`, and the fields that make it a journal
    // line are set afterwards.
    static VoucherLine jv(bool credited, long account, long second, Category c, const char* amount,
                          long bill_vno = 0, const QString& bill_text = {})
    {
        VoucherLine l = line(c, amount, bill_vno, bill_text);
        l.vdate = QDate(2009, 5, 1);
        l.account = account;
        l.cash = second;
        l.account_credited = credited;
        // Without a bill text the line carries the journal's own label for the category, so this
        // must follow `line` and replace what that left.
        l.bill_text = bill_text.isEmpty() ? journal_member().categories.value(int(c)) : bill_text;
        return l;
    }

    // The defaults start a new voucher at serial 1. To append, pass the number returned by the
    // earlier add and the next serial.
    AddOutcome add_jv(const VoucherLine& l, long vno = 0, int next_serial = 1)
    {
        return add(l, vno, next_serial, journal_member());
    }

    // Yields an empty map unless exactly one row matches, so duplicates count as a miss. The table
    // name is joined into the text because a placeholder can bind only a value.
    QVariantMap row(const QString& table, long vno, int sl_no)
    {
        const auto rows =
            db().rows("select * from " + table + " where vno = ? and sl_no = ?", {qlonglong(vno), sl_no});
        return rows.size() == 1 ? rows.front() : QVariantMap{};
    }
};

TEST_F(JournalLines, EachSideWritesItsColumnsAndTheSavedVoucherShowsEachLineByItsOwn)
{
    const AddOutcome first =
        add_jv(jv(true, customer, general_expenses, Category::against_ref, "100", 702, "9"));
    ASSERT_EQ(first.result, AddResult::added);
    const AddOutcome second =
        add_jv(jv(false, supplier, discount_received, Category::against_ref, "49.70", 800, "P-9"), first.vno, 2);
    ASSERT_EQ(second.result, AddResult::added);

    struct Expected {
        int sl_no;
        long recact, payact;
        int jv_cr;
        long jv_act;
        const char* amount_column;
        long adj_no;
    };
    for (const Expected& x : {Expected{1, general_expenses, customer, 1, customer, "cr_amt", 702},
                              Expected{2, supplier, discount_received, 0, supplier, "dr_amt", 800}}) {
        const QVariantMap d = row("daybok", first.vno, x.sl_no);
        EXPECT_EQ(d.value("v_type").toString(), "JV");
        EXPECT_EQ(d.value("recact").toLongLong(), x.recact) << x.sl_no;
        EXPECT_EQ(d.value("payact").toLongLong(), x.payact) << x.sl_no;
        EXPECT_EQ(d.value("jv_cr").toInt(), x.jv_cr) << x.sl_no;
        EXPECT_EQ(d.value("jv_act").toLongLong(), x.jv_act) << x.sl_no;
        const QVariantMap s = row("outstandings", first.vno, x.sl_no);
        EXPECT_EQ(s.value("adj_no").toLongLong(), x.adj_no) << x.sl_no;
        EXPECT_EQ(Money::from_variant(s.value(x.amount_column)), Money::from_variant(d.value("amount")));
    }
    EXPECT_EQ(open_of(702), rs("0"));
    EXPECT_EQ(open_of(800), rs("1000"));

    const std::optional<LoadedVoucher> v = load_voucher(db(), journal_member(), first.vno);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows.size(), 2u);
    // The accounts column names the second account, whichever side it took; the line's own account
    // appears by its code, 150 or 160.
    EXPECT_EQ(v->rows[0][col_accounts], "GENERAL EXPENSES");
    EXPECT_EQ(v->rows[0][col_cash], "40");
    EXPECT_EQ(v->rows[0][col_account], "150");
    EXPECT_EQ(v->rows[1][col_accounts], "DISCOUNT RECEIVED");
    EXPECT_EQ(v->rows[1][col_cash], "47");
    EXPECT_EQ(v->rows[1][col_account], "160");
}

// Sorted as text, "10" would come before "9"; by value 9 leads, and a bill number that isn't
// numeric follows.
TEST_F(JournalLines, NumericBillNumbersListByValueThenTheRestAndAnAdvanceChosenIsOnlySettled)
{
    QStringList listed;
    for (const OpenBill& b : list_open_bills(db(), journal_member(), true, customer, QDate(2009, 5, 1)))
        listed << b.bill_no;
    EXPECT_EQ(listed, QStringList({"9", "10", "ADVANCE"}));

    const AddOutcome out = add_jv(jv(true, customer, general_expenses, Category::against_ref, "100", 703, "ADVANCE"));
    ASSERT_EQ(out.result, AddResult::added);
    const auto rows = db().rows("select adj_no from outstandings where vno = ?", {qlonglong(out.vno)});
    // One row with `adj_no` 703 proves the advance was used up; a second row would mean that the
    // line had also opened an amount of its own.
    ASSERT_EQ(rows.size(), 1u) << "a settlement only, no new advance";
    EXPECT_EQ(rows[0].value("adj_no").toInt(), 703);
    EXPECT_EQ(open_of(703), rs("0"));
}

// A payment's side is fixed by its member, so both journal columns stay 0.
TEST_F(JournalLines, NonJournalLinesRecordNoSide)
{
    const AddOutcome out = add(pay(Category::on_account, "5"), 0, 1, payment_member());
    ASSERT_EQ(out.result, AddResult::added);
    EXPECT_EQ(row("daybok", out.vno, 1).value("jv_cr").toInt(), 0);
    EXPECT_EQ(row("daybok", out.vno, 1).value("jv_act").toInt(), 0);
}

struct JournalCheck {
    const char* name;
    long second;
    const char* amount;
    // The field the check should point at; `Ctl::none` also means that the entry is expected to
    // pass.
    Ctl focus;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes.
void PrintTo(const JournalCheck& c, std::ostream* os)
{
    *os << c.name;
}

// Zero is accepted, while an empty or negative amount is refused at the amount field.
const JournalCheck journal_checks[] = {
    {"valid", general_expenses, "10", Ctl::none},
    {"same_account_twice", customer, "10", Ctl::combo_cash},
    {"empty_amount", general_expenses, "", Ctl::txt_rec_amt},
    {"negative_amount", general_expenses, "-1", Ctl::txt_rec_amt},
    {"zero_amount", general_expenses, "0", Ctl::none},
};

class JournalChecks : public ::testing::TestWithParam<JournalCheck> {};

// The date lies inside the year passed in, 1 April 2009 to 31 March 2010, and both optional dates
// are blank masks, so only the second account and the amount vary.
TEST_P(JournalChecks, FirstFailingCheckNamesItsField)
{
    LineEntry e;
    e.date_text = "01/05/09";
    e.account = customer;
    e.category = int(Category::on_account);
    e.cash = GetParam().second;
    e.amount_text = GetParam().amount;
    e.due_text = "__/__/__";
    e.chq_date_text = "__/__/__";
    const LineCheck c = check_line(journal_member(), e, QDate(2009, 4, 1), QDate(2010, 3, 31));
    EXPECT_EQ(c.ok, GetParam().focus == Ctl::none);
    EXPECT_EQ(ctl_name(c.focus), ctl_name(GetParam().focus));
    EXPECT_TRUE(c.message.isEmpty());
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Journal, JournalChecks, ::testing::ValuesIn(journal_checks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::vouchers
