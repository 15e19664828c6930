/*
 * Takes in one new product after another. The constructor builds the controls, Form_Activate fills
 * the lists from the database, and SAVE passes everything read_fields collects to add_product,
 * which decides whether it is saved, refused or failed. While the user works, one grid shows
 * products with names like the one typed and the other those of the chosen group. The choices in
 * the four lists go through the shared ProductChoices when the form is left and entered again.
 */
#include "medicine.h"

#include "core/dates.h"
#include "product_grids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {
// Gives the list boxes a key filter of their own in place of the form's KeyFilter::product.
ControlRule list_rule()
{
    ControlRule r;
    r.own_filter = KeyFilter::list;
    return r;
}
}  // namespace

// Without choices from the desk the form gets a private set, so nothing is carried to or from
// other product forms.
medicine::medicine(SharedState& state, QWidget* parent)
    : medicine(state, std::make_shared<ProductChoices>(), parent)
{
}

medicine::medicine(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : MasterForm(state, "medicine", "Product - Add New", KeyFilter::product, parent),
      choices_(std::move(choices))
{
    Text1 = text_box("Text1", 50, "Type name of the product. Max len - 50.");
    Combo2 =
        list_box("Combo2", "Select manufacrurer of this product. Use F4 TO Open / Close list.", list_rule());
    Combo3 = list_box("Combo3", "Select category. Use F4 to Open / Close list.", list_rule());
    Text2 = text_box("Text2", 50, "Type qty in box. ");
    txt_pack = text_box("txt_pack", 50, "Type number of product in one packing. ");
    Combo4 = list_box("Combo4",
                      "Select rack ID from list. for a rack ID which isnot in list, it should be created at "
                      "rack id - ADD NEW.",
                      list_rule());
    // The mask takes up to four digits and shows empty places as "_"; text() leaves those blanks
    // out.
    min_stk = masked_box("min_stk", "9999;_", "Enter minimum stock");
    ord_level = masked_box("ord_level", "9999;_", "Enter order level");
    tex = masked_box("tex", "99/99/99;_", "Enter item creation date");
    Combo_group = list_box("Combo_group", "Select Group", list_rule());
    Chk_counter = check_box("Chk_counter", "Ban Counter Sale", QString());
    Check2 = check_box("Check2", "Discount Applicable", QString());
    Command1 = button("Command1", "&SAVE", "Press Enter / Space bar to save.");
    g1 = grid("g1");
    g2 = grid("g2");
    LabHlP = make_help_label("LabHlP", "One Line Help");

    // These are the names by which a refusal or failure points to a control: the "name" passed on
    // in Command1_Click leads to Text1.
    bind_field("name", Text1);
    bind_field("packing", txt_pack);
    bind_field("man", Combo2);
    bind_field("category", Combo3);
    bind_field("date", tex);

    auto* fields = new QGridLayout;
    add_row(fields, "Product *", Text1);
    add_row(fields, "Manufacturer *", Combo2);
    add_row(fields, "Category *", Combo3);
    add_row(fields, "Qty In Box", Text2);
    add_row(fields, "Packing *", txt_pack);
    add_row(fields, "Rack ID", Combo4);
    add_row(fields, "Min Stock", min_stk);
    add_row(fields, "Order Level", ord_level);
    add_row(fields, "Dt Of Creation *", tex);
    add_row(fields, "Group Name", Combo_group);
    fields->addWidget(Chk_counter, fields->rowCount(), 1);
    fields->addWidget(Check2, fields->rowCount(), 1);
    fields->addWidget(Command1, fields->rowCount(), 1);

    auto* grids = new QVBoxLayout;
    grids->addWidget(new QLabel("Similar Product Names", this));
    grids->addWidget(g1);
    grids->addWidget(new QLabel("Available Products In Selected Group", this));
    grids->addWidget(g2);

    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addLayout(grids, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(LabHlP);
    resize(900, 520);
    move(0, 0);

    setup_product_grid(g1);
    setup_product_grid(g2);
    // The choices made on the product forms before this one opened are
    // not this form's.
    *choices_ = ProductChoices{};
    tex->setText(fmt_short_date(QDate::currentDate()));
    min_stk->setText("0000");
    ord_level->setText("0000");

    refill_on_change(Text1, [this] { Text1_Change(); });
    // activated comes from the user's own choice and not from an index set in code, so filling or
    // clearing the list does not run a group query.
    connect(Combo_group, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo_group_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, &medicine::Command1_Click);
}

// The constructor leaves the lists empty; they get their entries here, at each activation.
void medicine::Form_Activate()
{
    guarded([this] {
        // Masters added meanwhile on other forms can be chosen at once.
        fill_list(Combo2, manufacturer_entries(state_.conn));
        fill_list(Combo3, category_entries(state_.conn));
        fill_list(Combo4, rack_entries(state_.conn));
        fill_list(Combo_group, group_entries(state_.conn));
        // Has to come after the fills, because a remembered choice can be set only in a list that
        // already holds its entry.
        take_product_choices(*choices_, Combo_group, Combo2, Combo3, Combo4);
    });
}

void medicine::Form_Deactivate()
{
    // The order group, manufacturer, category, rack must be the same as in take_product_choices,
    // or choices would land in the wrong lists.
    remember_product_choices(*choices_, Combo_group, Combo2, Combo3, Combo4);
}

void medicine::Text1_Change()
{
    show_similar_products(state_.conn, g1, Text1->text());
}

void medicine::Combo_group_Click()
{
    show_group_products(state_.conn, g2, Combo_group);
}

// Hands the texts over as typed, with no check here; a list without a choice gives an empty key.
ProductInput medicine::read_fields() const
{
    ProductInput in;
    in.name = Text1->text();
    in.packing = txt_pack->text();
    in.box = Text2->text();
    in.min_stk = min_stk->text();
    in.ord_level = ord_level->text();
    in.item_cre = parse_short_date(tex->text());
    in.man = chosen_key(Combo2);
    in.category = chosen_key(Combo3);
    in.rack = chosen_key(Combo4);
    in.group = chosen_key(Combo_group);
    in.ban_counter_sale = Chk_counter->isChecked();
    in.discount_applicable = Check2->isChecked();
    return in;
}

void medicine::Command1_Click()
{
    SaveResult r;
    // If the call does not finish, r says nothing about the save, so the method leaves with the
    // entries still on screen.
    if (!guarded([&] { r = add_product(state_.conn, read_fields()); }))
        return;
    if (r.kind == SaveResult::refused) {
        tell(r.refusal);
        return;
    }
    // SQLSTATE 23505 is the unique violation. In both failure cases the form keeps its entries, so
    // the user can change the name and save again.
    if (r.kind == SaveResult::failed) {
        // A product code or name taken by another workstation however often
        // the save was tried; anything else is told as the database says it.
        if (r.tx.sqlstate == "23505")
            tell({product_text::add_write_failed, product_text::title_write_failed, mb_information, "name"});
        else
            tell_failure(r.tx, "name");
        return;
    }
    {
        // With its signals blocked, clearing the name does not start a search for products similar
        // to an empty text.
        const QSignalBlocker block(Text1);
        Text1->clear();
    }
    Text2->clear();
    txt_pack->clear();
    // From here the form returns to the values the constructor gave it, ready for the next
    // product.
    tex->setText(fmt_short_date(QDate::currentDate()));
    min_stk->setText("0000");
    ord_level->setText("0000");
    Chk_counter->setChecked(false);
    Check2->setChecked(false);
    for (QComboBox* list : {Combo_group, Combo2, Combo3, Combo4}) clear_choice(list);
    Text1->setFocus();
}

}  // namespace tarvo::masters
