// The purchase's accounts and returns panels on their own: a box left
// brings its own panel's total up to date; a saved purchase's rows bind the
// boxes they fill, and a new entry's panels stand for no row.
#include "stock_in/forms/accounts_panels.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

// The widget is declared before the panels because members are built in that order and the panels
// take its address; on the way out the panels go first, while their parent still exists.
struct Screen {
    QWidget screen;
    AccountsPanels panels{&screen};
    Screen()
    {
        // All four lists hold accounts 301 and 302 and no other. The saved-rows test counts on 302
        // being found and 999 not.
        for (QComboBox* c :
             {panels.combo_debit, panels.combo_credit, panels.combo_rtn_debit, panels.combo_rtn_credit})
            for (long code : {301, 302})
                c->addItem("ACCOUNT " + QString::number(code), QVariant::fromValue<qlonglong>(code));
    }
};

// Each case checks both totals, so a figure that reaches the wrong panel shows up. The panel left
// alone must still read "0.00" on the purchase side or "0" on the returns side. Deductions come
// out negative when they stand alone: 250.50 gives -250.50.
TEST(AccountsPanelsView, ABoxLeftBringsItsOwnPanelsTotalUpToDate)
{
    const struct {
        const char* what;
        Ctl box;
        const char* typed;
        const char* total;          // txt_tot after leaving
        const char* returns_total;  // txt_rtn_tot after leaving
    } cases[] = {
        {"a purchase of 1,00,000", Ctl::txt_pur_4, "100000", "100000.00", "0"},
        {"a negative round off", Ctl::txt_round, "-0.40", "-0.40", "0"},
        {"a deduction", Ctl::txt_debit, "250.50", "-250.50", "0"},
        {"a return", Ctl::txt_prtn_12, "1200.25", "0.00", "1200.25"},
        {"a returns deduction", Ctl::txt_rtn_credit, "12", "0.00", "-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New panels for each case, so that no figure typed earlier enters the totals.
        Screen s;
        QLineEdit* box = s.panels.box(c.box);
        box->setText(c.typed);
        // The screen isn't shown and no focus moves, so the handler is called directly.
        s.panels.left(box);
        EXPECT_EQ(s.panels.txt_tot->text(), c.total);
        EXPECT_EQ(s.panels.txt_rtn_tot->text(), c.returns_total);
    }
}

// Fills the panels from a saved purchase, then clears them on the same object, so that anything
// left over from the first entry is caught in the second.
TEST(AccountsPanelsView, SavedRowsBindTheirBoxesAndANewEntryIsBoundToNone)
{
    Screen s;
    SavedPanels saved;
    // The extra pair carries the MRP total stored with the row; it must land in txt_mrp_tot4
    // beside the amount.
    saved.boxes.push_back(
        LoadedBox{Ctl::txt_pur_4, "1000.00", 71, 0, std::pair<Ctl, QString>{Ctl::txt_mrp_tot4, "1250.00"}, {}});
    saved.boxes.push_back(LoadedBox{Ctl::txt_credit, "80.00", 72, 302, {}, {}});
    // An addition whose account the list no longer holds stays unbound.
    saved.boxes.push_back(LoadedBox{Ctl::txt_rtn_debit, "5.00", 73, 999, {}, {}});
    // The note number travels with a returns row and comes back as the panel's note_no, its
    // apostrophe and slash unchanged.
    saved.boxes.push_back(LoadedBox{Ctl::txt_prtn_4, "300.00", 74, 0, {}, QString("CN-O'BRIEN/7")});
    saved.header = SavedHeader{};
    saved.header->narration = "D'SOUZA BROS, BILL 7";
    saved.header->no_accounts = true;
    s.panels.show_saved(saved);

    const PanelFigures f = s.panels.figures();
    EXPECT_EQ(f.row_code.at(Ctl::txt_pur_4), 71);
    EXPECT_EQ(f.row_code.at(Ctl::txt_credit), 72);
    EXPECT_EQ(f.account.at(Ctl::txt_credit), 302);
    // Neither the code 73 nor the amount 5.00 is taken over: a box without its account stays blank
    // and is bound to no row.
    EXPECT_EQ(f.row_code.at(Ctl::txt_rtn_debit), 0);
    EXPECT_EQ(s.panels.txt_rtn_debit->text(), "");
    EXPECT_EQ(f.row_code.at(Ctl::txt_prtn_4), 74);
    EXPECT_EQ(s.panels.txt_mrp_tot4->text(), "1250.00");
    EXPECT_EQ(f.note_no, "CN-O'BRIEN/7");
    EXPECT_EQ(f.narration, "D'SOUZA BROS, BILL 7");
    EXPECT_TRUE(f.no_accounts);

    // The argument is the new entry's due date, checked in tex_due below.
    s.panels.clear("01/04/26");
    const PanelFigures next = s.panels.figures();
    for (const PostingBox& b : posting_boxes()) {
        SCOPED_TRACE(ctl_name(b.box).toStdString());
        // Zero means no saved row. A code left here would tie the new entry's box to the purchase
        // shown before.
        EXPECT_EQ(next.row_code.at(b.box), 0);
        EXPECT_TRUE(next.amount.at(b.box).is_zero());
        if (b.account_list != Ctl::none) {
            EXPECT_EQ(next.account.at(b.box), 0);
        }
    }
    EXPECT_FALSE(next.no_accounts);
    EXPECT_EQ(s.panels.tex_due->displayText(), "01/04/26");
    EXPECT_EQ(s.panels.txt_tot->text(), "0.00");
}

}  // namespace
}  // namespace tarvo::stock_in
