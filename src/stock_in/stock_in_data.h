// The stock-in engine's statements: the lists of the screen, the product
// search, the earlier batches and purchases of a product, and the writes of
// a line (ADD, MODIFY, DELETE) and the reload of a user's drafts. Every value
// is a bound parameter; column names come from the member record's fixed
// lists.
#pragma once

#include "core/db.h"
#include "core/user_switches.h"
#include "item_grid.h"
#include "line_fields.h"
#include "members.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tarvo::stock_in {

// ---- Stored lines ----

// The select every loader reads inventory rows with (rows `i`, their product
// `m`); the caller adds its condition and order.
extern const QString stored_line_select;
// One row of that select as the grids take it.
StoredLine stored_line(const Recordset& rs, const StockInMember& m);

// ---- Lists ----

struct ListEntry {
    QString text;
    long code = 0;
};
std::vector<ListEntry> list_suppliers(Db& db);      // accounts under group 23, by name, in capitals
std::vector<ListEntry> list_manufacturers(Db& db);  // by name, in capitals
std::vector<ListEntry> list_racks(Db& db);          // names as stored
// The user's income and expense accounts (codes above 100) that the
// purchase's additions and deductions post to, by name, in capitals.
std::vector<ListEntry> list_panel_accounts(Db& db);
std::optional<Money> supplier_discount(Db& db, long supcode);
std::vector<int> pending_orders(Db& db, long supcode);

// ---- Product search ----

// Rows per search. The product field asks on every keystroke; a list longer
// than a screen is never read, and the limit lets the name index stop early.
constexpr int product_search_limit = 100;

struct ProductMatch {
    QString name;  // in capitals
    QString packing;
    QString stock;  // units of stock types 1 to 5, empty when none
    long mcode = 0;
    QString box;
    QString manufacturer;  // in capitals
};
// Products not discontinued whose name begins with `typed` (case ignored,
// every character literal), of one manufacturer when `man_code` is above 0,
// in name order.
std::vector<ProductMatch> list_matching_products(Db& db, const QString& typed, long man_code,
                                                 int limit = product_search_limit);

std::optional<long> product_rack(Db& db, long mcode);

struct BatchEntry {
    QString text;  // "MRP IN: 42.50 Batch : B1021"
    long code = 0;
};
// The product's last five stock-in batches that came from a supplier, newest input first.
std::vector<BatchEntry> earlier_batches(Db& db, long mcode);
// The member's: the supplier batches of the purchase side; the sale side
// lists the latest five rows of any kind, or of its own op, as
// "MRP: … MRP IN: …".
std::vector<BatchEntry> earlier_batches(Db& db, const StockInMember& m, long mcode);
std::optional<EarlierBatch> read_earlier_batch(Db& db, long code);

struct PreviousPurchase {
    Money p_rate, rate, disc, schm_disc, tax_rate, mrp_in;
    int packing = 0, p_sqty = 0, p_fqty = 0;
    QString batch, bill_no, supplier, contact;
    QDate exp_dt, bill_dt;
};
// The product's last five stock-in rows with a purchase rate, latest bill first.
std::vector<PreviousPurchase> previous_purchases(Db& db, long mcode);
// The fifteen cells of the previous-purchases list: P.PRO, S.PRO, Batch,
// Exp, T.R.P, VAT, M.R.P, Qty, F.Qty, U.Rate, Sale Price, CON, SUP, Bill No,
// Bill Dt.
std::array<QString, 15> previous_purchase_cells(const PreviousPurchase& p);
const QStringList& previous_purchase_headings();

// An earlier stock row as the sale side's list shows it, with its margins
// on the sale rate: P.PROFIT, S.PROFIT, BILL NO, DATE, SCHEME, SCHEME DIS, DISC, P.RATE,
// S.RATE, EXCISE, VAT and four empty cells. The margins in currency
// arithmetic: net rate = rate less discount, per unit; margin = sale rate
// less it; P.PROFIT over the rate, S.PROFIT over the sale rate, to two
// places; "INVALID PARAMETER" in both where a pack or rate is 0.
std::array<QString, 15> earlier_stock_cells(const PreviousPurchase& r);
const QStringList& earlier_stock_headings();

// The product's history as the member's list g3 shows it, latest first:
// at most five rows of fifteen cells.
using HistoryCells = std::array<QString, 15>;
std::vector<HistoryCells> product_history(Db& db, const StockInMember& m, long mcode);
const QStringList& history_headings(const StockInMember& m);
// Widths in layout units (0 hides) of the list's columns.
const std::array<int, 15>& history_widths(const StockInMember& m);
// The column of the list that holds the row's VAT %.
int history_vat_column(const StockInMember& m);

// ---- Writing lines ----

// How a write ended: written, refused with a box (nothing written), or
// given up after its tries.
struct WriteOutcome {
    bool ok = false;
    long code = 0;         // ADD: the new row's key
    int sold_units = 0;    // MODIFY: units already sold from the batch
    long a_sqty = 0;       // ADD, MODIFY: the row's units in stock as the data file keeps them
    int ord_no = 0;        // MODIFY: the order the row stands against now
    QString product_name;  // MODIFY: the row's product, by its name in capitals
    QString prompt;        // the box to show when not ok
    int style = 0;
    QString title;
    Ctl focus = Ctl::none;
    int tries = 0;
    bool attempted = false;  // false: refused before anything was written
    bool not_held = false;   // MODIFY: the row is no longer the user's; the screen drops it
    bool changed_elsewhere = false;  // MODIFY: the row is not as read; the screen reads it again
    QString version;                 // ADD, MODIFY: the row's version as written
};

// Whose a line is: for a member that keeps drafts, the user's while its
// `modify` is his and it is not saved (`unsaved` not 0: his draft, or a
// saved entry he opened, or a return he holds); a member without drafts
// writes final lines, nobody's.
// A boolean expression on `inventory` for a select list or a condition,
// and its bound values. MODIFY and DELETE go only where it holds.
QString held_line_test(const StockInMember& m);
QVariantList held_line_params(const StockInMember& m, int user_id);

// ADD: one inventory row as the user's draft (a final line where the member
// keeps no drafts), its key from the stock rows' sequence in the same
// transaction, and in order mode the order line's supplied quantities;
// outside order mode the row names no order. Up to 76 tries.
WriteOutcome add_stock_line(Db& db, const StockInMember& m, const EntryHeader& h, const StockLine& line,
                            int user_id, bool order_mode);

// MODIFY: rewrites the line's own values; refuses a change of product or a
// stock below the units sold once the batch is sold from (units counted as
// the data file counts them: packs for purchases, units for returns and
// opening stock); in order mode moves
// the supplied quantities, outside it leaves the row's order and the orders
// alone. Up to 101 tries.
// With `read_version` (the row's version when the screen read it) a row
// written since by another workstation is left alone (`changed_elsewhere`).
WriteOutcome modify_stock_line(Db& db, const StockInMember& m, const EntryHeader& h, const StockLine& line,
                               long code, int user_id, bool order_mode, const QString& read_version = {});

// DELETE: removes an unsold line the user holds and gives its quantities
// back to the order it names, of its own supplier.
enum class DeleteResult { deleted, vanished, sold, failed, not_held };
DeleteResult delete_stock_line(Db& db, const StockInMember& m, long code, int user_id);

// The row of `code` as it stands now; none when it is gone.
std::optional<StoredLine> read_stored_line(Db& db, const StockInMember& m, long code);

// ---- Drafts ----

bool has_drafts(Db& db, int user_id, int draft_op);
// The user's unsaved lines of the form, in the order they were added; their
// draft marks are written again in one transaction.
std::vector<StoredLine> load_unsaved_lines(Db& db, const StockInMember& m, int user_id, int draft_op);

// ---- Saved entries opened again ----

struct SavedEntry {
    QString bill_no;  // what the list shows: the bill number, or "number-NAME-dd/MM/yy" of a note
    long vno = 0;
    long key = 0;  // what opens it: the voucher number, or the note's number
};
// The supplier's saved entries that nobody holds, newest first; or every
// saved credit note made on the form, newest number first.
std::vector<SavedEntry> list_saved_entries(Db& db, const StockInMember& m, long supcode);

enum class OpenResult { opened, refused, failed };
struct OpenedEntry {
    OpenResult result = OpenResult::failed;
    std::vector<StoredLine> lines;
};
// Takes every line of the saved entry (by its SavedEntry key) over as the
// user's draft, in one transaction; refused when there is none or any is
// held (modify not 0), which also covers two workstations choosing the same
// entry at once.
//
// The saved rows stay as saved, held by the user; the lines are draft
// copies beside them (`saved_entry` the entry's voucher number, `saved_row`
// the row each stands for) that hold no stock. SAVE writes each draft into
// its saved row, deletes the saved rows no draft stands for and brings the
// lines added to the entry into it, in its one transaction.
OpenedEntry load_saved_entry(Db& db, const StockInMember& m, long key, int user_id);

// Ends the modification of the saved entry `vno` without SAVE: its drafts
// go (what they booked on orders back to the saved rows' bookings) and its
// saved rows are free again, as saved. False when it could not be written.
bool cancel_saved_entry(Db& db, const StockInMember& m, long vno, int user_id);

// "Release Locked Data" for one user with no session (the main window runs
// it in its transaction, under the user's session lock): every saved row of
// `inventory` he holds goes back as saved, by the rule of
// cancel_saved_entry, and every draft of a saved document he holds goes,
// what it booked on orders given back: a stock-in entry's, and a saved
// bill's return's (`billing/held_lines.h`, a draft of the same columns).
// His pending returns stay his, for his next log-on. The saved rows freed.
int release_drafts_of(Db& db, int user_id);

}  // namespace tarvo::stock_in
