// Menu permissions as the permissions screen reads and stores them.
#include "users/main_menu.h"
#include "users/permissions.h"
#include "support/test_db.h"

using namespace tarvo;
using namespace tarvo::users;
using tarvo::test::DataFileTest;

namespace {

class PermissionLogic : public DataFileTest {
protected:
    // Adds two users whose order by name is the reverse of their order by id, so a list sorted by
    // the wrong one is noticed.
    PermissionLogic()
    {
        db().run_sql(
            "insert into users (userid, user1, password) values (2, 'zeta', null), (3, 'alpha', null)");
    }
    // Reads the row with the lowest code, should a menu have several. A missing row also gives 0,
    // the same as a denied one.
    int permit_of(int userid, const QString& menu)
    {
        return db()
            .scalar("select permit from protect where user_id = ? and mnu_name = ? order by code limit 1",
                    {userid, menu})
            .toInt();
    }
};

}  // namespace

TEST_F(PermissionLogic, UsersOfferedAreAllButTheSuperUserByName)
{
    const auto list = permission_users(db());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "alpha");
    // User 3 comes before user 2, which proves the order by name.
    EXPECT_EQ(list[0].key, 3);
    EXPECT_EQ(list[1].text, "zeta");
}

TEST_F(PermissionLogic, NewUserGetsEveryMenuDeniedInLayoutOrderWithItsDepth)
{
    // Reading is what creates the rows: a user without any gets one denied row per menu, so the
    // screen needs no separate step to prepare them.
    const auto rows = permission_rows(db(), 2);
    ASSERT_EQ(rows.size(), main_menu().size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].mnu_name, main_menu()[i].name);
        EXPECT_EQ(rows[i].caption, main_menu()[i].caption);
        // Compared with the entry's level, which can differ from its depth: "mnu_stk_out_rep" has
        // 3 and 2.
        EXPECT_EQ(rows[i].level, main_menu()[i].level);
        EXPECT_EQ(permit_word(rows[i].permit), "DENY");
    }
    // A second Get Details adds nothing.
    EXPECT_EQ(permission_rows(db(), 2).size(), main_menu().size());
    EXPECT_EQ(db().scalar("select count(*) from protect where user_id = 2").toInt(), int(main_menu().size()));
}

TEST_F(PermissionLogic, ToggleIsStoredAndReloaded)
{
    const auto rows = permission_rows(db(), 2);
    // Refers into `rows`, which stays unchanged to the end of the test; the later reads return
    // lists of their own.
    const PermissionRow& self = rows[1];
    ASSERT_EQ(self.mnu_name, "mnu_self");
    // The return value is the permit the row holds after the call, not an echo of the request, as
    // the failing case in the next test shows.
    EXPECT_EQ(set_permission(db(), 2, self.code, permit_allow), permit_allow);
    EXPECT_EQ(permit_of(2, "mnu_self"), -1);
    EXPECT_EQ(permit_word(permission_rows(db(), 2)[1].permit), "ALLOW");
    EXPECT_EQ(permit_of(3, "mnu_self"), 0) << "another user's rows stay";
    EXPECT_EQ(set_permission(db(), 2, self.code, permit_deny), permit_deny);
    EXPECT_EQ(permit_word(permission_rows(db(), 2)[1].permit), "DENY");
}

TEST_F(PermissionLogic, AFailedToggleReportsWhatTheRowStillHolds)
{
    const auto rows = permission_rows(db(), 2);
    // The data file refuses the change (as a row it cannot write would).
    db().run_sql(
        "create function refuse_protect() returns trigger language plpgsql as "
        "$$begin raise exception 'refused'; end$$");
    // Raising an error before the update makes the statement fail while the row can still be read,
    // so set_permission can report the old permit.
    db().run_sql(
        "create trigger refuse_protect before update on protect for each row execute function "
        "refuse_protect()");
    EXPECT_EQ(set_permission(db(), 2, rows[0].code, permit_allow), permit_deny);
    EXPECT_EQ(permit_of(2, rows[0].mnu_name), 0);
    // A row that is gone has nothing to show.
    EXPECT_EQ(set_permission(db(), 2, 999999, permit_allow), std::nullopt);
}

TEST_F(PermissionLogic, AllowAllAndDenyAll)
{
    const auto before = permission_rows(db(), 2);
    // Gives user 3 a full set of rows, so that the last check can tell whether denying user 2
    // touched anyone else.
    permission_rows(db(), 3);
    allow_all(db(), 2);
    for (const PermissionRow& r : permission_rows(db(), 2))
        EXPECT_EQ(permit_word(r.permit), "ALLOW") << r.mnu_name.toStdString();
    deny_all(db(), 2);
    // Denying everything deletes the rows instead of setting them to 0.
    EXPECT_EQ(db().scalar("select count(*) from protect where user_id = 2").toInt(), 0);
    const auto after = permission_rows(db(), 2);
    ASSERT_EQ(after.size(), before.size());
    for (const PermissionRow& r : after) EXPECT_EQ(permit_word(r.permit), "DENY");
    // The read after deny_all inserted new rows, so even the first new code lies above the last
    // old one.
    EXPECT_GT(after[0].code, before.back().code) << "made afresh";
    EXPECT_EQ(db().scalar("select count(*) from protect where user_id = 3").toInt(), int(main_menu().size()));
}

TEST_F(PermissionLogic, ChangedCaptionIsShownAndThePermissionKept)
{
    const auto rows = permission_rows(db(), 2);
    set_permission(db(), 2, rows[1].code, permit_allow);
    // Changes the row behind the screen's back; 500 would also move it out of its place if the old
    // position were used for the order.
    db().run_sql("update protect set mnu_caption = 'Old words', control_num = 500 where code = ?",
                 {rows[1].code});
    const auto again = permission_rows(db(), 2);
    // The same code at the same index means that the row was corrected in place, not deleted and
    // added again, which would have lost its permit.
    EXPECT_EQ(again[1].code, rows[1].code);
    EXPECT_EQ(again[1].caption, "Self Information");
    EXPECT_EQ(again[1].permit, permit_allow);
}
