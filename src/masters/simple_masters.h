// The masters that are one table of a name and a few texts: product
// categories, cities, doctors, product groups and racks. Each is declared
// once as a SimpleMaster (its table, the boxes of its add and modify forms
// with their limits, help texts and rules, its messages and its reference
// tests); the statements below serve all of them.
#pragma once

#include "core/master_pattern.h"

#include <QMap>

namespace tarvo::masters {

// What a save writes for a box left empty.
enum class WhenEmpty {
    unset,  // the column is left to the table's default
    dash,   // "-"
    keep,   // the stored value is kept
};

// One box of an add or modify form, in tab order.
struct SimpleBox {
    FieldDecl field;  // control, column, maximum length, one-line help
    QString label;
    bool capitals = false;           // stored in capitals
    std::optional<Refusal> missing;  // a required box: the refusal when it is empty (trimmed)
    WhenEmpty when_empty = WhenEmpty::unset;
    bool apostrophe_rule = false;       // a typed apostrophe becomes the backquote
    bool must_not_leave_empty = false;  // cannot be left while empty (not trimmed)
    QString refused_help;               // the help label's text when leaving is refused
    int help_points = 0;                // type size of the help label while in focus (0: as designed)
};

struct Question {
    QString text;
    QString title;
    int style = 0;
};

struct ReferenceTest {
    Reference ref;
    Refusal refusal;
};

struct SimpleAddDecl {
    QString form;
    QString caption;
    KeyFilter filter = KeyFilter::backslash;
    std::vector<SimpleBox> boxes;
    QString save_control = "Command1";
    QString save_help;
    QString grid_caption;
    QStringList grid_headings;  // empty: one column without heading
    QList<int> grid_widths;     // layout units
    QString help_control = "Labhlp";
    QString help_caption;
    Refusal duplicate;
};

struct SimpleModifyDecl {
    QString form;
    QString caption;
    KeyFilter filter = KeyFilter::backslash;
    QString select_control = "Combo1";
    QString select_label;
    QString select_help;
    // The list handles its own keys (the form's filter is off while it has
    // the focus) with this filter.
    KeyFilter select_filter = KeyFilter::none;
    QString select_refused_help;  // leaving it with no choice
    int select_help_points = 0;
    std::vector<SimpleBox> boxes;
    QString save_control = "Command1";
    QString save_help;
    QString delete_control = "Command2";
    QString delete_help;
    QString help_control = "Labhlp";
    QString help_caption;
    bool move_to_origin = true;
    bool fill_on_activate = false;  // else once, when the form opens
    bool refill_after_save = false;
    bool refill_after_delete = false;  // else the row is taken out of the list
    std::optional<Refusal> no_choice;  // SAVE with no row chosen; none: nothing happens
    Refusal duplicate;
    Refusal nothing_to_modify;
    Refusal not_traced;
    Question delete_question;
    std::optional<Refusal> gone_at_delete;  // the row is read again before it is deleted
};

struct SimpleMaster {
    MasterTable table;
    SimpleAddDecl add;
    SimpleModifyDecl modify;
    // A second column of the similar-names grid (the doctors' speciality).
    QString similar_extra;
    bool similar_in_capitals = true;
    std::vector<ReferenceTest> references;
};

// The field of a refusal that concerns the selection list.
inline const QString selection_field = "selection";

// ---- Lists ----

// The rows by name, names trimmed, each with its key.
std::vector<ListEntry> selection_entries(Db& db, const SimpleMaster& m);
// The row's columns as texts, trimmed, a missing (null) value empty;
// nullopt when the row is gone.
std::optional<QMap<QString, QString>> load_simple_row(Db& db, const SimpleMaster& m, long long key);
// The names that contain the typed text (in capitals, not trimmed), with
// the extra column where there is one; nullopt when the trimmed text is
// empty, in which case the grid keeps what it shows.
std::optional<std::vector<QStringList>> similar_rows(Db& db, const SimpleMaster& m, const QString& typed);

// ---- Add, change, delete ----

// `boxes` maps each box's column to its text as typed. Refusal fields are
// the boxes' columns and `selection_field`.
SaveResult add_simple_row(Db& db, const SimpleMaster& m, const QMap<QString, QString>& boxes);
// A refusal with an empty text: nothing is to happen (SAVE with no choice
// where the form says nothing).
SaveResult modify_simple_row(Db& db, const SimpleMaster& m, std::optional<long long> key,
                             const QMap<QString, QString>& boxes);
// The first reference test that names the row, before the question.
std::optional<Refusal> simple_delete_refusal(Db& db, const SimpleMaster& m, long long key);
// Deletes after the question was answered Yes: the row is read again (and
// refused when gone, where the master says so) and the references tested
// again in the same transaction.
SaveResult delete_simple_row(Db& db, const SimpleMaster& m, long long key);

}  // namespace tarvo::masters
