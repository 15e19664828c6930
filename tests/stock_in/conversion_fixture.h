// Saved delivery notes for the conversion tests, made the way the delivery
// form makes them: each line added as a draft, then the note saved.
#pragma once

#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "stock_in_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace tarvo::stock_in::test {

struct SavedNote {
    long vno = 0;
    std::vector<long> codes;  // its lines, in the order they were added
};

class ConversionTest : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        state.vat_scheme = 1;
        add_supplier(db(), 201, "ACME PHARMA");
        add_supplier(db(), 202, "ZENITH DRUGS");
        add_product(db(), 7, "PARACETAMOL 500", 10);
        add_product(db(), 8, "amoxycillin 250", 6);
        add_product(db(), 9, "CETIRIZINE", 1);
    }

    // A saved delivery note of `supcode` with one line per product.
    SavedNote add_note(long supcode, const QString& note_no, const QDate& date,
                       const std::vector<long>& mcodes)
    {
        EntryHeader h = entry_header(supcode, note_no);
        h.bill_date = date;
        h.input_date = date;
        StockDocument doc;
        doc.header = h;
        for (long mcode : mcodes) {
            const WriteOutcome w = add_stock_line(db(), delivery_member(), h, stock_line(mcode, 3, 1, 10),
                                                  state.cur_user_id, false);
            EXPECT_TRUE(w.ok) << w.prompt.toStdString();
            doc.line_codes.push_back(w.code);
        }
        const SaveOutcome s = save_stock_entry(db(), delivery_member(), doc, state.cur_user_id);
        EXPECT_TRUE(s.ok) << s.prompt.toStdString();
        return {s.vno, doc.line_codes};
    }

    long long counter() { return db().scalar("select vno from sequences").toLongLong(); }
    QVariantMap line(long code)
    {
        return db().rows("select * from inventory where code = ?", {qlonglong(code)}).at(0);
    }
};

}  // namespace tarvo::stock_in::test
