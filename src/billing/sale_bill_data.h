// The sale-bill engine's statements that fill the screen: the lists of
// Refresh, the user's unsaved lines and returns that opening brings back
// into their slots, a regular customer's address, and a scanned stock
// label. Every value is a bound parameter; column names come from the
// member record's fixed names.
#pragma once

#include "bill_slots.h"
#include "core/db.h"
#include "members.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvo::billing {

// The member's number column: one of the fixed names of the member table,
// so that it may stand in a statement's text.
QString number_column(const SaleBillMember& m);

// ---- Refresh ----

struct ListEntry {
    QString text;
    long code = 0;
};

// What Refresh refills: a list it leaves as it was is empty here.
struct RefreshedLists {
    std::optional<std::vector<ListEntry>> products;   // "NAME>>PACKING", in capitals, by name
    std::optional<std::vector<ListEntry>> doctors;    // by name
    std::optional<std::vector<ListEntry>> customers;  // regular customers, by name
    std::optional<QStringList> data_files;            // the server's other data files (Transfer)
    bool finished = false;  // went through to its end (the product list then takes the focus)
};
// Without products nothing changes; without doctors or customers that list
// stays, and a member that needs customers stops there.
RefreshedLists refresh_lists(Db& db, const SaleBillMember& m, const QString& sel_datafile);
// The supplier accounts (those of the groups under group 23) by name, item
// data the account code: `inventory.supcode` of what they delivered.
std::vector<ListEntry> supplier_accounts(Db& db);
// The server's data files a bill's stock may go to: every one but the file in use.
QStringList other_data_files(Db& db, const QString& sel_datafile);

// ---- Opening ----

// One unsaved line of the user, as opening reads it back.
struct DraftLine {
    BillLine line;
    long bill_no = 0;  // the member's number column: above 0 for a saved bill opened for modification
    long vno = 0;
    QDate inv_date;
};
// The user's unsaved lines of the member, oldest first, every slot in one list.
std::vector<DraftLine> load_drafts(Db& db, const SaleBillMember& m, int user_id);
// Puts the drafts into their slots, amounts recomputed from rate, quantity,
// discount and VAT rate, and marks the slots that hold a saved bill.
void take_drafts(BillSlots& bill, const std::vector<DraftLine>& drafts);

// Customer returns as the return grid lists them: with `returns_key` 0
// every pending return of the user (of any bill form, and a new customer
// credit note's lines), else the drafts of the returns of the saved bill
// under that key that the user holds in `slot` (held_lines.h).
std::vector<ReturnLine> load_returns(Db& db, int user_id, long returns_key, int slot);
// The returns stored with a saved bill under its key, as saved.
std::vector<ReturnLine> load_saved_returns(Db& db, long returns_key);

// ---- Party ----

struct CustomerAddress {
    QString addr1, addr2, phone;
    std::optional<QString> city;  // the city's name; none when the city is not on file
};
std::optional<CustomerAddress> read_customer(Db& db, long code);

// ---- Bar code ----

struct ScannedLabel {
    enum Kind { not_a_code, wrong_code, no_stock, in_stock } kind = not_a_code;
    long code = 0;   // inventory.code scanned
    long mcode = 0;  // its product
    QString prompt;  // the box of wrong_code and no_stock
};
// The label's number is the stock row's `inventory.code`; an empty or zero
// text is not a scan. A row without stock names its product unless the
// member says only "NO STOCK".
ScannedLabel scan_label(Db& db, const QString& typed, bool names_product = true);

}  // namespace tarvo::billing
