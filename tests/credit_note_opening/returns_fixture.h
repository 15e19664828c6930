// The masters and lines the credit note and opening stock tests share: a
// manufacturer, a rack and products, and lines of units written through
// the engine as the screens write them.
#pragma once

#include "../stock_in/screen_support.h"
#include "../stock_in/stock_in_fixture.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"
#include "support/test_db.h"

namespace tarvo::credit_note_opening::test {

using namespace tarvo::stock_in::test;
using stock_in::EntryHeader;
using stock_in::StockInMember;
using stock_in::StockLine;

class ReturnsTest : public tarvo::test::DataFileTest {
protected:
    ReturnsTest()
    {
        state.vat_scheme = 0;
        add_manufacturer(db(), 1, "CIPLA");
        add_rack(db(), 4, "SHELF A");
        add_product(db(), 7, "PARACETAMOL 500", 10, 1, 4);
        add_product(db(), 8, "PARAFFIN GEL", 5, 1);
    }

    // A returned batch of `units` + `free` units of a pack of 10, VAT and
    // purchase tax 4 %, at 10.00 a unit.
    static StockLine units_line(long mcode, int units, int free = 0, const QString& batch = "R1")
    {
        StockLine l = stock_line(mcode, units, free, 10, batch);
        l.p_rate = Money::whole(10);
        l.rate = Money::whole(10);
        l.mrp = Money::whole(100);
        l.mrp_in = Money::whole(104);
        l.p_tax = l.tax_rate = Money::whole(4);
        l.note.clear();
        return l;
    }

    template <class Form>
    std::unique_ptr<Form> open_form()
    {
        return open_screen<Form>(state);
    }

    // A line added as the member's ADD writes it; its key.
    long add(const StockInMember& m, const StockLine& l, long vno = 0, int user = 1)
    {
        EntryHeader h;
        h.vno = vno;
        h.supcode = m.party_code;
        const stock_in::WriteOutcome out = stock_in::add_stock_line(db(), m, h, l, user, false);
        EXPECT_TRUE(out.ok) << out.prompt.toStdString();
        return out.code;
    }
};

}  // namespace tarvo::credit_note_opening::test
