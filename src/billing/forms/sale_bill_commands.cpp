// The sale-bill screen's smaller commands around the product choice: the
// windows hidden at once, the order request for a product without stock,
// and the quick stock-row editor opened on a batch.
#include "billing/figures.h"
#include "billing/order_request.h"
#include "core/shared_state.h"
#include "sale_bill_form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvo::billing {

void SaleBillForm::Command5_Click()
{
    for (QTableWidget* t : {g5, g4})
        if (t->isVisible())
            t->hide();
}

void SaleBillForm::Command2_Click()
{
    // The list of a regular customer's products hands them back through
    // `bill_rows` into the bill activated last.
    state_.active_bill_form = this;
    if (show_form)
        show_form("frm_reg_prods");
}

void SaleBillForm::product_frame_key()
{
    if (Combo_prod->isVisible())
        Combo_prod->setFocus(Qt::ShortcutFocusReason);
    else
        txt_sqty->setFocus(Qt::ShortcutFocusReason);
}

void SaleBillForm::g4_Click()
{
    if (g4->rowCount() == 0 || !g4->item(0, 2))
        return;
    state_.pick_man_code = whole(val(g4->item(0, 2)->text()));
    if (show_form)
        show_form("frm_prod");
}

void SaleBillForm::g5_Click(int row)
{
    const QTableWidgetItem* code = g5->item(row, 4);
    const long mcode = code ? whole(val(code->text())) : 0;
    if (mcode == 0)
        return;
    const int at = Combo_prod->findData(QVariant::fromValue<qlonglong>(mcode));
    if (at >= 0)
        Combo_prod->setCurrentIndex(at);
    Combo_prod->setFocus();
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
        show_form("find_bill");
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

void SaleBillForm::open_stock_row_editor()
{
    const int row = g3->currentRow();
    if (row < 0 || !show_form)
        return;
    // Rewriting a stock row is a purchase modification: the user's right,
    // or the supervisor's password for this once.
    if (!state_.is_super_user() && !rights_("all_modify_pur")) {
        show_form("frmLogin1");
        if (state_.modify_unlocked == 0)
            return;
    }
    state_.pass_code = whole(val(g3->item(row, g3_code)->text()));
    show_form("express_inv");
}

}  // namespace tarvo::billing
