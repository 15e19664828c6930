/*
 * Searches saved bills and shows them in three lists, with a fourth grid for the lines of the bill
 * clicked. Command2_Click turns the boxes into a query, keeps it in last_query_ and fills the
 * lists; list_more continues that same query for one list. The event filter and list_MouseDown
 * keep chosen_list_ on the list last pressed or focused, and the menu commands work on the current
 * row of that list. Modify and copy close the dialog before passing the bill on, and the opener
 * supplies bill_form and copy_target, without which no bill is handed over.
 */
#include "find_bill.h"
#include "core/layout_units.h"

#include "bill_widgets.h"

#include "billing/figures.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "sale_bill_form.h"
#include "screen_kit/grid_fit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace tarvo::billing {

namespace {

// Adds column widths to the shared bill_grid. The widths are layout units, turned into pixels by
// px(), and go to the columns in order from 0, so there must be no more widths than headings.
QTableWidget* bill_grid(QWidget* parent, const QString& name, const QStringList& headings,
                        std::initializer_list<int> widths, const QRect& at)
{
    QTableWidget* t = billing::bill_grid(parent, name, headings, at);
    int c = 0;
    for (int w : widths) t->setColumnWidth(c++, px(w));
    return t;
}

// Appends one row. Columns from left_from on are aligned left and those before it right: with 3,
// columns 0 to 2 are right-aligned and column 3 onward left-aligned. Cells beyond the grid's last
// column are dropped.
void append_cells(QTableWidget* t, const QStringList& cells, int left_from)
{
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < cells.size() && c < t->columnCount(); ++c) {
        auto* it = new QTableWidgetItem(cells[c]);
        it->setTextAlignment((c >= left_from ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        t->setItem(r, c, it);
    }
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}


QComboBox* list_box(QWidget* parent, const QString& name, const QRect& at)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(at);
    return c;
}

// The bill form a list's Modify command hands its bill to.
const char* target_form(FinderList l)
{
    // Cash bills take the default branch, and so would none; mnu_mod_Click passes only the three
    // real lists.
    switch (l) {
        case FinderList::counter:
            return "counter";
        case FinderList::credit:
            return "creditbill";
        default:
            return "cashbill";
    }
}

// A list entry is chosen while the box shows its text; typed text is a partial name.
bool entry_chosen(const QComboBox* c)
{
    // Typing in an editable combo box leaves its current index alone, so the index by itself
    // proves nothing. If entry 0 is "City Clinic" and the user shortens the text to "City", the
    // index is still 0 but the texts differ, and the result is false.
    return c->currentIndex() >= 0 && c->currentText() == c->itemText(c->currentIndex());
}

}  // namespace

find_bill::find_bill(SharedState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName("find_bill");
    setWindowTitle("Find Bill");
    setModal(true);

    menu_bar = new QMenuBar(this);
    // Laid out for the room a dialog has on a 1024 x 768 screen under a
    // window manager's title bar.
    menu_bar->setGeometry(0, 0, 1000, 22);
    mnu_copy = menu_bar->addMenu("Copy Bill");
    mnu_copy->setObjectName("mnu_copy");
    mnu_copy_cash = mnu_copy->addAction("Copy to Bill");
    mnu_copy_cash->setObjectName("mnu_copy_cash");
    mnu_mod_cash = mnu_copy->addAction("Modify Cash Bill");
    mnu_mod_cash->setObjectName("mnu_mod_cash");
    mnu_mod_credit = mnu_copy->addAction("Modify Credit Bill");
    mnu_mod_credit->setObjectName("mnu_mod_credit");
    mnu_mod_counter = mnu_copy->addAction("Modify Counter Bill");
    mnu_mod_counter->setObjectName("mnu_mod_counter");

    Label1 = label(this, "Label1", "For Reg Cust Select From List,  Else Type Partial Name.",
                   QRect(8, 30, 400, 18));
    combo_cust = list_box(this, "combo_cust", QRect(8, 50, 260, 24));
    // A partial name is searched as typed: completing it to the first
    // customer that starts so would miss every other bill of that name.
    combo_cust->setCompleter(nullptr);
    Label5 = label(this, "Label5", "Addr1", QRect(276, 53, 40, 18));
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setGeometry(318, 50, 128, 24);
    Command1 = bill_button(this, "Command1", "List &Products", QRect(454, 50, 110, 26));
    Combo_prod = list_box(this, "Combo_prod", QRect(572, 50, 320, 24));
    Command2 = bill_button(this, "Command2", "&Find", QRect(900, 50, 92, 26));

    const QStringList headings = found_bill_headings();
    // Each list is a caption at y with its grid 18 below, 142 high. For y = 84 the grid spans 102
    // to 244, leaving 4 before the next caption at 248; the last one ends at 430 + 142 = 572,
    // level with the bottom of g2.
    const auto bills = [&](const QString& name, const QString& caption, int y) {
        label(this, name + "_caption", caption, QRect(8, y, 200, 18));
        return bill_grid(this, name, headings, {1000, 1100, 1300, 1100, 3300}, QRect(8, y + 18, 540, 142));
    };
    g1 = bills("g1", "Cash Bills", 84);
    g3 = bills("g3", "Counter Bills", 248);
    g4 = bills("g4", "Credit Bills", 412);
    g2 = bill_grid(this, "g2", bill_line_headings(), {2300, 1000, 600, 600, 1000, 1000},
                   QRect(556, 102, 436, 470));
    setFixedSize(1000, 580);

    connect(combo_cust, &QComboBox::activated, this, &find_bill::combo_cust_Click);
    connect(combo_cust, &QComboBox::editTextChanged, this, &find_bill::combo_cust_Change);
    connect(Command1, &QPushButton::clicked, this, &find_bill::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &find_bill::Command2_Click);
    // Mouse presses arrive at a table's viewport, while keys and focus go to the table itself. The
    // viewports are therefore filtered here and the tables by the loop over focusable children
    // below.
    for (FinderList l : {FinderList::cash, FinderList::counter, FinderList::credit}) {
        QTableWidget* t = list(l);
        t->viewport()->installEventFilter(this);
        connect(t, &QTableWidget::cellClicked, this, [this, l] { list_Click(l); });
    }
    connect(mnu_mod_cash, &QAction::triggered, this, [this] { mnu_mod_Click(FinderList::cash); });
    connect(mnu_mod_counter, &QAction::triggered, this, [this] { mnu_mod_Click(FinderList::counter); });
    connect(mnu_mod_credit, &QAction::triggered, this, [this] { mnu_mod_Click(FinderList::credit); });
    connect(mnu_copy_cash, &QAction::triggered, this, &find_bill::mnu_copy_cash_Click);
    // Runs once the child widgets exist, since findChildren sees only those already created. Enter
    // and Escape then behave alike wherever the focus is.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    // The one order used by both Tab and Enter: setTabOrder links the neighbours, and next_field
    // walks the same vector. A new input box has to be added here to be reached by Enter.
    focus_order_ = {combo_cust, Text1, Command1, Combo_prod, Command2, g1, g3, g4, g2};
    for (size_t i = 1; i < focus_order_.size(); ++i) setTabOrder(focus_order_[i - 1], focus_order_[i]);
    Form_Load();
}

// Gives null for none, which current_bill and more_row_current accept as "no row".
QTableWidget* find_bill::list(FinderList l) const
{
    switch (l) {
        case FinderList::cash:
            return g1;
        case FinderList::counter:
            return g3;
        case FinderList::credit:
            return g4;
        case FinderList::none:
            break;
    }
    return nullptr;
}

void find_bill::offer_modify_for(FinderList own, bool modify_enabled)
{
    mnu_mod_cash->setVisible(own == FinderList::cash && modify_enabled);
    mnu_mod_counter->setVisible(own == FinderList::counter && modify_enabled);
    mnu_mod_credit->setVisible(own == FinderList::credit && modify_enabled);
}

void find_bill::Form_Load()
{
    chosen_list_ = FinderList::none;
    const std::vector<ListEntry> customers = finder_customers(state_.conn);
    for (const ListEntry& e : customers) combo_cust->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    // Adding the first entry to an empty combo box selects it, so the choice is dropped before the
    // starting state is set on purpose.
    combo_cust->setCurrentIndex(-1);
    combo_cust->setEditText(QString());
    if (!customers.empty()) {
        combo_cust->setCurrentIndex(0);
        // Called directly because the activated signal is sent for user choices only, not for
        // setCurrentIndex.
        combo_cust_Click();
    } else {
        // With no customers the text may already be empty and send no change signal, so the
        // address box is brought up to date by hand.
        combo_cust_Change();
    }
    Combo_prod->setCurrentIndex(-1);
    // The first customer stands chosen, selected: a name typed replaces it.
    combo_cust->lineEdit()->selectAll();
}

void find_bill::empty_list(QTableWidget* t)
{
    t->setRowCount(0);
}

void find_bill::combo_cust_Change()
{
    const bool chosen = entry_chosen(combo_cust);
    // Command2_Click reads Text1 whether it is shown or not. Clearing it before it is hidden keeps
    // an unseen address from narrowing the search for a regular customer.
    if (chosen)
        Text1->clear();
    Text1->setVisible(!chosen);
    Label5->setVisible(!chosen);
}

void find_bill::combo_cust_Click()
{
    empty_list(g1);
    empty_list(g2);
    combo_cust_Change();
}

void find_bill::Command1_Click()
{
    // Products are fetched only on request. Until then Combo_prod has no entry and the search is
    // not narrowed; afterwards the first product stands chosen and does narrow it. An empty result
    // leaves the present list as it was.
    const std::vector<ListEntry> products = finder_products(state_.conn);
    if (products.empty())
        return;
    Combo_prod->clear();
    for (const ListEntry& e : products) Combo_prod->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    Combo_prod->setCurrentIndex(0);
    Combo_prod->setFocus();
}

void find_bill::Command2_Click()
{
    // g2 is emptied too, because its lines belong to a bill of the previous search.
    for (QTableWidget* t : {g1, g2, g3, g4}) empty_list(t);
    FinderQuery q;
    if (entry_chosen(combo_cust))
        q.customer = long(combo_cust->currentData().toLongLong());
    else
        q.name = combo_cust->currentText();
    q.address = Text1->text();
    if (entry_chosen(Combo_prod))
        q.product = long(Combo_prod->currentData().toLongLong());
    // Kept apart from the boxes, so that a later "more" continues this search even if the user has
    // since edited them.
    last_query_ = q;
    const FinderResult r = find_bills(state_.conn, q);
    // One message per failed part of the search; whatever was found is still listed below.
    for (int i = 0; i < r.failures; ++i) state_.ask(finder_error_text, mb_ok);
    fill_list(g1, r.cash, r.cash_more);
    fill_list(g3, r.counter, r.counter_more);
    fill_list(g4, r.credit, r.credit_more);
}

void find_bill::fill_list(QTableWidget* t, const std::vector<FoundBill>& bills, bool more)
{
    // Repainting is held back while rows are added. The rows go after those already present, so
    // the caller clears the list or removes its "more" row first.
    t->setUpdatesEnabled(false);
    for (const FoundBill& b : bills) append_cells(t, found_bill_cells(b), 3);
    // Older bills wait behind a row of their own; it holds no bill number,
    // so the bill commands pass it by.
    if (more)
        append_cells(t, {finder_more_text}, 0);
    t->setUpdatesEnabled(true);
}

bool find_bill::more_row_current(FinderList l) const
{
    const QTableWidget* t = list(l);
    const int row = t ? t->currentRow() : -1;
    const QTableWidgetItem* it = row >= 0 ? t->item(row, 0) : nullptr;
    return it && it->text() == finder_more_text;
}

void find_bill::list_more(FinderList l)
{
    QTableWidget* t = list(l);
    // The "more" row is the last one, and the row above it holds the last bill listed. With 50
    // bills the grid has 51 rows: more_row is 50 and the bill number is read from row 49.
    const int more_row = t->rowCount() - 1;
    const QTableWidgetItem* last = more_row > 0 ? t->item(more_row - 1, 0) : nullptr;
    if (!last)
        return;
    // The last listed number tells the query where to go on. A failure returns before the grid is
    // touched, so the "more" row stays and can be tried again.
    const FoundPage p = find_more_bills(state_.conn, last_query_, l, whole(val(last->text())));
    if (p.failed) {
        state_.ask(finder_error_text, mb_ok);
        return;
    }
    t->removeRow(more_row);
    fill_list(t, p.bills, p.more);
    // The first new bill now stands at the index the removed row had, so the selection continues
    // where the user was.
    if (!p.bills.empty())
        t->setCurrentCell(more_row, 0);
}

long find_bill::current_bill(FinderList l) const
{
    const QTableWidget* t = list(l);
    if (!t)
        return 0;
    // The current row may be -1, in an empty list for example; that gives 0, which the callers
    // take as nothing to do.
    const int row = t->currentRow();
    const QTableWidgetItem* it = row >= 0 ? t->item(row, 0) : nullptr;
    return it ? whole(val(it->text())) : 0;
}

void find_bill::list_MouseDown(FinderList l, Qt::MouseButton button, const QPoint& at)
{
    // The position is in viewport coordinates, as rowAt expects. A press below the last row gives
    // -1 and leaves the current row unchanged.
    QTableWidget* t = list(l);
    const int row = t->rowAt(at.y());
    // A right press has to make its row current before the menu opens, because the commands read
    // the bill from the current row.
    if (row >= 0)
        t->setCurrentCell(row, 0);
    chosen_list_ = l;
    mnu_mod_cash->setVisible(l == FinderList::cash);
    mnu_mod_counter->setVisible(l == FinderList::counter);
    mnu_mod_credit->setVisible(l == FinderList::credit);
    if (button == Qt::RightButton)
        mnu_copy->popup(t->viewport()->mapToGlobal(at));
}

void find_bill::list_Click(FinderList l)
{
    if (more_row_current(l)) {
        list_more(l);
        return;
    }
    // The number is checked before g2 is cleared, so a click without a bill leaves the lines shown
    // in place.
    const long number = current_bill(l);
    if (number == 0)
        return;
    empty_list(g2);
    // The lines have six columns, so 6 aligns them all right; the loop after it turns column 0
    // back to the left and relies on each row having a cell there.
    for (const QStringList& cells : bill_lines(state_.conn, l, number)) append_cells(g2, cells, 6);
    for (int r = 0; r < g2->rowCount(); ++r)
        g2->item(r, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The bill's lines show every column whole beside the lists.
    fit_columns_within(g2);
}

void find_bill::mnu_mod_Click(FinderList l)
{
    // A modify command applies only to the list last used, so a selection left behind in another
    // list is not opened by mistake.
    if (chosen_list_ != l)
        return;
    const long number = current_bill(l);
    if (number == 0)
        return;
    // Super users pass straight through. Others need the supervisor's password, and with no
    // ask_supervisor set they are refused. This comes before accept(), so a refusal leaves the
    // finder open.
    if (!state_.is_super_user() && !(ask_supervisor && ask_supervisor()))
        return;
    accept();
    SaleBillForm* target = bill_form ? bill_form(target_form(l)) : nullptr;
    if (!target)
        return;  // no such bill form in this program
    target->handed_bill.give(number);
    target->txt_mod_no->setText(QString::number(number));
}

void find_bill::mnu_copy_cash_Click()
{
    if (chosen_list_ == FinderList::none)
        return;
    const long number = current_bill(chosen_list_);
    if (number == 0)
        return;
    const std::optional<CopiedBill> c = copy_bill(state_.conn, chosen_list_, number);
    // Tested before accept(), so a bill that cannot be read, or a target form destroyed meanwhile,
    // leaves the finder open.
    if (!c || !copy_target)
        return;
    accept();
    copy_target->take_copied_bill(*c);
}

void find_bill::next_field(QWidget* from)
{
    // A list's typing box counts as its list.
    const auto at = std::find_if(focus_order_.begin(), focus_order_.end(),
                                 [from](QWidget* w) { return w == from || (from && w->isAncestorOf(from)); });
    if (at == focus_order_.end())
        return;
    const size_t here = size_t(at - focus_order_.begin());
    // Steps through the other boxes, wrapping at the end and skipping hidden or disabled ones.
    // With nine entries, g2 at index 8 leads to (8 + 1) % 9 = 0, combo_cust; from there a hidden
    // Text1 is passed over for Command1.
    for (size_t step = 1; step < focus_order_.size(); ++step) {
        QWidget* w = focus_order_[(here + step) % focus_order_.size()];
        if (w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool find_bill::eventFilter(QObject* watched, QEvent* event)
{
    // These two checks only take note of the event and let it pass on, so the table still handles
    // the press itself and cellClicked follows.
    for (FinderList l : {FinderList::cash, FinderList::counter, FinderList::credit}) {
        QTableWidget* t = list(l);
        if (watched == t->viewport() && event->type() == QEvent::MouseButtonPress) {
            const auto* m = static_cast<QMouseEvent*>(event);
            list_MouseDown(l, m->button(), m->position().toPoint());
        }
        if (watched == t && event->type() == QEvent::FocusIn)
            chosen_list_ = l;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Enter is consumed here, so it cannot reach QDialog and press a default button. On a
        // "more" row it loads the next bills instead of moving on.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            for (FinderList l : {FinderList::cash, FinderList::counter, FinderList::credit}) {
                if (watched == list(l) && more_row_current(l)) {
                    list_more(l);
                    return true;
                }
            }
            next_field(qobject_cast<QWidget*>(watched));
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarvo::billing
