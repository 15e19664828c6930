/*
 * Asks for a password in a modal dialog and reports whether it was accepted. show_frmLogin1 builds
 * the form, enables or disables Cancel and waits in exec; cmdOK_Click has unlock_accepted judge
 * the text and closes only on success. Esc and the close box arrive through reject, which follows
 * the state of the Cancel button.
 */
#include "frmlogin1.h"

#include "core/shared_state.h"
#include "users/users.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvo::users {

frmLogin1::frmLogin1(SharedState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName("frmLogin1");
    setWindowTitle("Secured Zone");
    // A fixed dialog: no minimise, maximise or task-bar entry.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* label = new QLabel("&Password:", this);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    label->setBuddy(txtPassword);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    // Keeps Cancel from becoming the default button when it gets the focus, so Enter still means
    // OK.
    cmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(txtPassword, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    // Widens the dialog to at least 320 and keeps the height: a hint of 250 x 80 becomes 320 x 80.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin1::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin1::cmdCancel_Click);
}

void frmLogin1::cmdOK_Click()
{
    if (!unlock_accepted(state_, txtPassword->text())) {
        state_.ask("Invalid Password, try again!", mb_ok, "Login");
        txtPassword->setFocus();
        txtPassword->selectAll();
        return;
    }
    // done only hides the dialog, so the typed text is removed first.
    txtPassword->clear();
    done(QDialog::Accepted);
}

void frmLogin1::cmdCancel_Click()
{
    txtPassword->clear();
    // Calls done rather than reject, because reject is overridden to call this method and the two
    // would recurse without end.
    done(QDialog::Rejected);
}

void frmLogin1::reject()
{
    if (cmdCancel->isEnabled())
        cmdCancel_Click();
}

bool show_frmLogin1(SharedState& state, QWidget* parent, bool locked)
{
    frmLogin1 f(state, parent);
    f.cmdCancel->setEnabled(!locked);
    f.txtPassword->setFocus();
    return f.exec() == QDialog::Accepted;
}

}  // namespace tarvo::users
