#include "program_log.h"

#include "db.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

void log_passed_over(const char* where, const DbError& e)
{
    // The server's code, never its words: they may quote a statement, and a
    // statement may hold a verifier.
    const QString own = program_words(e);
    if (own.isEmpty())
        qCWarning(program_log).noquote() << where << "passed over" << e.sqlstate();
    else
        qCWarning(program_log).noquote() << where << "passed over" << e.sqlstate() << own;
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
