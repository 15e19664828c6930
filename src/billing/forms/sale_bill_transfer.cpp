// The bill form's Transfer: the checks and questions of the screen; the
// transfer itself is transfer_bill_stock.
#include "billing/bill_transfer.h"
#include "billing/figures.h"
#include "startup/server_place.h"
#include "core/shared_state.h"
#include "sale_bill_form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tarvo::billing {

// Checks the target, then the bill number, then the confirmation; each that fails puts the focus
// back and returns before any connection is touched. A dismissed password prompt only restores the
// button's caption.
void SaleBillForm::cmd_trans_Click()
{
    if (!Combo1 || !Text16 || !cmd_trans)
        return;
    const QString target = Combo1->currentIndex() < 0 ? QString() : Combo1->currentText();
    if (target.isEmpty()) {
        Combo1->setFocus();
        return;
    }
    const long bill_no = whole_even(val(Text16->text()));
    if (bill_no == 0) {
        Text16->setFocus();
        return;
    }
    // The second button is the default, so a bare Enter does not start the transfer.
    if (state_.ask(transfer_question(target), mb_yes_no + mb_default2, "TARVO CONFIRMATION REQUIRED.") != ans_yes) {
        Combo1->setFocus();
        return;
    }
    cmd_trans->setText("Wait");
    TransferResult r;
    bool typed = false;
    // Asked every time, used for this connection only and never kept.
    const QString password = state_.msg ? state_.msg->password("PASSWORD OF " + state_.user_name.toUpper() + " IN " +
                                                                   target,
                                                               "TARVO", &typed)
                                        : QString();
    // The flag decides, not the password's text, so an empty password is not mistaken for a
    // dismissed prompt.
    if (typed) {
        // Replaces the shared connection first, so a failed opening does not leave one to an
        // earlier target there.
        state_.other_conn = Db();
        const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
        r = open_transfer_target(access, target, state_.user_name, password, state_.other_conn);
        if (r.ok)
            r = transfer_bill_stock(state_.conn, state_.other_conn, m_, bill_no, state_.cur_user_id);
        // r holds the failed opening or the transfer's own result, so one box reports either.
        state_.ask(r.text, r.ok ? mb_information : mb_critical, r.title);
    }
    cmd_trans->setText("&Transfer");
}

}  // namespace tarvo::billing
