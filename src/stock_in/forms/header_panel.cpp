/*
 * Builds the entry header from left to right, leaving out the parts the member does not have, and
 * files its boxes under their Ctl in controls_. The constructor makes the controls once;
 * fill_suppliers and reset afterwards only change what they hold. The chosen account travels as
 * item data of combo_accounts and the voucher number as text in the hidden txt_vno, and supplier()
 * and vno() turn these back into numbers.
 */
#include "header_panel.h"

#include "core/dates.h"
#include "screen_kit/click_label.h"
#include "stock_in/figures.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarvo::stock_in {

namespace {
QString label_of(const StockInMember& m, Ctl c)
{
    const auto it = m.labels.find(c);
    return it == m.labels.end() ? QString() : it->second;
}
}  // namespace

QLineEdit* add_line_edit(std::map<Ctl, QWidget*>& controls, QWidget* parent, Ctl c, int x, int y, int w,
                         int max_len)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(ctl_name(c));
    e->setGeometry(x, y, w, 22);
    // A max_len of 0 keeps Qt's own limit on the length.
    if (max_len > 0)
        e->setMaxLength(max_len);
    // The map only points at the control, which its parent owns; a second control under the same
    // Ctl would replace the first here.
    controls[c] = e;
    return e;
}

QComboBox* add_combo(std::map<Ctl, QWidget*>& controls, QWidget* parent, Ctl c, int x, int y, int w)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(ctl_name(c));
    cb->setGeometry(x, y, w, 22);
    controls[c] = cb;
    return cb;
}

void choose_by_data(QComboBox* c, long code, bool last_if_missing)
{
    const int at = c->findData(QVariant::fromValue<qlonglong>(code));
    // With codes 10, 20 and 30 in the list, code 99 is not found: the choice goes to index 2 when
    // last_if_missing is set and otherwise stays. An empty list is left as it is.
    if (at >= 0)
        c->setCurrentIndex(at);
    else if (last_if_missing && c->count() > 0)
        c->setCurrentIndex(c->count() - 1);
}

QLineEdit* HeaderPanel::line_edit(QWidget* parent, Ctl c, int x, int y, int w, int max_len)
{
    return add_line_edit(controls_, parent, c, x, y, w, max_len);
}

QComboBox* HeaderPanel::combo(QWidget* parent, Ctl c, int x, int y, int w)
{
    return add_combo(controls_, parent, c, x, y, w);
}

void HeaderPanel::caption(QWidget* parent, Ctl c, int x, int y, int w)
{
    const auto it = m_.labels.find(c);
    // A control without a label gets no caption, and its own place does not change.
    if (it == m_.labels.end())
        return;
    auto* l = new QLabel(it->second, parent);
    l->setGeometry(x, y, w, 16);
    l->setObjectName("lbl_" + ctl_name(c));
}

// m_ is a reference, so the member must outlive the panel. The panel and its widgets hang under
// `screen`, which deletes them.
HeaderPanel::HeaderPanel(const StockInMember& m, QWidget* screen) : QObject(screen), m_(m)
{
    Frame2 = new QFrame(screen);
    Frame2->setObjectName("Frame2");
    Frame2->setFrameShape(QFrame::StyledPanel);
    Frame2->setGeometry(0, 0, 1024, 62);
    // Without a document the frame is only hidden: its controls still exist, so reset, supplier
    // and vno work for such a member too.
    Frame2->setVisible(m_.parts.document);

    lbl_supplier = new ClickLabel(label_of(m_, Ctl::combo_accounts), Frame2);
    lbl_supplier->setGeometry(6, 4, 240, 16);
    combo_accounts = combo(Frame2, Ctl::combo_accounts, 6, 22, 240);
    // A fixed party is the list's one entry, chosen once and for all.
    if (m_.party == PartyKind::fixed) {
        combo_accounts->addItem(m_.party_name, QVariant::fromValue<qlonglong>(m_.party_code));
        combo_accounts->setCurrentIndex(0);
    }
    // x is the left edge of the next control. With a customer and a bill date it runs from 252 to
    // 448 for the number, 562 for tex1, 636 for tex and 712 for what follows.
    int x = 252;
    if (m_.parts.customer) {
        caption(Frame2, Ctl::txt_cust, x, 4, 190);
        txt_cust = combo(Frame2, Ctl::txt_cust, x, 22, 190);
        txt_cust->setEditable(true);
        txt_cust->setInsertPolicy(QComboBox::NoInsert);
        x += 196;
    }

    caption(Frame2, Ctl::txt_bill_no, x, 4, 200);
    txt_bill_no = line_edit(Frame2, Ctl::txt_bill_no, x, 22, 110, 25);
    // A number the data file gives is shown, never typed.
    if (m_.numbering == Numbering::taken_in_save) {
        txt_bill_no->setText("0");
        txt_bill_no->setReadOnly(true);
        txt_bill_no->setFocusPolicy(Qt::NoFocus);
    }
    x += 114;
    tex1 = line_edit(Frame2, Ctl::tex1, x, 22, 70);
    tex1->setInputMask("00/00/00;_");
    // The box is made even when it is not shown, because reset writes to it. Hidden, it does not
    // move x on, and tex takes its place.
    tex1->setVisible(m_.parts.bill_date);
    if (m_.parts.bill_date)
        x += 74;
    caption(Frame2, Ctl::tex, x, 4, 80);
    tex = line_edit(Frame2, Ctl::tex, x, 22, 70);
    tex->setInputMask("00/00/00;_");
    x += 76;
    if (m_.parts.transport_fields) {
        caption(Frame2, Ctl::txt_lrno, x, 4, 110);
        txt_lrno = line_edit(Frame2, Ctl::txt_lrno, x, 22, 100, 50);
        caption(Frame2, Ctl::tex_lrdate, x + 104, 4, 80);
        tex_lrdate = line_edit(Frame2, Ctl::tex_lrdate, x + 104, 22, 70);
        tex_lrdate->setInputMask("00/00/00;_");
        Option1 = new QRadioButton(" Within State", Frame2);
        Option1->setObjectName("Option1");
        Option1->setGeometry(x + 180, 6, 110, 18);
        // Radio buttons under one parent exclude each other, so checking one of this pair clears
        // the other.
        Option1->setChecked(true);
        out_state = new QRadioButton("Outside State", Frame2);
        out_state->setObjectName("out_state");
        out_state->setGeometry(x + 180, 26, 110, 18);
        controls_[Ctl::Option1] = Option1;
        controls_[Ctl::out_state] = out_state;
        x += 296;
    }
    pre_bills = new QPushButton(m_.prev_docs_caption, Frame2);
    pre_bills->setObjectName("pre_bills");
    controls_[Ctl::pre_bills] = pre_bills;
    pre_bills->setGeometry(x, 4, 110, 20);
    Combo_bills = new QComboBox(Frame2);
    Combo_bills->setObjectName("Combo_bills");
    Combo_bills->setGeometry(x, 30, m_.saved_list == SavedList::numbered_notes ? 200 : 110, 22);
    // Stays disabled until reset decides whether saved entries may be opened.
    Combo_bills->setEnabled(false);
    controls_[Ctl::Combo_bills] = Combo_bills;
    x += m_.saved_list == SavedList::numbered_notes ? 204 : 114;
    cmd_ord = new QPushButton("Pending Orders", Frame2);
    cmd_ord->setObjectName("cmd_ord");
    cmd_ord->setGeometry(x, 4, 100, 20);
    combo_ord = combo(Frame2, Ctl::combo_ord, x, 30, 100);
    controls_[Ctl::cmd_ord] = cmd_ord;
    // Holds the voucher number between calls, with 0 for a new entry. It is not entered in
    // controls_, so it cannot be found by a Ctl.
    txt_vno = new QLineEdit("0", Frame2);
    txt_vno->setObjectName("txt_vno");
    txt_vno->hide();
    Command9 = new QPushButton(m_.refresh_caption, screen);
    Command9->setObjectName("Command9");
    Command9->setGeometry(930, 66, 90, 22);
    if (!m_.heading.isEmpty()) {
        Label20 = new QLabel(m_.heading, screen);
        Label20->setObjectName("Label20");
        QFont f = Label20->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        Label20->setFont(f);
        // With a document the heading lies over the right end of Frame2; without one that frame is
        // hidden and the heading takes the top left corner.
        Label20->setGeometry(m_.parts.document ? 830 : 6, m_.parts.document ? 30 : 4,
                             m_.parts.document ? 190 : 260, 20);
        Label20->raise();
    }
}

long HeaderPanel::supplier() const
{
    return combo_accounts->currentIndex() >= 0 ? combo_accounts->currentData().toLongLong() : 0;
}

long HeaderPanel::vno() const
{
    // val reads the text as an amount counted in units of 1/Money::scale, so the division brings
    // it back to whole numbers: "37" becomes 37 * scale units and then 37 again.
    return static_cast<long>(val(txt_vno->text()).units() / Money::scale);
}

void HeaderPanel::fill_suppliers(const std::vector<ListEntry>& suppliers)
{
    // This also removes the single entry of a fixed party, which only the constructor adds, so the
    // call is meant for members that choose their supplier.
    combo_accounts->clear();
    for (const ListEntry& e : suppliers)
        combo_accounts->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    // Qt chooses the first entry added to an empty list by itself; this takes that choice back.
    combo_accounts->setCurrentIndex(-1);
}

void HeaderPanel::reset(bool can_reopen)
{
    // A fixed party keeps its entry, as nothing would choose it again.
    if (m_.party == PartyKind::supplier) {
        combo_accounts->setCurrentIndex(-1);
        combo_accounts->setEnabled(true);
    }
    Combo_bills->clear();
    // A list of supplier bills stays open even when can_reopen is false; pre_bills follows
    // can_reopen alone.
    Combo_bills->setEnabled(m_.saved_list == SavedList::supplier_bills || can_reopen);
    pre_bills->setEnabled(can_reopen);
    txt_vno->setText("0");
    if (m_.numbering == Numbering::taken_in_save)
        txt_bill_no->setText("0");
    else
        txt_bill_no->clear();
    const QString today = fmt_short_date(QDate::currentDate());
    tex1->setText(today);
    tex->setText(today);
    if (m_.parts.transport_fields) {
        // Copied from tex1, which must already hold today's date at this point.
        tex_lrdate->setText(tex1->displayText());
        txt_lrno->clear();
        Option1->setChecked(true);
    }
}

}  // namespace tarvo::stock_in
