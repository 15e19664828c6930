#include "qt_msgbox.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tarvo {

int QtMsgBox::show(const QString& prompt, int style, const QString& title)
{
    QMessageBox box(parent_);
    box.setText(prompt);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("TARVO") : title);
    switch (style & 0x70) {
    case mb_critical: box.setIcon(QMessageBox::Critical); break;
    case mb_question: box.setIcon(QMessageBox::Question); break;
    case mb_exclamation: box.setIcon(QMessageBox::Warning); break;
    case mb_information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B { QMessageBox::StandardButton b; int ans; };
    std::vector<B> buttons;
    switch (style & 7) {
    case mb_ok_cancel: buttons = {{QMessageBox::Ok, ans_ok}, {QMessageBox::Cancel, ans_cancel}}; break;
    case mb_yes_no_cancel:
        buttons = {{QMessageBox::Yes, ans_yes}, {QMessageBox::No, ans_no}, {QMessageBox::Cancel, ans_cancel}};
        break;
    case mb_yes_no: buttons = {{QMessageBox::Yes, ans_yes}, {QMessageBox::No, ans_no}}; break;
    default: buttons = {{QMessageBox::Ok, ans_ok}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons)
        set |= b.b;
    box.setStandardButtons(set);
    const size_t def = (style & mb_default2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[def].b);
    const int r = box.exec();
    for (const B& b : buttons)
        if (r == b.b)
            return b.ans;
    // Closed with Esc or the window's close box.
    return buttons.size() > 1 ? buttons.back().ans : ans_ok;
}

QString QtMsgBox::input(const QString& prompt, const QString& title, const QString& default_text, bool* ok)
{
    return QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, default_text, ok);
}

QString QtMsgBox::password(const QString& prompt, const QString& title, bool* ok)
{
    return QInputDialog::getText(parent_, title, prompt, QLineEdit::Password, QString(), ok);
}

}  // namespace tarvo
