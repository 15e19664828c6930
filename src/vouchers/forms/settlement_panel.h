// The settlement of a line: the choice `lis_cat` ("ADVANCE", "AGAINST REF",
// "ON ACCOUNT"), the bill box `combo_bills` with the party's open bills, the
// due date of an advance, and the chosen bill's figures along the top of the
// screen with the total of the bills listed.
//
// Whether the choice is open belongs to the panel and to the account of the
// line it settles: the account's choice opens or shuts it, and it stays so
// for the next line while that account stays chosen.
#pragma once

#include "voucher_screen_util.h"
#include "vouchers/members.h"
#include "vouchers/voucher_data.h"

#include <QObject>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tarvo::vouchers {

class SettlementPanel : public QObject {
    Q_OBJECT
public:
    SettlementPanel(const VoucherMember& member, QWidget* host);

    // The choice, its marker and the bill box, and the due date below them.
    void build_choice(int caption_x, int x, int y, int w, ScreenControls& controls);
    // The bill figures: caption over value, side by side from `x`.
    void build_figures(int x, int y, int w);
    // Once the screen is scaled to its desk: the bill box wide enough to
    // show every choice whole, as it does when the choice is shut.
    void fit_bill_box();

    QListWidget* lis_cat = nullptr;
    QLabel* txt_unacc = nullptr;  // "U A"
    QComboBox* combo_bills = nullptr;
    QLabel* lbl_tex1 = nullptr;  // "Due On"
    QLineEdit* tex1 = nullptr;
    QLabel* lbl_ori_amt = nullptr;
    QLabel* lbl_rec_amt = nullptr;
    QLabel* lbl_bal_amt = nullptr;
    QLabel* lbl_dis_amt = nullptr;
    QLabel* lbl_due = nullptr;
    QLabel* lbl_days = nullptr;
    QLabel* tot_due = nullptr;

    // The choices, in the member's order, none chosen.
    void fill_choices();
    // The account of the line chosen: a party opens the choice; where the
    // member lets the account decide, any other shuts it on "ON ACCOUNT".
    void account_chosen(bool party);
    // The account's particulars shown: a party's choice stays open, and
    // where the account does not decide, so does any other's.
    void account_shown(bool party);
    // Open again whatever the account (the focus is sent to the choice).
    void open();
    bool is_open() const { return open_; }

    void unselect();
    // No bill listed, none chosen, no figures.
    void empty_bills();
    void clear_figures();
    // As the screen opens: no choice, no bill, no due date, no pending total.
    void reset();
    // The party's open bills, the first chosen.
    void list_bills(const std::vector<OpenBill>& bills);
    // The bills still open after an automatic adjustment, none chosen.
    void relist_bills(const std::vector<OpenBill>& bills);
    // The listed bill chosen or typed whole, 0 when none.
    long chosen_bill() const;
    // The bill's figures, and its days overdue on `vdate`.
    void show_figures(const std::optional<BillFigures>& f, const QDate& vdate);
    // After a line: nothing chosen, nothing listed; a shut choice stays on
    // "ON ACCOUNT" for the same account's next line.
    void next_line();
    // Entering the choice offers the member's entry choice.
    void entered(Qt::FocusReason reason);

    void lis_cat_Click();

private:
    void set_open(bool open);

    const VoucherMember& m_;
    QWidget* host_;
    bool open_ = true;
};

}  // namespace tarvo::vouchers
