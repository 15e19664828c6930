// The program's application object. An error of the data server that no
// handler took (a lost connection above all) ends the handler that met it,
// not the program: the application hands it to the error handler set here
// (the main window's, before it the start's), which tells the user.
// Without a handler the error goes on as it would without this class.
// Every label it shows writes its text as plain text.
#pragma once

#include "core/db.h"

#include <QApplication>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace tarvo {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    using ErrorHandler = std::function<void(const DbError&)>;
    // The running application's handler of `owner`, which takes over from
    // the handlers set before it until it is taken away (nothing happens
    // when the application is not a GuardedApplication). A main window made
    // before the last one is gone takes over at once, and keeps it.
    static void add_error_handler(const void* owner, ErrorHandler handler);
    static void remove_error_handler(const void* owner);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::vector<std::pair<const void*, ErrorHandler>> handlers_;
};

// The one message of a data server error that no screen took: "DATA SERVER
// NOT REACHABLE. " followed by the server's words when the connection is
// lost, else "CHECK DATA " followed by them; the program's own words about
// a reconnection (`DbError::for_the_user`) as they are.
QString data_error_text(const DbError& e);

}  // namespace tarvo
