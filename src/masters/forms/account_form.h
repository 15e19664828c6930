// What the ledger-account add and modify screens share: the name, the group
// with its description and the layout it gives the detail boxes, the two
// signed opening balances with their "CR"/"DR" lists, the city and state
// lists, the detail boxes declared in `account_boxes()`, and the grid of
// similar account names. Each screen passes its own record of names,
// captions and help texts and adds its own handlers.
#pragma once

#include "screen_kit/master_form.h"
#include "masters/ledger_accounts.h"

#include <QMap>

namespace tarvo::masters {

// What sets the two account screens apart.
struct AccountScreen {
    QString form_name;
    QString caption;
    bool modify = false;
    QString name_help;
    QString group_help;
    QString opbal_help;
    QString un_opbal_help;
    QString cr_dr_help;
    QString un_cr_dr_help;
    QString city_control;
    QString city_label;
    QString city_help;
    QString state_help;
    QString save_control;
    QString type_heading;  // the grid's third heading
};

class AccountForm : public MasterForm {
    Q_OBJECT
public:
    QComboBox* Combo4 = nullptr;      // modify screen: the account to change
    QLineEdit* Text1;                 // name
    QComboBox* Combo1;                // group ("A/c Type")
    QLineEdit* Text4;                 // opening balance
    QComboBox* Combo2;                // its "CR" / "DR"
    QLineEdit* Text8;                 // unaccounted opening balance
    QComboBox* Combo6;                // its "CR" / "DR"
    QComboBox* city;                  // Combo5 on the add screen, Combo7 on the modify screen
    QComboBox* Combo3;                // state, typed or chosen
    QCheckBox* Check2 = nullptr;      // modify screen: stop billing
    QPushButton* save;                // Command2 on the add screen, Command5 on the modify screen
    QPushButton* Command4 = nullptr;  // modify screen: DELETE
    QLabel* Label15;                  // the group's description
    QTableWidget* g1;                 // similar account names
    QLabel* Labhlp;

    // The detail box holding `column` (one of `account_boxes()`).
    QLineEdit* detail(const QString& column) const { return boxes_.value(column); }
    // The layout the chosen group gave the boxes.
    AccountLayout layout() const { return layout_; }

    // Applies the chosen group's description and layout.
    void Combo1_Click();
    // Refills the similar-names grid from the name box.
    void Text1_Change();

protected:
    AccountForm(SharedState& state, const AccountScreen& screen, QWidget* parent);

    AccountInput read_input() const;
    // Refills the group, state and city lists, keeping what is chosen.
    void fill_lists(bool keep_choices);
    void set_balance(QLineEdit* amount, QComboBox* cr_dr, Money signed_amount);
    void clear_box(const QString& column, const QString& text = QString());

    bool eventFilter(QObject* watched, QEvent* event) override;

    AccountScreen screen_;

private:
    void build();
    void apply_layout(AccountLayout layout);
    void show_with_label(QWidget* w, bool shown);

    QMap<QString, QLineEdit*> boxes_;
    AccountLayout layout_ = AccountLayout::party;
};

}  // namespace tarvo::masters
