#include "guarded_application.h"

#include <QCursor>
#include <QLabel>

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
