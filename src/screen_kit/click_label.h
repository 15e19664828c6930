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

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(e);
    }
};

}  // namespace tarvo
