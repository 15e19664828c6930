// "Configuration Settings": the folder and the interval of the automatic
// backup, kept in the options row and in the shared copies the main
// window's backup timer reads.
#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarvo {
struct SharedState;
}

namespace tarvo::users {

class conf : public QWidget {
    Q_OBJECT
public:
    explicit conf(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text1;       // Path For Auto BackUp
    QComboBox* Combo1;      // BackUp Interval ( Minutes )
    QPushButton* Command1;  // SAVE

    void Form_Load();

public slots:
    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SharedState& state_;
};

}  // namespace tarvo::users
