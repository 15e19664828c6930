#include "activation.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QWidget>
#include <utility>

namespace tarvo {

namespace {

class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget* form, std::function<void()> step)
        : QObject(form), form_(form), step_(std::move(step))
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != form_)
            return false;
        auto* frame = qobject_cast<QMdiSubWindow*>(form_->parentWidget());
        if (e->type() == QEvent::WindowDeactivate && !frame) {
            // The keys go to a box or a report's progress over the program:
            // when they come back the screen has not come forward, as its
            // frame on the desk is not activated again either.
            lent_ = QApplication::activeModalWidget() && QApplication::activeModalWidget() != form_;
        } else if (e->type() == QEvent::WindowActivate && !frame) {
            if (!std::exchange(lent_, false))
                step_();
        } else if (e->type() == QEvent::Show && frame && !hooked_ && frame->mdiArea()) {
            // The frame exists once the desk has taken the screen in.
            hooked_ = true;
            connect(frame->mdiArea(), &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* w) {
                if (w == frame)
                    step_();
            });
            if (frame->mdiArea()->activeSubWindow() == frame)
                step_();
        }
        return false;
    }

private:
    QWidget* form_;
    std::function<void()> step_;
    bool hooked_ = false;
    bool lent_ = false;  // the window lost the keys to a modal window
};

}  // namespace

void call_on_activation(QWidget* form, std::function<void()> step)
{
    new ActivationWatch(form, std::move(step));
}

}  // namespace tarvo
