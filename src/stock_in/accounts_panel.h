// The purchase's accounts panel and returns panel as plain values: which box
// posts which day-book row, the two totals, the checks on leaving a box, the
// copy of the class summary into the accounts, and the captions by tax
// regime. What the panels bring into the books is what stands in them, not
// what the lines add up to: the user corrects the figures to the supplier's
// bill.
#pragma once

#include "class_totals.h"
#include "core/chart_of_accounts.h"
#include "core/money.h"
#include "line_fields.h"
#include "members.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace tarvo::stock_in {

// Which account a box's row debits when its value is above 0; the other
// side is the supplier.
enum class Debited { account, supplier };

// Which MRP total a row carries.
enum class MrpColumn { none, low /* mrp_tot_4 */, high /* mrp_tot_12 */ };

// One amount box that posts a day-book row of its own.
struct PostingBox {
    Ctl box;
    bool returns = false;  // "DN" row of the returns panel, else "PR"
    int account = 0;       // fixed account; 0: the one chosen in `account_list`
    Ctl account_list = Ctl::none;
    Debited debited = Debited::account;
    bool round_off = false;  // posts whatever its sign, sides swapped below 0
    MrpColumn mrp = MrpColumn::none;
    Ctl mrp_box = Ctl::none;  // the box the MRP total comes from
};

// Every posting box, in the order SAVE posts them: the accounts panel's ten,
// then the returns panel's eleven.
const std::vector<PostingBox>& posting_boxes();
const PostingBox* posting_box(Ctl box);

// What the two panels hold, read from their boxes.
struct PanelFigures {
    std::map<Ctl, Money> amount;   // by posting box; two decimals
    std::map<Ctl, long> row_code;  // the day-book row each box stands for (0: none yet)
    std::map<Ctl, long> account;   // additions and deductions: the chosen account by amount box (0: none)
    Money mrp_tot4, mrp_tot12, mrp_rtn_tot4, mrp_rtn_tot12;
    QString note_no;    // the supplier's credit-note number, as typed
    QString narration;  // as typed
    bool no_accounts = false;

    Money value(Ctl box) const;
    long code(Ctl box) const;
    long chosen_account(Ctl box) const;
};

// An amount as a box gives it: its leading number, in two decimals as the
// day book keeps it.
Money box_amount(const QString& text);

// The purchase total: the accounts panel's figures with the additions, less
// the deductions (MRP totals do not count).
Money panel_total(const PanelFigures& f);
// The returns total: the returns panel's figures with its additions, less
// its deductions.
Money returns_total(const PanelFigures& f);
// How each total is shown.
QString panel_total_text(Money total);    // "#############0.00"
QString returns_total_text(Money total);  // a plain number

// The check when the focus leaves a panel box: negative figures (but the
// round offs), and an addition or deduction without its account.
// `account_chosen` tells whether the box's account list has a choice.
LineCheck check_panel_box(Ctl box, const QString& text, bool account_chosen);
// The boxes those checks apply to, in tab order.
const std::vector<Ctl>& checked_panel_boxes();
// The account list that belongs to an additions or deductions box (none for others).
Ctl account_list_of(Ctl box);
bool is_returns_control(Ctl c);

// "&Copy to accounts": the class summary's figures into the accounts panel,
// each class's purchase as its TOTAL less its VAT and its VAT as it stands,
// so that the copied boxes add up to the lines. `g4[row][col]` is the text
// of a cell of the summary grid.
using SummaryTexts = std::array<std::array<QString, summary_columns>, summary_rows>;
FieldUpdates copy_class_totals_to_accounts(const SummaryTexts& g4);

// Captions of the panels' boxes under the tax regime (0, 1, 2).
QString panel_caption(Ctl box, int vat_scheme);
// The boxes that are "0" in an empty panel, and those that are empty.
const std::vector<Ctl>& zeroed_panel_boxes();
const std::vector<Ctl>& emptied_panel_boxes();

// ---- A saved purchase's rows back into the panels ----

// A day-book row of a purchase as the panels read it.
struct PanelRow {
    long code = 0;
    QString v_type;
    long recact = 0, payact = 0;
    Money amount, mrp_tot_4, mrp_tot_12;
    QDate bill_dt, vdate, due_dt, lr_date;
    QString lr_no, narration, pur_bill_no;
    int unact = 0;
};

// One box filled from a row: the text to show, the row's code, and for an
// addition or deduction the account to choose (the box is bound only when
// its list holds that account).
struct LoadedBox {
    Ctl box = Ctl::none;
    QString text;
    long code = 0;
    long account = 0;
    std::optional<std::pair<Ctl, QString>> mrp;  // an MRP total box and its text
    std::optional<QString> note_no;              // a returns row names the credit note
};

// The header a saved purchase's fixed-account rows repeat.
struct SavedHeader {
    QDate bill_date, input_date, due_date, lr_date;
    QString lr_no, narration;
    bool no_accounts = false;
};

struct SavedPanels {
    std::vector<LoadedBox> boxes;  // in the order they are to be applied
    std::optional<SavedHeader> header;
};
// Binds the rows of one voucher to the boxes: each fixed-account box takes
// the first row with its account on its side; a negative round off is
// applied after a positive one; additions and deductions need the supplier
// (`supcode` 0 skips them).
SavedPanels panels_from_rows(const std::vector<PanelRow>& rows, long supcode);

}  // namespace tarvo::stock_in
