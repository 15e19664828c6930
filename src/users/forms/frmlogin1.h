// "Secured Zone": the supervisor password, asked before a screen lets the
// user go beyond the user's rights, and by the main window's "Lock" before
// work goes on. OK with the right password accepts the form, Cancel
// rejects it; either hides it. The answer is the asking screen's alone.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarvo {
struct SharedState;
}

namespace tarvo::users {

class frmLogin1 : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin1(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    // Esc and the close box are Cancel, and do nothing while Cancel is
    // disabled (the locked workstation).
    void reject() override;

private:
    SharedState& state_;
};

// Shows the form modally over `parent`, the way every caller asks for the
// supervisor password: true when it was given. With `locked` the Cancel
// button is disabled: only the password closes it.
bool show_frmLogin1(SharedState& state, QWidget* parent, bool locked = false);

}  // namespace tarvo::users
