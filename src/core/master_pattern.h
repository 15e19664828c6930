// What every master screen shares, without widgets: the key filters applied
// while typing, the numeric readings of typed boxes, the generic statements
// of a master table (duplicate test, highest-plus-one key, insert, update,
// delete, reference tests, similar names) and the outcome of a save.
// A master is declared once as a MasterTable; its screens and its own logic
// file add only what is particular to it.
#pragma once

#include "core/db.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::masters {

// ---- Key filters ----

// The variants of typing filters. Every variant keeps the typed text safe to
// show and store; values reach the data file as bound parameters anyway.
enum class KeyFilter {
    none,
    full,            // drops * \ #, turns ' " : ; into `
    product,         // drops \ #, turns ' " : ; into `
    backslash,       // drops \ only
    ledger_group,    // drops ' * # \ (ledger groups)
    ledger_account,  // drops ' * # \, turns " into `
    list,            // drop-down lists of the product forms: drops * \ #
};

constexpr int key_dropped = 0;
constexpr int key_backquote = 96;

// The key code after the filter: 0 when dropped, 96 when turned into the
// backquote, else the key itself. Control keys (below 32) pass untouched.
int filter_key(KeyFilter filter, int key);
// The single-field rule of some names: the apostrophe becomes the backquote.
int apostrophe_rule(int key);
// The filter applied to every character of a text (pasted or preset text).
QString filter_text(KeyFilter filter, const QString& text);

// ---- Typed numbers ----

// The leading number of a text, as the forms read a typed quantity: blanks
// skipped, an optional sign, digits and one decimal point; 0 when none.
double typed_value(const QString& text);
// A whole number of at least 1 that fits a 32-bit column (packing).
std::optional<int> whole_number_at_least_one(const QString& text);

// ---- Outcome of a save ----

// A refusal told to the user: the text, the box's title and style, and the
// logical field the focus goes back to ("name", "packing", …).
struct Refusal {
    QString text;
    QString title;
    int style = 0;
    QString field;
    // Told in the form's one-line help label instead of a box (the rack
    // forms' refusals of an empty name).
    bool in_help_label = false;
};

struct SaveResult {
    enum Kind { saved, refused, failed };
    Kind kind = failed;
    long long key = 0;  // the row's key when saved
    Refusal refusal;    // when refused
    TxOutcome tx;       // the transaction's outcome (sqlstate and message when failed)
    bool ok() const { return kind == saved; }
    static SaveResult refuse(Refusal r)
    {
        SaveResult s;
        s.kind = refused;
        s.refusal = std::move(r);
        return s;
    }
};

// Thrown inside a saving transaction to stop it with a refusal; the
// transaction is rolled back and the refusal returned.
struct RefusedInTransaction {
    Refusal refusal;
};

// Titles and texts every master uses.
namespace text {
inline const QString invalid_data = "INVALID DATA";
inline const QString invalid_selection = "INVALID SELECTION";
inline const QString title_invalid_data = "TARVO : INVALID DATA";
inline const QString title_duplicate = "TARVO : DUPLICATE DATA";
inline const QString title_regret = "TARVO : REGRET";
inline const QString title_confirmation = "TARVO : CONFIRMATION";
inline const QString title_not_traced = "TARVO : DATA NOT TRACED";
inline const QString cannot_update = "DATA CAN NOT BE UPDATED. TRY AGAIN.";
// Ends the "contact" messages: the support desk's number, which the dealer of
// the program fills in; it names no person or secret.
inline const QString support_telephone = "YOUR DEALER";
}  // namespace text

// The notice of a save that failed in the data file: the standard text and
// the database's own message, with the stop icon.
Refusal failure_notice(const TxOutcome& tx);

// ---- Master tables ----

enum class KeyKind { highest_plus_one, server_serial };

// A master table as its screens write it. Every name here comes from code,
// never from what is typed; `columns` lists every column a save may write.
struct MasterTable {
    QString table;
    QString key;
    QString name;
    KeyKind key_kind = KeyKind::highest_plus_one;
    QStringList columns;
};

// A column that names a master row (the delete's reference tests).
struct Reference {
    QString table;
    QString column;
};

// How often a master save is tried again after a transient failure (a key
// taken by another workstation meanwhile, a lock held too long).
constexpr int retry_limit_master_save = 20;

// The highest key plus one, 1 for an empty table. Call inside the saving
// transaction, after lock_master_table, so the key read is the key written.
long long next_key(Db& db, const MasterTable& t);
// Makes the masters' adds of one table follow one another: the duplicate
// test, the key read and the insert of one workstation happen before the
// next workstation's. Held until the transaction ends.
void lock_master_table(Db& db, const MasterTable& t);
// A row whose `column` equals `value` without regard to case (the value as
// given; trim and capitals are the caller's), other than the row `except_key`.
bool value_taken(Db& db, const MasterTable& t, const QString& column, const QString& value,
                 std::optional<long long> except_key = std::nullopt);
// Inserts a row with the given columns (the key included for
// highest-plus-one tables); returns the key (read back for serial keys).
long long insert_row(Db& db, const MasterTable& t, const QVariantMap& values);
int update_row(Db& db, const MasterTable& t, long long key, const QVariantMap& values);
int delete_row(Db& db, const MasterTable& t, long long key);
bool row_exists(Db& db, const MasterTable& t, long long key, bool lock = false);
// The first reference that names `key`, in the order given.
std::optional<Reference> first_reference(Db& db, const std::vector<Reference>& refs, long long key);

// One master save in one transaction: `body` returns the row's key or
// throws RefusedInTransaction; transient failures are tried again.
SaveResult master_transaction(Db& db, const std::function<long long(Db&)>& body);

// The add of a master row in one transaction: the table's adds are
// serialised, `checks` may refuse (returning a refusal), the key is read
// as highest plus one and `values` written with it. Transient failures are
// tried again; nothing of a failed or refused try stays behind.
SaveResult add_master_row(Db& db, const MasterTable& t,
                          const std::function<std::optional<Refusal>(Db&)>& checks,
                          const std::function<QVariantMap(Db&)>& values);
// The change of one master row by its key, checks and update in one transaction.
SaveResult update_master_row(Db& db, const MasterTable& t, long long key,
                             const std::function<std::optional<Refusal>(Db&)>& checks,
                             const QVariantMap& values);

// ---- Similar names ----

enum class Match { prefix, contains };

// At most this many rows fill a similar-names grid: enough for the eye,
// few enough to refill on every keystroke.
constexpr int similar_names_limit = 200;

// The LIKE pattern of a typed text: in capitals, not trimmed, with the
// pattern's own characters (% _ and the escape) taken literally.
QString like_pattern(const QString& typed, Match match);

// A box of a master form as declared: its control name, the column it
// holds, its maximum length (the field's limit) and its one-line help.
struct FieldDecl {
    QString control;
    QString column;
    int max_len = 0;
    QString help;
};

// One entry of a selection or choice list: the text shown and the row's key.
struct ListEntry {
    QString text;
    long long key = 0;
};

}  // namespace tarvo::masters
