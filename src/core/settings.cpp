#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace tarvo {

const std::map<QString, QString>& Settings::default_values()
{
    static const std::map<QString, QString> d = {
        {"server/admin_role", "SYSTEM"},       {"server/admin_password", ""},
        {"server/program_role", "kalmir"},     {"server/program_password", ""},
        {"server/owner_secret", ""},           {"paths/data_root", ""},
        {"server/maintenance_db", "edb"},      {"server/listen", "localhost"},
        {"demo/super_password", "demo"},       {"access/service_tools_code", "pelqovu"},
        {"access/transfer_code", "mevqartol"},  {"upkeep/hold_limit_s", "120"},
        {"server/retry_pause_ms", "1000"},
        {"upkeep/period_s", "60"},
    };
    return d;
}

const QStringList& Settings::made_secrets()
{
    static const QStringList keys{"server/admin_password", "server/program_password", "server/owner_secret"};
    return keys;
}

const QStringList& Settings::server_only_keys()
{
    // The demo's super user's password is a password of a data file: the
    // server's workstation makes the demo, and no other workstation needs it.
    static const QStringList keys{"server/program_role", "server/program_password", "server/owner_secret",
                                  "demo/super_password", "upkeep/hold_limit_s", "upkeep/period_s"};
    return keys;
}

QString Settings::random_secret()
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    QRandomGenerator* rng = QRandomGenerator::system();
    for (int i = 0; i < 24; ++i) out += QChar(letters[rng->bounded(int(sizeof letters) - 1)]);
    return out;
}

namespace {

// The text after "key=" in the file's section of `key` ("server/listen" is
// `listen` under [server]), trimmed; a null text when the file has no such
// line.
QString raw_ini_value(const QString& file, const QString& key)
{
    const qsizetype slash = key.indexOf('/');
    const QString section = slash < 0 ? QStringLiteral("General") : key.left(slash);
    const QString name = key.mid(slash + 1);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString current = QStringLiteral("General");
    QString found;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || current.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        if (line.left(eq).trimmed() == name)
            found = line.mid(eq + 1).trimmed();  // the last line of a key wins, as for the ini reader
    }
    return found;
}

// What one settings file holds: each key it has, and those whose value the
// ini reader would take for a list (a comma outside quotes).
struct IniRead {
    std::map<QString, QString> values;
    QStringList read_as_list;
    QString unreadable;  // why the file there cannot be read; empty when it can
};

// Why a settings file that is there cannot be read as one: it cannot be
// opened, or a line of it is neither a section, a setting, a comment nor
// empty (a file overwritten by something else, or damaged).
QString why_unreadable(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    int n = 0;
    while (!f.atEnd()) {
        ++n;
        const QByteArray raw = f.readLine();
        const QString line = QString::fromUtf8(raw).trimmed();
        if (raw.contains('\0') || line.contains(QChar::ReplacementCharacter))
            return QString("line %1 is not text").arg(n);
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') ||
            (line.startsWith('[') && line.endsWith(']')) || line.indexOf('=') > 0)
            continue;
        return QString("line %1 is no setting").arg(n);
    }
    return {};
}

IniRead read_ini(const QString& file)
{
    IniRead out;
    if (!QFileInfo::exists(file))
        return out;
    out.unreadable = why_unreadable(file);
    if (!out.unreadable.isEmpty())
        return out;
    QSettings ini(file, QSettings::IniFormat);
    for (const QString& k : ini.allKeys()) {
        // The ini reader makes a list of a value with a comma that is not
        // in quotes (listen=a,b, a password holding a comma): such a value
        // is taken as the line has it.
        const QVariant read = ini.value(k);
        if (read.typeId() == QMetaType::QStringList) {
            out.values[k] = raw_ini_value(file, k);
            out.read_as_list << k;
        } else {
            out.values[k] = read.toString();
        }
    }
    return out;
}

// Writes `set` into the settings file `file` and takes `removed` out of it,
// keeping its other lines. The file is written whole in a folder of its own
// that only this user may enter, given mode 0600 there, and renamed over
// `file`: no other user of the workstation reads it while its passwords are
// being written, nor finds it readable for a moment afterwards.
void write_private_ini(const QString& file, const std::map<QString, QString>& set,
                       const QStringList& removed = {})
{
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(folder);
    QTemporaryDir own(folder + "/.tarvo-settings-XXXXXX");
    if (!own.isValid())
        return;
    const QString part = own.filePath("settings.conf");
    if (QFileInfo::exists(file))
        QFile::copy(file, part);
    {
        QSettings ini(part, QSettings::IniFormat);
        for (const QString& k : removed) ini.remove(k);
        for (const auto& [k, v] : set) ini.setValue(k, v);
        ini.sync();
    }
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData());
}

}  // namespace

Settings Settings::defaults()
{
    Settings s;
    s.values_ = default_values();
    return s;
}

Settings Settings::load(const QString& app_path)
{
    Settings s = defaults();
    const QString dir = app_path + "/8.3R";
    s.file_ = dir + "/tarvo.conf";
    s.server_file_ = dir + "/server.conf";
    QDir().mkpath(dir);
    const IniRead shared = read_ini(s.file_);
    const IniRead server = read_ini(s.server_file_);
    for (const IniRead* r : {&shared, &server})
        if (!r->unreadable.isEmpty())
            s.problem_ += QString("The settings file %1 cannot be read (%2). Put back a good copy of it (on "
                                  "another workstation: the server's workstation's 8.3R/tarvo.conf), or move "
                                  "it aside to have a new one made, whose passwords the data server does not "
                                  "know until it is set up again. ")
                              .arg(r == &shared ? s.file_ : s.server_file_, r->unreadable);
    // An unreadable file is left as it is: nothing is written into it.
    if (!s.problem_.isEmpty()) {
        s.file_.clear();
        s.server_file_.clear();
    }
    std::map<QString, QString> to_shared;
    std::map<QString, QString> to_server;
    QStringList out_of_shared;
    for (auto& [k, v] : s.values_) {
        const bool server_only = server_only_keys().contains(k);
        const IniRead& home = server_only ? server : shared;
        std::map<QString, QString>& write = server_only ? to_server : to_shared;
        bool written = false;
        if (home.values.count(k)) {
            v = home.values.at(k);
            // Written back as one text (in quotes): the ini writer would
            // otherwise write the list back as "a, b" when any setting is
            // written.
            if (home.read_as_list.contains(k))
                write[k] = v;
            written = true;
        } else if (server_only && shared.values.count(k)) {
            // An earlier version kept it in the file other workstations copy.
            v = shared.values.at(k);
        }
        if (server_only && shared.values.count(k))
            out_of_shared << k;
        // The server roles' passwords are made by each installation
        // (one kept in a file stays): the program holds none.
        if (made_secrets().contains(k) && v.isEmpty())
            v = random_secret();
        if (!written)
            write[k] = v;
    }
    if (!s.problem_.isEmpty()) {
        s.problem_ = s.problem_.trimmed();
        return s;
    }
    if (!to_server.empty())
        write_private_ini(s.server_file_, to_server);
    if (!to_shared.empty() || !out_of_shared.isEmpty())
        write_private_ini(s.file_, to_shared, out_of_shared);
    for (const QString& f : {s.file_, s.server_file_})
        if (QFile::permissions(f) &
            (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
            QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    return s;
}

QString Settings::get(const QString& key) const
{
    const auto it = values_.find(key);
    return it == values_.end() ? QString() : it->second;
}

void Settings::set(const QString& key, const QString& value)
{
    values_[key] = value;
    if (!file_.isEmpty())
        write_private_ini(server_only_keys().contains(key) ? server_file_ : file_, {{key, value}});
}

QString shipped_folder(const QString& app_path, const QString& name)
{
    const QString own = QDir(app_path).filePath(name);
    if (app_path.isEmpty() || QFileInfo(own).isDir())
        return own;
    const QString beside_binary = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(beside_binary).isDir() ? beside_binary : own;
}

}  // namespace tarvo
