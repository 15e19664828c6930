/*
 * Builds the two panels of a stock-in screen that hold the accounting figures, the accounts panel
 * and the returns panel laid over it, and moves data in and out of them. The constructor enters
 * the controls in controls_ under their Ctl, and the later methods find them there while looping
 * over tables such as posting_boxes. Text comes in by typing, copy_class_totals or show_saved;
 * figures() collects it into a PanelFigures, from which the totals are computed. Each box's "Tag"
 * property carries the code of its saved row from show_saved back to figures().
 */
#include "accounts_panels.h"

#include "entry_colours.h"
#include "screen_kit/click_label.h"
#include "stock_in/figures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>

namespace tarvo::stock_in {

namespace {

// Captions of the returns panel's label, with its access key (Alt+N).
const QString show_cr_notes = QStringLiteral("SHOW CR. &NOTES");
const QString hide_cr_notes = QStringLiteral("HIDE CR. &NOTES");
// The closed panel has two captions: show_cr_notes at the start and after toggle_returns, this one
// after hide_returns.
const QString show_credit_notes = QStringLiteral("SHOW CREDIT &NOTES");

// Panel figures: two decimals, a sign allowed so that the checks can speak
// (only the round offs may stay below 0).
const QRegularExpression amount_pattern(R"(^-?\d{0,12}(\.\d{0,2})?$)");

// The label's access key is the label's own (a buddy makes QLabel take it);
// its press is turned into the label's click.
class AccessKeyClick : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps the shortcut from QLabel, which would otherwise move the focus to its
    // buddy. The cast holds because the filter is installed on Label62 alone.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        static_cast<ClickLabel*>(watched)->click();
        return true;
    }
};

}  // namespace

// Entering the box in controls_ is what lets box(c), and so the table-driven loops, reach it.
QLineEdit* AccountsPanels::line_edit(QWidget* parent, Ctl c, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(ctl_name(c));
    e->setGeometry(x, y, w, 22);
    controls_[c] = e;
    return e;
}

// Makes a labelled amount box in a two-column layout with rows 22 pixels apart: row 2 with top 20
// lies at y 64. The caption is that of regime 0 until set_captions is called. Boxes that hold no
// amount are also made here, and the constructor then takes off the validator.
QLineEdit* AccountsPanels::make_box(QWidget* parent, Ctl c, int row, int column, int top)
{
    const int label_x = column == 0 ? 4 : 218;
    const int box_x = column == 0 ? 118 : 340;
    const int y = top + row * 22;
    auto* l = new QLabel(panel_caption(c, 0), parent);
    l->setObjectName("lbl_" + ctl_name(c));
    l->setGeometry(label_x, y + 2, box_x - label_x - 4, 16);
    labels_[c] = l;
    QLineEdit* e = line_edit(parent, c, box_x, y, column == 0 ? 96 : 110);
    e->setAlignment(Qt::AlignRight);
    e->setValidator(new QRegularExpressionValidator(amount_pattern, e));
    e->setText("0");
    set_back(e, panel_colour);
    return e;
}

// One row with an account list and its amount box, each registered under its own Ctl. The label is
// filed under the box's Ctl because panel_caption is asked by box. Unlike make_box this leaves the
// amount empty.
QComboBox* AccountsPanels::make_list(QWidget* parent, Ctl list_ctl, Ctl box_ctl, int row, int top)
{
    const int y = top + row * 22;
    auto* l = new QLabel(panel_caption(box_ctl, 0), parent);
    l->setObjectName("lbl_" + ctl_name(list_ctl));
    l->setGeometry(4, y + 2, 110, 16);
    labels_[box_ctl] = l;
    auto* cb = new QComboBox(parent);
    cb->setObjectName(ctl_name(list_ctl));
    cb->setGeometry(118, y, 216, 22);
    controls_[list_ctl] = cb;
    QLineEdit* e = line_edit(parent, box_ctl, 340, y, 110);
    e->setAlignment(Qt::AlignRight);
    e->setValidator(new QRegularExpressionValidator(amount_pattern, e));
    set_back(e, panel_colour);
    return cb;
}

AccountsPanels::AccountsPanels(QWidget* screen) : QObject(screen)
{
    // A child of the screen and not of the returns panel, so it stays visible and can open the
    // panel while that is hidden.
    Label62 = new ClickLabel(show_cr_notes, screen);
    Label62->setObjectName("Label62");
    Label62->setGeometry(566, 500, 200, 16);

    // The accounts panel: what the purchase brings into the books.
    Picture1 = new QFrame(screen);
    Picture1->setObjectName("Picture1");
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setGeometry(566, 520, 458, 246);
    Picture1->setAutoFillBackground(true);
    QPalette pal = Picture1->palette();
    pal.setColor(QPalette::Window, panel_colour);
    Picture1->setPalette(pal);
    ACCOUNTS = new ClickLabel("ACCOUNTS ( &2 )", Picture1);
    ACCOUNTS->setObjectName("ACCOUNTS");
    ACCOUNTS->setGeometry(4, 2, 150, 16);
    const int top = 20;
    txt_pur_4 = make_box(Picture1, Ctl::txt_pur_4, 0, 0, top);
    txt_vat_4 = make_box(Picture1, Ctl::txt_vat_4, 0, 1, top);
    txt_pur_12 = make_box(Picture1, Ctl::txt_pur_12, 1, 0, top);
    txt_vat_12 = make_box(Picture1, Ctl::txt_vat_12, 1, 1, top);
    txt_pur_0 = make_box(Picture1, Ctl::txt_pur_0, 2, 0, top);
    txt_mrp_tot4 = make_box(Picture1, Ctl::txt_mrp_tot4, 2, 1, top);
    txt_pur_is = make_box(Picture1, Ctl::txt_pur_is, 3, 0, top);
    txt_cst = make_box(Picture1, Ctl::txt_cst, 3, 1, top);
    txt_round = make_box(Picture1, Ctl::txt_round, 4, 0, top);
    txt_mrp_tot12 = make_box(Picture1, Ctl::txt_mrp_tot12, 4, 1, top);
    txt_tot = make_box(Picture1, Ctl::txt_tot, 5, 0, top);
    // The total is written by recompute_total and cannot be typed. Without focus it also never
    // passes through left(), which would give it the ordinary panel colour.
    txt_tot->setReadOnly(true);
    txt_tot->setFocusPolicy(Qt::NoFocus);
    txt_tot->setText("0.00");
    set_back(txt_tot, total_colour);
    tex_due = make_box(Picture1, Ctl::tex_due, 5, 1, top);
    // This box holds a date, so the amount validator and right alignment from make_box are undone
    // before the mask is set. In the mask, 0 stands for an optional digit and the underscore for a
    // blank place.
    tex_due->setValidator(nullptr);
    tex_due->setAlignment(Qt::AlignLeft);
    tex_due->setInputMask("00/00/00;_");
    combo_debit = make_list(Picture1, Ctl::combo_debit, Ctl::txt_debit, 6, top);
    txt_debit = box(Ctl::txt_debit);
    combo_credit = make_list(Picture1, Ctl::combo_credit, Ctl::txt_credit, 7, top);
    txt_credit = box(Ctl::txt_credit);
    auto* narration = new QLabel(panel_caption(Ctl::txt_tag, 0), Picture1);
    narration->setObjectName("lbl_txt_tag");
    narration->setGeometry(4, top + 8 * 22 + 2, 110, 16);
    labels_[Ctl::txt_tag] = narration;
    txt_tag = line_edit(Picture1, Ctl::txt_tag, 118, top + 8 * 22, 332);
    txt_tag->setMaxLength(200);
    set_back(txt_tag, panel_colour);
    chk1 = new QCheckBox("Checked", Picture1);
    chk1->setObjectName("chk1");
    chk1->setGeometry(4, top + 9 * 22, 100, 20);
    controls_[Ctl::chk1] = chk1;
    Command1 = new QPushButton("&Copy to accounts", Picture1);
    Command1->setObjectName("Command1");
    Command1->setGeometry(118, top + 9 * 22, 140, 22);
    controls_[Ctl::Command1] = Command1;
    chk_account = new QCheckBox("No Accounts", Picture1);
    chk_account->setObjectName("chk_account");
    chk_account->setGeometry(270, top + 9 * 22, 110, 20);
    // Hidden here, yet still in use: show_saved and clear set it and figures() reads its state.
    chk_account->hide();
    controls_[Ctl::chk_account] = chk_account;

    // The returns panel: the supplier's credit note taken against this bill.
    pic_creditnotes = new QFrame(screen);
    pic_creditnotes->setObjectName("pic_creditnotes");
    pic_creditnotes->setFrameShape(QFrame::Box);
    // Same place and size as the accounts panel, so it covers that panel when shown;
    // set_returns_shown raises it to the top for this.
    pic_creditnotes->setGeometry(Picture1->geometry());
    pic_creditnotes->setAutoFillBackground(true);
    pic_creditnotes->setPalette(pal);
    auto* heading = new QLabel(
        "PURCHASE RETURN DETAILS FOR ACCOUNTS ( THIS WLL BE REFLECTED IN PURCHASE RETURN REGISTER )",
        pic_creditnotes);
    heading->setWordWrap(true);
    heading->setGeometry(4, 2, 450, 30);
    const int rtop = 34;
    txt_prtn_4 = make_box(pic_creditnotes, Ctl::txt_prtn_4, 0, 0, rtop);
    txt_vrtn_4 = make_box(pic_creditnotes, Ctl::txt_vrtn_4, 0, 1, rtop);
    txt_prtn_12 = make_box(pic_creditnotes, Ctl::txt_prtn_12, 1, 0, rtop);
    txt_vrtn_12 = make_box(pic_creditnotes, Ctl::txt_vrtn_12, 1, 1, rtop);
    txt_rtn_0 = make_box(pic_creditnotes, Ctl::txt_rtn_0, 2, 0, rtop);
    txt_mrp_rtn_tot4 = make_box(pic_creditnotes, Ctl::txt_mrp_rtn_tot4, 2, 1, rtop);
    // The buddy has to exist first, so this waits until txt_prtn_4 is made. Without a buddy the &
    // in the caption gives the label no access key and the filter would see no shortcut.
    Label62->setBuddy(txt_prtn_4);
    Label62->installEventFilter(new AccessKeyClick(this));
    txt_rtn_is = make_box(pic_creditnotes, Ctl::txt_rtn_is, 3, 0, rtop);
    txt_rtn_cst = make_box(pic_creditnotes, Ctl::txt_rtn_cst, 3, 1, rtop);
    txt_rtn_novat = make_box(pic_creditnotes, Ctl::txt_rtn_novat, 4, 0, rtop);
    txt_rtn_round = make_box(pic_creditnotes, Ctl::txt_rtn_round, 4, 1, rtop);
    txt_rtn_tot = make_box(pic_creditnotes, Ctl::txt_rtn_tot, 5, 0, rtop);
    txt_rtn_tot->setReadOnly(true);
    set_back(txt_rtn_tot, total_colour);
    txt_mrp_rtn_tot12 = make_box(pic_creditnotes, Ctl::txt_mrp_rtn_tot12, 5, 1, rtop);
    // Hidden together with its label but still registered, as figures() reads its text.
    txt_mrp_rtn_tot12->hide();
    labels_[Ctl::txt_mrp_rtn_tot12]->hide();
    txt_note_no = make_box(pic_creditnotes, Ctl::txt_note_no, 6, 0, rtop);
    // A note number is free text, so the amount validator goes, and the "0" that make_box put in
    // is cleared.
    txt_note_no->setValidator(nullptr);
    txt_note_no->setAlignment(Qt::AlignLeft);
    txt_note_no->setMaxLength(25);
    txt_note_no->clear();
    combo_rtn_credit = make_list(pic_creditnotes, Ctl::combo_rtn_credit, Ctl::txt_rtn_credit, 7, rtop);
    txt_rtn_credit = box(Ctl::txt_rtn_credit);
    txt_rtn_credit->setText("0");
    combo_rtn_debit = make_list(pic_creditnotes, Ctl::combo_rtn_debit, Ctl::txt_rtn_debit, 8, rtop);
    txt_rtn_debit = box(Ctl::txt_rtn_debit);
    pic_creditnotes->hide();

    connect(Label62, &ClickLabel::clicked, this, &AccountsPanels::toggle_returns);
    connect(ACCOUNTS, &ClickLabel::clicked, this, [this] { txt_pur_4->setFocus(); });
    auto* sc = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_2), screen);
    // Alt+2 works only while the focus is on the screen or one of its children, so other windows
    // keep the key for themselves.
    sc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sc, &QShortcut::activated, this, [this] { txt_pur_4->setFocus(); });
    // The returns panel goes when the focus leaves it for the rest of the screen.
    connect(qApp, &QApplication::focusChanged, this, [this, screen](QWidget* old, QWidget* now) {
        // `old` or `now` is null when the application loses or regains the focus, and `now` may
        // lie outside the screen, as in a dialog. The panel stays open in those cases and when the
        // focus moves between its own boxes.
        if (!pic_creditnotes->isVisible() || !old || !now || !pic_creditnotes->isAncestorOf(old) ||
            pic_creditnotes->isAncestorOf(now) || !screen->isAncestorOf(now))
            return;
        hide_returns();
    });
}

// Null for a Ctl that was not registered. box() and list() also give null when the control is of
// the other kind, for example box(Ctl::combo_debit).
QWidget* AccountsPanels::control(Ctl c) const
{
    const auto it = controls_.find(c);
    return it == controls_.end() ? nullptr : it->second;
}

QLineEdit* AccountsPanels::box(Ctl c) const
{
    return qobject_cast<QLineEdit*>(control(c));
}

QComboBox* AccountsPanels::list(Ctl c) const
{
    return qobject_cast<QComboBox*>(control(c));
}

// isAncestorOf is false for the widget itself, so this is about the controls inside the panels,
// not the frames. in_returns follows the same rule.
bool AccountsPanels::contains(const QWidget* w) const
{
    return w && (Picture1->isAncestorOf(w) || pic_creditnotes->isAncestorOf(w));
}

bool AccountsPanels::in_returns(const QWidget* w) const
{
    return w && pic_creditnotes->isAncestorOf(w);
}

void AccountsPanels::set_captions(int vat_scheme)
{
    for (const auto& [c, label] : labels_) label->setText(panel_caption(c, vat_scheme));
}

// Takes a snapshot of both panels, whether or not the returns panel is shown. Each box in
// posting_boxes, and each list it names, must have been made by the constructor, since the
// pointers are used unchecked.
PanelFigures AccountsPanels::figures() const
{
    PanelFigures f;
    for (const PostingBox& b : posting_boxes()) {
        const QLineEdit* e = box(b.box);
        f.amount[b.box] = box_amount(e->text());
        // An empty or unset Tag reads as 0, meaning no saved row. Dividing the units by the scale
        // gives the whole code back: "57" is 570000 units, then 57.
        f.row_code[b.box] = static_cast<long>(val(e->property("Tag").toString()).units() / Money::scale);
        if (b.account_list != Ctl::none) {
            const QComboBox* c = list(b.account_list);
            // No selection is passed on as account 0.
            f.account[b.box] = c->currentIndex() >= 0 ? c->currentData().toLongLong() : 0;
        }
    }
    f.mrp_tot4 = box_amount(txt_mrp_tot4->text());
    f.mrp_tot12 = box_amount(txt_mrp_tot12->text());
    f.mrp_rtn_tot4 = box_amount(txt_mrp_rtn_tot4->text());
    f.mrp_rtn_tot12 = box_amount(txt_mrp_rtn_tot12->text());
    f.note_no = txt_note_no->text();
    f.narration = txt_tag->text();
    f.no_accounts = chk_account->isChecked();
    return f;
}

// Reads the boxes afresh each time instead of adjusting the old total, so it can be called after
// any change and in any order with recompute_returns_total.
void AccountsPanels::recompute_total()
{
    txt_tot->setText(panel_total_text(panel_total(figures())));
}

void AccountsPanels::recompute_returns_total()
{
    txt_rtn_tot->setText(returns_total_text(returns_total(figures())));
}

// `c` must name a line edit. For a box without an account list `chosen` is false, the same as for
// a list with nothing picked.
LineCheck AccountsPanels::check(Ctl c) const
{
    const Ctl list_ctl = account_list_of(c);
    const bool chosen = list_ctl != Ctl::none && list(list_ctl)->currentIndex() >= 0;
    return check_panel_box(c, box(c)->text(), chosen);
}

// To be called when a control of the panels loses the focus: it puts the resting colour back and
// refreshes the total. Text set by code does not come this way, so methods that fill boxes must
// call the recompute methods themselves.
void AccountsPanels::left(QWidget* w)
{
    // The returns total can take the focus, being only read-only, and has to get its own colour
    // back.
    if (w == txt_rtn_tot) {
        set_back(w, total_colour);
        return;
    }
    set_back(w, panel_colour);
    // Leaving an amount box brings its panel's total up to date.
    for (const PostingBox& b : posting_boxes())
        if (control(b.box) == w) {
            if (b.returns)
                recompute_returns_total();
            else
                recompute_total();
            break;
        }
}

void AccountsPanels::set_returns_shown(bool shown, const QString& caption)
{
    pic_creditnotes->setVisible(shown);
    if (shown)
        pic_creditnotes->raise();
    // Written after the visibility change, so that if hiding moves the focus and the focus handler
    // calls hide_returns, the caption asked for here still wins.
    Label62->setText(caption);
}

void AccountsPanels::show_returns()
{
    set_returns_shown(true, hide_cr_notes);
}

void AccountsPanels::hide_returns()
{
    set_returns_shown(false, show_credit_notes);
}

void AccountsPanels::toggle_returns()
{
    if (pic_creditnotes->isVisible()) {
        set_returns_shown(false, show_cr_notes);
        return;
    }
    // Opening by the label or its key also puts the focus in the first box. show_returns leaves
    // the focus where it is, which suits callers that only want the panel visible.
    set_returns_shown(true, hide_cr_notes);
    txt_prtn_4->setFocus();
}

// Entries whose Ctl is not a line edit are passed over. Only the accounts total is recomputed, so
// the returns total keeps its text.
void AccountsPanels::copy_class_totals(const SummaryTexts& summary)
{
    for (const auto& [c, text] : copy_class_totals_to_accounts(summary).texts)
        if (QLineEdit* e = box(c))
            e->setText(text);
    recompute_total();
    txt_pur_4->setFocus();
}

// The account lists must be filled before this runs, because a saved account is looked up in them.
// If it is not found, that entry is skipped whole, and its amount, Tag and extra texts stay as
// they were. Neither total is recomputed here.
void AccountsPanels::show_saved(const SavedPanels& p)
{
    for (const LoadedBox& b : p.boxes) {
        const Ctl list_ctl = account_list_of(b.box);
        if (list_ctl != Ctl::none) {
            QComboBox* c = list(list_ctl);
            // Searched as a qlonglong, the type figures() reads back from the item data.
            const int at = c->findData(QVariant::fromValue<qlonglong>(b.account));
            if (at < 0)
                continue;
            c->setCurrentIndex(at);
        }
        QLineEdit* e = box(b.box);
        e->setText(b.text);
        // figures() returns this code as row_code, which ties the box to the row it was loaded
        // from.
        e->setProperty("Tag", QString::number(b.code));
        if (b.mrp)
            box(b.mrp->first)->setText(b.mrp->second);
        if (b.note_no)
            txt_note_no->setText(*b.note_no);
    }
    // Without a header the narration and the check box keep their state, so call clear first when
    // another entry may have been on show.
    if (p.header) {
        // "-" is the data file's narration of an entry saved without one.
        txt_tag->setText(p.header->narration == "-" ? QString() : p.header->narration);
        chk_account->setChecked(p.header->no_accounts);
    }
}

// Puts both panels back to an empty entry with the given due date. The totals come last, because
// they are computed from the boxes and must see the zeroed figures.
void AccountsPanels::clear(const QString& due_date)
{
    tex_due->setText(due_date);
    for (Ctl c : zeroed_panel_boxes()) box(c)->setText("0");
    for (Ctl c : emptied_panel_boxes()) box(c)->clear();
    // The next entry's boxes stand for no day-book rows.
    for (const PostingBox& b : posting_boxes()) box(b.box)->setProperty("Tag", QString());
    // Index -1 leaves nothing selected, so figures() reports account 0 and check() sees no chosen
    // account.
    for (Ctl c : {Ctl::combo_debit, Ctl::combo_credit, Ctl::combo_rtn_debit, Ctl::combo_rtn_credit})
        list(c)->setCurrentIndex(-1);
    chk_account->setChecked(false);
    recompute_total();
    recompute_returns_total();
}

}  // namespace tarvo::stock_in
