// "Restore Data From Backup": lists the backup files of a folder and
// restores one into a new data file of the typed name. Opened (modeless)
// from the start form.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tarvo {

struct SharedState;
struct RestoreResult;

// Asked of whoever restores a backup that keeps no password of its super
// user: his password, typed twice; empty when none was given.
QString ask_restored_super_password(SharedState& state);
// The restore's outcome into the data file `name` told as the restore
// screen tells it; `done` the words of a restore done.
void tell_restore_result(SharedState& state, const RestoreResult& r, const QString& name, const QString& done);
// The start's yes to bring the data file of an earlier version in
// `database` in: asks the new data file's name (again after a name refused)
// and brings it in (bring_in_earlier_data_file), telling the outcome. True
// when it was brought in.
bool bring_in_data_file(SharedState& state, const QString& database);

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

protected:
    // Esc closes the screen, as it closes the others.
    void keyPressEvent(QKeyEvent* event) override;

private:
    SharedState& state_;
    QString dir_path_;
};

}  // namespace tarvo
