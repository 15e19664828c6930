// "DATA SERVER INSTALLATION": makes this workstation's data server once, in
// the folder "tarvodata" of a chosen local disk. Closing it ends the
// program; the next start finds the data folder.
#pragma once

#include "startup_hooks.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarvo {

struct SharedState;

class inst_dbserver : public QWidget {
    Q_OBJECT
public:
    inst_dbserver(SharedState& state, StartupHooks hooks, QWidget* parent = nullptr);

    QComboBox* Drive1;  // the folder to hold "tarvodata": data roots and local disks
    QLabel* Label1;     // the chosen disk's state
    QPushButton* Command1;

public slots:
    void Form_Load();
    void Drive1_Change();
    void Command1_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SharedState& state_;
    StartupHooks hooks_;
};

}  // namespace tarvo
