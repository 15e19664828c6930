// The window's keys: Alt alone marks the menu bar, a menu of the bar
// answers the arrows and Esc, Ctrl+Tab and Ctrl+F4 go round and close the
// screens, and a screen's own access keys win over the bar's.
#include "mdiform1.h"

#include "screen_kit/screen_fit.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOption>

namespace tarvo {

namespace {

constexpr Qt::KeyboardModifiers shortcut_modifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

// The bar's style draws a menu lit only while it is open; one marked by
// the keys (Alt alone, the arrows along the bar) is lit all the same, so
// that the user sees where the next Down or Enter goes.
class LitMenuBarStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarItem && (option->state & State_Selected) && !(option->state & State_Sunken)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem lit = *item;
                lit.state |= State_Sunken;
                QProxyStyle::drawControl(element, &lit, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

void MDIForm1::light_marked_menus()
{
    auto* style = new LitMenuBarStyle;
    style->setParent(menuBar());
    menuBar()->setStyle(style);
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu_on_bar(menu))
        return bar_menu_event(menu, event);
    auto* w = qobject_cast<QWidget*>(watched);
    const bool here = w && w->window() == this;
    // A key comes to the window's QWindow before its widget: only the
    // widgets' deliveries count.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && w) {
        // Alt pressed and let go with no other key between reaches the menu
        // bar, whatever access keys the screen in front claims (F10 is a
        // command key of the bill screens).
        const auto* ke = static_cast<QKeyEvent*>(event);
        const bool alt = ke->key() == Qt::Key_Alt && (ke->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
        if (type == QEvent::KeyPress) {
            if (!ke->isAutoRepeat())
                menu_key_armed_ = here && alt;
        } else if (!ke->isAutoRepeat() && ke->key() == Qt::Key_Alt) {
            const bool open = menu_key_armed_ && here;
            menu_key_armed_ = false;
            if (open) {
                mark_menu_bar();
                return true;
            }
        }
    } else if (type == QEvent::ShortcutOverride && w) {
        // A key that a shortcut takes (a frame's "( &2 )") never comes as a
        // key press: its override is all there is to say another key came
        // between Alt's press and its release.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt)
            menu_key_armed_ = false;
    } else if (type == QEvent::MouseButtonPress) {
        menu_key_armed_ = false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const auto* ke = static_cast<QKeyEvent*>(event);
    if (!here) {
        // A window of its own (the bill finder) has its own access keys;
        // a letter none of them took is not typed either.
        if (type == QEvent::KeyPress && w && alt_letter(ke))
            return send_without_text(watched, event);
        return false;
    }

    // Ctrl+Tab and Ctrl+Shift+Tab go round every open screen, whatever the
    // screen in front does with Tab.
    if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
        (ke->modifiers() & Qt::ControlModifier)) {
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        const bool back = ke->key() == Qt::Key_Backtab || (ke->modifiers() & Qt::ShiftModifier);
        if (back)
            mdi_->activatePreviousSubWindow();
        else
            mdi_->activateNextSubWindow();
        return true;
    }

    // Ctrl+F4 goes first to the control that has the keys (the bill's line
    // grid shows the bill's profit by it); when none takes it, the window
    // closes the screen in front (keyPressEvent).
    if (ke->key() == Qt::Key_F4 && (ke->modifiers() & shortcut_modifiers) == Qt::ControlModifier) {
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // A list that is not typed into keeps every key it has no use for
        // (Qt's own list opens on a bare F4 and swallows F4 with Ctrl): the
        // key goes on to the screen around it, as from any other box.
        auto* list = qobject_cast<QComboBox*>(w);
        if (list && !list->isEditable() && list->parentWidget()) {
            QCoreApplication::sendEvent(list->parentWidget(), event);
            return true;
        }
    }

    // A screen's own access keys win over the menu bar's: Alt+S on the
    // purchase screen presses "&SAVE" rather than opening "System".
    if ((ke->modifiers() & shortcut_modifiers) == Qt::AltModifier) {
        if (QWidget* target = access_key_target(active_screen(w), QChar(ke->key()))) {
            if (type == QEvent::ShortcutOverride) {
                event->accept();  // the key comes back as a key press, not as the menu's shortcut
                return true;
            }
            use_access_key(target);
            return true;
        }
    }
    if (type != QEvent::KeyPress)
        return false;

    const QKeyCombination pressed(ke->modifiers() & shortcut_modifiers, Qt::Key(ke->key()));
    for (const auto& [key, name] : shortcuts_) {
        if (key == pressed && menu_reachable(name)) {
            actions_.value(name)->trigger();
            return true;
        }
    }
    // Alt with a letter that nothing took is a key, never a character: the
    // screen's own keys see it, but no box types the letter.
    if (alt_letter(ke))
        return send_without_text(watched, event);
    return false;
}

bool MDIForm1::alt_letter(const QKeyEvent* ke)
{
    return (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::AltModifier &&
           ke->text().size() == 1 && ke->text().at(0).isPrint();
}

bool MDIForm1::send_without_text(QObject* watched, QEvent* event)
{
    const auto* ke = static_cast<QKeyEvent*>(event);
    QKeyEvent bare(QEvent::KeyPress, ke->key(), ke->modifiers(), ke->nativeScanCode(), ke->nativeVirtualKey(),
                   ke->nativeModifiers(), QString(), ke->isAutoRepeat(), ke->count());
    QCoreApplication::sendEvent(watched, &bare);
    event->setAccepted(bare.isAccepted());
    return true;
}

bool MDIForm1::menu_on_bar(const QMenu* menu) const
{
    return menuBar()->actions().contains(menu->menuAction());
}

bool MDIForm1::bar_menu_event(QMenu* menu, QEvent* event)
{
    // A menu reached along the bar opens on its first item; when that item
    // has menus of its own, Right would dive into them. Until the user moves
    // within the menu, Right goes on along the bar; afterwards it opens the
    // sub-menu chosen (a pointer resting where a menu opens moves nothing).
    switch (event->type()) {
        case QEvent::Show:
            menu_browsed_ = nullptr;
            return false;
        case QEvent::KeyPress:
            break;
        default:
            return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        // Esc leaves the bar altogether: typing goes on where it was, not
        // into the bar's own keys.
        menu->hide();
        menuBar()->setActiveAction(nullptr);
        focus_back_to_screen();
        return true;
    }
    if (key != Qt::Key_Right) {
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
            key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            menu_browsed_ = menu;
        return false;
    }
    if (menu_browsed_ == menu)
        return false;
    const QList<QAction*> bar = menuBar()->actions();
    const int at = int(bar.indexOf(menu->menuAction()));
    for (int step = 1; step < bar.size(); ++step) {
        QAction* next = bar.at((at + step) % bar.size());
        if (next->isVisible() && next->isEnabled() && next->menu()) {
            menuBar()->setActiveAction(next);
            return true;
        }
    }
    return true;
}

void MDIForm1::focus_back_to_screen()
{
    QWidget* to = nullptr;
    if (QMdiSubWindow* active = mdi_->activeSubWindow(); active && active->widget())
        to = active->widget()->focusWidget() ? active->widget()->focusWidget() : active->widget();
    if (!to)
        to = mdi_;
    if (menuBar()->hasFocus())
        menuBar()->clearFocus();
    to->setFocus(Qt::MenuBarFocusReason);
}

void MDIForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 && (event->modifiers() & shortcut_modifiers) == Qt::ControlModifier) {
        if (QMdiSubWindow* active = mdi_->activeSubWindow()) {
            active->close();
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void MDIForm1::mark_menu_bar()
{
    // The bar is marked as a desktop marks it: its first menu lit, no menu
    // open, the keys with the bar. The next letter opens the menu of that
    // letter, Down the lit one, the arrows go along the bar and Esc gives
    // the keys back to the screen. A bar already marked by its own Alt
    // handling is left as it is.
    if (menuBar()->activeAction() || QApplication::activePopupWidget())
        return;
    QKeyEvent pressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(this, &pressed);
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &released);
}

QWidget* MDIForm1::active_screen(QWidget* focus) const
{
    QMdiSubWindow* active = mdi_->activeSubWindow();
    if (!active || !active->widget())
        return nullptr;
    return active->isAncestorOf(focus) ? active->widget() : nullptr;
}

}  // namespace tarvo
