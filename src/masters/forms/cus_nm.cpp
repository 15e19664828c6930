/*
 * Keeps the table of ready customer names from one small window: a name, a city and a doctor
 * picked from a list. The constructor makes the controls, lays them out, connects the buttons and
 * then runs Form_Load(), which needs them in place to fill the doctors' list. Save and delete each
 * call a function on the shared connection and read its SaveResult: a refusal or failure is shown
 * and the boxes keep their text, while success empties them.
 */
#include "cus_nm.h"

#include "masters/doctors.h"
#include "masters/ready_names.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tarvo::masters {

cus_nm::cus_nm(SharedState& state, QWidget* parent)
    : MasterForm(state, "cus_nm", "Customer Names", KeyFilter::none, parent)
{
    // The boxes stop at the widths of the table's columns.
    txtname = text_box("txtname", ready_name_max, QString());
    txtcity = text_box("txtcity", ready_city_max, QString());
    ControlRule list;
    list.own_filter = KeyFilter::none;
    list.colour = false;
    combo1 = list_box("combo1", QString(), list);
    cmdsave = button("cmdsave", "&SAVE", QString());
    cmddelete = button("cmddelete", "&DELETE", QString());
    bind_field("name", txtname);
    bind_field("city", txtcity);
    bind_field("doctor", combo1);

    auto* fields = new QGridLayout(this);
    add_row(fields, "Name", txtname);
    add_row(fields, "City", txtcity);
    add_row(fields, "Doctors", combo1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdsave);
    buttons->addWidget(cmddelete);
    fields->addLayout(buttons, fields->rowCount(), 1);
    resize(420, 180);

    connect(cmdsave, &QPushButton::clicked, this, &cus_nm::cmdsave_Click);
    connect(cmddelete, &QPushButton::clicked, this, &cus_nm::cmddelete_Click);
    Form_Load();
}

void cus_nm::Form_Load()
{
    txtname->setText(" ");
    guarded([this] {
        const QStringList names = doctor_names(state_.conn);
        // Adding entries to an empty combo box makes Qt select the first one, so the index goes
        // back to -1 and no doctor is chosen unasked. The blocker keeps these steps from sending
        // signals.
        const QSignalBlocker block(combo1);
        combo1->clear();
        combo1->addItems(names);
        combo1->setCurrentIndex(-1);
        if (names.isEmpty())
            box(doctor_text::none_found, mb_critical, doctor_text::title_no_data);
    });
}

bool cus_nm::form_key(QWidget* control, int key)
{
    // Esc does nothing while the doctors' list has the focus.
    return control == combo1 && key == Qt::Key_Escape;
}

void cus_nm::empty_boxes()
{
    txtname->clear();
    txtcity->clear();
    clear_choice(combo1);
}

void cus_nm::cmdsave_Click()
{
    SaveResult r;
    // When guarded() returns false, r holds no outcome to report, so the whole block is skipped
    // and the boxes stay as typed.
    if (guarded([&] {
            r = add_ready_name(state_.conn, txtname->text(), txtcity->text(), combo1->currentText());
        })) {
        if (r.kind == SaveResult::refused)
            box(r.refusal.text, r.refusal.style, r.refusal.title);
        else if (r.kind == SaveResult::failed)
            tell_failure(r.tx);
        else
            empty_boxes();
    }
    txtname->setFocus();
}

void cus_nm::cmddelete_Click()
{
    SaveResult r;
    // The name alone decides what is deleted; the city and doctor on the screen play no part.
    if (guarded([&] { r = delete_ready_name(state_.conn, txtname->text()); })) {
        if (r.kind == SaveResult::refused) {
            box(r.refusal.text, r.refusal.style, r.refusal.title);
        } else if (r.kind == SaveResult::failed) {
            tell_failure(r.tx);
        } else {
            box(ready_name_text::deleted, mb_information, ready_name_text::title_deleted);
            empty_boxes();
        }
    }
    txtname->setFocus();
}

}  // namespace tarvo::masters
