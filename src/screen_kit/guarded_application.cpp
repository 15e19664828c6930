#include "guarded_application.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace tarvo {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void GuardedApplication::add_error_handler(const void* owner, ErrorHandler handler)
{
    if (auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance()))
        app->handlers_.emplace_back(owner, std::move(handler));
}

void GuardedApplication::remove_error_handler(const void* owner)
{
    if (auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance()))
        std::erase_if(app->handlers_, [owner](const auto& h) { return h.first == owner; });
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // A label's text may be a user's, a firm's, a workstation's or the
    // server's: shown as it is written, never read as markup (a link, a
    // line of someone else's making). No label of the program is markup.
    if (event->type() == QEvent::Polish)
        if (auto* label = qobject_cast<QLabel*>(receiver); label && label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    // Alt (or Meta) with a letter that no access key of the window took is
    // never typed into a password: a key meant for a window that was still
    // opening (Alt+L as the log-on comes up) would be part of the password.
    // Ctrl+Alt is AltGr, which types characters of its own.
    if (event->type() == QEvent::KeyPress)
        if (auto* box = qobject_cast<QLineEdit*>(receiver); box && box->echoMode() != QLineEdit::Normal) {
            const auto* k = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers m = k->modifiers();
            if ((m & (Qt::AltModifier | Qt::MetaModifier)) && !(m & Qt::ControlModifier) && !k->text().isEmpty() &&
                k->text().at(0).isPrint())
                return true;
        }
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        if (handlers_.empty())
            throw;
        // The handler that set a wait cursor did not get to take it back.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        const ErrorHandler handler = handlers_.back().second;  // it may take itself away
        handler(e);
        return true;
    }
}

QString data_error_text(const DbError& e)
{
    if (e.for_the_user())
        return e.message();
    return (e.connection_lost() ? QStringLiteral("DATA SERVER NOT REACHABLE. ") : QStringLiteral("CHECK DATA ")) +
           e.message();
}

}  // namespace tarvo
