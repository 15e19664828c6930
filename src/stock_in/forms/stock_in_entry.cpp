#include "stock_in_entry.h"

#include "screen_kit/click_label.h"
#include "core/dates.h"
#include "screen_kit/form_util.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/key_table.h"
#include "screen_kit/screen_fit.h"
#include "accounts_panels.h"
#include "class_summary_view.h"
#include "entry_colours.h"
#include "grid_view.h"
#include "header_panel.h"
#include "item_grid_view.h"
#include "list_typing.h"
#include "core/shared_state.h"
#include "stock_in/figures.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_print.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QScopeGuard>
#include <QTableWidget>

namespace tarvo::stock_in {

namespace {

void set_cell(QTableWidget* t, int r, int c, const QString& text)
{
    QTableWidgetItem* it = grid_cell(t, r, c);
    if (it->text() != text)
        it->setText(text);
}

const QRegularExpression number_pattern(R"(^\d{0,10}(\.\d{0,5})?$)");
const QRegularExpression quantity_pattern(R"(^\d{0,4}$)");

}  // namespace

StockInEntryForm::StockInEntryForm(const StockInMember& member, SharedState& state, RightReader rights,
                                   QWidget* parent)
    : QWidget(parent), m_(member), state_(state), rights_(std::move(rights))
{
    setObjectName(m_.form_name);
    setWindowTitle(m_.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_.window.maximised)
        set_maximised_on_activation(this);
    if (!rights_)
        rights_ = data_file_rights(state_);
    build();
    wire();
    build_keys();
    Form_Load();
}

StockInEntryForm::~StockInEntryForm() = default;

QWidget* StockInEntryForm::control(Ctl c) const
{
    const auto it = controls_.find(c);
    return it == controls_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- building

QLineEdit* StockInEntryForm::line_edit(QWidget* parent, Ctl c, int x, int y, int w, int max_len)
{
    return add_line_edit(controls_, parent, c, x, y, w, max_len);
}

QComboBox* StockInEntryForm::combo(QWidget* parent, Ctl c, int x, int y, int w)
{
    return add_combo(controls_, parent, c, x, y, w);
}

namespace {
QString label_of(const StockInMember& m, Ctl c)
{
    const auto it = m.labels.find(c);
    return it == m.labels.end() ? QString() : it->second;
}
}  // namespace

void StockInEntryForm::caption(QWidget* parent, Ctl c, int x, int y, int w)
{
    const auto it = m_.labels.find(c);
    if (it == m_.labels.end())
        return;
    auto* l = new QLabel(it->second, parent);
    l->setGeometry(x, y, w, 16);
    l->setObjectName("lbl_" + ctl_name(c));
}

void StockInEntryForm::build()
{
    resize(1024, 768);
    build_header();
    build_line_panel();
    build_grids();
    if (m_.parts.accounts_panel)
        build_panels();

    // Numbers are typed, never letters; quantities are whole packs of at
    // most four digits.
    for (QLineEdit* e : {txt_p_rate, txt_p_tax, txt_disc, txt_mrp_in, txt_tax_rate, txt_mrp, txt_schm_percent,
                         txt_s_rate1, Text1})
        e->setValidator(new QRegularExpressionValidator(number_pattern, e));
    for (QLineEdit* e : {txt_p_qty, txt_p_fqty})
        e->setValidator(new QRegularExpressionValidator(quantity_pattern, e));
    for (QLineEdit* e : {txt_p_qty, txt_p_fqty, txt_p_rate, txt_p_tax, txt_disc, txt_mrp_in, txt_tax_rate,
                         txt_mrp, txt_schm_percent, txt_schm_s_percent, txt_s_rate1, Text1})
        e->setAlignment(Qt::AlignRight);

    for (Ctl c : m_.read_only)
        if (auto* e = qobject_cast<QLineEdit*>(control(c)))
            e->setReadOnly(true);
    // The type lists of a member that fixes them stay on what the program chose.
    if (m_.fields.type_lists_fixed) {
        combo_inv_type->setEnabled(false);
        combo_stock_type->setEnabled(false);
    }

    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus || w == txt_mrp)
            w->installEventFilter(this);
    }
    g3->viewport()->installEventFilter(this);
    if (m_.window.scaled)
        fit_form_to_screen(15360, 11520, this);
}

void StockInEntryForm::build_header()
{
    header_ = new HeaderPanel(m_, this);
    const HeaderPanel& h = *header_;
    Frame2 = h.Frame2, lbl_supplier = h.lbl_supplier, combo_accounts = h.combo_accounts,
    txt_cust = h.txt_cust;
    txt_bill_no = h.txt_bill_no, tex1 = h.tex1, tex = h.tex, txt_lrno = h.txt_lrno, tex_lrdate = h.tex_lrdate;
    Option1 = h.Option1, out_state = h.out_state, pre_bills = h.pre_bills, Combo_bills = h.Combo_bills;
    cmd_ord = h.cmd_ord, combo_ord = h.combo_ord, txt_vno = h.txt_vno, Command9 = h.Command9,
    Label20 = h.Label20;
    for (const auto& [c, w] : h.controls()) controls_[c] = w;
}

void StockInEntryForm::build_line_panel()
{
    Frame1 = new QFrame(this);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setGeometry(0, 64, 926, 150);

    // First row: manufacturer filter, product, earlier batches, batch,
    // expiry, quantities, rate, purchase tax, discount.
    Label25 = new ClickLabel(m_.labels.at(Ctl::Combo_man), Frame1);
    Label25->setGeometry(6, 4, 30, 16);
    Combo_man = combo(Frame1, Ctl::Combo_man, 6, 20, 120);
    // A member without the filter keeps it on "ALL", out of sight.
    Label25->setVisible(m_.parts.manufacturer_filter);
    Combo_man->setVisible(m_.parts.manufacturer_filter);
    Label24 = new ClickLabel(m_.labels.at(Ctl::txt_product), Frame1);
    Label24->setGeometry(130, 4, 30, 16);
    txt_product = line_edit(Frame1, Ctl::txt_product, 130, 20, 230);
    txt_product->setProperty("Tag", "0");
    combo_mrp = combo(Frame1, Ctl::combo_mrp, 364, 20, 180);
    txt_pack = line_edit(Frame1, Ctl::txt_pack, 548, 20, 40);
    txt_pack->setReadOnly(true);
    caption(Frame1, Ctl::txt_batch, 592, 4, 80);
    txt_batch = line_edit(Frame1, Ctl::txt_batch, 592, 20, 90, 12);
    caption(Frame1, Ctl::tex_exp, 686, 4, 50);
    tex_exp = line_edit(Frame1, Ctl::tex_exp, 686, 20, 48);
    tex_exp->setInputMask("00/00;_");
    caption(Frame1, Ctl::txt_p_qty, 738, 4, 44);
    txt_p_qty = line_edit(Frame1, Ctl::txt_p_qty, 738, 20, 44, 4);
    caption(Frame1, Ctl::txt_p_fqty, 786, 4, 50);
    txt_p_fqty = line_edit(Frame1, Ctl::txt_p_fqty, 786, 20, 44, 4);
    caption(Frame1, Ctl::txt_p_rate, 834, 4, 60);
    txt_p_rate = line_edit(Frame1, Ctl::txt_p_rate, 834, 20, 86, 16);

    // Second row: taxes, MRPs, scheme, sale rate, rack, dates, note.
    caption(Frame1, Ctl::txt_p_tax, 6, 48, 50);
    txt_p_tax = line_edit(Frame1, Ctl::txt_p_tax, 6, 64, 50, 16);
    caption(Frame1, Ctl::txt_disc, 60, 48, 50);
    txt_disc = line_edit(Frame1, Ctl::txt_disc, 60, 64, 50, 16);
    caption(Frame1, Ctl::txt_mrp_in, 114, 48, 70);
    txt_mrp_in = line_edit(Frame1, Ctl::txt_mrp_in, 114, 64, 76, 16);
    caption(Frame1, Ctl::txt_tax_rate, 194, 48, 70);
    txt_tax_rate = line_edit(Frame1, Ctl::txt_tax_rate, 194, 64, 56, 16);
    caption(Frame1, Ctl::txt_mrp, 254, 48, 70);
    txt_mrp = line_edit(Frame1, Ctl::txt_mrp, 254, 64, 86, 16);
    txt_mrp->setReadOnly(true);
    txt_mrp->setFocusPolicy(Qt::NoFocus);  // out of the field order until its double-click
    opt_inclusive = new QRadioButton(m_.inclusive_caption, Frame1);
    opt_inclusive->setObjectName("opt_inclusive");
    opt_inclusive->setGeometry(344, 56, 90, 18);
    opt_inclusive->setChecked(true);
    opt_exclusive = new QRadioButton(m_.exclusive_caption, Frame1);
    opt_exclusive->setObjectName("opt_exclusive");
    opt_exclusive->setGeometry(344, 74, 90, 18);
    controls_[Ctl::opt_inclusive] = opt_inclusive;
    controls_[Ctl::opt_exclusive] = opt_exclusive;
    caption(Frame1, Ctl::txt_schm_percent, 438, 48, 60);
    txt_schm_percent = line_edit(Frame1, Ctl::txt_schm_percent, 438, 64, 50, 16);
    lbl_sch = new ClickLabel(m_.labels.at(Ctl::txt_schm_s_percent), Frame1);
    lbl_sch->setGeometry(492, 48, 60, 16);
    txt_schm_s_percent = line_edit(Frame1, Ctl::txt_schm_s_percent, 492, 64, 50);
    txt_schm_s_percent->setEnabled(false);
    caption(Frame1, Ctl::txt_s_rate1, 546, 48, 70);
    txt_s_rate1 = line_edit(Frame1, Ctl::txt_s_rate1, 546, 64, 80, 16);
    caption(Frame1, Ctl::combo_rak, 630, 48, 60);
    combo_rak = combo(Frame1, Ctl::combo_rak, 630, 64, 100);
    int x = 734;
    if (m_.parts.line_date) {
        caption(Frame1, Ctl::tex2, x, 48, 70);
        tex2 = line_edit(Frame1, Ctl::tex2, x, 64, 66);
        tex2->setInputMask("00/00/00;_");
        x += 70;
    }
    lbl_text1 = new QLabel(label_of(m_, Ctl::Text1), Frame1);
    lbl_text1->setGeometry(x, 48, 70, 16);
    Text1 = line_edit(Frame1, Ctl::Text1, x, 64, 70, 16);
    if (m_.parts.unit_rate_box)
        x += 74;
    caption(Frame1, Ctl::txt_tag1, x, 48, 60);
    txt_tag1 = line_edit(Frame1, Ctl::txt_tag1, x, 64, 916 - x, 50);

    // Third row: the two type lists, options, buttons and the message line.
    combo_inv_type = combo(Frame1, Ctl::combo_inv_type, 6, 96, 170);
    combo_inv_type->addItems(tax_type_items());
    combo_inv_type->setCurrentIndex(-1);
    combo_stock_type = combo(Frame1, Ctl::combo_stock_type, 180, 96, 170);
    combo_stock_type->addItems(stock_type_items());
    set_back(combo_inv_type, list_colour);
    set_back(combo_stock_type, list_colour);
    Check1 = new QCheckBox("Msg for variations", Frame1);
    Check1->setObjectName("Check1");
    Check1->setGeometry(354, 96, 130, 20);
    Check1->setVisible(m_.parts.variation_switch);
    controls_[Ctl::Check1] = Check1;
    if (m_.op == 3) {
        Check2 = new QCheckBox("List Previous", Frame1);
        Check2->setObjectName("Check2");
        Check2->setGeometry(354, 118, 130, 20);
        Check2->setChecked(true);
    }
    cmd_add = new QPushButton("&ADD", Frame1);
    cmd_add->setObjectName("cmd_add");
    cmd_add->setGeometry(488, 96, 70, 24);
    cmd_modify = new QPushButton("&MODIFY", Frame1);
    cmd_modify->setObjectName("cmd_modify");
    cmd_modify->setGeometry(562, 96, 70, 24);
    cmd_delete_row = new QPushButton("&DELETE", Frame1);
    cmd_delete_row->setObjectName("cmd_delete_row");
    cmd_delete_row->setGeometry(636, 96, 70, 24);
    controls_[Ctl::cmd_add] = cmd_add;
    controls_[Ctl::cmd_modify] = cmd_modify;
    controls_[Ctl::cmd_delete_row] = cmd_delete_row;
    profit = new QLabel(Frame1);
    profit->setObjectName("profit");
    profit->setGeometry(712, 96, 100, 20);
    profit_sale = new QLabel(Frame1);
    profit_sale->setObjectName("profit_sale");
    profit_sale->setGeometry(816, 96, 104, 20);
    profit->setVisible(m_.margins.shown);
    profit_sale->setVisible(m_.margins.shown);
    lbl_msg = new QLabel(Frame1);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setGeometry(488, 124, 430, 20);
    lbl_msg->setStyleSheet("color: rgb(192, 0, 0);");

    for (QLineEdit* e : {txt_p_qty, txt_p_fqty}) e->setText("0");
    for (QLineEdit* e : {txt_p_rate, txt_p_tax, txt_disc, txt_mrp_in, txt_tax_rate, txt_mrp, txt_schm_percent,
                         txt_schm_s_percent, txt_s_rate1, Text1})
        e->setText("0");
}

void StockInEntryForm::build_grids()
{
    grid_ = new ItemGridView(m_, this);
    Label11 = grid_->Label11, Label27 = grid_->Label27, Label30 = grid_->Label30, g1 = grid_->g1;
    controls_[Ctl::g1] = g1;

    summary_ = std::make_unique<ClassSummaryView>(m_, this);
    g4 = summary_->g4;

    cmd_save = new QPushButton("&SAVE", this);
    cmd_save->setObjectName("cmd_save");
    cmd_save->setGeometry(930, 194, 90, 22);
    cmd_save->setVisible(m_.parts.document);
    controls_[Ctl::cmd_save] = cmd_save;

    cmd_print = new QPushButton("&PRINT", this);
    cmd_print->setObjectName("cmd_print");
    cmd_print->setGeometry(0, 666, 100, 24);
    cmd_print->setVisible(m_.parts.document);
    if (m_.parts.barcode_labels) {
        Command3 = new QPushButton("PRINT &B.CODE", this);
        Command3->setObjectName("Command3");
        Command3->setGeometry(106, 666, 110, 24);
    }

    g = new QTableWidget(0, 9, this);
    g->setObjectName("g");
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setHorizontalHeaderLabels(
        {"PRODUCT NAME", "PACKING", "S. Qty", "F. Qty", "E. Qty", "Code", "BOX TQY", "MANUFACTURER", ""});
    const int g_widths[9] = {4000, 1500, 1000, 1000, 1000, 960, 960, 3000, 1100};
    for (int c = 0; c < 9; ++c) g->setColumnWidth(c, px(g_widths[c]));
    g->hide();

    // The product's history: over the grid's lower part (the purchase side),
    // or a list 7000 layout units wide on the grid's top left corner (the sale side).
    Picture3 = new QFrame(this);
    Picture3->setObjectName("Picture3");
    Picture3->setFrameShape(QFrame::Box);
    const bool titled = !m_.prev_purchases_title.isEmpty();
    if (m_.history == HistoryKind::purchases)
        Picture3->setGeometry(0, px(4725), 1024, 180);
    else
        Picture3->setGeometry(g1->x(), g1->y(), px(7000), 140);
    Picture3->setAutoFillBackground(true);
    if (titled) {
        auto* title = new QLabel(m_.prev_purchases_title, Picture3);
        title->setGeometry(6, 2, 600, 16);
    }
    g3 = new QTableWidget(0, 15, Picture3);
    g3->setObjectName("g3");
    const int list_top = titled ? 20 : 2;
    g3->setGeometry(2, list_top, Picture3->width() - 4, Picture3->height() - list_top - 2);
    g3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g3->setSelectionBehavior(QAbstractItemView::SelectRows);
    g3->verticalHeader()->hide();
    g3->verticalHeader()->setDefaultSectionSize(20);
    g3->setHorizontalHeaderLabels(history_headings(m_));
    const std::array<int, 15>& g3_widths = history_widths(m_);
    for (int c = 0; c < 15; ++c) {
        g3->setColumnWidth(c, px(g3_widths[c]));
        g3->setColumnHidden(c, g3_widths[c] == 0);
    }
    if (m_.parts.prev_purchases_movable) {
        Command2 = new QPushButton("Up", Picture3);
        Command2->setObjectName("Command2");
        Command2->setGeometry(900, 0, 50, 18);
        Command4 = new QPushButton("Down", Picture3);
        Command4->setObjectName("Command4");
        Command4->setGeometry(954, 0, 50, 18);
    }
    Picture3->hide();
}

void StockInEntryForm::build_panels()
{
    accounts_ = new AccountsPanels(this);
    const AccountsPanels& p = *accounts_;
    Label62 = p.Label62;
    Picture1 = p.Picture1;
    ACCOUNTS = p.ACCOUNTS;
    txt_pur_4 = p.txt_pur_4, txt_vat_4 = p.txt_vat_4, txt_pur_12 = p.txt_pur_12, txt_vat_12 = p.txt_vat_12;
    txt_pur_0 = p.txt_pur_0, txt_mrp_tot4 = p.txt_mrp_tot4, txt_pur_is = p.txt_pur_is, txt_cst = p.txt_cst;
    txt_round = p.txt_round, txt_mrp_tot12 = p.txt_mrp_tot12, txt_tot = p.txt_tot, tex_due = p.tex_due;
    combo_debit = p.combo_debit, txt_debit = p.txt_debit, combo_credit = p.combo_credit,
    txt_credit = p.txt_credit;
    chk_account = p.chk_account, txt_tag = p.txt_tag, chk1 = p.chk1, Command1 = p.Command1;
    pic_creditnotes = p.pic_creditnotes;
    txt_prtn_4 = p.txt_prtn_4, txt_vrtn_4 = p.txt_vrtn_4, txt_prtn_12 = p.txt_prtn_12,
    txt_vrtn_12 = p.txt_vrtn_12;
    txt_rtn_0 = p.txt_rtn_0, txt_mrp_rtn_tot4 = p.txt_mrp_rtn_tot4, txt_rtn_is = p.txt_rtn_is;
    txt_rtn_cst = p.txt_rtn_cst, txt_rtn_novat = p.txt_rtn_novat, txt_rtn_round = p.txt_rtn_round;
    txt_rtn_tot = p.txt_rtn_tot, txt_mrp_rtn_tot12 = p.txt_mrp_rtn_tot12, txt_note_no = p.txt_note_no;
    combo_rtn_credit = p.combo_rtn_credit, txt_rtn_credit = p.txt_rtn_credit;
    combo_rtn_debit = p.combo_rtn_debit, txt_rtn_debit = p.txt_rtn_debit;
    for (const auto& [c, w] : p.controls()) controls_[c] = w;
}

void StockInEntryForm::wire()
{
    connect(Command9, &QPushButton::clicked, this, &StockInEntryForm::Command9_Click);
    connect(combo_accounts, &QComboBox::activated, this, [this] { combo_accounts_Click(); });
    connect(cmd_ord, &QPushButton::clicked, this, &StockInEntryForm::cmd_ord_Click);
    connect(txt_product, &QLineEdit::textChanged, this, &StockInEntryForm::txt_product_Change);
    connect(Combo_man, &QComboBox::activated, this, [this] {
        if (search_on && txt_product->text().trimmed().size() >= 3)
            txt_product_Change();
    });
    connect(combo_mrp, &QComboBox::activated, this, &StockInEntryForm::combo_mrp_Click);
    connect(cmd_add, &QPushButton::clicked, this, &StockInEntryForm::cmd_add_Click);
    connect(cmd_modify, &QPushButton::clicked, this, &StockInEntryForm::cmd_modify_Click);
    connect(cmd_delete_row, &QPushButton::clicked, this, &StockInEntryForm::cmd_delete_row_Click);
    connect(Label27, &ClickLabel::clicked, this, &StockInEntryForm::Label27_Click);
    connect(Label30, &ClickLabel::clicked, this, &StockInEntryForm::Label30_Click);
    connect(lbl_sch, &ClickLabel::clicked, this,
            [this] { lbl_msg->setText("Indicates % discount on sale price."); });

    // Fields worked out from others follow a change only when the user made
    // it (textEdited, clicked), or on a member whose rules run on every
    // write, any change; filling a field from code otherwise recomputes
    // nothing but the margins and the scheme on the sale rate, as typing
    // would.
    connect(txt_s_rate1, &QLineEdit::textChanged, this, &StockInEntryForm::on_sale_rate_changed);
    if (m_.margins.shown) {
        connect(txt_p_rate, &QLineEdit::textChanged, this,
                [this] { on_margin_input_changed(MarginChange::purchase_rate); });
        connect(txt_disc, &QLineEdit::textChanged, this,
                [this] { on_margin_input_changed(MarginChange::discount); });
    }
    connect(txt_schm_percent, &QLineEdit::textChanged, this,
            [this] { txt_schm_s_percent->setText(scheme_on_sale_rate(read_line_fields())); });
    if (m_.fields.rules_on_program_writes) {
        connect(txt_mrp_in, &QLineEdit::textChanged, this, &StockInEntryForm::on_mrp_inputs_typed);
        for (QRadioButton* o : {opt_inclusive, opt_exclusive})
            connect(o, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    on_mrp_inputs_typed();
            });
        connect(txt_tax_rate, &QLineEdit::textChanged, this, &StockInEntryForm::on_vat_changed);
    } else {
        connect(txt_mrp_in, &QLineEdit::textEdited, this, &StockInEntryForm::on_mrp_inputs_typed);
        connect(opt_inclusive, &QRadioButton::clicked, this, &StockInEntryForm::on_mrp_inputs_typed);
        connect(opt_exclusive, &QRadioButton::clicked, this, &StockInEntryForm::on_mrp_inputs_typed);
        connect(txt_tax_rate, &QLineEdit::textEdited, this, &StockInEntryForm::on_vat_typed);
        // The purchase tax follows every change of the VAT class, typed or not.
        if (m_.fields.vat_sets_purchase_tax)
            connect(txt_tax_rate, &QLineEdit::textChanged, this,
                    [this] { txt_p_tax->setText(txt_tax_rate->text()); });
    }
    if (m_.fields.rate_follows == RateFollows::mrp_for_tax)
        connect(txt_mrp, &QLineEdit::textChanged, this, &StockInEntryForm::on_mrp_for_tax_changed);
    connect(Text1, &QLineEdit::textEdited, this, &StockInEntryForm::on_text1_typed);
    // The accounting and due dates follow the bill date until typed over.
    if (m_.header.bill_date_drives_dates)
        connect(tex1, &QLineEdit::textChanged, this, [this] {
            tex->setText(tex1->displayText());
            if (tex_due)
                tex_due->setText(tex1->displayText());
        });
    connect(pre_bills, &QPushButton::clicked, this, &StockInEntryForm::pre_bills_Click);
    connect(cmd_save, &QPushButton::clicked, this, &StockInEntryForm::cmd_save_Click);
    connect(cmd_print, &QPushButton::clicked, this, &StockInEntryForm::cmd_print_Click);
    if (Command3)
        connect(Command3, &QPushButton::clicked, this, &StockInEntryForm::Command3_Click);
    if (accounts_)
        connect(Command1, &QPushButton::clicked, this, &StockInEntryForm::Command1_Click);

    connect(grid_, &ItemGridView::row_moved, this, [this](int row) {
        take_up_line(row);
        show_previous_purchases();
    });
    connect(g1, &QTableWidget::cellClicked, this, [this] { txt_product->clear(); });
    connect(g, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prev_row, int prev_col) {
        for (auto [r, c, bold] : {std::tuple{prev_row, prev_col, false}, std::tuple{row, col, true}})
            if (QTableWidgetItem* it = g->item(r, c)) {
                QFont f = it->font();
                f.setBold(bold);
                it->setFont(f);
            }
    });
    if (Command2) {
        connect(Command2, &QPushButton::clicked, this, [this] { Picture3->move(Picture3->x(), 0); });
        connect(Command4, &QPushButton::clicked, this, [this] { Picture3->move(Picture3->x(), px(4725)); });
    }

    // Access keys of the labels "&3", "&4" and the supplier's "( &5 )",
    // where the member shows their boxes.
    std::vector<std::pair<QKeySequence, QWidget*>> access = {
        {QKeySequence(Qt::ALT | Qt::Key_4), txt_product}};
    if (m_.parts.manufacturer_filter)
        access.emplace_back(QKeySequence(Qt::ALT | Qt::Key_3), Combo_man);
    if (m_.party == PartyKind::supplier)
        access.emplace_back(QKeySequence(Qt::ALT | Qt::Key_5), combo_accounts);
    for (const auto& [keys, target] : access) {
        auto* sc = new QShortcut(keys, this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        QWidget* t = target;
        connect(sc, &QShortcut::activated, this, [t] {
            t->setEnabled(true);
            t->setFocus();
        });
    }
    connect(Label25, &ClickLabel::clicked, this,
            [this] { Combo_man->setEnabled(true), Combo_man->setFocus(); });
    connect(Label24, &ClickLabel::clicked, this,
            [this] { txt_product->setEnabled(true), txt_product->setFocus(); });
    if (m_.party == PartyKind::supplier)
        connect(lbl_supplier, &ClickLabel::clicked, this,
                [this] { combo_accounts->setEnabled(true), combo_accounts->setFocus(); });
}

// ---------------------------------------------------------------- opening

void StockInEntryForm::Form_Load()
{
    if (state_.opt_lock_ptax == 1) {
        txt_p_tax->setEnabled(false);
        txt_p_tax->setText("0");
    }
    grid_->hold_row_fill = false;
    if (accounts_)
        accounts_->set_captions(state_.vat_scheme);
    pre_bills->setEnabled(can_reopen());
    const bool unit_rate = m_.parts.unit_rate_box && state_.cust_opt_rec.unit_rate != 0;
    Text1->setVisible(unit_rate);
    lbl_text1->setVisible(unit_rate);
    if (m_.fields.uses_cr_disc && state_.opt_cr_disc > Money{})
        txt_disc->setText(fixed(state_.opt_cr_disc, 2));
    if (m_.fields.type_lists_fixed)
        combo_inv_type->setCurrentIndex(0);
    // The opening stock's rate is typed only where opt_kle_gkk says so;
    // elsewhere it follows the unit sale rate.
    if (m_.fields.rate_follows == RateFollows::sale_rate)
        txt_p_rate->setReadOnly(state_.opt_kle_gkk != 1);
    if (m_.parts.accounts_panel) {
        combo_rtn_credit->clear();
        combo_rtn_debit->clear();
    }
    Combo_bills->clear();
    Command9_Click();
    combo_stock_type->setCurrentIndex(0);

    summary_->set_captions(state_.vat_scheme);

    const QString today = fmt_short_date(QDate::currentDate());
    for (QLineEdit* e : {tex1, tex, tex2, tex_lrdate, tex_due})
        if (e)
            e->setText(today);

    const bool order_mode = m_.parts.orders && state_.opt_kle_gkk == 1;
    const bool orders_shown = m_.parts.orders && (order_mode || m_.parts.order_button_always);
    cmd_ord->setVisible(orders_shown);
    combo_ord->setVisible(orders_shown);
    if (order_mode)
        Frame1->setEnabled(false);

    if (!m_.drafts.reloaded || !has_drafts(state_.conn, state_.cur_user_id, m_.op))
        return;
    draft_op = m_.op;
    load_unsaved_lines();
    state_.ask(m_.drafts_found, mb_ok);
}

bool StockInEntryForm::can_reopen() const
{
    return m_.parts.document && (state_.is_super_user() || rights_(m_.modify_switch));
}

void StockInEntryForm::load_unsaved_lines()
{
    const std::vector<StoredLine> rows =
        stock_in::load_unsaved_lines(state_.conn, m_, state_.cur_user_id, draft_op);
    if (rows.empty())
        return;
    const StoredLine& first = rows.front();
    // The entry's identity comes from its rows whatever the supplier list
    // holds: its voucher number (SAVE keeps it, and never takes a second
    // one for the same purchase), number, dates and location. Under a fixed
    // party only rows that carry it are a saved entry's; the drafts of a new
    // one (and a sale bill's returns) leave the header as it opened.
    entry_supcode_ = first.supcode;
    int at = -1;
    if (m_.party == PartyKind::supplier) {
        at = combo_accounts->findData(QVariant::fromValue<qlonglong>(first.supcode));
        if (at >= 0) {
            combo_accounts->setCurrentIndex(at);
            combo_accounts_Click();
        } else {
            // A supplier the list cannot show: the user chooses one before SAVE.
            combo_accounts->setCurrentIndex(-1);
            lbl_msg->setText("SELECT ACCOUNT.");
        }
    }
    if (m_.party != PartyKind::fixed || first.supcode == m_.party_code) {
        txt_vno->setText(QString::number(first.vno));
        txt_bill_no->setText(first.bill_no);
        editing_saved = first.vno > 0;
        // A saved note comes back under its own customer.
        if (txt_cust && editing_saved)
            txt_cust->setEditText(first.cust_name);
    }
    // The bill date first: it carries the accounting and due dates along,
    // and the accounting date is then set to the lines' own.
    if (m_.parts.bill_date) {
        set_date_text(tex1, first.bill_date);
        set_date_text(tex, first.vdate);
    } else if (QLineEdit* date_box = box(m_.bill_date_box)) {
        set_date_text(date_box, first.bill_date);
    }
    if (m_.parts.transport_fields)
        (first.out_state == 1 ? out_state : Option1)->setChecked(true);
    for (const StoredLine& s : rows) lines_.append(row_for_draft_line(m_, s));
    render_g1();
    // Lines on the screen: no saved entry may be opened over them.
    pre_bills->setEnabled(false);
    if (m_.parts.orders && state_.opt_kle_gkk == 1 && at >= 0)
        combo_accounts->setEnabled(false);
    Frame1->setEnabled(true);
    // A saved purchase opened again and left unsaved brings its panels back.
    if (m_.parts.accounts_panel) {
        load_bill_accounts();
        recompute_panel_total();
        recompute_returns_total();
    }
    refresh_class_totals();
}

void StockInEntryForm::Command9_Click()
{
    const bool shown = isVisible();
    const long supplier = shown ? header_->supplier() : 0;
    const long man = shown && Combo_man->currentIndex() >= 0 ? Combo_man->currentData().toLongLong() : 0;
    const QString missing_title = "TARVO : MISSING DATA INFORMATION";

    // Only a supplier party is chosen from a list; a fixed one never changes.
    if (m_.party == PartyKind::supplier) {
        const std::vector<ListEntry> suppliers = list_suppliers(state_.conn);
        if (suppliers.empty()) {
            state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.",
                       mb_ok + mb_critical, missing_title);
            return;
        }
        header_->fill_suppliers(suppliers);
    }

    // The additions and deductions of both panels post to the user's income
    // and expense accounts.
    std::vector<std::pair<QComboBox*, long>> panel_choices;
    if (m_.parts.accounts_panel) {
        for (QComboBox* c : {combo_credit, combo_debit, combo_rtn_credit, combo_rtn_debit})
            panel_choices.emplace_back(c,
                                       shown && c->currentIndex() >= 0 ? c->currentData().toLongLong() : 0);
        const std::vector<ListEntry> accounts = list_panel_accounts(state_.conn);
        if (accounts.empty()) {
            state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE INVOICE.", mb_ok + mb_critical,
                       missing_title);
        } else {
            for (auto& [c, code] : panel_choices) {
                c->clear();
                for (const ListEntry& e : accounts)
                    c->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
                c->setCurrentIndex(-1);
            }
        }
    }

    const std::vector<ListEntry> mans = list_manufacturers(state_.conn);
    if (mans.empty()) {
        state_.ask("NO MANUFACTURERS  FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.", mb_ok + mb_critical,
                   missing_title);
    } else {
        Combo_man->clear();
        Combo_man->addItem("ALL", QVariant::fromValue<qlonglong>(0));
        for (const ListEntry& e : mans) Combo_man->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    }

    const std::vector<ListEntry> racks = list_racks(state_.conn);
    if (racks.empty()) {
        state_.ask("NO RACK IDS FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.", mb_ok + mb_critical,
                   missing_title);
        return;
    }
    combo_rak->clear();
    for (const ListEntry& e : racks) combo_rak->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    combo_rak->setCurrentIndex(0);
    Combo_man->setCurrentIndex(Combo_man->count() > 0 ? 0 : -1);

    if (m_.party == PartyKind::supplier && combo_accounts->isVisible() && supplier > 0) {
        const int at = combo_accounts->findData(QVariant::fromValue<qlonglong>(supplier));
        if (at >= 0) {
            combo_accounts->setCurrentIndex(at);
            combo_accounts_Click();
        }
        g->hide();
    }
    if (Combo_man->isVisible() && man > 0) {
        const int at = Combo_man->findData(QVariant::fromValue<qlonglong>(man));
        if (at >= 0)
            Combo_man->setCurrentIndex(at);
    }
    for (const auto& [c, code] : panel_choices)
        if (c->isVisible() && code > 0)
            choose_by_data(c, code, false);
}

void StockInEntryForm::combo_accounts_Click()
{
    lbl_msg->clear();
    if (!editing_saved)
        Combo_bills->clear();
    if (!m_.header.supplier_sets_disc)
        return;
    if (combo_accounts->currentIndex() < 0) {
        txt_disc->clear();
        return;
    }
    const std::optional<Money> disc =
        supplier_discount(state_.conn, combo_accounts->currentData().toLongLong());
    txt_disc->setText(disc ? fixed(*disc, 2) : QString());
}

void StockInEntryForm::cmd_ord_Click()
{
    combo_ord->clear();
    if (combo_accounts->currentIndex() < 0) {
        combo_accounts->setFocus();
        return;
    }
    const std::vector<int> orders = pending_orders(state_.conn, combo_accounts->currentData().toLongLong());
    for (int o : orders) combo_ord->addItem(QString::number(o));
    Frame1->setEnabled(!orders.empty());
    if (orders.empty()) {
        state_.ask("No orders found", mb_ok + mb_information, "Tarvo");
        return;
    }
    // The order is chosen next, with the keys as with the mouse.
    if (isAncestorOf(QApplication::focusWidget()))
        combo_ord->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------- reading and writing fields

void StockInEntryForm::set_product_tag(long mcode)
{
    txt_product->setProperty("Tag", QString::number(mcode));
}

long StockInEntryForm::product_tag() const
{
    return static_cast<long>(val(txt_product->property("Tag").toString()).units() / Money::scale);
}

LineFields StockInEntryForm::read_line_fields() const
{
    LineFields f;
    f.product = txt_product->text();
    f.mcode = product_tag();
    f.pack = txt_pack->text();
    f.batch = txt_batch->text();
    f.expiry = tex_exp->displayText();
    f.qty = txt_p_qty->text();
    f.fqty = txt_p_fqty->text();
    f.p_rate = txt_p_rate->text();
    f.p_tax = txt_p_tax->text();
    f.disc = txt_disc->text();
    f.mrp_in = txt_mrp_in->text();
    f.tax_rate = txt_tax_rate->text();
    f.mrp = txt_mrp->text();
    f.inclusive = opt_inclusive->isChecked();
    f.schm_percent = txt_schm_percent->text();
    f.schm_s_percent = txt_schm_s_percent->text();
    f.s_rate1 = txt_s_rate1->text();
    f.text1 = Text1->text();
    f.tax_type_index = combo_inv_type->currentIndex();
    f.stock_type_index = combo_stock_type->currentIndex();
    if (combo_rak->currentIndex() >= 0)
        f.rack_code = combo_rak->currentData().toLongLong();
    if (tex2)
        f.line_date = tex2->displayText();
    if (txt_tag)
        f.note = txt_tag->text();
    if (chk1)
        f.checked = chk1->isChecked();
    f.profit = profit->text();
    f.profit_sale = profit_sale->text();
    return f;
}

HeaderFields StockInEntryForm::read_header_fields() const
{
    HeaderFields h;
    h.supplier_chosen = combo_accounts->currentIndex() >= 0;
    if (QLineEdit* date_box = box(m_.bill_date_box))
        h.bill_date = date_box->displayText();
    h.input_date = tex->displayText();
    if (tex2)
        h.line_date = tex2->displayText();
    return h;
}

EntryHeader StockInEntryForm::read_entry_header() const
{
    EntryHeader h;
    h.supcode = header_->supplier();
    h.bill_no = txt_bill_no->text();
    if (QLineEdit* date_box = box(m_.bill_date_box))
        h.bill_date = parse_short_date(date_box->displayText());
    h.input_date = parse_short_date(tex->displayText());
    h.vno = header_->vno();
    // Lines are entered against an order only in order mode ("Pending
    // Orders" stands on the delivery note in every mode).
    if (m_.parts.orders && state_.opt_kle_gkk == 1)
        h.ord_no = static_cast<int>(val(combo_ord->currentText()).units() / Money::scale);
    h.outside_state = out_state && out_state->isChecked();
    return h;
}

void StockInEntryForm::set_text(Ctl c, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(control(c)))
        e->setText(text);
}

void StockInEntryForm::apply(const FieldUpdates& u)
{
    if (u.product_tag)
        set_product_tag(*u.product_tag);
    for (const auto& [c, text] : u.texts) set_text(c, text);
    if (u.inclusive)
        (*u.inclusive ? opt_inclusive : opt_exclusive)->setChecked(true);
    if (u.tax_type_index)
        combo_inv_type->setCurrentIndex(std::clamp(*u.tax_type_index, -1, int(combo_inv_type->count()) - 1));
    if (u.stock_type_index)
        combo_stock_type->setCurrentIndex(
            std::clamp(*u.stock_type_index, -1, int(combo_stock_type->count()) - 1));
    if (u.rack_first_if_missing && combo_rak->count() > 0)
        combo_rak->setCurrentIndex(0);
    if (u.rack_code)
        choose_by_data(combo_rak, *u.rack_code, u.rack_last_if_missing);
    if (u.rack_none)
        combo_rak->setCurrentIndex(-1);
    if (u.checked && chk1)
        chk1->setChecked(*u.checked);
    if (u.clear_batches)
        combo_mrp->clear();
    if (u.hide_prev_purchases) {
        g3->hide();
        Picture3->hide();
    }
}

void StockInEntryForm::choose_by_data(QComboBox* c, long code, bool last_if_missing)
{
    const int at = c->findData(QVariant::fromValue<qlonglong>(code));
    if (at >= 0)
        c->setCurrentIndex(at);
    else if (last_if_missing && c->count() > 0)
        c->setCurrentIndex(c->count() - 1);
}

void StockInEntryForm::show_check(const LineCheck& c)
{
    if (c.boxed)
        state_.ask(c.message, mb_ok);
    else
        lbl_msg->setText(c.message);
    set_text(c.mark, "?");
    focus_control(c.focus);
}

bool StockInEntryForm::ask_variations(const LineFields& f, bool for_modify)
{
    // Only a list of the line's own product's purchases is a fair comparison.
    // Without the "Msg for variations" switch the questions are always asked.
    if ((m_.parts.variation_switch && !Check1->isChecked()) || g3->rowCount() < 1 || g3_mcode_ != f.mcode)
        return true;
    auto first_row = [this](int col) { return g3->item(0, col) ? g3->item(0, col)->text() : QString(); };
    EarlierPurchaseFigures earlier;
    earlier.p_pro = first_row(0);
    earlier.s_pro = first_row(1);
    earlier.vat = first_row(history_vat_column(m_));
    for (const Question& q : variation_questions(m_, f, earlier, for_modify)) {
        if (state_.ask(q.prompt, q.style, q.title) == ans_no) {
            if (QWidget* w = control(q.focus_on_no))
                w->setFocus();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- product search

void StockInEntryForm::txt_product_Change()
{
    if (!search_on)
        return;
    if (txt_product->text().trimmed().size() < 3) {
        g->hide();
        g3->hide();
        Picture3->hide();
        combo_mrp->clear();
        set_product_tag(0);
        txt_pack->clear();
        return;
    }
    list_matching_products();
    const QRect field(txt_product->mapTo(this, QPoint(0, 0)), txt_product->size());
    const int left = m_.search_anchor == SearchAnchor::field_left ? field.left() : field.right();
    g->setGeometry(left, field.bottom() + 1, width() - left, px(7000));
    g->raise();
}

void StockInEntryForm::list_matching_products()
{
    // Refilled on every keystroke: the rows' cells are reused, not rebuilt.
    g->setUpdatesEnabled(false);
    const long man = Combo_man->currentIndex() >= 1 ? Combo_man->currentData().toLongLong() : 0;
    const std::vector<ProductMatch> found =
        stock_in::list_matching_products(state_.conn, txt_product->text(), man);
    g->setRowCount(int(found.size()));
    for (int r = 0; r < int(found.size()); ++r) {
        const ProductMatch& p = found[r];
        set_cell(g, r, 0, p.name);
        set_cell(g, r, 1, p.packing);
        set_cell(g, r, 2, p.stock);
        set_cell(g, r, 5, QString::number(p.mcode));
        set_cell(g, r, 6, p.box);
        set_cell(g, r, 7, p.manufacturer);
        g->item(r, 0)->setBackground(p.stock.isEmpty() ? QBrush(no_stock_colour) : QBrush());
    }
    if (!found.empty()) {
        g->setCurrentCell(0, 0);
        g->show();
    }
    g->setUpdatesEnabled(true);
}

void StockInEntryForm::take_highlighted_product()
{
    const int row = g->currentRow();
    if (!g->isVisible() || row < 0 || row >= g->rowCount()) {
        focus_next(txt_product, true);
        return;
    }
    const QString name = g->item(row, 0)->text();
    const QString packing = g->item(row, 1)->text();
    const long mcode = g->item(row, 5)->text().toLong();

    if (const std::optional<long> rack = product_rack(state_.conn, mcode))
        choose_by_data(combo_rak, *rack, false);
    combo_mrp->clear();
    g3->setRowCount(0);
    const std::vector<BatchEntry> batches = earlier_batches(state_.conn, m_, mcode);
    g->hide();
    search_on = false;
    for (const BatchEntry& b : batches) combo_mrp->addItem(b.text, QVariant::fromValue<qlonglong>(b.code));
    combo_mrp->setCurrentIndex(-1);
    set_product_tag(mcode);
    txt_product->setText(name);
    txt_pack->setText(packing);
    // A product never taken in has nothing to choose from: on to its batch.
    if (batches.empty() && m_.choice.no_batches_skips_to_batch) {
        g3->hide();
        Picture3->hide();
        g3_mcode_ = 0;
        txt_batch->setFocus();
        return;
    }
    if (!batches.empty())
        show_history(mcode);
    g3_mcode_ = mcode;
    g3->show();
    Picture3->show();
    Picture3->raise();
    combo_mrp->setFocus();
}

// Fills g3 with the product's history; a product without any keeps the list
// as it was on the purchase side and shows it empty on the sale side.
void StockInEntryForm::show_history(long mcode)
{
    const std::vector<HistoryCells> rows = product_history(state_.conn, m_, mcode);
    if (rows.empty() && m_.history == HistoryKind::purchases)
        return;
    g3->setUpdatesEnabled(false);
    g3->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 15; ++c) set_cell(g3, r, c, rows[r][c]);
    g3->setUpdatesEnabled(true);
    g3_mcode_ = mcode;
}

void StockInEntryForm::show_previous_purchases()
{
    const long mcode = product_tag();
    if (mcode < 1)
        return;
    show_history(mcode);
    g3->show();
    Picture3->show();
    Picture3->raise();
}

void StockInEntryForm::combo_mrp_Click(int index)
{
    if (index < 0 || index >= combo_mrp->count())
        return;
    // A batch deleted meanwhile on another workstation leaves the fields as they are.
    const std::optional<EarlierBatch> b =
        read_earlier_batch(state_.conn, combo_mrp->itemData(index).toLongLong());
    if (!b)
        return;
    apply(fill_from_earlier_batch(m_, *b));
    if (m_.history == HistoryKind::purchases && index < g3->rowCount()) {
        g3->setCurrentCell(index, 0);
        g3->selectRow(index);
    }
}

void StockInEntryForm::g3_MouseUp(int row)
{
    if (row < 0 || row >= combo_mrp->count())
        return;
    combo_mrp->setCurrentIndex(row);
    combo_mrp_Click(row);
    txt_batch->setFocus();
}

// ---------------------------------------------------------------- typing

void StockInEntryForm::on_sale_rate_changed()
{
    const LineFields f = read_line_fields();
    if (m_.margins.shown) {
        const Margins mg = compute_margins(m_, MarginChange::sale_rate, f);
        if (mg.profit)
            fit_text(profit, *mg.profit);
        fit_text(profit_sale, mg.profit_sale);
    }
    if (m_.parts.unit_rate_box && !in_text1_edit_)
        Text1->setText(text1_from_sale_rate(f));
    // The opening stock's rate follows the unit sale rate unless it is typed.
    if (m_.fields.rate_follows == RateFollows::sale_rate && state_.opt_kle_gkk != 1)
        txt_p_rate->setText(txt_s_rate1->text());
    txt_schm_s_percent->setText(scheme_on_sale_rate(read_line_fields()));
}

void StockInEntryForm::on_margin_input_changed(MarginChange change)
{
    const Margins mg = compute_margins(m_, change, read_line_fields());
    if (mg.profit)
        fit_text(profit, *mg.profit);
    fit_text(profit_sale, mg.profit_sale);
}

void StockInEntryForm::on_mrp_inputs_typed()
{
    const bool lock = state_.opt_lock_ptax == 1 && m_.fields.ptax_lock_on_mrp_change;
    apply(derive_mrp_for_tax(m_, state_.vat_scheme, lock, read_line_fields()));
}

void StockInEntryForm::on_vat_typed()
{
    if (const std::optional<int> t =
            tax_type_after_vat_change(m_, txt_tax_rate->text(), saved_tax_type_index))
        combo_inv_type->setCurrentIndex(std::clamp(*t, -1, int(combo_inv_type->count()) - 1));
    apply(derive_mrp_for_tax(m_, state_.vat_scheme, state_.opt_lock_ptax == 1, read_line_fields()));
}

// A member whose rules run on every write: the purchase tax takes the VAT
// class first, then the MRP for tax follows at the new class.
void StockInEntryForm::on_vat_changed()
{
    if (m_.fields.vat_sets_purchase_tax)
        txt_p_tax->setText(txt_tax_rate->text());
    apply(derive_mrp_for_tax(m_, state_.vat_scheme, state_.opt_lock_ptax == 1, read_line_fields()));
}

// The credit note's rate is the MRP for tax per unit; without a pack it stays.
void StockInEntryForm::on_mrp_for_tax_changed()
{
    const Money pack = val(txt_pack->text());
    if (pack <= Money{})
        return;
    txt_p_rate->setText((Fraction::of_money(val(txt_mrp->text())) / Fraction::of_money(pack)).fixed(4));
}

void StockInEntryForm::on_text1_typed()
{
    if (const std::optional<QString> rate = sale_rate_from_text1(read_line_fields())) {
        in_text1_edit_ = true;
        txt_s_rate1->setText(*rate);
        in_text1_edit_ = false;
    }
}

// ---------------------------------------------------------------- ADD, MODIFY, DELETE

void StockInEntryForm::cmd_add_Click()
{
    const LineFields f = read_line_fields();
    const LineCheck check = check_before_add(m_, read_header_fields(), f);
    if (!check.ok) {
        show_check(check);
        return;
    }
    if (!ask_variations(f, false))
        return;

    const EntryHeader h = read_entry_header();
    const WriteOutcome out =
        add_stock_line(state_.conn, m_, h, stock_line_from_fields(f, purchase_rate_places(m_)),
                       state_.cur_user_id, state_.opt_kle_gkk == 1);
    // The lines of one entry keep one supplier.
    if (out.attempted && m_.party == PartyKind::supplier)
        combo_accounts->setEnabled(false);
    if (!out.ok) {
        state_.ask(out.prompt, out.style, out.title);
        if (QWidget* w = control(out.focus))
            w->setFocus();
        return;
    }
    lines_.append(row_for_added_line(m_, f, h, out.code, out.a_sqty));
    read_versions_[out.code] = out.version;
    render_g1_row(lines_.count() - 1);
    apply(clear_line_fields(m_, keeps_disc()));
    taken_up_code_ = 0;  // the fields no longer hold a line of the grid
    refresh_class_totals();
    move_action_button(Ctl::cmd_add);
    txt_product->setFocus();
}

void StockInEntryForm::cmd_modify_Click()
{
    if (lines_.empty())
        return;
    // The line changed is the one taken up into the fields, wherever the
    // grid's current row has gone since (F8, sorting, a click).
    const int row = row_of_code(taken_up_code_);
    if (row < 0) {
        lbl_msg->setText("NO LINE TAKEN UP TO MODIFY.");
        return;
    }
    const LineFields f = read_line_fields();
    const HeaderFields hf = read_header_fields();
    LineCheck check = check_before_modify(m_, hf, f);
    if (!check.ok) {
        show_check(check);
        return;
    }
    if (!ask_variations(f, true))
        return;
    check = validate_line_fields(f, m_.inclusive_mrp_focus);
    if (!check.ok) {
        show_check(check);
        return;
    }
    const EntryHeader h = read_entry_header();
    // Lines nobody holds (a member without drafts) are written only over
    // what the screen read.
    const QString read_version = m_.drafts.marked ? QString() : read_versions_[taken_up_code_];
    const WriteOutcome out =
        modify_stock_line(state_.conn, m_, h, stock_line_from_fields(f, purchase_rate_places(m_)),
                          taken_up_code_, state_.cur_user_id, state_.opt_kle_gkk == 1, read_version);
    if (!out.ok) {
        state_.ask(out.prompt, out.style, out.title);
        if (out.not_held) {
            drop_line_not_held(row);
            return;
        }
        if (out.changed_elsewhere) {
            read_line_again(row);
            return;
        }
        if (QWidget* w = control(out.focus))
            w->setFocus();
        return;
    }
    rewrite_modified_row(m_, lines_.row(row), f, ModifiedLine{out.a_sqty, out.product_name, out.ord_no});
    read_versions_[taken_up_code_] = out.version;
    render_g1_row(row);
    apply(clear_line_fields(m_, keeps_disc()));
    taken_up_code_ = 0;
    refresh_class_totals();
    move_action_button(Ctl::cmd_add);
    txt_product->setFocus();
}

void StockInEntryForm::cmd_delete_row_Click()
{
    if (lines_.count() == 1 && editing_saved) {
        state_.ask("LAST ROW IN MODIFICATION CANNOT BE DELETED.", mb_ok);
        return;
    }
    if (lines_.empty())
        return;
    const int row = lines_.count() == 1 ? 0 : g1->currentRow();
    if (row < 0 || row >= lines_.count())
        return;
    const long code = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    switch (delete_stock_line(state_.conn, m_, code, state_.cur_user_id)) {
        case DeleteResult::deleted:
        case DeleteResult::vanished:  // deleted elsewhere meanwhile: the grid follows the data file
            if (code == taken_up_code_)
                taken_up_code_ = 0;
            lines_.remove(row);
            render_g1();
            refresh_class_totals();
            break;
        case DeleteResult::sold:
            state_.ask("ROW CANNOT BE DELETED AS PRODUCT FROM THIS ENTRY IS SOLD.", mb_ok + mb_critical,
                       "TARVO : INVALID OPERATION");
            break;
        case DeleteResult::failed:
            state_.ask("DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_ok + mb_critical, "TARVO ");
            break;
        case DeleteResult::not_held:
            state_.ask("THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.", mb_ok + mb_critical,
                       "TARVO ");
            drop_line_not_held(row);
            break;
    }
}

void StockInEntryForm::read_line_again(int row)
{
    if (row < 0 || row >= lines_.count())
        return;
    const long code = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    const std::optional<StoredLine> now = read_stored_line(state_.conn, m_, code);
    if (!now) {
        drop_line_not_held(row);
        return;
    }
    lines_.row(row) = row_for_saved_line(m_, *now);
    read_versions_[code] = now->version;
    if (code == taken_up_code_) {
        taken_up_code_ = 0;
        apply(clear_line_fields(m_, keeps_disc()));
        move_action_button(Ctl::cmd_add);
    }
    render_g1();
    refresh_class_totals();
}

void StockInEntryForm::drop_line_not_held(int row)
{
    // The row belongs to a document saved elsewhere now (a bill's SAVE
    // numbered the return): the grid keeps only what the user still holds.
    if (row < 0 || row >= lines_.count())
        return;
    const long code = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    if (code == taken_up_code_) {
        taken_up_code_ = 0;
        apply(clear_line_fields(m_, keeps_disc()));
        move_action_button(Ctl::cmd_add);
    }
    lines_.remove(row);
    render_g1();
    refresh_class_totals();
}

// The credit-note discount of the options stays from line to line; without
// it the credit note's discount goes with the line. Other members keep theirs.
bool StockInEntryForm::keeps_disc() const
{
    return !m_.fields.uses_cr_disc || !state_.opt_cr_disc.is_zero();
}

void StockInEntryForm::take_up_line(int row)
{
    if (row < 0 || row >= lines_.count())
        return;
    search_on = false;
    apply(stock_in::take_up_line(m_, lines_.row(row)));
    taken_up_code_ = static_cast<long>(val(lines_.row(row)[col_inv_code]).units() / Money::scale);
    move_action_button(Ctl::cmd_modify);
}

int StockInEntryForm::row_of_code(long code) const
{
    if (code <= 0)
        return -1;
    const QString key = QString::number(code);
    for (int r = 0; r < lines_.count(); ++r)
        if (lines_.row(r)[col_inv_code] == key)
            return r;
    return -1;
}

// ---------------------------------------------------------------- grids

void StockInEntryForm::render_g1_row(int r)
{
    grid_->show_line(lines_, r);
}

void StockInEntryForm::render_g1()
{
    grid_->show_lines(lines_);
}

void StockInEntryForm::refresh_class_totals()
{
    summary_->show(stock_in::refresh_class_totals(lines_, state_.vat_scheme, m_));
}

void StockInEntryForm::Label11_Click()
{
    grid_->toggle_columns();
}

void StockInEntryForm::Label27_Click()
{
    lines_.sort_on_product();
    render_g1();
}

void StockInEntryForm::Label30_Click()
{
    lines_.sort_as_fed();
    render_g1();
}

void StockInEntryForm::go_to_grid()
{
    if (!lines_.empty())
        grid_->go_to_line(lines_.count());
}

// ---------------------------------------------------------------- keys and focus

void StockInEntryForm::on_focus_in(QWidget* w, Qt::FocusReason reason)
{
    if (w == txt_product) {
        search_on = true;
        txt_product->selectAll();
        set_back(txt_product, focus_colour);
        if (m_.choice.lists_purchases_on_focus) {
            grid_->hold_row_fill = true;
            show_previous_purchases();
        }
        return;
    }
    if (w == g1) {
        grid_->hold_row_fill = false;
        return;
    }
    if (w == txt_tax_rate) {
        lbl_msg->setText("HIT ' + ' KEY ON NUM PAD TO CHANGE VAT % FOR SALE");
        saved_tax_type_index = combo_inv_type->currentIndex();
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->selectAll();
        // A click places the cursor after the focus arrives; select once it has.
        if (reason == Qt::MouseFocusReason)
            QMetaObject::invokeMethod(e, &QLineEdit::selectAll, Qt::QueuedConnection);
        set_back(e, focus_colour);
    } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        set_back(w, focus_colour);
    }
}

void StockInEntryForm::on_focus_out(QWidget* w)
{
    if (accounts_ && accounts_->contains(w)) {
        accounts_->left(w);
        return;
    }
    if (w == combo_inv_type || w == combo_stock_type) {
        set_back(w, list_colour);
        return;
    }
    if (w == txt_tax_rate)
        lbl_msg->clear();
    if (w == txt_p_rate)
        txt_p_rate->setText(fixed(val(txt_p_rate->text()), purchase_rate_places(m_)));
    if (w == txt_p_tax)
        txt_p_tax->setText(fixed(val(txt_p_tax->text()), 2));
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w))
        set_back(w, plain_colour);
}

bool StockInEntryForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::KeyPress:
            return key_pressed(w, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            on_focus_in(w, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut: {
            on_focus_out(w);
            // A box left with the mouse is checked once the click is done (a
            // click on SAVE checks it first); keyboard moves are checked
            // before they move.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                pending_validation_ = w;
                QMetaObject::invokeMethod(
                    this,
                    [this, w] {
                        if (pending_validation_ != w)
                            return;
                        pending_validation_ = nullptr;
                        validate_leaving(w);
                    },
                    Qt::QueuedConnection);
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (w == txt_mrp && m_.fields.mrp_key_from_purchase_tax) {
                mrp_unlocked_ = true;
                txt_mrp->setReadOnly(false);
                txt_mrp->setFocusPolicy(Qt::StrongFocus);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == g3->viewport()) {
                const int row = g3->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
                if (row >= 0)
                    g3_MouseUp(row);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void StockInEntryForm::closeEvent(QCloseEvent* event)
{
    // Every line is already in the data file as the user's draft; closing
    // would only hide it until the next opening. A member without a refusal
    // lets them wait there (the credit note) or has none (opening stock).
    if (!lines_.empty() && !m_.close_refusal.isEmpty()) {
        state_.ask(m_.close_refusal, mb_ok);
        event->ignore();
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------- header checks

bool StockInEntryForm::duplicate_bill_test()
{
    if (!m_.header.tests_duplicate_bill || combo_accounts->currentIndex() < 0)
        return true;
    if (!bill_number_used(state_.conn, m_, combo_accounts->currentData().toLongLong(), txt_bill_no->text()))
        return true;
    return state_.ask("DUPLICATE BILL NO FOUND. PROCEED.", mb_yes_no + mb_default2, "TARVO WARING") ==
           ans_yes;
}

bool StockInEntryForm::refuse_leaving(const LineCheck& c, QWidget* w)
{
    if (!c.message.isNull())
        lbl_msg->setText(c.message);
    if (c.focus != Ctl::none && control(c.focus) != w) {
        focus_control(c.focus);
        return false;
    }
    if (accounts_ && accounts_->in_returns(w))
        accounts_->show_returns();
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    return false;
}

// What a box asks before the focus may leave it; a refusal keeps the focus
// there (or sends it to the field that is missing) with the reason on the
// message line.
bool StockInEntryForm::validate_leaving(QWidget* w)
{
    if (!w)
        return true;
    if (w == txt_bill_no) {
        // The duplicate warning only asks; No keeps the focus and says nothing more.
        return duplicate_bill_test() || refuse_leaving(LineCheck::fail(QString(), Ctl::none), w);
    }
    // The opening stock's expiry month is a month before the focus leaves it.
    if (w == tex_exp && m_.fields.checks_expiry_month_on_leave) {
        const int month = tex_exp->displayText().left(2).toInt();
        if (month < 1 || month > 12) {
            tex_exp->setFocus();
            tex_exp->selectAll();
            return false;
        }
        return true;
    }
    // A credit note's date is checked by its SAVE.
    if (w == tex1 || (w == tex && m_.parts.bill_date) || w == tex_due) {
        const QDate d = parse_short_date(static_cast<QLineEdit*>(w)->displayText());
        const bool ok = w == tex ? in_period(d, state_.fin_yr_start, state_.fin_yr_end) : d.isValid();
        return ok || refuse_leaving(LineCheck::fail("INVALID DATE", Ctl::none), w);
    }
    if (!accounts_ || !accounts_->contains(w))
        return true;
    for (Ctl c : checked_panel_boxes()) {
        if (control(c) != w)
            continue;
        const LineCheck check = accounts_->check(c);
        return check.ok || refuse_leaving(check, w);
    }
    return true;
}

void StockInEntryForm::set_date_text(QLineEdit* e, const QDate& d)
{
    // A date box changes (and the bill date passes itself on) only when its
    // text does; a missing date leaves the box as it was.
    if (!e || !d.isValid())
        return;
    const QString text = fmt_short_date(d);
    if (e->displayText() != text)
        e->setText(text);
}

// ---------------------------------------------------------------- panels

QLineEdit* StockInEntryForm::box(Ctl c) const
{
    return qobject_cast<QLineEdit*>(control(c));
}

QComboBox* StockInEntryForm::list(Ctl c) const
{
    return qobject_cast<QComboBox*>(control(c));
}

void StockInEntryForm::focus_control(Ctl c)
{
    QWidget* w = control(c);
    if (!w)
        return;
    if (accounts_ && is_returns_control(c))
        accounts_->show_returns();
    w->setFocus();
}

PanelFigures StockInEntryForm::read_panel_figures() const
{
    return accounts_ ? accounts_->figures() : PanelFigures{};
}

void StockInEntryForm::recompute_panel_total()
{
    if (accounts_)
        accounts_->recompute_total();
}

void StockInEntryForm::recompute_returns_total()
{
    if (accounts_)
        accounts_->recompute_returns_total();
}

void StockInEntryForm::Command1_Click()
{
    accounts_->copy_class_totals(summary_->texts());
}

void StockInEntryForm::Label62_Click()
{
    accounts_->toggle_returns();
}

void StockInEntryForm::ACCOUNTS_Click()
{
    txt_pur_4->setFocus();
}

// Refills both panels from the purchase's day-book rows and binds each box
// to the row it shows, so that the next SAVE changes those rows in place.
void StockInEntryForm::load_bill_accounts()
{
    const long vno = header_->vno();
    if (!accounts_ || vno <= 0)
        return;
    // The additions and deductions stand against the entry's own supplier,
    // also when the list can no longer show it.
    const long supcode =
        combo_accounts->currentIndex() >= 0 ? combo_accounts->currentData().toLongLong() : entry_supcode_;
    const SavedPanels p = panels_from_rows(read_panel_rows(state_.conn, vno), supcode);
    accounts_->show_saved(p);
    if (p.header) {
        const SavedHeader& h = *p.header;
        set_date_text(tex1, h.bill_date);
        set_date_text(tex, h.input_date);
        set_date_text(tex_due, h.due_date);
        set_date_text(tex_lrdate, h.lr_date);
        txt_lrno->setText(h.lr_no);
    }
}

// ---------------------------------------------------------------- saved entries

void StockInEntryForm::pre_bills_Click()
{
    // A saved entry opened over a draft would take the draft's lines into
    // it: the draft is saved or cleared first.
    if (!lines_.empty()) {
        state_.ask("COMPLETE EXISING ENTRY", mb_ok + mb_critical, "TARVO INVALID OPERATION");
        txt_product->setFocus();
        return;
    }
    if (m_.party == PartyKind::supplier && combo_accounts->currentIndex() < 0) {
        state_.ask("SELECT SUPPLIER", mb_ok + mb_critical, "TARVO INVALID SELECTION");
        combo_accounts->setFocus();
        return;
    }
    const long supcode = header_->supplier();
    const std::vector<SavedEntry> entries = list_saved_entries(state_.conn, m_, supcode);
    // A list of notes is left as it was when there is none.
    if (m_.saved_list == SavedList::supplier_bills)
        Combo_bills->clear();
    if (entries.empty())
        return;
    Combo_bills->clear();
    for (const SavedEntry& e : entries)
        Combo_bills->addItem(e.bill_no, QVariant::fromValue<qlonglong>(e.key));
    Combo_bills->setCurrentIndex(m_.saved_list == SavedList::numbered_notes ? 0 : -1);
    Combo_bills->setEnabled(true);
    Combo_bills->setFocus();
}

void StockInEntryForm::open_saved_entry()
{
    const int at = Combo_bills->currentIndex();
    if (at < 0 || !lines_.empty())
        return;
    const long key = Combo_bills->itemData(at).toLongLong();
    // The lines are taken over first: an entry another workstation took
    // since the list was read is refused before the form changes.
    const OpenedEntry opened = load_saved_entry(state_.conn, m_, key, state_.cur_user_id);
    if (opened.result == OpenResult::refused) {
        state_.ask("NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.", mb_ok);
        return;
    }
    if (opened.result == OpenResult::failed) {
        state_.ask("DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_ok + mb_critical, "TARVO ");
        return;
    }
    const StoredLine& first = opened.lines.front();
    txt_vno->setText(QString::number(first.vno));
    txt_bill_no->setText(first.bill_no);
    if (txt_cust)
        txt_cust->setEditText(first.cust_name);
    g1->setUpdatesEnabled(false);
    load_bill_accounts();
    entry_supcode_ = first.supcode;
    if (m_.parts.transport_fields)
        (first.out_state == 1 ? out_state : Option1)->setChecked(true);
    set_date_text(box(m_.bill_date_box), first.bill_date);
    if (m_.line_date_source == LineDateSource::input_date)
        set_date_text(tex, first.vdate);
    append_saved_lines(opened.lines);
    g1->setUpdatesEnabled(true);

    editing_saved = true;
    if (m_.party == PartyKind::supplier)
        combo_accounts->setEnabled(false);
    Combo_bills->setEnabled(false);
    // Lines join the entry on the screen: no second one may join them.
    if (m_.reopening.appends)
        pre_bills->setEnabled(false);
    recompute_panel_total();
    recompute_returns_total();
    refresh_class_totals();
    Frame1->setEnabled(true);
    txt_product->setFocus();
    cmd_print->setEnabled(false);
}

void StockInEntryForm::fit_added(QWidget* control, int x, int y, int w, int h)
{
    // The form was built at 1024 x 768; whatever it was scaled by, its own
    // controls were, font and all.
    const double rx = width() / 1024.0;
    const double ry = height() / 768.0;
    control->setGeometry(int(x * rx), int(y * ry), int(w * rx), int(h * ry));
    control->setFont(cmd_add->font());
}

void StockInEntryForm::add_stops_after(Ctl after, std::vector<QWidget*> stops)
{
    own_stops_[after] = std::move(stops);
    build_keys();
}

QPushButton* StockInEntryForm::add_button(QWidget* parent, const QString& name, const QString& caption, int x,
                                          int y, int w, int h)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    fit_added(b, x, y, w, h);
    b->installEventFilter(this);
    return b;
}

void StockInEntryForm::append_saved_lines(const std::vector<StoredLine>& rows)
{
    for (const StoredLine& line : rows) {
        lines_.append(row_for_saved_line(m_, line));
        read_versions_[line.code] = line.version;
    }
    render_g1();
}

void StockInEntryForm::clear_lines()
{
    lines_.clear();
    taken_up_code_ = 0;
    render_g1();
}

// ---------------------------------------------------------------- SAVE

SaveFields StockInEntryForm::read_save_fields() const
{
    SaveFields f;
    f.supplier_chosen = combo_accounts->currentIndex() >= 0;
    f.bill_no = txt_bill_no->text();
    if (QLineEdit* date_box = box(m_.bill_date_box))
        f.bill_date = date_box->displayText();
    f.input_date = tex->displayText();
    if (tex_due)
        f.due_date = tex_due->displayText();
    if (txt_lrno) {
        f.lr_no = txt_lrno->text();
        f.lr_date = tex_lrdate->displayText();
    }
    f.lines = lines_.count();
    if (m_.parts.accounts_panel) {
        const PanelFigures p = read_panel_figures();
        f.total = panel_total(p);
        f.returns_total = returns_total(p);
    }
    return f;
}

StockDocument StockInEntryForm::read_document() const
{
    StockDocument d;
    d.header = read_entry_header();
    if (txt_cust)
        d.cust_name = txt_cust->currentText();
    if (tex_due)
        d.due_date = parse_short_date(tex_due->displayText());
    if (txt_lrno) {
        d.lr_no = txt_lrno->text();
        d.lr_date = parse_short_date(tex_lrdate->displayText());
    }
    d.outside_state = out_state && out_state->isChecked();
    d.panels = read_panel_figures();
    for (const GridRow& r : lines_.rows())
        d.line_codes.push_back(static_cast<long>(val(r[col_inv_code]).units() / Money::scale));
    return d;
}

void StockInEntryForm::cmd_save_Click()
{
    // A box left by the click on SAVE is checked before anything else, as
    // leaving it with the keyboard would have been.
    if (QWidget* w = pending_validation_) {
        pending_validation_ = nullptr;
        if (!validate_leaving(w))
            return;
    }
    // Stamping walks the grid's rows; moving through them must not take a
    // line up into the fields.
    const bool held = grid_->hold_row_fill;
    grid_->hold_row_fill = true;
    const auto restore = qScopeGuard([this, held] { grid_->hold_row_fill = held; });

    // The header first, then the panels' boxes, then the totals.
    const LineCheck header =
        check_save_header(m_, read_save_fields(), state_.fin_yr_start, state_.fin_yr_end);
    if (!header.ok) {
        show_check(header);
        return;
    }
    if (m_.parts.accounts_panel) {
        // Both totals are worked out afresh: a box typed into and not yet
        // left has not updated its total.
        recompute_panel_total();
        recompute_returns_total();
        for (Ctl c : checked_panel_boxes()) {
            const LineCheck check = accounts_->check(c);
            if (!check.ok) {
                show_check(check);
                return;
            }
        }
    }
    repaint();
    const LineCheck check = check_save_totals(m_, read_save_fields());
    if (!check.ok) {
        show_check(check);
        return;
    }
    const StockDocument doc = read_document();
    const SaveOutcome out = save_stock_entry(state_.conn, m_, doc, state_.cur_user_id);
    if (!out.ok) {
        // Nothing of the save stayed; the entry waits in the form as it was.
        state_.ask(out.prompt, out.style, out.title);
        // Lines that are no longer all the user's: the screen shows again
        // what the user still holds.
        if (out.lines_lost) {
            clear_lines();
            draft_op = m_.op;
            load_unsaved_lines();
        }
        return;
    }
    txt_vno->setText(QString::number(out.vno));
    last_saved_number = out.number;
    if (m_.parts.accounts_panel)
        last_saved_supplier = doc.header.supcode;
    reset_entry_form();
    if (accounts_)
        accounts_->hide_returns();
    editing_saved = false;
    (m_.party == PartyKind::supplier ? static_cast<QWidget*>(combo_accounts) : txt_product)->setFocus();
    cmd_print->setEnabled(true);
    g3->hide();
    Picture3->hide();
    emit entry_reset();
}

// ---------------------------------------------------------------- PRINT, labels

void StockInEntryForm::cmd_print_Click()
{
    // A numbered note prints by its number, a bill by its voucher number.
    const long printed = m_.numbering == Numbering::taken_in_save ? last_saved_number : last_saved_vno;
    print_stock_entry(state_, m_, printed, last_saved_supplier);
}

void StockInEntryForm::Command3_Click()
{
    if (last_saved_vno == 0)
        return;
    state_.pass_code = last_saved_vno;
    if (show_form)
        show_form("bar_code");
}

void StockInEntryForm::reset_entry_form()
{
    last_saved_vno = header_->vno();
    clear_lines();
    entry_supcode_ = 0;
    header_->reset(can_reopen());
    summary_->clear();
    if (accounts_)
        accounts_->clear(tex1->displayText());
}

}  // namespace tarvo::stock_in
