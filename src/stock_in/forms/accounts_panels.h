// The purchase's accounts panel, what the purchase brings into the books,
// and its returns panel, the supplier's credit note taken against the bill,
// which stands over it while shown. They own their boxes and captions, the
// day-book rows their boxes stand for (each box's "Tag") and their totals;
// the rules and figures are the stock_in library's (accounts_panel.h).
#pragma once

#include "stock_in/accounts_panel.h"
#include "stock_in/members.h"

#include <QObject>
#include <map>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tarvo {
class ClickLabel;
}

namespace tarvo::stock_in {

class AccountsPanels : public QObject {
    Q_OBJECT
public:
    // Builds both panels and the label that shows the returns panel on
    // `screen`, at their design places.
    explicit AccountsPanels(QWidget* screen);

    ClickLabel* Label62;  // "SHOW CR. NOTES" / "HIDE CR. NOTES"

    // ---- The accounts panel ----
    QFrame* Picture1;
    ClickLabel* ACCOUNTS;  // "ACCOUNTS ( &2 )"
    QLineEdit *txt_pur_4, *txt_vat_4, *txt_pur_12, *txt_vat_12, *txt_pur_0, *txt_mrp_tot4, *txt_pur_is,
        *txt_cst, *txt_round, *txt_mrp_tot12, *txt_tot, *tex_due;
    QComboBox* combo_debit;  // " DEDUCTIONS"
    QLineEdit* txt_debit;
    QComboBox* combo_credit;  // " ADDITIONS"
    QLineEdit* txt_credit;
    QCheckBox* chk_account;  // "No Accounts", never shown
    QLineEdit* txt_tag;      // " NARRATION"
    QCheckBox* chk1;         // "Checked"
    QPushButton* Command1;   // "&Copy to accounts"

    // ---- The returns panel ----
    QFrame* pic_creditnotes;
    QLineEdit *txt_prtn_4, *txt_vrtn_4, *txt_prtn_12, *txt_vrtn_12, *txt_rtn_0, *txt_mrp_rtn_tot4,
        *txt_rtn_is, *txt_rtn_cst, *txt_rtn_novat, *txt_rtn_round, *txt_rtn_tot, *txt_mrp_rtn_tot12,
        *txt_note_no;
    QComboBox* combo_rtn_credit;  // " DEDUCTIONS"
    QLineEdit* txt_rtn_credit;
    QComboBox* combo_rtn_debit;  // " ADDITIONS"
    QLineEdit* txt_rtn_debit;

    // The panels' controls by their names.
    QWidget* control(Ctl c) const;
    const std::map<Ctl, QWidget*>& controls() const { return controls_; }
    QLineEdit* box(Ctl c) const;
    QComboBox* list(Ctl c) const;
    bool contains(const QWidget* w) const;
    bool in_returns(const QWidget* w) const;

    // The captions of the tax regime in force.
    void set_captions(int vat_scheme);
    PanelFigures figures() const;
    void recompute_total();
    void recompute_returns_total();
    // What a box asks before the focus may leave it.
    LineCheck check(Ctl c) const;
    // A box left: its colour back, its panel's total brought up to date.
    void left(QWidget* w);

    // The returns panel shown (a box of it wants the focus), or gone when
    // the focus left it or the entry was saved.
    void show_returns();
    void hide_returns();
    // The label's click: shows the panel with the focus in its first box, or hides it.
    void toggle_returns();

    // "Copy to accounts": the class summary's figures into the boxes.
    void copy_class_totals(const SummaryTexts& summary);
    // A saved purchase's rows: each box bound to the row it shows. A row
    // whose account the list does not hold stays unbound.
    void show_saved(const SavedPanels& p);
    // The next entry's panels: no figures, no choices, bound to no rows.
    void clear(const QString& due_date);

private:
    QLineEdit* make_box(QWidget* parent, Ctl c, int row, int column, int top);
    QComboBox* make_list(QWidget* parent, Ctl list, Ctl box, int row, int top);
    QLineEdit* line_edit(QWidget* parent, Ctl c, int x, int y, int w);
    void set_returns_shown(bool shown, const QString& caption);

    std::map<Ctl, QWidget*> controls_;
    std::map<Ctl, QLabel*> labels_;  // the boxes' captions, by box
};

}  // namespace tarvo::stock_in
