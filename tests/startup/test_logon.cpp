#include "startup/forms/frmlogin.h"
#include "startup/datafile_list.h"
#include "startup/logon.h"
#include "core/program_log.h"
#include "core/schema_upgrade.h"
#include "startup_fixture.h"
#include "support/focus.h"

#include <QListWidget>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A data file of regime 22 with a super user and a clerk, the shared state
// as the start form leaves it, and the log-on form's surroundings counted.
class LogonTest : public DataFileTest {
protected:
    ProgramFolder folder;
    TestUsers users{file.db(), file.name()};
    QString boss;
    QString clerk;
    int main_windows = 0;
    int ended = 0;
    StartupHooks hooks;

    void SetUp() override
    {
        DataFileInfo info;
        info.co_name = "Kalmir Medicals";
        info.dt1 = QDate(1991, 4, 1);
        info.dt2 = QDate(1992, 3, 31);
        info.package1 = 22;
        as_program_data_file(file.db(), info);
        boss = users.add(1, "boss", "bosspw");
        clerk = users.add(2, "clerk", "clerk pw", 5);
        state.conn.close();
        state.user_name.clear();
        state.cur_user_id = 0;
        folder.point(state, file.name());
        hooks.open_main_window = [this] { ++main_windows; };
        hooks.end_program = [this] { ++ended; };
    }
    void TearDown() override { state.conn.close(); }

    std::unique_ptr<frmLogin> open_form()
    {
        auto f = std::make_unique<frmLogin>(state, hooks);
        f->Form_Load();
        f->show();
        return f;
    }

    static QStringList listed(const frmLogin& f)
    {
        QStringList names;
        for (int i = 0; i < f.List1->count(); ++i) names << f.List1->item(i)->text();
        return names;
    }

    // Picks the user in the list, types the password and presses Enter.
    static void go(frmLogin& f, const QString& user, const QString& typed)
    {
        const auto found = f.List1->findItems(user.toUpper(), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << user.toStdString();
        f.List1->setCurrentItem(found[0]);
        f.txtPassword->setFocus();
        QTest::keyClicks(f.txtPassword, typed);
        QTest::keyClick(f.txtPassword, Qt::Key_Return);
    }

    QString connected_as()
    {
        return state.conn.is_open() ? state.conn.scalar("select current_user").toString() : "";
    }
};

struct GoCase {
    const char* label;
    bool super_user;
    const char* typed;
    const char* box;  // empty: logged on
    int accounted_only;
};

void PrintTo(const GoCase& c, std::ostream* os)
{
    *os << c.label;
}

class LogonCases : public LogonTest, public ::testing::WithParamInterface<GoCase> {};

}  // namespace

TEST_P(LogonCases, Go)
{
    const GoCase& c = GetParam();
    const QString who = c.super_user ? boss : clerk;
    auto f = open_form();
    EXPECT_EQ(listed(*f), (QStringList{boss.toUpper(), clerk.toUpper()}));
    if (*c.box)
        msg.expect(c.box);
    go(*f, who, c.typed);
    if (*c.box) {
        EXPECT_EQ(msg.shown().back().title, "TARVO : INVALID DATA");
        EXPECT_TRUE(f->txtPassword->text().isEmpty()) << "the password box is cleared";
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(connected_as(), "");
        EXPECT_EQ(main_windows, 0);
    } else {
        EXPECT_EQ(connected_as(), users.role(c.super_user ? 1 : 2));
        EXPECT_EQ(state.accounted_only, c.accounted_only);
        EXPECT_EQ(main_windows, 1);
        EXPECT_FALSE(f->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Passwords, LogonCases,
                         ::testing::Values(GoCase{"wrong", false, "wrong pw", "INVALID PASSWORD", 0},
                                           GoCase{"empty", false, "", "INVALID PASSWORD", 0},
                                           GoCase{"blanks_only", true, "   ", "INVALID PASSWORD", 0},
                                           GoCase{"capitals", false, "CLERK PW", "INVALID PASSWORD", 0},
                                           GoCase{"blanks_around", false, "  clerk pw  ", "", 0},
                                           GoCase{"clerk_three_blanks", false, "clerk pw   ", "", 0},
                                           GoCase{"super_three_blanks", true, "bosspw   ", "", -1},
                                           GoCase{"super_two_blanks", true, "bosspw  ", "", 0},
                                           GoCase{"super_four_blanks", true, "bosspw    ", "", 0},
                                           GoCase{"super_blanks_before", true, "   bosspw", "", 0},
                                           GoCase{"super_wrong_three_blanks", true, "bosspx   ",
                                                  "INVALID PASSWORD", 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// A data file whose upgrade stopped (a key its rows break) is named at the
// log-on with why and what to do; the user is logged on all the same, and
// once the rows are mended the next log-on finishes the upgrade.
TEST_F(LogonTest, ADataFileWhoseUpgradeStoppedIsNotLoggedOnTo)
{
    Db& o = file.db();
    o.run_sql("alter table city drop constraint city_pkey");
    o.run_sql("insert into city (code, name) values (9, 'KOCHI'), (9, 'ALUVA')");
    // As a data file of an earlier version lists itself.
    o.run_sql("update tarvo_schema set step = 0, code_digest = 'earlier'");
    o.scalar("select tarvo_write_listing(true)");

    auto f = open_form();
    msg.expect("");
    go(*f, clerk, "clerk pw");
    ASSERT_FALSE(msg.shown().empty());
    const QString said = msg.shown().back().prompt;
    EXPECT_TRUE(said.contains("DATA FILE " + file.name().toUpper() + " NEEDS ATTENTION") &&
                said.contains("city_pkey") && said.contains("MEND WHAT IS NAMED"))
        << said.toStdString();
    EXPECT_EQ(main_windows, 0);
    EXPECT_FALSE(state.conn.is_open());
    EXPECT_EQ(o.scalar("select step from tarvo_schema").toInt(), 0);

    o.run_sql("delete from city where name = 'ALUVA'");
    const size_t boxes = msg.shown().size();
    auto again = open_form();
    go(*again, clerk, "clerk pw");
    EXPECT_EQ(msg.shown().size(), boxes);
    EXPECT_EQ(main_windows, 1);
    EXPECT_EQ(o.scalar("select step from tarvo_schema").toInt(), latest_structure_step());
}

// A data file a newer version of the program upgraded (its step past this
// version's last, a function of that version's own) is named by the list,
// refused at the log-on, and left as it is by the list's, the log-on's and
// the start's securing.
TEST_F(LogonTest, ADataFileOfANewerVersionIsRefusedAndLeftAsItIs)
{
    Db& o = file.db();
    const int newer = latest_structure_step() + 1;
    o.run_sql("update tarvo_schema set step = ?", {newer});
    o.scalar("select tarvo_write_listing(true)");
    o.run_sql("create function public.newer_versions_own() returns integer language sql as 'select 1'");
    o.run_sql("revoke select on public.medicines from " + quote_data_file_role(data_file_group_role(o)));
    const auto left_as_it_was = [&](const char* after) {
        EXPECT_EQ(o.scalar("select step from tarvo_schema").toInt(), newer) << after;
        EXPECT_TRUE(o.scalar("select to_regprocedure('public.newer_versions_own()') is not null").toBool()) << after;
        EXPECT_FALSE(o.scalar("select has_table_privilege(?, 'public.medicines', 'select')",
                              {data_file_group_role(o)})
                         .toBool())
            << after;
    };

    const ServerAccess access = harness_access();
    const std::vector<DataFileRow> rows = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(attention_text(rows[0]), "DATA FILE " + file.name().toUpper() +
                                           " WAS MADE BY A NEWER VERSION OF THE PROGRAM: USE THAT VERSION.");
    left_as_it_was("the list");

    auto f = open_form();
    msg.expect("");
    go(*f, clerk, "clerk pw");
    ASSERT_FALSE(msg.shown().empty());
    EXPECT_EQ(msg.shown().back().prompt, attention_text(rows[0]));
    EXPECT_EQ(main_windows, 0);
    EXPECT_FALSE(state.conn.is_open());
    left_as_it_was("the log-on");

    // The start's and the set-up's securing of every data file.
    EXPECT_THROW(make_data_file_own(access, file.name()), NewerDataFile);
    bring_data_files_up_to_date(access, {file.name()});
    left_as_it_was("the start");
}

// A table somebody made in a data file (here the server's superuser) is
// named by the next list on the server's computer, the day it appears, and
// by every list after (a user's change that writes the listing keeps it):
// backups leave it out. It stops no log-on; once dropped, the list names it
// no more.
TEST_F(LogonTest, AStrayTableIsNamedByTheListAndStopsNoLogOn)
{
    Db& o = file.db();
    o.run_sql("create table loyalty_points (cust integer, points integer)");
    const ServerAccess access = harness_access();
    std::vector<DataFileRow> rows = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(stray_tables_text(rows[0]), "DATA FILE " + file.name().toUpper() +
                                              " HOLDS TABLES THE PROGRAM DOES NOT KNOW: loyalty_points (LEFT "
                                              "OUT OF BACKUPS).");
    EXPECT_TRUE(rows[0].attention.isEmpty());
    EXPECT_TRUE(listing_current(rows[0]));

    users.add(3, "o'neil", "o'neil pw");
    rows = list_data_files(access, {file.name()}, ListingOptions{false});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strays, QStringList{"loyalty_points"});
    EXPECT_EQ(rows[0].users.size(), 3u);

    auto f = open_form();
    go(*f, clerk, "clerk pw");
    EXPECT_EQ(main_windows, 1);
    EXPECT_TRUE(msg.shown().empty());
    EXPECT_EQ(connected_as(), users.role(2));
    state.conn.close();

    o.run_sql("drop table loyalty_points");
    rows = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strays, QStringList{});
}

// The look taken ahead of the list, as the start form opens: the list after
// it names what the look found without looking again, and the next list
// what was made in between. A look taken over another access than the
// list's leaves the list to look itself.
TEST_F(LogonTest, TheLookTakenAheadNamesTheTablesForTheListAfterIt)
{
    Db& o = file.db();
    const ServerAccess access = harness_access();
    const auto listed = [&](StrayTableLook* ahead) {
        const std::vector<DataFileRow> rows = list_data_files(access, {file.name()}, ListingOptions{true, ahead});
        return rows.size() == 1 ? rows[0].strays : QStringList{"(not listed)"};
    };
    o.run_sql("create table d_souza_ledger (amount numeric)");
    ASSERT_EQ(listed(nullptr), QStringList{"d_souza_ledger"});

    StrayTableLook ahead(access);
    EXPECT_EQ(ahead.tables_of(access, file.name()), QStringList{"d_souza_ledger"});
    o.run_sql("create table walk_in_notes (note text)");
    EXPECT_EQ(listed(&ahead), QStringList{"d_souza_ledger"});
    EXPECT_EQ(listed(nullptr), (QStringList{"d_souza_ledger", "walk_in_notes"}));

    ServerAccess elsewhere = access;
    elsewhere.maintenance_db = "template1";
    StrayTableLook of_another(elsewhere);
    EXPECT_EQ(of_another.tables_of(elsewhere, file.name()), (QStringList{"d_souza_ledger", "walk_in_notes"}));
    o.run_sql("create table \"o'neil_cards\" (card text)");
    EXPECT_EQ(listed(&of_another), (QStringList{"d_souza_ledger", "o'neil_cards", "walk_in_notes"}));
}

// A schema of the shop's own with its rows, made by the server's superuser
// and opened to every role, beside a schema that holds only a function: the
// next list on the server's computer secures the data file, keeps the
// shop's schema with its rows and names its table, closes it to the users,
// and drops the schema of code alone. The log-on goes on.
TEST_F(LogonTest, AShopsOwnSchemaIsKeptNamedAndClosedToTheUsers)
{
    Db& o = file.db();
    o.run_sql("create schema extra");
    o.run_sql("create table extra.notes (id integer, note text)");
    o.run_sql("insert into extra.notes values (1, 'D''SOUZA PAID 1,00,000'), (2, '-')");
    o.run_sql("grant usage on schema extra to public");
    o.run_sql("grant select on extra.notes to public");
    o.run_sql("create schema tools");
    o.run_sql("create function tools.twice(integer) returns integer language sql as 'select $1 * 2'");
    const ServerAccess access = harness_access();
    const std::vector<DataFileRow> rows = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strays.join(", ").toStdString(), "extra.notes");
    EXPECT_TRUE(stray_tables_text(rows[0]).contains("extra.notes")) << stray_tables_text(rows[0]).toStdString();
    EXPECT_TRUE(listing_current(rows[0]));
    EXPECT_EQ(o.scalar("select string_agg(note, ' | ' order by id) from extra.notes").toString(),
              "D'SOUZA PAID 1,00,000 | -");
    EXPECT_FALSE(o.scalar("select to_regnamespace('tools') is not null").toBool());

    auto f = open_form();
    go(*f, clerk, "clerk pw");
    EXPECT_EQ(main_windows, 1);
    EXPECT_EQ(connected_as(), users.role(2));
    try {
        state.conn.scalar("select count(*) from extra.notes");
        ADD_FAILURE() << "a clerk read the shop's own schema";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "42501");
    }
    state.conn.close();
}

// The shop's own data of every kind, made by the server's superuser: a
// type and a domain with tables using them (one in `public`, one in a
// schema of the shop's), a schema holding only a sequence, one only a view,
// one only a materialized view; and a trigger of the shop's on its own
// table. The next list on the server's computer puts the program's code
// back: every object and row of the shop's is as it was, the listing names
// each, and the trigger and its function, which the program removes, are
// named as removed.
TEST_F(LogonTest, AStartKeepsEveryObjectAndRowOfTheShopsOwn)
{
    Db& o = file.db();
    o.run_sql("create type shop_mood as enum ('GLAD', 'CROSS')");
    o.run_sql("create domain shop_phone as text check (value ~ '^[0-9 +-]+$')");
    o.run_sql("create table side_notes (id integer, mood shop_mood, phone shop_phone, note text)");
    o.run_sql("insert into side_notes values (1, 'GLAD', '+91 98450 12345', 'D''SOUZA PAID 1,00,000'), "
              "(2, 'CROSS', '080 2222 3333', '-'), (3, 'GLAD', '1', 'O''NEIL: 12 CRORE')");
    o.run_sql("create schema extra");
    o.run_sql("create table extra.contacts (id integer, phone shop_phone, mood shop_mood)");
    o.run_sql("insert into extra.contacts values (1, '98450 12345', 'CROSS'), (2, '-', 'GLAD')");
    o.run_sql("create schema counters");
    o.run_sql("create sequence counters.next_card start 1001");
    o.run_sql("select nextval('counters.next_card')");
    o.run_sql("create schema looks");
    o.run_sql("create view looks.glad as select id, note from public.side_notes where mood = 'GLAD'");
    o.run_sql("create schema sums");
    o.run_sql("create materialized view sums.by_mood as select mood::text as mood, count(*) as notes "
              "from public.side_notes group by 1");
    o.run_sql("create function shop_stamp() returns trigger language plpgsql as "
              "'begin new.note := upper(new.note); return new; end'");
    o.run_sql("create trigger side_notes_stamp before insert on side_notes for each row execute function shop_stamp()");
    const auto shops = [&o]() -> std::string {
        try {
            return o
                .scalar(
                    "select concat_ws(E'\\n', "
                    " (select string_agg(format('%s.%s %s', a.attrelid::regclass, a.attname, "
                    "   format_type(a.atttypid, a.atttypmod)), ', ' order by a.attrelid::regclass::text, a.attnum) "
                    "  from pg_attribute a where a.attrelid in ('side_notes'::regclass, 'extra.contacts'::regclass) "
                    "  and a.attnum > 0 and not a.attisdropped), "
                    " (select string_agg(s::text, ' ' order by s.id) from side_notes s), "
                    " (select string_agg(c::text, ' ' order by c.id) from extra.contacts c), "
                    " (select last_value || ' ' || is_called from counters.next_card), "
                    " (select string_agg(g::text, ' ' order by g.id) from looks.glad g), "
                    " (select string_agg(m::text, ' ' order by m.mood) from sums.by_mood m), "
                    " (select string_agg(t.typname || ' ' || t.typtype::text || ' ' || "
                    "   coalesce(pg_get_constraintdef(k.oid), ''), ', ' order by t.typname) from pg_type t "
                    "   left join pg_constraint k on k.contypid = t.oid "
                    "   where t.typname in ('shop_mood', 'shop_phone')), "
                    " (select string_agg(n.nspname, ' ' order by n.nspname) from pg_namespace n "
                    "  where n.nspname in ('extra', 'counters', 'looks', 'sums')))")
                .toString()
                .toStdString();
        } catch (const DbError& e) {
            return "gone: " + e.message().toStdString();
        }
    };
    const std::string before = shops();
    ASSERT_EQ(before.find("gone"), std::string::npos) << before;
    const ServerAccess access = harness_access();
    const std::vector<DataFileRow> rows = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(shops(), before);
    EXPECT_EQ(rows[0].strays.join(", ").toStdString(),
              "side_notes, extra.contacts, counters.next_card (SEQUENCE), looks.glad (VIEW), shop_mood (TYPE), "
              "shop_phone (DOMAIN), sums.by_mood (MATERIALIZED VIEW)");
    EXPECT_EQ(rows[0].removed.join(", ").toStdString(),
              "function public.shop_stamp(), trigger side_notes_stamp on table public.side_notes");
    EXPECT_TRUE(rows[0].attention.isEmpty()) << rows[0].attention.toStdString();
    EXPECT_TRUE(listing_current(rows[0]));
    EXPECT_FALSE(o.scalar("select exists (select 1 from pg_trigger where tgname = 'side_notes_stamp')").toBool());
    EXPECT_EQ(stray_tables_text(rows[0]).toStdString(),
              "DATA FILE " + file.name().toUpper().toStdString() +
                  " HOLDS TABLES AND OTHER DATA THE PROGRAM DOES NOT KNOW: side_notes, extra.contacts, "
                  "counters.next_card (SEQUENCE), looks.glad (VIEW), shop_mood (TYPE), shop_phone (DOMAIN), "
                  "sums.by_mood (MATERIALIZED VIEW) (KEPT AS THEY ARE, LEFT OUT OF BACKUPS).");

    // The next list finds nothing to put back: the same names, nothing
    // more removed, the shop's as it was.
    const std::vector<DataFileRow> again = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].strays, rows[0].strays);
    EXPECT_EQ(again[0].removed, rows[0].removed);
    EXPECT_EQ(shops(), before);
}

// Extensions the server's superuser put into the data file, whose
// functions the program neither made nor may change: one of functions
// alone, and one whose type a table of the shop's uses. The next list on
// the server's computer puts the program's code back and leaves both whole,
// the shop's rows as they were; the log-on goes on.
TEST_F(LogonTest, AStartKeepsTheExtensionsOfTheServersSuperuserWhole)
{
    Db& o = file.db();
    o.run_sql("create extension pageinspect");
    o.run_sql("create extension citext");
    o.run_sql("create table side_names (id integer, name citext)");
    o.run_sql("insert into side_names values (1, 'Maria D''Souza'), (2, '-')");
    const auto extensions = [&o] {
        return o
            .scalar("select string_agg(x.extname || ' ' || (select count(*) from pg_depend d "
                    "  where d.refobjid = x.oid and d.deptype = 'e'), ', ' order by x.extname) "
                    "from pg_extension x where x.extname in ('pageinspect', 'citext')")
            .toString()
            .toStdString();
    };
    const std::string before = extensions();
    const ServerAccess access = harness_access();
    const std::vector<DataFileRow> rows = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].attention.isEmpty()) << rows[0].attention.toStdString();
    EXPECT_TRUE(rows[0].removed.isEmpty()) << rows[0].removed.join(", ").toStdString();
    EXPECT_TRUE(listing_current(rows[0]));
    EXPECT_EQ(extensions(), before);
    EXPECT_EQ(o.scalar("select string_agg(name::text, ' | ' order by id) from side_names where name = 'MARIA D''SOUZA' "
                       "or name = '-'")
                  .toString(),
              "Maria D'Souza | -");

    auto f = open_form();
    go(*f, clerk, "clerk pw");
    EXPECT_EQ(main_windows, 1);
    state.conn.close();
}

// What the program must remove, used by the shop's own data: a function
// of the shop's in `public` that a view of its own schema and a column's
// default read. The start stops before it drops anything and says what
// uses what; the function, the view and the default are as they were.
TEST_F(LogonTest, AStartStopsRatherThanDropTheShopsDataWithCode)
{
    Db& o = file.db();
    o.run_sql("create function shop_tax(amount numeric) returns numeric language sql immutable "
              "as 'select round(amount * 0.05, 2)'");
    o.run_sql("create schema looks");
    o.run_sql("create table looks.amounts (id integer, amount numeric default shop_tax(100000))");
    o.run_sql("insert into looks.amounts (id) values (1)");
    o.run_sql("create view looks.taxed as select id, public.shop_tax(amount) as tax from looks.amounts");
    const ServerAccess access = harness_access();
    const std::vector<DataFileRow> rows = list_data_files(access, {file.name()}, ListingOptions{});
    ASSERT_EQ(rows.size(), 1u);
    const std::string why = rows[0].attention.toStdString();
    EXPECT_NE(why.find("default value for column amount of table looks.amounts uses function public.shop_tax(numeric)"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("view looks.taxed uses function public.shop_tax(numeric)"), std::string::npos) << why;
    EXPECT_EQ(o.scalar("select string_agg(id || ' ' || tax, ',') from looks.taxed").toString(), "1 250.00");
    EXPECT_EQ(o.scalar("select pg_get_expr(d.adbin, d.adrelid) from pg_attrdef d "
                       "where d.adrelid = 'looks.amounts'::regclass")
                  .toString(),
              "shop_tax((100000)::numeric)");
}

// A start killed while its owner's session ran a statement (here one that
// sleeps, holding the tables a securing takes first): the server finishes
// that statement before it sees the program gone, holding what it locked. The next start, kept waiting by it, names it as the session
// of a program that ended, not as a program holding the data file.
TEST_F(LogonTest, AStartAfterAKilledOneNamesTheDeadProgramsSessionAsFinishing)
{
    DataFileServer server = harness_server();
    server.securing_wait_ms = 300;
    const ConnParams owner = server.owner(file.name());
    QProcess killed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", owner.password);
    killed.setProcessEnvironment(env);
    killed.start(pg_bin_dir() + "/psql",
                 {"-X", "-q", "-h", owner.host, "-p", QString::number(owner.port), "-U", owner.user, "-d",
                  owner.database, "-c",
                  "begin; lock table public.users, public.super in share row exclusive mode; select pg_sleep(120); "
                  "commit;"});
    ASSERT_TRUE(killed.waitForStarted());
    Db& o = file.db();
    const auto holder = [&o] {
        // This data file's lock: every test's data file has its tables
        // under the same numbers.
        return o.scalar("select l.pid from pg_locks l join pg_database d on d.oid = l.database "
                        "where d.datname = current_database() and l.relation = 'public.super'::regclass "
                        "and l.mode = 'ShareRowExclusiveLock' and l.granted and l.pid <> pg_backend_pid()")
            .toInt();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder() != 0; }, 30000));
    const int pid = holder();
    auto end_it = qScopeGuard([&] { o.scalar("select pg_terminate_backend(?)", {pid}); });
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished());
    try {
        secure_data_file(server, file.name());
        ADD_FAILURE() << "secured past the ended program's lock";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message().toStdString(),
                  "THE DATA FILE IS BUSY: THE SESSION OF A PROGRAM ON THE SERVER'S COMPUTER THAT ENDED (THE SERVER "
                  "IS FINISHING ITS LAST STATEMENT) HOLDS IT. TRY AGAIN IN A MOMENT.");
    }
    EXPECT_EQ(holder(), pid);
}

// A workstation of a version before the key sequences takes its row keys
// by raising the counters' row: it gets keys nobody was given, past those
// this version's workstations took.
TEST_F(LogonTest, AnOlderWorkstationTakesRowKeysNobodyWasGiven)
{
    Db& o = file.db();
    const qlonglong given = o.scalar("select max(k) from (select nextval('bills_code_seq') as k "
                                     "from generate_series(1, 3)) s").toLongLong();
    const qlonglong inv_given = o.scalar("select nextval('inventory_code_seq')").toLongLong();
    Db older = Db::open(o.params());
    older.run_sql("set tarvo.row_keys = ''");
    const qlonglong line_key =
        older.scalar("update sequences set bills_code = bills_code + 1 returning bills_code").toLongLong();
    EXPECT_GT(line_key, given);
    // A bill's lines: the run of four that ends at the figure.
    const qlonglong run_end =
        older.scalar("update sequences set bills_code = bills_code + 4 returning bills_code").toLongLong();
    EXPECT_GT(run_end - 3, line_key);
    const qlonglong stock_key =
        older.scalar("update sequences set inv_code = inv_code + 1 returning inv_code").toLongLong();
    EXPECT_GT(stock_key, inv_given);
    // This version's next keys come after the older one's.
    EXPECT_GT(o.scalar("select nextval('bills_code_seq')").toLongLong(), run_end);
    EXPECT_GT(o.scalar("select nextval('inventory_code_seq')").toLongLong(), stock_key);
}

// The log-on's cost in connections: the list opens the listing role's
// session alone; GO opens the user's and one more of the listing role's.
// A data file that carries this version's mark is not brought up (which
// would open the server's superuser's session and the owner's); one whose
// mark is an earlier version's is, at the log-on that meets it, and then no
// more.
TEST_F(LogonTest, GoOpensTheUsersSessionAndOneForTheList)
{
    int opened = Db::sessions_opened();
    const auto newly_opened = [&opened] {
        const int now = Db::sessions_opened();
        return now - std::exchange(opened, now);
    };
    auto f = open_form();
    EXPECT_EQ(newly_opened(), 1) << "the list";
    go(*f, clerk, "clerk pw");
    ASSERT_EQ(connected_as(), users.role(2));
    EXPECT_EQ(newly_opened(), 2) << "GO on a current data file";
    state.conn.close();

    // An earlier version's mark, met by GO after the list was shown.
    Db& o = file.db();
    f = open_form();
    o.run_sql("update tarvo_schema set code_digest = 'earlier'");
    o.scalar("select tarvo_write_listing(true)");
    newly_opened();
    go(*f, clerk, "clerk pw");
    ASSERT_EQ(connected_as(), users.role(2));
    EXPECT_GT(newly_opened(), 2) << "the data file was brought up";
    EXPECT_EQ(o.scalar("select code_digest from tarvo_schema").toString(), code_fingerprint());
    state.conn.close();

    f = open_form();
    EXPECT_EQ(newly_opened(), 1);
    go(*f, clerk, "clerk pw");
    EXPECT_EQ(newly_opened(), 2) << "brought up once";
    EXPECT_EQ(main_windows, 3);
}

// A structure step the data file has not taken is a mark of its own: the
// list brings it up as it does a file of other code.
TEST_F(LogonTest, AStructureStepNotTakenIsBroughtUpByTheList)
{
    Db& o = file.db();
    o.run_sql("update tarvo_schema set step = step - 1");
    o.scalar("select tarvo_write_listing(true)");
    auto f = open_form();
    EXPECT_EQ(o.scalar("select step from tarvo_schema").toInt(), latest_structure_step());
    go(*f, clerk, "clerk pw");
    EXPECT_EQ(main_windows, 1);
}

// The list of another workstation meets a data file whose listing is an
// older step's: bringing it up is the server's workstation's, so it tries
// nothing and logs no failure (none with an empty code); the file is left
// as it was.
TEST_F(LogonTest, AnotherWorkstationsListLeavesAStaleDataFileWithoutAFailureLogged)
{
    Db& o = file.db();
    o.run_sql("update tarvo_schema set step = step - 1");
    o.scalar("select tarvo_write_listing(true)");
    ServerAccess elsewhere = harness_access();
    elsewhere.owner_secret.clear();
    elsewhere.program_password = "not this workstation's";
    QTemporaryDir dir;
    const QString log = dir.filePath("tarvo.log");
    write_log_to(log);
    auto no_log = qScopeGuard([] { write_log_to({}); });
    const std::vector<DataFileRow> rows = list_data_files(elsewhere, {file.name()}, ListingOptions{});
    write_log_to({});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].step, latest_structure_step() - 1);
    QFile f(log);
    const QString logged = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    EXPECT_FALSE(logged.contains("passed over")) << logged.toStdString();
}

TEST_F(LogonTest, ConnectedUserIsNotListedAndStaleListGetsSecondLoginDenied)
{
    auto f = open_form();
    ASSERT_TRUE(listed(*f).contains(clerk.toUpper()));

    // The clerk logs on at another workstation meanwhile.
    Db elsewhere = Db::open(harness_access().as_user(file.name(), users.role(2), "clerk pw"));
    msg.expect("SECOND LOGIN IS DENIED.");
    go(*f, clerk, "clerk pw");
    EXPECT_EQ(msg.shown().back().title, "");
    EXPECT_EQ(connected_as(), "") << "the refused log-on holds no connection";
    EXPECT_EQ(main_windows, 0);

    auto again = open_form();
    EXPECT_EQ(listed(*again), QStringList{boss.toUpper()});
}

TEST_F(LogonTest, NobodyChosenIsAnInvalidUserName)
{
    auto f = open_form();
    f->List1->setCurrentRow(0);
    f->txtPassword->setFocus();
    QTest::keyClick(f->txtPassword, Qt::Key_Up);  // above the first name: nobody
    EXPECT_EQ(f->List1->currentRow(), -1);
    QTest::keyClicks(f->txtPassword, "bosspw");
    msg.expect("INVALID USER NAME");
    QTest::keyClick(f->txtPassword, Qt::Key_Return);
    EXPECT_EQ(main_windows, 0);

    QTest::keyClick(f->txtPassword, Qt::Key_Down);
    QTest::keyClick(f->txtPassword, Qt::Key_Down);
    QTest::keyClick(f->txtPassword, Qt::Key_Down);  // the last name stays chosen
    EXPECT_EQ(f->List1->currentRow(), 1);
}

// A key meant for the window before (Alt+L, "&List Datafiles") pressed as
// the log-on comes up is never part of the password; AltGr (Ctrl+Alt)
// still types its character, and so do plain keys.
TEST_F(LogonTest, AnAltKeyIsNeverTypedIntoThePassword)
{
    auto f = open_form();
    f->txtPassword->setFocus();
    ASSERT_TRUE(tarvo::test::has_focus(f->txtPassword));
    QTest::keyClick(f->txtPassword, Qt::Key_L, Qt::AltModifier);
    QTest::keyClick(f->txtPassword, Qt::Key_P, Qt::MetaModifier);
    EXPECT_EQ(f->txtPassword->text(), "");
    QTest::keyClicks(f->txtPassword, "boss");
    QTest::keyClick(f->txtPassword, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(f->txtPassword->text(), "boss@");
}

TEST_F(LogonTest, LogOnLoadsTheWorkOfTheYear)
{
    TestDataFile previous;
    DataFileInfo info;
    info.co_name = "Kalmir Medicals";
    info.dt1 = QDate(1990, 4, 1);
    info.dt2 = QDate(1991, 3, 31);
    as_program_data_file(previous.db(), info);
    file.db().run_sql("update cust_options set kle_gkk = 1, max_items = 12, back_int = 30");
    file.db().run_sql("insert into random_tbl (code, name) values (4, 'RAMU'), (9, 'SOMU')");

    auto f = open_form();
    go(*f, clerk, "clerk pw");
    ASSERT_EQ(main_windows, 1);
    EXPECT_EQ(state.company_name, "Kalmir Medicals");
    EXPECT_EQ(state.datafile, file.name());
    EXPECT_EQ(state.fin_yr_start, QDate(1991, 4, 1));
    EXPECT_EQ(state.fin_yr_end, QDate(1992, 3, 31));
    EXPECT_EQ(state.vat_scheme, 1);
    EXPECT_EQ(state.cur_user_id, 2);
    EXPECT_EQ(state.user_name, clerk);
    EXPECT_DOUBLE_EQ(state.user_discount, 5);
    EXPECT_EQ(state.super_name, boss);
    // The clerk's session reads no verifier: the supervisor password is
    // tried on the server when asked for.
    EXPECT_TRUE(state.unlock_password.isEmpty());
    EXPECT_TRUE(password_matches(state.user_password, "clerk pw"));
    EXPECT_EQ(state.rpt_logon.data_source, file.name());
    EXPECT_EQ(state.rand_min_code, 4);
    EXPECT_EQ(state.rand_max_code, 9);
    EXPECT_EQ(state.opt_max_items, 12);
    EXPECT_DOUBLE_EQ(state.opt_back_int, 30);
    EXPECT_EQ(state.def_bill_date, QDate::currentDate()) << "no sale bill yet";
    EXPECT_EQ(state.prev_datafile, previous.name());
}

TEST_F(LogonTest, DataFileOfAnotherProgramEndsTheRun)
{
    file.db().run_sql("update super set package1 = 5");
    msg.expect("NOT A RETAIL DATABASE");
    auto f = open_form();
    EXPECT_FALSE(f->loaded());
    EXPECT_EQ(ended, 1);
}

TEST_F(LogonTest, RestoredUsersWithoutRolesGetThemAtGo)
{
    // As after a restore on a new server: the row is there, the role is not.
    const QString newcomer = users.name("newcomer");
    file.db().run_sql("insert into users (userid, user1, password) values (3, ?, '')", {newcomer});
    file.db().run_sql("insert into user_verifiers (userid, verifier) values (3, ?)", {make_verifier("np")});
    auto f = open_form();
    go(*f, newcomer, "np");
    EXPECT_EQ(connected_as(), users.role(3));
}

// A dump the program started (the backup after the user left, still being
// written) is no log-on of the user.
TEST_F(LogonTest, TheProgramsOwnDumpIsNoSecondLogin)
{
    Db dump = Db::open(harness_access().as_user(file.name(), users.role(2), "clerk pw"));
    dump.run_sql("set application_name = 'pg_dump'");
    auto f = open_form();
    EXPECT_TRUE(listed(*f).contains(clerk.toUpper()));
    go(*f, clerk, "clerk pw");
    EXPECT_EQ(main_windows, 1);
    EXPECT_EQ(connected_as(), users.role(2));
}

// A data file made from the blank data file: its super user has no
// password until he gives one at his first log-on.
TEST_F(LogonTest, ASuperUserWithoutAPasswordSetsOneAtHisFirstLogOn)
{
    file.db().run_sql("delete from user_verifiers where userid = 1");
    sync_user_roles(file.db());
    auto f = open_form();
    go(*f, boss, "  First Pass ");
    ASSERT_EQ(main_windows, 1);
    EXPECT_EQ(connected_as(), users.role(1));
    EXPECT_TRUE(password_matches(state.unlock_password, "first pass"))
        << "kept in lower case, as every password";
    state.conn.close();

    // Set once: the next log-on needs it.
    f = open_form();
    msg.expect("INVALID PASSWORD");
    go(*f, boss, "another");
    f = open_form();
    go(*f, boss, "first pass");
    EXPECT_EQ(main_windows, 2);
}

namespace {

// Another workstation's connection that reads `bills` in an open
// transaction, as a dump does for minutes. Should a log-on queue behind it
// for long, it is cut off, so that the test ends either way.
class HeldTable {
public:
    explicit HeldTable(const TestDataFile& file) : db_(file.open_another())
    {
        db_.begin();
        db_.scalar("select 1 from bills limit 1");
        const ConnParams p = server_params();
        const int pid = db_.backend_pid();
        watchdog_ = std::thread([this, p, pid] {
            std::unique_lock<std::mutex> lock(m_);
            if (!released_cv_.wait_for(lock, std::chrono::seconds(15), [this] { return released_; }))
                Db::open(p).scalar("select pg_terminate_backend(?)", {pid});
        });
    }
    ~HeldTable() { release(); }
    // The holder's next statement runs at once (nothing queued before it
    // was cut off), and the transaction ends.
    bool still_working()
    {
        try {
            db_.scalar("select count(*) from bills");
            db_.rollback();
            return true;
        } catch (const DbError&) {
            return false;
        }
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            released_ = true;
        }
        released_cv_.notify_all();
        if (watchdog_.joinable())
            watchdog_.join();
        db_.rollback();
    }

private:
    Db db_;
    std::mutex m_;
    std::condition_variable released_cv_;
    bool released_ = false;
    std::thread watchdog_;
};

}  // namespace

// The upgrade at every log-on looks in the catalog first: a table another
// workstation holds is never waited for when nothing needs changing, and
// when a change is needed the log-on says the network is busy at once.
TEST_F(LogonTest, LogOnNeverQueuesForATableInUse)
{
    {
        // No box and a main window: the upgrade neither waited out its lock
        // timeout nor said "NETWORK BUSY".
        HeldTable held(file);
        auto f = open_form();
        go(*f, clerk, "clerk pw");
        EXPECT_EQ(main_windows, 1);
        EXPECT_TRUE(msg.shown().empty());
        EXPECT_TRUE(held.still_working()) << "the log-on waited for the table until the holder was cut off";
    }
    state.conn.close();

    // A data file made before `bills.transfer`: the log-on of a user, who
    // changes no table, goes on at once; the column comes when the program
    // makes the file its own (at the server's start).
    file.db().run_sql("alter table bills drop column transfer");
    file.db().run_sql("update tarvo_schema set step = 0");  // as a data file made before the steps
    const auto has_transfer = [&] {
        return file.db()
            .scalar("select 1 from information_schema.columns where table_name = 'bills' "
                    "and column_name = 'transfer'")
            .isValid();
    };
    {
        HeldTable held(file);
        auto f = open_form();
        go(*f, clerk, "clerk pw");
        EXPECT_TRUE(msg.shown().empty());
        EXPECT_EQ(main_windows, 2);
        EXPECT_TRUE(held.still_working());
    }
    state.conn.close();
    EXPECT_FALSE(has_transfer());
    make_data_file_own(harness_access(), file.name());
    EXPECT_TRUE(has_transfer());
}
