/*
 * Keeps a screen's key rows in the order they were added and draws two things from that one list:
 * which handler takes a key press, and how the focus moves. dispatch() goes through the rows
 * themselves, while order() reduces them to their distinct controls for next_after() and
 * apply_tab_order(). next_after() and focus_next_stop() share one circular walk and differ in
 * their test for a control that can take the focus.
 */
#include "key_table.h"

#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace tarvo {

namespace {

bool key_matches(int row_key, const QKeyEvent* e)
{
    if (row_key == any_key)
        return true;
    if (row_key == enter_key)
        return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    return e->key() == row_key;
}

// The one walk over a screen's stops: the first after (or, backwards, before)
// the stop at `at` that `takes` the focus, round the list and at last `at`
// itself; -1 when none takes it.
template <class Takes>
int walk_stops(const std::vector<QWidget*>& stops, int at, bool forward, Takes takes)
{
    const int n = int(stops.size());
    for (int step = 1; step <= n; ++step) {
        // The added n lifts the negative remainder of a backward step: with n = 4 and at = 0, step
        // 1 backwards gives -1 % 4 = -1, then 3.
        const int i = ((at + (forward ? step : -step)) % n + n) % n;
        if (takes(stops[size_t(i)]))
            return i;
    }
    return -1;
}

}  // namespace

KeyTable& KeyTable::stop(QWidget* control)
{
    return add(Row{control, any_key, {}, {}, {}, {}});
}

KeyTable& KeyTable::add(Row row)
{
    rows_.push_back(std::move(row));
    return *this;
}

KeyTable& KeyTable::on(QWidget* control, int key, Handler handler, When when)
{
    return add(Row{control, key, std::move(handler), std::move(when), {}, {}});
}

KeyTable& KeyTable::on_screen(int key, Handler handler, When when)
{
    return on(nullptr, key, std::move(handler), std::move(when));
}

bool KeyTable::dispatch(QWidget* control, QKeyEvent* e) const
{
    for (const Row& r : rows_) {
        if (!r.handler || (r.control && r.control != control) || !key_matches(r.key, e))
            continue;
        // Modifiers must match exactly, save for the keypad bit, so a keypad key still fits a row
        // that asks for no modifiers.
        if (r.modifiers && int(e->modifiers() & ~Qt::KeypadModifier) != *r.modifiers)
            continue;
        if (r.when && !r.when())
            continue;
        // A handler that answers false leaves the key to the later rows.
        if (r.handler(e))
            return true;
    }
    return false;
}

std::vector<QWidget*> KeyTable::order() const
{
    std::vector<QWidget*> out;
    for (const Row& r : rows_)
        if (r.control && std::find(out.begin(), out.end(), r.control) == out.end())
            out.push_back(r.control);
    return out;
}

bool KeyTable::reaches(const QWidget* control) const
{
    return control && std::any_of(rows_.begin(), rows_.end(),
                                  [control](const Row& r) { return r.control == control; });
}

QWidget* KeyTable::next_after(const QWidget* from) const
{
    const std::vector<QWidget*> all = order();
    if (all.empty())
        return nullptr;
    // From a control outside the order the walk starts at the first.
    const auto at = std::find(all.begin(), all.end(), from);
    // Starting at the last stop makes the first step land on index 0.
    const int start = at == all.end() ? int(all.size()) - 1 : int(at - all.begin());
    const int i = walk_stops(all, start, true, [](const QWidget* w) {
        return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
    });
    return i < 0 ? nullptr : all[size_t(i)];
}

void KeyTable::apply_tab_order() const
{
    const std::vector<QWidget*> all = order();
    for (size_t i = 1; i < all.size(); ++i)
        QWidget::setTabOrder(all[i - 1], all[i]);
}

bool focus_next_stop(const std::vector<QWidget*>& stops, const QWidget* from, bool forward, const QWidget* screen)
{
    const auto it = std::find(stops.begin(), stops.end(), from);
    if (it == stops.end())
        return false;
    const int i = walk_stops(stops, int(it - stops.begin()), forward, [screen](const QWidget* w) {
        // isVisibleTo() counts a stop as shown even while `screen` itself is hidden, which
        // isVisible() would not.
        return w->isEnabled() && w->isVisibleTo(screen) && w->focusPolicy() != Qt::NoFocus;
    });
    if (i >= 0)
        stops[size_t(i)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // True even when no stop could take the focus.
    return true;
}

}  // namespace tarvo
