/*
 * Builds supplier orders: products are gathered into a sheet of rows, quantities are filled in or
 * typed, and the sheet is saved, reopened or printed. The rows live in the OrderGridModel;
 * commands change them in place and call changed(), or put in a new set through show_rows. The
 * quantity commands and saving call commit_edit first, so that text in an open cell editor counts.
 * Hiding belongs to the table view and goes by row position, so apply_hidden has to follow each
 * sort or replacement. A disabled Combo1 marks an opened order, and printing goes by
 * current_order_no.
 */
#include "sup_ord.h"

#include "core/dates.h"
#include "core/master_pattern.h"
#include "core/program_log.h"
#include "screen_kit/desk.h"
#include "screen_kit/list_typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tarvo::orders {

namespace {

constexpr int row_height = 22;

// The Product cell of an opened order's empty rows: a list of every product.
class ProductChoice : public QStyledItemDelegate {
public:
    ProductChoice(std::vector<masters::ListEntry> products, QObject* parent)
        : QStyledItemDelegate(parent), products_(std::move(products))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (index.column() != col_product)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* list = new QComboBox(parent);
        list->setView(new ProductListView(list));
        for (const masters::ListEntry& e : products_) list->addItem(e.text, e.key);
        list->setCurrentIndex(-1);
        return list;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* list = qobject_cast<QComboBox*>(editor)) {
            // A text that is not in the list gives -1, so such a cell opens with nothing chosen.
            list->setCurrentIndex(list->findText(index.data().toString()));
            list->showPopup();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* list = qobject_cast<QComboBox*>(editor)) {
            // Closing the list without a choice writes nothing. A choice goes in as one text, for
            // example "42<Tab>Soap", since setData takes a single value; fg1_CellChange splits it.
            if (list->currentIndex() >= 0)
                model->setData(index, list->currentData().toString() + "\t" + list->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    std::vector<masters::ListEntry> products_;
};

}  // namespace

sup_ord::sup_ord(SharedState& state, RightReader rights, QWidget* parent)
    : ReportScreenForm(state, "sup_ord", "Order Management", false, parent), rights_(std::move(rights))
{
    // A caller may leave out the reader; rights are then read by data_file_rights. This has to
    // come before the Authorise box is set up, which calls rights_.
    if (!rights_)
        rights_ = data_file_rights(state_);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(239, 243, 255));
    setPalette(pal);
    setAutoFillBackground(true);

    combo_sup = list_box("combo_sup", QString());
    combo_sup->setMinimumWidth(300);
    masters::ControlRule own;
    own.own_filter = masters::KeyFilter::none;
    Combo1 = list_box("Combo1", QString(), own);
    Combo1->setEditable(true);
    Combo1->setMinimumWidth(160);
    tex1 = date_field("tex1", DateCheck::none);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->addItems({"1 Row Scheme", "2 Row Scheme", "3 Row Scheme"});
    List1->setMaximumHeight(60);
    Command1 = button("Command1", "&Get Products", QString());
    Check3 = check_box("Check3", "All Products", QString());
    Check4 = check_box("Check4", "Loose Qty", QString());
    Command10 = button("Command10", "&Fill Qty", QString());
    Command11 = button("Command11", "&Remove Qty", QString());

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName("Frame2");
    auto* f2 = new QGridLayout(Frame2);
    Option1 = option(Frame2, f2, "Option1", "&L M S");
    Option2 = option(Frame2, f2, "Option2", "C M S");
    Option3 = option(Frame2, f2, "Option3", "Dt Range");
    Option1->setChecked(true);
    tex2 = date_field("tex2", DateCheck::none);
    tex3 = date_field("tex3", DateCheck::none);
    Command8 = button("Command8", "Get &Avg Sales", QString());
    Check5 = check_box("Check5", "Hide Products Not Marked", QString());
    f2->addWidget(Option1, 0, 0);
    f2->addWidget(Option2, 0, 1);
    f2->addWidget(Option3, 0, 2);
    f2->addWidget(tex2, 1, 0);
    f2->addWidget(tex3, 1, 1);
    f2->addWidget(Command8, 1, 2);
    f2->addWidget(Check5, 2, 0, 1, 3);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    auto* f1 = new QGridLayout(Frame1);
    Check6 = check_box("Check6", "Mixed Mode", QString());
    Text1 = number_field("Text1", false);
    Text1->setText("2");
    Text1->setMaximumWidth(50);
    Command12 = button("Command12", "Sales*2-R Stk", QString());
    Command9 = button("Command9", "Fill Avg Sale", QString());
    f1->addWidget(Check6, 0, 0);
    f1->addWidget(Text1, 0, 1);
    f1->addWidget(Command12, 1, 0);
    f1->addWidget(Command9, 1, 1);

    Picture2 = new QWidget(this);
    Picture2->setObjectName("Picture2");
    auto* p2 = new QVBoxLayout(Picture2);
    p2->setContentsMargins(0, 0, 0, 0);
    Command4 = button("Command4", "Prev. Orders ( &1 )", QString());
    Command7 = button("Command7", "Delete Order", QString());
    p2->addWidget(Command4);
    p2->addWidget(Command7);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName("Frame3");
    auto* f3 = new QGridLayout(Frame3);
    Check8 = check_box("Check8", "Authorise", QString());
    Check7 = check_box("Check7", "Show Order", QString());
    Command2 = button("Command2", "&SAVE", QString());
    Command3 = button("Command3", "&PRINT", QString());
    Check1 = check_box("Check1", "Laser Print", QString());
    Check2 = check_box("Check2", "Screen", QString());
    Check2->setChecked(true);
    Command5 = button("Command5", "&Remove Items Never Purchased", QString());
    Command6 = button("Command6", "&NEW ORDER", QString());
    f3->addWidget(Check8, 0, 0);
    f3->addWidget(Check7, 0, 1);
    f3->addWidget(Command2, 1, 0);
    f3->addWidget(Command3, 1, 1);
    f3->addWidget(Check1, 2, 0);
    f3->addWidget(Check2, 2, 1);
    f3->addWidget(Command5, 3, 0, 1, 2);
    f3->addWidget(Command6, 4, 0, 1, 2);

    model = new OrderGridModel(this);
    model->on_user_change = [this](int row, int col) { fg1_CellChange(row, col); };
    fg1 = new QTableView(this);
    fg1->setObjectName("fg1");
    fg1->setModel(model);
    fg1->setFont(QFont("Aerial", 10));
    fg1->verticalHeader()->hide();
    fg1->verticalHeader()->setDefaultSectionSize(row_height);
    fg1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                         QAbstractItemView::EditKeyPressed);
    fg1->setSelectionMode(QAbstractItemView::SingleSelection);
    const QList<int> widths = order_widths();
    for (int c = 0; c < widths.size(); ++c) {
        fg1->setColumnWidth(c, widths[c]);
        // A width of 0 in order_widths marks a column to be kept out of sight.
        fg1->setColumnHidden(c, widths[c] == 0);
    }
    fg1->viewport()->setToolTip("Double Click to Sort on Column Header");
    fg1->setMinimumSize(1000, 330);
    // No order is open yet, so the product list starts empty; Combo1_KeyPress puts in a filled
    // one.
    fg1->setItemDelegate(new ProductChoice({}, fg1));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Supplier", this));
    top->addWidget(combo_sup);
    top->addWidget(new QLabel("Order No", this));
    top->addWidget(Combo1);
    top->addWidget(new QLabel("Date", this));
    top->addWidget(tex1);
    top->addWidget(List1);
    top->addWidget(Command1);
    auto* checks = new QVBoxLayout;
    checks->addWidget(Check3);
    checks->addWidget(Check4);
    top->addLayout(checks);
    auto* qty = new QVBoxLayout;
    qty->addWidget(Command10);
    qty->addWidget(Command11);
    top->addLayout(qty);
    top->addStretch();
    auto* middle = new QHBoxLayout;
    auto* select = new QVBoxLayout;
    auto* label1 = new QLabel("Select ( &5 )", this);
    label1->setObjectName("Label1");
    label1->setBuddy(fg1);
    select->addWidget(label1);
    select->addWidget(Frame2);
    middle->addLayout(select);
    middle->addWidget(Frame1);
    middle->addWidget(Picture2);
    middle->addWidget(Frame3);
    middle->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(fg1, 1);
    outer->addLayout(middle);

    connect(Command1, &QPushButton::clicked, this, &sup_ord::Command1_Click);
    connect(Command8, &QPushButton::clicked, this, &sup_ord::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &sup_ord::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &sup_ord::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &sup_ord::Command11_Click);
    connect(Command12, &QPushButton::clicked, this, &sup_ord::Command12_Click);
    connect(Check7, &QCheckBox::toggled, this, &sup_ord::Check7_Click);
    connect(Command5, &QPushButton::clicked, this, &sup_ord::Command5_Click);
    connect(Command2, &QPushButton::clicked, this, &sup_ord::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &sup_ord::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &sup_ord::Command4_Click);
    connect(Command6, &QPushButton::clicked, this, &sup_ord::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &sup_ord::Command7_Click);
    connect(fg1, &QTableView::clicked, this, &sup_ord::fg1_Click);
    // Any change of the text, typed or chosen, moves current_order_no, so PRINT can take a number
    // that was not opened in the grid.
    connect(Combo1, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { current_order_no = (long long)masters::typed_value(t); });
    // The top-left heading restores the gathering order; the others sort
    // on a double click.
    fg1->horizontalHeader()->setSectionsClickable(true);
    connect(fg1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == col_serial)
            model->sort(col_serial, Qt::AscendingOrder);
        apply_hidden();
    });
    // The sort moves rows between positions while the view keeps its hidden positions, so the
    // flags are laid on again.
    connect(fg1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        model->sort(section, Qt::AscendingOrder);
        apply_hidden();
    });
    connect(fg1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // Onto the Product cell of a row without a line: its list drops down.
        if (i.isValid() && i.column() == col_product && model->product_choice() &&
            model->rows()[size_t(i.row())].code() == 0)
            fg1->edit(i);
    });
    Check3->installEventFilter(this);
    Check5->installEventFilter(this);

    // Opening.
    if (state_.opt_kle_gkk == 1) {
        // With this option set, the Delete Order button is hidden for everybody, and Authorise
        // shows for a super user or a holder of the right.
        Command7->hide();
        Check8->setVisible(state_.is_super_user() || rights_("mnu_aut_po"));
    }
    std::vector<masters::ListEntry> suppliers;
    guarded([&] { suppliers = order_suppliers(state_.conn); });
    fill_list(combo_sup, suppliers);
    combo_sup->setCurrentIndex(-1);
    if (suppliers.empty()) {
        say(order_text::no_supplier, mb_information);
        return;
    }
    tex1->setText(fmt_short_date(QDate::currentDate()));
    List1->setCurrentRow(2);
}

void sup_ord::Form_Activate()
{
    Desk::place_child(this, 0, 0);
}

void sup_ord::say(const QString& text, int style, const QString& title)
{
    box(text, style, title);
}

bool sup_ord::has_data_rows() const
{
    return !model->rows().empty();
}

std::optional<long long> sup_ord::supplier()
{
    return chosen_key(combo_sup);
}

bool sup_ord::supplier_chosen()
{
    if (supplier())
        return true;
    say(order_text::invalid_supplier, mb_information);
    combo_sup->setFocus();
    return false;
}

std::optional<SalesPeriod> sup_ord::period()
{
    SalesPeriod p;
    p.today = QDate::currentDate();
    // The three options resolve in this order: Option3, then Option2, and last month when neither
    // is set.
    p.kind = Option3->isChecked()   ? SalesPeriod::date_range
             : Option2->isChecked() ? SalesPeriod::this_month
                                    : SalesPeriod::last_month;
    if (p.kind == SalesPeriod::date_range) {
        p.from = parse_short_date(tex2->text());
        p.to = parse_short_date(tex3->text());
        // Both ends are needed. An empty result tells the caller that the message has been shown
        // and the command should stop.
        if (!p.from.isValid() || !p.to.isValid()) {
            say(order_text::invalid_date, mb_information);
            focus_control("tex2");
            return std::nullopt;
        }
    }
    return p;
}

void sup_ord::show_rows(OrderSheet rows, bool append)
{
    if (append) {
        // The rows already in the grid go first and the new ones after them, so the earlier rows
        // keep their positions.
        OrderSheet all = model->rows();
        all.insert(all.end(), rows.begin(), rows.end());
        rows = std::move(all);
    }
    model->reset(std::move(rows));
    apply_hidden();
}

void sup_ord::apply_hidden()
{
    const OrderSheet& rows = model->rows();
    // Both states are set, so a position hidden for an earlier row opens again when a visible row
    // takes it.
    for (int r = 0; r < int(rows.size()); ++r) fg1->setRowHidden(r, rows[size_t(r)].hidden);
}

void sup_ord::focus_first_ord()
{
    if (!has_data_rows())
        return;
    fg1->setFocus();
    fg1->setCurrentIndex(model->index(0, col_ord));
}

void sup_ord::commit_edit()
{
    // An open cell editor gives its text to the grid when it loses the focus.
    QWidget* f = QApplication::focusWidget();
    // The editor is a descendant of fg1, which the ancestor test finds. Focus anywhere else means
    // that there is nothing to take over.
    if (f && f != fg1 && fg1->isAncestorOf(f))
        fg1->setFocus();
}

void sup_ord::Command1_Click()
{
    Check5->setChecked(false);
    Check7->setChecked(false);
    const int n = List1->currentRow() + 1;
    // The grid is emptied before the checks, so a missing supplier or a bad date leaves it empty.
    model->reset({});
    if (!supplier_chosen())
        return;
    // The list is locked from here until Command6_Click frees it, so that the rows to come stay
    // with one supplier.
    combo_sup->setEnabled(false);
    if (!valid_date_text(tex1->text())) {
        say(order_text::invalid_date, mb_information);
        focus_control("tex1");
        return;
    }
    Gathering g;
    g.supcode = *supplier();
    g.all_products = Check3->isChecked();
    g.kle_gkk = state_.opt_kle_gkk;
    // The list position plus one is the number of rows: "2 Row Scheme" is position 1 and gives 2.
    // With nothing selected currentRow is -1, n is 0, and 3 is used.
    g.history_rows = n < 1 ? 3 : n;
    OrderSheet rows;
    if (!guarded([&] { rows = gather_short_products(state_.conn, g); }))
        return;
    if (rows.empty()) {
        say(order_text::no_products, mb_information);
        return;
    }
    show_rows(std::move(rows));
    focus_first_ord();
}

void sup_ord::Command8_Click()
{
    const std::optional<SalesPeriod> p = period();
    if (!p)
        return;
    if (!supplier_chosen())
        return;
    SalesGathering found;
    if (!guarded([&] { found = gather_by_sales(state_.conn, *supplier(), *p); }))
        return;
    if (found.none) {
        say(order_text::no_more_products, mb_information);
        return;
    }
    // Unlike Command1_Click this adds to the sheet. mark_grey has to come after, because it is
    // given old and new rows together.
    show_rows(std::move(found.rows), true);
    mark_grey(model->rows());
    model->changed();
    focus_first_ord();
}

void sup_ord::Command9_Click()
{
    commit_edit();
    const std::optional<SalesPeriod> p = period();
    if (!p)
        return;
    std::map<long long, double> sales;
    // The sales are read just for the products in the sheet, and the rows are touched only after
    // the read succeeded.
    if (!guarded([&] { sales = period_sales(state_.conn, *p, products_of(model->rows())); }))
        return;
    fill_avg_sale(model->rows(), sales);
    model->changed();
    focus_first_ord();
}

void sup_ord::Command10_Click()
{
    commit_edit();
    fill_qty(model->rows(), Check4->isChecked());
    model->changed();
}

void sup_ord::Command11_Click()
{
    commit_edit();
    remove_qty(model->rows());
    model->changed();
}

void sup_ord::Command12_Click()
{
    commit_edit();
    const std::optional<int> n = sales_multiplier(masters::typed_value(Text1->text()));
    // A number that sales_multiplier turns down gives no value; the rows stay as they were and the
    // field is offered again.
    if (!n) {
        Text1->setFocus();
        return;
    }
    fill_multiple_sales(model->rows(), *n, {Check4->isChecked(), Check6->isChecked()});
    model->changed();
}

void sup_ord::Check3_MouseUp(bool was_ticked)
{
    all_products_clicked(model->rows(), was_ticked);
    apply_hidden();
}

void sup_ord::Check5_MouseUp(bool was_ticked)
{
    not_marked_clicked(model->rows(), was_ticked);
    apply_hidden();
}

void sup_ord::Check7_Click()
{
    const bool ticked = Check7->isChecked();
    show_order(model->rows(), ticked);
    apply_hidden();
    // Check3 and Check5 act on mouse clicks and not on toggling, so clearing them here leaves the
    // rows alone.
    if (!ticked) {
        Check3->setChecked(false);
        Check5->setChecked(false);
    }
}

void sup_ord::Command5_Click()
{
    if (!has_data_rows())
        return;
    // The work is done on a copy, so a failure halfway leaves the grid's rows whole.
    OrderSheet rows = model->rows();
    if (!guarded([&] { remove_never_purchased(state_.conn, rows); }))
        return;
    show_rows(std::move(rows));
}

void sup_ord::fg1_CellChange(int row, int col)
{
    // Called from inside setData, with the typed text already in the row and dataChanged still to
    // come, so cells filled here are drawn with it.
    OrderRow& r = model->rows()[size_t(row)];
    if (col == col_product && model->product_choice() && r.code() == 0) {
        // The list hands over "code<Tab>name".
        const long long mcode = r[col_product].section('\t', 0, 0).toLongLong();
        // The code is taken before this line overwrites the cell: "42<Tab>Soap" gives mcode 42 and
        // leaves "Soap" as the text.
        r[col_product] = r[col_product].section('\t', 1);
        guarded([&] { fill_chosen_product(state_.conn, r, mcode); });
    }
    // Rows without a product have no levels to write. For the others both levels are written after
    // an edit in any column, not just those two.
    if (r.mcode() > 0) {
        // The write-back passes over its failures: the order is what matters here.
        try {
            write_levels(state_.conn, r.mcode(), r[col_min_stk], r[col_level]);
        } catch (const DbError& e) {
            log_passed_over("writing a product's order levels", e);
        }
    }
}

void sup_ord::fg1_KeyDown_F11()
{
    const QModelIndex i = fg1->currentIndex();
    // F11 writes one level, chosen by the current column; in other columns the key does nothing.
    if (!i.isValid() || (i.column() != col_min_stk && i.column() != col_level))
        return;
    const OrderRow& r = model->rows()[size_t(i.row())];
    if (r.mcode() == 0)
        return;
    const LevelKind kind = i.column() == col_min_stk ? LevelKind::min_stk : LevelKind::ord_level;
    bool written = false;
    if (!guarded([&] { written = write_level(state_.conn, r.mcode(), kind, r[i.column()]); }) || !written)
        return;
    say(kind == LevelKind::min_stk ? order_text::min_set : order_text::level_set, mb_information, "Tarvo");
}

void sup_ord::Command2_Click()
{
    commit_edit();
    // The date is parsed and the supplier checked before the data file is touched, so a refusal
    // leaves the sheet as it stands.
    const QDate date = parse_short_date(tex1->text());
    if (!date.isValid()) {
        say(order_text::invalid_date, mb_information);
        focus_control("tex1");
        return;
    }
    if (!supplier_chosen())
        return;
    SaveOrder o;
    o.supcode = *supplier();
    o.date = date;
    o.authorise = Check8->isChecked();
    o.loose = Check4->isChecked();
    // A disabled Combo1 means that Combo1_KeyPress opened an order: with 120 in the box, 120 is
    // passed. An enabled box passes 0 even when a number stands in it.
    o.opened_no = Combo1->isEnabled() ? 0 : int(masters::typed_value(Combo1->currentText()));
    // save_order gets a pointer to the model's own rows, which must not be replaced until the call
    // returns.
    o.rows = &model->rows();
    OrderSaved s;
    if (!guarded([&] { s = save_order(state_.conn, o); }))
        return;
    say(order_saved_text(s), mb_information);
    // Any other outcome keeps the rows in the grid, so they can be corrected and saved again.
    if (s.kind != OrderSaved::saved)
        return;
    // The Order No box shows the order just saved, which PRINT prints.
    Combo1->setEditText(QString::number(s.ord_no));
    // Set directly as well, because a box that already shows this number sends no change signal.
    current_order_no = s.ord_no;
    model->set_product_choice(false);
    model->reset({});
}

void sup_ord::Command4_Click()
{
    std::vector<masters::ListEntry> orders;
    if (!guarded([&] { orders = previous_orders(state_.conn); }))
        return;
    fill_list(Combo1, orders);
    // Choosing a number does not open the order yet; Enter in Combo1 does, by way of form_key.
    Combo1->setEnabled(true);
    Combo1->setFocus();
}

void sup_ord::Combo1_KeyPress()
{
    const int number = int(masters::typed_value(Combo1->currentText()));
    if (number == 0)
        return;
    // Opening would replace the sheet, so rows still in the grid stop it until they are saved or
    // cleared.
    if (has_data_rows()) {
        say(order_text::complete_work, mb_exclamation);
        return;
    }
    std::optional<OpenedOrder> opened;
    std::vector<masters::ListEntry> products;
    // Order and product list are read together before anything on the screen changes, so a failed
    // read leaves the form as it was.
    if (!guarded([&] {
            opened = open_order(state_.conn, number);
            if (opened)
                products = order_products(state_.conn);
        }))
        return;
    if (!opened) {
        say(order_text::no_order, mb_critical);
        Combo1->setFocus();
        return;
    }
    current_order_no = number;
    choose_key(combo_sup, opened->supcode);
    Check8->setChecked(opened->authorised);
    Check4->setChecked(opened->loose);
    fg1->setItemDelegate(new ProductChoice(std::move(products), fg1));
    model->set_product_choice(true);
    // Rows with an opened value are the order's stored lines, so their number is the position of
    // the first empty row: 5 lines give 5. This holds while the lines stand ahead of the empty
    // rows, and the count has to be taken before show_rows moves the rows away.
    const int first_empty = int(std::count_if(opened->rows.begin(), opened->rows.end(),
                                              [](const OrderRow& r) { return r.opened.has_value(); }));
    show_rows(std::move(opened->rows));
    Combo1->setEnabled(false);
    // The order's lines are its supplier's: another supplier starts a new order.
    combo_sup->setEnabled(false);
    fg1->setFocus();
    // Without the block, moving onto the empty Product cell would drop its list down at once.
    QSignalBlocker quiet(fg1->selectionModel());
    fg1->setCurrentIndex(model->index(first_empty, col_product));
}

void sup_ord::Command6_Click()
{
    // The number in Combo1 is not cleared, so PRINT still has the last order to print.
    Combo1->setEnabled(true);
    combo_sup->setEnabled(true);
    model->set_product_choice(false);
    model->reset({});
    combo_sup->setFocus();
}

void sup_ord::Command7_Click()
{
    // mb_default2 puts the default on the second answer, so a stray Enter does not delete.
    if (box("DELETE ORDER NO " + Combo1->currentText(), mb_yes_no + mb_default2, order_text::title) !=
        ans_yes)
        return;
    const int number = int(masters::typed_value(Combo1->currentText()));
    bool found = false;
    if (!guarded([&] { found = order_exists(state_.conn, number); }))
        return;
    // The number may have been typed freely, so it is looked up before the deletion.
    if (!found) {
        box(order_text::no_order_found, mb_ok, QString());
        return;
    }
    // Failure is reported in tx and not through guarded, so it is checked by hand; the box and its
    // list are left alone then.
    const TxOutcome tx = delete_order(state_.conn, number);
    if (!tx.ok) {
        box(order_text::not_deleted, mb_ok, QString());
        return;
    }
    box(order_text::deleted, mb_ok, QString());
    // Typing into an editable box need not change its current index. If 118 was chosen and 120
    // typed, the index still points at 118, so the texts are compared to keep the wrong entry from
    // being removed.
    const int chosen = Combo1->currentIndex();
    if (chosen >= 0 && Combo1->itemText(chosen) == Combo1->currentText())
        Combo1->removeItem(chosen);
    Combo1->setEnabled(true);
}

void sup_ord::fg1_Click(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != col_status)
        return;
    OrderRow& r = model->rows()[size_t(index.row())];
    std::optional<StatusClick> c;
    if (!guarded([&] { c = cycle_status(state_.conn, r.code(), r[col_status]); }) || !c)
        return;
    // The status put in the grid is the one handed back, also when the line was changed elsewhere.
    r[col_status] = c->status;
    model->changed();
    if (c->changed_elsewhere)
        say(order_text::line_changed, mb_information);
}

void sup_ord::Command3_Click()
{
    // Just the number is passed on, not the rows, so quantities typed but not saved have no part
    // in the print.
    last_ = run_order_report(
        state_, order_print_run(int(current_order_no), Check1->isChecked(), Check2->isChecked()));
}

bool sup_ord::form_key(QWidget* control, int key)
{
    if (key == Qt::Key_Escape)
        return true;  // Esc does not close this screen
    if (control == Combo1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Combo1_KeyPress();
        return true;
    }
    if (control == fg1 && key == Qt::Key_F11) {
        fg1_KeyDown_F11();
        return true;
    }
    return ReportScreenForm::form_key(control, key);
}

bool sup_ord::eventFilter(QObject* watched, QEvent* event)
{
    // The two boxes act on a mouse click only, on the state before it.
    if ((watched == Check3 || watched == Check5) && event->type() == QEvent::MouseButtonRelease) {
        auto* box = static_cast<QCheckBox*>(watched);
        const auto* me = static_cast<QMouseEvent*>(event);
        // A button released outside the box does not toggle it, so it must not touch the rows
        // either.
        if (me->button() == Qt::LeftButton && box->rect().contains(me->position().toPoint())) {
            // An event filter runs before the box handles the release, so this is still the state
            // from before the click.
            const bool was = box->isChecked();
            if (box == Check3)
                Check3_MouseUp(was);
            else
                Check5_MouseUp(was);
        }
    }
    return ReportScreenForm::eventFilter(watched, event);
}

}  // namespace tarvo::orders
