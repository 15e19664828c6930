// The stock-in line entry on its own: what a box works out for the others
// follows the user's typing on every member, and a write by the program
// only on a member whose rules run on every write (the credit note), so
// that filling the fields from a line or a batch does not work them out
// again over what was read.
#include "core/shared_state.h"
#include "stock_in/forms/line_entry.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarvo::stock_in {
namespace {

TEST(LineEntryPanel, BoxesWorkOutTheOthersOnTypingAndOnProgramWritesOnlyWhereTheMemberSays)
{
    const struct {
        const char* what;
        const StockInMember& member;
        Ctl box;
        bool typed;  // else written by the program
        bool works_out;
    } cases[] = {
        {"purchase, MRP typed", purchase_member(), Ctl::txt_mrp_in, true, true},
        {"purchase, MRP written", purchase_member(), Ctl::txt_mrp_in, false, false},
        {"purchase, VAT typed", purchase_member(), Ctl::txt_tax_rate, true, true},
        {"purchase, VAT written", purchase_member(), Ctl::txt_tax_rate, false, false},
        {"credit note, MRP typed", cr_note_member(), Ctl::txt_mrp_in, true, true},
        {"credit note, MRP written", cr_note_member(), Ctl::txt_mrp_in, false, true},
        {"credit note, VAT written", cr_note_member(), Ctl::txt_tax_rate, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedState state;
        state.vat_scheme = 1;
        QWidget screen;
        LineEntry line(c.member, state, &screen);
        line.wire();
        int worked_out = 0;
        QObject::connect(&line, &LineEntry::derived, [&](const FieldUpdates&) { ++worked_out; });
        screen.show();
        auto* box = qobject_cast<QLineEdit*>(line.controls().at(c.box));
        ASSERT_TRUE(box);
        line.txt_pack->setText("10");
        if (c.typed) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, "5");
        } else {
            box->setText("5");
        }
        ASSERT_EQ(box->text(), "5");
        EXPECT_EQ(worked_out > 0, c.works_out);
    }
}

}  // namespace
}  // namespace tarvo::stock_in
