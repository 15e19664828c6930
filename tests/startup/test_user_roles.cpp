#include "startup/user_roles.h"
#include "startup_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class UserRolesTest : public DataFileTest {
protected:
    TestUsers users{file.db(), file.name()};

    bool can_log_on(const QString& user1, const QString& password)
    {
        try {
            Db db = Db::open(harness_access().as_user(file.name(), role_name_of(user1), password));
            return db.scalar("select current_user").toString() == role_name_of(user1);
        } catch (const DbError&) {
            return false;
        }
    }
};

}  // namespace

TEST(PasswordMatches, ComparesVerifiersAndOlderClearTexts)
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
        {"plain", "plain", true},  // a data file of an older release
        {"plain", "plain ", false},
        {"", "", false},
        {QString(), "x", false},
        {"SCRAM-SHA-256$4096:broken", "SCRAM-SHA-256$4096:broken", true},  // not a verifier: a clear text
    };
    for (const Case& c : cases)
        EXPECT_EQ(password_matches(c.stored, c.typed), c.match)
            << c.stored.toStdString() << " / '" << c.typed.toStdString() << "'";
}

TEST_F(UserRolesTest, ServerAcceptsOurVerifierAndWeAcceptTheServers)
{
    struct Case {
        const char* short_name;
        QString password;
    } cases[] = {{"ascii", "open sesame"}, {"accents", QString::fromUtf8("pässwörd")}};
    for (const Case& c : cases) {
        const QString user1 = users.add(10 + int(&c - cases), c.short_name, c.password);
        EXPECT_TRUE(can_log_on(user1, c.password)) << c.short_name;
        EXPECT_FALSE(can_log_on(user1, c.password + "x")) << c.short_name;
        // The server keeps the verifier as given, not a hash of its text.
        const QString kept =
            db().scalar("select rolpassword from pg_authid where rolname = ?", {role_name_of(user1)})
                .toString();
        EXPECT_EQ(kept, db().scalar("select password from users where user1 = ?", {user1}).toString());

        // A verifier the server made itself from the clear password.
        db().scalar("select set_config('tarvo_test.pw', ?, false)", {c.password});
        db().run_sql("DO $$BEGIN EXECUTE format('ALTER ROLE %I PASSWORD %L', '" + role_name_of(user1) +
                     "', current_setting('tarvo_test.pw')); END$$");
        const QString servers =
            db().scalar("select rolpassword from pg_authid where rolname = ?", {role_name_of(user1)})
                .toString();
        ASSERT_TRUE(is_verifier(servers));
        EXPECT_NE(servers, kept);
        EXPECT_TRUE(password_matches(servers, c.password)) << c.short_name;
        EXPECT_FALSE(password_matches(servers, c.password.toUpper())) << c.short_name;
    }
}

TEST_F(UserRolesTest, UsersRolesAreMadeWithTheirOwnPasswordsAndNoSpecialRights)
{
    const QString legacy = users.name("legacy");
    const QString hashed = users.name("hashed");
    const QString nopass = users.name("nopass");
    for (const QString& n : {legacy, hashed, nopass}) users.track(n);
    db().run_sql(
        "insert into users (userid, user1, password) values (2, ?, 'old pw'), (3, ?, ?), (4, ?, null), "
        "(5, 'two words', 'x')",
        {legacy, hashed, make_verifier("new pw"), nopass});

    EXPECT_EQ(give_users_roles(db()), 2);

    // The clear password of an older release is kept only as its verifier.
    const QString stored = db().scalar("select password from users where userid = 2").toString();
    EXPECT_TRUE(is_verifier(stored));
    EXPECT_TRUE(password_matches(stored, "old pw"));
    EXPECT_TRUE(can_log_on(legacy, "old pw"));
    EXPECT_TRUE(can_log_on(hashed, "new pw"));
    EXPECT_FALSE(role_exists(db(), nopass));
    EXPECT_FALSE(role_exists(db(), "two words"));

    const auto rights = db().rows(
        "select rolname, rolsuper, rolcreatedb, rolcreaterole, rolcanlogin, "
        "pg_has_role(rolname, ?, 'member') as member from pg_roles where rolname in (?, ?) order by rolname",
        {data_file_group_role(), legacy, hashed});
    ASSERT_EQ(rights.size(), 2u);
    for (const QVariantMap& r : rights) {
        EXPECT_FALSE(r.value("rolsuper").toBool());
        EXPECT_FALSE(r.value("rolcreatedb").toBool());
        EXPECT_FALSE(r.value("rolcreaterole").toBool());
        EXPECT_TRUE(r.value("rolcanlogin").toBool());
        EXPECT_TRUE(r.value("member").toBool());
    }

    // A second listing finds the roles in place and changes no password.
    EXPECT_EQ(give_users_roles(db()), 0);
    EXPECT_TRUE(can_log_on(hashed, "new pw"));
}

TEST_F(UserRolesTest, UnacceptableNamesNeverReachTheServer)
{
    for (const QString& bad : {QString("x\"; drop role postgres; --"), QString("two words"), QString("")}) {
        EXPECT_TRUE(role_name_of(bad).isEmpty());
        EXPECT_THROW(create_login_role(db(), bad, make_verifier("pw")), DbError);
    }
    EXPECT_EQ(role_name_of("  MixedCase  "), "mixedcase");
    EXPECT_THROW(create_login_role(db(), users.name("plain"), "not a verifier"), DbError);
    EXPECT_FALSE(role_exists(db(), users.name("plain")));
}
