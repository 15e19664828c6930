#include "sale_bill_form.h"
#include "core/layout_units.h"

#include "bill_widgets.h"

#include "billing/figures.h"
#include "billing/held_lines.h"
#include "billing/hand_over.h"
#include "billing/line_commands.h"
#include "billing/line_revision.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "core/shared_state.h"
#include "core/user_switches.h"
#include "screen_kit/activation.h"
#include "screen_kit/click_label.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/screen_fit.h"
#include "screen_kit/sounds.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>

namespace tarvo::billing {

namespace {

// The screens' colours: their &H BGR codes, written here as RGB.
const QColor current_slot_colour(0xFF, 0x00, 0x00);  // &HFF
const QColor other_slot_colour(0x65, 0xDA, 0xA3);    // &HA3DA65

// A grid's height of one line: 285 layout units.
constexpr int row_height = px(285);

void set_back(QWidget* w, const QColor& c)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

QTableWidget* grid(QWidget* parent, const QString& name, const QStringList& headings, const QRect& at)
{
    return bill_grid(parent, name, headings, at);
}

// Column widths given in layout units; 0 hides the column.
void set_widths(QTableWidget* t, std::initializer_list<int> widths)
{
    int c = 0;
    for (int w : widths) {
        t->setColumnWidth(c, px(w));
        t->setColumnHidden(c, w == 0);
        ++c;
    }
}

void set_row(QTableWidget* t, int r, const QStringList& cells)
{
    for (int c = 0; c < cells.size() && c < t->columnCount(); ++c) {
        auto* it = new QTableWidgetItem(cells[c]);
        if (c > 0)
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(r, c, it);
    }
}

void append_row(QTableWidget* t, const QStringList& cells)
{
    const int r = t->rowCount();
    t->insertRow(r);
    set_row(t, r, cells);
}

QLabel* caption(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 16);
    return l;
}

QLineEdit* box(QWidget* parent, const QString& name, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 22);
    return e;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    return bill_button(parent, name, text, at);
}

bool is_enter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// A key that types a character (Enter, Esc and Backspace too), as a key
// press reports it; Delete, the arrows and the function keys type none.
bool typed_character(const QKeyEvent* e)
{
    return !e->text().isEmpty() && e->key() != Qt::Key_Delete;
}

}  // namespace

SaleBillForm::SaleBillForm(const SaleBillMember& member, SharedState& state, SwitchReader rights,
                           QWidget* parent)
    : QWidget(parent), m_(member), state_(state), rights_(std::move(rights))
{
    setObjectName(m_.form_name);
    setWindowTitle(m_.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    set_maximised_on_activation(this);
    if (!rights_)
        rights_ = data_file_rights(state_);
    history_day_ = QDate::currentDate().addDays(m_.choice.history_ends_yesterday ? -1 : 0);
    build();
    wire();
    call_on_activation(this, [this] { Form_Activate(); });
    Form_Load();
}

SaleBillForm::~SaleBillForm() = default;

// ---------------------------------------------------------------- building

void SaleBillForm::build()
{
    resize(1024, 700);
    build_heading();
    build_party();
    build_line();
    build_commands();
    build_slot_panel();
    build_grids();
    build_chart();
    build_tools();
    // The screen's back colour tells the stock against the minimum; the
    // panels and captions keep the plain colour, so that they stay legible
    // on any back colour.
    const QColor plain = palette().color(QPalette::Window);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QAbstractScrollArea*>(w) &&
            (qobject_cast<QFrame*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QCheckBox*>(w)))
            set_back(w, plain);
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    for (ClickLabel* l : lbl_id) l->installEventFilter(this);
    Label1->installEventFilter(this);
    lbl_code->installEventFilter(this);
}

void SaleBillForm::build_heading()
{
    lbl_banner = new QLabel(m_.banner, this);
    lbl_banner->setObjectName("lbl_banner");
    lbl_banner->setGeometry(4, 2, 420, 28);
    QFont f = lbl_banner->font();
    f.setPointSize(14);
    f.setBold(true);
    lbl_banner->setFont(f);

    caption(this, "Date", 430, 7, 34);
    tex = new QDateEdit(this);
    tex->setObjectName("tex");
    tex->setDisplayFormat("dd/MM/yy");
    tex->setCalendarPopup(true);
    tex->setGeometry(466, 4, 96, 22);

    chk_sales = new QCheckBox("Show Pre&v Sales", this);
    chk_sales->setObjectName("chk_sales");
    chk_sales->setGeometry(572, 4, 130, 22);
    if (m_.parts.check1 != Check1Use::none) {
        Check1 = new QCheckBox(
            m_.parts.check1 == Check1Use::colour_change ? "Enable Color Change" : "Bill on P.Rate+Tax", this);
        Check1->setObjectName("Check1");
        Check1->setGeometry(706, 4, m_.parts.check1 == Check1Use::colour_change ? 150 : 136, 22);
    }
    if (m_.transfer.list != TransferList::none) {
        // Placed at the right end of the side tools' strip (build_tools):
        // beside the check boxes of the heading the data files' list had no room.
        caption(this, "Transfer To", 0, 0, 76)->setObjectName("lbl_transfer");
        Combo1 = new QComboBox(this);
        Combo1->setObjectName("Combo1");
        Text16 = new QLineEdit(this);
        Text16->setObjectName("Text16");
        cmd_trans = button(this, "cmd_trans", "Transfer", QRect(0, 0, 88, 26));
        connect(cmd_trans, &QPushButton::clicked, this, &SaleBillForm::cmd_trans_Click);
    }
}

void SaleBillForm::build_party()
{
    Frame1 = new QGroupBox(m_.party_frame_caption, this);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(4, 32, 420, 150);
    combo_cust = new QComboBox(Frame1);
    combo_cust->setObjectName("combo_cust");
    combo_cust->setGeometry(8, 20, m_.parts.add_customer ? 300 : m_.parts.return_fills ? 214 : 402, 22);
    if (m_.parts.add_customer)
        Command6 = button(Frame1, "Command6", "Add C&ust", QRect(314, 20, 96, 22));
    if (m_.parts.return_fills) {
        // The expiry limit of the fills, month and two-digit year.
        caption(Frame1, "Exp Dt", 226, 23, 42);
        tex_exp1 = box(Frame1, "tex_exp1", 268, 20, 52);
        tex_exp1->setInputMask("99/99");
        Check1 = new QCheckBox("Loose Qty", Frame1);
        Check1->setObjectName("Check1");
        Check1->setGeometry(326, 20, 88, 22);
    }
    Label5 = caption(Frame1, m_.party_caption, 8, 49, 130);
    Label5->setObjectName("Label5");
    txt_adr1 = box(Frame1, "txt_adr1", 140, 46, 270);
    caption(Frame1, "Addr", 8, 73, 60);
    txt_adr2 = box(Frame1, "txt_adr2", 140, 70, 270);
    caption(Frame1, "City", 8, 97, 40);
    txt_city = box(Frame1, "txt_city", 50, 94, 150);
    caption(Frame1, "Ph No", 210, 97, 44);
    txt_phone = box(Frame1, "txt_phone", 256, 94, 154);
    caption(Frame1, "Dr.", 8, 123, 30);
    combo_doc = new QComboBox(Frame1);
    combo_doc->setObjectName("combo_doc");
    combo_doc->setGeometry(40, 120, 160, 22);
    caption(Frame1, "Dr/ Addr", 206, 123, 56);
    txt_doc_adr = box(Frame1, "txt_doc_adr", 264, 120, 146);
}

void SaleBillForm::build_line()
{
    auto* product = new QFrame(this);
    product->setObjectName("Frame4");
    product->setFrameShape(QFrame::StyledPanel);
    product->setGeometry(4, 186, 420, 54);
    if (m_.product_frame_caption.isEmpty()) {
        caption(product, "Product", 6, 2, 60);
    } else {
        Frame4_caption = new ClickLabel(m_.product_frame_caption, product);
        Frame4_caption->setObjectName("Frame4_caption");
        Frame4_caption->setGeometry(6, 2, 200, 16);
    }
    txt_prod = box(product, "txt_prod", 6, 20, 200);
    txt_prod->hide();
    Combo_prod = new QComboBox(product);
    Combo_prod->setObjectName("Combo_prod");
    Combo_prod->setGeometry(6, 20, 200, 22);
    Combo_prod->setMaxVisibleItems(20);
    caption(product, "Pack", 210, 2, 38);
    txt_pack = box(product, "txt_pack", 210, 20, 38);
    QLabel* min_stk_caption = caption(product, "Min Stk", 252, 2, 52);
    txt_stk = box(product, "txt_stk", 252, 20, 52);
    min_stk_caption->setVisible(m_.parts.min_stock);
    txt_stk->setVisible(m_.parts.min_stock);
    caption(product, "Cur Stk", 308, 2, 52);
    lbl_qty = new QLabel(product);
    lbl_qty->setObjectName("lbl_qty");
    lbl_qty->setGeometry(308, 20, 52, 22);
    lbl_qty->setFrameShape(QFrame::Panel);
    lbl_code = new QLabel(product);
    lbl_code->setObjectName("lbl_code");
    lbl_code->setGeometry(364, 20, 50, 22);
    lbl_code->setFrameShape(QFrame::Panel);

    auto* line = new QFrame(this);
    line->setObjectName("Frame5");
    line->setFrameShape(QFrame::StyledPanel);
    line->setGeometry(4, 244, 420, 96);
    caption(line, "Qty", 6, 2, 50);
    txt_sqty = box(line, "txt_sqty", 6, 18, 50);
    Label1 = caption(line, "Rate", 60, 2, 80);
    Label1->setObjectName("Label1");
    txt_rate = box(line, "txt_rate", 60, 18, 80);
    txt_rate->setEnabled(false);
    caption(line, "Disc", 144, 2, 50);
    txt_disc = box(line, "txt_disc", 144, 18, 50);
    caption(line, "S.B", 198, 2, 40);
    txt_sb = box(line, "txt_sb", 198, 18, 40);
    cmd_add = button(line, "cmd_add", "&ADD", QRect(250, 16, 70, 26));
    for (QLineEdit* e : {txt_sqty, txt_rate, txt_disc, txt_sb}) e->setAlignment(Qt::AlignRight);

    const std::pair<const char*, const char*> returns[] = {{"Label9", "Batch"},
                                                           {"Label10", "Exp"},
                                                           {"Label12", "V.R"},
                                                           {"Label13", "MRP/Pack"},
                                                           {"Label14", "Unit Rate"}};
    const int xs[] = {6, 80, 130, 174, 238};
    const int ws[] = {70, 46, 40, 60, 60};
    QLineEdit** boxes[] = {&txt_batch, &tex_exp, &txt_vr, &txt_mrp, &txt_s_rate};
    const char* names[] = {"txt_batch", "tex_exp", "txt_vr", "txt_mrp", "txt_s_rate"};
    for (int i = 0; i < 5; ++i) {
        QLabel* l = caption(line, returns[i].second, xs[i], 46, ws[i]);
        l->setObjectName(returns[i].first);
        l->hide();
        *boxes[i] = box(line, names[i], xs[i], 62, ws[i]);
        (*boxes[i])->hide();
    }
    tex_exp->setInputMask("00/00;_");
    Frame3 = new QGroupBox(line);
    Frame3->setObjectName("Frame3");
    Frame3->setGeometry(302, 44, 112, 48);
    opt_incl = new QRadioButton("Inclusive", Frame3);
    opt_incl->setObjectName("opt_incl");
    opt_incl->setGeometry(6, 4, 100, 20);
    opt_incl->setChecked(true);
    opt_exclusive = new QRadioButton("Exclusive", Frame3);
    opt_exclusive->setObjectName("opt_exclusive");
    opt_exclusive->setGeometry(6, 24, 100, 20);
    Frame3->hide();
}

void SaleBillForm::build_commands()
{
    cmd_save = button(this, "cmd_save", "&SAVE", QRect(4, 344, 66, 26));
    cmd_print = button(this, "cmd_print", "&PRINT", QRect(74, 344, 66, 26));
    cmd_clear = button(this, "cmd_clear", m_.clear_caption, QRect(144, 344, 80, 26));
    Command4 = button(this, "Command4", "D&is", QRect(228, 344, 50, 26));
    cmd_ref = button(this, "cmd_ref", m_.refresh_caption, QRect(282, 344, 110, 26));
    txt_mod_no = box(this, "txt_mod_no", 4, 376, 70);
    Command1 = button(this, "Command1", m_.modify_caption, QRect(78, 374, 70, 26));
    cmd_find = button(this, "cmd_find", m_.find_caption, QRect(152, 374, 60, 26));
    if (m_.parts.reprint)
        Command9 = button(this, "Command9", "R&eprint", QRect(216, 374, 70, 26));
    cmd_half = button(this, "cmd_half", m_.half_caption, QRect(Command9 ? 290 : 216, 374, 120, 26));
}

void SaleBillForm::build_slot_panel()
{
    Picture4 = new QFrame(this);
    Picture4->setObjectName("Picture4");
    Picture4->setFrameShape(QFrame::StyledPanel);
    Picture4->setGeometry(430, 32, 590, 80);
    caption(Picture4, m_.id_label, 6, 7, 54);
    txt_id = box(Picture4, "txt_id", 62, 4, 40);
    txt_id->setMaxLength(4);
    items = new QLabel(Picture4);
    items->setObjectName("items");
    items->setGeometry(110, 4, 130, 22);
    items->setVisible(m_.parts.items_label);
    caption(Picture4, m_.cr_label, 246, 7, 96);
    lbl_cr = new QLabel(Picture4);
    lbl_cr->setObjectName("lbl_cr");
    lbl_cr->setGeometry(344, 4, 80, 22);
    // The longest member's caption ("RECEIVABLE") still ends before its box.
    caption(Picture4, m_.pay_label, 426, 7, 74)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_pay = new QLabel(Picture4);
    lbl_pay->setObjectName("lbl_pay");
    lbl_pay->setGeometry(504, 4, 82, 22);
    for (QLabel* l : {lbl_cr, lbl_pay}) {
        l->setText("0.00");
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int i = 0; i < slot_count; ++i) {
        const int x = 6 + i * 72;
        Label41[size_t(i)] = caption(Picture4, QString::number(i + 1), x, 30, 68);
        Label41[size_t(i)]->setObjectName(QString("Label41_%1").arg(i + 1));
        Label41[size_t(i)]->setAlignment(Qt::AlignCenter);
        auto* l = new ClickLabel("0.00", Picture4);
        l->setObjectName(QString("lbl_id%1").arg(i + 1));
        l->setGeometry(x, 48, 68, 26);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        set_back(l, other_slot_colour);
        lbl_id[size_t(i)] = l;
    }
}

void SaleBillForm::build_grids()
{
    g6 = grid(this, "g6", g6_headings(history_day_), QRect(430, 32, 590, 80));
    g6->setRowCount(2);
    for (int c = 0; c < history_days + 2; ++c) {
        g6->setColumnWidth(c, c < history_days ? 26 : 64);
        for (int r = 0; r < 2; ++r) g6->setItem(r, c, new QTableWidgetItem);
    }
    g6->hide();

    g4 = grid(this, "g4", {"MANUFACTURER", "SUPPLIER(S)", "PHONE"}, QRect(430, 116, 590, 80));
    set_widths(g4, {3000, 3500, 2000});
    g4->hide();
    g5 = grid(this, "g5", g5_headings(), QRect(430, 200, 590, 80));
    set_widths(g5, {3500, 1000, 900, 900, 900, 300});
    g5->hide();

    Picture3 = new QFrame(this);
    Picture3->setObjectName("Picture3");
    Picture3->setFrameShape(QFrame::StyledPanel);
    Picture3->setGeometry(430, 284, 590, 116);
    g7 = grid(Picture3, "g7", g7_headings(), QRect(2, 2, 586, 112));
    set_widths(g7, {2000, 900, 600, 600, 950, 950, 600, 500, 1000, 900, 600, 600});

    const QRect batch_place = Picture3->geometry();
    QWidget* batch_parent = this;
    QRect g3_place = batch_place;
    if (m_.parts.p4) {
        p4 = new QFrame(this);
        p4->setObjectName("p4");
        p4->setGeometry(batch_place);
        p4->setAutoFillBackground(true);
        p4->hide();
        batch_parent = p4;
        // The grid stands a little shorter than its panel.
        g3_place = QRect(0, 0, batch_place.width(), batch_place.height() - 4);
    }
    g3 = grid(batch_parent, "g3", g3_headings(), g3_place);
    set_widths(g3, {600, 1050, 1050, 800, 950, 550, 1400, 800, 800, 800, 900, 800});
    g3->hide();

    g1 = grid(this, "g1", g1_headings(), QRect(4, 404, 1016, 196));
    set_widths(g1, {2500, 1200, 1100, 1000, 1000, 1000, 1000, 800,  800,  1200,
                    1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 600});
    g2 = grid(this, "g2", {"Bill No", "Name", "Amount", "", ""}, QRect(4, 604, 420, 92));
    set_widths(g2, {900, 2800, 1100, 300, 600});

    if (m_.parts.grid1) {
        Grid1 = grid(this, "Grid1", {"", "NAME", "ADDR", "PHONE", "CITY", "DOCTOR", ""}, g1->geometry());
        // "NAME" twice as wide as each of the other four.
        const int part = (g1->width() - 20) / 6 * layout_units_per_pixel;
        set_widths(Grid1, {0, part * 2, part, part, part, part, 0});
        Grid1->hide();
    }
}

void SaleBillForm::build_chart()
{
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->setBackgroundRoundness(0);
    received_bars_ = new QBarSet("received");
    sold_bars_ = new QBarSet("sold");
    auto* bars = new QBarSeries;
    bars->append(received_bars_);
    bars->append(sold_bars_);
    received_line_ = new QLineSeries;
    sold_line_ = new QLineSeries;
    for (int i = 0; i < history_days; ++i) {
        received_bars_->append(0);
        sold_bars_->append(0);
        received_line_->append(i, 0);
        sold_line_->append(i, 0);
    }
    chart_->addSeries(bars);
    chart_->addSeries(received_line_);
    chart_->addSeries(sold_line_);
    auto* days = new QBarCategoryAxis;
    QStringList labels = g6_headings(history_day_);
    labels.resize(history_days);
    days->append(labels);
    auto* units = new QValueAxis;
    units->setLabelFormat("%d");
    units->setTickCount(3);
    QFont small = font();
    small.setPointSize(7);
    days->setLabelsFont(small);
    units->setLabelsFont(small);
    chart_->addAxis(days, Qt::AlignBottom);
    chart_->addAxis(units, Qt::AlignLeft);
    for (QAbstractSeries* s : chart_->series()) {
        s->attachAxis(days);
        s->attachAxis(units);
    }
    msc1 = new QChartView(chart_, this);
    msc1->setObjectName("msc1");
    msc1->setGeometry(430, 604, 590, 92);
    msc1->viewport()->installEventFilter(this);
    msc1->hide();
    draw_chart();
    if (m_.parts.msc2)
        build_stock_chart();
}

void SaleBillForm::build_stock_chart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    chart->setTitle("Stock by batch");
    stock_series_ = new QBarSeries;
    stock_series_->append(new QBarSet("stock"));
    stock_series_->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    chart->addSeries(stock_series_);
    stock_batches_ = new QBarCategoryAxis;
    stock_units_ = new QValueAxis;
    stock_units_->setLabelFormat("%d");
    stock_units_->setTickCount(3);
    QFont small = font();
    small.setPointSize(7);
    stock_batches_->setLabelsFont(small);
    // Upright, a batch number has the chart's height instead of a bar's width.
    stock_batches_->setLabelsAngle(-90);
    stock_units_->setLabelsFont(small);
    chart->addAxis(stock_batches_, Qt::AlignBottom);
    chart->addAxis(stock_units_, Qt::AlignLeft);
    stock_series_->attachAxis(stock_batches_);
    stock_series_->attachAxis(stock_units_);
    msc2 = new QChartView(chart, this);
    msc2->setObjectName("msc2");
    msc2->viewport()->installEventFilter(this);
    msc2->hide();
    place_msc2();
}

void SaleBillForm::draw_stock_chart()
{
    if (!msc2)
        return;
    // Each batch by its number, in the batch grid's order (earliest expiry first).
    QStringList names;
    QList<qreal> units;
    long top = 1;
    for (const BatchRow& b : choice_.batches) {
        names << b.batch;
        units << qreal(b.a_sqty);
        top = std::max(top, long(b.a_sqty));
    }
    QBarSet* set = stock_series_->barSets().front();
    set->remove(0, set->count());
    set->append(units);
    stock_batches_->clear();
    stock_batches_->append(names);
    stock_units_->setRange(0, qreal(top));
}

void SaleBillForm::place_msc2()
{
    if (!msc2)
        return;
    // Beside the product's windows where the screen gives the room, else
    // over the group's products, which Esc shows again by hiding the chart.
    const int room = width() - 1024;
    msc2->setGeometry(room >= 240 ? QRect(1024, 32, room - 4, 248) : QRect(430, 200, 590, 80));
}

void SaleBillForm::msc2_Click()
{
    stock_series_->setLabelsVisible(true);
}

void SaleBillForm::wire()
{
    connect(cmd_ref, &QPushButton::clicked, this, &SaleBillForm::cmd_ref_Click);
    connect(txt_id, &QLineEdit::textChanged, this, &SaleBillForm::txt_id_Change);
    for (int i = 0; i < slot_count; ++i)
        connect(lbl_id[size_t(i)], &ClickLabel::clicked, this, [this, i] { lbl_id_Click(i + 1); });
    connect(combo_cust, &QComboBox::currentIndexChanged, this, &SaleBillForm::combo_cust_Click);
    connect(combo_doc, &QComboBox::currentIndexChanged, this, &SaleBillForm::combo_doc_Click);
    const std::pair<QLineEdit*, PartyBox> party_boxes[] = {{txt_adr1, PartyBox::txt_adr1},
                                                           {txt_adr2, PartyBox::txt_adr2},
                                                           {txt_city, PartyBox::txt_city},
                                                           {txt_phone, PartyBox::txt_phone},
                                                           {txt_doc_adr, PartyBox::txt_doc_adr}};
    for (const auto& [e, which] : party_boxes)
        connect(e, &QLineEdit::textChanged, this, [this, which](const QString& text) {
            slots_.store_text(txt_id->text(), which, text, combo_cust->currentIndex() >= 0);
        });
    // A date typed for a saved bill under modification stays with its slot.
    connect(tex, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        const int slot = BillSlots::slot_named(txt_id->text());
        if (slots_.mod_mode == -1 && slot != 0)
            slots_.mark(slot).date = fmt_short_date(d);
    });
    connect(Combo_prod, &QComboBox::currentIndexChanged, this, &SaleBillForm::Combo_prod_Click);
    connect(g3, &QTableWidget::currentCellChanged, this, &SaleBillForm::g3_RowColChange);
    connect(chk_sales, &QCheckBox::clicked, this, &SaleBillForm::chk_sales_Click);
    connect(cmd_add, &QPushButton::clicked, this, &SaleBillForm::cmd_add_Click);
    connect(cmd_clear, &QPushButton::clicked, this, &SaleBillForm::cmd_clear_Click);
    connect(txt_sqty, &QLineEdit::textChanged, this, &SaleBillForm::txt_sqty_Change);
    for (QLineEdit* e : {txt_mrp, txt_vr})
        connect(e, &QLineEdit::textChanged, this, &SaleBillForm::unit_rate_from_mrp);
    for (QRadioButton* o : {opt_incl, opt_exclusive})
        connect(o, &QRadioButton::clicked, this, &SaleBillForm::unit_rate_from_mrp);
    connect(txt_batch, &QLineEdit::textChanged, this, &SaleBillForm::txt_batch_Change);
    connect(g1, &QTableWidget::cellDoubleClicked, this, &SaleBillForm::g1_DblClick);
    connect(Command4, &QPushButton::clicked, this, &SaleBillForm::Command4_Click);
    connect(cmd_half, &QPushButton::clicked, this, &SaleBillForm::cmd_half_Click);
    connect(cmd_save, &QPushButton::clicked, this, &SaleBillForm::cmd_save_Click);
    connect(cmd_print, &QPushButton::clicked, this, &SaleBillForm::cmd_print_Click);
    connect(g2, &QTableWidget::cellDoubleClicked, this, [this](int row) { g2_DblClick(row); });
    if (Command9)
        connect(Command9, &QPushButton::clicked, this, &SaleBillForm::Command9_Click);
    wire_modify();
    if (Frame4_caption) {
        connect(Frame4_caption, &ClickLabel::clicked, this, &SaleBillForm::product_frame_key);
        // Also where no main window hands the screen its access keys.
        auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_1), this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, &SaleBillForm::product_frame_key);
    }
    // Until Validate lets it go, a slot box without a slot keeps the focus
    // whichever way it was left.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == txt_id && now && now != txt_id && isAncestorOf(now) &&
            BillSlots::slot_named(txt_id->text()) == 0 && txt_id->isEnabled())
            QTimer::singleShot(0, txt_id, [this] { txt_id->setFocus(Qt::OtherFocusReason); });
    });
    wire_tools();
    build_keys();
}

// ---------------------------------------------------------------- opening

void SaleBillForm::Form_Load()
{
    slots_ = BillSlots{};
    if (m_.opening.drops_hand_over)
        state_.bill_rows_ready = 0;
    cmd_ref_Click();
    if (Combo1 && m_.transfer.list == TransferList::at_opening) {
        Combo1->clear();
        Combo1->addItems(other_data_files(state_.conn, state_.sel_datafile));
        Combo1->setCurrentIndex(-1);  // nothing chosen until the user picks a target
    }
    slots_.new_bill_date.clear();
    chart_received_.fill(0);
    chart_sold_.fill(0);
    draw_chart();
    apply_sale_options();
    tex->setDate(QDate::currentDate());
    slots_.new_bill_date = fmt_short_date(tex->date());

    const std::vector<DraftLine> drafts = load_drafts(state_.conn, m_, state_.cur_user_id);
    if (drafts.empty()) {
        txt_id->setText("1");
        return;
    }
    state_.ask("UNSAVED BILLS FOUND", mb_ok);
    take_drafts(slots_, drafts);
    show_lines();
    txt_id->setText(QString::number(slots_.newest_slot()));
    read_slot_returns();
    // A saved bill that carries saved returns keeps the form to itself
    // until it is saved; without returns the other slots stay reachable.
    if (slots_.mod_mode == -1 && !slots_.returns().empty())
        lock_slots(true);
}

void SaleBillForm::apply_sale_options()
{
    const SaleOptionEffects e = sale_option_effects(m_, state_.is_super_user(), rights_);
    if (e.rate_enabled)
        txt_rate->setEnabled(true);
    if (e.purchase_columns_hidden)
        for (int c : {g3_prate, g3_pq}) g3->setColumnWidth(c, 0), g3->setColumnHidden(c, true);
    if (e.discount_locked) {
        txt_disc->setReadOnly(true);
        Command4->setEnabled(false);
    }
    if (e.modify_disabled)
        Command1->setEnabled(false);
    if (e.sale_boy_disabled)
        txt_sb->setEnabled(false);
    if (Command9 && e.reprint_enabled)
        Command9->setEnabled(*e.reprint_enabled);
    if (e.clear_disabled)
        cmd_clear->setEnabled(false);
}

void SaleBillForm::cmd_ref_Click()
{
    const RefreshedLists lists = refresh_lists(state_.conn, m_, state_.sel_datafile);
    // Filling a list is not a choice: its own reaction does not run.
    const auto refill = [](QComboBox* c, const std::optional<std::vector<ListEntry>>& entries) {
        if (!entries)
            return;
        const QSignalBlocker quiet(c);
        c->clear();
        for (const ListEntry& e : *entries) c->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
        c->setCurrentIndex(-1);
    };
    refill(Combo_prod, lists.products);
    refill(combo_doc, lists.doctors);
    refill(combo_cust, lists.customers);
    if (Combo1 && lists.data_files) {
        Combo1->clear();
        Combo1->addItems(*lists.data_files);
        Combo1->setCurrentIndex(-1);  // nothing chosen until the user picks a target
    }
    if (lists.finished && Combo_prod->isVisible())
        Combo_prod->setFocus();
}

void SaleBillForm::show_lines()
{
    g1->setRowCount(0);
    for (const BillLine& l : slots_.lines()) append_row(g1, g1_cells(l));
    g1->setColumnHidden(0, false);
    for (int r = 0; r < g1->rowCount(); ++r) {
        auto* it = g1->item(r, 0);
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g1->setRowHidden(r, slots_.lines()[size_t(r)].slot != BillSlots::slot_named(txt_id->text()) ||
                                BillSlots::slot_named(txt_id->text()) == 0);
    }
    for (int s = 1; s <= slot_count; ++s) set_label_caption(s, slots_.label_caption(s));
}

void SaleBillForm::show_returns()
{
    g7->setRowCount(0);
    for (const ReturnLine& r : slots_.returns()) append_row(g7, g7_cells(r));
    for (int r = 0; r < g7->rowCount(); ++r)
        g7->item(r, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fit_columns_to_cells(g7);
    if (lbl_cr->text() != slots_.returns_caption()) {
        lbl_cr->setText(slots_.returns_caption());
        lbl_cr_Change();
    }
}

// ---------------------------------------------------------------- slots

QString SaleBillForm::current_slot_text() const
{
    return txt_id->text();
}

void SaleBillForm::set_label_caption(int slot, const QString& text)
{
    ClickLabel* l = lbl_id[size_t(slot - 1)];
    if (l->text() == text)
        return;
    l->setText(text);
    // The payable follows the label that changed; the switch settles it on
    // the slot shown.
    lbl_pay->setText((val(text) - val(lbl_cr->text())).fmt2());
    if (BillSlots::slot_named(current_slot_text()) == slot)
        colour_labels(slot);
}

void SaleBillForm::colour_labels(int red)
{
    if (!m_.slot_bar.colours_labels)
        return;
    for (int s = 1; s <= slot_count; ++s)
        set_back(lbl_id[size_t(s - 1)], s == red ? current_slot_colour : other_slot_colour);
}

void SaleBillForm::lbl_cr_Change()
{
    const int slot = BillSlots::slot_named(current_slot_text());
    if (slot != 0)
        lbl_pay->setText((val(lbl_id[size_t(slot - 1)]->text()) - val(lbl_cr->text())).fmt2());
    lbl_pay->repaint();
}

void SaleBillForm::txt_id_Change()
{
    const SlotSwitch s = slots_.switch_slot(txt_id->text());
    if (!s.ran)
        return;
    show_bill_in_hand();
    if (s.red_label != 0)
        colour_labels(s.red_label);
    if (!s.lines) {
        if (slots_.returns_key(BillSlots::slot_named(txt_id->text())) != shown_returns_key_)
            read_slot_returns();
        return;
    }
    for (int r = 0; r < g1->rowCount() && r < int(s.shown.size()); ++r)
        g1->setRowHidden(r, !s.shown[size_t(r)]);
    if (s.party_slot != 0)
        put_party(s.party_slot);
    if (s.payable)
        lbl_pay->setText(s.payable->fmt2());
    {
        const QDate d = parse_short_date(s.date);
        if (d.isValid())
            tex->setDate(d);
    }
    items->setText("No of items : " + QString::number(s.items));
    if (slots_.returns_key(BillSlots::slot_named(txt_id->text())) != shown_returns_key_)
        read_slot_returns();
}

void SaleBillForm::show_bill_in_hand()
{
    // The banner names the saved bill the slot shown holds for modification,
    // so that the clerk sees which bill a SAVE will change.
    const int slot = current_slot();
    const long bill_no = slots_.mod_mode == -1 && slot != 0 ? slots_.mark(slot).bill_no : 0;
    const QString text = bill_no > 0 ? "MODIFYING BILL NO " + QString::number(bill_no) : m_.banner;
    if (lbl_banner->text() == text)
        return;
    lbl_banner->setText(text);
    QPalette p = lbl_banner->palette();
    p.setColor(QPalette::WindowText, bill_no > 0 ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    lbl_banner->setPalette(p);
}

void SaleBillForm::read_slot_returns()
{
    // The returns of the slot shown: those stored with its saved bill while
    // it holds one, else the user's unsaved returns. A slot never shows
    // another's.
    shown_returns_key_ = slots_.returns_key(BillSlots::slot_named(txt_id->text()));
    slots_.clear_returns();
    for (ReturnLine& r : load_returns(state_.conn, state_.cur_user_id, shown_returns_key_))
        slots_.append_return(std::move(r));
    show_returns();
}

void SaleBillForm::put_party(int slot)
{
    // Each box set here runs its own change, which writes what it now shows
    // back into the slot's party (a chosen customer's address is read afresh).
    // The slot's own texts are kept aside first: the customer's choice fills
    // the boxes from the master, and the stored texts win over it.
    const SlotParty p = slots_.party(slot);
    // The first line shows cust_adr1 as typed: a customer's address, or a
    // walk-in patient's name (whose cust_name SAVE keeps in capitals, so a
    // bill modified again and again keeps the patient's own letters). A slot
    // whose party kept a name only shows that.
    const QString adr1 = p.cust_adr1.isEmpty() && p.cuscode == 0 ? p.cust_name : p.cust_adr1;
    if (p.cuscode != 0) {
        choose_by_data(combo_cust, p.cuscode);
        txt_adr1->setText(adr1);
    } else {
        txt_adr1->setText(adr1);
        combo_cust->setCurrentIndex(-1);
    }
    txt_adr2->setText(p.cust_adr2);
    txt_phone->setText(p.cust_ph);
    txt_city->setText(p.cust_city);
    if (p.doc_code != 0)
        choose_by_data(combo_doc, p.doc_code);
    else
        combo_doc->setCurrentIndex(-1);
    txt_doc_adr->setText(p.doc_adr);
}

void SaleBillForm::choose_by_data(QComboBox* c, long code)
{
    const int at = c->findData(QVariant::fromValue<qlonglong>(code));
    if (at >= 0)
        c->setCurrentIndex(at);
}

void SaleBillForm::lbl_id_Click(int slot)
{
    if (lbl_id[size_t(slot - 1)]->isEnabled())
        txt_id->setText(QString::number(slot));
}

void SaleBillForm::lbl_id2_DragDrop()
{
    if (m_.slot_bar.refuses_drag_from_modified && slots_.shift_refused())
        state_.ask("BILL OPENED FOR MODIFICATION AND SHIFTING NOT POSSIBLE", mb_critical, "TARVO");
}

void SaleBillForm::lock_slots(bool locked)
{
    txt_id->setEnabled(!locked);
    for (ClickLabel* l : lbl_id) l->setEnabled(!locked);
}

void SaleBillForm::go_to_lines()
{
    if (p4)
        p4->hide();
    g3->hide();
    g4->hide();
    g5->hide();
    g1->setFocus();
    for (int r = 0; r < g1->rowCount(); ++r) {
        if (g1->isRowHidden(r))
            continue;
        g1->setCurrentCell(r, 0);
        g1->selectRow(r);
        return;
    }
}

// ---------------------------------------------------------------- party

void SaleBillForm::combo_cust_Click()
{
    if (slots_.copying == -1)
        return;
    const bool chosen = combo_cust->currentIndex() >= 0;
    if (Command6 && m_.parts.add_customer)
        Command6->setEnabled(!chosen);
    if (!chosen) {
        // An emptied list drops the customer from the slot, so that the
        // typed name is the bill's party from now on.
        slots_.drop_party(current_slot_text());
        return;
    }
    const long code = combo_cust->currentData().toLongLong();
    // A supplier is stored by code and name only.
    const std::optional<CustomerAddress> a =
        m_.party.kind == PartyKind::supplier ? std::nullopt : read_customer(state_.conn, code);
    if (a) {
        txt_adr1->setText(a->addr1);
        txt_adr2->setText(a->addr2);
        txt_phone->setText(a->phone);
        if (a->city)
            txt_city->setText(*a->city);
    }
    if (m_.party.missing_customer_empties_boxes) {
        if (!a)
            for (QLineEdit* e : {txt_adr1, txt_adr2, txt_phone}) e->clear();
        if (!a || !a->city)
            txt_city->clear();
    }
    slots_.store_party(current_slot_text(), code, combo_cust->currentText());
}

void SaleBillForm::combo_doc_Click()
{
    slots_.store_doctor(current_slot_text(),
                        combo_doc->currentIndex() >= 0 ? combo_doc->currentData().toLongLong() : 0);
}

// ---------------------------------------------------------------- product

void SaleBillForm::empty_choice_grids()
{
    const QSignalBlocker quiet(g3);
    g3->setRowCount(0);
    g4->setRowCount(0);
    g5->setRowCount(0);
}

void SaleBillForm::Combo_prod_Click()
{
    empty_choice_grids();
    if (p4) {
        p4->show();
        p4->raise();
    }
    g3->show();
    g4->show();
    g5->hide();
    g3->raise();
    g4->raise();
    g5->raise();
    lbl_qty->clear();
    txt_stk->clear();
    empty_sales_row();
    const bool reset_chart = chk_sales->isChecked() || m_.choice.chart_reset_always;
    if (reset_chart)
        chart_received_.fill(0);
    txt_rate->clear();
    if (Combo_prod->currentIndex() >= 0)
        show_choice(Combo_prod->currentData().toLongLong());
    // Drawn once, with the figures of the product chosen.
    if (reset_chart || choice_.history)
        draw_chart();
}

void SaleBillForm::show_choice(long mcode)
{
    choice_ = choose_product(state_.conn, m_, mcode, tex->date(), chk_sales->isChecked(), history_day_,
                             m_.parts.check1 == Check1Use::cost_rate && Check1->isChecked());
    if (choice_.history) {
        chart_sold_ = choice_.history->sold;
        chart_received_ = choice_.history->received;
        for (int i = 0; i < history_days; ++i) {
            set_g6(0, i, QString::number(chart_sold_[size_t(i)]));
            set_g6(1, i, QString::number(chart_received_[size_t(i)]));
        }
        set_g6(0, history_days, QString::number(choice_.history->sold_total));
        set_g6(1, history_days + 1, QString::number(choice_.history->received_total));
    }
    txt_pack->setText(choice_.packing);
    txt_stk->setText(QString::number(choice_.min_stk));
    txt_sqty->setText(choice_.preset_quantity());

    if (choice_.med_group != 0) {
        g5->show();
        for (const GroupRow& g : choice_.group) append_row(g5, g5_cells(g));
        if (choice_.group_holds_expired())
            play_sound(state_.app_path, "exp_warnig");
        g5->show();
    }

    if (choice_.maker) {
        append_row(g4, {choice_.maker->manufacturer, m_.rack_prefix + choice_.maker->rack,
                        QString::number(choice_.maker->man_code)});
        if (m_.choice.bold_manufacturer) {
            for (int c : {0, 1}) {
                QFont f = g4->item(0, c)->font();
                f.setBold(true);
                g4->item(0, c)->setFont(f);
            }
            g4->item(0, 1)->setForeground(QColor(0xFF, 0, 0));
        }
    }
    for (const SupplierRow& s : choice_.suppliers) append_row(g4, {QString(), s.name, s.phone});

    {
        const QSignalBlocker quiet(g3);
        for (const BatchRow& b : choice_.batches) append_row(g3, g3_cells(b));
        if (!choice_.batches.empty())
            g3->setCurrentCell(0, 0);
    }
    fit_columns_to_cells(g3);
    draw_stock_chart();
    if (msc2) {
        msc2->setVisible(!choice_.batches.empty());
        msc2->raise();
    }
    if (!choice_.batches.empty())
        lbl_code->setText(QString::number(choice_.batches.front().code));
    else if (!m_.choice.code_kept_without_batch)
        lbl_code->clear();
    lbl_qty->setText(QString::number(choice_.stock));
    if (!choice_.batches.empty())
        txt_rate->setText(choice_.batches.front().rate.fmt4());
    set_g6(0, history_days + 1, QString::number(choice_.stock));

    if (m_.parts.min_stock && (m_.parts.check1 != Check1Use::colour_change || Check1->isChecked())) {
        const QColor colour = val(lbl_qty->text()) < val(txt_stk->text())
                                  ? QApplication::palette().color(QPalette::ButtonText)
                                  : QColor::fromRgb(m_.stock_ok_rgb);
        set_back(this, colour);
    }
    if (m_.choice.chart_shown_at_end)
        msc1->show();
}

void SaleBillForm::set_g6(int row, int column, const QString& text)
{
    QTableWidgetItem* it = g6->item(row, column);
    if (it->text() != text)
        it->setText(text);
}

void SaleBillForm::empty_sales_row()
{
    for (int c = 0; c < g6->columnCount(); ++c) set_g6(0, c, QString());
}

void SaleBillForm::Combo_prod_Change()
{
    if (Combo_prod->currentIndex() >= 0 && !Combo_prod->currentText().isEmpty())
        return;
    empty_sales_row();
    chart_received_.fill(0);
    draw_chart();
    empty_choice_grids();
    for (QWidget* w : {static_cast<QWidget*>(g3), static_cast<QWidget*>(g4), static_cast<QWidget*>(g5)})
        w->hide();
    if (msc2)
        msc2->hide();
    if (p4)
        p4->hide();
    for (QLineEdit* e : {txt_sqty, txt_batch, txt_mrp, txt_s_rate, txt_vr, txt_pack, txt_rate}) e->clear();
    tex_exp->clear();
}

void SaleBillForm::g3_RowColChange()
{
    const int r = g3->currentRow();
    if (r < 0) {
        txt_rate->clear();
        lbl_code->clear();
        return;
    }
    txt_rate->setText(val(g3->item(r, g3_rate)->text()).fmt4());
    lbl_code->setText(g3->item(r, g3_code)->text());
}

void SaleBillForm::show_product_field(bool bar_code)
{
    txt_prod->setVisible(bar_code);
    Combo_prod->setVisible(!bar_code);
}

void SaleBillForm::focus_product_field()
{
    if (Combo_prod->isVisible())
        Combo_prod->setFocus();
    else
        txt_prod->setFocus();
}

void SaleBillForm::scan_bar_code()
{
    const ScannedLabel s = scan_label(state_.conn, txt_prod->text(), m_.choice.no_stock_names_product);
    if (s.kind == ScannedLabel::wrong_code || s.kind == ScannedLabel::no_stock) {
        state_.ask(s.prompt, mb_ok);
        txt_prod->setFocus();
        txt_prod->selectAll();
        return;
    }
    Combo_prod->setCurrentIndex(-1);
    const int at = Combo_prod->findData(QVariant::fromValue<qlonglong>(s.mcode));
    // A product the list does not offer (not for counter sale) stops here.
    if (at < 0)
        return;
    Combo_prod->setCurrentIndex(at);
    Combo_prod->show();
    int row = -1;
    if (g3->rowCount() == 1) {
        row = 0;
    } else {
        for (int r = 0; r < g3->rowCount() && row < 0; ++r)
            if (g3->item(r, g3_code)->text() == QString::number(s.code))
                row = r;
    }
    // A batch the list leaves out (expired before the bill month) stops here.
    if (row < 0)
        return;
    g3->setCurrentCell(row, 0);
    g3->selectRow(row);
    txt_sqty->setFocus();
    txt_prod->hide();
}

void SaleBillForm::Combo_prod_GotFocus()
{
    take_waiting_row();
}

void SaleBillForm::take_waiting_row()
{
    const std::optional<WaitingRow> row = waiting_bill_row(state_);
    if (row) {
        const int at = Combo_prod->findData(QVariant::fromValue<qlonglong>(row->mcode));
        if (at >= 0) {
            // Chosen again, a product is loaded again.
            if (Combo_prod->currentIndex() == at)
                Combo_prod_Click();
            else
                Combo_prod->setCurrentIndex(at);
            txt_sqty->setText(row->qty);
            bill_row_taken(state_);
            if (row->last)
                hand_over_ended(true);
            return;
        }
        // A product no longer offered holds the hand-over at its row.
        hand_over_ended(false);
    }
    // The product in the list is read again, so that the batches shown are
    // the stock as it stands now.
    if (Combo_prod->currentIndex() >= 0) {
        g3->setUpdatesEnabled(false);
        Combo_prod_Click();
        g3->setUpdatesEnabled(true);
    }
}

// ---------------------------------------------------------------- history

void SaleBillForm::chk_sales_Click()
{
    const bool shown = chk_sales->isChecked();
    msc1->setVisible(shown);
    g6->setVisible(shown);
    if (shown)
        g6->raise();
    Picture4->setVisible(!shown);
}

void SaleBillForm::msc1_Click()
{
    chart_type_ = chart_type_ == 1 ? 3 : 1;
    draw_chart();
}

void SaleBillForm::draw_chart()
{
    long top = 1;
    QList<qreal> received, sold;
    QList<QPointF> received_points, sold_points;
    for (int i = 0; i < history_days; ++i) {
        received << qreal(chart_received_[size_t(i)]);
        sold << qreal(chart_sold_[size_t(i)]);
        received_points << QPointF(i, received.back());
        sold_points << QPointF(i, sold.back());
        top = std::max({top, chart_received_[size_t(i)], chart_sold_[size_t(i)]});
    }
    // Whole series at once: one change each, not one per point.
    const bool bars = chart_type_ == 1;
    for (QBarSet* set : {received_bars_, sold_bars_}) set->remove(0, set->count());
    received_bars_->append(received);
    sold_bars_->append(sold);
    received_line_->replace(received_points);
    sold_line_->replace(sold_points);
    for (QAbstractSeries* s : chart_->series()) s->setVisible(qobject_cast<QBarSeries*>(s) ? bars : !bars);
    for (QAbstractAxis* a : chart_->axes(Qt::Vertical))
        if (auto* v = qobject_cast<QValueAxis*>(a))
            v->setRange(0, qreal(top));
}

// ---------------------------------------------------------------- form

void SaleBillForm::Form_Activate()
{
    mark_active_bill(m_, state_);
    focus_product_field();
    if (m_.reset.hides_find && state_.menu_reset == -1)
        cmd_find->hide();
}

void SaleBillForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A screen larger than the design gives its room to the item grid.
    const int wider = std::max(0, width() - 1024);
    const int taller = std::max(0, height() - 700);
    g1->setGeometry(4, g1->y(), 1016 + wider, 196 + 404 - g1->y() + taller);
    if (Grid1)
        Grid1->setGeometry(g1->geometry());
    g2->move(4, 604 + taller);
    msc1->setGeometry(430, 604 + taller, 590 + wider, 92);
    place_msc2();
}

void SaleBillForm::closeEvent(QCloseEvent* event)
{
    if (!slots_.lines().empty() && !(m_.reset.closes_with_lines && state_.menu_reset == -1)) {
        state_.ask("ITEMS FOUND. PLEASE SAVE.", mb_information, "Tarvo");
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void SaleBillForm::on_focus_in(QWidget* w, Qt::FocusReason reason)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        QTimer::singleShot(0, e, &QLineEdit::selectAll);
    if (w == txt_id && state_.pass_code != 0) {
        // Back from the quick stock-row editor: the batch list it changed goes.
        g3->hide();
        if (p4)
            p4->hide();
        state_.pass_code = 0;
        focus_product_field();
    }
    if (w == Combo_prod && reason != Qt::PopupFocusReason)
        Combo_prod_GotFocus();
}

bool SaleBillForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && tools_event(w, event))
        return true;
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Every key goes through the screen's one table of keys.
            QWidget* const outer = keyed_;
            keyed_ = w;
            const bool taken = keys_.dispatch(w, static_cast<QKeyEvent*>(event));
            keyed_ = outer;
            if (taken)
                return true;
            break;
        }
        case QEvent::KeyRelease:
            if (w == txt_id)
                txt_id->selectAll();
            break;
        case QEvent::FocusIn:
            if (w)
                on_focus_in(w, static_cast<QFocusEvent*>(event)->reason());
            if (w == g3)
                g3_focus(true);
            break;
        case QEvent::FocusOut:
            if (w == g3)
                g3_focus(false);
            // The quantity box keeps whole units: the line takes what it shows.
            if (w == txt_sqty &&
                (m_.adding.empty_quantity_reads_zero || !txt_sqty->text().trimmed().isEmpty()))
                txt_sqty->setText(QString::number(whole_even(val(txt_sqty->text()))));
            // A discount typed with more places than a line keeps shows
            // the rate the line will be priced and stored at.
            if (w == txt_disc && !txt_disc->isReadOnly()) {
                const Money typed = val(txt_disc->text());
                if (stored_percent(typed) != typed)
                    txt_disc->setText(stored_percent(typed).fmt2());
            }
            // An expiry is left only with a month 1 to 12.
            if (w == tex_exp && isVisible()) {
                const int month = int(whole(val(tex_exp->text().left(2))));
                if (month < 1 || month > 12)
                    QTimer::singleShot(0, tex_exp, [this] { tex_exp->setFocus(Qt::OtherFocusReason); });
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (w == txt_disc)
                txt_disc_DblClick();
            else if (w == Label1)
                Label1_DblClick();
            else if (w == txt_stk)
                txt_stk_DblClick();
            else if (w == txt_mod_no)
                txt_mod_no_DblClick();
            break;
        case QEvent::MouseButtonPress:
            if (w == lbl_id[0])
                slots_.drag_from_id1 = 1;
            if (w == msc1->viewport())
                msc1_Click();
            if (msc2 && w == msc2->viewport())
                msc2_Click();
            if (w == lbl_code && m_.adding.code_click_labels)
                lbl_code_Click();
            break;
        case QEvent::MouseButtonRelease:
            // Label 1 let go over label 2 is the drop of a slot's bill on another.
            if (w == lbl_id[0] && slots_.drag_from_id1 == 1) {
                const QPoint at =
                    lbl_id[1]->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                if (lbl_id[1]->rect().contains(at))
                    lbl_id2_DragDrop();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- line entry

int SaleBillForm::current_slot() const
{
    return BillSlots::slot_named(txt_id->text());
}

void SaleBillForm::show_box(const EntryBox& b)
{
    state_.ask(b.prompt, b.style, b.title);
}

void SaleBillForm::focus_field(EntryField f)
{
    switch (f) {
        case EntryField::none:
            return;
        case EntryField::product:
            focus_product_field();
            return;
        case EntryField::Combo_prod:
            show_product_field(false);
            Combo_prod->setFocus();
            return;
        case EntryField::tex:
            tex->setFocus();
            return;
        case EntryField::txt_id:
            txt_id->setFocus();
            return;
        case EntryField::txt_sqty:
            txt_sqty->setFocus();
            return;
        case EntryField::txt_disc:
            txt_disc->setFocus();
            return;
        case EntryField::txt_batch:
            txt_batch->setFocus();
            return;
        case EntryField::tex_exp:
            tex_exp->setFocus();
            return;
        case EntryField::txt_adr1:
            txt_adr1->setFocus();
            return;
        case EntryField::combo_doc:
            combo_doc->setFocus();
            return;
        case EntryField::combo_cust:
            combo_cust->setFocus();
            return;
        case EntryField::txt_rate:
        case EntryField::txt_mrp:
        case EntryField::txt_s_rate: {
            QLineEdit* e = f == EntryField::txt_rate  ? txt_rate
                           : f == EntryField::txt_mrp ? txt_mrp
                                                      : txt_s_rate;
            e->setEnabled(true);
            e->setFocus();
            return;
        }
    }
}

void SaleBillForm::cmd_add_Click()
{
    const AddDecision d =
        decide_add(m_, state_, tex->date(), txt_sqty->text(), txt_disc->text(), slots_.mod_mode);
    if (d.box)
        show_box(*d.box);
    if (d.empty_discount)
        txt_disc->clear();
    if (d.road == AddDecision::refused) {
        focus_field(d.focus);
        return;
    }
    if (d.road == AddDecision::sale) {
        state_.discount_unlocked = 0;
        add_sale_line();
    } else if (d.road == AddDecision::customer_return) {
        // A return refused for its fields keeps the rate box as it was, to
        // be put right with the rest.
        if (!add_return_line())
            return;
        if (!m_.adding.disables_rate_always)
            txt_rate->setEnabled(false);
    }
    if (m_.adding.disables_rate_always)
        txt_rate->setEnabled(false);
    rate_unlocked_ = false;
    show_item_count();
    int shown = 0;
    for (int r = 0; r < g1->rowCount(); ++r) shown += g1->isRowHidden(r) ? 0 : 1;
    // Only the members that count their items hold a bill to the option.
    if (m_.parts.items_label && items_notice(shown, state_.opt_max_items))
        state_.ask("NOTICE NUMBER OF ITEMS.", mb_information, "TARVO");
    lbl_qty->clear();
    txt_stk->clear();
    if (g1->rowCount() > 0)
        g1->scrollToItem(g1->item(g1->rowCount() - 1, 0));
}

void SaleBillForm::add_sale_line()
{
    SaleEntry e;
    e.slot = current_slot();
    const int row = g3->currentRow();
    if (row >= 0 && size_t(row) < choice_.batches.size())
        e.batch = choice_.batches[size_t(row)];
    e.mcode = Combo_prod->currentIndex() >= 0 ? long(Combo_prod->currentData().toLongLong()) : 0;
    e.product = Combo_prod->currentText();
    e.qty = whole_even(val(txt_sqty->text()));
    e.rate = val(txt_rate->text());
    e.disc = stored_percent(val(txt_disc->text()));
    e.packing = int(whole(val(txt_pack->text())));
    e.sales_boy = int(whole(val(txt_sb->text())));
    e.bill_date = tex->date();
    if (e.slot >= 1 && e.slot <= slot_count)
        e.bill_no = slots_.mark(e.slot).bill_no;

    const SalePlan plan = plan_sale_line(m_, e);
    if (plan.stop != EntryField::none) {
        focus_field(plan.stop);
        return;
    }
    for (const EntryQuestion& q : plan.questions)
        if (state_.ask(q.prompt, q.style, q.title) != ans_yes) {
            focus_field(q.on_refusal);
            return;
        }
    play_sound(state_.app_path, "WAIT");
    if (plan.low_price) {
        play_sound(state_.app_path, plan.low_price->sound);
        if (state_.ask(plan.low_price->prompt, plan.low_price->style, plan.low_price->title) == ans_no) {
            focus_field(plan.low_price->on_refusal);
            return;
        }
    }
    const LineWrite w = write_sale_line(state_.conn, m_, e, plan, state_.cur_user_id);
    if (!w.ok) {
        show_box(*w.refusal);
        if (w.not_held) {
            reload_slot(e.slot);
        } else if (w.short_of_stock) {
            // Short of stock: the batches as they stand now, the line as typed.
            reload_batches();
            txt_sqty->setFocus();
        } else {
            focus_field(EntryField::Combo_prod);
        }
        return;
    }

    slots_.append(sale_bill_line(e, plan, w.code));
    append_row(g1, g1_cells(slots_.lines().back()));
    g1->item(g1->rowCount() - 1, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    play_sound(state_.app_path, "item_add");
    recompute_slot_totals();
    reset_product_entry();
    txt_disc->clear();
    open_discount_by_right();
    txt_id->setText(QString());
    txt_id->setText(QString::number(e.slot));
    rewrite_slot_file();
}

void SaleBillForm::reload_batches()
{
    const QString qty = txt_sqty->text(), rate = txt_rate->text(), disc = txt_disc->text();
    const long code = val(lbl_code->text()).units() / Money::scale;
    Combo_prod_Click();
    for (size_t r = 0; r < choice_.batches.size(); ++r)
        if (choice_.batches[r].code == code) {
            g3->setCurrentCell(int(r), 0);
            g3->selectRow(int(r));
        }
    txt_sqty->setText(qty);
    txt_rate->setText(rate);
    txt_disc->setText(disc);
}

void SaleBillForm::reset_product_entry()
{
    const bool bar_code = !txt_prod->text().isEmpty();
    show_product_field(bar_code);
    focus_product_field();
    Combo_prod->setCurrentIndex(-1);
    // Nothing of the line just added stays to be taken for the next one.
    for (QLineEdit* e : {txt_prod, txt_sqty, txt_rate, txt_pack}) e->clear();
    lbl_code->clear();
    if (p4)
        p4->hide();
    empty_choice_grids();
    for (QWidget* w : {static_cast<QWidget*>(g3), static_cast<QWidget*>(g4), static_cast<QWidget*>(g5)})
        w->hide();
}

bool SaleBillForm::add_return_line()
{
    ReturnEntry e;
    e.mcode = Combo_prod->currentIndex() >= 0 ? long(Combo_prod->currentData().toLongLong()) : 0;
    e.product = Combo_prod->currentText();
    e.qty = std::labs(whole_even(val(txt_sqty->text())));
    e.batch = txt_batch->text();
    e.exp_text = tex_exp->text();
    e.mrp = val(txt_mrp->text());
    e.unit_rate = val(txt_s_rate->text());
    e.rate = val(txt_rate->text());
    e.disc = stored_percent(val(txt_disc->text()));
    e.tax_rate = val(txt_vr->text());
    e.incl = opt_incl->isChecked();
    e.packing = int(whole(val(txt_pack->text())));
    e.bill_date = tex->date();

    const ReturnCheck c = check_return_line(e);
    if (c.box)
        show_box(*c.box);
    if (c.stop != EntryField::none) {
        focus_field(c.stop);
        return false;
    }
    const LineWrite w = write_return_line(state_.conn, e, state_.cur_user_id);
    if (!w.ok) {
        show_box(*w.refusal);
        return false;
    }
    slots_.append_return(return_grid_line(e, w.code));
    show_returns();
    reset_product_entry();
    return true;
}

void SaleBillForm::show_return_fields(bool shown)
{
    for (QWidget* w : findChildren<QWidget*>())
        if (const QString n = w->objectName();
            n == "Label9" || n == "Label10" || n == "Label12" || n == "Label13" || n == "Label14")
            w->setVisible(shown);
    for (QWidget* w :
         {static_cast<QWidget*>(txt_batch), static_cast<QWidget*>(tex_exp), static_cast<QWidget*>(txt_vr),
          static_cast<QWidget*>(txt_mrp), static_cast<QWidget*>(txt_s_rate), static_cast<QWidget*>(Frame3)})
        w->setVisible(shown);
}

void SaleBillForm::txt_sqty_Change()
{
    // A member without customer returns never shows their boxes.
    if (!m_.returns.typed_on_bill)
        return;
    if (val(txt_sqty->text()) < Money{}) {
        if (slots_.mod_mode == -1) {
            state_.ask("CREDIT NOTE ADDITION IN MODIFICATION NOT POSSIBLE.", mb_critical, "TARVO");
            return;
        }
        show_return_fields(true);
        txt_rate->setEnabled(true);
        return;
    }
    show_return_fields(false);
    if (!state_.is_super_user())
        txt_rate->setEnabled(false);
}

void SaleBillForm::txt_disc_DblClick()
{
    if (!show_form)
        return;
    show_form("frmLogin1");
    if (state_.modify_unlocked == 0)
        return;
    txt_disc->setReadOnly(false);
    Command4->setEnabled(true);
}

void SaleBillForm::Label1_DblClick()
{
    if (!rights_("all_rate")) {
        if (!show_form)
            return;
        show_form("frmLogin1");
        if (state_.modify_unlocked == 0)
            return;
        rate_unlocked_ = true;
    }
    txt_rate->setEnabled(true);
    txt_rate->setFocus();
}

void SaleBillForm::unit_rate_from_mrp()
{
    const std::optional<Money> unit = billing::unit_rate_from_mrp(val(txt_pack->text()), val(txt_mrp->text()),
                                                                  opt_incl->isChecked(), val(txt_vr->text()));
    const QString text = unit ? unit->fmt4() : QString();
    txt_s_rate->setText(text);
    txt_rate->setText(text);
}

void SaleBillForm::txt_batch_Change()
{
    if (Combo_prod->currentIndex() < 0)
        return;
    const std::optional<KnownBatch> b =
        find_batch(state_.conn, long(Combo_prod->currentData().toLongLong()), txt_batch->text());
    if (!b)
        return;
    (b->incl ? opt_incl : opt_exclusive)->setChecked(true);
    unit_rate_from_mrp();
    txt_mrp->setText(b->mrp_in.fmt2());
    tex_exp->setText(fmt_expiry(b->exp_dt));
    txt_vr->setText(b->tax_rate.fmt2());
    // The batch's own rate comes last: the MRP and VAT just set work a unit
    // rate out of the MRP, which must not stand in for the rate the batch
    // was sold at.
    txt_rate->setText(b->rate.fmt4());
    txt_s_rate->setText(b->rate.fmt4());
}

void SaleBillForm::txt_stk_DblClick()
{
    if (Combo_prod->currentIndex() < 0) {
        if (Combo_prod->isVisible())
            Combo_prod->setFocus();
        return;
    }
    show_box(write_min_stock(state_.conn, long(Combo_prod->currentData().toLongLong()),
                             whole(val(txt_stk->text()))));
}

void SaleBillForm::lbl_code_Click()
{
    const long code = whole(val(lbl_code->text()));
    if (code == 0)
        return;
    state_.label_code = code;
    if (show_form)
        show_form("bar_code");
}

void SaleBillForm::g3_focus(bool in)
{
    QFont f = g3->font();
    f.setPointSize(in ? 12 : 10);
    g3->setFont(f);
    g3->verticalHeader()->setDefaultSectionSize(in ? 23 : row_height);
    QWidget* moved = p4 ? static_cast<QWidget*>(p4) : static_cast<QWidget*>(g3);
    const QRect home = Picture3->geometry();
    const QRect wide(33, 250, 936, home.height());
    moved->setGeometry(in ? wide : home);
    if (p4)
        g3->setGeometry(0, 0, moved->width(), moved->height() - 4);
    // The columns grow and shrink with the grid and its font.
    fit_columns_to_cells(g3);
    if (in) {
        moved->raise();
        if (g3->rowCount() > 0 && g3->currentRow() < 0)
            g3->setCurrentCell(0, 0);
    }
}

// ---------------------------------------------------------------- lines and returns

void SaleBillForm::recompute_slot_totals()
{
    const int slot = current_slot();
    for (int r = 0; r < g1->rowCount() && size_t(r) < slots_.lines().size(); ++r)
        g1->setRowHidden(r, slot == 0 || slots_.lines()[size_t(r)].slot != slot);
    for (int s = 1; s <= slot_count; ++s) set_label_caption(s, slots_.label_caption(s));
}

void SaleBillForm::rewrite_slot_file()
{
    billing::rewrite_slot_file(state_.user_temp_dir, m_, slots_, current_slot(), state_.user_name);
}

void SaleBillForm::show_item_count()
{
    int shown = 0;
    for (int r = 0; r < g1->rowCount(); ++r) shown += g1->isRowHidden(r) ? 0 : 1;
    items->setText("No of items : " + QString::number(shown));
}

void SaleBillForm::remove_g1_row(int row)
{
    g1->removeRow(row);
}

void SaleBillForm::reload_slot(int slot)
{
    if (slot < 1 || slot > slot_count)
        return;
    remove_lines(slots_.codes(slot));
    const QString date = slots_.mark(slot).date;
    slots_.mark(slot) = SlotMark{};
    slots_.mark(slot).date = date;
    std::vector<DraftLine> drafts = load_drafts(state_.conn, m_, state_.cur_user_id);
    std::erase_if(drafts, [slot, this](const DraftLine& d) {
        return d.line.slot != slot || slots_.line(d.line.code) != nullptr;
    });
    take_drafts(slots_, drafts);
    show_lines();
    // The slot switch runs again over the slot read back: a saved bill no
    // longer held leaves modification.
    txt_id->setText(QString());
    txt_id->setText(QString::number(slot));
    if (slots_.mod_mode == 0)
        lock_slots(false);
    recompute_slot_totals();
    rewrite_slot_file();
    show_item_count();
}

void SaleBillForm::remove_lines(const std::vector<long>& codes)
{
    for (long code : codes) {
        for (int r = 0; size_t(r) < slots_.lines().size(); ++r)
            if (slots_.lines()[size_t(r)].code == code) {
                remove_g1_row(r);
                break;
            }
        slots_.remove(code);
    }
}

bool SaleBillForm::g1_KeyDown(QKeyEvent* e)
{
    const int row = g1->currentRow();
    switch (e->key()) {
        case Qt::Key_F8:
            focus_product_field();
            return true;
        case Qt::Key_F4:
            if (m_.parts.profit_key && (state_.is_super_user() || rights_("show_prate_sale")))
                state_.ask(profit_prompt(bill_profit(state_.conn, m_, state_.cur_user_id, current_slot())),
                           mb_information, "TARVO");
            show_item_count();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            // The grid's own move skips hidden rows; from a hidden row, step to
            // the next shown one the key points at.
            if (row < 0 || !g1->isRowHidden(row))
                return false;
            const int step = e->key() == Qt::Key_Down ? 1 : -1;
            for (int r = row + step; r >= 0 && r < g1->rowCount(); r += step)
                if (!g1->isRowHidden(r)) {
                    g1->setCurrentCell(r, 0);
                    g1->selectRow(r);
                    break;
                }
            return true;
        }
        case Qt::Key_Delete: {
            if (e->modifiers() & Qt::ShiftModifier)
                return false;
            const int slot = current_slot();
            if (row < 0 || g1->isRowHidden(row)) {
                if (slot != 0 && slots_.mark(slot).bill_no != 0 && slots_.count(slot) < 2)
                    state_.ask("LAST ROW IN THIS BILL CAN NOT BE DELETED.", mb_information, "TARVO");
                return true;
            }
            const long code = slots_.lines()[size_t(row)].code;
            const LineChange c = delete_sale_line(state_.conn, m_, slots_, slot, code, state_.cur_user_id);
            if (c.box)
                show_box(*c.box);
            if (c.not_held)
                reload_slot(slot);
            if (!c.done)
                return true;
            slots_.remove(code);
            remove_g1_row(row);
            play_sound(state_.app_path, "item_delete");
            recompute_slot_totals();
            rewrite_slot_file();
            show_item_count();
            return true;
        }
        default:
            show_item_count();
            return false;
    }
}

void SaleBillForm::g1_DblClick()
{
    const int row = g1->currentRow();
    if (row < 0 || size_t(row) >= slots_.lines().size())
        return;
    if (!m_.slot_bar.moves_lines || (m_.slot_bar.move_follows_kle_gkk && state_.opt_kle_gkk == 1))
        return;
    const BillLine& line = slots_.lines()[size_t(row)];
    bool ok = false;
    const QString answer = state_.msg ? state_.msg->input("MOVE ITEM TO OTHER BILL ID", "TARVO",
                                                          QString::number(line.slot + 1), &ok)
                                      : QString();
    const int from = line.slot;
    const MoveOutcome o =
        move_sale_line(state_.conn, m_, slots_, line.code, from, state_.cur_user_id, answer, ok);
    if (o.box)
        show_box(*o.box);
    if (o.not_held)
        reload_slot(from);
    if (o.moved == 0)
        return;
    slots_.move(line.code, o.moved);
    g1->item(row, 18)->setText(QString::number(o.moved));
    recompute_slot_totals();
}

void SaleBillForm::cmd_clear_Click()
{
    const int slot = current_slot();
    const ClearPlan p = plan_clear(slots_, slot);
    if (p.refusal) {
        show_box(*p.refusal);
        return;
    }
    if (m_.slot_bar.clear_asks &&
        state_.ask(clear_question(slot), mb_yes_no + mb_default2, "TARVO") != ans_yes)
        return;
    const LineChange c = clear_lines(state_.conn, m_, slots_, slot, p.codes, state_.cur_user_id);
    if (c.box)
        show_box(*c.box);
    if (c.not_held)
        reload_slot(slot);
    if (c.done) {
        remove_lines(p.codes);
        recompute_slot_totals();
        rewrite_slot_file();
        show_item_count();
    }
    txt_id->setFocus();
}

bool SaleBillForm::g7_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F8) {
        focus_product_field();
        return true;
    }
    if (e->key() != Qt::Key_Delete)
        return false;
    const int row = g7->currentRow();
    if (row >= 0 && size_t(row) < slots_.returns().size()) {
        const long code = slots_.returns()[size_t(row)].code;
        const LineChange c =
            delete_return_line(state_.conn, slots_, current_slot(), code, state_.cur_user_id);
        if (c.box)
            show_box(*c.box);
        if (c.done)
            slots_.remove_return(code);
        if (c.not_held) {
            read_slot_returns();
            return true;
        }
    }
    show_returns();
    return true;
}

// ---------------------------------------------------------------- line changes

void SaleBillForm::show_line(long code)
{
    for (int r = 0; size_t(r) < slots_.lines().size(); ++r)
        if (slots_.lines()[size_t(r)].code == code) {
            set_row(g1, r, g1_cells(slots_.lines()[size_t(r)]));
            g1->item(r, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            return;
        }
}

void SaleBillForm::refresh_g1_cells()
{
    for (const BillLine& l : slots_.lines()) show_line(l.code);
}

StepOutcome SaleBillForm::quantity_step(long code, int step)
{
    play_sound(state_.app_path, "WAIT");
    const int slot = slots_.line(code) ? slots_.line(code)->slot : 0;
    const StepOutcome o = step_quantity(state_.conn, m_, slots_, code, step, state_.cur_user_id);
    if (!o.done) {
        if (o.box) {
            show_box(*o.box);
            if (o.not_held) {
                reload_slot(slot);
                return o;
            }
            if (!o.short_of_stock)
                focus_field(EntryField::Combo_prod);
        }
        return o;
    }
    show_line(code);
    play_sound(state_.app_path, "item_add");
    recompute_slot_totals();
    rewrite_slot_file();
    return o;
}

void SaleBillForm::revise_quantity(long code)
{
    const long old_qty = slots_.line(code)->qty;
    bool ok = false;
    const QString answer =
        state_.msg ? state_.msg->input(revision_prompt, "TARVO", QString::number(old_qty), &ok) : QString();
    const Revision r = plan_revision(old_qty, answer, ok);
    if (r.kind == Revision::nothing)
        return;
    if (r.kind == Revision::delete_line) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        g1_KeyDown(&del);
        return;
    }
    for (int i = 0; i < r.count; ++i) {
        const StepOutcome o = quantity_step(code, r.step);
        if (o.not_held)
            return;
        // A batch out of stock refuses every further unit as well.
        if (!o.done && (m_.revision.stops_on_failure || o.short_of_stock || !o.box))
            break;
    }
    rewrite_slot_file();
}

bool SaleBillForm::g1_KeyPress(QKeyEvent* e)
{
    const bool enter = is_enter(e) && m_.revision.by_enter;
    const int step = e->text() == "+" ? 1 : e->text() == "-" ? -1 : 0;
    const int row = g1->currentRow();
    const bool on_line = row >= 0 && size_t(row) < slots_.lines().size();
    if (!enter && step == 0) {
        // Any other typed character only brings the grid and the slot's item
        // file up to date; the key goes on to the grid.
        if (typed_character(e) && on_line) {
            g1->viewport()->update();
            lbl_cr->update();
            rewrite_slot_file();
        }
        return false;
    }
    if (!on_line || g1->isRowHidden(row))
        return true;
    const long code = slots_.lines()[size_t(row)].code;
    if (enter)
        revise_quantity(code);
    else
        quantity_step(code, step);
    show_item_count();
    return true;
}

void SaleBillForm::Command4_Click()
{
    const Money d = stored_percent(val(txt_disc->text()));
    if (const std::optional<EntryBox> box = check_discount_range(d)) {
        show_box(*box);
        txt_disc->setFocus();
        return;
    }
    if (const std::optional<EntryBox> box = check_discount_limit(state_, d)) {
        show_box(*box);
        txt_disc->clear();
        txt_disc->setFocus();
        return;
    }
    state_.discount_unlocked = 0;
    show_slot_change(discount_slot(state_.conn, m_, slots_, current_slot(), d, state_.cur_user_id));
}

bool SaleBillForm::show_slot_change(const SlotChange& c)
{
    refresh_g1_cells();
    // A command ended half-way leaves the labels and the item file as they were.
    if (!c.ok) {
        show_box(*c.box);
        if (c.not_held)
            reload_slot(current_slot());
        if (Combo_prod->isVisible())
            Combo_prod->setFocus();
        return false;
    }
    recompute_slot_totals();
    rewrite_slot_file();
    return true;
}

void SaleBillForm::cmd_half_Click()
{
    if (slots_.lines().empty())
        return;
    play_sound(state_.app_path, "WAIT");
    if (!show_slot_change(halve_slot(state_.conn, m_, slots_, current_slot(), state_.cur_user_id,
                                     [this] { play_sound(state_.app_path, "item_add"); })))
        return;
    if (Combo_prod->isVisible())
        Combo_prod->setFocus();
}

// ---------------------------------------------------------------- SAVE and printing

SaveParty SaleBillForm::read_party() const
{
    SaveParty p;
    p.customer_chosen = combo_cust->currentIndex() >= 0;
    p.cuscode = p.customer_chosen ? long(combo_cust->currentData().toLongLong()) : 0;
    p.customer_text = combo_cust->currentText();
    p.adr1 = txt_adr1->text();
    p.adr2 = txt_adr2->text();
    p.phone = txt_phone->text();
    p.city = txt_city->text();
    p.doctor_chosen = combo_doc->currentIndex() >= 0;
    p.doc_code = p.doctor_chosen ? long(combo_doc->currentData().toLongLong()) : 0;
    p.doc_adr = txt_doc_adr->text();
    return p;
}

void SaleBillForm::cmd_save_Click()
{
    if (const std::optional<SaveRefusal> r = check_save_party(m_, state_, tex->date(), read_party())) {
        show_box(r->box);
        focus_field(r->focus);
        return;
    }
    if (slots_.lines().empty()) {
        const SaveRefusal r = nothing_to_save(m_);
        show_box(r.box);
        focus_field(r.focus);
        return;
    }
    slots_.save_cr_note = 0;
    if (!slots_.returns().empty()) {
        if (slots_.mod_mode == 0) {
            const EntryBox q = credit_note_question();
            if (state_.ask(q.prompt, q.style, q.title) == ans_yes)
                slots_.save_cr_note = -1;
        } else {
            slots_.save_cr_note = -1;
        }
    }
    const int slot = current_slot();
    if (slot == 0 || slots_.count(slot) == 0) {
        const SaveRefusal r = no_items_in_slot();
        show_box(r.box);
        focus_field(r.focus);
        return;
    }
    if (combo_doc->currentText().trimmed().isEmpty())
        combo_doc->setCurrentIndex(-1);
    if (combo_cust->currentText().trimmed().isEmpty())
        combo_cust->setCurrentIndex(-1);

    SaveRequest r;
    r.slot = slot;
    r.line_codes = slots_.codes(slot);
    r.user_id = state_.cur_user_id;
    r.modified = slots_.mod_mode == -1;
    if (r.modified) {
        r.bill_no = slots_.cur_bill_no;
        r.vno = slots_.mark(slot).vno;
    } else {
        slots_.new_bill_date = fmt_short_date(tex->date());
        // Returns held from before a saved bill was opened are not its own:
        // only a new bill takes the returns the grid lists.
        if (slots_.save_cr_note == -1)
            for (const ReturnLine& ret : slots_.returns()) r.return_codes.push_back(ret.code);
    }
    for (QLineEdit* e : {txt_doc_adr, txt_adr1, txt_adr2, txt_phone, txt_city})
        if (e->text().trimmed().isEmpty())
            e->setText("-");
    r.stamp = stamp_values(read_party(), tex->date());

    const SaveOutcome o = save_bill(state_.conn, m_, r);
    if (o.not_held) {
        show_box(line_not_held_box());
        reload_slot(slot);
        return;
    }
    if (!o.ok) {
        show_box(o.refusal ? *o.refusal : save_failed_box());
        return;
    }
    if (m_.save.says_hi && o.bill.vno == 0)
        state_.ask("HI", mb_ok);
    slots_.cur_bill_no = o.bill.bill_no;
    slots_.bill_cr_note_no = o.bill.cr_note_no;
    reset_after_save(slot);
}

void SaleBillForm::open_discount_by_right()
{
    // A member that opens the discount to the super user alone leaves his
    // boxes as they are.
    if (m_.adding.discount_super_user_only && state_.is_super_user())
        return;
    const bool discount_open =
        state_.is_super_user() || (!m_.adding.discount_super_user_only && rights_("all_dis_sale"));
    txt_disc->setReadOnly(!discount_open);
    Command4->setEnabled(discount_open);
}

void SaleBillForm::take_written_lines(const std::vector<BillLine>& lines)
{
    if (lines.empty())
        return;
    const int slot = lines.front().slot;
    for (const BillLine& l : lines) slots_.append(l);
    show_lines();
    // The slot switch runs again over the slot that took the lines.
    txt_id->setText(QString());
    txt_id->setText(QString::number(slot));
    recompute_slot_totals();
}

void SaleBillForm::reset_after_save(int slot)
{
    const SlotParty& party = slots_.party(slot);
    last_bills_.add({slots_.cur_bill_no, party.cust_name + "," + party.doc_name, slots_.total(slot), false,
                     slots_.bill_cr_note_no >= 1 ? slots_.bill_cr_note_no : 0});
    remove_lines(slots_.codes(slot));
    show_last_bills();
    empty_saved_slot(slots_, slot, QDate::currentDate());
    recompute_slot_totals();
    file_saved_bill(state_.user_temp_dir, m_, slot, slots_.cur_bill_no);

    slots_.mod_mode = 0;
    show_bill_in_hand();
    combo_cust->setCurrentIndex(-1);
    for (QLineEdit* e : {txt_adr1, txt_adr2, txt_city, txt_phone}) e->clear();
    slots_.cur_bill_no = 0;
    slots_.bill_cr_note_no = 0;
    txt_disc->setText("0");
    lock_slots(false);
    if (!state_.is_super_user() && !rights_("all_modify_sale"))
        Command1->setEnabled(false);
    open_discount_by_right();
    if (m_.save.clears_doctor_choice)
        combo_doc->setCurrentIndex(-1);
    txt_doc_adr->clear();
    if (const QDate d = parse_short_date(slots_.new_bill_date); d.isValid())
        tex->setDate(d);
    if (slots_.save_cr_note == -1) {
        while (!slots_.returns().empty()) slots_.remove_return(slots_.returns().front().code);
        show_returns();
        lbl_pay->setText("0.00");
    }
    // The slot is a new bill's again: it shows the returns still pending,
    // for the next bill.
    read_slot_returns();
    show_item_count();
    focus_product_field();
}

void SaleBillForm::show_last_bills()
{
    g2->setRowCount(0);
    for (const SavedBillRow& r : last_bills_.rows()) append_row(g2, g2_cells(r));
    for (int r = 0; r < g2->rowCount(); ++r)
        g2->item(r, 1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void SaleBillForm::cmd_print_Click()
{
    if (last_bills_.rows().empty())
        return;
    const bool may_reprint = state_.is_super_user() || rights_("one_print");
    const bool went_on =
        print_saved_bill(state_, m_, last_bills_.row(last_bills_.rows().size() - 1), may_reprint);
    show_last_bills();
    if (!went_on && m_.printing.no_ends_command)
        return;
    focus_product_field_unless_previewed();
}

void SaleBillForm::focus_product_field_unless_previewed()
{
    // A preview that opened has the focus and stands in front; taking the
    // focus back would bring the bill over it. Closing the preview brings
    // the bill back with the focus on its product.
    if (QWidget* f = QApplication::focusWidget(); f && f != this && !isAncestorOf(f))
        return;
    focus_product_field();
}

void SaleBillForm::g2_DblClick(int row)
{
    if (row < 0 || size_t(row) >= last_bills_.rows().size())
        return;
    if (!m_.printing.g2_double_click_prints) {
        if (last_bills_.rows()[size_t(row)].bill_no != 0)
            Combo_prod->setFocus();
        return;
    }
    const bool may_reprint = state_.is_super_user() || rights_("one_print");
    const bool went_on = print_saved_bill(state_, m_, last_bills_.row(size_t(row)), may_reprint);
    show_last_bills();
    if (went_on)
        focus_product_field_unless_previewed();
}

void SaleBillForm::Command9_Click()
{
    reprint_bill(state_, m_, whole_even(val(txt_mod_no->text())));
}

}  // namespace tarvo::billing
