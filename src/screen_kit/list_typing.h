// Choosing from a drop-down list by typing, as every party and account list
// of the screens takes it: the first entry that begins with what was typed,
// spaces included. (A list's own search opens its drop-down at a space and
// goes on searching there with what follows, so "CITY LIFE T" would end on
// the first "CITY" instead of CITY LIFE TRADERS.)
#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QString>
#include <functional>

class QComboBox;
class QKeyEvent;

namespace tarvo {

class ListTyping {
public:
    // What a typed name that begins no entry does.
    enum class Miss {
        new_search,  // the key starts a new search, as in the list's own (party and account lists)
        nothing,     // the list is set to no entry and says so (product lists: a
                     // product is taken only when the clerk's keys name it)
    };

    // `dropped`: characters a screen's key filter drops everywhere (the
    // stock-in screens drop "*", "\" and "#"); they are taken and typed nowhere.
    explicit ListTyping(std::function<bool(QChar)> dropped = {}, Miss miss = Miss::new_search)
        : dropped_(std::move(dropped)), miss_(miss)
    {
    }
    // A product list's typing: `nothing_found` runs after a typed name
    // left the list with no entry (the screen empties what the last entry
    // had filled in).
    static ListTyping for_products(std::function<void()> nothing_found)
    {
        ListTyping t({}, Miss::nothing);
        t.nothing_found_ = std::move(nothing_found);
        return t;
    }

    // A key pressed in the list: true when it was taken (a character typed,
    // the choice made as a click would make it). A pause of more than
    // a second (or the keyboard's input interval) between the keys as they
    // were typed starts a new search; a space that would
    // start one opens the drop-down as before. Other keys (Enter, the
    // arrows, Alt+Down) are left to the list and the form. An editable list
    // keeps its own typing. A product list's name that begins no entry leaves
    // the list with none, beeps, and shows "NOT IN THE LIST: " and the name
    // where the entry would stand; the keys after it, until the pause, go on
    // with the same name, unless the list's choice was changed meanwhile.
    bool key(QComboBox* list, QKeyEvent* e);

    // The words a product list shows for a typed name that begins no entry.
    static QString not_in_list(const QString& typed);

private:
    std::function<bool(QChar)> dropped_;
    Miss miss_ = Miss::new_search;
    std::function<void()> nothing_found_;
    QComboBox* list_ = nullptr;
    QString typed_;
    QElapsedTimer since_;
    ulong last_typed_at_ = 0;  // the time stamp of the last key taken, 0 for none
    int left_at_ = -1;         // the entry the last key left the list at
};

// The drop-down of a product list that opens as it is entered (the product
// cell of an order's empty row): what is typed into it highlights the first
// product that begins so, spaces included; a name that begins none
// highlights none (so Enter takes nothing) and beeps.
class ProductListView : public QListView {
public:
    using QListView::QListView;
    void keyboardSearch(const QString& search) override;

private:
    QString typed_;
    QElapsedTimer since_;
};

}  // namespace tarvo
