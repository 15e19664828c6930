/*
 * Keeps the tree of account groups, in which `d_type` holds the name of the entry above and so
 * acts as the link. The columns `parent` and `p_type` repeat the branch root and the primary type
 * on each row, so that readers need not climb the tree. A new group copies both from the entry it
 * is put under; a change must rewrite them, and the name links, for the rows below. Blank input is
 * refused before the database is touched, while names and places in the tree are checked inside
 * the save, next to the writes that depend on them.
 */
#include "ledger_groups.h"

#include "chart_of_accounts.h"
#include "core/msgbox.h"

#include <algorithm>

namespace tarvo::masters {

const MasterTable ledger_grps_table{
    "ledger_grps", "code", "name", KeyKind::highest_plus_one, {"d_type", "p_type", "parent", "eff_pl_act"},
};

namespace {

// The recordset must stand on a row and carry all six columns, which is why the queries passed
// through `one_group` select `*`.
GroupRow group_of(const Recordset& rs)
{
    GroupRow g;
    g.code = rs.integer("code");
    g.name = rs.text("name");
    g.d_type = rs.text("d_type");
    g.p_type = rs.text("p_type");
    g.parent = rs.integer("parent");
    g.eff_pl_act = int(rs.integer("eff_pl_act"));
    return g;
}

// Looks at the first row only, so a query that can match several must bring its own order and
// limit. No row gives nullopt, not an empty group.
std::optional<GroupRow> one_group(Db& db, const QString& sql, const QVariantList& params)
{
    Recordset rs = db.open_query(sql, params);
    if (rs.eof())
        return std::nullopt;
    return group_of(rs);
}

const QString gross_yes = "Affects gross profit : Yes";
const QString gross_no = "Affects gross profit : No";

QString gross_profit_text(int eff_pl_act)
{
    return eff_pl_act != 0 ? gross_yes : gross_no;
}

Refusal invalid_group_data(const QString& field)
{
    return Refusal{text::invalid_data, text::title_invalid_data, mb_information, field};
}

// A name is taken when another group bears it in any case, or when it is
// the entry the primary types themselves stand under: a group of that name
// would make the primary types its sub-groups.
bool group_name_taken(Db& db, const QString& name, std::optional<long long> except)
{
    // The name arrives as typed and is stored trimmed, so it is compared trimmed too.
    const QString n = name.trimmed();
    // An add has no row to leave out, and -1 takes the place of its code. A modify passes the
    // group's own code, so changing only the case of a name is not a duplicate of itself. The
    // second condition has no such exception.
    return db
        .scalar(
            "select 1 from ledger_grps where (upper(name) = upper(?) and code <> ?)"
            " or (upper(d_type) = upper(?) and name in (?, ?, ?, ?)) limit 1",
            {n, except.value_or(-1), n, primary_asset, primary_liabilities, primary_expense, primary_income})
        .isValid();
}

// The primary type a group takes under the entry: the entry itself when it
// is one, else the entry's own.
QString p_type_under(const GroupRow& under)
{
    // The name is tested first: a group put directly under the entry named `primary_asset` gets
    // that name as its type, and a group put under that one copies the same value from `p_type`.
    return is_primary_type(under.name) ? under.name : under.p_type;
}

// Every group below `code`, at any depth. The tree is linked by name; a
// set (not a list) of visited rows ends the walk should the data hold a loop.
std::vector<long long> groups_below(Db& db, long long code)
{
    std::vector<long long> out;
    // The start row seeds the walk and is removed by the outer condition, also when a loop leads
    // back to it. Its code is therefore bound twice.
    Recordset rs = db.open_query(
        "with recursive sub(code, name) as ("
        "  select code, name from ledger_grps where code = ?"
        "  union"
        "  select g.code, g.name from ledger_grps g join sub on g.d_type = sub.name"
        ") select code from sub where code <> ?",
        {code, code});
    for (; !rs.eof(); rs.move_next()) out.push_back(rs.integer("code"));
    return out;
}

}  // namespace

// ---- Lists ----

std::vector<ListEntry> ledger_group_entries(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query("select name, code from ledger_grps order by name, code"); !rs.eof();
         rs.move_next())
        out.push_back({rs.text("name"), rs.integer("code")});
    return out;
}

std::vector<ListEntry> modifiable_ledger_group_entries(Db& db)
{
    std::vector<ListEntry> out;
    // `modify_ledger_group` refuses codes by the same bound, so the list and that check must
    // change together.
    for (Recordset rs = db.open_query("select name, code from ledger_grps where code > ? order by name, code",
                                      {fixed_group_max});
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), rs.integer("code")});
    return out;
}

std::optional<GroupRow> load_group(Db& db, long long code)
{
    return one_group(db, "select * from ledger_grps where code = ?", {code});
}

std::optional<GroupRow> group_named(Db& db, const QString& name)
{
    // Should several rows bear the name, the lowest code wins, so repeated lookups settle on the
    // same row.
    return one_group(db, "select * from ledger_grps where name = ? order by code limit 1", {name});
}

// ---- The "Under" choice ----

UnderChoice under_choice(const QString& chosen, const std::optional<GroupRow>& row)
{
    // The labels come from the row alone and describe where the chosen entry itself stands. The
    // type is taken from the chosen text first and from the row second. With no row and a text
    // that is no primary type, everything stays empty and the check box hidden.
    UnderChoice c;
    if (row) {
        const QString& d = row->d_type;
        if (d == primary_asset || d == primary_liabilities) {
            c.label3 = "Under Primary type " + d;
        } else if (d == primary_expense || d == primary_income) {
            c.label3 = "Under Primary type " + d;
            c.label4 = gross_profit_text(row->eff_pl_act);
        } else {
            // Here `d_type` is the name of an ordinary group and says nothing about income or
            // expense, so `p_type` has to decide whether the gross profit line applies.
            c.label3 = "Under Group type " + d;
            if (is_profit_and_loss_type(row->p_type))
                c.label4 = gross_profit_text(row->eff_pl_act);
        }
    }
    // Choosing a primary type leaves the tick unset, so the screen keeps what the user had.
    // Choosing a group presets it: a row with `eff_pl_act` 1 gives a ticked box, one with 0 an
    // unticked box.
    if (is_primary_type(chosen)) {
        c.p_type = chosen;
    } else if (row) {
        c.p_type = row->p_type;
        c.gross_profit_ticked = row->eff_pl_act == 1;
    }
    // The question belongs to income and expense groups only, whose
    // accounts go either to the trading account or to profit and loss.
    c.gross_profit_shown = is_profit_and_loss_type(c.p_type);
    return c;
}

// Uses the same three cases as the labels of `under_choice`, joined into one line. A group
// directly under an expense or income type with `eff_pl_act` 0 reads "Under Primary type", the
// type, a full stop, two spaces and "Affects gross profit : No".
QString group_description(const GroupRow& g)
{
    const QString& d = g.d_type;
    if (d == primary_asset || d == primary_liabilities)
        return "Under Primary type " + d;
    if (d == primary_expense || d == primary_income)
        return "Under Primary type " + d + ".  " + gross_profit_text(g.eff_pl_act);
    QString t = "Under Group type " + d + ".";
    if (is_profit_and_loss_type(g.p_type))
        t += "  " + gross_profit_text(g.eff_pl_act);
    return t;
}

// ---- Add, change, delete ----

SaveResult add_ledger_group(Db& db, const GroupInput& in)
{
    if (in.name.trimmed().isEmpty())
        return SaveResult::refuse(invalid_group_data("name"));
    if (in.under.trimmed().isEmpty())
        return SaveResult::refuse(invalid_group_data("under"));
    // Filled by `checks` and dereferenced by `values`, so the checks must have run and passed
    // before the values are built.
    std::optional<GroupRow> under;
    auto checks = [&](Db& d) -> std::optional<Refusal> {
        if (group_name_taken(d, in.name, std::nullopt))
            return Refusal{ledger_group_text::duplicate, text::title_invalid_data, mb_information, "name"};
        under = group_named(d, in.under);
        if (!under)
            return invalid_group_data("under");
        return std::nullopt;
    };
    auto values = [&](Db&) {
        // `d_type` takes the name as stored in the row found, since the tree is linked by that
        // text. `parent` is copied, which puts the new group in the same branch as the entry above
        // it.
        QVariantMap v{
            {"name", in.name.trimmed()},
            {"d_type", under->name},
            {"p_type", p_type_under(*under)},
            {"parent", under->parent},
        };
        // Unticked, the column keeps its default 0 (profit and loss).
        if (in.affects_gross_profit && is_profit_and_loss_type(p_type_under(*under)))
            v.insert("eff_pl_act", 1);
        return v;
    };
    return add_master_row(db, ledger_grps_table, checks, values);
}

SaveResult modify_ledger_group(Db& db, std::optional<long long> code, const GroupInput& in)
{
    // A missing choice and a fixed group get the same refusal, before a transaction is opened.
    if (!code || *code <= fixed_group_max)
        return SaveResult::refuse(
            Refusal{text::invalid_selection, text::title_invalid_data, mb_information, "group"});
    if (in.name.trimmed().isEmpty())
        return SaveResult::refuse(invalid_group_data("name"));
    if (in.under.trimmed().isEmpty())
        return SaveResult::refuse(
            Refusal{ledger_group_text::no_under, text::title_invalid_data, mb_information, "under"});

    return master_transaction(db, [&](Db& d) -> long long {
        // Taken before the first read, so that the checks and the writes that rely on them all
        // come after the lock.
        lock_master_table(d, ledger_grps_table);
        // The row as it was is kept for the whole save: its name finds the sub-groups, and its
        // `parent` and `p_type` tell whether the branch has to be rewritten.
        const auto old = one_group(d, "select * from ledger_grps where code = ? for update", {*code});
        if (!old)
            throw DbError("02000", "the ledger group is gone");
        const auto under = group_named(d, in.under);
        if (!under || under->code == *code)
            throw RefusedInTransaction{invalid_group_data("under")};
        // With B under A and C under B, putting A under C would close a loop and cut all three off
        // from their root, so any group below is refused as the new place.
        const std::vector<long long> below = groups_below(d, *code);
        if (std::find(below.begin(), below.end(), under->code) != below.end())
            throw RefusedInTransaction{invalid_group_data("under")};
        if (group_name_taken(d, in.name, *code))
            throw RefusedInTransaction{
                Refusal{ledger_group_text::duplicate, text::title_regret, mb_information, "name"}};

        const QString name = in.name.trimmed();
        const QString p_type = p_type_under(*under);
        // A root keeps its own code; any other group takes the root of the
        // branch it now stands in.
        const long long parent = old->parent == old->code ? old->code : under->parent;
        // Worked out anew on every save, so a group moved out of income and expense drops to 0
        // even if the tick is still set.
        const int eff_pl_act = in.affects_gross_profit && is_profit_and_loss_type(p_type) ? 1 : 0;
        update_row(d, ledger_grps_table, *code,
                   {{"name", name},
                    {"d_type", under->name},
                    {"p_type", p_type},
                    {"parent", parent},
                    {"eff_pl_act", eff_pl_act}});
        // The sub-groups still point at the old name. This must come before the branch update
        // below, which starts from the new name already written and would otherwise find no
        // sub-groups.
        if (name != old->name)
            d.run_sql("update ledger_grps set d_type = ? where d_type = ? and code <> ?",
                      {name, old->name, *code});
        // A mere rename skips this. If group 50 moves from root 20 to root 30, its sub-groups 51
        // and 52 get `parent` 30, but a sub-group 53 whose `parent` is 53 is a root: the walk does
        // not enter it, and what hangs below it stays as it was. A root that moves keeps its
        // `parent` but can still change `p_type`, hence the two tests.
        if (parent != old->parent || p_type != old->p_type) {
            // The branch below moves with the group, down to any root of its own.
            d.run_sql(
                "with recursive sub(code, name) as ("
                "  select code, name from ledger_grps where code = ?"
                "  union"
                "  select g.code, g.name from ledger_grps g join sub on g.d_type = sub.name"
                "   where g.parent <> g.code"
                ") update ledger_grps set parent = ?, p_type = ?"
                " where code in (select code from sub) and code <> ?",
                {*code, parent, p_type, *code});
        }
        return *code;
    });
}

namespace {

// The first reason that applies is the one reported. Default groups are refused by code alone,
// without a query.
std::optional<Refusal> group_delete_refusal(Db& db, long long code)
{
    if (code <= default_group_max)
        return Refusal{ledger_group_text::default_group, ledger_group_text::title_permission_denied,
                       mb_critical, "group"};
    if (db.scalar("select 1 from ledger_acts where type = ? limit 1", {code}).isValid())
        return Refusal{ledger_group_text::accounts_exist, ledger_group_text::title_regret_deletion,
                       mb_information, "group"};
    // Sub-groups are found through the name link, not through `parent`, which holds the branch
    // root and would miss the direct relation. The code test keeps a group that names itself from
    // counting as its own sub-group.
    if (db.scalar("select 1 from ledger_grps s join ledger_grps g on s.d_type = g.name"
                  " where g.code = ? and s.code <> g.code limit 1",
                  {code})
            .isValid())
        return Refusal{ledger_group_text::sub_groups_exist, ledger_group_text::title_regret_deletion,
                       mb_information, "group"};
    return std::nullopt;
}

}  // namespace

// Answers for the moment of the call only; `delete_ledger_group` runs the same tests again within
// its transaction.
std::optional<Refusal> ledger_group_delete_refusal(Db& db, long long code)
{
    return group_delete_refusal(db, code);
}

SaveResult delete_ledger_group(Db& db, long long code)
{
    return master_transaction(db, [&](Db& d) -> long long {
        lock_master_table(d, ledger_grps_table);
        row_exists(d, ledger_grps_table, code, true);
        if (auto r = group_delete_refusal(d, code))
            throw RefusedInTransaction{*r};
        delete_row(d, ledger_grps_table, code);
        return code;
    });
}

}  // namespace tarvo::masters
