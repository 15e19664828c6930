/*
 * Holds the entry fields of a single voucher line and moves their values to and from the line
 * records. build must run first, as it creates the widgets the other methods use. After that
 * read_into copies the fields out, next_line or clear empties them, and restore puts a deleted
 * line's values back. The member's settings decide the captions, the narration's length and which
 * values survive from one line to the next.
 */
#include "line_entry_panel.h"

#include "screen_kit/click_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace tarvo::vouchers {

LineEntryPanel::LineEntryPanel(const VoucherMember& member, QWidget* host) : m_(member), host_(host) {}

// Rows stand 32 pixels apart. The check box and the posting frame sit to the right of the number
// boxes, 140 pixels in from x.
void LineEntryPanel::build(int caption_x, int x, int y, int w, ScreenControls& controls)
{
    const int lx = caption_x;
    Label14 = field_caption(host_, m_, Ctl::combo_cash, lx, y, 90);
    combo_cash = new QComboBox(host_);
    combo_cash->setObjectName("combo_cash");
    combo_cash->setGeometry(x, y, w, 22);
    controls[Ctl::combo_cash] = combo_cash;

    field_caption(host_, m_, Ctl::txt_rec_amt, lx, y + 32, 90);
    txt_rec_amt = field_box(host_, controls, Ctl::txt_rec_amt, x, y + 32, 130, 15);
    txt_rec_amt->setAlignment(Qt::AlignRight);
    lbl_rec_no = field_caption(host_, m_, Ctl::txt_rec_no, lx, y + 64, 90);
    txt_rec_no = field_box(host_, controls, Ctl::txt_rec_no, x, y + 64, 130, 12);
    lbl_chq_no = field_caption(host_, m_, Ctl::txt_chq_no, lx, y + 96, 90);
    txt_chq_no = field_box(host_, controls, Ctl::txt_chq_no, x, y + 96, 130, 12);
    lbl_chq_dt = field_caption(host_, m_, Ctl::tex_chq, lx, y + 128, 90);
    tex_chq = date_field(host_, controls, Ctl::tex_chq, x, y + 128);

    chk_acc = new QCheckBox(field_label(m_, Ctl::chk_acc), host_);
    chk_acc->setObjectName("chk_acc");
    chk_acc->setGeometry(x + 140, y + 64, 110, 20);
    controls[Ctl::chk_acc] = chk_acc;
    Frame3 = new QGroupBox("Posting", host_);
    Frame3->setObjectName("Frame3");
    Frame3->setGeometry(x + 140, y + 90, 105, 62);
    opt_cur = new QRadioButton(field_label(m_, Ctl::opt_cur), Frame3);
    opt_cur->setObjectName("opt_cur");
    opt_cur->setGeometry(6, 18, 95, 18);
    opt_cur->setChecked(true);
    opt_post = new QRadioButton(field_label(m_, Ctl::opt_post), Frame3);
    opt_post->setObjectName("opt_post");
    opt_post->setGeometry(6, 38, 95, 18);
    controls[Ctl::opt_cur] = opt_cur;
    controls[Ctl::opt_post] = opt_post;

    field_caption(host_, m_, Ctl::txt_narration, lx, y + 162, 90);
    txt_narration = new QPlainTextEdit(host_);
    txt_narration->setObjectName("txt_narration");
    txt_narration->setGeometry(x, y + 162, w, 60);
    txt_narration->setTabChangesFocus(true);
    controls[Ctl::txt_narration] = txt_narration;

    // A plain text edit has no length limit of its own, so the excess is cut after the change.
    // With a limit of 100, a paste making 130 characters is cut to 100. setPlainText emits
    // textChanged again, but that second pass finds the text within the limit and stops. The
    // cursor goes to the end because replacing the text sends it to the start.
    connect(txt_narration, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = txt_narration->toPlainText();
        if (t.size() > m_.narration_max) {
            txt_narration->setPlainText(t.left(m_.narration_max));
            txt_narration->moveCursor(QTextCursor::End);
        }
    });
    // Here a click on a cheque caption shows or hides its box. The cast requires field_caption to
    // have made these captions as ClickLabel.
    if (m_.fields.cheque_captions_toggle) {
        for (auto [caption, box] : {std::pair<QLabel*, QWidget*>{lbl_chq_no, txt_chq_no},
                                    std::pair<QLabel*, QWidget*>{lbl_chq_dt, tex_chq}})
            connect(static_cast<ClickLabel*>(caption), &ClickLabel::clicked, this,
                    [box] { box->setVisible(!box->isVisible()); });
    }
}

// Returns 0 when no account is chosen.
long LineEntryPanel::cash_code() const
{
    return combo_cash->currentIndex() >= 0 ? long(combo_cash->currentData().toLongLong()) : 0;
}

void LineEntryPanel::show_number_fields(bool rec_no, bool cheque)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_rec_no, txt_rec_no}) w->setVisible(rec_no);
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_chq_no, txt_chq_no, lbl_chq_dt, tex_chq})
        w->setVisible(cheque);
}

void LineEntryPanel::narration_entered()
{
    if (txt_narration->toPlainText().isEmpty())
        txt_narration->setPlainText(cash_code() == act_cash ? narrations.cash : narrations.other);
    // With everything selected, the first key typed replaces the offered text.
    txt_narration->selectAll();
    if (m_.fields.narration_coloured)
        set_back(txt_narration, focus_colour);
}

void LineEntryPanel::read_into(LineEntry& e) const
{
    e.cash = cash_code();
    // isVisibleTo asks whether the field would show once the host does; isVisible would be false
    // whenever the screen itself is hidden.
    e.cheque_shown = tex_chq->isVisibleTo(host_);
    e.chq_no = txt_chq_no->text();
    e.chq_date_text = tex_chq->displayText();
    e.amount_text = txt_rec_amt->text();
    e.rec_no = txt_rec_no->text();
    e.post = opt_post->isChecked();
    e.unaccounted = chk_acc->isChecked();
    e.narration = txt_narration->toPlainText();
}

void LineEntryPanel::next_line()
{
    txt_rec_amt->clear();
    // Members without this setting carry the receipt-book and cheque numbers on to the next line.
    if (m_.lines.clears_numbers_after_add)
        for (QLineEdit* e : {txt_rec_no, txt_chq_no, tex_chq}) e->clear();
    // Checking this one also unchecks opt_post, its neighbour in the frame.
    opt_cur->setChecked(true);
    txt_narration->clear();
    chk_acc->setChecked(false);
}

// Unlike next_line, empties the numbers whatever the member's setting.
void LineEntryPanel::clear()
{
    for (QLineEdit* e : {txt_rec_amt, txt_rec_no, txt_chq_no, tex_chq}) e->clear();
    opt_cur->setChecked(true);
    txt_narration->clear();
    chk_acc->setChecked(false);
}

void LineEntryPanel::restore(const RestoredLine& back)
{
    txt_rec_no->setText(back.rec_no);
    txt_chq_no->setText(back.chq_no);
    // A line without a cheque date leaves the date box as it stands.
    if (!back.chq_date.isEmpty())
        tex_chq->setText(back.chq_date);
    txt_rec_amt->setText(back.amount);
    (back.post ? opt_post : opt_cur)->setChecked(true);
    chk_acc->setChecked(back.unaccounted);
    // An account missing from the list gives index -1, which leaves none chosen, and cash_code
    // then returns 0.
    combo_cash->setCurrentIndex(combo_cash->findData(QVariant::fromValue<qlonglong>(back.cash)));
}

}  // namespace tarvo::vouchers
