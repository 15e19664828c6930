#include "program_log.h"

#include "db.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <string_view>

namespace tarvo {

Q_LOGGING_CATEGORY(program_log, "tarvo", QtInfoMsg)

namespace {

Q_LOGGING_CATEGORY(log_db, "tarvo.db", QtInfoMsg)
Q_LOGGING_CATEGORY(log_upgrades, "tarvo.upgrade", QtInfoMsg)
Q_LOGGING_CATEGORY(log_backup, "tarvo.backup", QtInfoMsg)
Q_LOGGING_CATEGORY(log_startup, "tarvo.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(log_users, "tarvo.users", QtInfoMsg)
Q_LOGGING_CATEGORY(log_masters, "tarvo.masters", QtInfoMsg)
Q_LOGGING_CATEGORY(log_sales, "tarvo.sales", QtInfoMsg)
Q_LOGGING_CATEGORY(log_stock, "tarvo.stock", QtInfoMsg)
Q_LOGGING_CATEGORY(log_orders, "tarvo.orders", QtInfoMsg)
Q_LOGGING_CATEGORY(log_accounts, "tarvo.accounts", QtInfoMsg)
Q_LOGGING_CATEGORY(log_reports, "tarvo.reports", QtInfoMsg)
Q_LOGGING_CATEGORY(log_print, "tarvo.print", QtInfoMsg)
Q_LOGGING_CATEGORY(log_maintenance, "tarvo.maintenance", QtInfoMsg)
Q_LOGGING_CATEGORY(log_window, "tarvo.window", QtInfoMsg)
Q_LOGGING_CATEGORY(log_gen, "tarvo.gen", QtInfoMsg)
Q_LOGGING_CATEGORY(log_check, "tarvo.check", QtInfoMsg)

// The area of each part of src/, the first that begins the file's path
// wins: a file of its own before its folder. A part left out logs under
// "tarvo".
struct Area {
    std::string_view part;
    const QLoggingCategory& (*category)();
};
constexpr Area areas[] = {
    {"core/data_file_restore.", log_backup},
    {"core/data_file_securing.", log_upgrades},
    {"core/schema_upgrade.", log_upgrades},
    {"core/", log_db},
    {"startup/", log_startup},
    {"app/", log_startup},
    {"users/", log_users},
    {"masters/", log_masters},
    {"billing/", log_sales},
    {"credit_sales/", log_sales},
    {"stock_in/", log_stock},
    {"credit_note_opening/", log_stock},
    {"orders/", log_orders},
    {"vouchers/", log_accounts},
    {"account_reports/", log_reports},
    {"stock_reports/", log_reports},
    {"report/", log_print},
    {"maintenance/data_backup.", log_backup},
    {"maintenance/", log_maintenance},
    {"main_window/forms/mdiform1_backup.", log_backup},
    {"main_window/", log_window},
    {"screen_kit/", log_window},
    {"web_page/", log_window},
    {"datagen/", log_gen},
    {"data_check/", log_check},
};

// The path of `file` below its last "src/" folder ("billing/bill_save.cpp");
// empty for a file outside src/ (a test's).
std::string_view part_of_src(std::string_view file)
{
    for (size_t at = file.rfind("src/"); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : file.rfind("src/", at - 1)) {
        if (at == 0 || file[at - 1] == '/')
            return file.substr(at + 4);
    }
    return {};
}

struct LogFile {
    std::mutex mutex;
    QFile file;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogFile& log_file()
{
    static LogFile f;
    return f;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogFile& f = log_file();
    const std::string_view category = context.category ? context.category : "";
    if (category == "tarvo" || category.starts_with("tarvo.")) {
        std::lock_guard lock(f.mutex);
        if (f.file.isOpen()) {
            const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss ");
            const QString name = QString::fromLatin1(category.data(), qsizetype(category.size()));
            f.file.write((stamp + name + ' ' + text + '\n').toUtf8());
            f.file.flush();
        }
    }
    if (f.previous)
        f.previous(type, context, text);
}

}  // namespace

const QLoggingCategory& log_area(std::source_location at)
{
    const std::string_view part = part_of_src(at.file_name());
    if (!part.empty())
        for (const Area& a : areas)
            if (part.starts_with(a.part))
                return a.category();
    return program_log();
}

void write_log_to(const QString& path)
{
    LogFile& f = log_file();
    std::lock_guard lock(f.mutex);
    if (f.file.isOpen())
        f.file.close();
    if (!f.installed) {
        f.previous = qInstallMessageHandler(handle);
        f.installed = true;
    }
    if (path.isEmpty())
        return;
    // The log is this system user's alone: made so, and an older one
    // another user could read is made so too. A link in its place is not
    // followed. A log that cannot be written leaves the program as it was.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ((st.st_mode & 077) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)) {
        ::close(fd);
        return;
    }
    if (!f.file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle))
        ::close(fd);
}

QString program_words(const DbError& e)
{
    // The server writes its words in small letters; the program's own
    // (a refusal naming who holds a data file, a step not done) are in
    // capitals, as the screens show them.
    static const QRegularExpression small("[a-z]");
    const QString text = e.message().trimmed();
    return text.contains(small) ? QString() : text;
}

void log_passed_over(const char* where, const DbError& e, std::source_location at)
{
    // The server's code, never its words: they may quote a statement, and a
    // statement may hold a verifier.
    // A failure the server gave no code (one of the client library's own)
    // says so: no line names a failure with an empty code.
    const QString own = program_words(e);
    const QString code = e.sqlstate().isEmpty() ? QStringLiteral("(no server code)") : e.sqlstate();
    if (own.isEmpty())
        qCWarning(log_area(at)).noquote() << where << "passed over" << code;
    else
        qCWarning(log_area(at)).noquote() << where << "passed over" << code << own;
}

void log_upgrade(const QString& data_file, const QString& what)
{
    qCInfo(log_upgrades).noquote() << "upgrade of" << data_file << what;
}

void RepeatedTry::failed(const DbError& e)
{
    if (failures_++ == 0)
        log_passed_over(what_, e, at_);
}

void RepeatedTry::succeeded()
{
    if (failures_ > 0)
        qCInfo(log_area(at_)).noquote() << what_ << "done at try" << failures_ + 1;
    failures_ = 0;
}

}  // namespace tarvo
