/*
 * Lays out the product frame and the line frame at fixed positions on the screen, then moves
 * figures between their boxes and the form. The form also works the public widget pointers
 * directly, so the boxes themselves hold the state of the line being typed. Boxes not needed at
 * the moment are hidden rather than left out, which lets the form read or clear them whatever the
 * member. For a customer return, the rate worked out of the MRP is put into the boxes first, and
 * read_return later collects what stands there.
 */
#include "sale_bill_line_entry.h"

#include "billing/figures.h"
#include "billing/line_entry.h"
#include "billing/line_pricing.h"
#include "billing/members.h"
#include "sale_bill_widgets.h"
#include "screen_kit/click_label.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarvo::billing {

using namespace sale_widgets;

LineEntry::LineEntry(QWidget* screen, const SaleBillMember& m)
{
    auto* product = new QFrame(screen);
    product->setObjectName("Frame4");
    product->setFrameShape(QFrame::StyledPanel);
    product->setGeometry(4, 186, 420, 54);
    // With no caption of its own a member gets a plain label, and Frame4_caption stays null, so it
    // has to be tested before use.
    if (m.product_frame_caption.isEmpty()) {
        caption(product, "Product", 6, 2, 60);
    } else {
        Frame4_caption = new ClickLabel(m.product_frame_caption, product);
        Frame4_caption->setObjectName("Frame4_caption");
        Frame4_caption->setGeometry(6, 2, 200, 16);
    }
    // The bar-code box and the list share one rectangle, so one of them has to be hidden; the
    // screen starts with the list.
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
    min_stk_caption->setVisible(m.parts.min_stock);
    txt_stk->setVisible(m.parts.min_stock);
    caption(product, "Cur Stk", 308, 2, 52);
    lbl_qty = new QLabel(product);
    lbl_qty->setObjectName("lbl_qty");
    lbl_qty->setGeometry(308, 20, 52, 22);
    lbl_qty->setFrameShape(QFrame::Panel);
    lbl_code = new QLabel(product);
    lbl_code->setObjectName("lbl_code");
    lbl_code->setGeometry(364, 20, 50, 22);
    lbl_code->setFrameShape(QFrame::Panel);

    auto* line = new QFrame(screen);
    line->setObjectName("Frame5");
    line->setFrameShape(QFrame::StyledPanel);
    line->setGeometry(4, 244, 420, 96);
    caption(line, "Qty", 6, 2, 50);
    txt_sqty = box(line, "txt_sqty", 6, 18, 50);
    Label1 = caption(line, "Rate", 60, 2, 80);
    Label1->setObjectName("Label1");
    txt_rate = box(line, "txt_rate", 60, 18, 80);
    // The rate starts locked; the form enables it when a right, a supervisor or a negative
    // quantity allows typing.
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
    // Addresses of the member pointers, so the loop can store each new box in its member. The
    // arrays run in parallel: i = 1 gives Label10 "Exp" at x 80, 46 wide, over tex_exp.
    QLineEdit** boxes[] = {&txt_batch, &tex_exp, &txt_vr, &txt_mrp, &txt_s_rate};
    const char* names[] = {"txt_batch", "tex_exp", "txt_vr", "txt_mrp", "txt_s_rate"};
    for (int i = 0; i < 5; ++i) {
        QLabel* l = caption(line, returns[i].second, xs[i], 46, ws[i]);
        l->setObjectName(returns[i].first);
        l->hide();
        return_captions_[size_t(i)] = l;
        *boxes[i] = box(line, names[i], xs[i], 62, ws[i]);
        (*boxes[i])->hide();
    }
    // Two digits, a slash, two digits. The slash belongs to the mask, so an untouched box reads
    // "/" and not an empty string.
    tex_exp->setInputMask("00/00;_");
    Frame3 = new QGroupBox(line);
    Frame3->setObjectName("Frame3");
    Frame3->setGeometry(302, 44, 112, 48);
    // Sharing Frame3 as parent makes the two buttons exclude each other, and with one checked from
    // the start the choice is never open.
    opt_incl = new QRadioButton("Inclusive", Frame3);
    opt_incl->setObjectName("opt_incl");
    opt_incl->setGeometry(6, 4, 100, 20);
    opt_incl->setChecked(true);
    opt_exclusive = new QRadioButton("Exclusive", Frame3);
    opt_exclusive->setObjectName("opt_exclusive");
    opt_exclusive->setGeometry(6, 24, 100, 20);
    Frame3->hide();
}

long LineEntry::product() const
{
    return Combo_prod->currentIndex() >= 0 ? long(Combo_prod->currentData().toLongLong()) : 0;
}

void LineEntry::show_product_field(bool bar_code)
{
    txt_prod->setVisible(bar_code);
    Combo_prod->setVisible(!bar_code);
}

void LineEntry::focus_product_field()
{
    // isVisible is also false while a parent is hidden, so the list is picked only once the screen
    // itself is showing.
    if (Combo_prod->isVisible())
        Combo_prod->setFocus();
    else
        txt_prod->setFocus();
}

// Hiding keeps the text typed, so fields shown again still hold their earlier values.
void LineEntry::show_return_fields(bool shown)
{
    for (QLabel* l : return_captions_) l->setVisible(shown);
    for (QWidget* w :
         {static_cast<QWidget*>(txt_batch), static_cast<QWidget*>(tex_exp), static_cast<QWidget*>(txt_vr),
          static_cast<QWidget*>(txt_mrp), static_cast<QWidget*>(txt_s_rate), static_cast<QWidget*>(Frame3)})
        w->setVisible(shown);
}

void LineEntry::read_return(ReturnEntry& e) const
{
    e.batch = txt_batch->text();
    e.exp_text = tex_exp->text();
    e.mrp = val(txt_mrp->text());
    e.unit_rate = val(txt_s_rate->text());
    // The rate and the unit rate come from separate boxes: unit_rate_from_mrp sets both alike, but
    // either can be changed afterwards.
    e.rate = val(txt_rate->text());
    e.disc = stored_percent(val(txt_disc->text()));
    e.tax_rate = val(txt_vr->text());
    e.incl = opt_incl->isChecked();
    e.packing = int(whole(val(txt_pack->text())));
}

void LineEntry::unit_rate_from_mrp()
{
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    const std::optional<Money> unit = billing::unit_rate_from_mrp(val(txt_pack->text()), val(txt_mrp->text()),
                                                                  opt_incl->isChecked(), val(txt_vr->text()));
    // When no rate can be worked out both boxes are emptied, so a rate from earlier figures does
    // not linger.
    const QString text = unit ? unit->fmt4() : QString();
    txt_s_rate->setText(text);
    txt_rate->setText(text);
}

}  // namespace tarvo::billing
