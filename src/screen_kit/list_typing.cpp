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

QString ListTyping::not_in_list(const QString& typed)
{
    // The word first: a long name is cut at the list's right edge.
    return "NOT IN THE LIST: " + typed.toUpper();
}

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
    // The pause is measured between the keys as they were typed (their
    // time stamps) where the keys carry one: keys that waited while the
    // screen read something for the key before them go on with the same
    // name.
    const ulong typed_at = e->timestamp();
    const bool paused = typed_at != 0 && last_typed_at_ != 0
                            ? typed_at - last_typed_at_ > ulong(search_pause_ms())
                            : !since_.isValid() || since_.elapsed() > search_pause_ms();
    // A product list whose choice changed since the last key (the screen
    // emptied it after ADD, or Delete did) starts a new name.
    const bool moved = miss_ == Miss::nothing && list->currentIndex() != left_at_;
    if (list_ != list || paused || moved)
        typed_.clear();
    list_ = list;
    if (typed_.isEmpty() && text == " ")
        return false;
    const bool new_name = typed_.isEmpty();
    typed_ += text;
    since_.start();
    last_typed_at_ = typed_at;
    auto find = [list](const QString& typed) {
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).startsWith(typed, Qt::CaseInsensitive))
                return i;
        return -1;
    };
    int at = find(typed_);
    if (at < 0 && miss_ == Miss::nothing) {
        const bool first_miss = new_name || list->placeholderText().isEmpty();
        if (list->currentIndex() >= 0)
            list->setCurrentIndex(-1);
        list->setPlaceholderText(not_in_list(typed_));
        // The words go with the next entry chosen, by whatever means.
        QObject::connect(
            list, &QComboBox::currentIndexChanged, list, [list] { list->setPlaceholderText(QString()); },
            Qt::SingleShotConnection);
        if (nothing_found_)
            nothing_found_();
        if (first_miss)
            QApplication::beep();
        left_at_ = list->currentIndex();
        return true;
    }
    if (at < 0 && typed_.size() > 1 && text != " ") {
        // Nothing begins so: the key starts a new search, as in the list's own.
        typed_ = text;
        at = find(typed_);
    }
    if (miss_ == Miss::nothing)
        list->setPlaceholderText(QString());
    if (at >= 0 && at != list->currentIndex()) {
        list->setCurrentIndex(at);
        emit list->activated(at);
        emit list->textActivated(list->itemText(at));
    }
    left_at_ = list->currentIndex();
    return true;
}

void ProductListView::keyboardSearch(const QString& search)
{
    if (!model() || search.isEmpty()) {
        typed_.clear();
        return;
    }
    if (!since_.isValid() || since_.elapsed() > search_pause_ms())
        typed_.clear();
    since_.start();
    const bool missing = !typed_.isEmpty() && !currentIndex().isValid();
    typed_ += search;
    for (int r = 0; r < model()->rowCount(rootIndex()); ++r) {
        const QModelIndex at = model()->index(r, modelColumn(), rootIndex());
        if (at.data().toString().startsWith(typed_, Qt::CaseInsensitive)) {
            setCurrentIndex(at);
            return;
        }
    }
    setCurrentIndex(QModelIndex());
    if (!missing)
        QApplication::beep();
}

}  // namespace tarvo
