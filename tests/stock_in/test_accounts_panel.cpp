// The rules of the purchase's panels and of SAVE that need no data file:
// the checks before SAVE and on leaving a box, the two totals, "&Copy to
// accounts", the binding of a saved purchase's rows to the boxes, and the
// captions of each tax regime.
#include "stock_in/accounts_panel.h"
#include "stock_in/stock_in_save.h"
#include "stock_in_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

// Both limits belong to the financial year: the cases below accept 01/04/25 and 31/03/26 and
// refuse 31/03/25 and 01/04/26, the days just outside.
const QDate year_start(2025, 4, 1);
const QDate year_end(2026, 3, 31);

// An entry that passes every check for a purchase. A case changes only what it is about, so its
// refusal can be put down to that change; a new check in SAVE needs a passing value here, or the
// accepted cases fail.
SaveFields good_fields()
{
    SaveFields f;
    f.supplier_chosen = true;
    f.bill_no = "INV-1";
    f.bill_date = "01/05/25";
    f.input_date = "03/05/25";
    f.due_date = "01/06/25";
    // This is the date mask with nothing typed in. It passes because lr_no is left empty; the case
    // that sets lr_no to LR1 relies on this blank date to be refused.
    f.lr_date = "__/__/__";
    f.lines = 1;
    f.total = Money::whole(100);
    return f;
}

// One row of the table: what is spoiled in a good entry, and the message and focus that must come
// back. The op picks the member under test, as some checks hold for op 3 and not for op 4.
struct SaveCase {
    const char* name;
    int op;
    // A plain function pointer, so the lambdas in the table can't capture anything; a case has to
    // build its values from the SaveFields it is given.
    void (*change)(SaveFields&);
    const char* message;  // empty: accepted
    Ctl focus;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of SaveCase. Without it a failing case is shown as raw bytes.
void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveChecks : public ::testing::TestWithParam<SaveCase> {};

// The order of the checks matters as well as their outcome: when several would fail, the message
// and the focus must be those of the first.
TEST_P(SaveChecks, RefuseWithTheFirstFailingTest)
{
    const SaveCase& c = GetParam();
    SaveFields f = good_fields();
    c.change(f);
    const LineCheck check = check_before_save(member_for_op(c.op), f, year_start, year_end);
    // The flag and the message must agree: a refusal without a message fails here, and so does an
    // accepted entry that carries one.
    EXPECT_EQ(check.ok, QString(c.message).isEmpty());
    EXPECT_EQ(check.message, QString(c.message));
    EXPECT_EQ(check.focus, c.focus);
}

// no_supplier also clears the lines, so two checks would fail and the supplier must be the one
// reported. The returns limit is inclusive: against a total of 100.00, returns of 100.00 pass and
// 100.01 are refused, while op 4 passes even with 200.00. An lr_no of two spaces counts as blank,
// so it asks for no date. The date 32/01/25 is fully typed but is no calendar day, and is refused
// like a blank one.
const SaveCase save_cases[] = {
    {"all_good", 3, [](SaveFields&) {}, "", Ctl::none},
    {"no_supplier", 3, [](SaveFields& f) { f.supplier_chosen = false, f.lines = 0; }, "SELECT ACCOUNT.",
     Ctl::combo_accounts},
    {"blank_bill", 3, [](SaveFields& f) { f.bill_no = "   "; }, "INVALID BILL NO.", Ctl::txt_bill_no},
    {"no_bill_date", 3, [](SaveFields& f) { f.bill_date = "__/__/__"; }, "INVALID DATE", Ctl::tex1},
    {"day_before_year", 3, [](SaveFields& f) { f.input_date = "31/03/25"; }, "INVALID DATE", Ctl::tex},
    {"day_after_year", 4, [](SaveFields& f) { f.input_date = "01/04/26"; }, "INVALID DATE", Ctl::tex},
    {"first_day", 3, [](SaveFields& f) { f.input_date = "01/04/25"; }, "", Ctl::none},
    {"last_day", 4, [](SaveFields& f) { f.input_date = "31/03/26"; }, "", Ctl::none},
    {"no_due_date", 3, [](SaveFields& f) { f.due_date = "32/01/25"; }, "INVALID DATE", Ctl::tex_due},
    {"delivery_has_no_due_date", 4, [](SaveFields& f) { f.due_date = ""; }, "", Ctl::none},
    {"lr_number_without_date", 3, [](SaveFields& f) { f.lr_no = "LR1"; }, "INVALID DATE", Ctl::tex_lrdate},
    {"lr_date_alone_is_free", 3, [](SaveFields& f) { f.lr_no = "  "; }, "", Ctl::none},
    {"no_lines", 4, [](SaveFields& f) { f.lines = 0; }, "NOTHING TO SAVE.", Ctl::txt_product},
    {"returns_equal_total", 3, [](SaveFields& f) { f.returns_total = f.total; }, "", Ctl::none},
    {"returns_a_paisa_above", 3, [](SaveFields& f) { f.returns_total = f.total + Money::from_text("0.01"); },
     "CREDIT NOTE WITH HIGHER VALUE THAN PURCHASE AMOUNT WILL NOT BE ACCEPTED.", Ctl::txt_prtn_4},
    {"delivery_has_no_returns", 4, [](SaveFields& f) { f.returns_total = f.total * 2; }, "", Ctl::none},
};

// The case name becomes part of the test name, so a new case needs a name of its own made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, SaveChecks, ::testing::ValuesIn(save_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three kinds of box are covered: plain amounts that refuse a negative, boxes such as the round
// offs that accept one, and the addition and deduction boxes, which also need an account once
// their figure is not zero.
TEST(PanelBoxes, LeavingABoxChecksItsFigure)
{
    // The account flag says whether an account is chosen in the list beside the box. The sign is
    // tested before the account: -5 in txt_rtn_credit with no account gives INVALID VALUE and
    // keeps the focus in the box, while 5 gives the account message and moves the focus to the
    // list. Zero or blank needs no account.
    const struct {
        Ctl box;
        const char* text;
        bool account;
        const char* message;
        Ctl focus;
    } cases[] = {
        {Ctl::txt_pur_4, "-1", false, "INVALID DATA", Ctl::txt_pur_4},
        {Ctl::txt_cst, "-0.01", false, "INVALID DATA", Ctl::txt_cst},
        {Ctl::txt_pur_0, "12", false, "", Ctl::none},
        {Ctl::txt_round, "-0.40", false, "", Ctl::none},
        {Ctl::txt_rtn_round, "-0.40", false, "", Ctl::none},
        {Ctl::txt_mrp_tot4, "-5", false, "", Ctl::none},
        {Ctl::txt_prtn_4, "-1", false, "INVALID DATA", Ctl::txt_prtn_4},
        {Ctl::txt_rtn_novat, "-1", false, "INVALID DATA", Ctl::txt_rtn_novat},
        {Ctl::txt_rtn_tot, "-0.2", false, "INVALID DATA", Ctl::txt_rtn_tot},
        {Ctl::txt_credit, "-1", true, "INVALID VALUE", Ctl::txt_credit},
        {Ctl::txt_credit, "10", false, "SELECT ACCOUNT FOR ADDITIONS.", Ctl::combo_credit},
        {Ctl::txt_credit, "0", false, "", Ctl::none},
        {Ctl::txt_credit, "10", true, "", Ctl::none},
        {Ctl::txt_debit, "5", false, "SELECT ACCOUNT FOR DEDUCTIONS.", Ctl::combo_debit},
        {Ctl::txt_debit, "", false, "", Ctl::none},
        {Ctl::txt_rtn_debit, "5", false, "SELECT ACCOUNT FOR ADDITIONS.", Ctl::combo_rtn_debit},
        {Ctl::txt_rtn_credit, "5", false, "SELECT ACCOUNT FOR DEDUCTIONS.", Ctl::combo_rtn_credit},
        {Ctl::txt_rtn_credit, "-5", false, "INVALID VALUE", Ctl::txt_rtn_credit},
    };
    for (const auto& c : cases) {
        const LineCheck check = check_panel_box(c.box, c.text, c.account);
        // Names the box and its text in a failure, since the cases share one loop and the loop
        // goes on after a failed expectation.
        const std::string what = ctl_name(c.box).toStdString() + " " + c.text;
        EXPECT_EQ(check.message, QString(c.message)) << what;
        EXPECT_EQ(check.focus, c.focus) << what;
    }
}

// The sides are mirrored between the panels: on the purchase, credit adds and debit takes off; on
// the returns, txt_rtn_debit adds and txt_rtn_credit takes off. The captions used in the box
// messages follow the same rule.
TEST(PanelBoxes, TotalsCountAdditionsAndDeductionsByTheirSides)
{
    PanelFigures f;
    for (const auto& [c, text] :
         std::initializer_list<std::pair<Ctl, const char*>>{{Ctl::txt_pur_4, "1000"},
                                                            {Ctl::txt_vat_4, "50"},
                                                            {Ctl::txt_round, "-0.3"},
                                                            {Ctl::txt_credit, "20"},
                                                            {Ctl::txt_debit, "5.5"},
                                                            {Ctl::txt_mrp_tot4, "9999"},
                                                            {Ctl::txt_prtn_4, "100"},
                                                            {Ctl::txt_rtn_round, "-0.5"},
                                                            {Ctl::txt_rtn_debit, "3"},
                                                            {Ctl::txt_rtn_credit, "2.25"},
                                                            {Ctl::txt_rtn_novat, "10.126"}})
        f.amount[c] = box_amount(text);
    // 1000 + 50 - 0.30 + 20 - 5.50 = 1064.20. The 9999 in txt_mrp_tot4 is a figure for information
    // and must stay out of the sum.
    EXPECT_EQ(panel_total_text(panel_total(f)), "1064.20");
    // 100 - 0.50 + 3 - 2.25 + 10.13 = 110.38.
    EXPECT_EQ(returns_total_text(returns_total(f)), "110.38");  // 10.126 is taken as 10.13
    // The two totals are written differently: the purchase's keeps two decimals even for zero, the
    // returns' drops trailing zeroes, so nothing is "0" and minus a half is "-0.5".
    EXPECT_EQ(panel_total_text(Money{}), "0.00");
    EXPECT_EQ(returns_total_text(Money{}), "0");
    EXPECT_EQ(returns_total_text(Money::from_text("-0.5")), "-0.5");
    // The number at the start of the text is read and the rest ignored; a blank box is zero and no
    // error.
    EXPECT_EQ(box_amount("12.5abc"), Money::from_text("12.5"));
    EXPECT_EQ(box_amount(""), Money{});
}

// The amount copied for a class is its TOTAL less its VAT. The figures are chosen so that other
// sums give themselves away: the low class gives 850.50 - 40.50 = 810.00, where PUR less DISCOUNT
// would be 800.00; the 13.5% class gives 227.00 - 27.00 = 200.00, where VAT ON holds 250.00. In
// the 0% row the blank VAT counts as zero.
TEST(PanelBoxes, CopyToAccountsTakesTheClassSummary)
{
    SummaryTexts g4;
    // The low class holds a line with both a scheme and a trade discount:
    // its DISCOUNT (both percentages on the basic value) is more than the
    // line takes off, and its TOTAL is what the line comes to.
    const char* rows[summary_rows][6] = {
        // PUR, DISCOUNT, VAT ON, VAT, TOTAL
        {"5%", "1000.00", "200.00", "810.00", "40.50", "850.50"},
        {"13.5%", "200.00", "0.00", "250.00", "27.00", "227.00"},
        {"0%", "30.50", "0.50", "", "", "30.00"},
        {"Other", "40.00", "0.00", "40.00", "1.60", "41.60"},
        {"Totals", "1270.50", "200.50", "", "69.10", "1149.10"},
    };
    for (int r = 0; r < summary_rows; ++r)
        for (int c = 0; c < 6; ++c) g4[r][c] = rows[r][c];
    const FieldUpdates u = copy_class_totals_to_accounts(g4);
    const std::pair<Ctl, const char*> expected[] = {
        {Ctl::txt_pur_4, "810.00"}, {Ctl::txt_vat_4, "40.50"}, {Ctl::txt_pur_12, "200.00"},
        {Ctl::txt_vat_12, "27.00"}, {Ctl::txt_pur_0, "30.00"}, {Ctl::txt_mrp_tot4, "810.00"},
        {Ctl::txt_pur_is, "40.00"}, {Ctl::txt_cst, "1.60"},
    };
    // A box the copy didn't set reads as "?" and fails as a mismatch that names the box.
    for (const auto& [c, text] : expected)
        EXPECT_EQ(u.text_of(c).value_or("?"), text) << ctl_name(c).toStdString();
    // The round off, the other MRP total, additions and deductions keep what they hold.
    for (Ctl c : {Ctl::txt_round, Ctl::txt_mrp_tot12, Ctl::txt_credit, Ctl::txt_debit, Ctl::txt_prtn_4})
        EXPECT_FALSE(u.text_of(c).has_value()) << ctl_name(c).toStdString();

    // An entry without lines copies 0.00.
    const FieldUpdates empty = copy_class_totals_to_accounts(SummaryTexts{});
    EXPECT_EQ(empty.text_of(Ctl::txt_pur_4).value_or("?"), "0.00");
}

// The day of vdate comes from the code, so a test can tell which row a date was taken from: code
// 12 gives 12 % 28 + 1 = 13 May. The remainder keeps the day within 1 to 28, whatever positive
// code is used.
PanelRow row(long code, const char* v_type, long recact, long payact, const char* amount)
{
    PanelRow r;
    r.code = code;
    r.v_type = v_type;
    r.recact = recact;
    r.payact = payact;
    r.amount = Money::from_text(amount);
    r.bill_dt = QDate(2025, 5, 1);
    r.vdate = QDate(2025, 5, code % 28 + 1);
    r.narration = "-";
    r.lr_no = "-";
    return r;
}

// The supplier, 201, stands on one side of each row and the account on the other side picks the
// box. In a PR row the supplier as payact adds to the purchase and as recact takes off; in a DN
// row the sides swap. So account 23 gives 0.40 from row 18 and -0.5 from row 12, and -0.2 from row
// 16.
TEST(SavedPanels, RowsBindToTheirBoxes)
{
    // A high-rate purchase with a negative round off, a deduction to an
    // account, an addition whose account is a party (not the user's), and
    // returns; rows of another supplier's side are not bound.
    const std::vector<PanelRow> rows = {
        row(11, "PR", 17, 201, "200.00"), row(12, "PR", 201, 23, "0.50"),   row(13, "PR", 201, 302, "4.00"),
        row(14, "PR", 50, 201, "9.00"),   row(15, "DN", 201, 26, "150.00"), row(16, "DN", 23, 201, "0.20"),
        row(17, "DN", 302, 201, "2.00"),  row(18, "PR", 23, 201, "0.40"),
    };
    const SavedPanels p = panels_from_rows(rows, 201);
    // Only box and text are compared, but in sequence: boxes come in box order and not in row
    // order, so row 18 is bound before row 12. Row 14 must be missing, as its account 50 is a
    // party.
    std::vector<std::pair<Ctl, QString>> got;
    for (const LoadedBox& b : p.boxes) got.emplace_back(b.box, b.text);
    const std::vector<std::pair<Ctl, QString>> expected = {
        {Ctl::txt_pur_12, "200.00"},   {Ctl::txt_round, "0.40"},       {Ctl::txt_round, "-0.5"},
        {Ctl::txt_debit, "4.00"},      {Ctl::txt_rtn_novat, "150.00"}, {Ctl::txt_rtn_round, "-0.2"},
        {Ctl::txt_rtn_credit, "2.00"},
    };
    EXPECT_EQ(got, expected);  // the negative round off applied last, so it stays
    // Entries 3 and 6 are the two deductions. The account is the side that isn't the supplier:
    // payact in row 13, recact in row 17.
    EXPECT_EQ(p.boxes[3].account, 302);
    EXPECT_EQ(p.boxes[6].account, 302);
    ASSERT_TRUE(p.header.has_value());
    // 13 May is the date of row 12. The DN rows 15 and 16 bind fixed accounts later in box order
    // and would give 16 or 17 May, so returns rows must not set the header.
    EXPECT_EQ(p.header->input_date, QDate(2025, 5, 13));  // from the last fixed-account row in box order

    // Without the supplier the additions and deductions are skipped.
    for (const LoadedBox& b : panels_from_rows(rows, 0).boxes)
        EXPECT_EQ(account_list_of(b.box), Ctl::none) << ctl_name(b.box).toStdString();

    // A purchase whose only row is an addition leaves the header alone.
    const SavedPanels only_addition = panels_from_rows({row(21, "PR", 301, 201, "5.00")}, 201);
    // Fatal on purpose: the next line reads the first box and would go out of range on an empty
    // list.
    ASSERT_EQ(only_addition.boxes.size(), 1u);
    EXPECT_EQ(only_addition.boxes[0].box, Ctl::txt_credit);
    EXPECT_FALSE(only_addition.header.has_value());
    EXPECT_TRUE(panels_from_rows({}, 201).boxes.empty());
}

// The captions are compared exactly, and several start with a space. The interstate boxes of the
// purchase turn into 4 % VAT boxes from regime 1 on, while their counterparts on the returns panel
// keep one caption in all three regimes.
TEST(PanelCaptions, FollowTheTaxRegime)
{
    const struct {
        Ctl box;
        const char* regime[3];
    } cases[] = {
        {Ctl::txt_pur_4, {" VAT PUR 4 %", "VAT PUR 5%", "VAT PUR 5%"}},
        {Ctl::txt_vat_12, {" INPUT VAT 12.5 %", "INPUT VAT 13.5%", "INPUT VAT 14%"}},
        {Ctl::txt_pur_is, {" I. STATE PURCHASE", "VAT PUR 4%", "VAT PUR 4%"}},
        {Ctl::txt_cst, {" CST", "INPUT VAT 4%", "INPUT VAT 4%"}},
        {Ctl::txt_rtn_is, {" I. STATE PUR RTN", " I. STATE PUR RTN", " I. STATE PUR RTN"}},
        {Ctl::txt_rtn_cst, {" CST", " CST", " CST"}},
        {Ctl::txt_tag, {" NARRATION", "NARRATION", "NARRATION"}},
        {Ctl::txt_mrp_rtn_tot12, {" MRP TOT FOR 12.5 %", "MRP TOT FOR 13.5%", "MRP TOT FOR 14%"}},
    };
    for (const auto& c : cases)
        for (int regime = 0; regime < 3; ++regime)
            EXPECT_EQ(panel_caption(c.box, regime), c.regime[regime]) << ctl_name(c.box).toStdString();
}

}  // namespace
}  // namespace tarvo::stock_in
