// The sale-bill screen's frame: it builds the panels, wires them to each
// other and to the handlers, opens the screen with the user's drafts, and
// runs the slot switch and the party's choices.
#include "sale_bill_form.h"
#include "core/layout_units.h"

#include "sale_bill_item_grid.h"
#include "sale_bill_line_entry.h"
#include "sale_bill_party.h"
#include "sale_bill_return_grid.h"
#include "sale_bill_slot_bar.h"
#include "sale_bill_totals.h"
#include "sale_bill_widgets.h"

#include "billing/figures.h"
#include "billing/held_lines.h"
#include "billing/handed_rows.h"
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

#include <algorithm>

namespace tarvo::billing {

using namespace sale_widgets;

namespace {

// How far the item grid (196 lines high in the design) gives way to a short
// desk: its heading and four lines stay.
constexpr int item_grid_give = 80;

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
    // A desk shorter than the design takes its rows from the item grid.
    set_least_size(this, QSize(1024, 700 - item_grid_give));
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
    // The slot labels too: a key that reaches one is the screen's.
    for (ClickLabel* l : slot_bar_->lbl_id) l->installEventFilter(this);
    line_->Label1->installEventFilter(this);
    line_->lbl_code->installEventFilter(this);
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
    party_ = std::make_unique<PartyFields>(this, m_);
}

void SaleBillForm::build_line()
{
    line_ = std::make_unique<LineEntry>(this, m_);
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
    slot_bar_ = new SlotBar(this, m_, slots_);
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

    returns_ = new ReturnGrid(this, state_, slots_);

    const QRect batch_place = returns_->Picture3->geometry();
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

    item_grid_ = std::make_unique<ItemGrid>(this);
    g2 = grid(this, "g2", {"Bill No", "Name", "Amount", "", ""}, QRect(4, 604, 420, 92));
    set_widths(g2, {900, 2800, 1100, 300, 600});

    if (m_.parts.grid1) {
        Grid1 = grid(this, "Grid1", {"", "NAME", "ADDR", "PHONE", "CITY", "DOCTOR", ""},
                     item_grid_->g1->geometry());
        // "NAME" twice as wide as each of the other four.
        const int part = (item_grid_->g1->width() - 20) / 6 * layout_units_per_pixel;
        set_widths(Grid1, {0, part * 2, part, part, part, part, 0});
        Grid1->hide();
    }
}

void SaleBillForm::wire()
{
    connect(cmd_ref, &QPushButton::clicked, this, &SaleBillForm::cmd_ref_Click);
    connect(slot_bar_->txt_id, &QLineEdit::textChanged, this, &SaleBillForm::txt_id_Change);
    connect(slot_bar_, &SlotBar::one_dropped_on_two, this, &SaleBillForm::lbl_id2_DragDrop);
    // The return total follows the grid, and what the slot shown pays with it.
    connect(returns_, &ReturnGrid::shown, this, [this] {
        if (slot_bar_->totals().show_returns(slots_.returns_caption()))
            lbl_cr_Change();
    });
    connect(party_->combo_cust, &QComboBox::currentIndexChanged, this, &SaleBillForm::combo_cust_Click);
    connect(party_->combo_doc, &QComboBox::currentIndexChanged, this, &SaleBillForm::combo_doc_Click);
    const std::pair<QLineEdit*, PartyBox> party_boxes[] = {{party_->txt_adr1, PartyBox::txt_adr1},
                                                           {party_->txt_adr2, PartyBox::txt_adr2},
                                                           {party_->txt_city, PartyBox::txt_city},
                                                           {party_->txt_phone, PartyBox::txt_phone},
                                                           {party_->txt_doc_adr, PartyBox::txt_doc_adr}};
    for (const auto& [e, which] : party_boxes)
        connect(e, &QLineEdit::textChanged, this, [this, which](const QString& text) {
            slots_.store_text(slot_bar_->txt_id->text(), which, text,
                              party_->combo_cust->currentIndex() >= 0);
        });
    // A date typed for a saved bill under modification stays with its slot.
    connect(tex, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        const int slot = BillSlots::slot_named(slot_bar_->txt_id->text());
        if (slots_.mod_mode == -1 && slot != 0)
            slots_.mark(slot).date = fmt_short_date(d);
    });
    connect(line_->Combo_prod, &QComboBox::currentIndexChanged, this, &SaleBillForm::Combo_prod_Click);
    connect(g3, &QTableWidget::currentCellChanged, this, &SaleBillForm::g3_RowColChange);
    connect(chk_sales, &QCheckBox::clicked, this, &SaleBillForm::chk_sales_Click);
    connect(line_->cmd_add, &QPushButton::clicked, this, &SaleBillForm::cmd_add_Click);
    connect(cmd_clear, &QPushButton::clicked, this, &SaleBillForm::cmd_clear_Click);
    connect(line_->txt_sqty, &QLineEdit::textChanged, this, &SaleBillForm::txt_sqty_Change);
    for (QLineEdit* e : {line_->txt_mrp, line_->txt_vr})
        connect(e, &QLineEdit::textChanged, this, &SaleBillForm::unit_rate_from_mrp);
    for (QRadioButton* o : {line_->opt_incl, line_->opt_exclusive})
        connect(o, &QRadioButton::clicked, this, &SaleBillForm::unit_rate_from_mrp);
    connect(line_->txt_batch, &QLineEdit::textChanged, this, &SaleBillForm::txt_batch_Change);
    connect(item_grid_->g1, &QTableWidget::cellDoubleClicked, this, &SaleBillForm::g1_DblClick);
    connect(Command4, &QPushButton::clicked, this, &SaleBillForm::Command4_Click);
    connect(cmd_half, &QPushButton::clicked, this, &SaleBillForm::cmd_half_Click);
    connect(cmd_save, &QPushButton::clicked, this, &SaleBillForm::cmd_save_Click);
    connect(cmd_print, &QPushButton::clicked, this, &SaleBillForm::cmd_print_Click);
    connect(g2, &QTableWidget::cellDoubleClicked, this, [this](int row) { g2_DblClick(row); });
    if (Command9)
        connect(Command9, &QPushButton::clicked, this, &SaleBillForm::Command9_Click);
    wire_modify();
    if (line_->Frame4_caption) {
        connect(line_->Frame4_caption, &ClickLabel::clicked, this, &SaleBillForm::product_frame_key);
        // Also where no main window hands the screen its access keys.
        auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_1), this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, &SaleBillForm::product_frame_key);
    }
    // Until Validate lets it go, a slot box without a slot keeps the focus
    // whichever way it was left.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == slot_bar_->txt_id && now && now != slot_bar_->txt_id && isAncestorOf(now) &&
            BillSlots::slot_named(slot_bar_->txt_id->text()) == 0 && slot_bar_->txt_id->isEnabled())
            QTimer::singleShot(0, slot_bar_->txt_id,
                               [this] { slot_bar_->txt_id->setFocus(Qt::OtherFocusReason); });
    });
    wire_tools();
    build_keys();
}

// ---------------------------------------------------------------- opening

void SaleBillForm::Form_Load()
{
    slots_ = BillSlots{};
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
        slot_bar_->txt_id->setText("1");
        return;
    }
    state_.ask("UNSAVED BILLS FOUND", mb_ok);
    take_drafts(slots_, drafts);
    show_lines();
    slot_bar_->txt_id->setText(QString::number(slots_.newest_slot()));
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
        line_->txt_rate->setEnabled(true);
    if (e.purchase_columns_hidden)
        for (int c : {g3_prate, g3_pq}) g3->setColumnWidth(c, 0), g3->setColumnHidden(c, true);
    if (e.discount_locked) {
        line_->txt_disc->setReadOnly(true);
        Command4->setEnabled(false);
    }
    if (e.modify_disabled)
        Command1->setEnabled(false);
    if (e.sale_boy_disabled)
        line_->txt_sb->setEnabled(false);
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
    refill(line_->Combo_prod, lists.products);
    refill(party_->combo_doc, lists.doctors);
    refill(party_->combo_cust, lists.customers);
    if (Combo1 && lists.data_files) {
        Combo1->clear();
        Combo1->addItems(*lists.data_files);
        Combo1->setCurrentIndex(-1);  // nothing chosen until the user picks a target
    }
    if (lists.finished && line_->Combo_prod->isVisible())
        line_->Combo_prod->setFocus();
}

void SaleBillForm::show_lines()
{
    item_grid_->show_lines(slots_.lines(), current_slot());
    for (int s = 1; s <= slot_count; ++s) set_label_caption(s, slots_.label_caption(s));
}

void SaleBillForm::show_returns()
{
    returns_->show();
}

// ---------------------------------------------------------------- slots

QString SaleBillForm::current_slot_text() const
{
    return slot_bar_->txt_id->text();
}

void SaleBillForm::set_label_caption(int slot, const QString& text)
{
    if (!slot_bar_->set_caption(slot, text))
        return;
    // The payable follows the label that changed; the switch settles it on
    // the slot shown.
    slot_bar_->totals().show_payable_of(text);
    if (BillSlots::slot_named(current_slot_text()) == slot)
        colour_labels(slot);
}

void SaleBillForm::colour_labels(int red)
{
    slot_bar_->colour(red);
}

void SaleBillForm::lbl_cr_Change()
{
    const int slot = BillSlots::slot_named(current_slot_text());
    if (slot != 0)
        slot_bar_->totals().show_payable_of(slot_bar_->caption(slot));
    totals().lbl_pay->repaint();
}

void SaleBillForm::txt_id_Change()
{
    const SlotSwitch s = slots_.switch_slot(slot_bar_->txt_id->text());
    if (!s.ran)
        return;
    show_bill_in_hand();
    if (s.red_label != 0)
        colour_labels(s.red_label);
    if (!s.lines) {
        returns_->follow(current_slot());
        return;
    }
    for (int r = 0; r < item_grid_->g1->rowCount() && r < int(s.shown.size()); ++r)
        item_grid_->g1->setRowHidden(r, !s.shown[size_t(r)]);
    if (s.party_slot != 0)
        put_party(s.party_slot);
    if (s.payable)
        slot_bar_->totals().show_payable(*s.payable);
    {
        const QDate d = parse_short_date(s.date);
        if (d.isValid())
            tex->setDate(d);
    }
    slot_bar_->totals().show_items(s.items);
    returns_->follow(current_slot());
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
    returns_->read(current_slot());
}

void SaleBillForm::put_party(int slot)
{
    party_->put(slots_.party(slot));
}

void SaleBillForm::choose_by_data(QComboBox* c, long code)
{
    PartyFields::choose(c, code);
}

void SaleBillForm::lbl_id_Click(int slot)
{
    slot_bar_->choose(slot);
}

void SaleBillForm::lbl_id2_DragDrop()
{
    if (m_.slot_bar.refuses_drag_from_modified && slots_.shift_refused())
        state_.ask("BILL OPENED FOR MODIFICATION AND SHIFTING NOT POSSIBLE", mb_critical, "TARVO");
}

void SaleBillForm::lock_slots(bool locked)
{
    slot_bar_->lock(locked);
}

void SaleBillForm::go_to_lines()
{
    if (p4)
        p4->hide();
    g3->hide();
    g4->hide();
    g5->hide();
    item_grid_->g1->setFocus();
    item_grid_->go_to_first_shown();
}

// ---------------------------------------------------------------- party

void SaleBillForm::combo_cust_Click()
{
    if (slots_.copying == -1)
        return;
    const bool chosen = party_->combo_cust->currentIndex() >= 0;
    if (party_->Command6 && m_.parts.add_customer)
        party_->Command6->setEnabled(!chosen);
    if (!chosen) {
        // An emptied list drops the customer from the slot, so that the
        // typed name is the bill's party from now on.
        slots_.drop_party(current_slot_text());
        return;
    }
    const long code = party_->combo_cust->currentData().toLongLong();
    // A supplier is stored by code and name only.
    const std::optional<CustomerAddress> a =
        m_.party.kind == PartyKind::supplier ? std::nullopt : read_customer(state_.conn, code);
    if (a) {
        party_->txt_adr1->setText(a->addr1);
        party_->txt_adr2->setText(a->addr2);
        party_->txt_phone->setText(a->phone);
        if (a->city)
            party_->txt_city->setText(*a->city);
    }
    if (m_.party.missing_customer_empties_boxes) {
        if (!a)
            for (QLineEdit* e : {party_->txt_adr1, party_->txt_adr2, party_->txt_phone}) e->clear();
        if (!a || !a->city)
            party_->txt_city->clear();
    }
    slots_.store_party(current_slot_text(), code, party_->combo_cust->currentText());
}

void SaleBillForm::combo_doc_Click()
{
    slots_.store_doctor(current_slot_text(), party_->combo_doc->currentIndex() >= 0
                                                 ? party_->combo_doc->currentData().toLongLong()
                                                 : 0);
}

// ---------------------------------------------------------------- form

void SaleBillForm::mark_activated()
{
    if (m_.active_flag != ActiveFlag::none)
        state_.bill_activated_last = this;
}

bool SaleBillForm::supervisor_unlocks()
{
    if (!ask_supervisor)
        return false;
    // The answer stands for this screen's next discount too, as it would
    // for any right the supervisor was asked for here.
    discount_unlocked_ = ask_supervisor();
    return discount_unlocked_;
}

void SaleBillForm::Form_Activate()
{
    mark_activated();
    focus_product_field();
    if (m_.reset.hides_find && state_.menu_reset == -1)
        cmd_find->hide();
}

void SaleBillForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A screen larger than the design gives its room to the item grid, and
    // a shorter one takes it from there.
    const int wider = std::max(0, width() - 1024);
    const int taller = std::max(-item_grid_give, height() - 700);
    item_grid_->g1->setGeometry(4, item_grid_->g1->y(), 1016 + wider,
                                196 + 404 - item_grid_->g1->y() + taller);
    item_grid_->fit();
    // The returns take the width beside them too (the stock chart stands
    // above them, at the right).
    returns_->Picture3->resize(590 + wider, returns_->Picture3->height());
    returns_->g7->resize(586 + wider, returns_->g7->height());
    fit_columns_to_cells(returns_->g7);
    // The batches stand where the returns do (over them), as wide.
    if (!g3->hasFocus()) {
        QWidget* batches = p4 ? static_cast<QWidget*>(p4) : static_cast<QWidget*>(g3);
        batches->setGeometry(returns_->Picture3->geometry());
        if (p4)
            g3->setGeometry(0, 0, p4->width(), p4->height() - 4);
        fit_columns_to_cells(g3);
    }
    if (Grid1)
        Grid1->setGeometry(item_grid_->g1->geometry());
    g2->move(4, 604 + taller);
    msc1->setGeometry(430, 604 + taller, 590 + wider, 92);
    place_msc2();
}

void SaleBillForm::closeEvent(QCloseEvent* event)
{
    // Lines are saved first, a saved bill's change as much as a new bill:
    // closing would drop the change without a word. Only the main window's
    // reset closes a screen that lets it, and a change then goes back as the
    // bill was saved.
    if (!slots_.lines().empty() && !(m_.reset.closes_with_lines && state_.menu_reset == -1)) {
        state_.ask("ITEMS FOUND. PLEASE SAVE.", mb_information, "Tarvo");
        event->ignore();
        return;
    }
    for (int slot = 1; slot <= slot_count; ++slot)
        if (slots_.count(slot) > 0 && slots_.mark(slot).bill_no != 0 && !drop_modification(slot)) {
            event->ignore();
            return;
        }
    QWidget::closeEvent(event);
}

void SaleBillForm::on_focus_in(QWidget* w, Qt::FocusReason reason)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Selected now, so that keys typed ahead replace the text; after a
        // click once the click has placed the caret.
        e->selectAll();
        if (reason == Qt::MouseFocusReason)
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    }
    if (w == slot_bar_->txt_id && edited_stock_row.take()) {
        // Back from the quick stock-row editor: the batch list it changed goes.
        g3->hide();
        if (p4)
            p4->hide();
        focus_product_field();
    }
    if (w == line_->Combo_prod && reason != Qt::PopupFocusReason)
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
            if (w == slot_bar_->txt_id)
                slot_bar_->txt_id->selectAll();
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
            if (w == line_->txt_sqty &&
                (m_.adding.empty_quantity_reads_zero || !line_->txt_sqty->text().trimmed().isEmpty()))
                line_->txt_sqty->setText(QString::number(whole_even(val(line_->txt_sqty->text()))));
            // A discount typed with more places than a line keeps shows
            // the rate the line will be priced and stored at.
            if (w == line_->txt_disc && !line_->txt_disc->isReadOnly()) {
                const Money typed = val(line_->txt_disc->text());
                if (stored_percent(typed) != typed)
                    line_->txt_disc->setText(stored_percent(typed).fmt2());
            }
            // An expiry is left only with a month 1 to 12.
            if (w == line_->tex_exp && isVisible()) {
                const int month = int(whole(val(line_->tex_exp->text().left(2))));
                if (month < 1 || month > 12)
                    QTimer::singleShot(0, line_->tex_exp,
                                       [this] { line_->tex_exp->setFocus(Qt::OtherFocusReason); });
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (w == line_->txt_disc)
                txt_disc_DblClick();
            else if (w == line_->Label1)
                Label1_DblClick();
            else if (w == line_->txt_stk)
                txt_stk_DblClick();
            else if (w == txt_mod_no)
                txt_mod_no_DblClick();
            break;
        case QEvent::MouseButtonPress:
            if (w == msc1->viewport())
                msc1_Click();
            if (msc2 && w == msc2->viewport())
                msc2_Click();
            if (w == line_->lbl_code && m_.adding.code_click_labels)
                lbl_code_Click();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo::billing
