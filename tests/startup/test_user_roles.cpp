// The users' server roles: verifiers both ways, roles of one data file
// alone, the adoption of a data file made before them, and what the
// functions that make roles refuse.
#include "startup/datafile_list.h"
#include "startup/user_roles.h"
#include "startup_fixture.h"

#include <QCoreApplication>
#include <QSet>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class UserRolesTest : public DataFileTest {
protected:
    TestUsers users{file.db(), file.name()};

    bool can_log_on(const QString& datafile, const QString& role, const QString& password)
    {
        try {
            Db db = Db::open(harness_access().as_user(datafile, role, password));
            return db.scalar("select current_user").toString() == role;
        } catch (const DbError&) {
            return false;
        }
    }
    bool can_log_on(int userid, const QString& password)
    {
        return can_log_on(file.name(), users.role(userid), password);
    }
};

}  // namespace

TEST(PasswordMatches, ComparesVerifiersAndClearTexts)
{
    const QString v = make_verifier("kit kat");
    EXPECT_TRUE(is_verifier(v));
    EXPECT_NE(make_verifier("kit kat"), v) << "every verifier has a salt of its own";
    struct Case {
        QString stored;
        QString typed;
        bool match;
    } cases[] = {
        {v, "kit kat", true},
        {v, "kit kat ", false},
        {v, "Kit kat", false},
        {v, "", false},
        {"plain", "plain", true},  // a password a data file kept in the clear
        {"plain", "plain ", false},
        {"", "", false},
        {QString(), "x", false},
        {"SCRAM-SHA-256$4096:broken", "SCRAM-SHA-256$4096:broken", true},  // not a verifier: a clear text
    };
    for (const Case& c : cases)
        EXPECT_EQ(password_matches(c.stored, c.typed), c.match)
            << c.stored.toStdString() << " / '" << c.typed.toStdString() << "'";
}

TEST(UserNames, AcceptableNamesArePlainIdentifiers)
{
    for (const char* good : {"ravi", "  MixedCase  ", "clerk_2"})
        EXPECT_TRUE(acceptable_user_name(good)) << good;
    for (const char* bad : {"x\"; drop role postgres; --", "two words", "", "9lives", "o`brien"})
        EXPECT_FALSE(acceptable_user_name(bad)) << bad;
}

TEST_F(UserRolesTest, ServerAcceptsOurVerifierAndWeAcceptTheServers)
{
    secure_data_file(harness_server(), db().params().database);
    struct Case {
        int userid;
        const char* short_name;
        QString password;
    } cases[] = {{10, "ascii", "open sesame"}, {11, "accents", QString::fromUtf8("pässwörd")}};
    for (const Case& c : cases) {
        users.add(c.userid, c.short_name, c.password);
        const QString role = users.role(c.userid);
        EXPECT_TRUE(can_log_on(c.userid, c.password)) << c.short_name;
        EXPECT_FALSE(can_log_on(c.userid, c.password + "x")) << c.short_name;
        // The server keeps the verifier as given, not a hash of its text.
        const QString kept =
            db().scalar("select rolpassword from pg_authid where rolname = ?", {role}).toString();
        EXPECT_EQ(kept, db().scalar("select verifier from user_verifiers where userid = ?", {c.userid}).toString());

        // A verifier the server made itself from the clear password.
        db().scalar("select set_config('tarvo_test.pw', ?, false), set_config('tarvo_test.role', ?, false)",
                    {c.password, role});
        db().run_sql(
            "DO $$BEGIN EXECUTE format('ALTER ROLE %I PASSWORD %L', current_setting('tarvo_test.role'), "
            "current_setting('tarvo_test.pw')); END$$");
        const QString servers =
            db().scalar("select rolpassword from pg_authid where rolname = ?", {role}).toString();
        ASSERT_TRUE(is_verifier(servers));
        EXPECT_NE(servers, kept);
        EXPECT_TRUE(password_matches(servers, c.password)) << c.short_name;
        EXPECT_FALSE(password_matches(servers, c.password.toUpper())) << c.short_name;
    }
}

// The same user name in two data files is two users: each logs on to his
// own data file with his own password, and to no other.
TEST_F(UserRolesTest, EachDataFilesUsersAreItsOwn)
{
    TestDataFile other;
    TestUsers other_users(other.db(), other.name());
    for (Db* d : {&db(), &other.db()}) secure_data_file(harness_server(), (*d).params().database);
    users.add(2, "clerk", "first pw");
    other_users.add(2, "clerk", "second pw");
    // Named alike in both: the names the screens show.
    db().run_sql("update users set user1 = 'clerk' where userid = 2");
    other.db().run_sql("update users set user1 = 'clerk' where userid = 2");

    const QString mine = users.role(2);
    const QString theirs = other_users.role(2);
    EXPECT_EQ(mine, "user2@" + file.name());
    EXPECT_NE(mine, theirs);
    EXPECT_TRUE(can_log_on(file.name(), mine, "first pw"));
    EXPECT_FALSE(can_log_on(file.name(), mine, "second pw"));
    EXPECT_TRUE(can_log_on(other.name(), theirs, "second pw"));
    EXPECT_FALSE(can_log_on(other.name(), theirs, "first pw"));

    // Neither connects to the other's data file.
    try {
        Db::open(harness_access().as_user(other.name(), mine, "first pw"));
        FAIL() << "a user of one data file connected to another";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.sqlstate() == "42501" || e.message().contains("permission denied for database"))
            << e.what();
    }

    // Rights through the data file's group alone: no special right of the
    // server, the owner role owns every table, and nobody else connects.
    const auto rights = db().rows(
        "select rolsuper, rolcreatedb, rolcreaterole, rolcanlogin, pg_has_role(oid, ?::name, 'MEMBER') as "
        "member, "
        "(select count(*) from pg_auth_members m where m.member = r.oid) as groups from pg_roles r where "
        "rolname = ?",
        {data_file_group_role(db()), mine});
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_FALSE(rights[0].value("rolsuper").toBool());
    EXPECT_FALSE(rights[0].value("rolcreatedb").toBool());
    EXPECT_FALSE(rights[0].value("rolcreaterole").toBool());
    EXPECT_TRUE(rights[0].value("rolcanlogin").toBool());
    EXPECT_TRUE(rights[0].value("member").toBool());
    EXPECT_EQ(rights[0].value("groups").toInt(), 1);
    EXPECT_EQ(db().scalar("select count(*) from pg_class where relnamespace = 'public'::regnamespace "
                          "and relkind in ('r', 'v', 'S') and pg_get_userbyid(relowner) <> ?",
                          {data_file_role_name("owner", file.name())})
                  .toInt(),
              0);
    EXPECT_FALSE(
        db().scalar("select has_database_privilege('public', current_database(), 'CONNECT')").toBool());

    // A second adoption finds everything in place and changes no password.
    EXPECT_EQ(secure_data_file(harness_server(), db().params().database), 0);
    EXPECT_TRUE(can_log_on(file.name(), mine, "first pw"));
}

// A data file made before its users had roles of their own: shared roles
// named as the users, tables of a server-wide group, open to everybody,
// and a password still in the clear. The listing (or the log-on) gives it
// roles from what its rows keep; nobody retypes a password.
TEST_F(UserRolesTest, ADataFileMadeBeforeItsRolesIsAdoptedWithTheVerifiersItKeeps)
{
    const QString old_group = "tarvo_users_" + file.name();
    const QString old_role = users.name("old");
    const QString verifier = make_verifier("kept pw");
    db().run_sql(
        "insert into users (userid, user1, password) values (2, ?, ?), (3, ?, 'clear pw'), (4, ?, null)",
        {old_role, verifier, users.name("clear"), users.name("none")});
    db().scalar(
        "select set_config('tarvo_test.g', ?, false), set_config('tarvo_test.r', ?, false), "
        "set_config('tarvo_test.v', ?, false)",
        {old_group, old_role, verifier});
    db().run_sql(
        "DO $$BEGIN EXECUTE format('CREATE ROLE %I NOLOGIN', current_setting('tarvo_test.g')); "
        "EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE %I', current_setting('tarvo_test.r'), "
        "current_setting('tarvo_test.v'), current_setting('tarvo_test.g')); "
        "EXECUTE format('ALTER TABLE bills OWNER TO %I', current_setting('tarvo_test.g')); "
        "EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), "
        "current_setting('tarvo_test.g')); "
        "END$$");
    db().run_sql("drop function tarvo_sync_users(), tarvo_user_role(integer), tarvo_group_role(), "
                 "tarvo_role_name(text)");
    db().run_sql("drop table user_verifiers, tarvo_schema");

    // The program's start on the server's workstation makes it its own.
    make_data_file_own(harness_access(), file.name());
    EXPECT_EQ(list_data_files(harness_access(), {file.name()}, ListingOptions{false}).size(), 1u);
    EXPECT_TRUE(can_log_on(2, "kept pw"));
    EXPECT_TRUE(can_log_on(3, "clear pw"));
    EXPECT_FALSE(role_exists(db(), users.role(4)));
    const QString stored = db().scalar("select verifier from user_verifiers where userid = 3").toString();
    EXPECT_TRUE(is_verifier(stored));
    EXPECT_TRUE(password_matches(stored, "clear pw"));
    EXPECT_EQ(db().scalar("select count(*) from users where password <> ''").toInt(), 0);
    EXPECT_EQ(db().scalar("select pg_get_userbyid(relowner)::text from pg_class where relname = 'bills'")
                  .toString(),
              data_file_role_name("owner", file.name()));
    // The shared role of before no longer connects.
    EXPECT_FALSE(can_log_on(file.name(), old_role, "kept pw"));

    Db admin = Db::open(server_params());
    admin.run_sql("drop role " + quote_identifier(old_role));
    admin.run_sql("drop owned by " + quote_identifier(old_group));
    admin.run_sql("drop role " + quote_identifier(old_group));
}

// Role names fit the server's 63 bytes whatever the data file's name, and
// stay apart for two names that differ only at their ends.
TEST(RoleNames, LongDataFileNamesKeepTheirRolesApart)
{
    Db admin = Db::open(server_params());
    const QString base = QString("t_long_%1_").arg(QCoreApplication::applicationPid());
    const QStringList names{base + QString(63 - base.size(), 'a'),
                            base + QString(62 - base.size(), 'a') + "b", base + "short"};
    QStringList roles;
    for (const QString& name : names) {
        admin.run_sql("create database " + quote_identifier(name));
        {
            Db db = Db::open(server_params(name));
            apply_schema(db);
            const QString user = user_role_of(db, 123456789);
            const QString group = data_file_group_role(db);
            EXPECT_LE(user.toUtf8().size(), 63) << user.toStdString();
            EXPECT_LE(group.toUtf8().size(), 63) << group.toStdString();
            EXPECT_NO_THROW(quote_data_file_role(user)) << user.toStdString();
            EXPECT_NO_THROW(quote_data_file_role(group)) << group.toStdString();
            EXPECT_EQ(user, data_file_role_name("user123456789", name));
            EXPECT_EQ(group, data_file_role_name("users", name));
            roles << user << group;
        }
        admin.run_sql("drop database " + quote_identifier(name));
    }
    EXPECT_EQ(roles.last(), "users@" + names.last());
    EXPECT_EQ(QSet<QString>(roles.begin(), roles.end()).size(), roles.size());
    for (const char* bad : {"admin", "users@x\"; drop", "user1@Shop", "kalmir@x"})
        EXPECT_THROW(quote_data_file_role(bad), DbError) << bad;
}

// The function that makes roles makes them from the data file's own rows
// alone and gives only verifiers as passwords; a super user without a
// password (a data file of an earlier version nobody logged on to) gets
// one on the server's workstation, once.
TEST_F(UserRolesTest, RoleFunctionsTakeNothingButTheProgramsOwnRows)
{
    secure_data_file(harness_server(), db().params().database);
    db().run_sql("insert into users (userid, user1, password) values (5, 'clear', '')");
    db().run_sql("insert into user_verifiers (userid, verifier) values (5, 'not a verifier')");
    EXPECT_EQ(sync_user_roles(db()), 0);
    EXPECT_FALSE(role_exists(db(), users.role(5)));

    db().run_sql("delete from user_verifiers where userid = 1");
    EXPECT_FALSE(claim_super_user(harness_access(), file.name(), "plain text"));
    EXPECT_TRUE(claim_super_user(harness_access(), file.name(), make_verifier("boss pw")));
    EXPECT_TRUE(can_log_on(1, "boss pw"));
    EXPECT_FALSE(claim_super_user(harness_access(), file.name(), make_verifier("other")));
    EXPECT_TRUE(can_log_on(1, "boss pw"));
    // Not on another workstation: the owner's log-on is not to be had there.
    db().run_sql("delete from user_verifiers where userid = 1");
    ServerAccess elsewhere = harness_access();
    elsewhere.owner_secret = "not this server's";
    EXPECT_FALSE(claim_super_user(elsewhere, file.name(), make_verifier("other")));
}

TEST_F(UserRolesTest, TheListingRoleListsAndDoesNothingElse)
{
    secure_data_file(harness_server(), db().params().database);
    users.add(2, "clerk", "clerk pw");
    const QString role = "SYSTEM_" + file.name().right(12);
    Db admin = Db::open(server_params());
    // The role as it was made before it was stripped: a superuser, with more,
    // and a password other than the settings'.
    db().scalar("select set_config('tarvo_test.r', ?, false)", {role});
    db().run_sql(
        "DO $$BEGIN EXECUTE format('CREATE ROLE %I LOGIN SUPERUSER CREATEROLE PASSWORD ''set by hand''', "
        "current_setting('tarvo_test.r')); "
        "EXECUTE format('GRANT pg_execute_server_program, pg_read_server_files TO %I', "
        "current_setting('tarvo_test.r')); END$$");
    prepare_listing_role(admin, role, "lister pw");  // the settings' password

    const auto r = admin.rows(
        "select rolsuper, rolcreatedb, rolcreaterole, rolcanlogin, "
        "(select string_agg(g.rolname, ',' order by g.rolname) from pg_auth_members m "
        "  join pg_roles g on g.oid = m.roleid where m.member = r.oid) as groups from pg_roles r where "
        "rolname = ?",
        {role});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].value("rolsuper").toBool());
    EXPECT_FALSE(r[0].value("rolcreatedb").toBool());
    EXPECT_FALSE(r[0].value("rolcreaterole").toBool());
    EXPECT_TRUE(r[0].value("rolcanlogin").toBool());
    EXPECT_EQ(r[0].value("groups").toString(), "tarvo_listing");

    // It connects to no data file; what the list shows it reads in the
    // maintenance database.
    EXPECT_THROW(Db::open(harness_access().as_user(file.name(), role, "lister pw")), DbError);
    {
        ServerAccess as_lister = harness_access();
        as_lister.admin_role = role;
        as_lister.admin_password = "lister pw";
        const auto rows = list_data_files(as_lister, {file.name()}, ListingOptions{false});
        ASSERT_EQ(rows.size(), 1u);
        bool clerk_listed = false;
        for (const DataFileUser& u : rows[0].users) clerk_listed |= u.userid == 2 && u.name == users.name("clerk");
        EXPECT_TRUE(clerk_listed);
        Db lister = Db::open(as_lister.as_admin("postgres"));
        for (const char* refused : {"select pg_read_file('postgresql.conf')", "create role x",
                                    "create database t_made_by_the_lister template template0"}) {
            try {
                lister.run_sql(refused);
                ADD_FAILURE() << "the listing role ran: " << refused;
            } catch (const DbError& e) {
                EXPECT_EQ(e.sqlstate(), "42501") << refused << ": " << e.message().toStdString();
            }
        }
    }
    admin.run_sql("drop owned by " + QString("\"%1\"").arg(role));
    admin.run_sql("drop role " + QString("\"%1\"").arg(role));
}
