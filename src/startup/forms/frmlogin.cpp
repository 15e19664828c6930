/*
 * Logs a user on to the data file named in the shared state. Form_Load comes first: it reads the
 * users and sets loaded_, which the opener tests before showing the form. GO then passes the
 * chosen name and the password to log_on and either tells why it was refused or opens the main
 * window and closes the start form. Both steps are tried once more when this workstation's server
 * was stopped and could be started again.
 */
#include "frmlogin.h"
#include "server_again.h"

#include "core/shared_state.h"
#include "startup/logon.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tarvo {

frmLogin::frmLogin(SharedState& state, StartupHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window),
      List1(new QListWidget(this)),
      txtPassword(new QLineEdit(this)),
      cmdOK(new QPushButton("GO", this)),
      cmdCancel(new QPushButton("Cancel", this)),
      Shape1(new QFrame(this)),
      state_(state),
      hooks_(std::move(hooks))
{
    setObjectName("frmLogin");
    List1->setObjectName("List1");
    txtPassword->setObjectName("txtPassword");
    cmdOK->setObjectName("cmdOK");
    cmdCancel->setObjectName("cmdCancel");
    Shape1->setObjectName("Shape1");
    txtPassword->setEchoMode(QLineEdit::Password);
    Shape1->setFixedSize(24, 24);
    Shape1->setAutoFillBackground(true);

    auto* grid = new QGridLayout(this);
    auto* user_label = new QLabel("&User Name:", this);
    user_label->setBuddy(List1);
    grid->addWidget(user_label, 0, 0);
    grid->addWidget(List1, 0, 1, 1, 2);
    auto* pw_label = new QLabel("&Password:", this);
    pw_label->setBuddy(txtPassword);
    grid->addWidget(pw_label, 1, 0);
    grid->addWidget(txtPassword, 1, 1, 1, 2);
    grid->addWidget(Shape1, 2, 0);
    grid->addWidget(cmdOK, 2, 1);
    grid->addWidget(cmdCancel, 2, 2);
    setTabOrder(List1, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    resize(420, 300);

    // One filter serves the four controls; eventFilter tells them apart by the watched object.
    for (QWidget* w : {static_cast<QWidget*>(List1), static_cast<QWidget*>(txtPassword),
                       static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel)})
        w->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
    connect(List1, &QListWidget::itemClicked, this, [this] { txtPassword->setFocus(); });
}

// Closes the form whether or not a hook is set. Form_Load takes this way for a data file that
// cannot be used; after a failed connect it closes the form alone and the program stays.
void frmLogin::end_program()
{
    if (hooks_.end_program)
        hooks_.end_program();
    close();
}

void frmLogin::Form_Load()
{
    // Cleared first, so that each early return below leaves the form marked as not loaded.
    loaded_ = false;
    setWindowTitle("Tarvo Running for " + state_.company_name);
    // A connection the program still holds is let go before the users who are not yet connected
    // are read.
    state_.conn.close();
    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    LogonList list;
    // At most two rounds: `again` is true in the first alone, and `continue` passes through the
    // loop's step, which clears it. A second failure counts as not_here without another start, and
    // its error is told.
    for (bool again = true;; again = false) {
        try {
            list = load_logon_list(access, state_.sel_datafile);
            break;
        } catch (const DbError& e) {
            // This workstation's server, stopped, is started again first.
            const LocalServerAgain::Outcome server =
                again ? start_server_again(state_, hooks_, access.host, e) : LocalServerAgain::not_here;
            if (server == LocalServerAgain::started)
                continue;
            // An outcome of `failed` has been told by start_server_again already; a box here would
            // be the second one.
            if (server == LocalServerAgain::not_here)
                state_.ask(e.sqlstate() + " " + e.message() + " UNABLE TO CONNECT", mb_ok);
            close();
            return;
        }
    }
    switch (list.outcome) {
        case LogonLoad::no_super:
            state_.ask("ERROR", mb_ok);
            end_program();
            return;
        case LogonLoad::not_retail:
            state_.ask("NOT A RETAIL DATABASE", mb_critical, "TARVO");
            end_program();
            return;
        case LogonLoad::no_users:
            state_.ask("NO USER LIST FOUND.", mb_critical, "TARVO : FAILURE TO START.");
            end_program();
            return;
        case LogonLoad::ok:
            break;
    }
    QColor marker = Qt::black;
    if (list.package1 == 22)
        marker = QColor(255, 0, 0);
    else if (list.package1 == 222)
        marker = QColor(0, 192, 0);
    // The constructor turned on autoFillBackground, so the frame is painted in the palette's
    // Window colour and needs no style sheet.
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::Window, marker);
    Shape1->setPalette(pal);

    // Emptied first, so that loading again does not list the names twice.
    List1->clear();
    for (const LogonUser& u : list.users) {
        auto* item = new QListWidgetItem(u.name, List1);
        item->setData(Qt::UserRole, u.userid);
    }
    // With the first user chosen from the start, a password and Enter are enough to log on.
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    loaded_ = true;
}

void frmLogin::focus_first_box()
{
    (List1->count() == 1 ? static_cast<QWidget*>(txtPassword) : List1)->setFocus(Qt::ActiveWindowFocusReason);
}

void frmLogin::cmdOK_Click()
{
    // The Up key in the password box can leave no current row; log_on then gets an empty user
    // name.
    const QListWidgetItem* chosen = List1->currentRow() >= 0 ? List1->currentItem() : nullptr;
    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    // Qt keeps override cursors on a stack, so this one needs its own restore on each way out, the
    // early return below included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GoResult r =
        log_on(state_, access, state_.sel_datafile, chosen ? chosen->text() : QString(), txtPassword->text());
    // This workstation's server, stopped since the list was read, is
    // started again and GO tried once more.
    if (r.outcome == GoOutcome::failed) {
        // log_on reports a failed connect in its result and not by a throw; the error is rebuilt
        // here because start_server_again takes a DbError.
        const LocalServerAgain::Outcome server =
            start_server_again(state_, hooks_, access.host, DbError(r.sqlstate, r.detail));
        if (server == LocalServerAgain::failed) {
            QApplication::restoreOverrideCursor();
            return;  // why it did not start is told
        }
        // With `not_here` the first result stands, and its failure is told in the switch below.
        if (server == LocalServerAgain::started)
            r = log_on(state_, access, state_.sel_datafile, chosen ? chosen->text() : QString(), txtPassword->text());
    }
    QApplication::restoreOverrideCursor();
    // Each outcome but ok returns with the form still open for another try; where one box is to be
    // corrected, the focus goes there.
    switch (r.outcome) {
        case GoOutcome::invalid_user:
            state_.ask("INVALID USER NAME", mb_critical, "TARVO : INVALID DATA");
            List1->setFocus();
            return;
        case GoOutcome::invalid_password:
            state_.ask("INVALID PASSWORD", mb_critical, "TARVO : INVALID DATA");
            txtPassword->clear();
            txtPassword->setFocus();
            return;
        case GoOutcome::second_login:
            state_.ask("SECOND LOGIN IS DENIED.", mb_ok);
            List1->setFocus();
            return;
        case GoOutcome::busy:
            state_.ask(r.holder.isEmpty() ? QString("NETWORK BUSY. TRY AGAIN LATER") : r.holder, mb_information,
                       "TARVO : NETWORK MESSAGES");
            return;
        case GoOutcome::not_ready:
            state_.ask(r.attention, mb_critical, "TARVO : DATA FILE");
            return;
        case GoOutcome::failed:
            state_.ask("DATABASE FAILURE CONTACT KALMIR\n\n" + r.detail, mb_ok);
            return;
        case GoOutcome::ok:
            break;
    }
    // A log-on that succeeded can carry a notice as well; it is shown and the hand-over goes on.
    if (!r.attention.isEmpty())
        state_.ask(r.attention, mb_exclamation, "TARVO : DATA FILE");
    txtPassword->clear();
    // The main window opens before the two forms close. By default Qt ends the application when
    // its last window closes, so the other order could end the run here.
    if (hooks_.open_main_window)
        hooks_.open_main_window();
    close();
    // The start form's closeEvent does not end the program now, as it was told of the log-on
    // before this form was loaded.
    if (start_form)
        start_form->close();
}

void frmLogin::cmdCancel_Click()
{
    close();
}

// The focus branches act and let the event go on to the control; a key that is handled returns
// true and stops here.
bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPassword && event->type() == QEvent::FocusIn) {
        // The old text is selected, so that typing replaces it.
        txtPassword->selectAll();
        txtPassword->setStyleSheet("background-color: #C0C0C0;");
    } else if (watched == txtPassword && event->type() == QEvent::FocusOut) {
        txtPassword->setStyleSheet("background-color: #FFFFFF;");
    } else if (watched == List1 && event->type() == QEvent::FocusIn && List1->count() == 1) {
        // With a single user there is nothing to choose, so the list passes the focus on to the
        // password.
        txtPassword->setFocus();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == txtPassword) {
            if (enter) {
                cmdOK_Click();
                return true;
            }
            if (k->key() == Qt::Key_Up) {
                // The arrows move through the list without leaving the password box. From row 0
                // this gives -1, which clears the choice.
                List1->setCurrentRow(List1->currentRow() - 1);  // above the first: nobody chosen
                return true;
            }
            if (k->key() == Qt::Key_Down) {
                // Down stops at the last row: with three users row 2 stays row 2. From -1 it comes
                // back to row 0.
                if (List1->currentRow() < List1->count() - 1)
                    List1->setCurrentRow(List1->currentRow() + 1);
                return true;
            }
        } else if (enter) {
            // Enter on GO or Cancel presses it; elsewhere it moves on.
            if (auto* b = qobject_cast<QPushButton*>(watched))
                b->click();
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo
