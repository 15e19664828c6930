/*
 * Runs the entry screen for a purchase return debit note under VAT. The constructor lays out the
 * controls, fills the key table and installs the event filter, then Form_Load() fills the lists.
 * What is typed stays in the widgets, and read_note() gathers it into a VatNote when a total, a
 * bill lookup or a save needs it. Keys pass through eventFilter() to the key table, whose handlers
 * can check a field before the focus moves on. Opening a saved note sets vno_taken, and from then
 * on read_note() carries its voucher number instead of 0.
 */
#include "debit_note_vat.h"

#include "voucher_screen_util.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "core/vat_classes.h"
#include "screen_kit/click_label.h"
#include "screen_kit/screen_fit.h"
#include "screen_kit/form_util.h"
#include "stock_in/figures.h"
#include "vouchers/voucher_data.h"
#include "vouchers/voucher_lines.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <utility>
#include <vector>

namespace tarvo::vouchers {

using HeadCtl = stock_in::Ctl;
using stock_in::PostingBox;

namespace {

// The trailing comments give the bytes as blue, green, red, while QColor takes red first: &HEBE3D3
// becomes 0xD3, 0xE3, 0xEB.
const QColor head_colour(0xD3, 0xE3, 0xEB);   // &HEBE3D3: the heads, narration, accounts
const QColor total_colour(0x98, 0xBE, 0xD1);  // &HD1BE98: the total and the note number

const QString note_missing_title = "TARVO : MISSING DATA INFORMATION";

// Ties a head's key in `boxes` to the object name and caption of its edit. Its place in
// head_boxes() settles the rest.
struct HeadBox {
    HeadCtl box;
    const char* name;
    QString caption;
};
// In the order Enter walks them; the fixed heads' captions keep the rates
// the chart is delivered with ("4 %", "12.5 %") whatever the tax regime.
std::vector<HeadBox> head_boxes()
{
    const QString low = rate_caption(VatClass::low, 0), high = rate_caption(VatClass::high, 0);
    // The position in this list sets both the place on the screen and the order of the key stops:
    // the first seven entries fill the left column, the other seven the right. Moving an entry
    // moves its box and changes the Enter walk.
    return {
        {HeadCtl::txt_prtn_4, "txt_prtn_4", " VAT Pur Rtn " + low + " %"},
        {HeadCtl::txt_vrtn_4, "txt_vrtn_4", " INPUT VAT " + low + " %"},
        {HeadCtl::txt_prtn_12, "txt_prtn_12", " VAT PUR RTN " + high + " %"},
        {HeadCtl::txt_vrtn_12, "txt_vrtn_12", " INPUT VAT " + high + " %"},
        {HeadCtl::txt_rtn_0, "txt_rtn_0", " TAX EXPT PUR RTN"},
        {HeadCtl::txt_mrp_rtn_tot4, "txt_mrp_rtn_tot4", " MRP TOT FOR " + low + " %"},
        {HeadCtl::txt_rtn_is, "txt_rtn_is", " INTER STATE PUR. RTN."},
        {HeadCtl::txt_rtn_cst, "txt_rtn_cst", " CST"},
        {HeadCtl::txt_rtn_novat, "txt_rtn_novat", " NON VAT RTN"},
        {HeadCtl::txt_rtn_round, "txt_rtn_round", " ROUND OFF +/-"},
        {HeadCtl::txt_mrp_rtn_tot12, "txt_mrp_rtn_tot12", " MRP TOT FOR " + high + " %"},
        {HeadCtl::txt_rtn_debit, "txt_rtn_debit", " ADDITIONS"},
        {HeadCtl::txt_rtn_credit, "txt_rtn_credit", " DEDUCTIONS"},
        {HeadCtl::txt_rtn_tot, "txt_rtn_tot", " TOTAL"},
    };
}

// Tests against vat_note_heads(), the same list read_note() takes its amounts from, and not
// against the longer set of boxes on the screen.
bool is_head(HeadCtl c)
{
    for (const PostingBox& b : vat_note_heads())
        if (b.box == c)
            return true;
    return false;
}

}  // namespace

// The caption is 150 wide and the edit starts 155 from `x`, so the two never overlap. Both belong
// to `parent`, which deletes them; the caption's pointer is not kept, so moving the returned edit
// later leaves its caption behind.
QLineEdit* debit_note_vat::line(const QString& name, const QString& caption, int x, int y, int w,
                                QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setGeometry(x, y + 3, 150, 16);
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x + 155, y, w, 22);
    return e;
}

debit_note_vat::debit_note_vat(SharedState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("debit_note_vat");
    setWindowTitle("Debit Note - VAT");
    // Qt deletes the form when it closes, so it has to be created with new, and a pointer kept
    // elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 640);

    // Created in the order Enter walks the fields.
    tex = line("tex", "DATE- F11", 10, 10, 80, this);
    // With this mask an unfilled digit stands as "_" in displayText() but is dropped from text().
    // The dates are therefore parsed from displayText(), where the positions hold.
    tex->setInputMask("00/00/00;_");
    Label2 = new ClickLabel("Calender", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(255, 13, 60, 16);
    Label2->setStyleSheet("color: rgb(0, 0, 192); text-decoration: underline;");
    auto* supplier_caption = new QLabel(" SUPPLIER ( &5 )", this);
    supplier_caption->setGeometry(10, 45, 150, 16);
    combo_accounts = new QComboBox(this);
    combo_accounts->setObjectName("combo_accounts");
    combo_accounts->setGeometry(165, 42, 300, 22);
    supplier_caption->setBuddy(combo_accounts);
    lis_cat = new QListWidget(this);
    lis_cat->setObjectName("lis_cat");
    lis_cat->setGeometry(165, 72, 120, 58);
    combo_bills = new QComboBox(this);
    combo_bills->setObjectName("combo_bills");
    // A bill number may be typed as well as picked. NoInsert keeps typed text out of the list, so
    // the items stay those put there by the code, each with its voucher number as data.
    combo_bills->setEditable(true);
    combo_bills->setInsertPolicy(QComboBox::NoInsert);
    combo_bills->setGeometry(295, 72, 170, 22);
    Label16 = new QLabel("DUE ON", this);
    Label16->setGeometry(295, 105, 60, 16);
    tex1 = new QLineEdit(this);
    tex1->setObjectName("tex1");
    tex1->setInputMask("00/00/00;_");
    tex1->setGeometry(360, 102, 80, 22);
    // The due date belongs to an advance: lis_cat_Click() shows this pair for that category and
    // hides it for the other two.
    Label16->hide();
    tex1->hide();
    txt_note_no = line("txt_note_no", " NOTE NO", 10, 140, 150, this);
    txt_note_no->setMaxLength(25);

    // The figures of the chosen bill, along the top right.
    const std::pair<QLabel**, const char*> figures[] = {
        {&lbl_ori_amt, "REF AMOUNT"}, {&lbl_rec_amt, "AMOUNT ADJ"}, {&lbl_bal_amt, "BALANCE"},
        {&lbl_dis_amt, "DISCOUNT"},   {&lbl_due, "DUE DATE"},       {&tot_due, "TOTAL BALANCE"},
    };
    const char* figure_names[] = {"lbl_ori_amt", "lbl_rec_amt", "lbl_bal_amt",
                                  "lbl_dis_amt", "lbl_due",     "tot_due"};
    // Each label is stored through the address of its member, so both arrays must keep the same
    // order and hold six entries. The step of 84 puts the last box at 910 to 990, inside the width
    // of 1000.
    for (int i = 0; i < 6; ++i) {
        auto* cap = new QLabel(figures[i].second, this);
        cap->setGeometry(490 + i * 84, 10, 80, 16);
        cap->setAlignment(Qt::AlignCenter);
        auto* value = new QLabel(this);
        value->setObjectName(figure_names[i]);
        value->setGeometry(490 + i * 84, 28, 80, 22);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFrameShape(QFrame::Panel);
        *figures[i].first = value;
    }

    pic_creditnotes = new QFrame(this);
    pic_creditnotes->setObjectName("pic_creditnotes");
    pic_creditnotes->setFrameShape(QFrame::Box);
    pic_creditnotes->setGeometry(10, 175, 980, 400);
    auto* heading =
        new QLabel("DEBIT NOTE  DETAILS FOR ACCOUNTS ( THIS WLL BE REFLECTED IN PURCHASE RETURN REGISTER )",
                   pic_creditnotes);
    heading->setGeometry(10, 6, 900, 18);
    heading->setStyleSheet("font-weight: bold;");
    int row = 0;
    for (const HeadBox& h : head_boxes()) {
        const bool right = row >= 7;
        const int x = right ? 480 : 10;
        // Rows restart at the top of the right column: row 6 lands at x 10, y 34 + 6 * 34 = 238,
        // row 7 at x 480, y 34, and row 13 at y 238 again.
        const int y = 34 + (right ? row - 7 : row) * 34;
        if (h.box == HeadCtl::txt_rtn_debit || h.box == HeadCtl::txt_rtn_credit) {
            // A reference to the member pointer, so the assignment below sets combo_rtn_debit or
            // combo_rtn_credit itself. The list sits at x + 265, just past the amount box, which
            // ends at x + 260.
            QComboBox*& list = h.box == HeadCtl::txt_rtn_debit ? combo_rtn_debit : combo_rtn_credit;
            list = new QComboBox(pic_creditnotes);
            list->setObjectName(h.box == HeadCtl::txt_rtn_debit ? "combo_rtn_debit" : "combo_rtn_credit");
            list->setGeometry(x + 265, y, 200, 22);
        }
        QLineEdit* e = line(h.name, h.caption, x, y, 105, pic_creditnotes);
        e->setAlignment(Qt::AlignRight);
        // The rest of the form reaches the head edits through this map, so it must be filled
        // before build_keys() and Form_Load() run.
        boxes[h.box] = e;
        ++row;
    }
    // The addition's and deduction's accounts come before their amounts.
    for (QComboBox* c : {combo_rtn_debit, combo_rtn_credit}) c->stackUnder(pic_creditnotes);
    // The total is written by show_total() from the other boxes; typing into it would be
    // overwritten at the next refresh.
    box(HeadCtl::txt_rtn_tot)->setReadOnly(true);
    txt_tag = line("txt_tag", " NARRATION", 10, 290, 600, pic_creditnotes);
    txt_tag->setMaxLength(200);
    // Puts the box under the seven rows of heads: 34 + 238 + 16 = 288. The caption stays where
    // line() placed it.
    txt_tag->move(165, 34 + 7 * 34 + 16);

    cmd_save = new QPushButton("SAVE", this);
    cmd_save->setObjectName("cmd_save");
    cmd_save->setGeometry(10, 590, 100, 30);
    Command1 = new QPushButton("DELETE", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(120, 590, 100, 30);
    auto* vno_caption = new QLabel("VNO", this);
    vno_caption->setGeometry(330, 596, 40, 16);
    txt_vno = new QLineEdit(this);
    txt_vno->setObjectName("txt_vno");
    txt_vno->setGeometry(370, 592, 90, 24);

    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName("Calendar1");
    Calendar1->setGeometry(165, 34, 280, 200);
    Calendar1->hide();

    // The key table holds pointers to the controls, so they must exist by now. The filter loop
    // below also comes last, since a widget created after it would get neither key handling nor
    // focus colours; findChildren() searches at any depth and so finds the boxes inside
    // pic_creditnotes too.
    build_keys();
    keys_.apply_tab_order();
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);

    connect(lis_cat, &QListWidget::currentRowChanged, this, [this] { lis_cat_Click(); });
    // Picking a bill changes both the index and the edit text, so the handler can run twice for
    // one pick. It clears the figures and reads them afresh each time, so the second run ends in
    // the same state.
    connect(combo_bills, &QComboBox::currentIndexChanged, this, [this] { combo_bills_Click(); });
    connect(combo_bills, &QComboBox::editTextChanged, this, [this] { combo_bills_Click(); });
    connect(cmd_save, &QPushButton::clicked, this, &debit_note_vat::cmd_save_Click);
    connect(Command1, &QPushButton::clicked, this, &debit_note_vat::Command1_Click);
    connect(Label2, &ClickLabel::clicked, this, &debit_note_vat::Label2_Click);
    connect(Calendar1, &QCalendarWidget::clicked, this, &debit_note_vat::Calendar1_Click);
    connect(Calendar1, &QCalendarWidget::activated, this, &debit_note_vat::Calendar1_Click);
    fit_form_to_screen(15360, 11520, this, desk_room(this));
    Form_Load();
}

// Runs once, at the end of the constructor. If either list comes back empty it tells the user and
// returns early: the form still opens, but with the lists not yet filled left empty.
void debit_note_vat::Form_Load()
{
    tex->setText(fmt_short_date(QDate::currentDate()));
    // Row numbers are compared with the values of Category throughout, so the order of these three
    // texts must follow that enumeration.
    lis_cat->addItems({"ADVANCE", "AGST REF", "ON ACCOUNT"});
    lis_cat->setCurrentRow(-1);
    vno_taken = false;
    reset_heads();
    // The account code travels as item data, where chosen() finds it. It is stored as qlonglong,
    // the type findData() is later given when a note is opened. Each list starts with nothing
    // chosen.
    auto fill = [](QComboBox* c, const std::vector<ListEntry>& entries) {
        const QSignalBlocker quiet(c);
        c->clear();
        for (const ListEntry& e : entries) c->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
        c->setCurrentIndex(-1);
    };
    const std::vector<ListEntry> suppliers = list_note_suppliers(state_.conn);
    if (suppliers.empty()) {
        state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE PURCHASE INVOICE.", mb_ok + mb_critical,
                   note_missing_title);
        return;
    }
    fill(combo_accounts, suppliers);
    const std::vector<ListEntry> accounts = list_note_accounts(state_.conn);
    if (accounts.empty()) {
        state_.ask("NO LEDGER ACCOUNTS FOUND. UNABLE TO INITIALISE INVOICE.", mb_ok + mb_critical,
                   note_missing_title);
        return;
    }
    fill(combo_rtn_debit, accounts);
    fill(combo_rtn_credit, accounts);
}

// Gives 0 when nothing is chosen, so callers treat a code of 0 or less as "no account".
long debit_note_vat::chosen(const QComboBox* c) const
{
    return c->currentIndex() >= 0 ? long(c->currentData().toLongLong()) : 0;
}

// ---------------------------------------------------------------- heads

void debit_note_vat::reset_heads()
{
    for (const HeadBox& h : head_boxes()) {
        QLineEdit* e = boxes[h.box];
        // The additions box starts blank, the others at "0".
        e->setText(h.box == HeadCtl::txt_rtn_debit ? QString() : QString("0"));
        // An invalid QVariant removes the dynamic property, after which read_note() reads 0.
        // Without this the row codes of the note last opened would go along with the next new one.
        e->setProperty("row_code", QVariant());
    }
}

// Works the total out again from the texts on the screen. No running sum is kept, so the order in
// which boxes are filled or corrected does not matter.
void debit_note_vat::show_total()
{
    box(HeadCtl::txt_rtn_tot)->setText(stock_in::returns_total_text(read_note().total()));
}

// True means accepted, the opposite sense of head_refused(). On a refusal this also moves the
// focus, so the caller must not move it again.
bool debit_note_vat::check_head(HeadCtl c)
{
    // A head without an account list counts as having its account chosen, so the missing-account
    // test can bite just for additions and deductions.
    const HeadCtl list = stock_in::account_list_of(c);
    const bool account_chosen =
        list == HeadCtl::none ||
        chosen(list == HeadCtl::combo_rtn_debit ? combo_rtn_debit : combo_rtn_credit) > 0;
    const stock_in::LineCheck check = stock_in::check_panel_box(c, box(c)->text(), account_chosen);
    if (check.ok)
        return true;
    // Refused without a message: the focus stays, or goes to the account.
    if (check.focus == HeadCtl::combo_rtn_debit)
        combo_rtn_debit->setFocus();
    else if (check.focus == HeadCtl::combo_rtn_credit)
        combo_rtn_credit->setFocus();
    else
        box(c)->setFocus();
    return false;
}

// Takes a snapshot of the screen and changes nothing. The total, the bill lookup and the save all
// go through it, so a new field has to be added here to reach them.
VatNote debit_note_vat::read_note() const
{
    VatNote n;
    // A number typed but not yet opened counts as 0, so it is not taken for the number of the note
    // on the screen. Dividing the units by the scale leaves the whole number.
    n.vno = vno_taken ? long(leading_number(txt_vno->text()).units() / Money::scale) : 0;
    n.vdate = parse_short_date(tex->displayText());
    n.supplier = chosen(combo_accounts);
    n.category = lis_cat->currentRow();
    n.bill_text = combo_bills->currentText();
    // An editable list can keep its index while the text is changed. Pick bill "B-12", then type
    // "B-13": the index may still point at B-12, and without the comparison B-12's voucher number
    // would be paired with the new text.
    const int i = combo_bills->currentIndex();
    if (i >= 0 && combo_bills->currentText() == combo_bills->itemText(i))
        n.bill_vno = long(combo_bills->itemData(i).toLongLong());
    n.bill_balance = lbl_bal_amt->text();
    // isVisibleTo() asks whether the box would show along with the form. isVisible() would say no
    // for an advance whenever the form itself is hidden.
    n.due_shown = tex1->isVisibleTo(this);
    n.due_text = tex1->displayText();
    for (const PostingBox& b : vat_note_heads()) {
        const QLineEdit* e = boxes.at(b.box);
        n.heads.amount[b.box] = stock_in::box_amount(e->text());
        // The row code was put on the edit when a saved note was loaded; on a new note the
        // property is absent and reads as 0.
        n.heads.row_code[b.box] = long(e->property("row_code").toLongLong());
    }
    n.heads.account[HeadCtl::txt_rtn_debit] = chosen(combo_rtn_debit);
    n.heads.account[HeadCtl::txt_rtn_credit] = chosen(combo_rtn_credit);
    n.heads.mrp_rtn_tot4 = stock_in::box_amount(boxes.at(HeadCtl::txt_mrp_rtn_tot4)->text());
    n.heads.mrp_rtn_tot12 = stock_in::box_amount(boxes.at(HeadCtl::txt_mrp_rtn_tot12)->text());
    n.heads.note_no = txt_note_no->text();
    n.heads.narration = txt_tag->text();
    n.settled_before = settled_before;
    return n;
}

// ---------------------------------------------------------------- settlement

void debit_note_vat::lis_cat_Click()
{
    // The figures go before the row is looked at, so setting the row to -1 clears them too. The
    // total balance is not among them and stays.
    for (QLabel* l : {lbl_ori_amt, lbl_rec_amt, lbl_bal_amt, lbl_dis_amt, lbl_due}) l->clear();
    const int c = lis_cat->currentRow();
    if (c < 0)
        return;
    // Clearing the list and setting its text would each run combo_bills_Click(), with a lookup on
    // a half-built state.
    const QSignalBlocker quiet(combo_bills);
    combo_bills->clear();
    // Bills can be picked only against a reference. For the other two categories the disabled box
    // just shows the category's name.
    combo_bills->setEnabled(c == int(Category::against_ref));
    combo_bills->setEditText(c == int(Category::advance)      ? "ADVANCE"
                             : c == int(Category::on_account) ? "ON ACCOUNT"
                                                              : QString());
    Label16->setVisible(c == int(Category::advance));
    tex1->setVisible(c == int(Category::advance));
}

// Despite its name this runs from the Enter and Tab handlers, not from a focus event. True means
// refused: the key is used up and the focus stays where this method put it.
bool debit_note_vat::lis_cat_LostFocus()
{
    const long supplier = chosen(combo_accounts);
    if (supplier <= 0) {
        combo_accounts->setFocus();
        return true;
    }
    if (lis_cat->currentRow() != int(Category::against_ref))
        return false;
    // The bills depend on both the supplier and the date on the screen.
    const std::vector<OpenBill> bills =
        list_open_bills(state_.conn, debit_member(), false, supplier, parse_short_date(tex->displayText()));
    {
        const QSignalBlocker quiet(combo_bills);
        combo_bills->clear();
        for (const OpenBill& b : bills)
            combo_bills->addItem(b.bill_no, QVariant::fromValue<qlonglong>(b.vno));
        combo_bills->setCurrentIndex(-1);
        combo_bills->setEditText(QString());
    }
    // Written before the empty test, so a supplier without open bills does not keep the total of
    // the one before.
    tot_due->setText(total_open(bills).fmt2());
    if (bills.empty()) {
        state_.ask("NO REFERENCES FOUND.", mb_ok + mb_critical, "TARVO");
        lis_cat->setFocus();
        return true;
    }
    // The list just built holds for this supplier and date. Both are locked so that neither can
    // change under it; clear_vat_note() unlocks them.
    combo_accounts->setEnabled(false);
    tex->setEnabled(false);
    return false;
}

void debit_note_vat::combo_bills_Click()
{
    for (QLabel* l : {lbl_ori_amt, lbl_rec_amt, lbl_bal_amt, lbl_dis_amt, lbl_due}) l->clear();
    const VatNote n = read_note();
    // Text that matches no listed bill has no voucher number, so the figures stay blank while a
    // number is being typed.
    if (n.bill_vno <= 0)
        return;
    const std::optional<BillFigures> f = read_bill_figures(state_.conn, false, n.bill_vno, n.supplier);
    // Another bill named while this one was read shows its own figures.
    if (!f || read_note().bill_vno != n.bill_vno)
        return;
    show_bill_figures(*f, lbl_ori_amt, lbl_rec_amt, lbl_bal_amt, lbl_dis_amt, lbl_due);
}

// ---------------------------------------------------------------- opening, saving, deleting

void debit_note_vat::txt_vno_KeyPress()
{
    // Read-only means a note is already open; Enter must not load it again over the changes made
    // to it.
    if (txt_vno->isReadOnly())
        return;
    const long vno = long(leading_number(txt_vno->text()).units() / Money::scale);
    if (vno == 0)
        return;
    const std::optional<LoadedNote> n = load_vat_note(state_.conn, vno);
    if (!n) {
        state_.ask("NO VOUCHER FOUND", mb_ok + mb_critical, "TARVO");
        txt_vno->clear();
        txt_vno->setFocus();
        return;
    }
    tex->setText(fmt_short_date(n->vdate));
    // findData() gives -1 for a supplier no longer in the list, which leaves no supplier chosen.
    combo_accounts->setCurrentIndex(combo_accounts->findData(QVariant::fromValue<qlonglong>(n->supplier)));
    // Changing the row runs lis_cat_Click(), which empties and may enable the bill list. The bill
    // is therefore put in afterwards, and the list is disabled after that.
    lis_cat->setCurrentRow(n->category);
    lis_cat->setEnabled(false);
    if (n->category != int(Category::on_account)) {
        const QSignalBlocker quiet(combo_bills);
        combo_bills->clear();
        combo_bills->addItem(n->bill_text, QVariant::fromValue<qlonglong>(n->bill_vno));
        combo_bills->setCurrentIndex(0);
    }
    combo_bills->setEnabled(false);
    // Called by hand because the signals were blocked while the bill was put in.
    combo_bills_Click();
    settled_before = n->settled;
    load_vat_note_rows(*n);
    txt_vno->setReadOnly(true);
    // From here read_note() passes the number in txt_vno, which was made read-only above so that
    // it cannot drift from the note being shown.
    vno_taken = true;
    combo_accounts->setEnabled(false);
    tex->setEnabled(false);
}

void debit_note_vat::load_vat_note_rows(const LoadedNote& n)
{
    // A loaded entry whose box is not on this screen is skipped. The row code stays with the edit,
    // so read_note() can hand it back at the save.
    for (const stock_in::LoadedBox& b : n.boxes) {
        const auto it = boxes.find(b.box);
        if (it == boxes.end())
            continue;
        it->second->setText(b.text);
        it->second->setProperty("row_code", QVariant::fromValue<qlonglong>(b.code));
        if (b.account > 0) {
            QComboBox* list = b.box == HeadCtl::txt_rtn_debit ? combo_rtn_debit : combo_rtn_credit;
            list->setCurrentIndex(list->findData(QVariant::fromValue<qlonglong>(b.account)));
        }
        if (b.mrp)
            boxes[b.mrp->first]->setText(b.mrp->second);
        if (b.note_no)
            txt_note_no->setText(*b.note_no);
    }
    txt_tag->setText(n.narration);
    show_total();
}

void debit_note_vat::cmd_save_Click()
{
    show_total();
    const VatNote n = read_note();
    const NoteCheck check = check_vat_note(n, state_.fin_yr_start, state_.fin_yr_end);
    // lis_cat_LostFocus() may have locked the date. It must be enabled again before the switch
    // below, because a disabled widget does not take the focus.
    tex->setEnabled(!check.date_passed);
    if (!check.ok) {
        // Some refusals carry no text; then the move of the focus is the only sign.
        if (!check.prompt.isEmpty())
            state_.ask(check.prompt, check.style, check.title);
        switch (check.field) {
            case NoteCheck::tex:
                tex->setFocus();
                break;
            case NoteCheck::combo_accounts:
                combo_accounts->setEnabled(true);
                combo_accounts->setFocus();
                break;
            case NoteCheck::lis_cat:
                lis_cat->setFocus();
                break;
            case NoteCheck::combo_bills:
                combo_bills->setFocus();
                break;
            case NoteCheck::tex1:
                tex1->setFocus();
                break;
            case NoteCheck::head:
                if (check.head_box == HeadCtl::combo_rtn_debit)
                    combo_rtn_debit->setFocus();
                else if (check.head_box == HeadCtl::combo_rtn_credit)
                    combo_rtn_credit->setFocus();
                else
                    box(check.head_box)->setFocus();
                break;
            case NoteCheck::txt_rtn_credit:
                box(HeadCtl::txt_rtn_credit)->setFocus();
                break;
            case NoteCheck::txt_rtn_tot:
                box(HeadCtl::txt_rtn_tot)->setFocus();
                break;
            case NoteCheck::none:
                break;
        }
        return;
    }
    // Saves the very snapshot that was checked, not a second reading of the screen.
    const NoteSave saved = save_vat_note(state_.conn, n);
    if (!saved.ok) {
        state_.ask(saved.prompt, saved.style, saved.title);
        // The screen keeps what was typed after a failed save. If the bill's balance has moved,
        // its figures are read again, so the next try starts from the current balance.
        if (saved.balance_changed)
            combo_bills_Click();
        return;
    }
    // Kept before vno_taken is reset below, as it decides where the focus goes at the end.
    const bool opened = vno_taken;
    {
        const QSignalBlocker quiet(combo_bills);
        combo_bills->clear();
    }
    lis_cat->setCurrentRow(-1);
    clear_vat_note();
    tex1->clear();
    vno_taken = false;
    combo_accounts->setEnabled(true);
    lis_cat->setEnabled(true);
    txt_vno->setReadOnly(false);
    if (opened) {
        combo_accounts->setCurrentIndex(-1);
        combo_accounts->setFocus();
    } else {
        lis_cat->setFocus();
    }
}

// Empties the fields but leaves the settlement row, the read-only state of the number box and
// vno_taken alone; the callers reset those as they need.
void debit_note_vat::clear_vat_note()
{
    combo_accounts->setCurrentIndex(-1);
    combo_accounts->setEnabled(true);
    {
        const QSignalBlocker quiet(combo_bills);
        combo_bills->clear();
        combo_bills->setEditText(QString());
    }
    combo_bills->setEnabled(true);
    reset_heads();
    txt_note_no->clear();
    txt_tag->clear();
    txt_vno->clear();
    combo_rtn_debit->setCurrentIndex(-1);
    combo_rtn_credit->setCurrentIndex(-1);
    tex1->setText(fmt_short_date(QDate::currentDate()));
    tex->setText(tex1->text());
    tex->setEnabled(true);
    // Otherwise the sum settled against the note last opened would go into the next new note.
    settled_before = Money{};
    for (QLabel* l : {lbl_ori_amt, lbl_rec_amt, lbl_bal_amt, lbl_dis_amt, lbl_due}) l->clear();
    tot_due->clear();
}

void debit_note_vat::Command1_Click()
{
    const long vno = long(leading_number(txt_vno->text()).units() / Money::scale);
    if (vno == 0)
        return;
    // The note to go is shown before the question: a number typed and not
    // yet opened is opened first.
    if (!vno_taken) {
        txt_vno_KeyPress();
        // Still not open: the number was not found, and txt_vno_KeyPress() has already said so.
        if (!vno_taken)
            return;
    }
    if (state_.ask("ARE YOU SURE YOU WANT TO DELETE THIS VOUCHER ?", mb_yes_no + mb_question + mb_default2,
                   "TARVO") != ans_yes)
        return;
    // A note that others refer to, or a failed delete, leaves the screen as it is. Only a note
    // that is gone or was never there clears it.
    switch (delete_vat_note(state_.conn, vno)) {
        case NoteDelete::deleted:
            break;
        case NoteDelete::settled_against:
            state_.ask("REFERENCE TO THIS VOUCHER EXISTS IN OTHER VOUCHERS. HENCE CANNOT BE DELETED.",
                       mb_ok + mb_information, "TARVO : REGRET");
            return;
        case NoteDelete::failed:
            state_.ask("UNKNOWN ERROR. RETRY.", mb_ok + mb_critical, "TARVO SYSTEM ERROR");
            return;
        case NoteDelete::not_found:
            state_.ask("NO VOUCHER FOUND", mb_ok + mb_critical, "TARVO");
            clear_vat_note();
            txt_vno->setReadOnly(false);
            vno_taken = false;
            txt_vno->setFocus();
            return;
    }
    clear_vat_note();
    txt_note_no->setText("0");
    lis_cat->setCurrentRow(-1);
    lis_cat->setEnabled(true);
    // Comes after the row is set to -1, since that change runs lis_cat_Click(), which would blank
    // these zeros again. The due date is left blank.
    for (QLabel* l : {lbl_ori_amt, lbl_rec_amt, lbl_bal_amt, lbl_dis_amt, tot_due}) l->setText("0");
    // An empty screen takes a number again, so a saved note can be opened.
    txt_vno->setReadOnly(false);
    vno_taken = false;
}

// ---------------------------------------------------------------- dates

void debit_note_vat::Label2_Click()
{
    show_calendar(tex, Calendar1);
}

void debit_note_vat::Calendar1_Click(const QDate& picked)
{
    // The focus moves on to the supplier only when the picked date was taken.
    if (take_calendar_date(state_, picked, tex, Calendar1))
        combo_accounts->setFocus();
}

// ---------------------------------------------------------------- keys and focus

// Enter walks: the date, supplier, settlement, note number, the heads (each
// addition or deduction after its account), the narration, SAVE, DELETE and
// the number box; Tab walks the same order. Enter or Tab leaving the date, the
// settlement or a head checks it first, and a refusal keeps the focus.
void debit_note_vat::build_keys()
{
    KeyTable& t = keys_;
    const auto row = [&t](QWidget* control, int key, const QString& what, KeyTable::Handler h,
                          KeyTable::When when = {}) {
        t.add({control, key, std::move(h), std::move(when), {}, what});
    };
    // For handlers that check a field before it is left. True uses up the key, so the focus does
    // not walk on; false lets the general rule at the end of build_keys() move it. The inner
    // lambda copies `refused` because it outlives this call.
    const auto moving = [&](QWidget* control, const QString& what, std::function<bool()> refused) {
        for (int key : {int(enter_key), int(Qt::Key_Tab)})
            row(control, key, what, [refused](QKeyEvent*) { return refused(); });
    };

    t.stop(tex);
    moving(tex, "a date outside the year is refused", [this] { return date_refused(); });
    t.stop(combo_accounts);
    t.stop(lis_cat);
    moving(lis_cat, "the settlement lists the bills, or wants a supplier",
           [this] { return lis_cat_LostFocus(); });
    t.stop(combo_bills);
    t.stop(tex1);
    t.stop(txt_note_no);
    for (const HeadBox& h : head_boxes()) {
        if (h.box == HeadCtl::txt_rtn_debit)
            t.stop(combo_rtn_debit);
        if (h.box == HeadCtl::txt_rtn_credit)
            t.stop(combo_rtn_credit);
        QLineEdit* e = boxes[h.box];
        t.stop(e);
        moving(e, "the total follows; a refused amount keeps the focus",
               [this, e] { return head_refused(e); });
    }
    t.stop(txt_tag);
    // The comma runs the click and then gives true, so Enter presses the button without also
    // moving to the next field.
    for (QPushButton* b : {cmd_save, Command1})
        row(b, enter_key, "presses it", [b](QKeyEvent*) { return b->click(), true; });
    // The number box keeps its other keys: the screen does not see them.
    row(txt_vno, enter_key, "opens the note of that number",
        [this](QKeyEvent*) { return txt_vno_KeyPress(), true; });

    for (QComboBox* list : {combo_accounts, combo_rtn_debit, combo_rtn_credit})
        if (list)
            row(list, any_key, "typed: the first account that begins so",
                [this, list](QKeyEvent* e) { return list_typing_.key(list, e); });

    // key_control_ holds the sender only while eventFilter() dispatches a key, so this has to be
    // asked at that time and not when the table is built.
    const KeyTable::When screen_sees = [this] { return key_control_ != txt_vno; };
    for (int key : {int(enter_key), int(Qt::Key_Tab)})
        row(
            nullptr, key, "to the next field", [this](QKeyEvent*) { return focusNextChild(), true; },
            screen_sees);
}

// True means refused, as the key handlers expect. An unfinished date fails the parse, and a real
// one outside the financial year fails in_period(); both give the same message.
bool debit_note_vat::date_refused()
{
    const QDate d = parse_short_date(tex->displayText());
    if (d.isValid() && in_period(d, state_.fin_yr_start, state_.fin_yr_end))
        return false;
    state_.ask("INVALID DATE", mb_ok + mb_critical, "TARVO INVALID DATA");
    return true;
}

// The total is refreshed before the check, so it follows the typed amount even when that is
// refused. A refusal may have sent the focus to an account list, and returning true keeps the
// Enter walk from moving it again.
bool debit_note_vat::head_refused(QWidget* w)
{
    for (const auto& [c, e] : boxes)
        if (e == w) {
            show_total();
            return !check_head(c);
        }
    return false;
}

bool debit_note_vat::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    const auto head_of = [this](QWidget* w) {
        for (const auto& [c, e] : boxes)
            if (e == w)
                return c;
        return HeadCtl::none;
    };
    switch (event->type()) {
        case QEvent::FocusIn:
            if (w == lis_cat) {
                // With no listed bill chosen, entering the list selects ADVANCE, which in turn
                // runs lis_cat_Click() if the row changes. An against-reference note with a bill
                // picked keeps its row.
                if (combo_bills->currentIndex() < 0)
                    lis_cat->setCurrentRow(int(Category::advance));
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                e->selectAll();
            }
            set_back(w, focus_colour);
            break;
        case QEvent::FocusOut: {
            const HeadCtl head = head_of(w);
            if (head == HeadCtl::txt_mrp_rtn_tot12)
                ;  // keeps the focus colour
            else if (head == HeadCtl::txt_rtn_tot || w == txt_note_no)
                set_back(w, total_colour);
            else if (head != HeadCtl::none || w == txt_tag || w == combo_rtn_debit || w == combo_rtn_credit)
                set_back(w, head_colour);
            else
                set_back(w, plain_colour);
            // Covers leaving by mouse as well, where no key handler runs. It refreshes the total
            // but checks nothing, so an amount left this way meets its check at the save.
            if (is_head(head))
                show_total();
            break;
        }
        case QEvent::KeyPress: {
            // The handlers read which control the key came from.
            QWidget* const outer = std::exchange(key_control_, w);
            const bool taken = keys_.dispatch(w, static_cast<QKeyEvent*>(event));
            // Puts back the earlier sender rather than null, so a key event handled inside another
            // handler does not lose the outer one's control.
            key_control_ = outer;
            // True stops the key here; false lets the control handle it as usual.
            return taken;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo::vouchers
