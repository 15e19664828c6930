// The stock-in entry screen's header: who supplied the goods (or the fixed
// account of a member without a supplier), under which document number and
// on which dates, the saved entries to open again and the pending orders.
// It owns those controls and what they hold; the document's rules are the
// stock_in library's.
#pragma once

#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"

#include <QObject>
#include <map>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarvo {
class ClickLabel;
}

namespace tarvo::stock_in {

// A box of the entry screen, named and placed as the member's layout says,
// and entered in `controls` under its name (the header and the frame each
// keep their own).
QLineEdit* add_line_edit(std::map<Ctl, QWidget*>& controls, QWidget* parent, Ctl c, int x, int y, int w,
                         int max_len = 0);
QComboBox* add_combo(std::map<Ctl, QWidget*>& controls, QWidget* parent, Ctl c, int x, int y, int w);
// The list's entry with `code` chosen; without one the last (or, when not
// `last_if_missing`, the choice left as it was).
void choose_by_data(QComboBox* c, long code, bool last_if_missing);

class HeaderPanel : public QObject {
    Q_OBJECT
public:
    // Builds the header frame and the controls beside it on `screen`, at
    // their design places.
    HeaderPanel(const StockInMember& m, QWidget* screen);

    QFrame* Frame2;
    ClickLabel* lbl_supplier;  // " SUPPLIER ( &5 )"
    QComboBox* combo_accounts;
    QComboBox* txt_cust = nullptr;  // the credit note's customer, typed or chosen
    QLineEdit* txt_bill_no;
    QLineEdit* tex1;
    QLineEdit* tex;
    QLineEdit* txt_lrno = nullptr;
    QLineEdit* tex_lrdate = nullptr;
    QRadioButton* Option1 = nullptr;    // " Within State"
    QRadioButton* out_state = nullptr;  // "Outside State"
    QPushButton* pre_bills;
    QComboBox* Combo_bills;
    QPushButton* cmd_ord;
    QComboBox* combo_ord;
    QLineEdit* txt_vno;     // hidden
    QPushButton* Command9;  // "&Refresh Lists" / "&Refresh"
    QLabel* Label20 = nullptr;

    const std::map<Ctl, QWidget*>& controls() const { return controls_; }

    // The supplier chosen (its account), 0 when none is.
    long supplier() const;
    // The entry's voucher number, 0 for a new entry.
    long vno() const;
    // The supplier list refilled; nothing chosen.
    void fill_suppliers(const std::vector<ListEntry>& suppliers);
    // The next entry's header: no supplier, no number, today's dates.
    void reset(bool can_reopen);

private:
    QLineEdit* line_edit(QWidget* parent, Ctl c, int x, int y, int w, int max_len = 0);
    QComboBox* combo(QWidget* parent, Ctl c, int x, int y, int w);
    void caption(QWidget* parent, Ctl c, int x, int y, int w);

    const StockInMember& m_;
    std::map<Ctl, QWidget*> controls_;
};

}  // namespace tarvo::stock_in
