#include "list_typing.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <algorithm>

namespace tarvo {

namespace {

// A name is typed word by word: a clerk's pause between words (up to about
// a second) goes on with the same name.
int search_pause_ms()
{
    return std::max(QApplication::keyboardInputInterval(), 1000);
}

}  // namespace

bool ListTyping::key(QComboBox* list, QKeyEvent* e)
{
    if (!list || list->isEditable() ||
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = e->text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    if (dropped_ && dropped_(text.at(0)))
        return true;
    if (list_ != list || !since_.isValid() || since_.elapsed() > search_pause_ms())
        typed_.clear();
    list_ = list;
    if (typed_.isEmpty() && text == " ")
        return false;
    typed_ += text;
    since_.start();
    auto find = [list](const QString& typed) {
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).startsWith(typed, Qt::CaseInsensitive))
                return i;
        return -1;
    };
    int at = find(typed_);
    if (at < 0 && typed_.size() > 1 && text != " ") {
        // Nothing begins so: the key starts a new search, as in the list's own.
        typed_ = text;
        at = find(typed_);
    }
    if (at >= 0 && at != list->currentIndex()) {
        list->setCurrentIndex(at);
        emit list->activated(at);
        emit list->textActivated(list->itemText(at));
    }
    return true;
}

}  // namespace tarvo
