// The line panel of the stock-in entry screen as plain values: what the
// fields hold, the check before a line is written, the small calculations
// that run while the user types (MRP for tax, unit sale rate, margins, the
// scheme on the sale rate), the VAT-class step, the clearing after a written
// line and the filling from an earlier batch. The forms read their widgets
// into `LineFields` and apply `FieldUpdates` back; nothing here knows a widget.
#pragma once

#include "core/money.h"
#include "core/msgbox.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace tarvo::stock_in {

// Choice lists; a line stores the leading number of the chosen entry.
const QStringList& tax_type_items();    // "1. TRP ON P.QTY" …
const QStringList& stock_type_items();  // "1. SALABLE" …
int leading_number(const QString& item_text);

// The panel as read from the screen: texts as typed, choices by position.
struct LineFields {
    QString product;  // txt_product
    long mcode = 0;   // txt_product's tag: the chosen product, 0 when none
    QString pack;     // txt_pack
    QString batch;
    QString expiry;  // tex_exp as shown, "MM/yy" with "_" for blanks
    QString qty, fqty;
    QString p_rate, p_tax, disc;
    QString mrp_in, tax_rate, mrp;
    bool inclusive = true;
    QString schm_percent, schm_s_percent;
    QString s_rate1;
    QString text1;            // pack sale price with VAT
    int tax_type_index = -1;  // -1: none chosen
    int stock_type_index = -1;
    std::optional<long> rack_code;  // item data of the chosen rack
    QString line_date;              // tex2 (purchase)
    QString note;                   // the narration txt_tag (purchase)
    bool checked = false;           // "Checked" (purchase)
    QString profit;                 // margin labels as shown
    QString profit_sale;
};

// Field texts and choices to put on the screen, applied in order. Text
// changes run the fields' change handlers as typing would.
struct FieldUpdates {
    std::vector<std::pair<Ctl, QString>> texts;
    std::optional<long> product_tag;
    std::optional<bool> inclusive;
    std::optional<int> tax_type_index;  // -1: no entry
    std::optional<int> stock_type_index;
    std::optional<long> rack_code;       // choose the rack with this code
    bool rack_last_if_missing = false;   // no rack with that code: the last entry (else: keep)
    bool rack_first_if_missing = false;  // no rack with that code: the first entry
    bool rack_none = false;              // leave no rack chosen
    std::optional<bool> checked;
    bool clear_batches = false;        // empty combo_mrp
    bool hide_prev_purchases = false;  // hide g3 with its frame
    void set(Ctl c, const QString& text) { texts.emplace_back(c, text); }
    std::optional<QString> text_of(Ctl c) const;  // the last text set for c
};

// Outcome of a check: when not ok, `message` goes to the message line, the
// field `mark` (if any) shows "?" and the focus goes to `focus`.
struct LineCheck {
    bool ok = true;
    QString message;
    Ctl mark = Ctl::none;
    Ctl focus = Ctl::none;
    bool boxed = false;  // the message comes in a box (OK, no title), not on the message line
    static LineCheck pass() { return {}; }
    static LineCheck fail(QString msg, Ctl focus, Ctl mark = Ctl::none)
    {
        return {false, std::move(msg), mark, focus};
    }
    static LineCheck box(QString msg, Ctl focus) { return {false, std::move(msg), Ctl::none, focus, true}; }
};

// The check of the line fields before ADD and MODIFY write a line;
// `inclusive_mrp_focus` is where the member sends a refused MRP including VAT.
LineCheck validate_line_fields(const LineFields& f, Ctl inclusive_mrp_focus = Ctl::txt_mrp);

// ADD's checks before the line check: supplier, the member's two dates, a
// product chosen.
struct HeaderFields {
    bool supplier_chosen = false;
    QString bill_date;   // tex1 as shown
    QString input_date;  // tex
    QString line_date;   // tex2 (purchase)
};
LineCheck check_before_add(const StockInMember& m, const HeaderFields& h, const LineFields& f);
// MODIFY's checks before the line check: product, the line date (purchase),
// a margin that is not negative.
LineCheck check_before_modify(const StockInMember& m, const HeaderFields& h, const LineFields& f);

// The questions "Msg for variations" asks, comparing the line with the
// product's latest earlier purchase (row 1 of the previous-purchases list).
struct Question {
    QString prompt;
    int style = 0;
    QString title;
    Ctl focus_on_no = Ctl::none;
};
struct EarlierPurchaseFigures {
    QString p_pro, s_pro, vat;  // row 1 of the list, as shown
};
std::vector<Question> variation_questions(const StockInMember& m, const LineFields& f,
                                          const EarlierPurchaseFigures& earlier, bool for_modify);

// ---- Values stored with a line ----

struct StockLine {
    long mcode = 0;
    QString batch;
    QDate exp_dt;
    int p_sqty = 0, p_fqty = 0, packing = 0;
    Money p_rate, rate, mrp, mrp_in, p_tax, disc, schm_disc, tax_rate;
    int incl = 1;
    int tax_type = 0, stk_status = 0;
    long rak_id = 0;
    QDate line_date;  // tex2 (purchase)
    QString note;     // Tag (purchase)
    int checked = 0;  // "Checked" (purchase)
};
// The places a member keeps of the line's rate: two as typed, four where
// the rate follows the MRP for tax per unit (the credit note), so that the
// line's value never passes its MRP value.
int purchase_rate_places(const StockInMember& m);

// The line's values as the grid shows them: the rates and MRPs to four
// places, the purchase rate to `rate_places`, taxes and discounts to their
// two, whatever further places the boxes held.
StockLine stock_line_from_fields(const LineFields& f, int rate_places = 2);

// Accounts of a batch's sales by its VAT rate: {tax_act, sale_act}; a value
// that is not set stays as stored (or the table's default).
struct SaleAccounts {
    std::optional<int> tax_act;
    std::optional<int> sale_act;
};
SaleAccounts sale_accounts_for_rate(Money tax_rate);

// ---- Calculations while typing ----

// "+" in the VAT class: the next class of the tax regime, or nothing for a
// number that is not a class.
std::optional<QString> step_vat_class(const StockInMember& m, int vat_scheme, const QString& now);

// MRP for tax and unit sale rate from the MRP as printed, the option pair,
// the VAT class and the pack; copies the VAT class into the purchase tax
// when the purchase tax is locked to it.
FieldUpdates derive_mrp_for_tax(const StockInMember& m, int vat_scheme, bool lock_ptax, const LineFields& f);

// The tax type after a VAT change (purchase): the first type for a high
// class, else the one the line had when the VAT field was entered.
std::optional<int> tax_type_after_vat_change(const StockInMember& m, const QString& vat, int saved_index);

// Margin labels. Which change set them decides the cost used and formats.
enum class MarginChange { sale_rate, purchase_rate, discount };
struct Margins {
    std::optional<QString> profit;  // unset: the label keeps its text
    QString profit_sale;
};
Margins compute_margins(const StockInMember& m, MarginChange change, const LineFields& f);

// Pack sale price with VAT shown in Text1 after a sale-rate change.
QString text1_from_sale_rate(const LineFields& f);
// The unit sale rate typed through Text1; nothing when the pack or divisor is 0.
std::optional<QString> sale_rate_from_text1(const LineFields& f);
// "-" (margin on cost) and "+" (discount off MRP) in the sale rate.
FieldUpdates sale_rate_key(QChar key, const LineFields& f);
// "-" in the MRP for tax (purchase): MRP including VAT less the purchase tax.
std::optional<QString> mrp_from_purchase_tax(const LineFields& f);
// The scheme as a percentage of the sale rate.
QString scheme_on_sale_rate(const LineFields& f);

// ---- Clearing and filling ----

// Clearing after a written line. A member that keeps its taxes keeps the
// discount too; the others empty it unless `keep_disc`.
FieldUpdates clear_line_fields(const StockInMember& m, bool keep_disc);

// An earlier batch as the fill reads it.
struct EarlierBatch {
    QString batch;
    QDate exp_dt;
    Money mrp, mrp_in, p_rate, p_tax, disc, tax_rate, schm_disc, rate;
    long rack_id = 0;  // the product's rack
    int incl = 0, tax_type = 0, stk_status = 0;
};
FieldUpdates fill_from_earlier_batch(const StockInMember& m, const EarlierBatch& b);

// ---- Keys ----

// The form-wide key filter of the stock-in screens: "*", "\" and "#" are
// dropped everywhere but the product field.
bool dropped_by_key_filter(QChar c);
// The product field turns the apostrophe into a backquote.
QChar product_field_char(QChar c);

}  // namespace tarvo::stock_in
