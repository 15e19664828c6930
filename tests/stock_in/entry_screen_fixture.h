// The purchase and delivery-note screens on a small data file (two
// suppliers, a freight account, a maker, a rack, two products) and the
// steps a user takes on them, shared by the screens' tests.
#pragma once

#include "screen_support.h"
#include "stock_in/forms/stock_in_entry.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "stock_in_fixture.h"
#include "support/focus.h"
#include "support/test_db.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

namespace tarvo::stock_in::test {

// Tests open a screen with open_form and drive it through the step helpers, or call saved_purchase
// to store a purchase without a screen. Both work on the fixture's one data file, so a screen can
// reopen what the engine saved.
class EntryScreenTest : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        state.vat_scheme = 1;
        add_supplier(db(), 201, "ACME PHARMA");
        add_supplier(db(), 202, "ZENITH DRUGS");
        add_panel_account(db(), 301, "FREIGHT INWARD");
        add_manufacturer(db(), 1, "CIPLA");
        add_rack(db(), 4, "SHELF A");
        // Maker 1 and rack 4 are entered before the product that refers to them. Both product
        // names start with "PAR", so a test needs "PARA" or "PARV" to single one out.
        add_product(db(), 7, "PARACETAMOL 500", 10, 1, 4);
        add_product(db(), 9, "PARVOVAC", 1, 1);
    }

    template <class Form>
    std::unique_ptr<Form> open_form()
    {
        return open_screen<Form>(state);
    }

    // The product taken from the search list, the other fields set straight;
    // the line's rack is `line_rack`, or the list's first when empty.
    void fill_line(StockInEntryForm& f, const QString& typed, const QString& batch, const QString& qty,
                   const QString& p_tax = "5") const
    {
        // The product goes first, so that the values set below stand over anything that taking it
        // put in those fields.
        f.line_entry().txt_product->setFocus();
        f.line_entry().txt_product->setText(typed);
        QTest::keyClick(f.line_entry().txt_product, Qt::Key_Return);
        f.line_entry().txt_batch->setText(batch);
        f.line_entry().tex_exp->setText("02/28");
        f.line_entry().txt_p_qty->setText(qty);
        f.line_entry().txt_p_rate->setText("80");
        f.line_entry().txt_p_tax->setText(p_tax);
        // Agrees with the rate and price below: 100 plus 5% is 105. `p_tax` varies separately and
        // leaves these alone.
        f.line_entry().txt_mrp_in->setText("105");
        f.line_entry().txt_tax_rate->setText("5");
        f.line_entry().txt_mrp->setText("100");
        f.line_entry().txt_s_rate1->setText("10");
        f.line_entry().combo_inv_type->setCurrentIndex(0);
        // findText gives -1 for a rack that is not listed, which leaves the box with no selection.
        f.line_entry().combo_rak->setCurrentIndex(
            line_rack.isEmpty() ? 0 : f.line_entry().combo_rak->findText(line_rack));
    }
    void add_line(StockInEntryForm& f, const QString& typed, const QString& batch, const QString& qty,
                  const QString& p_tax = "5") const
    {
        fill_line(f, typed, batch, qty, p_tax);
        f.cmd_add_Click();
    }
    static void choose_supplier(StockInEntryForm& f, const QString& name = "ACME PHARMA")
    {
        // The handler is called explicitly, so it runs even when this supplier was already the
        // current one. An unknown name selects nothing.
        f.header().combo_accounts->setCurrentIndex(f.header().combo_accounts->findText(name));
        f.combo_accounts_Click();
    }
    // "Prev.  Bills ( &1 )", the first entry of the list, Enter.
    static void open_first_saved(StockInEntryForm& f)
    {
        f.header().pre_bills->click();
        // A failed ASSERT leaves only this helper; the calling test carries on unless it checks
        // for the failure itself.
        ASSERT_TRUE(tarvo::test::has_focus(f.header().Combo_bills));
        ASSERT_GE(f.header().Combo_bills->count(), 1);
        key(f.header().Combo_bills, Qt::Key_Down);
        enter(f.header().Combo_bills);
    }

    // A purchase of two lines saved through the engine, dates inside the year.
    SaveOutcome saved_purchase(long supcode, std::initializer_list<std::pair<Ctl, const char*>> boxes,
                               bool no_accounts = false, const QString& narration = QString())
    {
        EntryHeader h = entry_header(supcode, "INV-7");
        h.bill_date = state.fin_yr_start.addDays(10);
        h.input_date = state.fin_yr_start.addDays(12);
        StockDocument d;
        // The lines differ only in batch. Each is stored as a draft first, because the save is
        // given the codes that storing them returned.
        for (const char* batch : {"S1", "S2"}) {
            const WriteOutcome w = add_stock_line(db(), purchase_member(), h, stock_line(7, 2, 0, 10, batch),
                                                  state.cur_user_id, false);
            // ASSERT cannot be used here, since it needs a function returning void; after a
            // failure the code is still added and the save still tried.
            EXPECT_TRUE(w.ok);
            d.line_codes.push_back(w.code);
        }
        d.header = h;
        d.due_date = state.fin_yr_start.addDays(40);
        // Only the boxes passed in are set; the others keep the document's defaults, as does an
        // empty narration.
        for (const auto& [c, text] : boxes) d.panels.amount[c] = box_amount(text);
        d.panels.no_accounts = no_accounts;
        if (!narration.isEmpty())
            d.panels.narration = narration;
        const SaveOutcome out = save_stock_entry(db(), purchase_member(), d, state.cur_user_id);
        EXPECT_TRUE(out.ok);
        return out;
    }

    // Reads the counter without advancing it, so readings before and after a step can be compared.
    long long next_vno() { return db().scalar("select vno from sequences").toLongLong(); }
    // A null result also converts to 0, so "no row" and "zero" look the same here.
    int count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }

    // Set before fill_line or add_line; it has to equal the text of an entry in the rack list.
    QString line_rack;
};

}  // namespace tarvo::stock_in::test
