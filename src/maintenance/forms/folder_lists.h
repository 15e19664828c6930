// The drive list and folder list of the backup and restore screens: the
// drives are the mounted local file systems, the folder list shows the
// folders of the current folder (with ".." to go up), and activating one
// goes into it.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QWidget;

namespace tarvo {

// Mount points of the ready file systems, "/" first.
QStringList drive_roots();
// The mount point that holds `path`.
QString drive_of(const QString& path);
// Fills the drive list and chooses the drive of `path`.
void fill_drive_list(QComboBox* drives, const QString& path);
// Fills the folder list with ".." (unless at the root) and the subfolders of `path`.
void fill_folder_list(QListWidget* folders, const QString& path);
// The folder an activated item of the folder list leads to.
QString folder_of_item(const QString& path, const QListWidgetItem* item);

// The focus colours of the screens' text boxes: light cyan in focus, white out of it.
void paint_on_focus(QWidget* box);

}  // namespace tarvo
