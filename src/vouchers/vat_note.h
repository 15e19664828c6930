// The VAT debit note: a note on a supplier as amounts per head, the heads
// being the purchase's returns panel (the returns rows of
// stock_in::posting_boxes(), written through the same row writer), each
// head one "DN" day-book row marked `vat_dn` 1; the note as a whole settles
// one open bill of the supplier, stands as an advance or stays on account,
// in one `outstandings` row rewritten in place when the note is saved
// again.
#pragma once

#include "members.h"
#include "stock_in/accounts_panel.h"
#include "voucher_data.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::vouchers {

// The heads of the note in the order SAVE posts them (16, 20, 17, 21, 18,
// 19, 22, 26, round off, addition, deduction).
std::vector<stock_in::PostingBox> vat_note_heads();

// Suppliers (accounts under group 23), and the accounts above 100 of the
// income and expense groups an addition or deduction posts to.
std::vector<ListEntry> list_note_suppliers(Db& db);
std::vector<ListEntry> list_note_accounts(Db& db);

struct VatNote {
    long vno = 0;  // 0: a new note
    QDate vdate;
    long supplier = 0;
    int category = -1;     // lis_cat: advance, against reference, on account (-1: none)
    QString bill_text;     // combo_bills as shown
    long bill_vno = 0;     // the listed bill chosen (0: none)
    QString bill_balance;  // the bill's balance shown
    bool due_shown = false;
    QString due_text;
    stock_in::PanelFigures heads;  // amounts, row codes, accounts, MRP totals, note number, narration
    Money settled_before;          // what the opened note settles of the bill already

    Money total() const { return stock_in::returns_total(heads); }
};

// The checks of SAVE; the first that fails names its field. Only the date
// and an empty note speak.
struct NoteCheck {
    bool ok = true;
    bool date_passed = false;
    enum Field {
        none,
        tex,
        combo_accounts,
        lis_cat,
        combo_bills,
        tex1,
        head,
        txt_rtn_credit,
        txt_rtn_tot
    } field = none;
    stock_in::Ctl head_box = stock_in::Ctl::none;  // field head: the box refused
    QString prompt, title;
    int style = 0;
};
NoteCheck check_vat_note(const VatNote& n, const QDate& fin_yr_start, const QDate& fin_yr_end);

struct NoteSave {
    bool ok = false;
    long vno = 0;
    bool vanished = false;         // the opened note was deleted meanwhile: nothing written
    bool balance_changed = false;  // the bill no longer holds the total: nothing written
    QString prompt, title;
    int style = 0;
};
// One transaction, tried again while the failed tries do not exceed
// retry_limit_voucher_line: a new note's number, the head rows in head
// order, the note's one `outstandings` row. A settlement locks the bill's
// open row first and is refused when the bill no longer holds the total
// beside what the note itself settled before.
NoteSave save_vat_note(Db& db, const VatNote& n);

// A saved note as the form shows it again.
struct LoadedNote {
    QDate vdate;
    long supplier = 0;
    QString narration;                         // empty when none
    int category = int(Category::on_account);  // a note without an outstandings row
    QString bill_text;
    long bill_vno = 0;
    Money settled;                           // what the note settles of the bill
    std::vector<stock_in::LoadedBox> boxes;  // the heads that have rows
};
std::optional<LoadedNote> load_vat_note(Db& db, long vno);

enum class NoteDelete {
    deleted,
    not_found,        // no VAT debit note has that number
    settled_against,  // other vouchers settle against the note's advance: nothing deleted
    failed,
};
// Deletes the note's rows of both tables in one transaction.
NoteDelete delete_vat_note(Db& db, long vno);

}  // namespace tarvo::vouchers
