/*
 * Translates between the single row of cust_options and the positions and texts of
 * PrintingOptions. Per-kind values go through column tables indexed by DocKind, and papers and
 * formats through lookups that turn a stored name or code into a position and back. Reading is one
 * plain select. Saving first gathers assignments and their values, leaving out those that store
 * nothing, then locks or adds the row and updates it inside one transaction. The table order and
 * the enum order must stay the same.
 */
#include "options.h"

#include "users/users.h"
#include "core/master_pattern.h"

#include <algorithm>
#include <cmath>

namespace tarvo::users {

namespace {

constexpr std::array<const char*, doc_kinds> copies_column{"dc_copies", "ca_inv_copies", "cr_inv_copies",
                                                           "db_no_copies"};
constexpr std::array<const char*, doc_kinds> printer_column{"cash_printer", "cr_printer", "dc_printer",
                                                            "db_printer"};
constexpr std::array<const char*, doc_kinds> paper_column{"cash_paper", "cr_paper", "dc_paper", "db_paper"};
// The credit frame has no column of its own.
constexpr std::array<const char*, doc_kinds> format_column{"bill_format", nullptr, "dc_format", "db_format"};

// The enum's value doubles as the index into the column tables and the arrays of PrintingOptions,
// so reordering DocKind without them would move values to other columns.
int index(DocKind k)
{
    return static_cast<int>(k);
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int whole(const QString& typed)
{
    return int(std::lround(masters::typed_value(typed)));
}

// Up to 15 significant digits without trailing zeros, so 2.50 is shown as "2.5"; a null column
// reads as 0.
QString number_text(const QVariant& v)
{
    return QString::number(v.toDouble(), 'g', 15);
}

}  // namespace

QString options_text::fill_in_now()
{
    return "FILL IN YOUR PRINTING OPTIONS NOW. IN CASE OF DOUBTS CONTACT KALMIR ON " + support_telephone();
}

const QStringList& paper_items(DocKind kind)
{
    // The cash list's 6-inch item has two blanks; the 3-inch items are spelt "heigth".
    static const QStringList cash = {"4\" height paper", "6\" height  paper", "3\" heigth paper"};
    static const QStringList height = {"4\" height paper", "6\" height paper", "3\" heigth paper"};
    static const QStringList debit = {"10 X 12", "10 X 6"};
    switch (kind) {
        case DocKind::cash:
            return cash;
        case DocKind::debit:
            return debit;
        default:
            return height;
    }
}

QString paper_value(DocKind kind, int position)
{
    // One list per DocKind, in enum order; the index inside a list is the position in the paper
    // list on the screen.
    static const std::array<QStringList, doc_kinds> values{
        QStringList{"eight_by_four", "eight_by_six", "eight_by_three"},
        QStringList{"ten_by_twelve", "ten_by_six", "eight_by_twelve"},
        QStringList{"ten_by_three", "ten_by_four", ""},
        QStringList{"ten_by_twelve", "ten_by_six"},
    };
    const QStringList& v = values[index(kind)];
    // A position outside the list, such as -1 or 2 for the debit note, gives an empty name, which
    // save_printing_options takes as "leave the column alone".
    return position >= 0 && position < v.size() ? v[position] : QString();
}

// Searches the names paper_value gives, so the two cannot drift apart: "eight_by_six" gives 1, and
// a blank or unknown name gives -1.
int cash_paper_position(const QString& cash_paper)
{
    const QString p = cash_paper.trimmed();
    for (int i = 0; i < 3; ++i)
        if (paper_value(DocKind::cash, i) == p)
            return i;
    return -1;
}

int format_code(DocKind kind, int button)
{
    if (button < 0 || button > 3)
        return 0;
    switch (kind) {
        case DocKind::cash:
            return button + 1;
        case DocKind::counter:
        case DocKind::debit: {
            // The same code stands for different formats by kind: 2 is Format 2 for cash but Pre
            // Printed here.
            static constexpr int codes[] = {1, 2, 3, 4};  // Format 1, Pre Printed, Format 3, Format 2
            return codes[button];
        }
        case DocKind::credit:
            return 0;
    }
    return 0;
}

// Inverts format_code by trying the four buttons. Code 0 is ruled out first, because format_code
// answers 0 for every credit button and button 0 would otherwise match.
int format_button(DocKind kind, int code)
{
    for (int b = 0; b < 4; ++b)
        if (code != 0 && format_code(kind, b) == code)
            return b;
    return -1;
}

std::optional<PrintingOptions> read_printing_options(Db& db)
{
    const auto rows = db.rows("select * from cust_options limit 1");
    if (rows.empty())
        return std::nullopt;
    const QVariantMap& r = rows[0];
    PrintingOptions o;
    for (int k = 0; k < doc_kinds; ++k) {
        o.copies[k] = number_text(r.value(copies_column[k]));
        o.printers[k] = r.value(printer_column[k]).toString();
    }
    const int cash = cash_paper_position(r.value("cash_paper").toString());
    // A stored "eight_by_six" gives {1, 1, 1, -1}. The papers stored for the other kinds are not
    // read, and the -1 keeps db_paper unchanged on a save unless a debit paper is chosen.
    o.papers = {cash, cash, cash, -1};
    // Credit is left out because its entry in format_column is null; its format stays at -1.
    for (const DocKind k : {DocKind::cash, DocKind::counter, DocKind::debit})
        o.formats[index(k)] = format_button(k, r.value(format_column[index(k)]).toInt());
    // Only 1 switches this one on, while the switches below take any value other than 0.
    o.unit_rate = r.value("unit_rate").toInt() == 1;
    o.cash_dos = r.value("cash_dos").toInt() != 0;
    o.def_bar_code = r.value("def_bar_code").toInt() != 0;
    o.p_name = r.value("p_name").toInt() != 0;
    o.lock_ptax = r.value("lock_ptax").toInt() != 0;
    o.max_items = number_text(r.value("max_items"));
    o.per_order = number_text(r.value("per_order"));
    o.cr_disc = QString::number(r.value("cr_disc").toDouble(), 'f', 2);
    return o;
}

QVariant take_options_row(Db& tx)
{
    // Two workstations' first SAVE on a data file without a row add one row
    // between them, not two.
    tx.scalar("select public.tarvo_take_turn('options', 0)");
    // The ctid is the row's physical place and changes when the row is updated. The row lock keeps
    // it valid up to the caller's update, so both must run in the same transaction.
    QVariant row = tx.scalar("select ctid::text from cust_options limit 1 for update");
    if (!row.isValid()) {
        tx.run_sql("insert into cust_options default values");
        row = tx.scalar("select ctid::text from cust_options limit 1 for update");
    }
    return row;
}

// Tests the typed value before any rounding, both ends included: 100 passes, 100.4 does not.
bool per_order_acceptable(const QString& typed)
{
    const double v = masters::typed_value(typed);
    return v >= 0 && v <= 100;
}

void save_printing_options(Db& db, const PrintingOptions& o)
{
    // Only names of this file reach the statement's text.
    QStringList sets;
    // The placeholders are filled by position, so this list must keep the order of sets; the
    // helper below appends to both at once.
    QVariantList values;
    auto set = [&](const char* column, const QVariant& v) {
        sets << QString::fromLatin1(column) + " = ?";
        values << v;
    };
    for (int k = 0; k < doc_kinds; ++k) {
        set(copies_column[k], whole(o.copies[k]));
        set(printer_column[k], o.printers[k].trimmed());
    }
    set("cash_dos", o.cash_dos ? 1 : 0);
    set("def_bar_code", o.def_bar_code ? 1 : 0);
    // The test comes after rounding: "0.4" becomes 0 and is stored as 8, while "0.5" becomes 1 and
    // is kept.
    const int max_items = whole(o.max_items);
    set("max_items", max_items > 0 ? max_items : 8);
    // Anything above -1 is written, with negatives raised to 0: -0.6 rounds to -1 and is stored as
    // 0, while -1 leaves the column out.
    if (masters::typed_value(o.per_order) > -1)
        set("per_order", std::max(0, whole(o.per_order)));
    for (int k = 0; k < doc_kinds; ++k) {
        const QString paper = paper_value(DocKind(k), o.papers[k]);
        if (!paper.isEmpty())
            set(paper_column[k], paper);
    }
    for (int k = 0; k < doc_kinds; ++k) {
        const int code = format_code(DocKind(k), o.formats[k]);
        if (format_column[k] && code != 0)
            set(format_column[k], code);
    }
    set("unit_rate", o.unit_rate ? 1 : 0);
    set("p_name", o.p_name ? 1 : 0);
    set("lock_ptax", o.lock_ptax ? 1 : 0);
    set("cr_disc", masters::typed_value(o.cr_disc));

    const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& t) {
        // Each try starts from a fresh copy, so a repeated one does not carry the row place
        // appended by the try before it.
        QVariantList params = values;
        params << take_options_row(t);
        t.run_sql("update cust_options set " + sets.join(", ") + " where ctid = ?::tid", params);
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
}

}  // namespace tarvo::users
