#include "conv_pur.h"

#include "core/dates.h"
#include "screen_kit/form_util.h"
#include "screen_kit/desk.h"
#include "screen_kit/key_table.h"
#include "core/shared_state.h"
#include "grid_view.h"
#include "stock_in/conversion.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::stock_in {

namespace {

// A chosen line stands out in 10-point bold, a line left out is 8-point regular.
QFont line_font(bool chosen)
{
    QFont f;
    f.setPointSize(chosen ? 10 : 8);
    f.setBold(chosen);
    return f;
}

QLineEdit* date_box(QWidget* parent, const char* name, int x, int y)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, 70, 22);
    e->setInputMask("00/00/00;_");
    return e;
}

}  // namespace

conv_pur::conv_pur(SharedState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(conversion_member().form_name);
    setWindowTitle(conversion_member().caption);
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    Form_Load();
}

conv_pur::~conv_pur() = default;

void conv_pur::build()
{
    resize(1024, 768);
    combo_sup = new QComboBox(this);
    combo_sup->setObjectName("combo_sup");
    combo_sup->setGeometry(8, 8, 300, 22);
    tex = date_box(this, "tex", 316, 8);
    tex1 = date_box(this, "tex1", 392, 8);
    Command1 = new QPushButton("List Delivery Notes", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(470, 8, 140, 22);

    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setGeometry(8, 38, 300, 150);
    // Each click chooses or unchooses one note and leaves the others.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);

    auto* bill_no_label = new QLabel("Bill No", this);
    bill_no_label->setGeometry(316, 38, 180, 16);
    txt_bill_no = new QLineEdit(this);
    txt_bill_no->setObjectName("txt_bill_no");
    txt_bill_no->setGeometry(316, 56, 180, 22);
    txt_bill_no->setMaxLength(25);
    auto* bill_date_label = new QLabel("Bill Date", this);
    bill_date_label->setGeometry(504, 38, 80, 16);
    tex3 = date_box(this, "tex3", 504, 56);
    Command2 = new QPushButton("&SAVE", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(584, 56, 90, 22);
    Label1 = new QLabel("No of items : ", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(316, 90, 200, 16);

    g1 = new QTableWidget(0, item_columns, this);
    g1->setObjectName("g1");
    g1->setGeometry(0, 196, 1024, 330);
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->setSelectionMode(QAbstractItemView::SingleSelection);
    g1->setTabKeyNavigation(false);
    g1->verticalHeader()->setDefaultSectionSize(20);

    g4 = new QTableWidget(summary_rows, summary_columns, this);
    g4->setObjectName("g4");
    g4->setGeometry(0, 534, 720, 140);
    g4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g4->verticalHeader()->hide();
    g4->verticalHeader()->setDefaultSectionSize(20);

    build_keys();
    keys_->apply_tab_order();

    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);

    connect(combo_sup, &QComboBox::activated, this, [this] { combo_sup_Click(); });
    connect(Command1, &QPushButton::clicked, this, &conv_pur::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &conv_pur::Command2_Click);
    connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& chosen, const QItemSelection& left) {
                if (filling_list_)
                    return;
                for (const QItemSelection& s : {chosen, left})
                    for (const QModelIndex& i : s.indexes()) {
                        List1->setCurrentRow(i.row(), QItemSelectionModel::NoUpdate);
                        List1_Click();
                    }
            });
    connect(g1, &QTableWidget::cellDoubleClicked, this, [this] { g1_DblClick(); });
}

void conv_pur::lay_out_grids()
{
    layout_ = conversion_layout();
    apply_grid_layout(g1, layout_);

    g4->setHorizontalHeaderLabels(conversion_summary_headings());
    const auto& widths = conversion_summary_widths();
    for (int c = 0; c < summary_columns; ++c)
        if (widths[c] > 0)
            g4->setColumnWidth(c, px(widths[c]));
    const QStringList captions = class_captions(state_.vat_scheme);
    for (int r = 0; r < summary_rows; ++r) {
        grid_cell(g4, r, scol_class)->setText(captions[r]);
        for (int c = 0; c < conversion_summary_right_columns; ++c)
            grid_cell(g4, r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

// ---------------------------------------------------------------- handlers

void conv_pur::Form_Load()
{
    fit_form_to_screen(15360, 11520, this);
    tex->setText(fmt_short_date(state_.fin_yr_start));
    tex1->setText(fmt_short_date(QDate::currentDate()));

    std::vector<ListEntry> suppliers;
    if (!read_data([&] { suppliers = list_suppliers(state_.conn); }))
        return;
    if (suppliers.empty()) {
        state_.ask("NO LEDGER ACCOUNTS FOUND.", mb_ok + mb_critical, "TARVO : MISSING DATA INFORMATION");
        return;
    }
    for (const ListEntry& e : suppliers) combo_sup->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    combo_sup->setCurrentIndex(-1);
    lay_out_grids();
}

void conv_pur::Form_Activate()
{
    Desk::place_child(this, 0, 0);
}

void conv_pur::combo_sup_Click()
{
    empty_selection();
    Command1->setEnabled(true);
}

void conv_pur::Command1_Click()
{
    if (combo_sup->currentIndex() < 0) {
        state_.ask("SELECT SUPPLIER", mb_ok + mb_critical, "TARVO : INVALID SELECTION");
        combo_sup->setFocus();
        return;
    }
    const QDate from = parse_short_date(tex->text());
    const QDate to = parse_short_date(tex1->text());
    for (QLineEdit* e : {tex, tex1}) {
        if (!parse_short_date(e->text()).isValid()) {
            state_.ask("INVALID DATE.", mb_ok + mb_critical, "TARVO : INVALID DATA");
            e->setFocus();
            return;
        }
    }

    clear_note_list();
    std::vector<ListEntry> notes;
    if (!read_data([&] {
            notes = list_delivery_notes(state_.conn, combo_sup->currentData().toLongLong(), from, to);
        }))
        return;
    if (notes.empty())
        return;
    for (const ListEntry& n : notes) {
        auto* it = new QListWidgetItem(n.text, List1);
        it->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(n.code));
    }
    List1->setFocus();
    Command1->setEnabled(false);
}

void conv_pur::List1_Click()
{
    const QListWidgetItem* it = List1->currentItem();
    if (!it)
        return;
    const long vno = static_cast<long>(it->data(Qt::UserRole).toLongLong());
    if (it->isSelected()) {
        // A note already in the grid is not read twice.
        if (note_loaded(lines_, vno))
            return;
        std::vector<GridRow> rows;
        if (!read_data([&] { rows = delivery_note_rows(state_.conn, vno); }))
            return;
        for (const GridRow& r : rows) lines_.append(r);
    } else {
        remove_note(lines_, vno);
    }
    render_g1();
    refresh_class_totals();
    show_count();
}

void conv_pur::g1_DblClick()
{
    toggle_conversion_line(g1->currentRow());
}

void conv_pur::Command2_Click()
{
    if (txt_bill_no->text().trimmed().isEmpty()) {
        state_.ask("INVALID BILL NO", mb_ok + mb_critical, "TARVO");
        txt_bill_no->setFocus();
        return;
    }
    const QDate bill_date = parse_short_date(tex3->text());
    if (!bill_date.isValid()) {
        state_.ask("INVALID DATE", mb_ok + mb_critical, "TARVO");
        tex3->setFocus();
        return;
    }
    if (state_.ask("Do you want to SAVE this as PURCHASE?", mb_yes_no + mb_default2, "TARVO") != ans_yes)
        return;

    const ConversionOutcome out =
        save_conversion(state_.conn, chosen_lines(lines_), txt_bill_no->text(), bill_date);
    if (out.result != ConversionResult::converted) {
        // Nothing was written: the choice stays on the screen.
        state_.ask(out.prompt, out.style, out.title);
        return;
    }
    // Ready for the next supplier; the bill number and date keep their text.
    combo_sup->setCurrentIndex(-1);
    empty_selection();
    Command1->setEnabled(true);
    combo_sup->setFocus();
}

// ---------------------------------------------------------------- grid

void conv_pur::toggle_conversion_line(int row)
{
    if (row < 0 || row >= lines_.count())
        return;
    if (!stock_in::toggle_conversion_line(lines_.row(row)))
        return;
    render_g1_row(row);
    g1->selectRow(row);
    // The summary counts every line, chosen or not; it is drawn again as
    // the screen always does after a change of the grid.
    refresh_class_totals();
}

void conv_pur::render_g1_row(int r)
{
    const GridRow& row = lines_.row(r);
    show_grid_row(g1, r, row, layout_);
    const QFont font = line_font(line_chosen(row));
    for (int c = 0; c < item_columns; ++c) g1->item(r, c)->setFont(font);
}

void conv_pur::render_g1()
{
    g1->setUpdatesEnabled(false);
    g1->setRowCount(lines_.count());
    for (int r = 0; r < lines_.count(); ++r) render_g1_row(r);
    g1->setUpdatesEnabled(true);
}

void conv_pur::refresh_class_totals()
{
    const SummaryCells cells = stock_in::refresh_class_totals(lines_, state_.vat_scheme);
    for (int r = 0; r < summary_rows; ++r)
        for (int c = 1; c < summary_columns; ++c)
            if (cells[r][c])
                grid_cell(g4, r, c)->setText(*cells[r][c]);
}

void conv_pur::show_count()
{
    Label1->setText("No of items : " + QString::number(lines_.count()));
}

void conv_pur::clear_note_list()
{
    filling_list_ = true;
    List1->clear();
    filling_list_ = false;
}

void conv_pur::empty_selection()
{
    clear_note_list();
    lines_.clear();
    render_g1();
    refresh_class_totals();
    show_count();
}

bool conv_pur::read_data(const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const DbError& e) {
        // A lost server is the application's to tell, in its one message.
        if (e.connection_lost())
            throw;
        state_.ask("DATA CAN NOT BE READ. TRY AGAIN.", mb_ok + mb_critical, "TARVO");
        return false;
    }
}

// ---------------------------------------------------------------- keys and focus

void conv_pur::build_keys()
{
    keys_ = std::make_unique<KeyTable>();
    KeyTable& t = *keys_;
    // The stops, in Enter and Tab order.
    for (QWidget* w : std::initializer_list<QWidget*>{combo_sup, tex, tex1, Command1, List1, txt_bill_no,
                                                      tex3, Command2, g1})
        t.stop(w);
    // The grid has keys of its own; the screen's keys do not act there.
    t.on(g1, Qt::Key_F8, [this](QKeyEvent*) { return List1->setFocus(), true; });
    t.on(g1, Qt::Key_Space, [this](QKeyEvent*) { return toggle_conversion_line(g1->currentRow()), true; });
    const KeyTable::When screen = [this] { return key_target_ != g1; };
    // Typing into the supplier list chooses by what was typed.
    t.on_screen(
        any_key,
        [this](QKeyEvent* e) {
            auto* c = qobject_cast<QComboBox*>(key_target_);
            return c && list_typing_.key(c, e);
        },
        screen);
    t.on_screen(
        enter_key,
        [this](QKeyEvent*) {
            if (auto* b = qobject_cast<QPushButton*>(key_target_))
                b->click();
            else
                focusNextChild();
            return true;
        },
        screen);
    t.on_screen(
        Qt::Key_Escape, [this](QKeyEvent*) { return Desk::close_child(this), true; }, screen);
    t.on_screen(
        Qt::Key_F8, [this](QKeyEvent*) { return g1->setFocus(), true; }, screen);
}

bool conv_pur::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::KeyPress: {
            key_target_ = w;
            if (keys_->dispatch(w, static_cast<QKeyEvent*>(event)))
                return true;
            break;
        }
        case QEvent::FocusIn:
            if (w == g1) {
                if (g1->currentRow() < 0 && g1->rowCount() > 0)
                    g1->setCurrentCell(0, 0);
                if (g1->currentRow() >= 0)
                    g1->selectRow(g1->currentRow());
            } else if (auto* e = qobject_cast<QLineEdit*>(w); e && e != txt_bill_no) {
                // A click places the cursor after the focus arrives; select once it has.
                QMetaObject::invokeMethod(e, &QLineEdit::selectAll, Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

bool conv_pur::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(parentWidget()))
        Form_Activate();
    return QWidget::event(e);
}

void conv_pur::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (activation_hooked_)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea()) {
        activation_hooked_ = true;
        connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
            if (w == sub)
                Form_Activate();
        });
        Form_Activate();
    }
}

}  // namespace tarvo::stock_in
