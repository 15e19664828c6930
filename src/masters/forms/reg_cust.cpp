/*
 * Builds the add and modify forms for regular customers and runs their buttons. The base
 * constructor makes the shared controls from the reg_cust_boxes() table; each derived constructor
 * then places the buttons, adds its own controls, connects the signals and loads the lists. The
 * product lines live in products_, and redraw_products() rebuilds g1 from it, so a grid row number
 * is also an index into that vector. ADD and the grid's double click change only products_, and
 * SAVE hands it over together with input(). On the modify form a customer has to be chosen in
 * Combo_name before the products can be worked on.
 */
#include "reg_cust.h"

#include "core/msgbox.h"
#include "masters/doctors.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {

// Finds the table record of a control by its name. An unknown name gives one shared default
// record, so callers need no null check but then work with default texts and limits. The reference
// points into the table, which has to outlive its use.
const RegCustBox& decl(const QString& control)
{
    for (const RegCustBox& b : reg_cust_boxes())
        if (b.field.control == control)
            return b;
    static const RegCustBox none;
    return none;
}

// &H7D: the dark red of the marks on the modify form.
const QColor mark_colour{0x7D, 0x00, 0x00};

// A width of 0 marks a column that is filled but not shown. The add form's widths 0, 3382, 1000,
// 900 hide column 0, the product code; the modify form hides columns 1 and 5, its two code
// columns.
void hide_zero_width_columns(QTableWidget* g, const QList<int>& widths)
{
    for (int c = 0; c < widths.size(); ++c) g->setColumnHidden(c, widths[c] == 0);
}

}  // namespace

// ---- What both forms share ----

RegCustFormBase::RegCustFormBase(SharedState& state, RegCustForm form, const QString& name,
                                 const QString& caption, QWidget* parent)
    : MasterForm(state, name, caption, KeyFilter::full, parent), form_(form)
{
    const bool modify = form == RegCustForm::modify;
    // The lists handle their own keys, with no filter.
    ControlRule list_rule;
    list_rule.own_filter = KeyFilter::none;
    auto help = [modify](const QString& control) {
        const RegCustBox& b = decl(control);
        return modify ? b.modify_help : b.field.help;
    };

    // The grid layout has to exist before the first customer_box() call, because each call adds
    // its box to it. The order of the calls is the order of the rows on screen.
    fields_ = new QGridLayout;
    txt_name = customer_box("txt_name", "name");
    txt_adrs1 = customer_box("txt_adrs1", "addr1");
    txt_adrs2 = customer_box("txt_adrs2", "addr2");
    Combo_city = list_box("Combo_city", help("Combo_city"), list_rule);
    add_row(fields_, decl("Combo_city").label, Combo_city);
    Txt_pin = customer_box("Txt_pin", "pin");
    Txt_ph = customer_box("Txt_ph", "phone");
    Txt_email = customer_box("Txt_email", "email");
    txt_id = customer_box("txt_id", "id");
    txt_tag = customer_box("txt_tag", "tag");

    product_frame_ = new QGroupBox(modify ? "&Customer's Product" : "Customer's Product", this);
    product_fields_ = new QGridLayout(product_frame_);
    Combo_med = list_box("Combo_med", help("Combo_med"), list_rule);
    ControlRule plain;
    plain.keep_help_on_leave = modify;
    txt_qty = text_box("txt_qty", decl("txt_qty").field.max_len, help("txt_qty"), plain);
    Tex2 = text_box("Tex2", decl("Tex2").field.max_len, help("Tex2"));
    cmd_add = button("cmd_add", "&ADD", help("cmd_add"));
    add_row(product_fields_, decl("Combo_med").label, Combo_med);
    add_row(product_fields_, decl("txt_qty").label, txt_qty);
    add_row(product_fields_, decl("Tex2").label, Tex2);
    cmd_save = button("cmd_save", "&SAVE", help("cmd_save"));

    g2 = grid("g2");
    g1 = grid("g1");
    Labhlp = make_help_label("Labhlp", "One Line Help");

    // These names are what refusals and failures refer to, such as "product" in cmd_add_Click(). A
    // name changed here has to be changed there too.
    bind_field("name", txt_name);
    bind_field("product", Combo_med);
    bind_field("qty", txt_qty);
    bind_field("day", Tex2);

    setup_grid(g2, {QString()}, {modify ? 5710 : 5285}, {Qt::AlignLeft});
    g2->horizontalHeader()->setVisible(false);
    // The columns have to stay in the order in which redraw_products() builds its cells. The
    // modify form puts the mark in front, so its product code is in column 1 instead of 0, and
    // adds cust_med_code at the end.
    const QList<int> widths =
        modify ? QList<int>{400, 0, 3382, 1000, 900, 0} : QList<int>{0, 3382, 1000, 900};
    const QStringList headings = modify
                                     ? QStringList{"+/-", "mcode", "MEDICINE", "QTY", "DATE", "cust_med_code"}
                                     : QStringList{"code", "MEDICINE", "QTY", "DATE"};
    QList<Qt::Alignment> align;
    // One alignment is needed for each width; only the +/- column of the modify form is centred.
    for (int i = 0; i < widths.size(); ++i) align << (modify && i == 0 ? Qt::AlignCenter : Qt::AlignLeft);
    setup_grid(g1, headings, widths, align);
    hide_zero_width_columns(g1, widths);
    // The products are reached by Tab like any box; Tab leaves the grid.
    g1->setFocusPolicy(Qt::StrongFocus);
    g1->setTabKeyNavigation(false);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Similar Customer Names", this));
    right->addWidget(g2);
    right->addWidget(new QLabel("Customer's Products List", this));
    right->addWidget(g1);
    // Kept as a member because the modify form later inserts its customer list at the top of this
    // column.
    left_ = new QVBoxLayout;
    left_->addLayout(fields_);
    left_->addWidget(product_frame_);
    auto* top = new QHBoxLayout;
    top->addLayout(left_, 1);
    top->addLayout(right, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(Labhlp);
    resize(960, 620);
}

// Makes one customer text box from its table record, adds it as a row of fields_ and binds it
// under the given column name. It reads form_, which the constructor's initialiser list has
// already set, to pick the help text.
QLineEdit* RegCustFormBase::customer_box(const QString& control, const QString& column)
{
    const RegCustBox& b = decl(control);
    ControlRule rule;
    // On the modify form a box's help stays until the next box shows its own.
    rule.keep_help_on_leave = form_ == RegCustForm::modify;
    QLineEdit* t =
        text_box(control, b.field.max_len, form_ == RegCustForm::modify ? b.modify_help : b.field.help, rule);
    add_row(fields_, b.label, t);
    bind_field(column, t);
    return t;
}

bool RegCustFormBase::form_key(QWidget* control, int key)
{
    // Both keys run the double click's handler. That handler works on the grid's current row, not
    // on a mouse position, so it serves keys as well. Other keys and controls give false.
    if (control != g1 || (key != Qt::Key_Space && key != Qt::Key_Delete))
        return false;
    g1_DblClick();
    return true;
}

bool RegCustFormBase::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the grid puts the keys on its first row.
    if (watched == g1 && event->type() == QEvent::FocusIn && g1->currentRow() < 0 && g1->rowCount() > 0)
        g1->setCurrentCell(0, form_ == RegCustForm::modify ? 0 : 1);
    return MasterForm::eventFilter(watched, event);
}

RegCustInput RegCustFormBase::input() const
{
    RegCustInput in;
    // Each text is stored under the column name from the table, found through the box's object
    // name. A box whose object name is not in the table would lose its column, so the two have to
    // match.
    for (QLineEdit* t : {txt_name, txt_adrs1, txt_adrs2, Txt_pin, Txt_ph, Txt_email, txt_id, txt_tag})
        in.boxes.insert(decl(t->objectName()).field.column, t->text());
    // Stays without a value when no city is chosen.
    in.city = chosen_key(Combo_city);
    return in;
}

// Rebuilds the grid from products_ and has to follow every change to that vector, or row numbers
// and indexes would drift apart. The current cell does not survive the rebuild, so handlers that
// need it set it again.
void RegCustFormBase::redraw_products()
{
    const bool modify = form_ == RegCustForm::modify;
    g1->setUpdatesEnabled(false);
    grid_clear(g1);
    for (const CustProduct& p : products_) {
        QStringList cells{QString::number(p.mcode), p.name, p.qty, p.day};
        if (modify) {
            // With the mark in front, a line with code 12 and mark "+" becomes "+", 12, name,
            // quantity, day, cust_med_code. A line without a cust_med_code gets an empty last
            // cell, which keeps the number of cells equal to the number of columns.
            cells.prepend(p.mark);
            cells << (p.cust_med_code ? QString::number(*p.cust_med_code) : QString());
        }
        grid_add(g1, cells);
        if (modify) {
            // The row just added is the last one, so its mark is at rowCount() - 1.
            QTableWidgetItem* mark = g1->item(g1->rowCount() - 1, 0);
            QFont f = mark->font();
            f.setBold(true);
            f.setPointSize(16);
            mark->setFont(f);
            mark->setForeground(mark_colour);
        }
    }
    g1->setUpdatesEnabled(true);
}

void RegCustFormBase::clear_boxes()
{
    for (QLineEdit* t :
         {txt_name, txt_adrs1, txt_adrs2, Txt_pin, Txt_ph, Txt_email, txt_id, txt_tag, txt_qty, Tex2}) {
        // Signals are blocked for each box so that emptying txt_name does not set off the
        // similar-names lookup.
        const QSignalBlocker block(t);
        t->clear();
    }
    clear_choice(Combo_city);
    clear_choice(Combo_med);
    // The vector is emptied before the redraw, which would otherwise show the old lines again.
    products_.clear();
    redraw_products();
    grid_clear(g2);
}

void RegCustFormBase::fill_similar(const std::optional<QStringList>& names)
{
    // No value means there is nothing new to show, and the grid keeps its rows. An empty list is
    // different: it clears the grid.
    if (!names)
        return;
    g2->setUpdatesEnabled(false);
    grid_clear(g2);
    for (const QString& n : *names) grid_add(g2, {n});
    g2->setUpdatesEnabled(true);
}

// The result lets a Form_Load() stop at a list the form cannot do without. For the other lists the
// caller ignores it and goes on after the message.
bool RegCustFormBase::fill_choice(QComboBox* list, const std::vector<ListEntry>& entries, const QString& none,
                                  int style, const QString& title)
{
    fill_list(list, entries);
    if (!entries.empty())
        return true;
    box(none, style, title);
    return false;
}

QString RegCustFormBase::today_day()
{
    // Two digits with a leading zero: the fifth of the month gives "05".
    return QDate::currentDate().toString("dd");
}

// ---- reg_cust ----

reg_cust::reg_cust(SharedState& state, QWidget* parent)
    : RegCustFormBase(state, RegCustForm::add, "reg_cust", "Regular Customer - Add New", parent)
{
    ControlRule list_rule;
    list_rule.own_filter = KeyFilter::none;
    combo1 = list_box("combo1", QString(), list_rule);
    add_row(product_fields_, "Doctors", combo1);
    // rowCount() is taken after the doctors row was added, so ADD lands below it.
    product_fields_->addWidget(cmd_add, product_fields_->rowCount(), 1);
    fields_->addWidget(cmd_save, fields_->rowCount(), 1);

    // Enter from the quantity moves towards ADD; the day box is reached by
    // pointing at it.
    const QList<QWidget*> order{txt_name,  txt_adrs1, txt_adrs2, Combo_city, Txt_pin, Txt_ph,
                                Txt_email, txt_id,    txt_tag,   Combo_med,  txt_qty, combo1,
                                cmd_add,   g1,        cmd_save,  Tex2};
    // setTabOrder() links two widgets at a time, so the pairs have to run from the front of the
    // list to its end.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    refill_on_change(txt_name, [this] { txt_name_Change(); });
    connect(cmd_add, &QPushButton::clicked, this, &reg_cust::cmd_add_Click);
    connect(g1, &QTableWidget::cellDoubleClicked, this, [this] { g1_DblClick(); });
    connect(cmd_save, &QPushButton::clicked, this, &reg_cust::cmd_save_Click);
    // Comes last because it fills lists made above and in the base constructor.
    Form_Load();
}

// A missing city list only brings a message, but without products or doctors the loading stops
// there, and the day box is not filled.
void reg_cust::Form_Load()
{
    move(0, 0);
    guarded([this] {
        Db& db = state_.conn;
        fill_choice(Combo_city, customer_city_entries(db), reg_cust_text::no_city, mb_information,
                    text::title_not_traced);
        if (!fill_choice(Combo_med, customer_product_entries(db), reg_cust_text::no_medicine, mb_information,
                         text::title_not_traced))
            return;
        if (!fill_choice(combo1, doctor_entries(db), doctor_text::none_found, mb_critical,
                         doctor_text::title_no_data))
            return;
        Tex2->setText(today_day());
    });
}

void reg_cust::txt_name_Change()
{
    fill_similar(similar_customers(state_.conn, txt_name->text()));
}

// Checks the typed line and adds it to products_ only. The checked line in c is used after the
// refusal test, since a refused line need not be complete.
void reg_cust::cmd_add_Click()
{
    ProductLineInput in;
    in.name = txt_name->text();
    in.mcode = chosen_key(Combo_med);
    in.qty = txt_qty->text();
    in.day = Tex2->text();
    ProductLineCheck c;
    if (!guarded([&] { c = check_product_line(state_.conn, RegCustForm::add, in); }))
        return;
    if (c.refusal) {
        tell(*c.refusal);
        return;
    }
    // A product may stand in the list once. find_product() gives the index of the line with that
    // code, or a negative number when there is none.
    if (find_product(products_, c.line.mcode) >= 0) {
        tell({reg_cust_text::already_added, text::title_duplicate, mb_information, "product"});
        return;
    }
    products_.push_back(c.line);
    redraw_products();
    clear_choice(Combo_med);
    txt_qty->clear();  // the day stays for the next product
    Combo_med->setFocus();
}

void reg_cust::g1_DblClick()
{
    // The row is -1 when the grid has no current cell, so both ends of the range are tested before
    // it is used as an index.
    const int row = g1->currentRow();
    if (row < 0 || row >= int(products_.size()))
        return;
    products_.erase(products_.begin() + row);
    redraw_products();
    // Keeps the keys on a neighbouring row so that several lines can be removed in turn. Of three
    // rows, removing row 2 leaves two, and min(2, 1) selects row 1; removing row 0 selects the new
    // row 0. Column 1 is used because column 0 is hidden.
    if (!products_.empty())
        g1->setCurrentCell(std::min(row, int(products_.size()) - 1), 1);
}

// The boxes are emptied only after a successful save. When the call breaks off, is refused or
// fails, the entries and product lines stay for another try.
void reg_cust::cmd_save_Click()
{
    SaveResult r;
    if (!guarded([&] { r = add_regular_customer(state_.conn, input(), products_); })) {
        txt_name->setFocus();
        return;
    }
    if (r.kind == SaveResult::refused) {
        tell(r.refusal);
        return;
    }
    if (r.kind == SaveResult::failed) {
        tell_failure(r.tx, "name");
        return;
    }
    clear_boxes();
    txt_name->setFocus();
}

// ---- reg_cust_mod ----

reg_cust_mod::reg_cust_mod(SharedState& state, QWidget* parent)
    : RegCustFormBase(state, RegCustForm::modify, "reg_cust_mod", "Regular Customer -  Modify", parent)
{
    ControlRule selection;
    selection.own_filter = KeyFilter::none;
    // The lambda reads Combo_name when it is called, not here, where the list has not been made
    // yet. It must therefore not run before the assignment below.
    selection.may_leave = [this] { return Combo_name->currentIndex() >= 0; };
    selection.refused_help = text::invalid_selection;
    Combo_name = list_box("Combo_name", decl("Combo_name").modify_help, selection);
    auto* choice = new QGridLayout;
    add_row(choice, decl("Combo_name").label, Combo_name);
    // Index 0 puts the customer list above the boxes that the base constructor has already laid
    // out.
    left_->insertLayout(0, choice);
    cmd_delete = button("cmd_delete", "&DELETE", QString());
    product_fields_->addWidget(cmd_add, product_fields_->rowCount(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmd_save);
    buttons->addWidget(cmd_delete);
    fields_->addLayout(buttons, fields_->rowCount(), 1);
    bind_field("customer", Combo_name);

    const QList<QWidget*> order{Combo_name, txt_name,  txt_adrs1, txt_adrs2,  Combo_city, Txt_pin,
                                Txt_ph,     Txt_email, txt_id,    txt_tag,    Combo_med,  txt_qty,
                                cmd_add,    g1,        cmd_save,  cmd_delete, Tex2};
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // activated is sent only when the user picks an entry. Changes made by code, as in
    // empty_form(), therefore do not load a customer. Combo_name_Click() reads the database
    // without a guard of its own, so it is wrapped here.
    connect(Combo_name, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { Combo_name_Click(); }); });
    refill_on_change(txt_name, [this] { txt_name_Change(); });
    connect(cmd_add, &QPushButton::clicked, this, &reg_cust_mod::cmd_add_Click);
    connect(g1, &QTableWidget::cellDoubleClicked, this, [this] { g1_DblClick(); });
    connect(cmd_save, &QPushButton::clicked, this, &reg_cust_mod::cmd_save_Click);
    connect(cmd_delete, &QPushButton::clicked, this, &reg_cust_mod::cmd_delete_Click);
    Form_Load();
}

// Without customers there is nothing to modify, so the city and product lists are then not filled.
// A missing city or product list only brings its message.
void reg_cust_mod::Form_Load()
{
    move(0, 0);
    guarded([this] {
        Db& db = state_.conn;
        if (!fill_choice(Combo_name, customer_selection(db), reg_cust_text::no_customer, mb_information,
                         text::title_not_traced))
            return;
        fill_choice(Combo_city, customer_city_entries(db), reg_cust_text::no_city, mb_information,
                    text::title_not_traced);
        fill_choice(Combo_med, customer_product_entries(db), reg_cust_text::no_medicine, mb_information,
                    text::title_not_traced);
    });
}

void reg_cust_mod::Combo_name_Click()
{
    const auto code = chosen_key(Combo_name);
    if (!code)
        return;
    const auto row = load_regular_customer(state_.conn, *code);
    // The customer may be gone although the list still names it. The message is given before any
    // box is changed.
    if (!row) {
        tell({reg_cust_text::not_traced, text::title_not_traced, mb_critical, "customer"});
        return;
    }
    const std::pair<QLineEdit*, const char*> boxes[] = {
        {txt_name, "name"}, {txt_adrs1, "addr1"}, {txt_adrs2, "addr2"}, {Txt_pin, "pin"},
        {Txt_ph, "phone"},  {Txt_email, "email"}, {txt_id, "id"},       {txt_tag, "tag"}};
    // A column missing from the loaded row gives an empty text, so nothing of the customer shown
    // before stays in its box.
    for (const auto& [t, column] : boxes) t->setText(row->boxes.value(column));
    // A customer without a city clears the choice; otherwise the previous customer's city would
    // stay and be saved with this one.
    if (row->city)
        choose_key(Combo_city, *row->city);
    else
        clear_choice(Combo_city);
    // Replaces all lines, including changes to the previous customer's lines that were not saved.
    products_ = row->products;
    redraw_products();
}

void reg_cust_mod::txt_name_Change()
{
    // Without a chosen customer there is no lookup, and the similar names stay as they are.
    const auto code = chosen_key(Combo_name);
    if (!code)
        return;
    fill_similar(similar_customers(state_.conn, txt_name->text(), code));
}

void reg_cust_mod::cmd_add_Click()
{
    ProductLineInput in;
    in.customer_chosen = chosen_key(Combo_name).has_value();
    in.name = txt_name->text();
    in.mcode = chosen_key(Combo_med);
    in.qty = txt_qty->text();
    in.day = Tex2->text();
    ProductLineCheck c;
    if (!guarded([&] { c = check_product_line(state_.conn, RegCustForm::modify, in); }))
        return;
    if (c.refusal) {
        tell(*c.refusal);
        return;
    }
    // Unlike on the add form, a product already in the list can be changed. If its line is marked
    // "-" with quantity 10 and quantity 20 is entered, Yes sets 20, the new day and the mark "+".
    // The line keeps its cust_med_code. With No the line is left alone.
    if (const int existing = find_product(products_, c.line.mcode); existing >= 0) {
        if (box(reg_cust_text::modify_existing, mb_yes_no + mb_question,
                reg_cust_text::title_modify_existing) == ans_yes) {
            CustProduct& p = products_[size_t(existing)];
            p.qty = c.line.qty;
            p.day = c.line.day;
            p.mark = "+";
            redraw_products();
            Combo_med->setFocus();
        }
    } else {
        products_.push_back(c.line);
        redraw_products();
    }
    // Done after a new line, a changed line and a No alike; the day stays as entered.
    clear_choice(Combo_med);
    txt_qty->clear();
}

void reg_cust_mod::g1_DblClick()
{
    const int row = g1->currentRow();
    if (!chosen_key(Combo_name) || row < 0 || row >= int(products_.size()))
        return;
    CustProduct& p = products_[size_t(row)];
    // The line stays in products_ with its mark turned over, so a second double click takes the
    // first one back. Any mark other than "+" becomes "+".
    p.mark = p.mark == "+" ? "-" : "+";
    redraw_products();
    // No line was removed, so the same row number is still valid after the redraw.
    g1->setCurrentCell(row, 0);
}

void reg_cust_mod::empty_form()
{
    clear_boxes();
    clear_choice(Combo_name);
}

// When written() gives false the form keeps its content. The customer's key and the boxes are read
// inside the lambda, before empty_form() clears them.
void reg_cust_mod::cmd_save_Click()
{
    if (!written(
            [&] { return modify_regular_customer(state_.conn, chosen_key(Combo_name), input(), products_); },
            "name"))
        return;
    // The list is not refilled: a changed name shows there when the form
    // is opened again.
    empty_form();
    Combo_name->setFocus();
}

void reg_cust_mod::cmd_delete_Click()
{
    const auto code = chosen_key(Combo_name);
    if (!code)
        return;
    std::optional<Refusal> refusal;
    // Asked before the question below, so that the user does not confirm a deletion that would
    // then be refused.
    if (!guarded([&] { refusal = customer_delete_refusal(state_.conn, *code); }))
        return;
    if (refusal) {
        tell(*refusal);
        return;
    }
    // The second button, No, is the default, so pressing Enter without reading does not delete.
    if (box(reg_cust_text::delete_question, mb_yes_no + mb_question + mb_default2,
            reg_cust_text::title_delete_question) != ans_yes) {
        Combo_name->setFocus();
        return;
    }
    if (!written([&] { return delete_regular_customer(state_.conn, *code); }, "customer"))
        return;
    {
        // Removing the current entry makes the list move to another one; the blocked signals keep
        // that change from being announced as a choice.
        const QSignalBlocker block(Combo_name);
        // Has to come before empty_form(), which clears the choice: the index would then be -1 and
        // the deleted customer would stay in the list.
        Combo_name->removeItem(Combo_name->currentIndex());
    }
    empty_form();
    // clear_boxes() has emptied the day box too, so today's day is put back.
    Tex2->setText(today_day());
    Combo_name->setFocus();
}

}  // namespace tarvo::masters
