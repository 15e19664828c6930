// "Debit Note - VAT": a debit note on a supplier as amounts per head (the
// purchase's returns panel), settling one of his bills, standing as an
// advance or on account; opened again by its number on this screen alone.
#pragma once

#include "screen_kit/key_table.h"
#include "screen_kit/list_typing.h"
#include "stock_in/accounts_panel.h"
#include "vouchers/vat_note.h"

#include <QWidget>
#include <map>

class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvo {
struct SharedState;
class ClickLabel;
}  // namespace tarvo

namespace tarvo::vouchers {

class debit_note_vat : public QWidget {
    Q_OBJECT
public:
    explicit debit_note_vat(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex;      // "DATE- F11"
    ClickLabel* Label2;  // "Calender"
    QCalendarWidget* Calendar1;
    QLineEdit* txt_vno;
    QComboBox* combo_accounts;  // " SUPPLIER ( &5 )"
    QListWidget* lis_cat;
    QComboBox* combo_bills;
    QLabel* Label16;  // "DUE ON"
    QLineEdit* tex1;
    QLabel* lbl_ori_amt;
    QLabel* lbl_rec_amt;
    QLabel* lbl_bal_amt;
    QLabel* lbl_dis_amt;
    QLabel* lbl_due;
    QLabel* tot_due;
    QLineEdit* txt_note_no;
    QLineEdit* txt_tag;
    QFrame* pic_creditnotes;
    // The heads by their names (txt_prtn_4 … txt_rtn_credit), the MRP
    // totals and the total.
    std::map<stock_in::Ctl, QLineEdit*> boxes;
    QComboBox* combo_rtn_debit;   // additions' account
    QComboBox* combo_rtn_credit;  // deductions' account
    QPushButton* cmd_save;        // "SAVE"
    QPushButton* Command1;        // "DELETE"

    bool vno_taken = false;
    Money settled_before;  // what the opened note settles of its bill

    QLineEdit* box(stock_in::Ctl c) const { return boxes.at(c); }
    // The screen's keys: the fields in Enter order, then the screen's own.
    const KeyTable& keys() const { return keys_; }

public slots:
    void Form_Load();
    void txt_vno_KeyPress();
    void lis_cat_Click();
    bool lis_cat_LostFocus();  // true when it moved the focus itself
    void combo_bills_Click();
    void cmd_save_Click();
    void Command1_Click();
    void clear_vat_note();
    void Label2_Click();
    void Calendar1_Click(const QDate& picked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* line(const QString& name, const QString& caption, int x, int y, int w, QWidget* parent);
    void load_vat_note_rows(const LoadedNote& n);
    void show_total();
    bool check_head(stock_in::Ctl c);  // a refused value keeps the focus
    VatNote read_note() const;
    void reset_heads();
    void build_keys();
    // Enter or Tab in a field: its checks, then on to the next.
    bool date_refused();
    bool head_refused(QWidget* w);
    long chosen(const QComboBox* c) const;

    SharedState& state_;
    KeyTable keys_;
    ListTyping list_typing_;  // typing into an account list chooses by what was typed
    QWidget* key_control_ = nullptr;  // the control the key press being handled went to
};

}  // namespace tarvo::vouchers
