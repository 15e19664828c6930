// "Create Data File": makes an empty data file from the blank data file
// `edbret`. Nothing opens it any more; the restore and the year-end
// roll-over make the data files in use.
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tarvo {

struct SharedState;

class frmcreate : public QWidget {
    Q_OBJECT
public:
    explicit frmcreate(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text1;  // "Datafile Name": lower-case letters only
    QPushButton* Command1;

public slots:
    void Command1_Click();

private:
    SharedState& state_;
};

}  // namespace tarvo
