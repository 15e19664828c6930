// "Restore Data From Backup": lists the backup files of a folder and
// restores one into a new data file of the typed name. Opened (modeless)
// from the start form.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tarvo {

struct SharedState;

class restore : public QWidget {
    Q_OBJECT
public:
    explicit restore(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Drive1;
    QListWidget* Dir1;
    QLabel* dir_label;
    QTableWidget* g;  // row number (hidden), "File Name", "Date", "Size", "Unit"
    QLineEdit* Text1;
    QPushButton* Command1;
    bool drive_error = false;

    void set_dir_path(const QString& path);

public slots:
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();

private:
    SharedState& state_;
    QString dir_path_;
};

}  // namespace tarvo
