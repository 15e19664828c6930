// A label that acts on a click, as the stock-in screens' sorting, column and
// access-key labels do.
#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace tarvo::stock_in {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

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

}  // namespace tarvo::stock_in
