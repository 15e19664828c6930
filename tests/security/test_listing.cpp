// The role that lists data files, whose password every workstation holds:
// what it changes of itself the server's workstation puts back; a start
// that cannot secure a data file says so in the list, keeps a file secured
// before open to its log-ons, and names a data file it left alone.
#include "security/attacks.h"

#include "core/datafile.h"
#include "core/lock_holders.h"
#include "core/schema_upgrade.h"
#include "startup/datafile_list.h"
#include "startup/logon.h"
#include "startup/server_setup.h"
#include "startup/user_roles.h"
#include "users/users.h"

#include <optional>

using namespace tarvo;
using namespace tarvo::test;

namespace {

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

// The program's start on the server's computer, its securing of a data
// file giving up on a table held a third of a second on (two seconds in
// the program): what it does then is what the tests look at.
ServerAccess start_waiting_briefly(const ServerAccess& a)
{
    ServerAccess start = a;
    start.securing_wait_ms = 300;
    return start;
}

}  // namespace

// The listing role may change its own password and its sessions'
// settings (every role may): the next start of the program on the server's
// workstation gives it back the password the settings hold and none of its
// own settings, so no workstation is kept from the list for good.
TEST_F(Attacks, TheListingRoleIsSetRightAtTheNextStart)
{
    const ServerAccess& a = server->access;
    {
        Db lister = connect(Who::lister);
        lister.run_sql("alter role current_user set statement_timeout = 1");
        lister.run_sql("alter role current_user in database edb set idle_in_transaction_session_timeout = 1");
        lister.run_sql("alter role current_user password 'the one who took it'");
    }
    EXPECT_THROW(connect(Who::lister), DbError);
    prepare_server(a);  // the program's next start
    Db lister = connect(Who::lister);
    // The program's time-outs, not the ones it set itself.
    EXPECT_EQ(lister.scalar("select pg_catalog.current_setting('statement_timeout')").toString(), "1min");
    EXPECT_EQ(lister.scalar("select pg_catalog.current_setting('idle_in_transaction_session_timeout')").toString(),
              "30s");
    expect_server_intact();
}

// Anybody with the listing role's password (every workstation's settings
// hold it) may change it and its own settings: the program on the server's
// workstation puts both back whenever it lists or logs on there (and every
// minute it runs), not only at its start; another workstation refused by
// it is told what to do.
TEST_F(Attacks, TheListingRoleIsPutBackWheneverTheServersWorkstationLists)
{
    const ServerAccess& a = server->access;
    auto take_it = [&] {
        Db lister = connect(Who::lister);
        lister.run_sql("alter role current_user set search_path = public");
        lister.run_sql("alter role current_user password 'the one who took it'");
    };
    take_it();
    const std::vector<DataFileRow> rows = list_data_files(a, {"shop"}, ListingOptions{false});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].co_name, "SHOP");
    Db lister = connect(Who::lister);
    // None of its own beyond the program's time-outs.
    EXPECT_EQ(lister.scalar("select count(*) from pg_catalog.pg_db_role_setting s "
                            "join pg_catalog.pg_roles r on r.oid = s.setrole, pg_catalog.unnest(s.setconfig) c "
                            "where r.rolname = 'SYSTEM' and pg_catalog.split_part(c, '=', 1) "
                            "not in ('idle_in_transaction_session_timeout', 'idle_session_timeout', "
                            "'statement_timeout')")
                  .toInt(),
              0);

    take_it();
    ServerAccess elsewhere = a;
    elsewhere.program_password = "not this workstation's";
    EXPECT_FALSE(keep_listing_role(elsewhere));
    try {
        open_listing(elsewhere);
        ADD_FAILURE() << "the changed password was not refused";
    } catch (const DbError& e) {
        EXPECT_TRUE(listing_log_on_refused(e)) << e.message().toStdString();
        EXPECT_TRUE(listing_refused_text().contains("SERVER'S COMPUTER"));
    }
    EXPECT_TRUE(keep_listing_role(a));  // the server's workstation, a minute on
    EXPECT_NO_THROW(connect(Who::lister));
    expect_server_intact();
}

// What a clerk may hold within the program's bound (a write of the stock,
// in a transaction left open; a table locked whole the start ends at
// once): the start's securing that must wait for it longer than it waits is
// not silence, the data file is listed as not secured, with who held it
// (the list and the log-on say so), until a later start secures it.
TEST_F(Attacks, AStartThatCannotSecureADataFileSaysSoInTheList)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "busyshop", shop_info("BUSY SHOP"));
    {
        Db admin = Db::open(a.as_user("busyshop", "user1@busyshop", "boss pw"));
        ASSERT_TRUE(users::add_user(admin, "clerk", "clerk pw").ok);
        // Code the securing must put right: it drops and makes the triggers.
        as_owner(a, "busyshop").run_sql("drop function public.tarvo_has_password(integer)");
    }
    {
        HeldByClerk held(a.as_user("busyshop", "user2@busyshop", "clerk pw"));
        held.db.run_sql("update public.inventory set packing = packing");
        prepare_server(start_waiting_briefly(a));  // the program's start
        Db lister = connect(Who::lister);
        const std::optional<DataFileRow> listed = read_data_file_listing(lister, "busyshop");
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->attention.contains("NOT SECURED")) << listed->attention.toStdString();
        EXPECT_TRUE(attention_text(*listed).contains("BUSYSHOP")) << attention_text(*listed).toStdString();
        // and who held it
        const QString here = workstation_name().toUpper();
        EXPECT_TRUE(listed->attention.contains("THE DATA FILE IS BUSY: CLERK" + (here.isEmpty() ? "" : " AT " + here) +
                                               " HOLDS IT."))
            << listed->attention.toStdString();
    }
    prepare_server(a);  // the next start, the clerk gone
    Db lister = connect(Who::lister);
    std::optional<DataFileRow> listed = read_data_file_listing(lister, "busyshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    EXPECT_EQ(listed->code, code_fingerprint());

    // The stock locked whole: the start ends his session first, then
    // secures the file.
    as_owner(a, "busyshop").run_sql("drop function public.tarvo_has_password(integer)");
    {
        HeldByClerk held(a.as_user("busyshop", "user2@busyshop", "clerk pw"));
        held.db.run_sql("lock table public.inventory in access exclusive mode");
        prepare_server(start_waiting_briefly(a));
        EXPECT_THROW(held.db.scalar("select 1"), DbError) << "his session was not ended";
    }
    listed = read_data_file_listing(lister, "busyshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    EXPECT_EQ(listed->code, code_fingerprint());
    expect_server_intact();
}

// The clerk changes his own password in a transaction he leaves open while
// the program starts: the start's securing waits for the users' table and
// gives up. A data file the earlier start secured takes log-ons all the
// while; one whose code is another version's (that version started on the
// server's computer meanwhile) is refused, in words that name the hold.
// Once he lets go, the next upkeep secures both.
TEST_F(Attacks, AClerksHoldAtTheStartKeepsNoSecuredFileFromItsLogOnsAndTheUpkeepSecuresItOnceLetGo)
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
            const QStringList left_alone = prepare_server(start_waiting_briefly(a));  // the program's start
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
TEST_F(Attacks, TheStartNamesADataFileItLeftAloneAndWhy)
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
