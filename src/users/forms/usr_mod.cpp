/*
 * Builds the form that renames a user, changes the password or deletes the user. The key chosen in
 * Combo1 decides which user is meant: choosing one loads the name and empties the password boxes,
 * and each button reads the key again when pressed. Both change_user and delete_user can end in
 * three ways: done, refused or failed. A refusal leaves the boxes as typed for correction, while
 * success and failure both show a message and then reset the form.
 */
#include "usr_mod.h"

#include "users/users.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::users {

namespace {
constexpr int unlimited_length = 32767;
}  // namespace

usr_mod::usr_mod(SharedState& state, QWidget* parent)
    : MasterForm(state, "usr_mod", "User - Modify", masters::KeyFilter::full, parent)
{
    // The list handles its own Enter and Esc and filters nothing.
    masters::ControlRule list_rule;
    list_rule.own_filter = masters::KeyFilter::none;
    Combo1 = list_box("Combo1", QString(), list_rule);
    Text1 = text_box("Text1", 25, "Type 'User' Name. Max Len - 50");
    Text2 = text_box(
        "Text2", unlimited_length,
        "If password is to be changed then type your old password here else leave it blank. Len - 8");
    Text3 = text_box("Text3", unlimited_length,
                     "If password is to be changed then type your new password else leave it blank. Len - 8");
    Text4 = text_box("Text4", unlimited_length,
                     "If password is to be changed then retype your new password else leave it blank.");
    // Only the display is masked; text() still returns what was typed. Text1 holds the name and
    // stays readable.
    for (QLineEdit* t : {Text2, Text3, Text4}) t->setEchoMode(QLineEdit::Password);
    Command1 = button("Command1", "&SAVE", "Press Enter / Space Bar to SAVE the changes");
    Command2 = button("Command2", "&DELETE", "Press Enter / Space Bar to DELETE this user permanently.");
    Label6 = make_help_label("Label6", QString());

    bind_field(field::choice, Combo1);
    bind_field(field::name, Text1);
    bind_field(field::old_password, Text2);
    bind_field(field::new_password, Text3);
    bind_field(field::confirm, Text4);

    auto* boxes = new QGridLayout;
    add_row(boxes, "Select ( &5 )", Combo1);
    add_row(boxes, "User Name", Text1);
    add_row(boxes, "Old Password", Text2);
    add_row(boxes, "New Password", Text3);
    add_row(boxes, "Confirm New Password", Text4);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    lay->addLayout(buttons);
    lay->addStretch();
    lay->addWidget(Label6);

    // activated is emitted for a choice made by the user, not when code fills the list, so
    // fill_users does not set off Combo1_Click. The lambda drops the index because the handler
    // reads the key from the list itself.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, &usr_mod::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &usr_mod::Command2_Click);
    resize(480, 300);
    // Runs last because it fills Combo1, which has to exist by then.
    Form_Load();
}

bool usr_mod::eventFilter(QObject* watched, QEvent* event)
{
    // Passwords are kept in lower case: the old and the new one are lowered
    // as they are left, the confirmation as it is entered and left.
    const bool out = event->type() == QEvent::FocusOut;
    const bool in = event->type() == QEvent::FocusIn;
    // Text1 is not touched here; a name stays as typed until it is handed on.
    if (auto* t = qobject_cast<QLineEdit*>(watched))
        if (((t == Text2 || t == Text3) && out) || (t == Text4 && (in || out)))
            t->setText(t->text().toLower());
    return MasterForm::eventFilter(watched, event);
}

void usr_mod::fill_users()
{
    guarded([this] { fill_list(Combo1, all_users(state_.conn)); });
}

void usr_mod::clear_boxes()
{
    for (QLineEdit* t : {Text1, Text2, Text3, Text4}) t->clear();
}

void usr_mod::Form_Load()
{
    fill_users();
}

void usr_mod::Form_Activate()
{
    // Filled again at each activation, so users added or removed while another screen was in front
    // are picked up.
    fill_users();
    if (Combo1->count() == 0) {
        box(text::no_users, mb_information, text::title_regret);
        clear_boxes();
    }
}

void usr_mod::Combo1_Click()
{
    const auto id = chosen_key(Combo1);
    if (!id)
        return;
    guarded([this, id] {
        const auto name = user_name_of(state_.conn, int(*id));
        // The list can be older than the table: a user deleted since it was filled has a key here
        // but no name any more.
        if (!name) {
            box(text::required_not_traced(), mb_critical, text::title_missing);
            return;
        }
        Text1->setText(*name);
        // Passwords typed for the user chosen before must not be applied to this one.
        Text2->clear();
        Text3->clear();
        Text4->clear();
    });
}

void usr_mod::Command1_Click()
{
    const auto id = chosen_key(Combo1);
    // An empty choice is passed on as an empty optional, so that check_user_change can refuse it
    // with its own message. The dereference of chosen further down relies on that refusal.
    std::optional<int> chosen;
    if (id)
        chosen = int(*id);
    if (const auto r =
            check_user_change(chosen, Text1->text(), Text2->text(), Text3->text(), Text4->text())) {
        tell(*r);
        return;
    }
    if (box(text::accept, mb_yes_no, text::title_confirmation) != ans_yes)
        return;
    guarded([this, chosen] {
        const UserChange c = change_user(state_.conn, *chosen, state_.cur_user_id, Text1->text(),
                                         Text2->text(), Text3->text());
        // Neither ok nor failed means refused: leave before the reset below, so the typed values
        // stay.
        if (!c.ok && !c.failed) {
            tell(*c.refusal);
            return;
        }
        if (c.ok) {
            // Must run before clear_boxes, since the session takes the new password from Text3.
            take_change_into_session(state_, c, Text3->text());
            box(text::changed, mb_ok, QString());
        } else {
            box(c.refusal->text, c.refusal->style, c.refusal->title);
        }
        clear_boxes();
        // Reloads the names, so a renamed user appears under the new name.
        fill_users();
        Combo1->setFocus();
    });
}

void usr_mod::Command2_Click()
{
    const auto id = chosen_key(Combo1);
    // Without a choice there is nothing to delete, so the focus just moves to the list.
    if (!id) {
        Combo1->setFocus();
        return;
    }
    guarded([this, id] {
        const UserDeletion d = delete_user(state_.conn, int(*id));
        // The same three outcomes as in saving: a refusal ends here with the boxes untouched, a
        // failure goes on to the reset.
        if (!d.ok && !d.failed) {
            tell(*d.refusal);
            return;
        }
        if (d.ok)
            box(text::deleted, mb_ok, QString());
        else
            box(d.refusal->text, d.refusal->style, d.refusal->title);
        Text1->clear();
        Text2->clear();
        Text3->clear();
        clear_choice(Combo1);
    });
}

}  // namespace tarvo::users
