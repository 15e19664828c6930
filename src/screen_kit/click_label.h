// A label that acts on a click, as the stock-in screens' sorting, column and
// access-key labels do. Its access key acts as the click.
#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace tarvo {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // What its access key does: the click.
    void click() { emit clicked(); }

    // A label that is a command of its own ("&HIDE COLUMNS"): its access
    // key clicks it. `shown_with` is the control its key is shown against
    // (a label shows its key underlined only with a buddy); the key never
    // moves the focus there.
    void click_by_access_key(QWidget* shown_with)
    {
        setBuddy(shown_with);
        clicks_by_key_ = true;
    }

signals:
    void clicked();

protected:
    bool event(QEvent* e) override
    {
        if (clicks_by_key_ && e->type() == QEvent::Shortcut) {
            click();
            return true;
        }
        return QLabel::event(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(e);
    }

private:
    bool clicks_by_key_ = false;
};

}  // namespace tarvo
