// The stock-in entry screen's keys, as one table per member: first the
// member's field order, one stop row per control (with the keys a control
// has of its own right after it), then the keys of the whole screen. The
// event filter hands every key press to the table; Enter and Tab walk its
// stops.
#include "stock_in_entry.h"

#include "core/shared_state.h"
#include "line_entry.h"
#include "product_search_list.h"
#include "screen_kit/key_table.h"
#include "stock_in/line_fields.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace tarvo::stock_in {

namespace {

// A row that makes its control a stop of the field order; `when` says when
// it counts (empty: always).
KeyTable::Row stop_row(QWidget* w, KeyTable::When when)
{
    return KeyTable::Row{w, any_key, {}, std::move(when), {}, QStringLiteral("a stop of the field order")};
}

bool is_stop_row(const KeyTable::Row& r)
{
    return r.control && !r.handler;
}

}  // namespace

// A stop that only counts at times: the MRP for tax once its double-click
// unlocked it, "Pending Orders" in order mode, a rate that follows the unit
// sale rate only where it is typed.
KeyTable::When StockInEntryForm::stop_when(Ctl c) const
{
    if (c == Ctl::txt_mrp)
        return [this] { return line_->mrp_unlocked(); };
    if (c == Ctl::cmd_ord)
        return [this] { return state_.opt_kle_gkk == 1; };
    if (c == Ctl::txt_p_rate && m_.fields.rate_follows == RateFollows::sale_rate)
        return [this] { return state_.opt_kle_gkk == 1; };
    return {};
}

void StockInEntryForm::add_own_keys(KeyTable& t, QWidget* w)
{
    if (w == line_->txt_product) {
        // The product field's keys are all its own: the screen's keys never act there.
        t.on(line_->txt_product, enter_key, [this](QKeyEvent*) { return take_highlighted_product(), true; });
        t.on(line_->txt_product, Qt::Key_Down, [this](QKeyEvent*) { return search_->step(1), true; });
        t.on(line_->txt_product, Qt::Key_Up, [this](QKeyEvent*) { return search_->step(-1), true; });
        t.on(
            line_->txt_product, Qt::Key_F8, [this](QKeyEvent*) { return go_to_grid(), true; },
            [this] { return !lines_.empty(); });
        if (m_.choice.lists_purchases_on_focus)
            t.on(line_->txt_product, Qt::Key_F12,
                 [this](QKeyEvent*) { return show_previous_purchases(), true; });
        t.on(line_->txt_product, Qt::Key_Tab,
             [this](QKeyEvent*) { return focus_next(line_->txt_product, true), true; });
        t.on(line_->txt_product, Qt::Key_Backtab,
             [this](QKeyEvent*) { return focus_next(line_->txt_product, false), true; });
        t.on(line_->txt_product, any_key, [this](QKeyEvent* e) {
            if (e->text() != "'")
                return false;
            line_->txt_product->insert(QString(product_field_char('\'')));
            return true;
        });
        return;
    }
    if (w == line_->txt_tax_rate) {
        // "+" steps the VAT class; it is never typed.
        t.on(line_->txt_tax_rate, any_key, [this](QKeyEvent* e) {
            if (e->text() != "+")
                return false;
            line_->step_vat_class();
            return true;
        });
        return;
    }
    if (w == line_->txt_s_rate1) {
        // With the unit-rate option "+" and "-" work the sale rate out.
        if (m_.parts.unit_rate_box)
            t.on(
                line_->txt_s_rate1, any_key,
                [this](QKeyEvent* e) {
                    if (e->text() != "+" && e->text() != "-")
                        return false;
                    apply(sale_rate_key(e->text().at(0), read_line_fields()));
                    return true;
                },
                [this] { return state_.cust_opt_rec.unit_rate != 0; });
        // "-" hands the unit sale rate to the rate, also where the rate is typed.
        if (m_.fields.rate_follows == RateFollows::sale_rate)
            t.on(line_->txt_s_rate1, any_key, [this](QKeyEvent* e) {
                if (e->text() != "-")
                    return false;
                line_->txt_p_rate->setText(line_->txt_s_rate1->text());
                return true;
            });
        return;
    }
    if (w == line_->txt_mrp && m_.fields.mrp_key_from_purchase_tax) {
        t.on(line_->txt_mrp, any_key, [this](QKeyEvent* e) {
            if (e->text() != "-")
                return false;
            if (const std::optional<QString> mrp = mrp_from_purchase_tax(read_line_fields()))
                line_->txt_mrp->setText(*mrp);
            return true;
        });
    }
}

void StockInEntryForm::build_keys()
{
    auto t = std::make_shared<KeyTable>();

    // The field order: Enter and Tab follow it.
    for (Ctl c : focus_order(m_, moved_button_)) {
        const KeyTable::When when = stop_when(c);
        if (QWidget* w = control(c)) {
            t->add(stop_row(w, when));
            add_own_keys(*t, w);
        }
        // A member's own controls stand right after theirs.
        if (const auto own = own_stops_.find(c); own != own_stops_.end())
            for (QWidget* w : own->second) t->add(stop_row(w, when));
    }

    // The screen's keys, for every control but the product field and the
    // item grid, which have keys of their own (the grid's come first).
    const auto target_is = [this](const QWidget* w) { return [this, w] { return key_target_ == w; }; };
    const KeyTable::When screen = [this] {
        return key_target_ != line_->txt_product && key_target_ != grid_->g1;
    };
    const auto screen_row = [&](int key, KeyTable::Handler h, const QString& what) {
        t->add(KeyTable::Row{nullptr, key, std::move(h), screen, {}, what});
    };
    t->add({nullptr,
            enter_key,
            [this](QKeyEvent*) {
                if (grid_->g1->currentRow() >= 0) {
                    take_up_line(grid_->g1->currentRow());
                    if (line_->Frame1->isEnabled())
                        line_->txt_product->setFocus();
                }
                return true;
            },
            target_is(grid_->g1),
            {},
            "the grid: takes the line up"});
    t->add({nullptr,
            Qt::Key_F8,
            [this](QKeyEvent*) { return line_->txt_product->setFocus(), true; },
            target_is(grid_->g1),
            {},
            "the grid: back to the product"});
    t->add({nullptr,
            Qt::Key_Delete,
            [this](QKeyEvent*) { return cmd_delete_row_Click(), true; },
            target_is(grid_->g1),
            {},
            "the grid: deletes the line"});
    // Typing into a list chooses by what was typed, spaces included.
    screen_row(
        any_key,
        [this](QKeyEvent* e) {
            auto* c = qobject_cast<QComboBox*>(key_target_);
            return c && !c->isEditable() && list_typing_.key(c, e);
        },
        "a list: chooses by what was typed");
    t->add({nullptr,
            enter_key,
            [this](QKeyEvent*) { return focusNextPrevChild(true), true; },
            target_is(search_->g),
            {},
            "the search list: on"});
    t->add({nullptr,
            enter_key,
            [this](QKeyEvent*) { return open_saved_entry(), true; },
            target_is(header_->Combo_bills),
            {},
            "the saved entries: opens the one chosen"});
    screen_row(
        any_key, [](QKeyEvent* e) { return e->text().size() == 1 && dropped_by_key_filter(e->text().at(0)); },
        "drops the characters no field takes");
    screen_row(
        enter_key,
        [this](QKeyEvent*) {
            QWidget* w = key_target_;
            if (auto* b = qobject_cast<QPushButton*>(w))
                b->click();
            else
                focus_next(w, true);
            return true;
        },
        "presses a button, else to the next stop");
    screen_row(
        Qt::Key_Tab, [this](QKeyEvent*) { return focus_next(key_target_, true), true; }, "next stop");
    screen_row(
        Qt::Key_Backtab, [this](QKeyEvent*) { return focus_next(key_target_, false), true; }, "stop before");
    screen_row(
        Qt::Key_Escape,
        [this](QKeyEvent*) {
            QWidget* w = key_target_;
            if (hide_own_list()) {
            } else if (search_->g->isVisible()) {
                search_->g->hide();
            } else if (history_->g3->isVisible()) {
                history_->g3->hide();
                history_->Picture3->hide();
            } else if (m_.window.esc_closes && (!qobject_cast<QComboBox*>(w) || w == line_->Combo_man ||
                                                w == line_->combo_inv_type)) {
                // Of the lists only the manufacturer filter and the tax type pass Esc on.
                close();
            }
            return true;
        },
        "hides the search list, else the product's history");
    screen_row(
        Qt::Key_F8, [this](QKeyEvent*) { return go_to_grid(), true; }, "to the item grid");
    screen_row(
        Qt::Key_F12,
        [this](QKeyEvent*) {
            if (m_.parts.document && cmd_print->isEnabled())
                cmd_print->click();
            return true;
        },
        "PRINT");
    keys_ = std::move(t);
}

void StockInEntryForm::move_action_button(Ctl button)
{
    if (moved_button_ == button)
        return;
    moved_button_ = button;
    build_keys();
}

bool StockInEntryForm::key_pressed(QWidget* w, QKeyEvent* e)
{
    key_target_ = w;
    // A key may rebuild the table (ADD moves its button): this one stays
    // whole until its row is done.
    const std::shared_ptr<const KeyTable> keys = keys_;
    return keys->dispatch(w, e);
}

std::vector<QWidget*> StockInEntryForm::enter_stops() const
{
    // An option pair is one stop: the option chosen.
    const std::pair<QRadioButton*, QRadioButton*> pairs[] = {{line_->opt_inclusive, line_->opt_exclusive},
                                                             {header_->Option1, header_->out_state}};
    std::vector<QWidget*> stops;
    for (const KeyTable::Row& r : keys_->rows()) {
        if (!is_stop_row(r) || (r.when && !r.when()))
            continue;
        QWidget* w = r.control;
        for (const auto& [first, second] : pairs)
            if (w == first && second && second->isChecked())
                w = second;
        stops.push_back(w);
    }
    return stops;
}

void StockInEntryForm::focus_next(QWidget* from, bool forward)
{
    if (!validate_leaving(from))
        return;
    const std::vector<QWidget*> stops = enter_stops();
    const std::pair<QRadioButton*, QRadioButton*> pairs[] = {{line_->opt_inclusive, line_->opt_exclusive},
                                                             {header_->Option1, header_->out_state}};
    auto it = std::find(stops.begin(), stops.end(), from);
    for (const auto& [first, second] : pairs)
        if (it == stops.end() && first && (from == first || from == second)) {
            it = std::find(stops.begin(), stops.end(), first);
            if (it == stops.end())
                it = std::find(stops.begin(), stops.end(), second);
        }
    if (it == stops.end() || !focus_next_stop(stops, *it, forward, this))
        focusNextPrevChild(forward);
}

}  // namespace tarvo::stock_in
