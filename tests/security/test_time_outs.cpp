// Sessions left open on the program's turns: a clerk past his time-outs
// and the listing role's open transaction stop no start.
#include "security/attacks.h"

#include "core/datafile.h"
#include "masters/firm.h"
#include "startup/datafile_list.h"
#include "startup/server_setup.h"
#include "startup/user_roles.h"
#include "users/main_menu.h"
#include "users/users.h"
#include "support/wait.h"

#include <optional>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The rows of a role's own settings of the two time-outs.
int time_outs_of(Db& su, const QString& role)
{
    return su
        .scalar("select count(*) from pg_catalog.pg_db_role_setting s join pg_catalog.pg_roles r on r.oid = s.setrole, "
                "pg_catalog.unnest(s.setconfig) c where r.rolname = ? and s.setdatabase = 0 "
                "and pg_catalog.split_part(c, '=', 1) in ('idle_in_transaction_session_timeout', 'statement_timeout')",
                {role})
        .toInt();
}

}  // namespace

// A clerk who lifts his own time-outs and leaves a transaction open on the
// program's turns (his password's change, the bulk rate change's first
// opening) holds them no longer than his role's time-out: the program's
// start on the server's computer ends a session kept past it, and the
// securing, user management and the firm's save go through.
TEST_F(Attacks, AClerkPastHisTimeOutsHoldsNoTurnOfTheProgram)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "idleshop", shop_info("IDLE SHOP"));
    ConnParams boss = a.as_user("idleshop", "user1@idleshop", "boss pw");
    boss.lock_timeout_ms = 300;
    Db admin = Db::open(boss);
    ASSERT_TRUE(users::add_user(admin, "ravi", "ravi pw").ok);
    sync_protect_rows(admin, 2);
    Db su = Db::open(a.as_program(a.maintenance_db));
    for (const QString& role : {QString("user1@idleshop"), QString("user2@idleshop"), a.admin_role})
        EXPECT_EQ(time_outs_of(su, role), 2) << role.toStdString();
    // A second stands in for the role's minutes.
    su.run_sql("alter role \"user2@idleshop\" set idle_in_transaction_session_timeout = '1s'");

    const ConnParams clerk = a.as_user("idleshop", "user2@idleshop", "ravi pw");
    Db by_password = Db::open(clerk);
    Db by_rates = Db::open(clerk);
    for (Db* held : {&by_password, &by_rates}) {
        held->run_sql("set idle_in_transaction_session_timeout = 0");
        held->run_sql("set statement_timeout = 0");
        held->begin();
    }
    by_password.scalar("select public.tarvo_change_user(2, 'ravi', ?)", {make_verifier("ravi new")});
    by_rates.scalar("select public.tarvo_keep_original_tax_rates()");
    const QVariantList pids{by_password.session_pid(), by_rates.session_pid()};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return su.scalar("select count(*) from pg_catalog.pg_stat_activity where pid in (?, ?) "
                             "and state = 'idle in transaction' and state_change < now() - interval '2 seconds'",
                             pids)
                       .toInt() == 2;
        },
        30000));

    prepare_server(a);  // the program's start on the server's computer
    EXPECT_EQ(su.scalar("select count(*) from pg_catalog.pg_stat_activity where pid in (?, ?)", pids).toInt(), 0);
    Db lister = connect(Who::lister);
    const std::optional<DataFileRow> listed = read_data_file_listing(lister, "idleshop");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->attention.isEmpty()) << listed->attention.toStdString();
    EXPECT_EQ(listed->code, code_fingerprint());
    const users::UserChange added = users::add_user(admin, "helper", "helper pw");
    EXPECT_TRUE(added.ok) << (added.refusal ? added.refusal->text.toStdString() : std::string());
    masters::FirmParticulars firm = *masters::read_firm(admin);
    firm["wish"] = "GET WELL SOON";
    EXPECT_EQ(masters::save_firm(admin, firm).kind, masters::FirmSave::saved);
    // The role has the program's time-outs again.
    EXPECT_FALSE(su.scalar("select 1 from pg_catalog.pg_db_role_setting s join pg_catalog.pg_roles r on r.oid = s.setrole "
                           "where r.rolname = 'user2@idleshop' "
                           "and 'idle_in_transaction_session_timeout=1s' = any (s.setconfig)")
                     .isValid());
    expect_server_intact();
}

// Anyone with a workstation's settings may log on as the listing role and
// leave a change of its password open: the start on the server's computer
// ends that session, puts the role right and does every other step.
TEST_F(Attacks, TheListingRolesOpenTransactionStopsNoStartPreparation)
{
    const ServerAccess& a = server->access;
    Db lister = connect(Who::lister);
    const int pid = lister.session_pid();
    lister.begin();
    lister.run_sql("alter role current_user password 'the one who took it'");
    EXPECT_NO_THROW(prepare_server(a));
    Db su = Db::open(a.as_program(a.maintenance_db));
    EXPECT_FALSE(su.scalar("select 1 from pg_catalog.pg_stat_activity where pid = ?", {pid}).isValid());
    EXPECT_EQ(time_outs_of(su, a.admin_role), 2);
    EXPECT_NO_THROW(connect(Who::lister));
    const std::vector<DataFileRow> rows = list_data_files(a, {"shop"}, ListingOptions{false});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].co_name, "SHOP");
    expect_server_intact();
}
