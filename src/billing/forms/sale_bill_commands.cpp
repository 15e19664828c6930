// The sale-bill screen's hand-overs to the bill finder and the supervisor,
// the credit bill's product-entry key and its order request for a product
// without stock.
#include "billing/figures.h"
#include "billing/order_request.h"
#include "core/shared_state.h"
#include "sale_bill_form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::billing {

void SaleBillForm::product_frame_key()
{
    if (Combo_prod->isVisible())
        Combo_prod->setFocus(Qt::ShortcutFocusReason);
    else
        txt_sqty->setFocus(Qt::ShortcutFocusReason);
}

void SaleBillForm::txt_mod_no_Change()
{
    // The bill finder hands a bill over by its number: Modify opens it.
    if (m_.find_no && state_.*m_.find_no != 0)
        Command1->click();
}

void SaleBillForm::txt_mod_no_DblClick()
{
    if (state_.is_super_user() || !show_form)
        return;
    show_form("frmLogin1");
    if (state_.modify_unlocked != 0)
        Command1->setEnabled(true);
}

void SaleBillForm::cmd_find_Click()
{
    // The finder opens its bill into the form activated last; it offers
    // this form's Modify only while that button is enabled here.
    state_.active_bill_form = this;
    if (show_form)
        show_form(m_.finder_form);
}

void SaleBillForm::order_request()
{
    if (Combo_prod->currentIndex() < 0)
        return;
    const long mcode = long(Combo_prod->currentData().toLongLong());
    const OrderOffer o = offer_order_request(state_.conn, m_, mcode);
    if (o.pending)
        show_box(*o.pending);
    if (!o.question || state_.ask(o.question->prompt, o.question->style, o.question->title) != ans_yes)
        return;
    show_box(add_order_request(state_.conn, m_, mcode, state_.cur_user_id, QDate::currentDate()));
}

}  // namespace tarvo::billing
