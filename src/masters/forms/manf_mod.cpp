/*
 * Edits and deletes manufacturers, and sets a rack for a chosen one. Form_Load fills only the rack
 * list; Form_Activate fills the state, manufacturer and city lists and is called again after a
 * save or delete so that they show the new data. Choosing in Combo2 copies the stored row into the
 * boxes, and the save, delete and rack buttons all take their key from that same list. Combo2 must
 * therefore keep its choice until the write is done.
 */
#include "manf_mod.h"

#include "core/helpers.h"
#include "masters/manufacturers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {
// Looked up by box index; an index without an entry gets an empty label.
const QMap<int, QString> modify_labels{
    {1, "Address"},     {2, "Address"},     {4, "Pin"},           {5, "Phone"},     {6, "Cont. Person"},
    {7, "D. L. No. 1"}, {8, "D. L. No. 2"}, {11, "Short Name *"}, {12, "e - Mail"}, {13, "Fax"}};

// Capitals at the start and after each blank and full stop, the caret
// kept where it was.
void keep_name_case(QLineEdit* box)
{
    QString t = box->text();
    proper_case(t, " ", ".", QString());
    if (t == box->text())
        return;
    // setText moves the caret to the end, so it is put back afterwards. setText also signals a
    // change that runs this function again; that inner call finds the text already in its final
    // form and returns.
    const int caret = box->cursorPosition();
    box->setText(t);
    box->setCursorPosition(caret);
}
}  // namespace

manf_mod::manf_mod(SharedState& state, QWidget* parent)
    : MasterForm(state, "manf_mod", "Manufacturer - Modify", KeyFilter::full, parent)
{
    ControlRule own;
    own.own_filter = KeyFilter::list;
    // As on every modify form, the choice cannot be left empty.
    own.may_leave = [this] { return Combo2->currentIndex() >= 0; };
    own.refused_help = text::invalid_selection;
    Combo2 = list_box("Combo2", "Select manufacturer to be modified. Use F4 to Open / Close list.", own);
    ControlRule name_rule;
    name_rule.keep_help_on_leave = true;
    Text2 = text_box("Text2", 50, "Enter / Modify name", name_rule);

    auto* fields = new QGridLayout;
    add_row(fields, "Select ( &5 ) *", Combo2);
    add_row(fields, "Name *", Text2);
    for (const ManufacturerBox& b : manufacturer_boxes()) {
        // The length limit here is the table's modify_max_len, not the field.max_len used when
        // adding.
        Text1[b.index] = text_box(b.field.control, b.modify_max_len, b.field.help);
        add_row(fields, modify_labels.value(b.index), Text1[b.index]);
        bind_field(b.field.column, Text1[b.index]);
        // A local copy of the pointer is captured by value, so each handler keeps its own box
        // after the loop moves on. The handler also runs when Combo2_Click fills the box, not just
        // while typing.
        QLineEdit* box = Text1[b.index];
        connect(box, &QLineEdit::textChanged, this, [box] { keep_name_case(box); });
        // Combo1 and Combo3 are created only in the pass for index 2, so that entry must stay in
        // the table.
        if (b.index == 2) {
            Combo3 = list_box("Combo3", "Select city from list. Use F4 to Open / Close list.");
            add_row(fields, "City", Combo3);
            Combo1 = list_box("Combo1", "Type / Select state from list. Use F4 to Open / Close list.");
            Combo1->setEditable(true);
            Combo1->setInsertPolicy(QComboBox::NoInsert);
            Combo1->lineEdit()->setMaxLength(50);
            add_row(fields, "State", Combo1);
        }
    }
    Command1 = button("Command1", "&SAVE", "Press 'ENTER' or 'SPACE' to save modifications.");
    Command2 = button("Command2", "&DELETE", "Press Enter / Space bar to delete the selected manufacturer.");
    ControlRule plain;
    plain.colour = false;
    Combo4 = list_box("Combo4", QString(), plain);
    Command3 = button("Command3", "Set for this Manufacutre", QString());
    Label2 = make_help_label("Label2", "One Line Help");
    // These names are the ones handed to written(): "name" by SAVE and "manufacturer" by DELETE.
    bind_field("manufacturer", Combo2);
    bind_field("name", Text2);
    bind_field("rack", Combo4);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    fields->addLayout(buttons, fields->rowCount(), 1);
    add_row(fields, "Rack Id", Combo4);
    fields->addWidget(Command3, fields->rowCount(), 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addWidget(Label2);
    resize(560, 600);

    // activated reports only the user's own choice, so refilling the list in Form_Activate does
    // not load a row.
    connect(Combo2, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo2_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, &manf_mod::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &manf_mod::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &manf_mod::Command3_Click);
    Form_Load();
}

void manf_mod::Form_Load()
{
    move(0, 0);
    guarded([this] {
        fill_list(Combo4, rack_selection(state_.conn));
        if (Combo4->count() == 0)
            box(manufacturer_text::nothing_to_modify, mb_information, text::title_not_traced);
    });
}

void manf_mod::Form_Activate()
{
    guarded([this] {
        Db& db = state_.conn;
        {
            const QSignalBlocker block(Combo1);
            Combo1->clear();
            Combo1->addItems(state_entries(db));
            // The first entry added became current; -1 takes that choice away again.
            Combo1->setCurrentIndex(-1);
        }
        fill_list(Combo2, manufacturer_selection(db));
        if (Combo2->count() == 0) {
            box(manufacturer_text::none_created, mb_information, manufacturer_text::title_not_found);
            Combo2->setFocus();
        }
        fill_list(Combo3, city_entries(db));
    });
}

// Copies the stored row into the boxes. No key means no choice, and the boxes are left alone.
void manf_mod::Combo2_Click()
{
    const auto code = chosen_key(Combo2);
    if (!code)
        return;
    const auto row = load_manufacturer(state_.conn, *code);
    if (!row) {
        box(manufacturer_text::not_traced, mb_critical, manufacturer_text::title_not_traced);
        return;
    }
    Text2->setText(row->man_name);
    // Set as text rather than by index, so a state missing from the list is still shown, and SAVE
    // reads it back through currentText().
    Combo1->setEditText(row->man_state);
    for (const ManufacturerBox& b : manufacturer_boxes())
        Text1[b.index]->setText(row->boxes.value(b.field.column));
    // A city found in no entry leaves the list without a choice, never the
    // previous manufacturer's city.
    choose_key(Combo3, row->man_city);
}

// Empties the edit boxes, state and city, but not Combo2 or the rack in Combo4.
void manf_mod::clear_boxes()
{
    Text2->clear();
    for (const ManufacturerBox& b : manufacturer_boxes()) Text1[b.index]->clear();
    clear_choice(Combo1);
    clear_choice(Combo3);
}

void manf_mod::Command1_Click()
{
    ManufacturerInput in;
    in.name = Text2->text();
    in.state = Combo1->currentText();
    in.city = chosen_key(Combo3);
    for (const ManufacturerBox& b : manufacturer_boxes())
        in.boxes.insert(b.field.column, Text1[b.index]->text());
    // The key is read from Combo2 at the moment of writing. If the write does not go through, the
    // boxes keep the changes.
    if (!written([&] { return modify_manufacturer(state_.conn, chosen_key(Combo2), in); }, "name"))
        return;
    clear_boxes();
    // Reads the lists again, so a changed name or a newly typed state appears in them.
    Form_Activate();
    Combo2->setFocus();
}

void manf_mod::Command2_Click()
{
    const auto code = chosen_key(Combo2);
    if (!code)
        return;
    std::optional<Refusal> refusal;
    // Asked before the confirmation, so a manufacturer that may not be deleted never gets as far
    // as the question.
    if (!guarded([&] { refusal = manufacturer_delete_refusal(state_.conn, *code); }))
        return;
    if (refusal) {
        tell(*refusal);
        return;
    }
    // mb_default2 makes the second button, No, the default, so pressing Enter at once does not
    // delete.
    if (box(manufacturer_text::delete_question, mb_yes_no + mb_question + mb_default2,
            text::title_confirmation) == ans_yes) {
        if (!written([&] { return delete_manufacturer(state_.conn, *code); }, "manufacturer"))
            return;
    }
    // Reached after a completed delete and also when the answer was not yes: both empty the boxes
    // and reload the lists. A delete that did not go through has returned above, with the boxes
    // still filled.
    clear_boxes();
    Form_Activate();
    Combo2->setFocus();
}

// Passes both keys on as optionals, so a missing rack or manufacturer is left to
// set_rack_for_manufacturer to judge. The boxes and lists are not touched.
void manf_mod::Command3_Click()
{
    SaveResult r;
    if (!guarded([&] { r = set_rack_for_manufacturer(state_.conn, chosen_key(Combo4), chosen_key(Combo2)); }))
        return;
    // A refusal brings its own message; otherwise ok() picks between the success and error texts
    // in the same information box.
    if (r.kind == SaveResult::refused)
        tell(r.refusal);
    else
        box(r.ok() ? manufacturer_text::updated : manufacturer_text::error, mb_information,
            manufacturer_text::title);
}

}  // namespace tarvo::masters
