/*
 * Lets the user say what a line settles: a bill, an advance or an amount on account, and shows the
 * figures of the bill chosen. Picking a row in lis_cat runs lis_cat_Click, which prepares the bill
 * box and the due date for that category; the caller then supplies bills through list_bills and
 * figures through show_figures. open_ records whether the account allows a choice, and next_line
 * reads it to restore the right state. Changes made by code are mostly done with signals blocked,
 * so that they do not pass for the user's own.
 */
#include "settlement_panel.h"

#include "core/dates.h"
#include "screen_kit/click_label.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace tarvo::vouchers {

namespace {

const QColor marker_colour(0xFF, 0x80, 0x80);  // &H008080FF, "U A"

}  // namespace

SettlementPanel::SettlementPanel(const VoucherMember& member, QWidget* host) : m_(member), host_(host) {}

void SettlementPanel::build_choice(int caption_x, int x, int y, int w, ScreenControls& controls)
{
    lis_cat = new QListWidget(host_);
    lis_cat->setObjectName("lis_cat");
    lis_cat->setGeometry(x, y, 120, 58);
    controls[Ctl::lis_cat] = lis_cat;
    txt_unacc = new QLabel("U\nA", host_);
    txt_unacc->setObjectName("txt_unacc");
    txt_unacc->setGeometry(x + 124, y, 18, 36);
    txt_unacc->setAlignment(Qt::AlignCenter);
    txt_unacc->setStyleSheet(
        QString("background-color: %1; color: white; font-weight: bold;").arg(marker_colour.name()));
    txt_unacc->hide();
    combo_bills = new QComboBox(host_);
    combo_bills->setObjectName("combo_bills");
    combo_bills->setEditable(true);
    // Typed text may name a listed bill but is never added to the list.
    combo_bills->setInsertPolicy(QComboBox::NoInsert);
    combo_bills->setGeometry(x + 146, y, w - 146, 22);
    controls[Ctl::combo_bills] = combo_bills;

    const int due_y = y + 66;
    lbl_tex1 = field_caption(host_, m_, Ctl::tex1, caption_x, due_y, 90);
    tex1 = date_field(host_, controls, Ctl::tex1, x, due_y);
    lbl_tex1->hide();
    tex1->hide();

    // Fires for keyboard moves and for setCurrentRow as well as clicks, but not when the same row
    // is picked again.
    connect(lis_cat, &QListWidget::currentRowChanged, this, [this] { lis_cat_Click(); });
}

// Widens the bill box until the longest category word fits, since the box shows that word when no
// bill is being settled. If the longest word measures 110 and the edit field is 100, the room is
// 96 and the box is 14 short: the list loses 14, the marker moves 14 left and the box starts 14
// earlier.
void SettlementPanel::fit_bill_box()
{
    const QFontMetrics fm(combo_bills->font());
    int widest = 0;
    for (const QString& c : m_.categories) widest = std::max(widest, fm.horizontalAdvance(c));
    QStyleOptionComboBox o;
    o.initFrom(combo_bills);
    o.rect = QRect(QPoint(0, 0), combo_bills->size());
    o.editable = true;
    o.frame = combo_bills->hasFrame();
    // A line box keeps two pixels bare on either side of its text.
    const int room = combo_bills->style()
                         ->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo_bills)
                         .width() -
                     4;
    const int short_by = widest - room;
    if (short_by <= 0)
        return;
    // The room comes from the choice list beside it, whose entries are the
    // same words and which is wider than they are.
    lis_cat->resize(lis_cat->width() - short_by, lis_cat->height());
    txt_unacc->move(txt_unacc->x() - short_by, txt_unacc->y());
    QRect g = combo_bills->geometry();
    // setLeft moves only the left edge, so the right edge stays in line.
    g.setLeft(g.left() - short_by);
    combo_bills->setGeometry(g);
}

void SettlementPanel::build_figures(int x, int y, int w)
{
    struct FigureBox {
        Figure figure;
        QLabel** value;
        const char* name;
    };
    const FigureBox figures[] = {
        {Figure::original, &lbl_ori_amt, "lbl_ori_amt"},
        {Figure::settled, &lbl_rec_amt, "lbl_rec_amt"},
        {Figure::balance, &lbl_bal_amt, "lbl_bal_amt"},
        {Figure::discount, &lbl_dis_amt, "lbl_dis_amt"},
        {Figure::due, &lbl_due, "lbl_due"},
        {Figure::days, &lbl_days, "lbl_days"},
        {Figure::pending, &tot_due, "tot_due"},
    };
    // Seven equal slots: a width of 700 gives 100 each, of which 96 is the label and 4 the gap.
    const int fw = w / 7;
    for (const FigureBox& f : figures) {
        const auto it = m_.figure_captions.find(f.figure);
        auto* cap = new QLabel(it == m_.figure_captions.end() ? QString() : it->second, host_);
        cap->setGeometry(x, y, fw - 4, 34);
        cap->setWordWrap(true);
        cap->setAlignment(Qt::AlignCenter);
        auto* value = new QLabel(host_);
        value->setObjectName(f.name);
        value->setGeometry(x, y + 35, fw - 4, 22);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFrameShape(QFrame::Panel);
        *f.value = value;
        // A figure without a caption is hidden but still created and still takes its slot, so the
        // other methods can write to every label without testing for null.
        const bool shown = it != m_.figure_captions.end() && (f.figure != Figure::days || m_.parts.days);
        cap->setVisible(shown);
        value->setVisible(shown);
        x += fw;
    }
}

// Rows are cast straight to Category, so the member's words must stand in the order of that enum.
void SettlementPanel::fill_choices()
{
    for (const QString& c : m_.categories) lis_cat->addItem(c);
    unselect();
}

void SettlementPanel::set_open(bool open)
{
    open_ = open;
    lis_cat->setEnabled(open);
}

// Matters only where the account's group decides the category. An account that is no party is shut
// and put on account; selecting the row by code works on a disabled list and still runs
// lis_cat_Click.
void SettlementPanel::account_chosen(bool party)
{
    if (!m_.lines.category_by_group)
        return;
    set_open(party);
    if (!party)
        lis_cat->setCurrentRow(int(Category::on_account));
}

// Opens or shuts the choice for the account without picking a category, unlike account_chosen.
void SettlementPanel::account_shown(bool party)
{
    set_open(party || !m_.lines.category_by_group);
}

void SettlementPanel::open()
{
    set_open(true);
}

void SettlementPanel::unselect()
{
    // Blocked so that dropping the selection does not run lis_cat_Click.
    const QSignalBlocker quiet(lis_cat);
    lis_cat->setCurrentRow(-1);
    lis_cat->clearSelection();
}

void SettlementPanel::empty_bills()
{
    const QSignalBlocker quiet(combo_bills);
    combo_bills->clear();
    combo_bills->setEditText(QString());
    clear_figures();
}

// Leaves tot_due alone: it totals the open bills listed, not the one chosen, and reset empties it.
void SettlementPanel::clear_figures()
{
    for (QLabel* l : {lbl_rec_amt, lbl_ori_amt, lbl_bal_amt, lbl_dis_amt, lbl_due, lbl_days}) l->clear();
    txt_unacc->hide();
}

void SettlementPanel::reset()
{
    empty_bills();
    unselect();
    set_open(true);
    combo_bills->setEnabled(true);
    lbl_tex1->hide();
    tex1->hide();
    tex1->clear();
    tot_due->clear();
}

void SettlementPanel::lis_cat_Click()
{
    clear_figures();
    const int choice = lis_cat->currentRow();
    // No row selected: the figures are already cleared and the bill box keeps its state.
    if (choice < 0)
        return;
    const Category c = Category(choice);
    const QSignalBlocker quiet(combo_bills);
    combo_bills->clear();
    // Only a settlement against a bill leaves the box usable, empty and ready for list_bills. The
    // other categories disable it and show their own word in it.
    combo_bills->setEnabled(c == Category::against_ref);
    combo_bills->setEditText(c == Category::against_ref ? QString() : m_.categories.value(choice));
    lbl_tex1->setVisible(c == Category::advance);
    tex1->setVisible(c == Category::advance);
}

// Adds to what the box already holds, so it has to be emptied first or the bills appear twice.
// Each item carries its voucher number as data, which chosen_bill returns.
void SettlementPanel::list_bills(const std::vector<OpenBill>& bills)
{
    tot_due->setText(total_open(bills).fmt2());
    {
        const QSignalBlocker quiet(combo_bills);
        for (const OpenBill& b : bills)
            combo_bills->addItem(b.bill_no, QVariant::fromValue<qlonglong>(b.vno));
    }
}

void SettlementPanel::relist_bills(const std::vector<OpenBill>& bills)
{
    {
        const QSignalBlocker quiet(combo_bills);
        for (const OpenBill& b : bills)
            combo_bills->addItem(b.bill_no, QVariant::fromValue<qlonglong>(b.vno));
        // Qt makes the first item added to an empty combo box current; this undoes it, so that no
        // bill counts as chosen after relisting.
        combo_bills->setCurrentIndex(-1);
        combo_bills->setEditText(QString());
    }
    tot_due->setText(total_open(bills).fmt2());
}

long SettlementPanel::chosen_bill() const
{
    // A bill number typed whole names its listed bill, as choosing it would.
    int i = combo_bills->currentIndex();
    // Typing does not move the current index. If "A12" was chosen and the text now reads "A15",
    // the index still points at A12, so the text is looked up instead.
    if (i < 0 || combo_bills->currentText() != combo_bills->itemText(i))
        i = combo_bills->findText(combo_bills->currentText(), Qt::MatchExactly);
    // 0 stands for no listed bill, whether the box is empty or holds a number not in the list.
    if (i < 0)
        return 0;
    return long(combo_bills->itemData(i).toLongLong());
}

void SettlementPanel::show_figures(const std::optional<BillFigures>& f, const QDate& vdate)
{
    // Cleared first, so a bill without figures leaves blanks and not the last bill's amounts.
    clear_figures();
    if (!f)
        return;
    show_bill_figures(*f, lbl_ori_amt, lbl_rec_amt, lbl_bal_amt, lbl_dis_amt, lbl_due);
    if (m_.parts.days) {
        const std::optional<int> days = days_overdue(f->due, vdate);
        // Blank when days_overdue has no answer, which keeps that apart from a true 0.
        lbl_days->setText(days ? QString::number(*days) : QString());
    }
    txt_unacc->setVisible(m_.parts.unaccounted_marker && f->unaccounted);
}

void SettlementPanel::next_line()
{
    empty_bills();
    // Dropping the row here makes the later setCurrentRow a real change, so lis_cat_Click runs and
    // writes the on-account word back into the emptied box.
    unselect();
    tex1->clear();
    txt_unacc->hide();
    // Where the account decides, the choice stays as the account left it:
    // shut, on account, for an account that takes no bills.
    if (!m_.lines.category_by_group)
        set_open(true);
    else if (!open_)
        lis_cat->setCurrentRow(int(Category::on_account));
}

// Acts only on focus moves that user_moved accepts. If the entry category is already selected
// nothing changes, so lis_cat_Click does not run and the bill box keeps its contents.
void SettlementPanel::entered(Qt::FocusReason reason)
{
    // Entering the choice offers the party's bills.
    if (user_moved(reason))
        lis_cat->setCurrentRow(m_.entry_category);
}

}  // namespace tarvo::vouchers
