/*
 * Changes or deletes an existing product; one class serves both the regular and the discontinued
 * products, told apart by a ProductModifyVariant. Form_Load fills the lists, choosing a product in
 * Combo1 loads its row into the controls, and SAVE or DELETE acts on the key still chosen there.
 * Both end with the controls emptied and Combo1 ready for the next product. The group and name
 * grids work as on the add form, and the list choices are left in the shared ProductChoices.
 */
#include "medicine_mod.h"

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

// The flag selects which products Combo1 offers, those in use or those discontinued. The two
// variants also differ in form name, caption and key filter.
const ProductModifyVariant regular_products{"medicine_mod", "Product - Modify Regular", false,
                                            KeyFilter::product};
const ProductModifyVariant discontinued_products{"medicine_mod1", "Product - Modify Discontinued", true,
                                                 KeyFilter::full};

// A rule that changes nothing but the control's key filter.
ControlRule own_keys(KeyFilter f)
{
    ControlRule r;
    r.own_filter = f;
    return r;
}

// &HDADCF5: the tick boxes' colour out of focus.
const QColor medicine_tick_colour{0xF5, 0xDC, 0xDA};

}  // namespace

medicine_mod::medicine_mod(SharedState& state, QWidget* parent)
    : medicine_mod(state, std::make_shared<ProductChoices>(), parent)
{
}

medicine_mod::medicine_mod(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : medicine_mod(state, regular_products, std::move(choices), parent)
{
}

medicine_mod1::medicine_mod1(SharedState& state, QWidget* parent)
    : medicine_mod1(state, std::make_shared<ProductChoices>(), parent)
{
}

// medicine_mod1 differs from its base just in the variant it passes on, so a change in
// medicine_mod's behaviour reaches both screens.
medicine_mod1::medicine_mod1(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : medicine_mod(state, discontinued_products, std::move(choices), parent)
{
}

medicine_mod::medicine_mod(SharedState& state, const ProductModifyVariant& variant,
                           std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : MasterForm(state, variant.form_name, variant.caption, variant.filter, parent),
      variant_(variant),
      choices_(std::move(choices))
{
    ControlRule selection;
    // Keeps the user in Combo1 until a product is chosen, since the other controls mean nothing
    // without one. The lambda reads Combo1 when it is called, so it can be written before Combo1
    // is assigned.
    selection.may_leave = [this] { return Combo1->currentIndex() >= 0; };
    selection.refused_help = text::invalid_selection;
    Combo1 = list_box("Combo1", "Select product to be modified. Use F4 to Open / Close list.", selection);
    Text1 = text_box("Text1", 50, "Type name of the medicine. Max len - 50.");
    Combo3 = list_box("Combo3", "Select manufacturer from the list.", own_keys(KeyFilter::backslash));
    Combo4 = list_box("Combo4", "Select category of this product. Use F4 to Open / Close list.",
                      own_keys(KeyFilter::backslash));
    Text2 = text_box("Text2", 50, "Type quantity of packs in box ");
    // The packing is held as a number in the product's row, so this box takes digits only.
    ControlRule digits;
    digits.digits_only = true;
    txt_pack = text_box("txt_pack", 50, "Type packing  ", digits);
    Combo5 = list_box("Combo5", "Select rack ID for this prodcut", own_keys(KeyFilter::backslash));
    txt_min_stk = text_box("txt_min_stk", 50, "Enter minimum stock");
    txt_ord_level = text_box("txt_ord_level", 50, "Enter order level");
    tex = masked_box("tex", "99/99/99;_", "Enter item creation date");
    Combo_group = list_box("Combo_group", "Select group of this product.", own_keys(KeyFilter::list));
    ControlRule help_only;
    help_only.colour = false;
    Chk_counter =
        check_box("Chk_counter", "Ban Counter Sale", "Select if counter sale is allowed.", help_only);
    ControlRule tick;
    tick.leave_colour = medicine_tick_colour;
    Check2 = check_box("Check2", "Discount Applicable", "Tick this if discount is applicable to the product",
                       tick);
    // The same rule is reused for Check1 with one more setting. The line must stay between the two
    // calls: above Check2 it would apply there too.
    tick.keep_help_on_leave = true;
    Check1 = check_box(
        "Check1", "Discontinue This Product",
        "Check this if the  product should not be listed for Purchase, Orders & Bills. Use Space Bar "
        "to Check / Uncheck",
        tick);
    Command1 = button("Command1", "&SAVE", "Press Enter / Space bar to save.");
    Command4 = button("Command4", "  &DELETE", "Press Enter / Space bar to delete the selected product.");
    g1 = grid("g1");
    g2 = grid("g2");
    Labhlp = make_help_label("Labhlp", "One Line Help");
    // Gives the boxes the colour they return to on losing focus, so they look the same before the
    // first visit as after it. Without autoFillBackground Qt would not paint the Window colour.
    for (QCheckBox* c : {Check2, Check1}) {
        QPalette p = c->palette();
        p.setColor(QPalette::Window, medicine_tick_colour);
        c->setPalette(p);
        c->setAutoFillBackground(true);
    }

    // "product" leads to the selection list and "name" to the text box, so a failed delete points
    // to the first and a failed save to the second.
    bind_field("product", Combo1);
    bind_field("name", Text1);
    bind_field("packing", txt_pack);
    bind_field("man", Combo3);
    bind_field("category", Combo4);
    bind_field("date", tex);

    auto* fields = new QGridLayout;
    add_row(fields, "Select ( &5 ) *", Combo1);
    add_row(fields, "Product *", Text1);
    add_row(fields, "Manufacturer *", Combo3);
    add_row(fields, "Category *", Combo4);
    add_row(fields, "Qty In Box", Text2);
    add_row(fields, "Packing *", txt_pack);
    add_row(fields, "Rack ID", Combo5);
    add_row(fields, "Min Stock", txt_min_stk);
    add_row(fields, "Order Level", txt_ord_level);
    add_row(fields, "Dt Of Creation *", tex);
    add_row(fields, "Group Name", Combo_group);
    fields->addWidget(Chk_counter, fields->rowCount(), 1);
    fields->addWidget(Check2, fields->rowCount(), 1);
    fields->addWidget(Check1, fields->rowCount(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command4);
    fields->addLayout(buttons, fields->rowCount(), 1);

    auto* grids = new QVBoxLayout;
    grids->addWidget(new QLabel("Similar Product Names", this));
    grids->addWidget(g1);
    grids->addWidget(new QLabel("Availble Products In Selected Group", this));
    grids->addWidget(g2);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addLayout(grids, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(Labhlp);
    resize(900, 560);

    refill_on_change(Text1, [this] { Text1_Change(); });
    // Answers the user's choice and not an index set in code, so refilling or clearing Combo1 does
    // not load a product.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo1_Click(); }); });
    connect(Combo_group, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo_group_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, &medicine_mod::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &medicine_mod::Command4_Click);
    // Comes last because it fills lists and grids that must exist by then.
    Form_Load();
}

void medicine_mod::Form_Load()
{
    move(0, 0);
    setup_product_grid(g1);
    setup_product_grid(g2);
    *choices_ = ProductChoices{};
    tex->setText(fmt_short_date(QDate::currentDate()));
    // The fills run in this order inside one guarded call, so if one fails, those after it are not
    // reached and their lists stay empty.
    guarded([this] {
        Db& db = state_.conn;
        fill_list(Combo1, product_entries(db, variant_.discontinued));
        fill_list(Combo_group, group_entries(db));
        fill_list(Combo3, manufacturer_entries_by_code(db));
        fill_list(Combo4, category_entries(db));
        fill_list(Combo5, rack_entries(db));
    });
}

void medicine_mod::Form_Deactivate()
{
    // The arguments go by meaning, not by control number: group, manufacturer, category, rack. The
    // manufacturer is Combo3 here but Combo2 on the add form.
    remember_product_choices(*choices_, Combo_group, Combo3, Combo4, Combo5);
}

void medicine_mod::Combo1_Click()
{
    const auto mcode = chosen_key(Combo1);
    if (!mcode)
        return;
    // The row is read afresh at each choice, as the list may be older than the data; a product
    // deleted meanwhile gives no row.
    const auto row = load_product(state_.conn, *mcode);
    if (!row) {
        box("THE SELECTED PRODUCT NO LONGER EXISTS.", mb_information, text::title_not_traced);
        Combo1->setFocus();
        return;
    }
    // A code found in no list leaves that list without a choice, never the
    // previous product's.
    choose_key(Combo3, row->man);
    choose_key(Combo4, row->category);
    choose_key(Combo5, row->rack_id);
    choose_key(Combo_group, row->med_group);
    txt_pack->setText(QString::number(row->packing));
    Text2->setText(QString::number(row->box));
    // Signals are not blocked here, so loading a product also refreshes the grid of similar names.
    Text1->setText(row->mname.trimmed().toUpper());
    // The row stores the opposite of the tick: disc_not_app true shows as unticked. read_fields
    // passes on the tick as it stands, in discount_applicable.
    Check2->setChecked(!row->disc_not_app);
    Check1->setChecked(row->discontinue);
    tex->setText(fmt_short_date(row->item_cre));
    txt_min_stk->setText(QString::number(row->min_stk));
    txt_ord_level->setText(QString::number(row->ord_level));
    Chk_counter->setChecked(row->counter_sal);
}

void medicine_mod::Text1_Change()
{
    show_similar_products(state_.conn, g1, Text1->text());
}

void medicine_mod::Combo_group_Click()
{
    show_group_products(state_.conn, g2, Combo_group);
}

// Collects the same values as the add form, plus the discontinue tick. The texts go over unchecked
// and a list without a choice gives an empty key.
ProductInput medicine_mod::read_fields() const
{
    ProductInput in;
    in.name = Text1->text();
    in.packing = txt_pack->text();
    in.box = Text2->text();
    in.min_stk = txt_min_stk->text();
    in.ord_level = txt_ord_level->text();
    in.item_cre = parse_short_date(tex->text());
    in.man = chosen_key(Combo3);
    in.category = chosen_key(Combo4);
    in.rack = chosen_key(Combo5);
    in.group = chosen_key(Combo_group);
    in.ban_counter_sale = Chk_counter->isChecked();
    in.discount_applicable = Check2->isChecked();
    in.discontinue = Check1->isChecked();
    return in;
}

void medicine_mod::Command1_Click()
{
    SaveResult r;
    // No product chosen is not caught here: the empty key goes to modify_product along with the
    // fields.
    if (!guarded([&] { r = modify_product(state_.conn, chosen_key(Combo1), read_fields()); }))
        return;
    if (r.kind == SaveResult::refused) {
        tell(r.refusal);
        return;
    }
    // After a refusal or failure the product stays chosen and the entries stay on screen, so SAVE
    // can be tried again. 23505 is the SQLSTATE of a unique violation and gets a message of its
    // own.
    if (r.kind == SaveResult::failed) {
        if (r.tx.sqlstate == "23505")
            tell({product_text::modify_write_failed, product_text::title_write_failed, mb_information,
                  "name"});
        else
            tell_failure(r.tx, "name");
        return;
    }
    {
        // The blocked signals keep this clearing from starting a search for similar names; the
        // grid is emptied directly further down.
        const QSignalBlocker block(Text1);
        Text1->clear();
    }
    txt_pack->clear();
    Text2->clear();
    txt_min_stk->setText("0");
    txt_ord_level->setText("0");
    tex->clear();
    Chk_counter->setChecked(false);
    Check1->setChecked(false);
    // Combo1 loses its choice as well, so a second SAVE cannot write the emptied fields to the
    // product just saved.
    for (QComboBox* list : {Combo1, Combo3, Combo4, Combo5, Combo_group}) clear_choice(list);
    grid_clear(g1);
    // A new name or packing is listed as it now reads, and a product moved
    // to the other list by its tick leaves this one.
    guarded([this] { fill_list(Combo1, product_entries(state_.conn, variant_.discontinued)); });
    Combo1->setFocus();
}

void medicine_mod::Command4_Click()
{
    // The key is taken once, so the check, the question and the delete all concern the same
    // product.
    const auto mcode = chosen_key(Combo1);
    if (!mcode)
        return;
    std::optional<Refusal> refusal;
    // Asked before the confirmation, so the user is not made to confirm a delete that would be
    // refused.
    if (!guarded([&] { refusal = product_delete_refusal(state_.conn, *mcode); }))
        return;
    if (refusal) {
        tell(*refusal);
        return;
    }
    // mb_default2 makes the second button the default, so a hasty Enter answers No.
    if (box(product_text::delete_question, mb_yes_no + mb_question + mb_default2, text::title_confirmation) ==
        ans_yes) {
        // If the delete does not go through, the entry and the fields stay as they were.
        if (!written([&] { return delete_product(state_.conn, *mcode); }, "product"))
            return;
        // Must come before clear_choice, which gives up the index needed here. The entry is taken
        // out by itself, without reading the list again.
        Combo1->removeItem(Combo1->currentIndex());
        for (QComboBox* list : {Combo1, Combo5, Combo_group, Combo3, Combo4}) clear_choice(list);
        {
            const QSignalBlocker block(Text1);
            Text1->clear();
        }
        Text2->clear();
        txt_pack->clear();
        txt_min_stk->clear();
        txt_ord_level->clear();
        Chk_counter->setChecked(false);
        Check1->setChecked(false);
        tex->setText(fmt_short_date(QDate::currentDate()));
    }
    // Reached after No as well; the product then stays chosen with its fields filled.
    Combo1->setFocus();
}

}  // namespace tarvo::masters
