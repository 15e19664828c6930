// The sale-bill screen: one engine for every member (cash bill, counter
// bill, …), told apart only by its SaleBillMember record. The controls and
// handlers carry the screen's own names; the slots, amounts, lists and
// statements live in the billing library.
#pragma once

#include "billing/bill_finder.h"
#include "billing/bill_print.h"
#include "billing/bill_save.h"
#include "billing/bill_slots.h"
#include "billing/customer_upkeep.h"
#include "billing/line_entry.h"
#include "billing/line_revision.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "billing/handed_rows.h"
#include "billing/sale_options.h"
#include "core/hand_over.h"
#include "screen_kit/hand_overs.h"
#include "sale_bill_item_grid.h"
#include "sale_bill_line_entry.h"
#include "sale_bill_party.h"
#include "sale_bill_return_grid.h"
#include "sale_bill_slot_bar.h"
#include "sale_bill_totals.h"
#include "screen_kit/key_table.h"
#include "screen_kit/list_typing.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDialog;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QAbstractBarSeries;
class QBarSeries;
class QBarCategoryAxis;
class QValueAxis;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvo {
class ClickLabel;
struct SharedState;
}  // namespace tarvo

namespace tarvo::billing {

// The screen is a frame over its panels: the slot bar with the totals, the
// party fields, the line entry, the item grid and the return grid each own
// their widgets and what they keep of their own, and a control is reached
// through its panel; the bill slots hold each slot's lines, party and
// returns. The frame builds the panels, declares the keys in one table
// (sale_bill_keys.cpp) and runs the handlers, which call the engine.
class SaleBillForm : public QWidget {
    Q_OBJECT
public:
    SaleBillForm(const SaleBillMember& member, SharedState& state, SwitchReader rights = {},
                 QWidget* parent = nullptr);
    ~SaleBillForm() override;

    const SaleBillMember& member() const { return m_; }
    const BillSlots& bill_slots() const { return slots_; }
    BillSlots& bill_slots() { return slots_; }
    const ProductChoice& product_choice() const { return choice_; }
    // The screen's keys: the member's Enter order, then every key it takes.
    const KeyTable& keys() const { return keys_; }
    int chart_type() const { return chart_type_; }
    // Opens another screen by its name (the debit note's finder); the desk's.
    std::function<void(const QString& form_name)> show_form;
    // The desk's: the supervisor's password (true when it was given), the
    // labels of a stock row, the products of a manufacturer.
    std::function<bool()> ask_supervisor;
    std::function<void(const LabelSource&)> show_labels;
    std::function<void(const ManufacturerProducts&)> show_products;
    // The bill form of that name ("cashbill", "counter", "creditbill"),
    // opened when it is not; null where there is none.
    std::function<SaleBillForm*(const QString& form_name)> bill_form;
    // The bill finder's "Copy to Bill": the party into the boxes and the
    // products handed over to the product list.
    void take_copied_bill(const CopiedBill& c);
    // The chart's sold figures, day 1 the oldest (series 2).
    const std::array<long, history_days>& chart_sold() const { return chart_sold_; }

    // The panels, each the one owner of its controls: a control is reached
    // through its panel (`form->line_entry().txt_batch`).
    SlotBar& slot_bar() const { return *slot_bar_; }
    BillTotals& totals() const { return slot_bar_->totals(); }
    PartyFields& party() const { return *party_; }
    LineEntry& line_entry() const { return *line_; }
    ItemGrid& item_grid() const { return *item_grid_; }
    ReturnGrid& return_grid() const { return *returns_; }

    // ---- Heading ----
    QLabel* lbl_banner;
    QDateEdit* tex;               // the bill date
    QCheckBox* chk_sales;         // "Show Pre&v Sales"
    // "Enable Color Change" (cash), "Bill on P.Rate+Tax" (credit); the debit
    // note's "Loose Qty", of the same name, is the party fields'.
    QCheckBox* Check1 = nullptr;
    QComboBox* Combo1 = nullptr;     // the server's other data files (Transfer)
    QLineEdit* Text16 = nullptr;     // the number of the bill to transfer
    QPushButton* cmd_trans = nullptr;  // "Transfer"

    // ---- Commands ----
    QPushButton* cmd_save;
    QPushButton* cmd_print;
    QPushButton* cmd_clear;
    QPushButton* Command4;  // "D&is"
    QPushButton* cmd_ref;
    QLineEdit* txt_mod_no;
    QPushButton* Command1;  // "&Modify"
    QPushButton* cmd_find;
    QPushButton* Command9 = nullptr;  // "R&eprint" (cash)
    QPushButton* cmd_half;            // "Reduce To &Half"

    // ---- Grids ----
    QTableWidget* g2;               // bills saved since the form opened
    QFrame* p4 = nullptr;           // cash: the batch grid's panel, over the return panel
    QTableWidget* g3;               // batches
    QTableWidget* g4;               // manufacturer, rack, suppliers
    QTableWidget* g5;               // products of the group
    QTableWidget* g6;               // daily sales and receipts
    QTableWidget* Grid1 = nullptr;  // cash: earlier patients
    QChartView* msc1;
    // The chosen product's units in stock, one bar per batch in the batch
    // grid's order, on the members that have it (null on the others). A
    // click on it shows each bar's figure.
    QChartView* msc2 = nullptr;

    // ---- Side tools: the strip over the item grid ----
    QPushButton* Command2;            // "R.Cus&t"
    QPushButton* Command7 = nullptr;  // "U.P" (cash), "Fill (All Suppliers)" (debit note)
    QPushButton* Command8 = nullptr;  // "&ESTIMATE" (cash)
    QPushButton* Command3 = nullptr;  // "C&opy" (cash, counter)
    QLineEdit* txt_copy = nullptr;    // the cash bill to copy
    QPushButton* Command5;            // "Hide &Windows"
    QCheckBox* chk_ord = nullptr;     // "L.S.O": order requests on low stock (cash, counter)

    // Runs a modal screen of the bill (the estimate, the quick stock-row
    // editor); tests drive the screen here instead.
    std::function<void(QDialog& dialog)> run_modal;
    // A regular customer's product put into the entry fields, chosen as by
    // a click on the list (frm_reg_prods).
    void take_customer_product(long mcode, const QString& qty);
    // Products handed to this bill, taken by the product list one a focus.
    HandedRows handed_rows;
    // Rows handed over start to be taken.
    void take_hand_over(std::vector<HandedRow> rows);
    // A saved bill the bill finder hands over for Modify, given just before
    // its number is written into txt_mod_no.
    HandOver<long> handed_bill;
    // The stock row the quick editor (F12 on a batch) was opened on, until
    // the slot box takes the focus back and the batch list goes.
    HandOver<long> edited_stock_row;
    int doc_last_index() const;  // entries of combo_doc less one
    // Lines written as drafts of one slot by another step than ADD (the
    // debit note's fills): listed, and their slot made current.
    void take_written_lines(const std::vector<BillLine>& lines);

public slots:
    void Form_Load();
    void Form_Activate();
    void cmd_ref_Click();
    void cmd_trans_Click();
    void txt_id_Change();
    void lbl_id_Click(int slot);
    void lbl_id2_DragDrop();
    void lbl_cr_Change();
    void combo_cust_Click();
    void combo_doc_Click();
    void Combo_prod_Click();
    void Combo_prod_Change();
    void clear_product_colour();  // the screen's colour back from the stock colour a product gave it
    void Combo_prod_GotFocus();
    void g3_RowColChange();
    void chk_sales_Click();
    void msc1_Click();
    void msc2_Click();
    void go_to_lines();

    // ---- Line entry ----
    void cmd_add_Click();
    void add_sale_line();
    // False when the return was refused (the boxes stay for putting right).
    bool add_return_line();
    void txt_sqty_Change();
    void txt_disc_DblClick();
    void Label1_DblClick();
    void unit_rate_from_mrp();
    void txt_batch_Change();
    void txt_stk_DblClick();
    void lbl_code_Click();

    // ---- Lines and returns ----
    void recompute_slot_totals();
    void rewrite_slot_file();
    void g1_DblClick();
    void cmd_clear_Click();
    void Command4_Click();  // "D&is"
    void cmd_half_Click();

    // ---- SAVE and printing ----
    void cmd_save_Click();
    void cmd_print_Click();
    void g2_DblClick(int row);
    void Command9_Click();  // "R&eprint"

    // ---- Side tools ----
    void Label5_Click();
    void previous_patient_search();
    void Grid1_RowColChange(int row);
    void random_patient();
    void Command2_Click();  // "R.Cus&t"
    void Command3_Click();  // "C&opy"
    void Command5_Click();  // "Hide &Windows"
    void Command6_Click();  // "Add C&ust"
    void Command7_Click();  // "U.P"
    void Command8_Click();  // "&ESTIMATE"
    void g4_Click();
    void g5_Click();
    void g6_Click();
    void g3_F12();
    // ---- The credit bill's keys ----
    void product_frame_key();
    // Enter in the credit bill's product list on a product without a batch.
    void order_request();
    // ---- Modify and the bill finder ----
    void Command1_Click();  // "&Modify"
    void txt_mod_no_Change();
    void txt_mod_no_DblClick();
    void txt_copy_GotFocus();  // the counter's copy box: a handed-over bill opens as by Modify
    void cmd_find_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void build_heading();
    void build_party();
    void build_line();
    void build_commands();
    void build_slot_panel();
    void build_grids();
    void build_chart();
    void build_stock_chart();
    void draw_stock_chart();
    // The stock chart's series and axes for its shape: bars across, the
    // batch numbers down the side, where the chart is tall (beside the
    // product's windows); else bars upright, the numbers beneath. Either way the numbers read
    // across.
    void shape_stock_chart(bool across);
    void place_msc2();
    void wire();
    // The member's Enter order, the side tools after "&Refresh".
    std::vector<QWidget*> enter_order() const;
    // All the screen's keys into one table (sale_bill_keys.cpp).
    void build_keys();
    bool enter_as_tab();
    void wire_modify();

    void apply_sale_options();
    void show_returns();
    void show_lines();
    void set_label_caption(int slot, const QString& caption);
    void colour_labels(int red);
    void put_party(int slot);
    void choose_by_data(QComboBox* c, long code);
    void lock_slots(bool locked);
    // The slot's lines read again from the data file: those the user still
    // holds there, after a write found one of them no longer his.
    void reload_slot(int slot);
    // The party, product and line fields of a slot whose saved bill was let
    // go, emptied as a new bill's.
    void forget_released_bill(int slot);
    // The banner, or the number of the saved bill the shown slot holds for modification.
    void show_bill_in_hand();
    // The return grid filled anew with the returns of the slot shown.
    void read_slot_returns();
    void empty_choice_grids();
    void show_choice(long mcode);
    void draw_chart();
    void set_g6(int row, int column, const QString& text);
    void empty_sales_row();
    void show_product_field(bool bar_code);
    void focus_product_field();
    void focus_product_field_unless_previewed();
    void scan_bar_code();
    void take_waiting_row();
    QString current_slot_text() const;

    bool rate_key(QKeyEvent* e);
    bool g1_KeyDown(QKeyEvent* e);
    bool g1_KeyPress(QKeyEvent* e);
    void revise_quantity(long code);
    StepOutcome quantity_step(long code, int step);
    void show_line(long code);
    void refresh_g1_cells();
    bool show_slot_change(const SlotChange& c);
    SaveParty read_party() const;
    void reset_after_save(int slot);
    // Ends the modification in `slot` without SAVE: the bill stays as it was
    // saved and the slot is empty. False (with the box shown) when the data
    // file could not be written.
    bool drop_modification(int slot);
    // After a line and after SAVE: the discount box and "D&is" by the
    // user's right.
    void open_discount_by_right();
    void show_last_bills();
    void g3_focus(bool in);

    void focus_field(EntryField f);
    void show_box(const EntryBox& b);
    void show_return_fields(bool shown);
    void reset_product_entry();
    void reload_batches();
    void show_item_count();
    int current_slot() const;
    void remove_g1_row(int row);
    void remove_lines(const std::vector<long>& codes);  // from g1 and the slots
    void on_focus_in(QWidget* w, Qt::FocusReason reason);

    void build_tools();
    void wire_tools();
    bool tools_event(QWidget* w, QEvent* event);
    void hand_over_ended(bool taken);  // the last row taken, or a product not offered
    // The supervisor's password through the desk: true when it was given.
    bool supervisor_unlocks();
    // This form is the bill activated last, when its member marks that.
    void mark_activated();
    void product_list_enter();
    std::vector<UpkeepLine> slot_lines() const;
    void show_upkeep(const UpkeepOutcome& r);

    const SaleBillMember& m_;
    SharedState& state_;
    SwitchReader rights_;
    BillSlots slots_;
    // The panels (the two that signal are children of the screen).
    SlotBar* slot_bar_ = nullptr;
    ReturnGrid* returns_ = nullptr;
    std::unique_ptr<PartyFields> party_;
    std::unique_ptr<LineEntry> line_;
    std::unique_ptr<ItemGrid> item_grid_;
    ProductChoice choice_;
    long choice_mcode_ = 0;  // the product choice_ was read for, 0 for none
    QDate history_day_;   // the last day of the history grid and chart
    int chart_type_ = 1;  // 1 bars, 3 lines
    std::array<long, history_days> chart_received_{};
    std::array<long, history_days> chart_sold_{};
    QChart* chart_ = nullptr;
    QBarSet* received_bars_ = nullptr;
    QBarSet* sold_bars_ = nullptr;
    QLineSeries* received_line_ = nullptr;
    QLineSeries* sold_line_ = nullptr;
    QAbstractBarSeries* stock_series_ = nullptr;  // msc2's
    bool stock_across_ = false;                   // its bars run across
    bool stock_figures_shown_ = false;            // a click showed the figures on the bars
    QBarCategoryAxis* stock_batches_ = nullptr;
    QValueAxis* stock_units_ = nullptr;
    KeyTable keys_;
    ListTyping list_typing_;  // typing into a party list chooses by what was typed
    // Typing into the product list: a name that begins no product chooses none.
    ListTyping product_typing_ = ListTyping::for_products([this] { Combo_prod_Change(); });
    QWidget* keyed_ = nullptr;  // the control the key press being dispatched came to
    bool rate_unlocked_ = false;  // by the supervisor, for the line being typed
    // The supervisor's last answer to this screen lets the next line's, or
    // the next "D&is"'s, discount pass the user's limit.
    bool discount_unlocked_ = false;
    LastBills last_bills_;
    // The quantity of a regular customer's product chosen while the bill
    // was not the active window: it outlives the reload of the product
    // when the list gets the focus.
    std::optional<QString> pending_qty_;
};

}  // namespace tarvo::billing
