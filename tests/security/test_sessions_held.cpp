// The server's sessions, which every role shares: a clerk at a psql prompt,
// or anybody with a workstation's settings (the listing role's password),
// opens as many as he can and keeps them. No role a workstation knows the
// password of takes more than a few; the others, the owners at the start
// and the listing go on; the start that could not log on as an owner says
// no upgrade is due where none was.
#include "security/attacks.h"

#include "core/datafile.h"
#include "startup/datafile_list.h"
#include "startup/server_setup.h"
#include "startup/user_roles.h"

#include <optional>
#include <vector>

using namespace tarvo;
using namespace tarvo::test;

namespace {

int connection_limit(const ServerAccess& a, const QString& role)
{
    Db su = Db::open(a.as_program(a.maintenance_db));
    return su.scalar("select rolconnlimit from pg_catalog.pg_roles where rolname = ?", {role}).toInt();
}

}  // namespace

// Each role opens sessions until the server refuses one (or forty are
// open, far past what it may hold): it is refused within its limit, and
// while it holds them every other road still opens.
TEST_F(Attacks, NoRoleAWorkstationKnowsHoldsTheServersSessions)
{
    const ServerAccess& a = server->access;
    const struct {
        Who who;
        int limit;
    } cases[] = {{Who::clerk, 10}, {Who::lister, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(who_name(c.who));
        std::vector<Db> held;
        QString refused;
        while (held.size() < 40 && refused.isEmpty()) {
            try {
                held.push_back(connect(c.who));
            } catch (const DbError& e) {
                refused = e.sqlstate() + " " + e.message();
            }
        }
        EXPECT_LE(int(held.size()), c.limit);
        EXPECT_TRUE(refused.contains("too many connections for role")) << refused.toStdString();
        // What the others see meanwhile: ADMIN logs on, the clerk, the
        // owner, and the program's start secures the data file; the
        // listing too while a clerk holds his. (The listing role's own
        // sessions end once idle a minute.)
        EXPECT_NO_THROW(connect(Who::super_user));
        if (c.who != Who::clerk) {
            EXPECT_NO_THROW(connect(Who::clerk));
        }
        EXPECT_NO_THROW(as_owner(a, "shop"));
        EXPECT_TRUE(prepare_server(a).isEmpty());
        if (c.who == Who::clerk) {
            const std::optional<DataFileRow> listed = listing_of(a, "shop");
            ASSERT_TRUE(listed);
            EXPECT_TRUE(listing_current(*listed)) << not_ready_text(*listed).toStdString();
        }
    }
    expect_server_intact();
}

// A role made by an earlier version had no limit, and the superuser alone
// may change one: the upkeep on the server's computer gives each back.
TEST_F(Attacks, TheUpkeepGivesTheLimitsOfSessionsBack)
{
    const ServerAccess& a = server->access;
    EXPECT_EQ(connection_limit(a, "user2@shop"), 10) << "as the role maker makes a user's role";
    {
        Db su = Db::open(a.as_program(a.maintenance_db));
        su.run_sql("alter role \"user2@shop\" connection limit -1");
        su.run_sql("alter role \"" + a.admin_role + "\" connection limit -1");
    }
    EXPECT_TRUE(keep_listing_role(a));
    EXPECT_EQ(connection_limit(a, "user2@shop"), 10);
    EXPECT_EQ(connection_limit(a, a.admin_role), 20);
    // Neither a clerk nor the listing role may give itself more; the
    // listing role's sessions end once idle past a minute.
    for (Who who : {Who::clerk, Who::lister}) {
        Db own = connect(who);
        EXPECT_THROW(own.run_sql("alter role current_user connection limit -1"), DbError) << who_name(who);
    }
    EXPECT_EQ(connect(Who::lister).scalar("show idle_session_timeout").toString(), "1min");
    expect_server_intact();
}

// The program's start on the server's computer that cannot log on as a
// data file's owner (the server had no session for it) learns nothing of
// its code: the list keeps the file as the start before secured it, and
// says no "NOT YET UPGRADED" of it.
TEST_F(Attacks, AStartThatCannotLogOnAsTheOwnerSaysNoUpgradeIsDue)
{
    const ServerAccess& a = server->access;
    const int before = connection_limit(a, "owner@shop");
    auto put_back = [&] {
        Db su = Db::open(a.as_program(a.maintenance_db));
        su.run_sql("alter role \"owner@shop\" connection limit " + QString::number(before));
    };
    {
        Db su = Db::open(a.as_program(a.maintenance_db));
        su.run_sql("alter role \"owner@shop\" connection limit 0");
    }
    const QStringList left = prepare_server(a);
    EXPECT_TRUE(left.join('\n').contains("DATA FILE SHOP WAS NOT SECURED")) << left.join('\n').toStdString();
    std::optional<DataFileRow> listed = listing_of(a, "shop");
    put_back();
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->held.isEmpty());
    EXPECT_TRUE(listing_current(*listed)) << not_ready_text(*listed).toStdString();
    EXPECT_FALSE(not_ready_text(*listed).contains("NOT YET UPGRADED")) << not_ready_text(*listed).toStdString();

    prepare_server(a);
    listed = listing_of(a, "shop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->held.isEmpty()) << listed->held.toStdString();
    expect_server_intact();
}
