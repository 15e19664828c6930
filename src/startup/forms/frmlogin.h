// The log-on form: the users of the chosen data file who are not connected
// to it already, and GO, which logs one of them on and hands over to the
// main window.
#pragma once

#include "startup_hooks.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvo {

struct SharedState;

class frmLogin : public QWidget {
    Q_OBJECT
public:
    frmLogin(SharedState& state, StartupHooks hooks, QWidget* parent = nullptr);

    QListWidget* List1;  // user names in capitals, each with its userid
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QFrame* Shape1;  // the tax regime's colour
    // The start form, closed with this form after a successful log-on.
    QPointer<QWidget> start_form;

    // False when the load ended the program or could not open the data file.
    bool loaded() const { return loaded_; }
    // The keyboard into the box, where the user types first: the password
    // when one user is listed, else the list of names.
    void focus_first_box();

public slots:
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end_program();

    SharedState& state_;
    StartupHooks hooks_;
    bool loaded_ = false;
};

}  // namespace tarvo
