#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

namespace tarvo {

const std::map<QString, QString>& Settings::default_values()
{
    static const std::map<QString, QString> d = {
        {"server/admin_role", "SYSTEM"},
        {"server/admin_password", ""},
        {"server/program_role", "kalmir"},
        {"server/program_password", ""},
        {"paths/data_root", ""},
        {"server/maintenance_db", "edb"},
        {"server/listen", "localhost"},
        {"demo/super_password", "demo"},
        {"access/service_tools_code", "pelqovu"},
        {"access/transfer_code", "mevqartol"},
    };
    return d;
}

const QStringList& Settings::made_secrets()
{
    static const QStringList keys{"server/admin_password", "server/program_password"};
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
    QDir().mkpath(dir);
    const bool existed = QFileInfo::exists(s.file_);
    {
        QSettings ini(s.file_, QSettings::IniFormat);
        for (auto& [k, v] : s.values_) {
            bool made = false;
            if (ini.contains(k)) {
                // The ini reader makes a list of a value with a comma that
                // is not in quotes (listen=a,b, a password holding a comma):
                // such a value is taken as the line has it.
                const QVariant read = ini.value(k);
                if (read.typeId() == QMetaType::QStringList) {
                    v = raw_ini_value(s.file_, k);
                    // Written back as one text (in quotes): the ini writer
                    // would otherwise write the list back as "a, b" when
                    // any setting is written.
                    ini.setValue(k, v);
                } else {
                    v = read.toString();
                }
            }
            // The server roles' passwords are made by each installation
            // (one kept in the file stays): the program holds none.
            if (made_secrets().contains(k) && v.isEmpty()) {
                v = random_secret();
                made = true;
            }
            if (made || !ini.contains(k))
                ini.setValue(k, v);
        }
        ini.sync();
    }
    if (!existed || (QFile::permissions(s.file_) & (QFile::ReadGroup | QFile::ReadOther)))
        QFile::setPermissions(s.file_, QFile::ReadOwner | QFile::WriteOwner);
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
    if (!file_.isEmpty()) {
        QSettings ini(file_, QSettings::IniFormat);
        ini.setValue(key, value);
        ini.sync();
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
    }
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
