// The eight bills in progress as a plain state: totals, free slots, the
// switch between slots, the party each slot keeps and the marks of a saved
// bill under modification.
#include "billing/bill_slots.h"
#include "billing_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

// Builds priced bill lines and puts them into a BillSlots value, so the tests need no window or
// data file. The fixture loads two slots, a stray line, a saved-bill mark and one return, and each
// test starts from its own copy of that state. Switching slots is the centre of it: the typed text
// picks the slot, and the switch reports what to show while it changes the current bill number and
// mode in the state. The party and returns tests then read what a slot keeps.
BillLine line(int slot, long qty, const char* rate, const char* disc, const char* vat)
{
    BillLine l;
    l.product = "PARACETAMOL>>10";
    l.slot = slot;
    l.qty = qty;
    l.rate = Money::from_text(rate);
    l.disc = Money::from_text(disc);
    l.tax_rate = Money::from_text(vat);
    l.amounts = price_sale_line(l.qty, l.rate, l.disc, l.tax_rate);
    return l;
}

// Lines in slots 2 and 5 and one outside the eight; a saved bill in slot 5.
class Slots : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.new_bill_date = "20/06/25";
        // 3 x 10 = 30, less 10% is 27, plus 5% VAT is 28.35. The next line is 20, less 10% is 18,
        // plus 14% is 20.52.
        s.append(line(2, 3, "10", "10", "5"));   // 28.35
        s.append(line(5, 2, "10", "10", "14"));  // 20.52
        s.append(line(2, 1, "10", "0", "0"));    // 10.00
        s.append(line(9, 1, "99", "0", "0"));    // counted nowhere
        // Showing slot 5 brings back this date and bill number 415, while 900 leads to the returns
        // key 901.
        s.mark(5) = SlotMark{true, "03/05/25", 415, 900};
        ReturnLine r;
        r.amount = Money::whole(21);
        s.append_return(r);
    }
    BillSlots s;
};

TEST_F(Slots, TotalsFreeSlotsAndTheNewestLine)
{
    EXPECT_EQ(s.label_caption(2), "38.35");
    EXPECT_EQ(s.label_caption(5), "20.52");
    EXPECT_EQ(s.label_caption(1), "0.00");
    EXPECT_EQ(s.returns_caption(), "21.00");
    // 38.35 for the slot less the 21.00 return.
    EXPECT_EQ(s.payable(2), Money::from_text("17.35"));
    EXPECT_EQ(s.first_free_slot(), 1);
    // The line outside the eight slots has no say.
    EXPECT_EQ(s.newest_slot(), 2);
    EXPECT_EQ(BillSlots().newest_slot(), 1);

    BillSlots full;
    for (int slot = 1; slot <= slot_count; ++slot) full.append(line(slot, 1, "1", "0", "0"));
    // Zero means no slot is free, as slots count from 1.
    EXPECT_EQ(full.first_free_slot(), 0);
}

struct SwitchCase {
    const char* typed;
    bool ran;
    int red;
    // One flag for each line in the order SetUp appended them; the last, for the line in slot 9,
    // is false in every case that runs.
    std::vector<bool> shown;
    int party_slot;
    int mod_mode;
    const char* date;
    long cur_bill_no;
    int items;
};
// googletest finds this by argument type, so it must stay in the namespace of SwitchCase; failures
// then show the typed text instead of raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class SlotSwitching : public Slots, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SlotSwitching, ShowsTheSlotTheBoxNames)
{
    const SwitchCase& c = GetParam();
    // A number no case expects after a switch that runs, so both an overwrite and an untouched
    // value can be told.
    s.cur_bill_no = 77;
    const SlotSwitch w = s.switch_slot(c.typed);
    EXPECT_EQ(w.ran, c.ran);
    if (!c.ran) {
        EXPECT_EQ(s.cur_bill_no, 77) << "a value outside 1 to 8 changes nothing";
        return;
    }
    EXPECT_EQ(w.red_label, c.red);
    EXPECT_EQ(w.shown, c.shown);
    EXPECT_EQ(w.party_slot, c.party_slot);
    EXPECT_EQ(s.mod_mode, c.mod_mode);
    EXPECT_EQ(w.date, c.date);
    EXPECT_EQ(s.cur_bill_no, c.cur_bill_no);
    EXPECT_EQ(w.items, c.items);
}

// Slot 5 is the saved bill, hence mode -1 and its own date and number. Slot 3 has no lines but
// still switches, and it resets the bill number to 0.
INSTANTIATE_TEST_SUITE_P(
    Values, SlotSwitching,
    ::testing::Values(SwitchCase{"2", true, 2, {true, false, true, false}, 2, 0, "20/06/25", 0, 2},
                      SwitchCase{"5", true, 5, {false, true, false, false}, 5, -1, "03/05/25", 415, 1},
                      SwitchCase{"3", true, 3, {false, false, false, false}, 3, 0, "20/06/25", 0, 0},
                      // In range but not a whole number: every line hidden, no colour, no party.
                      SwitchCase{"2.5", true, 0, {false, false, false, false}, 0, 0, "20/06/25", 0, 0},
                      SwitchCase{"9", false, 0, {}, 0, 0, "", 0, 0},
                      SwitchCase{"0", false, 0, {}, 0, 0, "", 0, 0},
                      SwitchCase{"", false, 0, {}, 0, 0, "", 0, 0}));

TEST_F(Slots, WithoutLinesASwitchOnlyColours)
{
    BillSlots empty;
    empty.cur_bill_no = 12;
    const SlotSwitch w = empty.switch_slot("4");
    EXPECT_TRUE(w.ran);
    EXPECT_EQ(w.red_label, 4);
    EXPECT_FALSE(w.lines);
    EXPECT_FALSE(w.payable.has_value());
    // Unlike the empty slot 3 above, a state with no lines at all leaves the bill number as it
    // was.
    EXPECT_EQ(empty.cur_bill_no, 12);
}

TEST_F(Slots, EachSlotKeepsTheAddressTypedIntoIt)
{
    s.switch_slot("1");
    // With no customer chosen, the trimmed text of the name box becomes both the name and the
    // first address line.
    s.store_text("1", PartyBox::txt_adr1, "  RAVI KUMAR ", false);
    s.store_text("1", PartyBox::txt_city, "KOCHI", false);
    s.store_doctor("1", 7);
    s.store_text("3", PartyBox::txt_adr1, "ANITA", false);
    s.store_text("9", PartyBox::txt_adr1, "NOWHERE", false);

    // The whole party is compared, so fields left unset here must still hold their defaults in
    // slot 1.
    SlotParty typed;
    typed.cust_name = typed.cust_adr1 = "RAVI KUMAR";
    typed.cust_city = "KOCHI";
    typed.doc_code = 7;
    EXPECT_EQ(s.party(1), typed);
    EXPECT_EQ(s.party(3).cust_name, "ANITA");

    // A chosen customer: the name box holds the address line, the name is the customer's.
    s.store_party("2", 501, "ABRAHAM JOSE");
    s.store_text("2", PartyBox::txt_adr1, "MG ROAD", true);
    EXPECT_EQ(s.party(2).cust_name, "ABRAHAM JOSE");
    EXPECT_EQ(s.party(2).cust_adr1, "MG ROAD");
    // Dropping the customer sets the code back to 0, and typed text fills the name again.
    s.drop_party("2");
    s.store_text("2", PartyBox::txt_adr1, "WALK IN", false);
    EXPECT_EQ(s.party(2).cuscode, 0);
    EXPECT_EQ(s.party(2).cust_name, "WALK IN");
}

TEST_F(Slots, ModificationMarksAndTheReturnsTheyReadBack)
{
    s.switch_slot("2");
    EXPECT_EQ(s.returns_key(2), 0) << "a new bill reads the user's unsaved returns";
    s.switch_slot("5");
    EXPECT_EQ(s.returns_key(5), 901) << "the saved bill's returns, by its own voucher number";

    EXPECT_FALSE(s.shift_refused());
    // A shift is refused only when the slot dragged from has a saved bill number; setting bill_no
    // on slot 1's mark is enough to turn the answer.
    s.drag_from_id1 = 1;
    EXPECT_FALSE(s.shift_refused()) << "slot 1 holds no saved bill";
    s.mark(1).bill_no = 12;
    EXPECT_TRUE(s.shift_refused());
}

}  // namespace
}  // namespace tarvo::billing
