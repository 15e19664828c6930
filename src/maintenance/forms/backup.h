// "BACK UP": saves one data file (`sel_datafile`) as a dump file into a
// folder the user picks. Opened from the main window's menu, when the main
// window closes, and (modally) from the start form.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvo {

struct SharedState;

class backup : public QDialog {
    Q_OBJECT
public:
    explicit backup(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Drive1;
    QListWidget* Dir1;
    QLabel* dir_label;  // the folder Dir1 shows
    QListWidget* File1;
    QLineEdit* Text1;
    QPushButton* Command1;
    bool drive_error = false;

    // Dir1's path: the folder to save in.
    void set_dir_path(const QString& path);

public slots:
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();

protected:
    void changeEvent(QEvent* event) override;

private:
    SharedState& state_;
    QString dir_path_;
};

}  // namespace tarvo
