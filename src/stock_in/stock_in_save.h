// SAVE of a stock-in entry. A purchase's SAVE claims its voucher number in a
// step of its own, then in one transaction posts its accounts ("PR") and
// returns ("DN") to the day book, stamps its lines as saved and writes the
// supplier's open bill; a delivery note only stamps its lines; a credit note
// takes its number and voucher number and stamps its lines in one
// transaction. A saved purchase opened again gets its panels back from its
// day-book rows.
#pragma once

#include "accounts_panel.h"
#include "core/db.h"
#include "item_grid.h"
#include "line_fields.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo::stock_in {

// ---- The checks before SAVE ----

// The header and totals as the screen shows them.
struct SaveFields {
    bool supplier_chosen = false;
    QString bill_no;     // as typed
    QString bill_date;   // tex1 as shown
    QString input_date;  // tex
    QString due_date;    // tex_due (purchase)
    QString lr_no;       // txt_lrno (purchase)
    QString lr_date;     // tex_lrdate (purchase)
    int lines = 0;
    Money total, returns_total;  // the panels' totals (purchase)
};
// The first failing test, with the message-line text and the field to go to:
// the header's (supplier, bill number, dates, a line at least), then the
// totals'. The screen checks its panel boxes between the two.
LineCheck check_before_save(const StockInMember& m, const SaveFields& f, const QDate& fin_yr_start,
                            const QDate& fin_yr_end);
LineCheck check_save_header(const StockInMember& m, const SaveFields& f, const QDate& fin_yr_start,
                            const QDate& fin_yr_end);
LineCheck check_save_totals(const StockInMember& m, const SaveFields& f);

// An L.R. number was given: neither blank nor the "-" a purchase saved
// without one keeps. Without one no L.R. date is asked for or written.
bool has_lr_number(const QString& lr_no);

// ---- SAVE ----

// Everything SAVE writes.
struct StockDocument {
    EntryHeader header;  // supplier, bill or note number as typed, dates, vno (0: not yet numbered)
    QString cust_name;   // the customer (credit note); blank keeps what the lines hold
    QDate due_date;
    QString lr_no;  // as typed
    QDate lr_date;
    bool outside_state = false;
    PanelFigures panels;
    std::vector<long> line_codes;  // the item grid's INV CODE column
};

struct SaveOutcome {
    bool ok = false;
    long vno = 0;             // the entry's voucher number (claimed or kept)
    long number = 0;          // a numbered note's number (taken or kept)
    bool claimed = false;     // a number was drawn from sequences.vno by this SAVE
    bool lines_lost = false;  // a line was no longer the user's draft: nothing was saved
    int tries = 0;            // of the saving transaction
    QString prompt;           // the box to show when not ok
    int style = 0;
    QString title;
};

// The next voucher number, drawn from sequences.vno in a transaction of its
// own; repeated after a failure while the failed tries do not exceed the
// member's limit. Nothing when every try failed.
std::optional<long> claim_stock_in_vno(Db& db, const StockInMember& m);

// Claims a number when the entry has none, then posts, stamps and (purchase)
// writes the open bill in one transaction. Any failure in that transaction
// rolls all of it back; a number claimed before stays used. A member whose
// numbers are taken in the save (the credit note) takes both inside the one
// transaction, which a transient failure repeats up to retry_limit_bill_save;
// its lines are stamped only while still the user's drafts.
SaveOutcome save_stock_entry(Db& db, const StockInMember& m, const StockDocument& doc, int user_id);

// ---- Header services ----

// Another stock-in row of the supplier carries this bill number (case and
// surrounding blanks ignored); the entry's own unsaved lines count too.
bool bill_number_used(Db& db, const StockInMember& m, long supcode, const QString& bill_no);

// ---- Reopening a saved purchase's panels ----

// The day-book rows of a purchase ("PR" and "DN") in code order.
std::vector<PanelRow> read_panel_rows(Db& db, long vno);

}  // namespace tarvo::stock_in
