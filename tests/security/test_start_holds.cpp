// A clerk's hold while the program starts on the server's computer: it
// keeps no data file secured at an earlier start from its log-ons, the
// words say a user held it (and never that an upgrade is not done when
// none was due), and the program there secures the file at its next
// upkeep once he lets go.
#include "core/datafile.h"
#include "core/lock_holders.h"
#include "core/schema_upgrade.h"
#include "startup/datafile_list.h"
#include "startup/logon.h"
#include "startup/server_setup.h"
#include "startup/startup_fixture.h"
#include "startup/user_roles.h"
#include "users/users.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class StartHolds : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new MadeServer;
        ASSERT_FALSE(server->made.isEmpty());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static MadeServer* server;
};

MadeServer* StartHolds::server = nullptr;

std::optional<DataFileRow> listing_of(const ServerAccess& a, const QString& datafile)
{
    Db lister = Db::open(a.as_admin(a.maintenance_db));
    return read_data_file_listing(lister, datafile);
}

// ADMIN's log-on from another workstation, as GO makes it.
GoOutcome admin_logs_on_elsewhere(const ServerAccess& a, const QString& datafile, QString* attention)
{
    ServerAccess elsewhere = a;
    elsewhere.owner_secret.clear();
    elsewhere.program_password = "not this workstation's";
    ScriptedMsgBox msg;
    msg.set_lenient(true);
    SharedState state;
    state.msg = &msg;
    const GoResult r = log_on(state, elsewhere, datafile, "ADMIN", "boss pw");
    *attention = r.attention;
    state.conn.close();
    return r.outcome;
}

}  // namespace

// The clerk changes his own password in a transaction he leaves open while
// the program starts: the start's securing waits for the users' table and
// gives up. A data file the earlier start secured takes log-ons all the
// while; one whose code is another version's (that version started on the
// server's computer meanwhile) is refused, in words that name the hold.
// Once he lets go, the next upkeep secures both.
TEST_F(StartHolds, AClerksHoldAtTheStartKeepsNoSecuredFileFromItsLogOnsAndTheUpkeepSecuresItOnceLetGo)
{
    const ServerAccess& a = server->access;
    struct Case {
        const char* what;
        const char* datafile;
        bool other_versions_code;
    };
    const Case cases[] = {
        {"a data file secured at an earlier start", "heldshop", false},
        {"a data file holding another version's code", "mixedshop", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = c.datafile;
        DataFileInfo info;
        info.co_name = "D'SOUZA MEDICALS";
        info.dt1 = QDate(2026, 4, 1);
        info.dt2 = QDate(2027, 3, 31);
        info.super_verifier = make_verifier("boss pw");
        create_data_file(a.data_file_server(), name, info);
        {
            Db admin = Db::open(a.as_user(name, data_file_role_name("user1", name), "boss pw"));
            ASSERT_TRUE(users::add_user(admin, "clerk", "clerk pw").ok);
        }
        if (c.other_versions_code) {
            Db o = Db::open(a.as_owner(name));
            o.run_sql("update public.tarvo_schema set code_digest = 'b1c4e2a9f007'");
            o.scalar("select public.tarvo_write_listing(true)");
        }
        const QString here = workstation_name().toUpper();
        const QString holder = "CLERK" + (here.isEmpty() ? QString() : " AT " + here);
        {
            Db clerk = Db::open(a.as_user(name, data_file_role_name("user2", name), "clerk pw"));
            clerk.begin();
            clerk.scalar("select public.tarvo_change_user(2, 'clerk', ?)", {make_verifier("clerk pw")});
            const QStringList left_alone = prepare_server(a);  // the program's start
            EXPECT_TRUE(left_alone.join('\n').contains("DATA FILE " + name.toUpper() + " WAS NOT SECURED"))
                << left_alone.join('\n').toStdString();
            const std::optional<DataFileRow> listed = listing_of(a, name);
            ASSERT_TRUE(listed);
            EXPECT_TRUE(listed->held.contains(holder + " HOLDS IT")) << listed->held.toStdString();
            const QString refusal = not_ready_text(*listed);
            if (c.other_versions_code) {
                EXPECT_TRUE(refusal.contains("ANOTHER VERSION")) << refusal.toStdString();
                EXPECT_TRUE(refusal.contains(holder + " HOLDS IT")) << refusal.toStdString();
                EXPECT_FALSE(refusal.contains("MEND")) << refusal.toStdString();
            } else {
                EXPECT_EQ(refusal.toStdString(), "");
                EXPECT_TRUE(held_text(*listed).contains(holder + " HOLDS IT")) << held_text(*listed).toStdString();
            }
            clerk.rollback();
        }
        // He has let go: a second workstation's log-on before the upkeep.
        QString said;
        EXPECT_EQ(admin_logs_on_elsewhere(a, name, &said),
                  c.other_versions_code ? GoOutcome::not_ready : GoOutcome::ok)
            << said.toStdString();
        if (!c.other_versions_code) {
            EXPECT_TRUE(said.contains("WAS NOT SECURED")) << said.toStdString();
        }

        secure_held_data_files(a);  // the upkeep on the server's computer
        const std::optional<DataFileRow> listed = listing_of(a, name);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->held.toStdString(), "");
        EXPECT_EQ(listed->attention.toStdString(), "");
        EXPECT_TRUE(listing_current(*listed));
        EXPECT_EQ(admin_logs_on_elsewhere(a, name, &said), GoOutcome::ok) << said.toStdString();
        EXPECT_EQ(said.toStdString(), "");
    }
}

// A data file a newer version of the program upgraded is left as it is by
// the start, which says so: `tarvo-setup` prints each such line.
TEST_F(StartHolds, TheStartNamesADataFileItLeftAloneAndWhy)
{
    const ServerAccess& a = server->access;
    DataFileInfo info;
    info.co_name = "NEWER MEDICALS";
    info.dt1 = QDate(2026, 4, 1);
    info.dt2 = QDate(2027, 3, 31);
    create_data_file(a.data_file_server(), "newershop", info);
    {
        Db o = Db::open(a.as_owner("newershop"));
        o.run_sql("update public.tarvo_schema set step = ?", {latest_structure_step() + 1});
        o.scalar("select public.tarvo_write_listing(true)");
    }
    const QStringList left_alone = prepare_server(a);
    const QStringList named = left_alone.filter("NEWERSHOP");
    ASSERT_EQ(named.size(), 1) << left_alone.join('\n').toStdString();
    EXPECT_TRUE(named[0].startsWith("DATA FILE NEWERSHOP WAS LEFT AS IT IS: ")) << named[0].toStdString();
    EXPECT_TRUE(named[0].contains(QString("structure step %1").arg(latest_structure_step() + 1)))
        << named[0].toStdString();
    EXPECT_TRUE(named[0].endsWith("USE THAT VERSION.")) << named[0].toStdString();
}
