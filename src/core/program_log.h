// The program's log: each server error the program passes over (a clean-up
// or a side write that may fail without harm to what the user asked) and
// each change the program makes to a data file's structure or delivered
// rows, one line each. The program writes it to tarvo.log in its folder
// (`write_log_to`, readable by its system user alone); elsewhere (the
// tests, tarvo-gen) the lines go where Qt's messages go.
//
// Each line goes under the logging category of its area, so a shop can keep
// one area alone (QT_LOGGING_RULES="tarvo.*=false;tarvo.backup=true"; see
// the README): the area is that of the source file that logs, from the
// table in program_log.cpp (tarvo.db, tarvo.upgrade, tarvo.backup,
// tarvo.sales ...), so a call names no area. A line of no area goes under
// "tarvo" (`program_log`).
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <source_location>

namespace tarvo {

class DbError;

Q_DECLARE_LOGGING_CATEGORY(program_log)

// The category of the area of the source file `at` names (the caller's,
// by default): qCInfo(log_area()) << ...
const QLoggingCategory& log_area(std::source_location at = std::source_location::current());

// From now on every line of the program's categories ("tarvo" and
// "tarvo.*") that its rules let through is appended to the file `path` as
// well, stamped with the local time and its category; an empty path stops
// that.
void write_log_to(const QString& path);

// A server error passed over at `where` ("sup_ord: write_levels"): its
// code, and the program's own words where it wrote the message itself
// (program_words); never the server's words, which may quote a statement.
void log_passed_over(const char* where, const DbError& e,
                     std::source_location at = std::source_location::current());

// The message of `e` when the program wrote it (its own words are in
// capitals: "THE DATA FILE IS BUSY: ..."); empty for the server's words.
QString program_words(const DbError& e);

// A change made to the data file `data_file` as it was upgraded (tarvo.upgrade).
void log_upgrade(const QString& data_file, const QString& what);

// A try the program repeats until it succeeds (reaching a data server that
// went away again): the first failure is logged (log_passed_over),
// the tries after it are only counted, and the success that ends them is
// logged with the number of tries it took.
class RepeatedTry {
public:
    explicit RepeatedTry(const char* what, std::source_location at = std::source_location::current())
        : what_(what), at_(at)
    {
    }
    void failed(const DbError& e);
    void succeeded();
    int failures() const { return failures_; }

private:
    const char* what_;
    std::source_location at_;  // whose area the lines go under
    int failures_ = 0;
};

}  // namespace tarvo
