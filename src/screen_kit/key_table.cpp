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
        if (r.modifiers && int(e->modifiers() & ~Qt::KeypadModifier) != *r.modifiers)
            continue;
        if (r.when && !r.when())
            continue;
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
    const auto at = std::find(all.begin(), all.end(), from);
    const size_t start = at == all.end() ? all.size() - 1 : size_t(at - all.begin());
    for (size_t step = 1; step <= all.size(); ++step) {
        QWidget* w = all[(start + step) % all.size()];
        if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            return w;
    }
    return nullptr;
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
    const int n = int(stops.size());
    int i = int(it - stops.begin());
    for (int step = 0; step < n; ++step) {
        i = (i + (forward ? 1 : -1) + n) % n;
        QWidget* w = stops[i];
        if (w->isEnabled() && w->isVisibleTo(screen) && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    return true;
}

}  // namespace tarvo
