#include "sounds.h"

#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

namespace tarvo {

QString sound_file(const QString& app_path, const QString& name)
{
    return QDir(shipped_folder(app_path, "sounds")).filePath(name + ".WAV");
}

void play_sound(const QString& app_path, const QString& name)
{
    if (app_path.isEmpty())
        return;
    const QString path = sound_file(app_path, name);
    if (!QFileInfo::exists(path))
        return;
    // One effect per file for the run: it is loaded once and replayed, so a
    // sound on every added line costs nothing after the first.
    static QHash<QString, QSoundEffect*> effects;
    QSoundEffect*& effect = effects[path];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(path));
    }
    effect->stop();
    effect->play();
}

}  // namespace tarvo
