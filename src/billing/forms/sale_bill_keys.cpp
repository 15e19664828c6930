// The sale-bill screen's keys, all in one table: which control takes which
// key, what it does and when. The table's first rows are the member's Enter
// order (and its Tab order); the rows after them are tried in their order
// on every key press, the first that takes the key ending the search.
#include "billing/figures.h"
#include "billing/line_pricing.h"
#include "billing/sale_bill_data.h"
#include "core/shared_state.h"
#include "sale_bill_form.h"
#include "sale_bill_return_grid.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace tarvo::billing {

namespace {

// Rows whose handler reads the key's text, not its code: "+", "-" and "."
// come from the main keys and the keypad alike.
bool typed(const QKeyEvent* e, const char* text)
{
    return e->text() == QLatin1String(text);
}

}  // namespace

std::vector<QWidget*> SaleBillForm::enter_order() const
{
    // The party before the line entry, as the screen shows them: Enter from
    // the last party box leads to the product. The heading's Check1 and the
    // debit note's "Loose Qty" (the party fields') take one place: a member
    // has one of the two.
    // clang-format off
    std::vector<QWidget*> order = {
        slot_bar_->txt_id,
        party_->combo_cust, party_->Command6, party_->txt_adr1, party_->txt_adr2, party_->txt_city,
        party_->txt_phone, party_->combo_doc, party_->txt_doc_adr,
        line_->txt_prod, line_->Combo_prod, line_->txt_sqty, line_->txt_rate, line_->txt_disc, line_->txt_sb,
        line_->txt_batch, line_->tex_exp, line_->txt_vr, line_->txt_mrp, line_->txt_s_rate, line_->opt_incl,
        line_->cmd_add,
        tex, cmd_save, cmd_print, cmd_clear, Command4, txt_mod_no, Command1, cmd_find, Command9, cmd_half,
        cmd_ref, chk_sales, Check1, party_->Check1, Combo1,
        item_grid_->g1, returns_->g7, g2};
    // clang-format on
    if (!m_.focus_order.isEmpty()) {
        order.clear();
        for (const QString& name : m_.focus_order) order.push_back(findChild<QWidget*>(name));
    }
    std::erase(order, nullptr);
    // The side tools' strip follows "&Refresh"; the fills have their places
    // in the member's own order.
    const std::vector<QWidget*> tools =
        m_.parts.return_fills
            ? std::vector<QWidget*>{Command8, txt_copy, Command3, Command5, chk_ord}
            : std::vector<QWidget*>{Command2, Command7, Command8, txt_copy, Command3, Command5, chk_ord};
    const auto at = std::find(order.begin(), order.end(), static_cast<QWidget*>(cmd_ref));
    order.insert(at == order.end() ? at : at + 1, tools.begin(), tools.end());
    std::erase(order, nullptr);
    return order;
}

void SaleBillForm::build_keys()
{
    keys_ = KeyTable{};
    const std::vector<QWidget*> order = enter_order();

    // ---- The Enter order ----
    for (QWidget* c : order) keys_.stop(c);

    // A control outside the Enter order (the batch grid of the cash and
    // counter bills, the patients' list) keeps its keys without joining the
    // order: its rows stand for the screen and look at the control the key
    // came to.
    const auto on = [this, &order](QWidget* c, int key, KeyTable::Handler h, const QString& what) {
        if (std::find(order.begin(), order.end(), c) != order.end())
            keys_.add({c, key, std::move(h), {}, {}, what});
        else
            keys_.add({nullptr, key, std::move(h), [this, c] { return keyed_ == c; }, {}, what});
    };
    const auto save = [this](QKeyEvent*) {
        cmd_save->click();
        return true;
    };
    const auto print = [this](QKeyEvent*) {
        cmd_print->click();
        focus_product_field_unless_previewed();
        return true;
    };
    const auto lines = [this](QKeyEvent*) {
        go_to_lines();
        return true;
    };

    // ---- The side tools ----
    if (Grid1) {
        on(
            party_->txt_adr1, Qt::Key_K,
            [this](QKeyEvent* e) {
                if (!(e->modifiers() & Qt::AltModifier))
                    return false;
                previous_patient_search();
                return true;
            },
            "Alt+K: the earlier patients of the name typed");
        on(
            party_->txt_adr1, Qt::Key_F12,
            [this](QKeyEvent*) {
                random_patient();
                return true;
            },
            "a patient's name made up");
        const auto close_patients = [this](QKeyEvent*) {
            Grid1->hide();
            party_->txt_adr1->setFocus();
            return true;
        };
        on(Grid1, enter_key, close_patients, "the patient taken: back to the name");
        on(Grid1, Qt::Key_Escape, close_patients, "no patient: back to the name");
    }
    on(g3, Qt::Key_F12, [this](QKeyEvent*) {
        g3_F12();
        return true;
    }, "the batch's stock row in the quick editor");
    // The credit bill offers its order request by a rule of its own.
    if (!m_.orders.offered_when_no_stock)
        on(
            line_->Combo_prod, enter_key,
            [this](QKeyEvent*) {
                product_list_enter();
                return true;
            },
            "the product's batches, or its order request");

    // ---- The slot box: only a slot lets it go ----
    on(slot_bar_->txt_id, Qt::Key_F8, lines, "to the lines");
    on(slot_bar_->txt_id, Qt::Key_F10, save, "SAVE");
    on(slot_bar_->txt_id, Qt::Key_F11, print, "PRINT");
    on(
        slot_bar_->txt_id, enter_key,
        [this](QKeyEvent*) {
            const Money n = val(slot_bar_->txt_id->text());
            if (n >= Money::whole(1) && n <= Money::whole(slot_count))
                focus_product_field();
            return true;
        },
        "a slot chosen: to the product");
    const auto keep_slot_box = [this](QKeyEvent*) {
        return BillSlots::slot_named(slot_bar_->txt_id->text()) == 0;
    };
    on(slot_bar_->txt_id, Qt::Key_Tab, keep_slot_box, "no slot named: the box keeps the focus");
    on(slot_bar_->txt_id, Qt::Key_Backtab, keep_slot_box, "no slot named: the box keeps the focus");

    // ---- The bar code ----
    on(
        line_->txt_prod, Qt::Key_F8,
        [this](QKeyEvent*) {
            item_grid_->g1->setFocus();
            return true;
        },
        "to the lines");
    on(line_->txt_prod, Qt::Key_F10, save, "SAVE");
    on(line_->txt_prod, Qt::Key_F11, print, "PRINT");
    on(
        line_->txt_prod, any_key,
        [this](QKeyEvent* e) {
            if (!typed(e, "."))
                return false;
            show_product_field(false);
            line_->Combo_prod->setFocus();
            return true;
        },
        "\".\": the product list instead");
    on(
        line_->txt_prod, enter_key,
        [this](QKeyEvent*) {
            if (val(line_->txt_prod->text()).is_zero())
                return false;
            scan_bar_code();
            return true;
        },
        "the stock row of the code");

    // ---- The product list ----
    on(line_->Combo_prod, Qt::Key_F8, lines, "to the lines");
    on(line_->Combo_prod, Qt::Key_F10, save, "SAVE");
    on(line_->Combo_prod, Qt::Key_F11, print, "PRINT");
    const auto no_product = [this](QKeyEvent*) {
        // The list's text emptied: no product, and the windows of the last one go.
        line_->Combo_prod->setCurrentIndex(-1);
        Combo_prod_Change();
        return true;
    };
    on(line_->Combo_prod, Qt::Key_Delete, no_product, "no product");
    on(line_->Combo_prod, Qt::Key_Backspace, no_product, "no product");
    on(
        line_->Combo_prod, any_key,
        [this](QKeyEvent* e) {
            if (typed(e, "+")) {
                line_->txt_sqty->setFocus();
                return true;
            }
            if (typed(e, ".") && line_->Combo_prod->currentIndex() < 0) {
                show_product_field(true);
                line_->txt_prod->setFocus();
                return true;
            }
            return product_typing_.key(line_->Combo_prod, e);
        },
        "\"+\": to the quantity; \".\" with no product: the bar code instead; letters: the first product "
        "that begins so, spaces included, or none");
    on(
        line_->Combo_prod, enter_key,
        [this](QKeyEvent*) {
            if (line_->Combo_prod->currentIndex() < 0)
                (m_.choice.empty_enter_to_party_list ? static_cast<QWidget*>(party_->combo_cust)
                                                     : party_->txt_adr1)
                    ->setFocus();
            else if (g3->rowCount() > 0)
                g3->setFocus();
            else
                order_request();
            return true;
        },
        "to the batches; with no product to the party");

    // ---- The line ----
    on(
        line_->txt_rate, any_key, [this](QKeyEvent* e) { return rate_key(e); },
        "\"+\" ADD, \"-\" the pack's price, F12 the batch's rate");
    on(
        item_grid_->g1, any_key, [this](QKeyEvent* e) { return g1_KeyPress(e) || g1_KeyDown(e); },
        "\"+\"/\"-\"/Enter a line's quantity, Delete the line, F4 the profit, F8 to the product");
    on(
        returns_->g7, Qt::Key_F8,
        [this](QKeyEvent*) {
            focus_product_field();
            return true;
        },
        "to the product");
    on(
        returns_->g7, Qt::Key_Delete,
        [this](QKeyEvent*) {
            returns_->delete_current(current_slot());
            return true;
        },
        "the return taken off the bill");
    // "+" is ADD in every box of the line, the return's included; it is
    // never typed into one.
    for (QLineEdit* c : {line_->txt_sqty, line_->txt_disc, line_->txt_sb, line_->txt_batch, line_->tex_exp,
                         line_->txt_vr, line_->txt_mrp, line_->txt_s_rate})
        on(c, any_key, [this](QKeyEvent* e) {
            if (!typed(e, "+"))
                return false;
            line_->cmd_add->click();
            return true;
        }, "\"+\": ADD");
    on(
        line_->cmd_add, enter_key,
        [this](QKeyEvent*) {
            line_->cmd_add->click();
            return true;
        },
        "ADD");
    on(
        g3, enter_key,
        [this](QKeyEvent*) {
            line_->txt_sqty->setFocus();
            return true;
        },
        "the batch taken: to the quantity");
    on(
        g3, Qt::Key_Escape,
        [this](QKeyEvent*) {
            line_->Combo_prod->setFocus();
            return true;
        },
        "back to the product");
    on(
        g3, any_key,
        [this](QKeyEvent* e) {
            // The batch is chosen by the arrows alone: a typed character
            // never searches the list (a quantity typed ahead would pick
            // the batch whose stock begins with it). A quantity typed here
            // goes to the quantity box, the earliest-expiry batch kept.
            const QString t = e->text();
            if (t.size() != 1 || !t[0].isPrint() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return false;
            if (t[0].isDigit() || t == "-" || t == ".") {
                line_->txt_sqty->setFocus(Qt::OtherFocusReason);
                line_->txt_sqty->insert(t);
            }
            return true;
        },
        "a quantity typed: to the quantity, the batch kept; other characters choose nothing");

    // ---- The party lists ----
    for (QComboBox* c : {party_->combo_cust, party_->combo_doc}) {
        const auto none = [c](QKeyEvent*) {
            c->setCurrentIndex(-1);
            return true;
        };
        on(c, Qt::Key_Delete, none, "no party chosen");
        on(c, Qt::Key_Backspace, none, "no party chosen");
        on(c, any_key, [this, c](QKeyEvent* e) { return list_typing_.key(c, e); },
           "typed: the first name that begins so");
    }

    // ---- The whole screen, but for the three boxes above that keep their own keys ----
    const KeyTable::When screen = [this] {
        return keyed_ && keyed_ != slot_bar_->txt_id && keyed_ != line_->txt_prod &&
               keyed_ != line_->Combo_prod && isAncestorOf(keyed_);
    };
    keys_.add({nullptr, enter_key, [this](QKeyEvent*) { return enter_as_tab(); }, screen, {}, "to the next control"});
    keys_.add({nullptr, Qt::Key_Escape, [this](QKeyEvent*) {
                   if (msc2 && msc2->isVisible()) {
                       msc2->hide();
                       return true;
                   }
                   if (g5->isVisible()) {
                       g5->hide();
                       return true;
                   }
                   return false;
               },
               screen, {}, "the stock chart, else the group's products, hidden"});
    keys_.add({nullptr, Qt::Key_F8, lines, screen, {}, "to the lines"});
    keys_.add({nullptr, Qt::Key_F10, save, screen, {}, "SAVE"});
    keys_.add({nullptr, Qt::Key_F11, print, screen, {}, "PRINT"});

    keys_.apply_tab_order();
}

bool SaleBillForm::enter_as_tab()
{
    // The next control of the Enter order that can take the focus. Past the
    // order's last control, and from a control outside it, the focus goes on
    // along the window's own chain, as Tab takes it.
    QWidget* from = QApplication::focusWidget();
    const std::vector<QWidget*> order = keys_.order();
    const auto at = std::find(order.begin(), order.end(), from);
    QWidget* next = at == order.end() ? nullptr : keys_.next_after(from);
    if (next && std::find(at, order.end(), next) != order.end()) {
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    focusNextChild();
    return true;
}

bool SaleBillForm::rate_key(QKeyEvent* e)
{
    if (typed(e, "+")) {
        line_->cmd_add->click();
        return true;
    }
    if (typed(e, "-") && line_->Combo_prod->isVisible()) {
        // The price of a pack with VAT, made the unit rate before VAT, at
        // the VAT of the batch in use.
        const int row = g3->currentRow();
        const Money vat = row >= 0 ? val(g3->item(row, g3_vr)->text()) : Money{};
        const int packing = int(whole(val(line_->txt_pack->text())));
        line_->txt_rate->setText(unit_rate_of_pack_price(val(line_->txt_rate->text()), vat, packing).fmt4());
        return true;
    }
    if (e->key() == Qt::Key_F12) {
        const int row = g3->currentRow();
        const long code = row >= 0 ? whole(val(g3->item(row, g3_code)->text())) : 0;
        const bool by_right = state_.is_super_user() || rights_("all_rate") || rate_unlocked_;
        show_box(write_batch_rate(state_.conn, by_right, code, val(line_->txt_rate->text())));
        return true;
    }
    return false;
}

}  // namespace tarvo::billing
