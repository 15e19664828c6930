// The printing options: the single row of `cust_options` as the "Printing
// Options" screen shows and saves it. Per document kind the copies, the
// printer, the paper (a list position standing for a stored paper name) and
// the bill format (an option button standing for a stored code), and a few
// behaviour switches and numbers of the bill and stock-in screens.
#pragma once

#include "core/db.h"

#include <QString>
#include <QVariant>
#include <QStringList>
#include <array>
#include <optional>

namespace tarvo::users {

namespace options_text {
QString fill_in_now();  // "FILL IN YOUR PRINTING OPTIONS NOW. …"
inline const QString title_critical = "TARVO : CRITICAL ERROR";
}  // namespace options_text

// The four document kinds, in the order of the screen's frames.
enum class DocKind { cash = 0, credit = 1, counter = 2, debit = 3 };
constexpr int doc_kinds = 4;

// The items of a paper list, and the paper name each position stores (an
// empty name: the position stores nothing and the column keeps its value).
const QStringList& paper_items(DocKind kind);
QString paper_value(DocKind kind, int position);
// The cash paper list's position for a stored cash paper, -1 when none.
int cash_paper_position(const QString& cash_paper);

// The format code each option button of a frame stores, by the button's
// place in the frame (cash: Format 1, 2, 3, Pre Printed; counter and debit
// note: Format 1, Pre Printed, Format 3, Format 2). The credit frame's
// buttons store nothing. 0 for no button.
int format_code(DocKind kind, int button);
// The button of a stored code, -1 when no button stands for it.
int format_button(DocKind kind, int code);

// What the screen shows and saves. Numbers are the boxes' texts; lists and
// buttons are positions (-1: nothing chosen).
struct PrintingOptions {
    std::array<QString, doc_kinds> copies;
    std::array<QString, doc_kinds> printers;
    std::array<int, doc_kinds> papers{-1, -1, -1, -1};
    std::array<int, doc_kinds> formats{-1, -1, -1, -1};
    bool cash_dos = false;
    bool def_bar_code = false;
    bool unit_rate = false;
    bool p_name = false;
    bool lock_ptax = false;
    QString max_items;
    QString per_order;
    QString cr_disc;
};

// The row as the screen opens it: the cash paper chosen by its stored name
// and the counter and credit lists at the same position, the debit-note
// list with nothing chosen. Nothing when the data file has no row.
std::optional<PrintingOptions> read_printing_options(Db& db);

// A per-cent for the automatic daily order must lie from 0 to 100.
bool per_order_acceptable(const QString& typed);

// Inside a saving transaction: locks the options row, adding it when the
// data file has none (two workstations never add two), and returns its
// place for the update.
QVariant take_options_row(Db& tx);

// SAVE: writes the row (adding it when there is none) in one transaction.
// A list with nothing chosen, a position that stores nothing and a frame
// without a chosen button leave their columns as they are; `max_items` not
// above 0 stores 8; `per_order` below 0 keeps the column. Throws DbError.
void save_printing_options(Db& db, const PrintingOptions& o);

}  // namespace tarvo::users
