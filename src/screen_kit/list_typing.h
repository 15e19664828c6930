// Choosing from a drop-down list by typing, as every party and account list
// of the screens takes it: the first entry that begins with what was typed,
// spaces included. (A list's own search opens its drop-down at a space and
// goes on searching there with what follows, so "CITY LIFE T" would end on
// the first "CITY" instead of CITY LIFE TRADERS.)
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

class QComboBox;
class QKeyEvent;

namespace tarvo {

class ListTyping {
public:
    // `dropped`: characters a screen's key filter drops everywhere (the
    // stock-in screens drop "*", "\" and "#"); they are taken and typed nowhere.
    explicit ListTyping(std::function<bool(QChar)> dropped = {}) : dropped_(std::move(dropped)) {}

    // A key pressed in the list: true when it was taken (a character typed,
    // the choice made as a click would make it). A pause of more than
    // a second (or the keyboard's input interval) between the keys as they
    // were typed starts a new search; a space that would
    // start one opens the drop-down as before. Other keys (Enter, the
    // arrows, Alt+Down) are left to the list and the form. An editable list
    // keeps its own typing.
    bool key(QComboBox* list, QKeyEvent* e);

private:
    std::function<bool(QChar)> dropped_;
    QComboBox* list_ = nullptr;
    QString typed_;
    QElapsedTimer since_;
    ulong last_typed_at_ = 0;  // the time stamp of the last key taken, 0 for none
};

}  // namespace tarvo
