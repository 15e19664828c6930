// "Log Off Tarvo": a log-off screen that nothing opens any more.
#pragma once

#include "startup_hooks.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvo {

struct SharedState;

class Form2 : public QWidget {
    Q_OBJECT
public:
    Form2(SharedState& state, StartupHooks hooks, QWidget* parent = nullptr);

    QListWidget* List1;  // the users, each with its userid
    QLineEdit* Text1;
    QPushButton* Command1;  // "Log On": does nothing
    QPushButton* Command2;  // "Exit Tarvo"

public slots:
    void Form_Load();
    void Command2_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SharedState& state_;
    StartupHooks hooks_;
};

}  // namespace tarvo
