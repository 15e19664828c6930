// The program's application object. An error of the data server that no
// handler took (a lost connection above all) ends the handler that met it,
// not the program: the application hands it to the error handler set here
// (the main window's, before it the start's), which tells the user.
// Without a handler the error goes on as it would without this class.
#pragma once

#include "core/db.h"

#include <QApplication>
#include <QString>
#include <functional>

namespace tarvo {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    using ErrorHandler = std::function<void(const DbError&)>;
    // Sets the running application's handler and returns the one it
    // replaces (nothing when the application is not a GuardedApplication).
    static ErrorHandler set_error_handler(ErrorHandler handler);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorHandler handler_;
};

// The one message of a data server error that no screen took: "DATA SERVER
// NOT REACHABLE. " followed by the server's words when the connection is
// lost, else "CHECK DATA " followed by them.
QString data_error_text(const DbError& e);

}  // namespace tarvo
