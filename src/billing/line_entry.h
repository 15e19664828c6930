// A line typed on the sale-bill engine's entry fields and what ADD makes of
// it: the checks of the bill date, quantity and discount, then either a sale
// line (a `bills` row of the user's slot, its stock taken from the batch at
// once) or a customer return (an unsaved `inventory` row of the user). Each
// write is one transaction whose key comes from the key's sequence in the
// same statement as the row. The form asks the questions and moves the focus;
// what to ask and where to go is decided here.
#pragma once

#include "bill_slots.h"
#include "core/db.h"
#include "line_pricing.h"
#include "members.h"
#include "product_choice.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

// Where a refused entry puts the focus.
enum class EntryField {
    none,
    tex,
    txt_id,
    product,  // Combo_prod when it is shown, else txt_prod
    Combo_prod,
    txt_sqty,
    txt_rate,
    txt_disc,
    txt_batch,
    tex_exp,
    txt_mrp,
    txt_s_rate,
    txt_adr1,
    combo_doc,
    combo_cust,
};

struct EntryBox {
    QString prompt;
    int style = 0;
    QString title;
};

// What a line's and a bill's checks hold the user to: his year, the
// earliest bill date the option sets, his discount limit, and whether the
// bill's patient must be named.
struct BillLimits {
    QDate fin_yr_start;
    QDate fin_yr_end;
    QDate earliest_date;  // while the option of the earliest date is on (opt_kle_gkk 1); else none
    bool super_user = false;
    Money user_discount;
    bool discount_unlocked = false;  // the supervisor let this one line pass the user's limit
    bool patient_required = false;   // opt_p_name 1: a patient and a doctor
};
// The limits of the logged-on user.
BillLimits bill_limits(const SharedState& s, bool discount_unlocked = false);

// ---- Discount ----

// A rate from 0 to 99 per cent: else "INVALID DISCOUNT".
std::optional<EntryBox> check_discount_range(Money d);
// Above the user's limit, without the supervisor's unlock and for any user
// but the super user: "NO PERMISSION".
std::optional<EntryBox> check_discount_limit(const BillLimits& l, Money d);

// A line refused because its batch holds fewer units, with the units left.
EntryBox stock_shortage_box(const QString& batch, long units);

// ---- ADD ----

// What ADD does with the line typed.
struct AddDecision {
    enum Road { refused, sale, customer_return, nothing } road = refused;
    std::optional<EntryBox> box;
    EntryField focus = EntryField::none;
    bool empty_discount = false;  // "NO PERMISSION" empties the discount box
    long qty = 0;                 // the whole number the quantity box shows, sign kept
};
AddDecision decide_add(const SaleBillMember& m, const BillLimits& l, const QDate& bill_date,
                       const QString& sqty, const QString& disc, int mod_mode);

// The count after ADD reaches the option's limit: "NOTICE NUMBER OF ITEMS.".
bool items_notice(int shown_lines, int opt_max_items);

// ---- Sale line ----

struct SaleEntry {
    int slot = 0;                   // 0: the slot box names none
    std::optional<BatchRow> batch;  // the batch grid's current row
    long mcode = 0;                 // 0: no product chosen
    QString product;                // the product list's text, "NAME>>PACKING"
    long qty = 0;
    Money rate;
    Money disc;
    int packing = 0;  // units per pack
    int sales_boy = 0;
    QDate bill_date;
    // The saved bill the slot holds under modification (0: a new bill). A
    // line added to it joins it at once, under its numbers and stamp, so the
    // bill keeps its number in the data file whichever of its lines go, and
    // a session that ends before SAVE leaves the line on the bill.
    long bill_no = 0;
};

struct EntryQuestion {
    QString prompt;
    int style = 0;
    QString title;
    EntryField on_refusal = EntryField::none;  // where a No sends the focus
    QString sound;                             // played before the question
};

struct SalePlan {
    EntryField stop = EntryField::none;      // a check refused the line, no message
    std::vector<EntryQuestion> questions;    // asked before the line is priced
    std::optional<EntryQuestion> low_price;  // asked after it
    SaleLineAmounts amounts;
    Money tax_rate;  // the batch's VAT rate, two decimals
};
SalePlan plan_sale_line(const SaleBillMember& m, const SaleEntry& e);

// What a write came to.
struct LineWrite {
    bool ok = false;
    long code = 0;                    // the new row's key
    bool short_of_stock = false;      // the batch holds fewer units than the line
    std::optional<EntryBox> refusal;  // the box after a failure
    int failed_tries = 0;             // tries that were rolled back
    bool not_held = false;            // the slot's saved bill is no longer the user's: read the slot again
    QString reason;                   // the data server's words for a write it refused
};
// The batch's stock as the data file holds it is the last word: a line that
// would take it below zero is refused whole, with the units left.
// `retry_limit`: the failed tries tolerated (a fill shares one budget over
// its lines).
LineWrite write_sale_line(Db& db, const SaleBillMember& m, const SaleEntry& e, const SalePlan& plan,
                          int user_id, int retry_limit = retry_limit_line_add);
// The line as g1 shows it once written.
BillLine sale_bill_line(const SaleEntry& e, const SalePlan& plan, long code);

// ---- Customer return ----

struct ReturnEntry {
    long mcode = 0;
    QString product;
    long qty = 0;  // units returned, positive
    QString batch;
    QString exp_text;  // "MM/yy" as typed
    Money mrp, unit_rate, rate, disc, tax_rate;
    bool incl = false;
    int packing = 0;
    QDate bill_date;
};
struct ReturnCheck {
    EntryField stop = EntryField::none;
    std::optional<EntryBox> box;
};
ReturnCheck check_return_line(const ReturnEntry& e);
LineWrite write_return_line(Db& db, const ReturnEntry& e, int user_id);
// The row as g7 shows it once written.
ReturnLine return_grid_line(const ReturnEntry& e, long code);

// ---- Rate fields ----

// The unit rate before VAT of a pack's MRP: none when the packing or the
// MRP is 0 (both rate boxes are emptied); 0 for a VAT rate that is in no class.
std::optional<Money> unit_rate_from_mrp(Money packing, Money mrp, bool inclusive, Money tax_rate);

// A rate typed as the price of a pack with VAT, made the unit rate before VAT.
Money unit_rate_of_pack_price(Money pack_price, Money tax_rate, int packing);

// The stock row a typed batch of a return names, the earliest by `op`.
struct KnownBatch {
    bool incl = false;
    Money mrp_in, rate, tax_rate;
    QDate exp_dt;
};
std::optional<KnownBatch> find_batch(Db& db, long mcode, const QString& batch);

// F12 in the rate box: only a user whose right unlocked the box writes the
// rate of the batch in use.
EntryBox write_batch_rate(Db& db, bool may_write, long inv_code, Money rate);
// Double-click on "Min Stk".
EntryBox write_min_stock(Db& db, long mcode, long min_stk);

}  // namespace tarvo::billing
