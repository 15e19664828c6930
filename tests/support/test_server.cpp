#include "test_server.h"

#include "core/dbserver.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

namespace tarvo::test {

namespace {
QString read_text(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

void write_text(const QString& path, const QString& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(text.toUtf8());
    }
}
}  // namespace

HarnessServer read_harness_server(const QString& dir)
{
    HarnessServer s;
    s.dir = dir;
    s.port = read_text(dir + "/port").toInt();
    s.password = read_text(dir + "/password");
    return s;
}

HarnessServer start_harness_server(const QString& dir)
{
    HarnessServer s;
    s.dir = dir;
    // A server left behind by an earlier run is stopped and replaced.
    stop_harness_server(dir);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                   QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    s.password = QString::number(QRandomGenerator::system()->generate64(), 36);
    LocalServer server(dir + "/data");
    server.init(s.user, s.password, true);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int port = 20000 + int(QRandomGenerator::system()->bounded(30000));
        if (server.start(port)) {
            s.port = port;
            break;
        }
    }
    if (s.port == 0)
        throw ServerError("no free port for the test server");
    write_text(dir + "/password", s.password);
    write_text(dir + "/port", QString::number(s.port));
    return s;
}

void stop_harness_server(const QString& dir)
{
    LocalServer server(dir + "/data");
    if (server.exists())
        server.stop();
}

}  // namespace tarvo::test
