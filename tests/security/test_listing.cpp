// The role that lists data files, whose password every workstation holds:
// what it changes of itself the server's workstation puts back, and a
// start that cannot secure a data file says so in the list.
#include "security/attacks.h"

#include "core/datafile.h"
#include "core/lock_holders.h"
#include "startup/datafile_list.h"
#include "startup/server_setup.h"
#include "users/users.h"

#include <optional>

using namespace tarvo;
using namespace tarvo::test;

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
                            "not in ('idle_in_transaction_session_timeout', 'statement_timeout')")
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

// What a clerk may lock he may hold (a table he may write, in a transaction
// left open): the start's securing that must wait for it longer than it
// waits is not silence, the data file is listed as not secured, with who
// held it (the list and the log-on say so), until a later start secures it.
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
        held.db.run_sql("lock table public.inventory in access exclusive mode");
        prepare_server(a);  // the program's start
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
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "busyshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    EXPECT_EQ(listed->code, code_fingerprint());
    expect_server_intact();
}
