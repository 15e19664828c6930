/*
 * Builds the screen that adds a manufacturer, with most of its boxes generated from the table
 * manufacturer_boxes(). Typing a name refills a grid of similar names so that duplicates can be
 * noticed before saving. SAVE collects the boxes by column name, together with the name, state and
 * city, for add_manufacturer, and then empties the form for the next entry.
 */
#include "manf_add.h"

#include "masters/manufacturers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {
// Keyed by ManufacturerBox::index. value() gives an empty label for an index that is not listed,
// so a box added to the table needs an entry here too.
const QMap<int, QString> add_labels{{1, "Address"},    {2, "Address"},        {4, "Pin"},
                                    {5, "Phone"},      {6, "Contact Person"}, {7, "D.L. No. 1"},
                                    {8, "D.L. No. 2"}, {11, "Short Name  *"}, {12, "E - Mail"},
                                    {13, "Fax"}};
}  // namespace

manf_add::manf_add(SharedState& state, QWidget* parent)
    : MasterForm(state, "manf_add", "Manufacturer - Add New", KeyFilter::full, parent)
{
    ControlRule name_rule;
    // Blanks alone do not count as a name: "   " trims to an empty string and the box may not be
    // left.
    name_rule.may_leave = [this] { return !Text2->text().trimmed().isEmpty(); };
    name_rule.refused_help = text::invalid_data;
    Text2 = text_box("Text2", 50, "Enter name of manufacturer. Max len.- 50", name_rule);

    auto* fields = new QGridLayout;
    add_row(fields, "Name *", Text2);
    for (const ManufacturerBox& b : manufacturer_boxes()) {
        // The index is used directly as a place in Text1, which has 14 elements, so it must stay
        // within 0 to 13.
        Text1[b.index] = text_box(b.field.control, b.field.max_len, b.field.help);
        add_row(fields, add_labels.value(b.index), Text1[b.index]);
        bind_field(b.field.column, Text1[b.index]);
        // City and state are placed right after the second address line. Both lists are created
        // only in this pass, so the table must contain index 2; later code uses Combo1 and Combo2
        // without a check.
        if (b.index == 2) {
            Combo2 = list_box("Combo2", "Select city.");
            add_row(fields, "City", Combo2);
            Combo1 = list_box("Combo1", "Select / Type state. MAX LEN - 50");
            Combo1->setEditable(true);
            // A typed state is not added to the list by the widget. It reaches the list when
            // load_states reads the entries again after a save.
            Combo1->setInsertPolicy(QComboBox::NoInsert);
            Combo1->lineEdit()->setMaxLength(50);
            add_row(fields, "State", Combo1);
        }
    }
    Command1 = button("Command1", "&SAVE", "Press Enter / Space bar to save.");
    fields->addWidget(Command1, fields->rowCount(), 1);
    g1 = grid("g1");
    Labhlp = make_help_label("Labhlp", "One Line Help");
    bind_field("name", Text2);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Similar Manufacturer Names", this));
    right->addWidget(g1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addLayout(right, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(Labhlp);
    resize(900, 520);

    refill_on_change(Text2, [this] { Text2_Change(); });
    connect(Command1, &QPushButton::clicked, this, &manf_add::Command1_Click);
    Form_Load();
}

void manf_add::Form_Load()
{
    move(0, 0);
    setup_grid(g1, {"Manufacturer", "Short Name"}, {5600, 1180}, {Qt::AlignLeft, Qt::AlignLeft});
    guarded([this] {
        fill_list(Combo2, city_entries(state_.conn));
        load_states();
    });
}

void manf_add::load_states()
{
    const QStringList states = state_entries(state_.conn);
    // With no states to offer, the box is left as it is, including any text in it.
    if (states.isEmpty())
        return;
    const QSignalBlocker block(Combo1);
    Combo1->clear();
    Combo1->addItems(states);
    // Adding entries to an empty combo box makes the first one current, which would preset a state
    // nobody chose.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
}

void manf_add::Text2_Change()
{
    const auto lines = similar_manufacturers(state_.conn, Text2->text());
    // No result leaves the grid unchanged, while an empty result goes on and clears it.
    if (!lines)
        return;
    // Repainting is held back until all rows are in, so the grid is drawn once instead of row by
    // row.
    g1->setUpdatesEnabled(false);
    grid_clear(g1);
    for (const ManufacturerLine& l : *lines) grid_add(g1, {l.name, l.shortname});
    g1->setUpdatesEnabled(true);
}

void manf_add::Command1_Click()
{
    ManufacturerInput in;
    in.name = Text2->text();
    // The state is taken as text, since it may be typed, but the city as the key of a list entry,
    // which can be missing.
    in.state = Combo1->currentText();
    in.city = chosen_key(Combo2);
    for (const ManufacturerBox& b : manufacturer_boxes())
        in.boxes.insert(b.field.column, Text1[b.index]->text());
    if (!written([&] { return add_manufacturer(state_.conn, in); }, "name"))
        return;
    for (const ManufacturerBox& b : manufacturer_boxes()) Text1[b.index]->clear();
    {
        // Clearing the name would otherwise signal a change and start a search for similar names.
        const QSignalBlocker block(Text2);
        Text2->clear();
    }
    clear_choice(Combo2);
    clear_choice(Combo1);
    guarded([this] {
        load_states();  // the new state is offered at once
        fill_list(Combo2, city_entries(state_.conn));
    });
    Text2->setFocus();
}

}  // namespace tarvo::masters
