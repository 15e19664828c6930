/*
 * Starts, finds and stops a throwaway database server whose whole state sits in one folder.
 * Starting clears the folder, sets up a cluster under data/, tries ports until one takes, then
 * leaves the password and port in two small files. Another process given the same folder reads
 * those files to connect, so they are the only link between the one that starts the server and
 * those that use it.
 */
#include "test_server.h"

#include "core/dbserver.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

namespace tarvo::test {

namespace {
// A file that can't be opened reads as empty text, which toInt turns into 0; that is how a folder
// without a server comes out as port 0.
QString read_text(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

void write_text(const QString& path, const QString& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The mode is narrowed to the owner before the text goes in, because one of the texts is
        // the superuser's password.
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
    // A port named in TARVO_TEST_SERVER_PORT is the one tried, alone (a
    // firewall's opening, a port a second run must keep off); otherwise
    // random ones are, until one is free.
    const int named = named_test_server_port();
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
    QString last;
    // A named port gets one attempt, random ones up to 20. A start that returns false or throws
    // leaves s.port at 0, which keeps the loop going.
    for (int attempt = 0; attempt < (named ? 1 : 20) && s.port == 0; ++attempt) {
        const int port = named ? named : test_port_candidate();
        try {
            if (server.start(port))
                s.port = port;
        } catch (const ServerError& e) {  // whatever stopped it, another port is tried
            last = QString(e.what()) + "\n" + e.output();
            server.stop();
        }
    }
    if (s.port == 0 && named)
        throw ServerError(QString("the test server did not start on port %1 (TARVO_TEST_SERVER_PORT)").arg(named),
                          last);
    if (s.port == 0)
        throw ServerError("no free port for the test server", last);
    // The port goes last: a reader takes a non-zero port as the sign of a server, and by then the
    // password is already there.
    write_text(dir + "/password", s.password);
    write_text(dir + "/port", QString::number(s.port));
    return s;
}

int named_test_server_port()
{
    const QByteArray named = qgetenv("TARVO_TEST_SERVER_PORT").trimmed();
    if (named.isEmpty())
        return 0;
    bool ok = false;
    const int port = named.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw ServerError("TARVO_TEST_SERVER_PORT is no port: " + QString::fromLocal8Bit(named), QString());
    return port;
}

int test_port_candidate()
{
    // The outgoing range is the system's setting (32768-60999 unless changed).
    const QStringList range = read_text("/proc/sys/net/ipv4/ip_local_port_range").split(QRegularExpression("\\s+"));
    int below = range.size() == 2 ? range[0].toInt() : 32768;
    if (below <= 12000)
        below = 32768;
    // With the range "32768 60999", below is 32768 and the result lies in 10000 to 32767.
    return 10000 + int(QRandomGenerator::system()->bounded(below - 10000));
}

void stop_harness_server(const QString& dir)
{
    LocalServer server(dir + "/data");
    if (server.exists())
        server.stop();
}

}  // namespace tarvo::test
