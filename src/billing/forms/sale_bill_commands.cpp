// The credit bill's product-entry key and its order request for a product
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

// ShortcutFocusReason is not PopupFocusReason, so focusing the list also runs Combo_prod_GotFocus,
// which takes a waiting row or rereads the product.
void SaleBillForm::product_frame_key()
{
    if (line_->Combo_prod->isVisible())
        line_->Combo_prod->setFocus(Qt::ShortcutFocusReason);
    else
        line_->txt_sqty->setFocus(Qt::ShortcutFocusReason);
}

void SaleBillForm::order_request()
{
    // Without a choice, currentData would convert to product code 0.
    if (line_->Combo_prod->currentIndex() < 0)
        return;
    const long mcode = long(line_->Combo_prod->currentData().toLongLong());
    const OrderOffer o = offer_order_request(state_.conn, m_, mcode);
    if (o.pending)
        show_box(*o.pending);
    // A pending notice does not end the method; only a missing question or an answer other than
    // yes does.
    if (!o.question || state_.ask(o.question->prompt, o.question->style, o.question->title) != ans_yes)
        return;
    // Dated by the computer's clock, not the bill's date in tex.
    show_box(add_order_request(state_.conn, m_, mcode, state_.cur_user_id, QDate::currentDate()));
}

}  // namespace tarvo::billing
