#include "program_log.h"

#include "db.h"

#include <QDateTime>
#include <QFile>
#include <mutex>

namespace tarvo {

Q_LOGGING_CATEGORY(program_log, "tarvo", QtInfoMsg)

namespace {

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
    if (context.category && qstrcmp(context.category, program_log().categoryName()) == 0) {
        std::lock_guard lock(f.mutex);
        if (f.file.isOpen()) {
            f.file.write((QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss ") + text + '\n').toUtf8());
            f.file.flush();
        }
    }
    if (f.previous)
        f.previous(type, context, text);
}

}  // namespace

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
    f.file.setFileName(path);
    // A log that cannot be written leaves the program as it was.
    f.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void log_passed_over(const char* where, const DbError& e)
{
    qCWarning(program_log).noquote() << where << "passed over" << e.sqlstate() << e.message();
}

void log_upgrade(const QString& data_file, const QString& what)
{
    qCInfo(program_log).noquote() << "upgrade of" << data_file << what;
}

void RepeatedTry::failed(const DbError& e)
{
    if (failures_++ == 0)
        log_passed_over(what_, e);
}

void RepeatedTry::succeeded()
{
    if (failures_ > 0)
        qCInfo(program_log).noquote() << what_ << "done at try" << failures_ + 1;
    failures_ = 0;
}

}  // namespace tarvo
