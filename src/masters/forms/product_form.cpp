/*
 * Runs the add and modify product forms from one layout, driven by a ProductScreen that names the
 * controls, help texts, key filters and captions. The ProductForm constructor builds the controls
 * first; the derived constructors then fill in starting values and connect the buttons, which need
 * those controls to exist. On SAVE, read_fields gathers the controls into a ProductInput,
 * add_product or modify_product writes it, and told_unsaved reports a result that was not saved,
 * in which case the fields stay as typed. Forms given the same ProductChoices share the last
 * chosen group, manufacturer, category and rack through it.
 */
#include "product_form.h"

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

// A rule that gives one control a key filter of its own and leaves the other settings at their
// defaults.
ControlRule own_keys(KeyFilter f)
{
    ControlRule r;
    r.own_filter = f;
    return r;
}

// &HDADCF5: the modify screens' tick boxes out of focus.
const QColor medicine_tick_colour{0xF5, 0xDC, 0xDA};

// The description is made on the first call and lives until the program ends, so the returned
// reference stays valid for as long as a form needs it. The product and discontinue entries are
// empty because build reads them for a modifying screen only.
const ProductScreen& add_screen()
{
    static const ProductScreen s{
        .form_name = "medicine",
        .caption = "Product - Add New",
        .filter = KeyFilter::product,
        .product = {},
        .name = {"Text1", "Type name of the product. Max len - 50."},
        .man = {"Combo2", "Select manufacrurer of this product. Use F4 TO Open / Close list.",
                own_keys(KeyFilter::list)},
        .category = {"Combo3", "Select category. Use F4 to Open / Close list.", own_keys(KeyFilter::list)},
        .box = {"Text2", "Type qty in box. "},
        .packing = {"txt_pack", "Type number of product in one packing. "},
        .rack = {"Combo4",
                 "Select rack ID from list. for a rack ID which isnot in list, it should be created at "
                 "rack id - ADD NEW.",
                 own_keys(KeyFilter::list)},
        .stock_mask = "9999;_",
        .min_stk = {"min_stk", "Enter minimum stock"},
        .ord_level = {"ord_level", "Enter order level"},
        .date = {"tex", "Enter item creation date"},
        .group = {"Combo_group", "Select Group", own_keys(KeyFilter::list)},
        .ban_counter = {"Chk_counter", QString()},
        .discount = {"Check2", QString()},
        .discontinue = {},
        .tick_colour = std::nullopt,
        .group_heading = "Available Products In Selected Group",
        .help_name = "LabHlP",
        .height = 520,
    };
    return s;
}

// Describes both modify screens; the four arguments are all that differs between them. The
// discontinued flag decides later which products Form_Load offers in Combo1.
ProductScreen modify_screen(const QString& form_name, const QString& caption, bool discontinued,
                            KeyFilter filter)
{
    ControlRule selection;
    selection.refused_help = text::invalid_selection;
    ControlRule digits;
    digits.digits_only = true;
    ControlRule help_only;
    help_only.colour = false;
    ControlRule tick;
    tick.leave_colour = medicine_tick_colour;
    // Copied after leave_colour is set, so Check1 gets the same colour as Check2 and differs only
    // in keeping its help text when left.
    ControlRule tick_keeping_help = tick;
    tick_keeping_help.keep_help_on_leave = true;
    return ProductScreen{
        .form_name = form_name,
        .caption = caption,
        .filter = filter,
        .modifies = true,
        .discontinued = discontinued,
        .product = {"Combo1", "Select product to be modified. Use F4 to Open / Close list.", selection},
        .name = {"Text1", "Type name of the medicine. Max len - 50."},
        .man = {"Combo3", "Select manufacturer from the list.", own_keys(KeyFilter::backslash)},
        .category = {"Combo4", "Select category of this product. Use F4 to Open / Close list.",
                     own_keys(KeyFilter::backslash)},
        .box = {"Text2", "Type quantity of packs in box "},
        .packing = {"txt_pack", "Type packing  ", digits},
        .rack = {"Combo5", "Select rack ID for this prodcut", own_keys(KeyFilter::backslash)},
        .stock_mask = {},
        .min_stk = {"txt_min_stk", "Enter minimum stock"},
        .ord_level = {"txt_ord_level", "Enter order level"},
        .date = {"tex", "Enter item creation date"},
        .group = {"Combo_group", "Select group of this product.", own_keys(KeyFilter::list)},
        .ban_counter = {"Chk_counter", "Select if counter sale is allowed.", help_only},
        .discount = {"Check2", "Tick this if discount is applicable to the product", tick},
        .discontinue = {"Check1",
                        "Check this if the  product should not be listed for Purchase, Orders & Bills. Use "
                        "Space Bar to Check / Uncheck",
                        tick_keeping_help},
        .tick_colour = medicine_tick_colour,
        .group_heading = "Availble Products In Selected Group",
        .help_name = "Labhlp",
        .height = 560,
    };
}

const ProductScreen& regular_screen()
{
    static const ProductScreen s =
        modify_screen("medicine_mod", "Product - Modify Regular", false, KeyFilter::product);
    return s;
}

const ProductScreen& discontinued_screen()
{
    static const ProductScreen s =
        modify_screen("medicine_mod1", "Product - Modify Discontinued", true, KeyFilter::full);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- the form

ProductForm::ProductForm(SharedState& state, const ProductScreen& screen,
                         std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : MasterForm(state, screen.form_name, screen.caption, screen.filter, parent),
      screen_(screen),
      choices_(std::move(choices))
{
    // Must come first: the two connections below use Text1 and Combo_group, which build creates.
    build();
    refill_on_change(Text1, [this] { Text1_Change(); });
    connect(Combo_group, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo_group_Click(); }); });
}

void ProductForm::build()
{
    const ProductScreen& s = screen_;
    // Declared in the screen's Enter order.
    if (s.modifies) {
        // Works on a copy because the screen's description is const and outlives the form, while
        // may_leave has to look at this form's own Combo1. With no product chosen the index is -1
        // and the list cannot be left.
        ControlRule selection = s.product.rule;
        selection.may_leave = [this] { return Combo1->currentIndex() >= 0; };
        Combo1 = list_box(s.product.name, s.product.help, selection);
    }
    Text1 = text_box(s.name.name, 50, s.name.help, s.name.rule);
    man = list_box(s.man.name, s.man.help, s.man.rule);
    category = list_box(s.category.name, s.category.help, s.category.rule);
    Text2 = text_box(s.box.name, 50, s.box.help, s.box.rule);
    txt_pack = text_box(s.packing.name, 50, s.packing.help, s.packing.rule);
    rack = list_box(s.rack.name, s.rack.help, s.rack.rule);
    // An empty mask means a plain text box. The add screen has the mask 9999, so its stock boxes
    // take four digits and are preset with 0000; the modify screens have no mask and show plain
    // numbers such as 0 or 25.
    const auto stock_box = [&](const ProductControl& c) {
        return s.stock_mask.isEmpty() ? text_box(c.name, 50, c.help, c.rule)
                                      : masked_box(c.name, s.stock_mask, c.help, c.rule);
    };
    min_stk = stock_box(s.min_stk);
    ord_level = stock_box(s.ord_level);
    tex = masked_box(s.date.name, "99/99/99;_", s.date.help, s.date.rule);
    Combo_group = list_box(s.group.name, s.group.help, s.group.rule);
    Chk_counter = check_box(s.ban_counter.name, "Ban Counter Sale", s.ban_counter.help, s.ban_counter.rule);
    Check2 = check_box(s.discount.name, "Discount Applicable", s.discount.help, s.discount.rule);
    if (s.modifies)
        Check1 =
            check_box(s.discontinue.name, "Discontinue This Product", s.discontinue.help, s.discontinue.rule);
    Command1 = button("Command1", "&SAVE", "Press Enter / Space bar to save.");
    if (s.modifies)
        Command4 = button("Command4", "  &DELETE", "Press Enter / Space bar to delete the selected product.");
    g1 = grid("g1");
    g2 = grid("g2");
    make_help_label(s.help_name, "One Line Help");
    if (s.tick_colour)
        for (QCheckBox* c : {Check2, Check1}) {
            // Check1 is created for a modifying screen only. This test and the later ones on
            // Combo1, Check1 and Command4 rely on the pointers being null where the control was
            // not made.
            if (!c)
                continue;
            QPalette p = c->palette();
            p.setColor(QPalette::Window, *s.tick_colour);
            c->setPalette(p);
            // Without this the checkbox would not paint the palette's Window colour behind itself.
            // The colour equals the rule's leave_colour, so the box looks the same before its
            // first focus as after losing it.
            c->setAutoFillBackground(true);
        }

    if (Combo1)
        bind_field("product", Combo1);
    // The names given here are the ones messages refer to: told_unsaved passes \"name\" for a
    // product name already taken, which is bound to Text1.
    bind_field("name", Text1);
    bind_field("packing", txt_pack);
    bind_field("man", man);
    bind_field("category", category);
    bind_field("date", tex);

    auto* fields = new QGridLayout;
    if (Combo1)
        add_row(fields, "Select ( &5 ) *", Combo1);
    add_row(fields, "Product *", Text1);
    add_row(fields, "Manufacturer *", man);
    add_row(fields, "Category *", category);
    add_row(fields, "Qty In Box", Text2);
    add_row(fields, "Packing *", txt_pack);
    add_row(fields, "Rack ID", rack);
    add_row(fields, "Min Stock", min_stk);
    add_row(fields, "Order Level", ord_level);
    add_row(fields, "Dt Of Creation *", tex);
    add_row(fields, "Group Name", Combo_group);
    // rowCount() is read anew for each widget, so each one lands in the row below the last,
    // whether or not the optional rows were added.
    fields->addWidget(Chk_counter, fields->rowCount(), 1);
    fields->addWidget(Check2, fields->rowCount(), 1);
    if (Check1)
        fields->addWidget(Check1, fields->rowCount(), 1);
    if (Command4) {
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(Command1);
        buttons->addWidget(Command4);
        fields->addLayout(buttons, fields->rowCount(), 1);
    } else {
        fields->addWidget(Command1, fields->rowCount(), 1);
    }

    auto* grids = new QVBoxLayout;
    grids->addWidget(new QLabel("Similar Product Names", this));
    grids->addWidget(g1);
    grids->addWidget(new QLabel(s.group_heading, this));
    grids->addWidget(g2);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    // The stretch of 1 gives extra window width to the grids and not to the fields.
    top->addLayout(grids, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(help_label());
    resize(900, s.height);
}

// Stores the four choices in the object shared with the other forms; medicine::Form_Activate reads
// them back with the lists in the same argument order, which must be kept alike in both places.
void ProductForm::Form_Deactivate()
{
    remember_product_choices(*choices_, Combo_group, man, category, rack);
}

void ProductForm::Text1_Change()
{
    show_similar_products(state_.conn, g1, Text1->text());
}

void ProductForm::Combo_group_Click()
{
    show_group_products(state_.conn, g2, Combo_group);
}

// Takes the controls as they stand and refuses nothing; the save functions answer with a refusal
// instead. Numbers stay text, a list without a choice gives an empty key, and a date that does not
// parse comes out as an invalid QDate.
ProductInput ProductForm::read_fields() const
{
    ProductInput in;
    in.name = Text1->text();
    in.packing = txt_pack->text();
    in.box = Text2->text();
    in.min_stk = min_stk->text();
    in.ord_level = ord_level->text();
    in.item_cre = parse_short_date(tex->text());
    in.man = chosen_key(man);
    in.category = chosen_key(category);
    in.rack = chosen_key(rack);
    in.group = chosen_key(Combo_group);
    in.ban_counter_sale = Chk_counter->isChecked();
    in.discount_applicable = Check2->isChecked();
    // False on the add screen, which has no such tick box.
    in.discontinue = Check1 && Check1->isChecked();
    return in;
}

// ---------------------------------------------------------------- add

medicine::medicine(SharedState& state, QWidget* parent)
    : medicine(state, std::make_shared<ProductChoices>(), parent)
{
}

// The choices parameter is moved into the base class before the body runs and hides the method of
// the same name, so the body must go through this->choices(). Emptying them also empties them for
// other forms holding the same object.
medicine::medicine(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : ProductForm(state, add_screen(), std::move(choices), parent)
{
    move(0, 0);
    setup_product_grid(g1);
    setup_product_grid(g2);
    // The choices made on the product forms before this one opened are
    // not this form's.
    this->choices() = ProductChoices{};
    tex->setText(fmt_short_date(QDate::currentDate()));
    min_stk->setText("0000");
    ord_level->setText("0000");
    connect(Command1, &QPushButton::clicked, this, &medicine::Command1_Click);
}

// Refills the lists on activation and then sets the shared choices. The order matters, as a choice
// can only be found in a list already filled. If one read throws, the steps after it are skipped,
// including the setting of choices.
void medicine::Form_Activate()
{
    guarded([this] {
        // Masters added meanwhile on other forms can be chosen at once.
        fill_list(man, manufacturer_entries(state_.conn));
        fill_list(category, category_entries(state_.conn));
        fill_list(rack, rack_entries(state_.conn));
        fill_list(Combo_group, group_entries(state_.conn));
        take_product_choices(choices(), Combo_group, man, category, rack);
    });
}

// Returns true when the product was not saved and the user has been told, so the caller must stop;
// false lets it go on to clear the form. The taken text differs by caller and is used for SQLSTATE
// 23505, a unique key violation.
bool ProductForm::told_unsaved(const SaveResult& r, const QString& taken)
{
    if (r.kind == SaveResult::refused) {
        tell(r.refusal);
        return true;
    }
    if (r.kind == SaveResult::failed) {
        // A product code or name taken by another workstation however often
        // the save was tried; anything else is told as the database says it.
        if (r.tx.sqlstate == "23505")
            tell({taken, product_text::title_write_failed, mb_information, "name"});
        else
            tell_failure(r.tx, "name");
        return true;
    }
    return false;
}

void medicine::Command1_Click()
{
    SaveResult r;
    // When guarded returns false, r holds no real result, so the handler leaves before looking at
    // it.
    if (!guarded([&] { r = add_product(state_.conn, read_fields()); }))
        return;
    if (told_unsaved(r, product_text::add_write_failed))
        return;
    {
        // Emptying the name is not typing, so Text1's signals are held back and no search for
        // similar names starts. The inner block ends the hold before the other fields are reset.
        const QSignalBlocker block(Text1);
        Text1->clear();
    }
    Text2->clear();
    txt_pack->clear();
    tex->setText(fmt_short_date(QDate::currentDate()));
    min_stk->setText("0000");
    ord_level->setText("0000");
    Chk_counter->setChecked(false);
    Check2->setChecked(false);
    // Only the choices are dropped; the lists keep their entries for the next product.
    for (QComboBox* list : {Combo_group, man, category, rack}) clear_choice(list);
    Text1->setFocus();
}

// ---------------------------------------------------------------- modify

medicine_mod::medicine_mod(SharedState& state, QWidget* parent)
    : medicine_mod(state, std::make_shared<ProductChoices>(), parent)
{
}

medicine_mod::medicine_mod(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : medicine_mod(state, regular_screen(), std::move(choices), parent)
{
}

medicine_mod1::medicine_mod1(SharedState& state, QWidget* parent)
    : medicine_mod1(state, std::make_shared<ProductChoices>(), parent)
{
}

medicine_mod1::medicine_mod1(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : medicine_mod(state, discontinued_screen(), std::move(choices), parent)
{
}

medicine_mod::medicine_mod(SharedState& state, const ProductScreen& screen,
                           std::shared_ptr<ProductChoices> choices, QWidget* parent)
    : ProductForm(state, screen, std::move(choices), parent)
{
    // The activated signal comes from the user's choice and not from index changes made in code,
    // so refilling or clearing Combo1 does not load a product. Combo1_Click reads the database
    // unguarded and is therefore wrapped here, while the two button handlers guard their own
    // calls.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo1_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, &medicine_mod::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &medicine_mod::Command4_Click);
    Form_Load();
}

// Called at the end of the constructor, when the controls and connections are ready. It empties
// the shared choices, so the form opens without those of an earlier one.
void medicine_mod::Form_Load()
{
    move(0, 0);
    setup_product_grid(g1);
    setup_product_grid(g2);
    choices() = ProductChoices{};
    tex->setText(fmt_short_date(QDate::currentDate()));
    guarded([this] {
        Db& db = state_.conn;
        fill_list(Combo1, product_entries(db, screen().discontinued));
        fill_list(Combo_group, group_entries(db));
        fill_list(man, manufacturer_entries_by_code(db));
        fill_list(category, category_entries(db));
        fill_list(rack, rack_entries(db));
    });
}

// Copies the stored product into the fields, from which SAVE later reads them. With no product
// chosen it does nothing; if the product has been removed meanwhile, it says so and leaves the
// fields as they were.
void medicine_mod::Combo1_Click()
{
    const auto mcode = chosen_key(Combo1);
    if (!mcode)
        return;
    const auto row = load_product(state_.conn, *mcode);
    if (!row) {
        box("THE SELECTED PRODUCT NO LONGER EXISTS.", mb_information, text::title_not_traced);
        Combo1->setFocus();
        return;
    }
    // A code found in no list leaves that list without a choice, never the
    // previous product's.
    choose_key(man, row->man);
    choose_key(category, row->category);
    choose_key(rack, row->rack_id);
    choose_key(Combo_group, row->med_group);
    txt_pack->setText(QString::number(row->packing));
    Text2->setText(QString::number(row->box));
    // Signals are not blocked here, so the loaded name also brings up its similar products in g1.
    // The field holds the trimmed, upper-case form, and that is what a later SAVE passes on.
    Text1->setText(row->mname.trimmed().toUpper());
    // The stored flag has the opposite sense to the tick box: disc_not_app true shows as unticked.
    Check2->setChecked(!row->disc_not_app);
    Check1->setChecked(row->discontinue);
    tex->setText(fmt_short_date(row->item_cre));
    min_stk->setText(QString::number(row->min_stk));
    ord_level->setText(QString::number(row->ord_level));
    Chk_counter->setChecked(row->counter_sal);
}

// Passes the key from Combo1 on even when it is empty, leaving that case to modify_product. The
// fields are reset only after a successful save, so a refused change can be corrected and tried
// again.
void medicine_mod::Command1_Click()
{
    SaveResult r;
    if (!guarded([&] { r = modify_product(state_.conn, chosen_key(Combo1), read_fields()); }))
        return;
    if (told_unsaved(r, product_text::modify_write_failed))
        return;
    {
        const QSignalBlocker block(Text1);
        Text1->clear();
    }
    txt_pack->clear();
    Text2->clear();
    min_stk->setText("0");
    ord_level->setText("0");
    tex->clear();
    Chk_counter->setChecked(false);
    Check1->setChecked(false);
    for (QComboBox* list : {Combo1, man, category, rack, Combo_group}) clear_choice(list);
    // Text1 was emptied with its signals blocked, so nothing else would remove the old name's
    // similar products.
    grid_clear(g1);
    // A new name or packing is listed as it now reads, and a product moved
    // to the other list by its tick leaves this one.
    guarded([this] { fill_list(Combo1, product_entries(state_.conn, screen().discontinued)); });
    Combo1->setFocus();
}

// Deletes in three steps: ask whether something still uses the product, ask the user, then delete.
// A failure or refusal ends it early with the fields untouched.
void medicine_mod::Command4_Click()
{
    const auto mcode = chosen_key(Combo1);
    if (!mcode)
        return;
    std::optional<Refusal> refusal;
    // If the check itself fails, it is unknown whether the product is in use, so nothing is
    // deleted.
    if (!guarded([&] { refusal = product_delete_refusal(state_.conn, *mcode); }))
        return;
    if (refusal) {
        tell(*refusal);
        return;
    }
    // The second button, No, is the default, so pressing Enter at once does not delete.
    if (box(product_text::delete_question, mb_yes_no + mb_question + mb_default2, text::title_confirmation) ==
        ans_yes) {
        if (!written([&] { return delete_product(state_.conn, *mcode); }, "product"))
            return;
        // Removing the current entry makes the combo box move to a neighbouring one. Clearing the
        // choice right after keeps that product from appearing selected, and so from being the
        // target of the next DELETE.
        Combo1->removeItem(Combo1->currentIndex());
        for (QComboBox* list : {Combo1, rack, Combo_group, man, category}) clear_choice(list);
        {
            const QSignalBlocker block(Text1);
            Text1->clear();
        }
        Text2->clear();
        txt_pack->clear();
        min_stk->clear();
        ord_level->clear();
        Chk_counter->setChecked(false);
        Check1->setChecked(false);
        tex->setText(fmt_short_date(QDate::currentDate()));
    }
    // Also reached when the user answers No; the product then stays chosen and its fields stay
    // filled.
    Combo1->setFocus();
}

}  // namespace tarvo::masters
