#include "guarded_application.h"

#include <QCursor>

namespace tarvo {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication::ErrorHandler GuardedApplication::set_error_handler(ErrorHandler handler)
{
    auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
    if (!app)
        return {};
    std::swap(app->handler_, handler);
    return handler;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        if (!handler_)
            throw;
        // The handler that set a wait cursor did not get to take it back.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        const ErrorHandler handler = handler_;  // the handler may replace itself
        handler(e);
        return true;
    }
}

QString data_error_text(const DbError& e)
{
    return (e.connection_lost() ? QStringLiteral("DATA SERVER NOT REACHABLE. ") : QStringLiteral("CHECK DATA ")) +
           e.message();
}

}  // namespace tarvo
