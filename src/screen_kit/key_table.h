// A screen's keys as one table.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace tarvo {

// Key codes a row may name besides Qt's own.
inline constexpr int any_key = 0;     // every key: the handler decides
inline constexpr int enter_key = -1;  // Return or the keypad's Enter

// Each row names the control it watches (nullptr: any control of the
// screen), the key, the handler and when the row applies. The screen's event
// filter hands every key press to dispatch(): the rows are tried in their
// order, and the first that applies and whose handler takes the key wins.
// The controls, in the order of their first rows, are the screen's Enter
// order and its Tab order, so a control that has no row is one that Enter
// never reaches.
class KeyTable {
public:
    using Handler = std::function<bool(QKeyEvent*)>;
    using When = std::function<bool()>;

    struct Row {
        QWidget* control = nullptr;
        int key = any_key;
        Handler handler;
        When when;                                       // empty: always
        std::optional<int> modifiers;                    // empty: with or without
        QString what;                                    // what the key does, for the reader
    };

    // A control in the Enter order with no key of its own.
    KeyTable& stop(QWidget* control);
    KeyTable& add(Row row);
    // Shorthands for the common rows.
    KeyTable& on(QWidget* control, int key, Handler handler, When when = {});
    KeyTable& on_screen(int key, Handler handler, When when = {});

    // True when a row took the key press.
    bool dispatch(QWidget* control, QKeyEvent* e) const;

    const std::vector<Row>& rows() const { return rows_; }
    // The controls in Enter order (each where its first row stands).
    std::vector<QWidget*> order() const;
    bool reaches(const QWidget* control) const;
    // The control after `from` in Enter order that can take the focus now
    // (shown and enabled), wrapping round; nullptr when none can.
    QWidget* next_after(const QWidget* from) const;
    // Sets the widgets' Tab order to the Enter order.
    void apply_tab_order() const;

private:
    std::vector<Row> rows_;
};

// Moves the focus from `from` to the next (or, backwards, the previous) of
// `stops` that can take it now: enabled, shown on `screen` and taking the
// focus, round from the last to the first. False when `from` is none of the
// stops: the caller then follows the window's own chain.
bool focus_next_stop(const std::vector<QWidget*>& stops, const QWidget* from, bool forward, const QWidget* screen);

}  // namespace tarvo
