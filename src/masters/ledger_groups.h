// The ledger groups (`ledger_grps`): the tree of the chart of accounts,
// linked by name (a group's `d_type` is the name of the entry it stands
// under), with `parent` the root of its branch that the lists and postings
// test. The add and modify screens' lists, descriptions, checks and
// statements.
#pragma once

#include "core/master_pattern.h"

namespace tarvo::masters {

extern const MasterTable ledger_grps_table;

struct GroupRow {
    long long code = 0;
    QString name;
    QString d_type;
    QString p_type;
    long long parent = 0;
    int eff_pl_act = 0;
};

namespace ledger_group_text {
inline const QString duplicate = "DUPLICATE GROUP NAME.";
inline const QString none_modifiable = "NO MODIFIABLE GRUOPS FOUND";
inline const QString no_under = "INVALID SELECTION.";
inline const QString default_group = "DEFAULT GROUP. DELETION NOT PERMITTED";
inline const QString title_permission_denied = "TARVO : PERMISSION DENIED";
inline const QString accounts_exist =
    QString("A/c under this Group exist in Ledger and hence it cannot be deleted.").toUpper();
inline const QString sub_groups_exist =
    QString("Sub Groups exisits under this Group, hence cannot be deleted.").toUpper();
inline const QString title_regret_deletion = "TARVO : REGRET DELETION";
inline const QString delete_question = QString("Delete this Ledger Group ?").toUpper();
}  // namespace ledger_group_text

// ---- Lists ----

// Every group by name, the primary types among them ("Under", "A/c Type").
std::vector<ListEntry> ledger_group_entries(Db& db);
// The groups the modify screen offers: codes above the fixed ones.
std::vector<ListEntry> modifiable_ledger_group_entries(Db& db);

std::optional<GroupRow> load_group(Db& db, long long code);
// The group of that exact name, as the tree links them.
std::optional<GroupRow> group_named(Db& db, const QString& name);

// ---- The "Under" choice ----

// What choosing an "Under" entry shows: the two description lines, the
// primary type the new group takes, and the gross-profit check box (shown
// only for income and expense; `ticked` unset leaves the tick as it is).
struct UnderChoice {
    QString label3;
    QString label4;
    QString p_type;  // empty when the entry names no group
    bool gross_profit_shown = false;
    std::optional<bool> gross_profit_ticked;
};
UnderChoice under_choice(const QString& chosen, const std::optional<GroupRow>& row);

// The one-line description of a group as the account screens show it
// ("Under Group type Current Assets.").
QString group_description(const GroupRow& g);

// ---- Add, change, delete ----

struct GroupInput {
    QString name;   // as typed
    QString under;  // the text of the chosen "Under" entry
    // The gross-profit box is shown and ticked.
    bool affects_gross_profit = false;
};

// Refusal fields: "name", "under".
SaveResult add_ledger_group(Db& db, const GroupInput& in);
// Changes name and place. The group's `parent` follows its new place, its
// sub-groups follow a change of name, and its branch follows a move; a
// group cannot be put under itself or one of its own sub-groups.
// Refusal fields: "group", "name", "under".
SaveResult modify_ledger_group(Db& db, std::optional<long long> code, const GroupInput& in);
std::optional<Refusal> ledger_group_delete_refusal(Db& db, long long code);
SaveResult delete_ledger_group(Db& db, long long code);

}  // namespace tarvo::masters
