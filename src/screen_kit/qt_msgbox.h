// Real message boxes for the running program.
#pragma once

#include "core/msgbox.h"

class QString;
class QWidget;

namespace tarvo {

// The width a message or question box needs for its title whole in the
// window manager's title bar.
int title_room(const QString& title);

class QtMsgBox : public MsgBox {
public:
    explicit QtMsgBox(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    int show(const QString& prompt, int style, const QString& title) override;
    QString input(const QString& prompt, const QString& title, const QString& default_text, bool* ok) override;
    QString password(const QString& prompt, const QString& title, bool* ok) override;

private:
    QWidget* parent_;
};

}  // namespace tarvo
