// The stock-in entry screen's line entry, Frame1: the boxes one line of the
// entry is typed into (product, batch, quantities, rates, taxes, MRP,
// scheme, rack, types), ADD, MODIFY and DELETE, the margins and the message
// line. It owns those controls and what typing into them works out (the
// margins, the MRP for tax, the scheme on the sale rate, the unit rate);
// the rules are the stock_in library's (line_fields.h). What it works out
// for other boxes it hands on as field updates.
#pragma once

#include "stock_in/line_fields.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"

#include <QObject>
#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarvo {
struct SharedState;
class ClickLabel;
}  // namespace tarvo

namespace tarvo::stock_in {

class LineEntry : public QObject {
    Q_OBJECT
public:
    // Builds Frame1 and its controls on `screen`, at their design places.
    LineEntry(const StockInMember& m, SharedState& state, QWidget* screen);

    QFrame* Frame1;
    ClickLabel* Label25;  // "&3"
    QComboBox* Combo_man;
    ClickLabel* Label24;     // "&4"
    QLineEdit* txt_product;  // property "Tag": the chosen product's mcode
    QComboBox* combo_mrp;
    QLineEdit* txt_pack;
    QLineEdit* txt_batch;
    QLineEdit* tex_exp;
    QLineEdit* txt_p_qty;
    QLineEdit* txt_p_fqty;
    QLineEdit* txt_p_rate;
    QLineEdit* txt_p_tax;
    QLineEdit* txt_disc;
    QLineEdit* txt_mrp_in;
    QLineEdit* txt_tax_rate;
    QLineEdit* txt_mrp;
    QRadioButton* opt_inclusive;
    QRadioButton* opt_exclusive;
    QLineEdit* txt_schm_percent;
    ClickLabel* lbl_sch;  // " SCH % ?"
    QLineEdit* txt_schm_s_percent;
    QLineEdit* txt_s_rate1;
    QComboBox* combo_rak;
    QLineEdit* tex2 = nullptr;  // purchase: the line's input date
    QLabel* lbl_text1;
    QLineEdit* Text1;
    QLineEdit* txt_tag1;
    QComboBox* combo_inv_type;
    QComboBox* combo_stock_type;
    QCheckBox* Check1;            // "Msg for variations"
    QCheckBox* Check2 = nullptr;  // "List Previous" (purchase)
    QPushButton* cmd_add;
    QPushButton* cmd_modify;
    QPushButton* cmd_delete_row;
    QLabel* lbl_msg;
    QLabel* profit;
    QLabel* profit_sale;

    const std::map<Ctl, QWidget*>& controls() const { return controls_; }

    // The line's note and "Checked" stand on the purchase's accounts panel;
    // the line's fields read them from there.
    void read_note_from(QLineEdit* note, QCheckBox* checked);
    // Typing into a box works out the others from here on.
    void wire();
    // The options of the data file in force for a new opening.
    void open();
    void fill_manufacturers(const std::vector<ListEntry>& mans);
    void fill_racks(const std::vector<ListEntry>& racks);

    LineFields read() const;
    void set_product_tag(long mcode);
    long product_tag() const;

    // The focus came to or left one of the panel's boxes; true when the
    // panel has done all there is to do for it.
    void entered(QWidget* w);
    bool left(QWidget* w);
    // The MRP for tax is typed into after its double-click, and then is a stop.
    void unlock_mrp();
    bool mrp_unlocked() const { return mrp_unlocked_; }
    // "+" in the VAT box: the next VAT class.
    void step_vat_class();
    // A line taken into the grid: the margins and notes of its typing go
    // with its fields.
    void clear_notes();

signals:
    // Boxes worked out from what was typed (some of them off the panel).
    void derived(const tarvo::stock_in::FieldUpdates& u);

private:
    QLineEdit* line_edit(Ctl c, int x, int y, int w, int max_len = 0);
    QComboBox* combo(Ctl c, int x, int y, int w);
    void caption(Ctl c, int x, int y, int w);

    void on_sale_rate_changed();
    void on_margin_input_changed(MarginChange change);
    void on_mrp_inputs_typed();
    void on_vat_typed();
    void on_vat_changed();
    void on_mrp_for_tax_changed();
    void on_text1_typed();

    const StockInMember& m_;
    SharedState& state_;
    std::map<Ctl, QWidget*> controls_;
    QLineEdit* note_ = nullptr;
    QCheckBox* checked_ = nullptr;
    int saved_tax_type_index_ = -1;  // tax type when the VAT box got the focus
    bool in_text1_edit_ = false;
    bool mrp_unlocked_ = false;
};

}  // namespace tarvo::stock_in
