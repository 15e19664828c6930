// The program's log: each server error the program passes over (a clean-up
// or a side write that may fail without harm to what the user asked) and
// each change the program makes to a data file's structure or delivered
// rows, one line each, through the logging category "tarvo". The program
// writes it to tarvo.log in its folder (`write_log_to`, readable by its
// system user alone); elsewhere (the
// tests, tarvo-gen) the lines go where Qt's messages go.
#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tarvo {

class DbError;

Q_DECLARE_LOGGING_CATEGORY(program_log)

// From now on every line of the category is appended to the file `path` as
// well, stamped with the local time; an empty path stops that.
void write_log_to(const QString& path);

// A server error passed over at `where` ("sup_ord: write_levels"): its
// code, and the program's own words where it wrote the message itself
// (program_words); never the server's words, which may quote a statement.
void log_passed_over(const char* where, const DbError& e);

// The message of `e` when the program wrote it (its own words are in
// capitals: "THE DATA FILE IS BUSY: ..."); empty for the server's words.
QString program_words(const DbError& e);

// A change made to the data file `data_file` as it was upgraded.
void log_upgrade(const QString& data_file, const QString& what);

// A try the program repeats until it succeeds (reaching a data server that
// went away again): the first failure is logged (log_passed_over),
// the tries after it are only counted, and the success that ends them is
// logged with the number of tries it took.
class RepeatedTry {
public:
    explicit RepeatedTry(const char* what) : what_(what) {}
    void failed(const DbError& e);
    void succeeded();
    int failures() const { return failures_; }

private:
    const char* what_;
    int failures_ = 0;
};

}  // namespace tarvo
