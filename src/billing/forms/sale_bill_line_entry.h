// The sale-bill screen's line entry: the product (by list or bar code) with
// its packing and stock, then quantity, rate, discount and sales boy, ADD,
// and the fields of a customer return, shown while the quantity is
// negative.
#pragma once

#include <QString>
#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarvo {
class ClickLabel;
}

namespace tarvo::billing {

struct SaleBillMember;
struct ReturnEntry;

class LineEntry {
public:
    LineEntry(QWidget* screen, const SaleBillMember& member);

    ClickLabel* Frame4_caption = nullptr;  // "Product Entry ( &1 )" (cash and credit)
    QLineEdit* txt_prod;                   // bar code: a stock row's inventory.code
    QComboBox* Combo_prod;
    QLineEdit* txt_pack;
    QLineEdit* txt_stk;  // "Min Stk"
    QLabel* lbl_qty;     // "Cur Stk"
    QLabel* lbl_code;    // the batch in use
    QLineEdit* txt_sqty;
    QLabel* Label1;  // "Rate": a double-click unlocks txt_rate
    QLineEdit* txt_rate;
    QLineEdit* txt_disc;
    QLineEdit* txt_sb;
    QPushButton* cmd_add;
    // The fields of a customer return.
    QLineEdit* txt_batch;
    QLineEdit* tex_exp;
    QLineEdit* txt_vr;
    QLineEdit* txt_mrp;
    QLineEdit* txt_s_rate;
    QGroupBox* Frame3;
    QRadioButton* opt_incl;
    QRadioButton* opt_exclusive;

    // The product chosen in the list, 0 for none.
    long product() const;
    // The bar-code box or the product list, one of them shown.
    void show_product_field(bool bar_code);
    void focus_product_field();
    void show_return_fields(bool shown);
    // The return's fields as typed (the product, quantity and date are the caller's).
    void read_return(ReturnEntry& e) const;
    // The unit rate worked out of the MRP typed, into the rate boxes.
    void unit_rate_from_mrp();

private:
    std::array<QLabel*, 5> return_captions_{};
};

}  // namespace tarvo::billing
