// Choosing from a drop-down list by typing, as the stock-in screens do it:
// the first entry that begins with what was typed, spaces included. (A
// list's own search opens its drop-down at a space and goes on searching
// there with what follows, so "MALABAR DISTRIBUTORS" would end on another
// supplier.)
#pragma once

#include <QElapsedTimer>
#include <QString>

class QComboBox;
class QKeyEvent;

namespace tarvo::stock_in {

class ListTyping {
public:
    // `drops_filtered` : "*", "\" and "#" are dropped, as the entry
    // screens' key filter drops them everywhere.
    explicit ListTyping(bool drops_filtered = true) : drops_filtered_(drops_filtered) {}

    // A key pressed in the list: true when it was taken (a character typed,
    // the choice made as a click would make it). A pause longer than the
    // keyboard's input interval starts a new search; a space that would
    // start one opens the drop-down as before. Other keys (Enter, the
    // arrows, Alt+Down) are left to the list and the form.
    bool key(QComboBox* list, QKeyEvent* e);

private:
    bool drops_filtered_ = true;
    QComboBox* list_ = nullptr;
    QString typed_;
    QElapsedTimer since_;
};

}  // namespace tarvo::stock_in
