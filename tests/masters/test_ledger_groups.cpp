/*
 * Checks the rules for ledger groups directly against the database functions, without a screen:
 * adding, describing a place, changing, deleting and listing. A group records the name of the
 * entry directly above it, its primary type and the code of its branch root, so the checks centre
 * on keeping these in step across a whole branch. Refusals are compared by text, title and, where
 * given, the field at fault, and then the table is read again to show that nothing was written.
 * Sub-groups are linked by name, so the tests add each branch from the top down.
 */
#include "masters_fixture.h"

#include "masters/chart_of_accounts.h"
#include "masters/ledger_groups.h"

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// The helpers use EXPECT because they return values, so a failed step is reported and the test
// carries on.
class LedgerGroups : public MastersTest {
protected:
    long long add_group(const QString& name, const QString& under, bool gross_profit = false)
    {
        const SaveResult r = add_ledger_group(db(), {name, under, gross_profit});
        EXPECT_TRUE(r.ok()) << name.toStdString() << ": " << r.refusal.text.toStdString()
                            << r.tx.message.toStdString();
        return r.key;
    }
    // For a missing row it reports a failure and returns an empty GroupRow, so the field checks
    // that follow fail plainly instead of reading an empty optional.
    GroupRow group(long long code)
    {
        const auto g = load_group(db(), code);
        EXPECT_TRUE(g.has_value()) << code;
        return g.value_or(GroupRow{});
    }
    // A key collision on every insert into the table, as if another
    // workstation always took the key first.
    void collide_on_insert(const QString& table, bool only_first = false)
    {
        // A sequence keeps its count when a transaction is rolled back. With only_first the first
        // insert draws 1 and fails, and the retry draws 2 and passes; a counter kept in a table
        // would be undone along with the failed insert.
        db().run_sql("create sequence collisions");
        db().run_sql(QString("create function collide() returns trigger language plpgsql as $$ begin "
                             "if %1 then raise unique_violation using message = 'key taken'; end if; "
                             "return new; end $$")
                         .arg(only_first ? "nextval('collisions') = 1" : "true"));
        // The trigger runs before each row is inserted, so the collision is raised even though the
        // key is in fact free.
        db().run_sql(
            QString("create trigger collide before insert on %1 for each row execute function collide()")
                .arg(table));
    }
};

}  // namespace

// A new group takes the primary type and the branch root of the entry it
// is put under; the gross-profit tick counts for income and expense only.
TEST_F(LedgerGroups, NewGroupTakesTypeAndRootOfItsPlace)
{
    // The order of the rows matters: Town Suppliers needs Local Suppliers to exist already.
    // Directly under a primary type the root is that type, such as 3 for Expense; further down it
    // is the delivered group at the head of the branch, so Town Suppliers gets the supplier root
    // and not its immediate neighbour. Office Equipment is ticked but is an asset and stores 0,
    // and Freight Charges under Direct Expenses also stores 0 because it is not ticked.
    struct Case {
        const char* name;
        const char* under;
        bool tick;
        const char* p_type;
        long long parent;
        int eff_pl_act;
    } cases[] = {
        {"Sundry Expenses", "Expense", true, "Expense", 3, 1},
        {"Local Suppliers", "Sundry Creditors", false, "Liabilities", group_suppliers, 0},
        {"Town Suppliers", "Local Suppliers", false, "Liabilities", group_suppliers, 0},
        {"State Bank", "Bank Accounts", false, "Asset", group_bank, 0},
        {"Office Equipment", "Asset", true, "Asset", 1, 0},
        {"Freight Charges", "Direct Expenses", false, "Expense", 33, 0},
        {"Commission Earned", "Indirect Incomes", true, "Income", 39, 1},
    };
    long long expected_code = 101;  // the delivered chart ends at 100
    for (const Case& c : cases) {
        const long long code = add_group(c.name, c.under, c.tick);
        // Also shows that keys are handed out without gaps, from 101 for the first case to 107 for
        // the last.
        EXPECT_EQ(code, expected_code++);
        const GroupRow g = group(code);
        EXPECT_EQ(g.name, c.name);
        EXPECT_EQ(g.d_type, c.under) << c.name;
        EXPECT_EQ(g.p_type, c.p_type) << c.name;
        EXPECT_EQ(g.parent, c.parent) << c.name;
        EXPECT_EQ(g.eff_pl_act, c.eff_pl_act) << c.name;
    }
}

// Names are trimmed and compared without regard to case, so blanks alone count as no name and "
// Bank Accounts " as a duplicate. An unknown place is refused just like an empty one.
TEST_F(LedgerGroups, AddRefusals)
{
    struct Case {
        GroupInput in;
        const char* text;
        const char* title;
        const char* field;
    } cases[] = {
        {{"", "Expense", false}, "INVALID DATA", "TARVO : INVALID DATA", "name"},
        {{"   ", "Expense", false}, "INVALID DATA", "TARVO : INVALID DATA", "name"},
        {{"Rates", "", false}, "INVALID DATA", "TARVO : INVALID DATA", "under"},
        {{"Rates", "Nowhere", false}, "INVALID DATA", "TARVO : INVALID DATA", "under"},
        {{"sundry CREDITORS", "Liabilities", false}, "DUPLICATE GROUP NAME.", "TARVO : INVALID DATA", "name"},
        {{" Bank Accounts ", "Asset", false}, "DUPLICATE GROUP NAME.", "TARVO : INVALID DATA", "name"},
        // The entry the primary types stand under: they would become its sub-groups.
        {{"primary", "Asset", false}, "DUPLICATE GROUP NAME.", "TARVO : INVALID DATA", "name"},
    };
    const QVariant before = column("select count(*) from ledger_grps");
    for (const Case& c : cases) {
        const SaveResult r = add_ledger_group(db(), c.in);
        // The refusal's fields mean something only when the save was refused, so a different
        // outcome ends the test here.
        ASSERT_EQ(r.kind, SaveResult::refused) << c.in.name.toStdString();
        EXPECT_EQ(r.refusal.text, c.text) << c.in.name.toStdString();
        EXPECT_EQ(r.refusal.title, c.title);
        EXPECT_EQ(r.refusal.field, c.field) << c.in.name.toStdString();
        EXPECT_EQ(r.refusal.style, mb_information);
    }
    // One count after the whole loop is enough to show that none of the refused inputs left a row.
    EXPECT_EQ(column("select count(*) from ledger_grps"), before);
}

// A key taken by another workstation is tried again with a fresh key; a
// collision that never ends stops after a bounded number of tries and
// writes nothing.
TEST_F(LedgerGroups, InsertRetriesAreBounded)
{
    collide_on_insert("ledger_grps", true);
    SaveResult r = add_ledger_group(db(), {"Rates", "Expense", false});
    ASSERT_TRUE(r.ok()) << r.tx.message.toStdString();
    // The first try hits the collision and the second succeeds.
    EXPECT_EQ(r.tx.tries, 2);

    // The helper creates its objects under fixed names, so they have to go before it can be called
    // again. The trigger is dropped first because the function cannot be dropped while a trigger
    // depends on it.
    db().run_sql("drop trigger collide on ledger_grps");
    db().run_sql("drop function collide()");
    db().run_sql("drop sequence collisions");
    collide_on_insert("ledger_grps");
    r = add_ledger_group(db(), {"Taxes", "Expense", false});
    EXPECT_EQ(r.kind, SaveResult::failed);
    // The limit counts repeats, so the first attempt comes on top of it.
    EXPECT_EQ(r.tx.tries, retry_limit_master_save + 1);
    // 23505 is PostgreSQL's code for a unique violation, the error that the trigger raises.
    EXPECT_EQ(r.tx.sqlstate, "23505");
    EXPECT_EQ(column("select count(*) from ledger_grps where name = 'Taxes'").toInt(), 0);
}

// Checks what the group screens show for a chosen place. An empty ticked value means that the
// choice says nothing about the tick, as for a primary type; otherwise the place's own flag is
// given, so Direct Expenses gives true and Indirect Incomes false. The gross profit text is filled
// only for income and expense.
TEST_F(LedgerGroups, UnderChoiceDescribesTheEntry)
{
    struct Case {
        const char* under;
        const char* label3;
        const char* label4;
        const char* p_type;
        bool shown;
        std::optional<bool> ticked;
    } cases[] = {
        // A primary type stands under the delivered chart's "Primary".
        {"Expense", "Under Group type Primary", "Affects gross profit : No", "Expense", true, std::nullopt},
        {"Asset", "Under Group type Primary", "", "Asset", false, std::nullopt},
        {"Sundry Creditors", "Under Primary type Liabilities", "", "Liabilities", false, false},
        {"Direct Expenses", "Under Primary type Expense", "Affects gross profit : Yes", "Expense", true,
         true},
        {"Indirect Incomes", "Under Primary type Income", "Affects gross profit : No", "Income", true, false},
        {"Secured Loans", "Under Group type Loans (Liability)", "", "Liabilities", false, false},
    };
    for (const Case& c : cases) {
        const UnderChoice u = under_choice(c.under, group_named(db(), c.under));
        EXPECT_EQ(u.label3, c.label3) << c.under;
        EXPECT_EQ(u.label4, c.label4) << c.under;
        EXPECT_EQ(u.p_type, c.p_type) << c.under;
        EXPECT_EQ(u.gross_profit_shown, c.shown) << c.under;
        EXPECT_EQ(u.gross_profit_ticked, c.ticked) << c.under;
    }
    const long long sub = add_group("Carriage", "Direct Expenses", true);
    // The wording depends on the entry above: "Primary type" when that is one of the primary
    // types, otherwise "Group type", as here under Direct Expenses.
    EXPECT_EQ(under_choice("Carriage", load_group(db(), sub)).label3, "Under Group type Direct Expenses");
    EXPECT_EQ(under_choice("Carriage", load_group(db(), sub)).label4, "Affects gross profit : Yes");
    // The description is the two labels joined by two spaces; for a liability the second part is
    // left out along with its separator.
    EXPECT_EQ(group_description(group(sub)), "Under Group type Direct Expenses.  Affects gross profit : Yes");
    EXPECT_EQ(group_description(group(group_suppliers)), "Under Primary type Liabilities");
    EXPECT_EQ(group_description(group(34)), "Under Primary type Expense.  Affects gross profit : No");
    // A name without a row gives an empty label instead of an error.
    EXPECT_EQ(under_choice("Nowhere", std::nullopt).label3, "");
}

// Moving a group out of the supplier root takes it and its branch out of
// the suppliers; its name carries to its sub-groups.
TEST_F(LedgerGroups, MovedGroupFollowsItsNewPlaceWithItsBranch)
{
    // Three levels are needed, so that a change that reached only the direct sub-groups would show
    // up at the third.
    const long long local = add_group("Local Suppliers", "Sundry Creditors");
    const long long town = add_group("Town Suppliers", "Local Suppliers");
    const long long street = add_group("Street Suppliers", "Town Suppliers");

    SaveResult r = modify_ledger_group(db(), local, {"Local Creditors", "Sundry Creditors", false});
    ASSERT_TRUE(r.ok()) << r.refusal.text.toStdString() << r.tx.message.toStdString();
    // A rename reaches only the direct sub-group, which holds the old name. The third level names
    // Town Suppliers as the entry above and stays as it was.
    EXPECT_EQ(group(town).d_type, "Local Creditors");
    EXPECT_EQ(group(street).d_type, "Town Suppliers");

    r = modify_ledger_group(db(), local, {"Local Creditors", "Indirect Expenses", true});
    ASSERT_TRUE(r.ok()) << r.refusal.text.toStdString() << r.tx.message.toStdString();
    const GroupRow moved = group(local);
    EXPECT_EQ(moved.d_type, "Indirect Expenses");
    EXPECT_EQ(moved.p_type, "Expense");
    EXPECT_EQ(moved.parent, 34);
    EXPECT_EQ(moved.eff_pl_act, 1);
    // The move does go all the way down: root and primary type change on both lower levels,
    // although their own places in the branch do not.
    for (long long below : {town, street}) {
        EXPECT_EQ(group(below).parent, 34) << below;
        EXPECT_EQ(group(below).p_type, "Expense") << below;
    }
    // Unticked, the flag goes back to profit and loss.
    ASSERT_TRUE(modify_ledger_group(db(), local, {"Local Creditors", "Indirect Expenses", false}).ok());
    EXPECT_EQ(group(local).eff_pl_act, 0);
    // Fixed groups elsewhere are untouched.
    EXPECT_EQ(group(group_suppliers).parent, group_suppliers);
    // A branch root has its own code as parent. The join follows each delivered group to its root
    // and counts those whose root points somewhere else, which must be none.
    EXPECT_EQ(column("select count(*) from ledger_grps g join ledger_grps s on s.code = g.parent"
                     " where g.code <= 100 and g.parent <> s.parent")
                  .toInt(),
              0);
}

// Uses a three-level branch so that a group can be tried under itself, its child and its
// grandchild; each would close a loop and is refused on the field "under".
TEST_F(LedgerGroups, ModifyRefusals)
{
    const long long local = add_group("Local Suppliers", "Sundry Creditors");
    const long long town = add_group("Town Suppliers", "Local Suppliers");
    const long long street = add_group("Street Suppliers", "Town Suppliers");
    add_group("Rates", "Expense");
    struct Case {
        // No value stands for nothing chosen on the screen. Code 45 belongs to the delivered chart
        // below the range open to change and gets the same refusal.
        std::optional<long long> code;
        GroupInput in;
        const char* text;
        const char* title;
        const char* field;
    } cases[] = {
        {std::nullopt, {"X", "Expense", false}, "INVALID SELECTION", "TARVO : INVALID DATA", "group"},
        {45, {"Branches", "Liabilities", false}, "INVALID SELECTION", "TARVO : INVALID DATA", "group"},
        {local, {"", "Sundry Creditors", false}, "INVALID DATA", "TARVO : INVALID DATA", "name"},
        {local, {"Local Suppliers", "", false}, "INVALID SELECTION.", "TARVO : INVALID DATA", "under"},
        {local,
         {"Local Suppliers", "Local Suppliers", false},
         "INVALID DATA",
         "TARVO : INVALID DATA",
         "under"},
        {local,
         {"Local Suppliers", "Town Suppliers", false},
         "INVALID DATA",
         "TARVO : INVALID DATA",
         "under"},
        {local,
         {"Local Suppliers", "Street Suppliers", false},
         "INVALID DATA",
         "TARVO : INVALID DATA",
         "under"},
        {town, {"RATES", "Local Suppliers", false}, "DUPLICATE GROUP NAME.", "TARVO : REGRET", "name"},
        {street,
         {"Sundry Debtors", "Town Suppliers", false},
         "DUPLICATE GROUP NAME.",
         "TARVO : REGRET",
         "name"},
    };
    for (const Case& c : cases) {
        const SaveResult r = modify_ledger_group(db(), c.code, c.in);
        ASSERT_EQ(r.kind, SaveResult::refused)
            << c.in.name.toStdString() << " under " << c.in.under.toStdString();
        EXPECT_EQ(r.refusal.text, c.text) << c.in.name.toStdString() << " under " << c.in.under.toStdString();
        EXPECT_EQ(r.refusal.title, c.title) << c.in.name.toStdString();
        EXPECT_EQ(r.refusal.field, c.field) << c.in.name.toStdString();
    }
    // The upper groups still have their old place and name after all the refusals.
    EXPECT_EQ(group(local).d_type, "Sundry Creditors");
    EXPECT_EQ(group(town).name, "Town Suppliers");
    // A group may change the case of its own name.
    ASSERT_TRUE(modify_ledger_group(db(), local, {"LOCAL SUPPLIERS", "Sundry Creditors", false}).ok());
    // Even a change of case has to be passed on, since the sub-group holds the name as its link to
    // the group above.
    EXPECT_EQ(group(town).d_type, "LOCAL SUPPLIERS");
}

// Covers the three reasons to keep a group: it belongs to the delivered range up to 100, an
// account uses it, or another group stands under it. Code 100 is open to change but still may not
// be deleted.
TEST_F(LedgerGroups, DeleteProtectsDefaultsAndGroupsInUse)
{
    db().run_sql(
        "insert into ledger_grps (code, name, d_type, p_type, parent) "
        "values (95, 'Old Group', 'Asset', 'Asset', 1)");
    const long long with_account = add_group("Local Suppliers", "Sundry Creditors");
    // An account points to its group by key through type, while the sub-group added below refers
    // to its group by name, so the two uses have to be looked up differently.
    db().run_sql("insert into ledger_acts (code, name, type) values (102, 'ABC TRADERS', ?)", {with_account});
    const long long with_sub = add_group("Rates", "Expense");
    add_group("Water Rates", "Rates");
    const long long empty = add_group("Taxes", "Expense");

    struct Case {
        long long code;
        const char* text;
        const char* title;
        int style;
    } cases[] = {
        {95, "DEFAULT GROUP. DELETION NOT PERMITTED", "TARVO : PERMISSION DENIED", mb_critical},
        {100, "DEFAULT GROUP. DELETION NOT PERMITTED", "TARVO : PERMISSION DENIED", mb_critical},
        {with_account, "A/C UNDER THIS GROUP EXIST IN LEDGER AND HENCE IT CANNOT BE DELETED.",
         "TARVO : REGRET DELETION", mb_information},
        {with_sub, "SUB GROUPS EXISITS UNDER THIS GROUP, HENCE CANNOT BE DELETED.", "TARVO : REGRET DELETION",
         mb_information},
    };
    for (const Case& c : cases) {
        const auto refusal = ledger_group_delete_refusal(db(), c.code);
        ASSERT_TRUE(refusal.has_value()) << c.code;
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_EQ(refusal->title, c.title);
        EXPECT_EQ(refusal->style, c.style);
        // The delete makes the check itself, so a caller that does not ask for the refusal first
        // is still stopped.
        EXPECT_EQ(delete_ledger_group(db(), c.code).kind, SaveResult::refused);
        EXPECT_TRUE(load_group(db(), c.code).has_value());
    }
    // With no account and no sub-group there is no refusal, and the same call then removes the
    // row.
    EXPECT_FALSE(ledger_group_delete_refusal(db(), empty).has_value());
    EXPECT_TRUE(delete_ledger_group(db(), empty).ok());
    EXPECT_FALSE(load_group(db(), empty).has_value());
}

TEST_F(LedgerGroups, ListsOfferEveryGroupAndModifyTheUsersOwn)
{
    const long long rates = add_group("Rates", "Expense");
    const auto all = ledger_group_entries(db());
    EXPECT_EQ(all.size(), size_t(column("select count(*) from ledger_grps").toInt()));
    EXPECT_EQ(all.front().text, "Asset");
    const auto own = modifiable_ledger_group_entries(db());
    // Stops the test on a wrong size before the entries are read by index.
    ASSERT_EQ(own.size(), 2u);  // 100 of the delivered chart, then the new one
    EXPECT_EQ(own[0].text, "Other Current Assets");
    EXPECT_EQ(own[1].key, rates);
}
