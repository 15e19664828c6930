// The stock-in entry screen: one engine for every member (purchase, delivery
// note, credit note, opening stock), told apart only by its StockInMember
// record; a member's own screen class adds only what no other member has. The controls and
// handlers carry the screen's own names; the rules, figures and statements
// live in the stock_in library. The frame builds and wires the panels (the
// header, the line entry, the product search list, the previous purchases,
// the item grid, the accounts panels, the class summary) and keeps their
// controls as its members; its handlers stand by what they serve: opening,
// focus and the panels here, the lines in stock_in_entry_lines.cpp, the
// document (drafts, saved entries, SAVE, PRINT) in stock_in_entry_save.cpp,
// the keys in entry_keys.cpp.
#pragma once

#include "core/user_switches.h"
#include "screen_kit/hand_overs.h"
#include "screen_kit/list_typing.h"
#include "stock_in/accounts_panel.h"
#include "stock_in/class_totals.h"
#include "stock_in/item_grid.h"
#include "stock_in/line_fields.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_save.h"

#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
class ClickLabel;
class KeyTable;
}  // namespace tarvo

namespace tarvo::stock_in {

class AccountsPanels;
class HeaderPanel;
class ItemGridView;
class LineEntry;
class PreviousPurchases;
class ProductSearchList;
class ClassSummaryView;

class StockInEntryForm : public QWidget {
    Q_OBJECT
public:
    // Reads a main-window switch ("all_modify_pur" …); without one the
    // user's permission rows are read.
    using RightReader = tarvo::RightReader;

    StockInEntryForm(const StockInMember& member, SharedState& state, RightReader rights = {},
                     QWidget* parent = nullptr);
    ~StockInEntryForm() override;

    const StockInMember& member() const { return m_; }
    const ItemGrid& lines() const { return lines_; }
    QWidget* control(Ctl c) const;
    // The screen's keys: the member's field order, then the keys of the whole screen.
    const KeyTable& keys() const { return *keys_; }
    // The controls Enter and Tab stop at now, in order.
    std::vector<QWidget*> enter_stops() const;

    // ---- Header (Frame2) ----
    QLabel* Label20 = nullptr;  // the heading ("CREDIT NOTE ENTRY")
    QFrame* Frame2;
    ClickLabel* lbl_supplier;  // " SUPPLIER ( &5 )"
    QComboBox* combo_accounts;
    QComboBox* txt_cust = nullptr;  // the credit note's customer, typed or chosen
    QLineEdit* txt_bill_no;
    QLineEdit* tex1;
    QLineEdit* tex;
    QLineEdit* txt_lrno = nullptr;      // purchase
    QLineEdit* tex_lrdate = nullptr;    // purchase
    QRadioButton* Option1 = nullptr;    // " Within State"
    QRadioButton* out_state = nullptr;  // "Outside State"
    QPushButton* pre_bills;
    QComboBox* Combo_bills;
    QPushButton* cmd_ord;
    QComboBox* combo_ord;
    QLineEdit* txt_vno;               // hidden
    QPushButton* Command9;            // "&Refresh Lists" / "&Refresh"
    QPushButton* cmd_save;            // "&SAVE"
    QPushButton* cmd_print;           // "&PRINT" (F12): the entry saved last
    QPushButton* Command3 = nullptr;  // "PRINT &B.CODE": its bar-code labels

    // ---- Line panel (Frame1) ----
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

    // ---- Grids and lists ----
    QTableWidget* g1;  // item grid
    QTableWidget* g4;  // summary by VAT class
    QTableWidget* g;   // product search list
    QFrame* Picture3;  // previous purchases of the chosen product
    QTableWidget* g3;
    QPushButton* Command2 = nullptr;  // move Picture3 to the top (purchase)
    QPushButton* Command4 = nullptr;  // and back down
    ClickLabel* Label11;              // "HIDE COLUMNS" / "SHOW ALL"
    ClickLabel* Label27;              // "SORT ON PRODUCT"
    ClickLabel* Label30;              // "SORT AS FED"

    // ---- Accounts panel (purchase) ----
    QFrame* Picture1 = nullptr;
    ClickLabel* ACCOUNTS = nullptr;  // "ACCOUNTS ( &2 )"
    QLineEdit* txt_pur_4 = nullptr;
    QLineEdit* txt_vat_4 = nullptr;
    QLineEdit* txt_pur_12 = nullptr;
    QLineEdit* txt_vat_12 = nullptr;
    QLineEdit* txt_pur_0 = nullptr;
    QLineEdit* txt_mrp_tot4 = nullptr;
    QLineEdit* txt_pur_is = nullptr;
    QLineEdit* txt_cst = nullptr;
    QLineEdit* txt_round = nullptr;
    QLineEdit* txt_mrp_tot12 = nullptr;
    QLineEdit* txt_tot = nullptr;
    QLineEdit* tex_due = nullptr;
    QComboBox* combo_debit = nullptr;  // " DEDUCTIONS"
    QLineEdit* txt_debit = nullptr;
    QComboBox* combo_credit = nullptr;  // " ADDITIONS"
    QLineEdit* txt_credit = nullptr;
    QCheckBox* chk_account = nullptr;  // "No Accounts", never shown
    QLineEdit* txt_tag = nullptr;      // " NARRATION"
    QCheckBox* chk1 = nullptr;         // "Checked"
    QPushButton* Command1 = nullptr;   // "&Copy to accounts"
    ClickLabel* Label62 = nullptr;     // "SHOW CR. NOTES" / "HIDE CR. NOTES"

    // ---- Returns panel (purchase), over the accounts panel while shown ----
    QFrame* pic_creditnotes = nullptr;
    QLineEdit* txt_prtn_4 = nullptr;
    QLineEdit* txt_vrtn_4 = nullptr;
    QLineEdit* txt_prtn_12 = nullptr;
    QLineEdit* txt_vrtn_12 = nullptr;
    QLineEdit* txt_rtn_0 = nullptr;
    QLineEdit* txt_mrp_rtn_tot4 = nullptr;
    QLineEdit* txt_rtn_is = nullptr;
    QLineEdit* txt_rtn_cst = nullptr;
    QLineEdit* txt_rtn_novat = nullptr;
    QLineEdit* txt_rtn_round = nullptr;
    QLineEdit* txt_rtn_tot = nullptr;
    QLineEdit* txt_mrp_rtn_tot12 = nullptr;  // hidden
    QLineEdit* txt_note_no = nullptr;
    QComboBox* combo_rtn_credit = nullptr;  // " DEDUCTIONS"
    QLineEdit* txt_rtn_credit = nullptr;
    QComboBox* combo_rtn_debit = nullptr;  // " ADDITIONS"
    QLineEdit* txt_rtn_debit = nullptr;

    // ---- Form values ----
    bool editing_saved = false;    // the entry already has its voucher number
    int draft_op = 0;              // the `unsaved` code of the drafts found at opening
    long last_saved_vno = 0;       // the entry saved last in this opening (printing, labels)
    long last_saved_number = 0;    // a numbered note's number, saved last (printing)
    long last_saved_supplier = 0;  // purchase: its supplier

    // Shows the main window's bar-code labels of a saved entry; set by
    // whoever opens this form.
    std::function<void(const LabelSource&)> show_labels;

public slots:
    void Form_Load();
    void Command9_Click();
    void combo_accounts_Click();
    void cmd_ord_Click();
    void txt_product_Change();
    void list_matching_products();
    void take_highlighted_product();
    void show_previous_purchases();  // the product field's F12
    void combo_mrp_Click(int index);
    void g3_MouseUp(int row);
    void cmd_add_Click();
    void cmd_modify_Click();
    void cmd_delete_row_Click();
    void take_up_line(int row);
    void Label11_Click();
    void Label27_Click();
    void Label30_Click();
    void refresh_class_totals();
    void load_unsaved_lines();
    // Header, panels, SAVE and saved entries.
    bool duplicate_bill_test();
    void pre_bills_Click();
    void open_saved_entry();  // Enter in Combo_bills
    void load_bill_accounts();
    void recompute_panel_total();
    void recompute_returns_total();
    void Command1_Click();
    void Label62_Click();
    void ACCOUNTS_Click();
    void cmd_save_Click();
    void cmd_print_Click();
    void Command3_Click();
    void reset_entry_form();

signals:
    // SAVE ended the entry: the form is back to a new one.
    void entry_reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // For a member's own screen class.
    SharedState& state() const { return state_; }
    void apply(const FieldUpdates& u);
    void set_product_tag(long mcode);
    long product_tag() const;
    // Lines read from the data file appended to the grid, as a saved entry's.
    void append_saved_lines(const std::vector<StoredLine>& rows);
    void clear_lines();
    void drop_line_not_held(int row);
    // The row as the data file holds it now, after a change from another workstation.
    void read_line_again(int row);
    // A control of the member's own screen, placed at its design geometry:
    // scaled with the form where the form was.
    void fit_added(QWidget* control, int x, int y, int w, int h);
    // A button of the member's own screen so placed, pressed by Enter too.
    QPushButton* add_button(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w,
                            int h);
    // Controls of the member's own screen that Enter and Tab reach right
    // after the engine's control `after`, in the order given.
    void add_stops_after(Ctl after, std::vector<QWidget*> stops);
    // Esc first hides a list of the member's own screen; true when one was shown.
    virtual bool hide_own_list() { return false; }
    // "Prev" may be used: the member's switch or the super user.
    bool can_reopen() const;
    // Writing a product's name into the product field starts no search.
    void stop_search();

private:
    void build();
    void build_header();
    void build_line_panel();
    void build_grids();
    void build_panels();
    void wire();

    LineFields read_line_fields() const;
    HeaderFields read_header_fields() const;
    EntryHeader read_entry_header() const;
    void set_text(Ctl c, const QString& text);
    void show_check(const LineCheck& c);
    bool ask_variations(const LineFields& f, bool for_modify);
    bool keeps_disc() const;

    PanelFigures read_panel_figures() const;
    SaveFields read_save_fields() const;
    StockDocument read_document() const;
    QLineEdit* box(Ctl c) const;
    QComboBox* list(Ctl c) const;
    void focus_control(Ctl c);
    void set_date_text(QLineEdit* e, const QDate& d);
    bool validate_leaving(QWidget* w);
    bool refuse_leaving(const LineCheck& c, QWidget* w);

    void focus_next(QWidget* from, bool forward);
    void build_keys();
    std::function<bool()> stop_when(Ctl c) const;
    void add_own_keys(KeyTable& t, QWidget* w);
    bool key_pressed(QWidget* w, QKeyEvent* e);
    // ADD or MODIFY: its button moves in the field order after the last action.
    void move_action_button(Ctl button);
    int row_of_code(long code) const;  // the grid row of an inventory row, -1 when none
    void go_to_grid();
    void on_focus_in(QWidget* w, Qt::FocusReason reason);
    void on_focus_out(QWidget* w);

    void render_g1();
    void render_g1_row(int r);

    const StockInMember& m_;
    SharedState& state_;
    RightReader rights_;
    ItemGrid lines_;
    Ctl moved_button_ = Ctl::none;
    std::map<Ctl, std::vector<QWidget*>> own_stops_;
    std::shared_ptr<const KeyTable> keys_;
    QWidget* key_target_ = nullptr;          // the control the key press being handled went to
    long taken_up_code_ = 0;                 // inventory.code of the line taken up into the fields, 0: none
    std::map<long, QString> read_versions_;  // inventory.code: the row's version as the grid read or wrote it
    long entry_supcode_ = 0;  // the supplier the entry's rows carry (a reloaded or reopened entry)
    ListTyping list_typing_{dropped_by_key_filter};  // what was typed into a list, to choose by
    QWidget* pending_validation_ = nullptr;  // a box left by the mouse, checked once the click is done
    std::map<Ctl, QWidget*> controls_;
    HeaderPanel* header_ = nullptr;
    LineEntry* line_ = nullptr;
    ProductSearchList* search_ = nullptr;
    PreviousPurchases* history_ = nullptr;
    ItemGridView* grid_ = nullptr;
    AccountsPanels* accounts_ = nullptr;  // the purchase's accounts and returns panels
    std::unique_ptr<ClassSummaryView> summary_;
};

}  // namespace tarvo::stock_in
