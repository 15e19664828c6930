/*
 * Takes a name and a password typed twice, has create_blank_data_file make an empty data file from
 * them and tells the outcome. The checks stand in front of that call and each one that fails
 * returns, so nothing is made until both passwords agree.
 */
#include "frmcreate.h"

#include "core/shared_state.h"
#include "startup/datafile_tools.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tarvo {

frmcreate::frmcreate(SharedState& state, QWidget* parent)
    : QWidget(parent), Text1(new QLineEdit(this)), Command1(new QPushButton("Create", this)), state_(state)
{
    setObjectName("frmcreate");
    setWindowTitle("Create Data File");
    Text1->setObjectName("Text1");
    Command1->setObjectName("Command1");
    Text1->setValidator(new QRegularExpressionValidator(QRegularExpression("[a-z]*"), Text1));
    // PostgreSQL keeps at most 63 bytes of a name. The letters a to z take one byte each, so a
    // name that fits the box is not cut short by the server.
    Text1->setMaxLength(63);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Datafile Name", this), 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Command1, 1, 1);
    connect(Command1, &QPushButton::clicked, this, &frmcreate::Command1_Click);
}

void frmcreate::Command1_Click()
{
    const QString name = Text1->text().trimmed();
    if (name.startsWith("edb")) {
        state_.ask("INVALID NAME. NAME STARTING WITH 'EDB' NOT PERMITTED.", mb_ok);
        Text1->setFocus();
        return;
    }
    // Without a message object the password cannot be asked for, so nothing is begun.
    if (!state_.msg)
        return;
    // The new data file's super user gets his password now, typed twice,
    // in the transaction that makes the data file its own: nobody can give
    // him one before its maker.
    bool ok = false;
    const QString password = state_.msg->password("PASSWORD OF THE SUPER USER (ADMIN) OF " + name.toUpper(),
                                                  "TARVO", &ok);
    // The flag tells a cancelled prompt from an empty answer: a cancel leaves without a word, an
    // empty answer is told below.
    if (!ok)
        return;
    // The trimming serves this test alone. A password of blanks is refused, but one with blanks
    // around it is passed on as typed.
    if (password.trimmed().isEmpty()) {
        state_.ask("NO PASSWORD GIVEN. DATABASE NOT CREATED.", mb_information, "Tarvo");
        return;
    }
    const QString again = state_.msg->password("TYPE THE PASSWORD AGAIN", "TARVO", &ok);
    if (!ok)
        return;
    // The comparison is exact: "Admin" and "admin" differ here, though the password is kept in
    // lower case afterwards.
    if (again != password) {
        state_.ask("THE PASSWORDS DIFFER. DATABASE NOT CREATED.", mb_information, "Tarvo");
        return;
    }
    QString detail;
    switch (create_blank_data_file(server_access(state_.app_path, state_.db_server, state_.db_port), name,
                                   password, &detail)) {
        case BlankFileOutcome::created:
            state_.ask("DATABASE CREATED.", mb_information, "Tarvo");
            break;
        case BlankFileOutcome::bad_name:
            state_.ask("INVALID DATA", mb_information, "TARVO : INVALID DATA");
            Text1->setFocus();
            break;
        case BlankFileOutcome::not_here:
            state_.ask("DATA FILES ARE CREATED ON THE WORKSTATION THAT HOLDS THE DATA SERVER. DATABASE NOT CREATED.",
                       mb_information, "Tarvo");
            break;
        case BlankFileOutcome::failed:
            // A failure is said, not passed over: the name may be taken.
            state_.ask("DATABASE NOT CREATED.\n\n" + detail, mb_critical, "Tarvo");
            break;
    }
}

}  // namespace tarvo
