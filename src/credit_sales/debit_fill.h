// The debit note's fills from expiring stock: one action puts a whole return
// into a free bill slot, a line for every batch of a supplier that still has
// stock and whose expiry month is the "Exp Dt" month or earlier. The three
// buttons are one operation with three parameter sets. Each line is written
// as a draft of the slot by the sale-bill engine's line writer, in a
// transaction of its own; the fill makes none of ADD's checks and asks
// nothing.
#pragma once

#include "billing/bill_slots.h"
#include "billing/line_entry.h"
#include "core/db.h"
#include "core/money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo::credit_sales {

enum class FillKind {
    returnable_packs,  // Command2 "Fill Returnable Products": the chosen supplier, whole packs
    supplier_units,    // Command6 "Fill All Products Supllier": the chosen supplier, every unit
    all_suppliers,     // Command7 "Fill (All Suppliers)": every supplier, every unit or the loose ones
};

// One batch a fill takes, as the line will show it.
struct FillRow {
    long mcode = 0;
    long inv_code = 0;
    QString product;  // "NAME>>PACKING", the master's packing
    long qty = 0;     // units
    QString batch;
    QDate exp_dt;
    Money mrp_in, rate, tax_rate;  // rate: landed cost per unit without tax
};

// "Exp Dt" as typed, "MM/yy": the first day of that month (years 2000 to
// 2099); none when it does not read as a month.
std::optional<QDate> fill_limit(const QString& typed);

// The supplier's batches whose expiry month is `limit`'s or earlier, by
// expiry, then by stock row; the quantity by the kind (`loose_only`: the
// units beyond the whole packs of the stock row's packing). Rows giving no
// unit are left out. Every stock row naming the supplier counts, whoever
// holds it.
std::vector<FillRow> fill_rows(Db& db, FillKind kind, bool loose_only, long supplier, const QDate& limit);

// One line of a fill written as a draft of `slot`: the engine's line writer
// with the fill's remaining budget of failed tries.
billing::LineWrite write_fill_line(Db& db, const FillRow& row, int slot, int user_id, int retry_limit,
                                   billing::BillLine* shown = nullptr, const QDate& bill_date = QDate());

struct FillRequest {
    FillKind kind = FillKind::returnable_packs;
    bool loose_only = false;  // "Loose Qty", read by the all-suppliers fill
    long supplier = 0;        // the chosen supplier (none for all suppliers)
    QString limit_text;       // "Exp Dt"
    int slot = 0;             // the free slot, made current by the screen
    int user_id = 0;
    QDate bill_date;  // the note's date box, as a line added by hand carries it
};

struct FillOutcome {
    std::vector<billing::BillLine> written;  // committed drafts, in order
    std::vector<FillRow> unwritten;          // left over after a failure
    std::optional<billing::EntryBox> box;
    billing::EntryField focus = billing::EntryField::none;
    bool limit_refused = false;  // "Exp Dt" does not read as a month: focus to tex_exp1
};

// Steps after the screen chose the slot: the limit, the suppliers, the
// batches and the writes. Failed tries count over the whole fill up to
// `retry_limit_line_add`; a line the data file refuses outright (its batch's
// stock went meanwhile) cannot succeed on a retry and ends the fill at once.
// Either way "CHECK DATA" with the data file's reason beneath it, the lines
// written so far staying as drafts.
FillOutcome fill_debit_note(Db& db, const FillRequest& r);

// Refusals before the slot is chosen.
billing::EntryBox no_supplier_chosen_box();  // "INVALID SELECTION"
billing::EntryBox no_free_slot_box();        // "NONE OF THE ID IS FREE"

}  // namespace tarvo::credit_sales
