// "User - Add New": adds a program user with the user's server role, and
// lists the users' names for the super user after the supervisor password.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::users {

class user : public masters::MasterForm {
    Q_OBJECT
public:
    explicit user(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text1;       // user name
    QLineEdit* Text2;       // password
    QLineEdit* Text3;       // confirmation
    QPushButton* Command1;  // SAVE
    QPushButton* Command2;  // List Users
    QTableWidget* G1;
    QLabel* Label3;  // help line

public slots:
    void Command1_Click();
    void Command2_Click();
    void g1_Click(int column);

protected:
    bool form_key(QWidget* control, int key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::SortOrder next_order_ = Qt::AscendingOrder;
};

}  // namespace tarvo::users
