/*
 * Builds the form that adds a program user and handles its two buttons. Saving takes the typed
 * boxes through check_new_user, a yes/no question and add_user in that order, and stops at the
 * first one that says no. Listing fills G1 with names, but only once the super user's id and the
 * supervisor form have both been passed. The event filter rewrites the boxes in lower case as
 * focus leaves them, and a click on the grid's header sorts the names.
 */
#include "user.h"

#include "startup/user_roles.h"
#include "users/users.h"
#include "frmlogin1.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::users {

namespace {
// Passwords have no limit of their own.
constexpr int unlimited_len = 32767;
}  // namespace

user::user(SharedState& state, QWidget* parent)
    : MasterForm(state, "user", "User - Add New", masters::KeyFilter::full, parent)
{
    Text1 = text_box("Text1", 25, "Type new user name. Max Len - 25");
    Text2 = text_box("Text2", unlimited_len, "Type password for this new user. Max Len - 50");
    Text2->setEchoMode(QLineEdit::Password);
    Text3 = text_box("Text3", unlimited_len, "Retype the new password for comfirmation.");
    Text3->setEchoMode(QLineEdit::Password);
    Command1 = button("Command1", "&SAVE", "Press Enter / Space Bar to SAVE");
    Command2 = button("Command2", "List Users ( &1 )", QString());
    G1 = grid("G1");
    // The users are listed by name only: passwords are kept as verifiers,
    // which show nothing of the password.
    setup_grid(G1, {"User Name"}, {3135}, {Qt::AlignLeft});
    // sectionClicked is emitted only for clickable sections, and g1_Click hangs on that signal.
    G1->horizontalHeader()->setSectionsClickable(true);
    Label3 = make_help_label("Label3", QString());

    bind_field(field::name, Text1);
    bind_field(field::password, Text2);
    bind_field(field::confirm, Text3);

    auto* boxes = new QGridLayout;
    add_row(boxes, "User Name", Text1);
    add_row(boxes, "Password", Text2);
    add_row(boxes, "Confirm  Password", Text3);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    lay->addLayout(buttons);
    lay->addWidget(G1);
    lay->addWidget(Label3);

    connect(Command1, &QPushButton::clicked, this, &user::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &user::Command2_Click);
    connect(G1->horizontalHeader(), &QHeaderView::sectionClicked, this, &user::g1_Click);
    resize(420, 380);
}

bool user::eventFilter(QObject* watched, QEvent* event)
{
    // Names and passwords are kept in lower case: each box is lowered as it is left.
    if (event->type() == QEvent::FocusOut)
        if (auto* t = qobject_cast<QLineEdit*>(watched); t && (t == Text1 || t == Text2 || t == Text3))
            t->setText(t->text().toLower());
    // The event still goes to the base form, whose answer decides whether it is filtered out.
    return MasterForm::eventFilter(watched, event);
}

bool user::form_key(QWidget* control, int key)
{
    Q_UNUSED(control);
    // Esc first empties a shown list; the next one closes the screen.
    if (key == Qt::Key_Escape && G1->rowCount() > 0) {
        grid_clear(G1);
        return true;
    }
    return false;
}

void user::Command1_Click()
{
    guarded([this] {
        // A result here is a refusal: it is shown and the boxes keep what was typed, so the user
        // can correct it.
        if (const auto r = check_new_user(state_.conn, Text1->text(), Text2->text(), Text3->text())) {
            tell(*r);
            return;
        }
        if (box(text::accept, mb_yes_no, text::title_confirmation) != ans_yes)
            return;
        const UserChange added = add_user(state_.conn, Text1->text(), Text3->text());
        if (!added.ok) {
            tell(*added.refusal);
            return;
        }
        // Taken before the boxes are cleared, because the message below names the user from this
        // copy.
        const QString name = normalized_user_name(Text1->text());
        Text1->clear();
        Text2->clear();
        Text3->clear();
        box(text::added(name), mb_information, "TARVO");
        Text1->setFocus();
    });
}

void user::Command2_Click()
{
    // The id is tested before the password form opens, so other users are turned away without
    // being asked for a password.
    if (state_.cur_user_id != super_user_id) {
        box(text::super_list_only, mb_information, text::title_permission_add);
        return;
    }
    if (!show_frmLogin1(state_, this))
        return;
    guarded([this] {
        // Emptied first so that listing twice does not show each name twice. The query runs after
        // this, so if it throws the grid stays empty.
        grid_clear(G1);
        for (const ListEntry& u : all_users(state_.conn)) grid_add(G1, {u.text});
    });
}

void user::g1_Click(int column)
{
    // Ascending the first time, then descending and ascending in turn.
    G1->sortItems(column, next_order_);
    // The grid has one column, so a single remembered order is enough.
    next_order_ = next_order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

}  // namespace tarvo::users
