/*
 * Shows the users of the data file and offers to end the program. Form_Load reads the names
 * through the connection in the shared state, and a failed read is logged and leaves the list
 * short or empty. Leaving goes through a question and then the end_program hook.
 */
#include "form2.h"

#include "core/program_log.h"
#include "core/shared_state.h"
#include "startup/logon.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo {

// The window flags give a title bar without a close button, so the ways out on the form itself are
// the Exit button and Enter in the text box.
Form2::Form2(SharedState& state, StartupHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      List1(new QListWidget(this)),
      Text1(new QLineEdit(this)),
      Command1(new QPushButton("Log On", this)),
      Command2(new QPushButton("Exit Tarvo", this)),
      state_(state),
      hooks_(std::move(hooks))
{
    setObjectName("Form2");
    setWindowTitle("Log Off Tarvo");
    setStyleSheet("QWidget#Form2 { background-color: #54A7D8; }");
    List1->setObjectName("List1");
    Text1->setObjectName("Text1");
    Command1->setObjectName("Command1");
    Command2->setObjectName("Command2");
    QFont big = Text1->font();
    big.setPointSize(big.pointSize() * 2);
    Text1->setFont(big);
    auto* box = new QVBoxLayout(this);
    box->addWidget(List1);
    box->addWidget(Text1);
    box->addWidget(Command1);
    box->addWidget(Command2);
    setFixedSize(420, 360);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    Text1->installEventFilter(this);
}

void Form2::Form_Load()
{
    List1->clear();
    try {
        for (const LogonUser& u : users_by_id(state_.conn)) {
            auto* item = new QListWidgetItem(u.name, List1);
            // The userid travels with the item under UserRole, apart from the name that is shown.
            item->setData(Qt::UserRole, u.userid);
        }
    } catch (const DbError& passed) {
        log_passed_over("listing the users", passed);
        // the list only shows who might log on; nothing depends on it
    }
}

void Form2::Command2_Click()
{
    // The question is asked before the hook is tested, so it appears even when no hook is set.
    if (state_.ask("EXIT  TARVO ?", mb_yes_no + mb_question, "TARVO  :  LOG OFF") == ans_yes &&
        hooks_.end_program)
        hooks_.end_program();
}

bool Form2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Enter closes the screen for userid 1 alone, whatever text was typed; for other users the
        // key goes on to the box.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && state_.cur_user_id == 1) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo
