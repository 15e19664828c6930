// The main window's menu table and its binding to the `protect` rows.
#include "users/main_menu.h"
#include "support/test_db.h"

#include <QSet>

using namespace tarvo;
using tarvo::test::DataFileTest;

namespace {

// Counts the user's rows with repeated names included, so a menu inserted twice pushes the result
// above main_menu().size() where a distinct count would not.
int protect_rows(Db& db, int user_id)
{
    return db.scalar("select count(*) from protect where user_id = ?", {user_id}).toInt();
}

// Grants with -1 and denies with 0. It only updates, so a menu without a row for this user stays
// as it is: bind_menus must have made the rows first. If a menu has two rows, both change.
void set_permit(Db& db, int user_id, const QStringList& menus, int permit)
{
    for (const QString& m : menus)
        db.run_sql("update protect set permit = ? where user_id = ? and mnu_name = ?", {permit, user_id, m});
}

// The permission rows of one data file.
class ProtectRowsTest : public DataFileTest {};

}  // namespace

TEST(MainMenuTable, NamesAreUniqueAndFitTheirColumns)
{
    QSet<QString> names;
    // Raised before each comparison, so the first entry must be at position 1 and the numbers must
    // run on without a gap.
    int expected_pos = 0;
    for (const MenuEntry& e : main_menu()) {
        EXPECT_FALSE(names.contains(e.name)) << e.name.toStdString();
        names.insert(e.name);
        EXPECT_LE(e.name.size(), 50);
        EXPECT_LE(e.caption.size(), 50);
        EXPECT_EQ(e.control_num, ++expected_pos) << "positions follow the layout order";
        if (e.depth > 0) {
            const MenuEntry* p = find_menu(e.parent);
            // Stops the test here, because the next checks read through `p`.
            ASSERT_NE(p, nullptr) << e.name.toStdString();
            EXPECT_EQ(p->depth, e.depth - 1);
            EXPECT_TRUE(p->has_children);
            // A parent must stand before its children in the table, and one depth above them.
            // Together these rule out a cycle, so a walk from any entry through its parents ends
            // at depth 0.
            EXPECT_LT(p->control_num, e.control_num);
        }
    }
}

// What the rights screen offers a user is what his menus become: every
// menu stands in the user's rows under its whole caption, and is reached by
// the user granted it and the menus above it (but those under the
// restrictions menus, which stay hidden from all but the super user), and
// not without its own right; a switch shows its right as its check mark.
TEST_F(ProtectRowsTest, EveryMenuIsReachedByItsOwnRightAndThoseAboveIt)
{
    // Makes user 5's rows; the updates in the loop would otherwise have nothing to change.
    bind_menus(db(), 5, false);
    for (const MenuEntry& e : main_menu()) {
        const std::string what = e.name.toStdString();
        // string_agg joins the captions of all the rows that share the name, so one comparison
        // checks both the text and the count: two rows captioned "A" would give "A|A", and no row
        // gives an empty string.
        EXPECT_EQ(
            db().scalar("select string_agg(mnu_caption, '|') from protect where user_id = 5 and mnu_name = ?",
                        {e.name})
                .toString(),
            e.caption)
            << what;
        QStringList chain;
        // Collects the entry and everything above it, ending at depth 0; an entry of depth 2 gives
        // three names.
        for (const MenuEntry* m = &e; m; m = m->depth > 0 ? find_menu(m->parent) : nullptr) chain << m->name;
        const bool restriction = chain.contains("sal_res") || chain.contains("pur_res");
        const bool a_switch = option_menu_names().contains(e.name);
        // Clears what the previous menu was granted, so that only this chain can open this entry.
        db().run_sql("update protect set permit = 0 where user_id = 5");
        set_permit(db(), 5, chain, -1);
        // A permit changed in the table shows only in the states of a later bind, hence a new one
        // after each change.
        const MenuBinding granted = bind_menus(db(), 5, false);
        EXPECT_EQ(menu_reachable(granted.states, e.name), !restriction) << what;
        // Holds in both directions: a granted switch is checked, while a granted menu that is no
        // switch stays unchecked.
        EXPECT_EQ(granted.states.at(e.name).checked, a_switch) << what;
        // Only the entry's own right is withdrawn and the menus above keep -1, so the refusal
        // below can come from its own row alone.
        set_permit(db(), 5, {e.name}, 0);
        const MenuBinding denied = bind_menus(db(), 5, false);
        EXPECT_FALSE(menu_reachable(denied.states, e.name)) << what;
        EXPECT_FALSE(denied.states.at(e.name).checked) << what;
    }
}

TEST(MainMenuTable, ShortcutsAndPlaces)
{
    struct Case {
        const char* name;
        const char* key;
        const char* parent;
    };
    const Case cases[] = {
        {"mmsal", "F1", "mmsaoo"},
        {"count_bill", "F2", "mmsaoo"},
        {"mnu_db_note", "F3", "mmsaoo"},
        {"mmpur", "F5", "mnu_stk_in"},
        {"mnu_del_note", "F6", "mnu_stk_in"},
        {"mcr_note", "F7", "mnu_stk_in"},
        {"credit_bill", "Ctrl+F1", "mmsaoo"},
        {"mnu_op", "Ctrl+F7", "mnu_stk_in"},
        {"mnu_rec", "Ctrl+R", "mnu_voc"},
        {"mnu_pay", "Ctrl+P", "mnu_voc"},
        {"mnu_con", "Ctrl+E", "mnu_voc"},
        {"mnu_jou", "Ctrl+J", "mnu_voc"},
        {"mnu_act_cn", "Ctrl+C", "mnu_voc"},
        {"mnu_db_act", "Ctrl+D", "mnu_voc"},
        {"mnu_led_rep", "Ctrl+L", "mnu_act_rep"},
        {"mnu_shlf_stk", "Ctrl+S", "mnu_stk_reps"},
        {"mnu_bck_up", "Ctrl+B", "mnu_sys"},
        {"mnu_rel_data", "Ctrl+Z", "mnu_sys_set"},
        {"mnu_ext", "Ctrl+X", "mnu_sys"},
        {"all_hide", "Alt+Backspace", "mnu_utl"},
    };
    int with_key = 0;
    for (const MenuEntry& e : main_menu()) with_key += e.shortcut.isEmpty() ? 0 : 1;
    // Ties the list to the whole table: with 20 cases and 20 entries that have a shortcut, a key
    // given to a menu not listed here fails the test.
    EXPECT_EQ(with_key, int(std::size(cases)));
    for (const Case& c : cases) {
        const MenuEntry* e = find_menu(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->shortcut, QString(c.key)) << c.name;
        EXPECT_EQ(e->parent, QString(c.parent)) << c.name;
    }
}

TEST(MainMenuTable, LevelsThatDifferFromTheDepth)
{
    struct Case {
        const char* name;
        int depth;
        int level;
    };
    // "mnu_led_grp_add" and "mmrep" have equal depth and level and serve as contrast; the
    // comparison at the end filters them out, leaving four menus that differ.
    const Case cases[] = {{"mnu_change", 1, 0},      {"mnu_cus_nm", 2, 0},      {"mnu_pur_lst", 3, 0},
                          {"mnu_stk_out_rep", 2, 3}, {"mnu_led_grp_add", 3, 3}, {"mmrep", 0, 0}};
    for (const Case& c : cases) {
        const MenuEntry* e = find_menu(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->depth, c.depth) << c.name;
        EXPECT_EQ(e->level, c.level) << c.name;
    }
    // The cases are every menu whose level is not its depth.
    QStringList differ, named;
    for (const MenuEntry& e : main_menu())
        if (e.depth != e.level)
            differ << e.name;
    for (const Case& c : cases)
        if (c.depth != c.level)
            named << c.name;
    // `differ` follows the layout and `named` the order of the cases, and lists compare element by
    // element, so both are sorted first.
    differ.sort();
    named.sort();
    EXPECT_EQ(differ, named);
}

TEST(MainMenuTable, LayoutStatesOfTheSuperUser)
{
    const MenuStates s = layout_menu_states();
    for (const char* hidden : {"sal_res", "pur_res", "mnu_act_pur", "mnu_act_sales", "mnu_stk_rpt_adv"})
        EXPECT_FALSE(s.at(hidden).visible) << hidden;
    // Visible and yet disabled: being reachable takes both, as the check on the same menu below
    // shows.
    EXPECT_TRUE(s.at("mnu_mul_stk").visible);
    EXPECT_FALSE(s.at("mnu_mul_stk").enabled);
    EXPECT_TRUE(menu_reachable(s, "mmpur"));
    EXPECT_FALSE(menu_reachable(s, "mnu_mul_stk"));
    EXPECT_FALSE(menu_reachable(s, "all_dis_sale")) << "under a menu hidden in the layout";
    // An unknown name is answered with false, not treated as an error.
    EXPECT_FALSE(menu_reachable(s, "no_such_menu"));
    for (const QString& o : option_menu_names())
        EXPECT_TRUE(find_menu(o) && find_menu(o)->has_check) << o.toStdString();
}

TEST_F(ProtectRowsTest, FirstLogOnAddsADeniedRowPerMenuAndHidesEveryMenu)
{
    const MenuBinding b = bind_menus(db(), 5, false);
    EXPECT_TRUE(b.error.isEmpty());
    // One row per menu, since the names in the table are unique.
    EXPECT_EQ(protect_rows(db(), 5), int(main_menu().size()));
    EXPECT_EQ(db().scalar("select count(*) from protect where user_id = 5 and permit <> 0").toInt(), 0);
    const MenuEntry* e = find_menu("mnu_stk_out_rep");
    const auto row = db().rows(
        "select control_num, mnu_caption, level from protect where user_id = 5 and "
        "mnu_name = 'mnu_stk_out_rep'");
    // Guards the reads of row[0] that follow.
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].value("control_num").toInt(), e->control_num);
    EXPECT_EQ(row[0].value("mnu_caption").toString(), e->caption);
    // This menu has depth 2 and level 3, so the 3 shows that the column takes the level and not
    // the depth.
    EXPECT_EQ(row[0].value("level").toInt(), 3);
    for (const MenuEntry& m : main_menu()) {
        EXPECT_FALSE(b.states.at(m.name).visible) << m.name.toStdString();
        EXPECT_FALSE(b.states.at(m.name).enabled) << m.name.toStdString();
    }
}

TEST_F(ProtectRowsTest, GrantedMenusShowAtTheNextLogOn)
{
    bind_menus(db(), 5, false);
    // "mmsal" is granted together with its parent "mmsaoo"; without the parent's right it would
    // not be reachable. "sal_res" is granted to show that a permit does not open it.
    set_permit(db(), 5, {"mmsaoo", "mmsal", "mnu_utl", "all_dis_sale", "sal_res"}, -1);
    const MenuBinding b = bind_menus(db(), 5, false);
    EXPECT_EQ(protect_rows(db(), 5), int(main_menu().size())) << "no second row for a known menu";
    EXPECT_TRUE(menu_reachable(b.states, "mmsal"));
    // "count_bill" has the same granted parent as "mmsal", so it is hidden by its own denied row.
    EXPECT_FALSE(b.states.at("count_bill").visible);
    EXPECT_FALSE(menu_reachable(b.states, "mmpur"));
    EXPECT_TRUE(b.states.at("mnu_utl").visible);
    EXPECT_TRUE(b.states.at("all_dis_sale").checked) << "a switch carries the permission as its check mark";
    EXPECT_FALSE(b.states.at("sb_com").checked);
    EXPECT_FALSE(b.states.at("sal_res").visible) << "the restrictions menus stay hidden";
}

TEST_F(ProtectRowsTest, AChangedCaptionIsRewrittenAndThePermissionKept)
{
    bind_menus(db(), 5, false);
    // Puts values in the row that the menu table does not have, next to a granted permit. The next
    // bind must restore caption, position and level from the table and leave the permit alone.
    db().run_sql(
        "update protect set mnu_caption = 'Old Purchases', control_num = 999, level = 7, permit = -1 "
        "where user_id = 5 and mnu_name = 'mmpur'");
    bind_menus(db(), 5, false);
    const auto row = db().rows(
        "select mnu_caption, control_num, level, permit from protect where user_id = 5 and mnu_name = "
        "'mmpur'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].value("mnu_caption").toString(), "Purchases");
    EXPECT_EQ(row[0].value("control_num").toInt(), find_menu("mmpur")->control_num);
    EXPECT_EQ(row[0].value("level").toInt(), 1);
    EXPECT_EQ(row[0].value("permit").toInt(), -1);
}

TEST_F(ProtectRowsTest, TheFirstOfTwoRowsForAMenuCounts)
{
    bind_menus(db(), 5, false);
    set_permit(db(), 5, {"mmsaoo"}, -1);
    // A second, later row that denies what the first one grants. If the last row read won, the
    // result would be 0 instead of -1.
    db().run_sql("insert into protect (mnu_name, user_id, permit) values ('mmsaoo', 5, 0)");
    EXPECT_EQ(read_permits(db(), 5).at("mmsaoo"), -1);
}

TEST_F(ProtectRowsTest, SuperUserKeepsTheLayoutAndGetsNoRows)
{
    const MenuBinding b = bind_menus(db(), 1, false);
    // User 1 is the super user: the states come from the layout, and the bind leaves `protect`
    // without rows for that user.
    EXPECT_EQ(protect_rows(db(), 1), 0);
    EXPECT_TRUE(menu_reachable(b.states, "mmpur"));
    EXPECT_FALSE(b.states.at("sal_res").visible);
}

TEST_F(ProtectRowsTest, AccountedOnlyViewHidesFourMenus)
{
    // Bound as the super user, whom no denied row restricts, so what is missing here is hidden by
    // the flag or by the layout.
    const MenuBinding b = bind_menus(db(), 1, true);
    for (const QString& n : accounted_only_hidden_menus())
        EXPECT_FALSE(b.states.at(n).visible) << n.toStdString();
    EXPECT_FALSE(menu_reachable(b.states, "mnu_shlf_stk")) << "under the hidden \"Stock\"";
    EXPECT_TRUE(menu_reachable(b.states, "mmsal"));
}

TEST(MenuBinding, UnreadableRowsCloseEveryMenu)
{
    Db closed;  // a connection that never opened: every query fails
    const MenuBinding b = bind_menus(closed, 5, false);
    // The failure is returned in the binding rather than thrown, and every menu still gets a
    // state, a hidden one, so an unreadable table grants nothing.
    EXPECT_FALSE(b.error.isEmpty());
    for (const MenuEntry& m : main_menu()) EXPECT_FALSE(b.states.at(m.name).visible) << m.name.toStdString();
}

// Both workstations wait for the users' turn while another session holds
// it and keeps `protect` from being written: once let go, the second keeps
// the rows only after the first has written them.
TEST_F(ProtectRowsTest, TwoWorkstationsRefreshingOneUserInsertEachMenuOnce)
{
    const ConnParams p = file.params();
    Db holder = Db::open(p);
    // The locks taken below last until this transaction ends, so it stays open while both
    // workstations start.
    holder.begin();
    // User 9 has no row in `users`, so a row lock on the user would hold nothing; the two sessions
    // have to take turns by some other means.
    ASSERT_FALSE(holder.scalar("select 1 from users where userid = 9").isValid());
    holder.run_sql("lock table users in share row exclusive mode");
    // Share mode lets others read `protect` but blocks their inserts. Two sessions that did not
    // take turns could both find no rows here and then both insert the full set.
    holder.run_sql("lock table protect in share mode");
    // Each workstation runs the lambda on a connection of its own; an empty string in the result
    // means that it ended without a failure.
    const std::vector<QString> failures =
        tarvo::test::two_workstations_released_together(p, db(), holder, [](Db& own) {
            sync_protect_rows(own, 9);
            return true;
        });
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    EXPECT_EQ(protect_rows(db(), 9), int(main_menu().size()));
    // The total alone could hide one menu doubled and another one lost; with no name repeated, the
    // right total means one row for each menu.
    EXPECT_EQ(db().scalar("select count(*) from (select mnu_name from protect where user_id = 9 "
                          "group by mnu_name having count(*) > 1) d")
                  .toInt(),
              0);
}
