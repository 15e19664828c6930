/*
 * Reads mounted volumes and subfolders into the two lists, turns an activated entry back into a
 * clean path, and colours a box by focus through an event filter.
 */
#include "folder_lists.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStorageInfo>

namespace tarvo {

namespace {

class FocusPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && e->type() == QEvent::FocusIn) {
            w->setStyleSheet("background-color: #80FFFF;");
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->selectAll();
        } else if (w && e->type() == QEvent::FocusOut) {
            w->setStyleSheet("background-color: #FFFFFF;");
        }
        // False passes the event on, so the box still handles its own focus.
        return false;
    }
};

}  // namespace

QStringList drive_roots()
{
    QStringList roots;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady())
            roots << s.rootPath();
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    return roots;
}

QString drive_of(const QString& path)
{
    const QStorageInfo s(path);
    return s.isValid() ? s.rootPath() : QStringLiteral("/");
}

void fill_drive_list(QComboBox* drives, const QString& path)
{
    // Without this, refilling would emit currentIndexChanged and run the screen's drive handler.
    const QSignalBlocker block(drives);
    drives->clear();
    QStringList roots = drive_roots();
    const QString mine = drive_of(path);
    // A volume that is not ready is missing from roots; adding it keeps indexOf from giving -1.
    if (!roots.contains(mine))
        roots << mine;
    drives->addItems(roots);
    drives->setCurrentIndex(int(roots.indexOf(mine)));
}

void fill_folder_list(QListWidget* folders, const QString& path)
{
    folders->clear();
    QDir d(path);
    if (!d.isRoot())
        folders->addItem("..");
    folders->addItems(d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
}

QString folder_of_item(const QString& path, const QListWidgetItem* item)
{
    if (!item)
        return path;
    // cleanPath resolves "..": /a/b with ".." becomes /a/b/.. and then /a.
    return QDir::cleanPath(QDir(path).absoluteFilePath(item->text()));
}

void paint_on_focus(QWidget* box)
{
    // The box is the painter's parent and deletes it.
    box->installEventFilter(new FocusPainter(box));
}

}  // namespace tarvo
