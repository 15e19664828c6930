// The line-by-line voucher screen: one engine for every member (receipt,
// payment, contra, journal and the two notes), told apart only by its
// VoucherMember record. The controls and handlers carry the screen's own
// names; the rules, statements and figures live in the vouchers library.
#pragma once

#include "account_panel.h"
#include "ledger_panel.h"
#include "line_entry_panel.h"
#include "settlement_panel.h"
#include "voucher_screen_util.h"

#include "core/hand_over.h"
#include "core/user_switches.h"
#include "screen_kit/key_table.h"
#include "screen_kit/list_typing.h"
#include "vouchers/members.h"
#include "vouchers/voucher_data.h"
#include "vouchers/voucher_ledger.h"
#include "vouchers/voucher_lines.h"

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
class ClickLabel;
}  // namespace tarvo

namespace tarvo::vouchers {

// The frame of the screen: the voucher's header (date, number, calendar),
// the line's account and side, the buttons, the lines grid and the voucher
// on screen, composed with the panels that own the rest: the settlement,
// the line's own fields, the account panel and the ledger. Its keys are
// one table (`keys()`), read by its event filter.
class VoucherEntryForm : public QWidget {
    Q_OBJECT
public:
    // Reads a right a main-window switch menu gives ("mnu_vouch_mod");
    // without one the user's permission row is read.
    using RightReader = tarvo::RightReader;

    VoucherEntryForm(const VoucherMember& member, SharedState& state, RightReader rights = {},
                     QWidget* parent = nullptr);
    ~VoucherEntryForm() override;

    const VoucherMember& member() const { return m_; }
    QWidget* control(Ctl c) const;
    // Every key of the screen, in the member's field order: the order of
    // its controls is the Enter and Tab order.
    const KeyTable& keys() const { return keys_; }

    // The panels, each the one owner of its controls: a control is reached
    // through its panel (`form->line_entry().txt_rec_amt`).
    SettlementPanel& settlement() const { return *settlement_; }
    LineEntryPanel& line_entry() const { return *entry_; }
    LedgerPanel& ledger() const { return *ledger_; }
    AccountPanel& account_panel() const { return *account_panel_; }

    // ---- The frame's entry fields ----
    QLineEdit* tex;  // voucher date, "dd/MM/yy"
    QLineEdit* txt_vno;
    ClickLabel* Label17;               // "Calender"
    QComboBox* combo_cr_dr = nullptr;  // the line's side, where the member chooses it per line
    QComboBox* combo_accounts;
    QLabel* lbl_total;

    // ---- Buttons, ledger, grids ----
    QPushButton* cmd_save;  // "&ADD"
    QPushButton* cmd_print;
    QPushButton* Command3;  // "AUTO ADJUS&T"
    QPushButton* cmd_new;
    QTableWidget* g1;  // the lines
    QCalendarWidget* Calendar1;

    // ---- The voucher on screen ----
    bool vno_taken = false;      // the voucher on screen has its number
    long cur_vno = 0;            // printed by PRINT
    int line_counter = 0;        // serial of the last line written or loaded
    QString saved_date_text;     // the date kept while a voucher opened from the ledger is on screen
    std::vector<GridRow> lines;  // the rows of g1
    // A saved voucher another screen hands over (the voucher list, the
    // ledger zoom): given just before its number is written into txt_vno,
    // which then opens it; any change of the box ends the hand-over.
    HandOver<long> handed_voucher;

public slots:
    void Form_Load();
    void txt_vno_KeyPress();  // Enter: opens the voucher of that number
    void txt_vno_Change();
    void cmd_new_Click();
    void combo_accounts_Click();
    void combo_cash_Click();
    void combo_cr_dr_Click();
    bool lis_cat_LostFocus();  // true when it moved the focus itself
    void Combo_bills_Click();
    void cmd_save_Click();
    void g1_Delete();
    void Command3_Click();
    void Command1_Click();  // the ledger's "&Refresh Ledger"
    void cmd_print_Click();
    void Command2_Click();
    void Label17_Click();
    void Calendar1_Click(const QDate& picked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fit_texts();
    void build_header();
    void build_buttons();
    void wire();

    LineEntry read_entry() const;
    // The line when it passes the checks of ADD; else the check has spoken.
    std::optional<LineEntry> checked_entry(bool against_balance);
    long chosen_account() const;
    bool account_credited() const;
    void choose_account(long code);
    void after_lines_written();
    // The chosen party's figures read again: its balance in the account
    // panel and the total of its pending bills.
    void refresh_party_figures();
    void show_lines();
    void show_voucher(const LoadedVoucher& v);
    void empty_voucher();
    void open_from_ledger(int row);

    bool validate_date_box();
    // The check of a date box left by a click, when it is still to be made:
    // false when it refused the date.
    bool due_date_check_passes();
    // ---- keys and focus (voucher_keys.cpp) ----
    void build_keys();
    void focus_next(QWidget* from, bool forward);
    void focus_control(Ctl c);
    void on_escape(QWidget* from);
    void on_focus_in(QWidget* w, Qt::FocusReason reason);
    void on_focus_out(QWidget* w, Qt::FocusReason reason);

    const VoucherMember& m_;
    SharedState& state_;
    RightReader rights_;
    ScreenControls controls_;
    std::unique_ptr<SettlementPanel> settlement_;
    std::unique_ptr<LineEntryPanel> entry_;
    std::unique_ptr<LedgerPanel> ledger_;
    std::unique_ptr<AccountPanel> account_panel_;
    KeyTable keys_;
    ListTyping list_typing_;  // typing into an account list chooses by what was typed
    QWidget* key_control_ = nullptr;  // the control whose key press the table is reading
    bool loaded_ = false;             // the lists were filled at load
    bool date_check_due_ = false;     // the date box was left by a click, not yet checked
};

}  // namespace tarvo::vouchers
