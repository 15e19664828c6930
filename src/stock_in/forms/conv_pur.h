// "Convertion - D C To Purchase": a supplier's delivery-note lines turned into
// one purchase bill. The supplier's notes of a period are listed, each note
// chosen in the list brings its lines into the item grid, lines are left out
// or taken again with a double-click or Space, and SAVE stamps the chosen
// lines with the bill's number, date and voucher number.
#pragma once

#include "screen_kit/list_typing.h"
#include "stock_in/class_totals.h"
#include "stock_in/item_grid.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
class KeyTable;
}  // namespace tarvo

namespace tarvo::stock_in {

class conv_pur : public QWidget {
    Q_OBJECT
public:
    explicit conv_pur(SharedState& state, QWidget* parent = nullptr);
    ~conv_pur() override;

    const ItemGrid& lines() const { return lines_; }
    // The screen's keys: its stops in Enter and Tab order, then its keys.
    const KeyTable& keys() const { return *keys_; }

    QComboBox* combo_sup;
    QLineEdit* tex;         // from
    QLineEdit* tex1;        // to
    QPushButton* Command1;  // "List Delivery Notes"
    QListWidget* List1;     // the notes; item data = the note's voucher number
    QTableWidget* g1;
    QTableWidget* g4;
    QLabel* Label1;  // "No of items : "
    QLineEdit* txt_bill_no;
    QLineEdit* tex3;        // bill date
    QPushButton* Command2;  // "&SAVE"

public slots:
    void Form_Load();
    void Form_Activate();
    void combo_sup_Click();
    void Command1_Click();
    void List1_Click();
    void g1_DblClick();
    void Command2_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void lay_out_grids();
    void build_keys();
    void toggle_conversion_line(int row);
    void render_g1();
    void render_g1_row(int row);
    void refresh_class_totals();
    void show_count();
    void clear_note_list();  // emptied without taking any note's lines out
    void empty_selection();  // the note list, the grid, the summary and the count
    // Runs a read of the data file; a failure is told and gives false.
    bool read_data(const std::function<void()>& read);

    SharedState& state_;
    ItemGrid lines_;
    GridLayout layout_;
    bool filling_list_ = false;      // the list is being refilled: its selection changes are no clicks
    ListTyping list_typing_;  // typing into the supplier list chooses by what was typed
    bool activation_hooked_ = false;
    std::unique_ptr<KeyTable> keys_;
    QWidget* key_target_ = nullptr;  // the control the key press being handled went to
};

}  // namespace tarvo::stock_in
