// The stock-in entry screen: one engine for every member (purchase, delivery
// note, credit note, opening stock), told apart only by its StockInMember
// record; a member's own screen class adds only what no other member has. The controls and
// handlers carry the screen's own names; the rules, figures and statements
// live in the stock_in library. The frame builds and wires the panels (the
// header, the line entry, the product search list, the previous purchases,
// the item grid, the accounts panels, the class summary); each panel owns
// its controls and is the way to them. The handlers stand by what they serve: opening,
// focus and the panels here, the lines in stock_in_entry_lines.cpp, the
// document (drafts, saved entries, SAVE, PRINT) in stock_in_entry_save.cpp,
// the keys in entry_keys.cpp.
#pragma once

#include "accounts_panels.h"
#include "class_summary_view.h"
#include "core/user_switches.h"
#include "header_panel.h"
#include "item_grid_view.h"
#include "line_entry.h"
#include "previous_purchases.h"
#include "product_search_list.h"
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

    // The panels, each the one owner of its controls: a control is reached
    // through its panel (`form->line_entry().txt_batch`).
    HeaderPanel& header() const { return *header_; }
    LineEntry& line_entry() const { return *line_; }
    ProductSearchList& search_list() const { return *search_; }
    PreviousPurchases& previous_purchases() const { return *history_; }
    ItemGridView& item_grid() const { return *grid_; }
    ClassSummaryView& class_summary() const { return *summary_; }
    // The purchase's accounts and returns panels; null on the other members.
    AccountsPanels* accounts() const { return accounts_; }

    // ---- The frame's own controls ----
    QPushButton* cmd_save;            // "&SAVE"
    QPushButton* cmd_print;           // "&PRINT" (F12): the entry saved last
    QPushButton* Command3 = nullptr;  // "PRINT &B.CODE": its bar-code labels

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
    // The purchase's due date, on its accounts panel; null where there is none.
    QLineEdit* due_date_box() const;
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
