#include "qt_msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

namespace tarvo {

int title_room(const QString& title)
{
    // The window manager writes the title in a bold face of about the
    // program's size, beside its own close, shrink and grow buttons: a box
    // narrower than that cuts its title ("TARVO : IN...RMATION").
    QFont bold = QApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 140;
}

namespace {

// The window a box belongs to: the one the user is in, whose step asked
// (a start form, a dialog over the main window), else the program's own.
// The window manager keeps a box over the window it belongs to.
QWidget* asking_window(QWidget* program_window)
{
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return program_window;
}

// A box the user must answer takes the pointer back from a wait cursor of
// the step that asked, and comes to the front with the keys once shown;
// the step's wait cursor returns with the answer.
class BoxInFront {
public:
    explicit BoxInFront(QDialog& box) : waits_(0)
    {
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
            ++waits_;
        }
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    }
    ~BoxInFront()
    {
        for (int i = 0; i < waits_; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    BoxInFront(const BoxInFront&) = delete;
    BoxInFront& operator=(const BoxInFront&) = delete;

private:
    int waits_;
};

// A message box sizes itself to its text and buttons alone; a spacer across
// its whole grid keeps it as wide as its title needs.
void widen_for_title(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(title_room(box.windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QString text_asked(QWidget* parent, const QString& prompt, const QString& title, QLineEdit::EchoMode echo,
                   const QString& default_text, bool* ok)
{
    QInputDialog box(asking_window(parent));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextEchoMode(echo);
    box.setTextValue(default_text);
    // The dialog sizes itself by its controls: its prompt is what widens it.
    if (auto* asked = box.findChild<QLabel*>()) {
        asked->setTextFormat(Qt::PlainText);
        asked->setMinimumWidth(title_room(title));
    }
    const BoxInFront in_front(box);
    const bool taken = box.exec() == QDialog::Accepted;
    if (ok)
        *ok = taken;
    return taken ? box.textValue() : QString();
}

}  // namespace

int QtMsgBox::show(const QString& prompt, int style, const QString& title)
{
    QMessageBox box(asking_window(parent_));
    // Plain text: a prompt may carry a user's or a workstation's name, or
    // the server's words, none of them markup.
    box.setTextFormat(Qt::PlainText);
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
    widen_for_title(box);
    const BoxInFront in_front(box);
    const int r = box.exec();
    for (const B& b : buttons)
        if (r == b.b)
            return b.ans;
    // Closed with Esc or the window's close box.
    return buttons.size() > 1 ? buttons.back().ans : ans_ok;
}

QString QtMsgBox::input(const QString& prompt, const QString& title, const QString& default_text, bool* ok)
{
    return text_asked(parent_, prompt, title, QLineEdit::Normal, default_text, ok);
}

QString QtMsgBox::password(const QString& prompt, const QString& title, bool* ok)
{
    return text_asked(parent_, prompt, title, QLineEdit::Password, QString(), ok);
}

}  // namespace tarvo
