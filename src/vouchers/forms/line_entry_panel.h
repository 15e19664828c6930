// The line's own fields below the settlement: the cash or bank account
// (the line's other side), the amount, the receipt-book and cheque numbers,
// posting, "Un Accounted" and the narration, with the member's default
// narrations.
#pragma once

#include "voucher_screen_util.h"
#include "vouchers/members.h"
#include "vouchers/voucher_data.h"
#include "vouchers/voucher_lines.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace tarvo::vouchers {

class LineEntryPanel : public QObject {
    Q_OBJECT
public:
    LineEntryPanel(const VoucherMember& member, QWidget* host);

    // Captions at `caption_x`, boxes at `x`, from `y` down.
    void build(int caption_x, int x, int y, int w, ScreenControls& controls);

    QLabel* Label14 = nullptr;  // over combo_cash: the side it takes
    QComboBox* combo_cash = nullptr;
    QLineEdit* txt_rec_amt = nullptr;
    QLabel* lbl_rec_no = nullptr;
    QLineEdit* txt_rec_no = nullptr;
    QLabel* lbl_chq_no = nullptr;
    QLineEdit* txt_chq_no = nullptr;
    QLabel* lbl_chq_dt = nullptr;
    QLineEdit* tex_chq = nullptr;
    QCheckBox* chk_acc = nullptr;
    QGroupBox* Frame3 = nullptr;  // "Posting"
    QRadioButton* opt_cur = nullptr;
    QRadioButton* opt_post = nullptr;
    QPlainTextEdit* txt_narration = nullptr;

    // Read when the screen opens: offered when the narration box is entered empty.
    Narrations narrations;

    long cash_code() const;
    // Which of the receipt-book number and the cheque fields show.
    void show_number_fields(bool rec_no, bool cheque);
    // The narration box entered: an empty box offers the default narration
    // of the cash account or of any other, all of it selected.
    void narration_entered();
    // The fields' part of a line as typed.
    void read_into(LineEntry& e) const;
    // After a line: its own values gone, the cash account kept (and, unless
    // the member empties them, the receipt-book and cheque numbers).
    void next_line();
    // A new voucher: nothing typed, the cash account kept.
    void clear();
    // A deleted line's values back in the fields.
    void restore(const RestoredLine& back);

private:
    const VoucherMember& m_;
    QWidget* host_;
};

}  // namespace tarvo::vouchers
