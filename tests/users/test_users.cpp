// Program users and their server roles: add, change, delete, and the
// refusals of each.
#include "users_fixture.h"

using namespace tarvo;
using namespace tarvo::users;
using namespace tarvo::test;

namespace {

// Tests the user functions beneath the screens against a live database server, where a user is a
// row, a password verifier and a server role that must stay in step. Changes are made through a
// session opened for the purpose, then judged from outside: by reading the tables over the
// fixture's connection and by trying to log on. Refusals come back as values carrying the text,
// title, style and box to return to, so no message box is involved. Tests that need an existing
// user add one first and pass its number on to the change or the deletion.
class UserLogic : public UsersTest {
protected:
    int add(const QString& name, const QString& password)
    {
        Db a = session();
        const UserChange c = add_user(a, name, password);
        // A non-fatal check is used because a fatal one cannot stand in a function that returns a
        // value. The refusal's text is printed if there is one.
        EXPECT_TRUE(c.ok) << (c.refusal ? c.refusal->text.toStdString() : "");
        return c.userid;
    }

    QString stored_name(int userid)
    {
        return column("select user1 from users where userid = ?", {userid}).toString();
    }
};

}  // namespace

TEST_F(UserLogic, AddedUserIsALowerCaseRowAndAPlainRoleThatLogsOnWithThePassword)
{
    const QString name = uname("Ravi");
    // Blanks and capitals are put round both values on purpose. The name is stored trimmed and
    // lowered, and the password becomes "open sesame". The server itself compares exactly, so
    // "Open Sesame" must fail below: the lowering is done when storing, not by the server at
    // log-on.
    const int id = add("  " + name + " ", " Open Sesame ");
    EXPECT_EQ(id, 2);  // the super user is 1
    EXPECT_EQ(stored_name(id), name.toLower());

    // The row keeps a verifier, never the password itself.
    const QString stored = column("select verifier from user_verifiers where userid = ?", {id}).toString();
    EXPECT_TRUE(is_verifier(stored));
    EXPECT_FALSE(stored.contains("sesame"));
    EXPECT_TRUE(password_matches(stored, "open sesame"));

    EXPECT_TRUE(can_log_on(name, "open sesame"));
    EXPECT_FALSE(can_log_on(name, "Open Sesame"));
    // The role is looked up through role_of because it does not bear the user's plain name. It
    // must have no right to make roles or databases, let alone be a superuser.
    const auto rights = db().rows(
        "select rolsuper, rolcreaterole, rolcreatedb from pg_roles where rolname = ?", {role_of(name)});
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_FALSE(rights[0].value("rolsuper").toBool());
    EXPECT_FALSE(rights[0].value("rolcreaterole").toBool());
    EXPECT_FALSE(rights[0].value("rolcreatedb").toBool());

    // The same name in capitals is a duplicate, before the question and in the transaction.
    const auto r = check_new_user(db(), name.toUpper(), "x", "x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "DUPLICATE USER NAME.");
    EXPECT_EQ(r->title, "TARVO : DUPLICATE DATA");
    Db a = session();
    const UserChange again = add_user(a, name.toUpper(), "x");
    ASSERT_FALSE(again.ok);
    EXPECT_EQ(again.refusal->text, "DUPLICATE USER NAME.");
    EXPECT_EQ(column("select count(*) from users").toInt(), 2);
}

TEST_F(UserLogic, AddIsRefusedForEmptyFieldsAndAnUnconfirmedPassword)
{
    // Each row has one fault, and the field names the box it belongs to. Two blank passwords agree
    // with each other but are still refused as empty, before the confirmation matters; an empty
    // confirmation counts as one that differs.
    struct Case {
        QString name, password, confirm;
        QString text, title, field;
    } cases[] = {
        {"  ", "pw", "pw", "INVALID USER NAME.", "TARVO : INVALID DATA.", field::name},
        {"anna", "  ", "  ", "NULL PASSWORD IS NOT ALLOWED.", "TARVO : INVALID DATA.", field::password},
        {"anna", "pw", "pw2", "CONFIRM YOUR NEW PASSWORD AGAIN.", "TARVO : REGRET", field::confirm},
        {"anna", "pw", "", "CONFIRM YOUR NEW PASSWORD AGAIN.", "TARVO : REGRET", field::confirm},
    };
    for (const Case& c : cases) {
        const auto r = check_new_user(db(), c.name, c.password, c.confirm);
        ASSERT_TRUE(r) << c.text.toStdString();
        EXPECT_EQ(r->text, c.text);
        EXPECT_EQ(r->title, c.title);
        EXPECT_EQ(r->field, c.field);
        EXPECT_EQ(r->style, mb_information);
    }
    // Blanks around and letter case do not count: both are stored trimmed in lower case.
    EXPECT_FALSE(check_new_user(db(), "anna", " Pw ", "pw"));
}

TEST_F(UserLogic, ANameThatIsNoPlainIdentifierIsNotAcceptedButAServerRoleOfThatNameIsNoHindrance)
{
    // A blank inside, a back-quote and a leading digit each spoil the name as an identifier. These
    // refusals set failed, which a wrong old password does not.
    for (const QString& name : {QString("two words"), QString("o`brien"), QString("9lives")}) {
        Db a = session();
        const UserChange c = add_user(a, name, "pw");
        ASSERT_FALSE(c.ok) << name.toStdString();
        EXPECT_TRUE(c.failed);
        EXPECT_EQ(c.refusal->text, "USER NAME NOT ACCEPTED. USE ALTERNATE NAME");
        EXPECT_EQ(c.refusal->style, mb_critical);
        EXPECT_EQ(c.refusal->title, "TARVO : INVALID DATA");
    }
    EXPECT_EQ(column("select count(*) from users").toInt(), 1);

    // A role of the server named as the user (a user of another data file
    // made before users had roles of their own, say) is another role: the
    // user is added.
    const QString taken = uname("taken");
    // Roles belong to the whole server and not to one database, so this one is visible from the
    // data file under test. Its name is lowered to match the form in which the user is stored, and
    // quoted because a role name cannot be passed as a bound value.
    db().run_sql("create role " + quote_identifier(taken.toLower()) + " login password 'theirs'");
    const int id = add(taken, "mine");
    EXPECT_TRUE(can_log_on(taken, "mine"));
    // pg_roles masks the password, so pg_authid is read instead. The text begins with SCR, as a
    // SCRAM secret does, so the outside role still has a password of its own.
    EXPECT_EQ(
        column("select rolpassword from pg_authid where rolname = ?", {taken.toLower()}).toString().left(3),
        "SCR");
    EXPECT_TRUE(has_role(id));
    // Being server-wide, the role would outlive the data file, so it is dropped by hand.
    db().run_sql("drop role " + quote_identifier(taken.toLower()));
}

TEST_F(UserLogic, RenameKeepsTheUsersRoleAndTouchesNoOther)
{
    const QString old_name = uname("ravi");
    const QString new_name = uname("ravindra");
    const QString bystander = uname("meera");
    const int id = add(old_name, "first");
    add(bystander, "hers");
    const QString role = role_of(old_name);

    Db a = session();
    // The second argument is the user to be changed and the third the one who asks, here the super
    // user. The new name is given in capitals and the new password with one, and both end up in
    // lower case.
    const UserChange c = change_user(a, id, 1, new_name.toUpper(), "first", "Second");
    ASSERT_TRUE(c.ok) << (c.refusal ? c.refusal->text.toStdString() : "");
    EXPECT_EQ(stored_name(id), new_name.toLower());
    EXPECT_EQ(role_of(new_name), role) << "the role follows the user, not the name";
    EXPECT_TRUE(can_log_on(new_name, "second"));
    EXPECT_FALSE(can_log_on(new_name, "first"));
    EXPECT_TRUE(can_log_on(bystander, "hers"));
    EXPECT_TRUE(
        password_matches(column("select verifier from user_verifiers where userid = ?", {id}).toString(), "second"));
}

// Two data files on one server, each with its user CLERK: a change in one
// is no change in the other.
TEST_F(UserLogic, TheSameNameInAnotherDataFileIsAnotherUser)
{
    TestDataFile other_file;
    secure_data_file(harness_server(), other_file.db().params().database);
    TestUsers other(other_file.db(), other_file.name());
    other.add(2, "x", "theirs");
    // The name is set by SQL so that both files hold exactly "clerk"; the role and password made
    // for user 2 stay as they were.
    other_file.db().run_sql("update users set user1 = 'clerk' where userid = 2");
    // A log-on counts as successful if the connection opens; a database error is taken as a
    // refusal. The connection is dropped again at once.
    const auto theirs_log_on = [&](const QString& password) {
        try {
            Db::open(harness_access().as_user(other_file.name(), other.role(2), password));
            return true;
        } catch (const DbError&) {
            return false;
        }
    };

    // Both clerks are user 2 of their own file, so neither the name nor the number alone can tell
    // their roles apart on the shared server.
    const int id = add("clerk", "mine");
    EXPECT_TRUE(can_log_on("clerk", "mine"));
    EXPECT_FALSE(can_log_on("clerk", "theirs"));
    EXPECT_TRUE(theirs_log_on("theirs"));
    EXPECT_FALSE(theirs_log_on("mine"));

    Db a = session();
    // First the password changes under the same name, then the name under the same password, so
    // both kinds of change are shown to leave the other file alone.
    ASSERT_TRUE(change_user(a, id, 1, "clerk", "mine", "changed").ok);
    ASSERT_TRUE(change_user(a, id, 1, uname("renamed"), "changed", "changed").ok);
    EXPECT_TRUE(theirs_log_on("theirs"));
    EXPECT_EQ(other_file.db().scalar("select user1 from users where userid = 2").toString(), "clerk");

    ASSERT_TRUE(delete_user(a, id).ok);
    EXPECT_TRUE(theirs_log_on("theirs"));
    // Roles are listed for the whole server, so the connection to this file can see that the other
    // file's role has survived the deletion.
    EXPECT_TRUE(role_exists(db(), other.role(2)));
}

TEST_F(UserLogic, ChangeIsRefusedWithoutTheRightOldPasswordOrForADuplicate)
{
    const QString name = uname("ravi");
    const QString other = uname("meera");
    const int id = add(name, "first");
    add(other, "hers");

    Db a = session();
    UserChange c = change_user(a, id, 1, name, "wrong", "second");
    ASSERT_FALSE(c.ok);
    EXPECT_FALSE(c.failed);
    EXPECT_EQ(c.refusal->text, "INVALID OLD PASSWORD. PERMISSION TO CHANGE PASSWORD IS DENIED.");
    EXPECT_EQ(c.refusal->title, "TARVO : PERMISSION DENIED");
    EXPECT_EQ(c.refusal->field, field::old_password);

    // The old password is right this time, so the duplicate name is what is refused, again in
    // spite of the capitals.
    c = change_user(a, id, 1, other.toUpper(), "first", "second");
    ASSERT_FALSE(c.ok);
    EXPECT_EQ(c.refusal->text, "DUPLICATE USER NAME.");

    c = change_user(a, 99, 1, uname("nobody"), "first", "second");
    ASSERT_FALSE(c.ok);
    // Only the start is compared, because a support telephone number follows. The user number 99
    // belongs to nobody.
    EXPECT_TRUE(c.refusal->text.startsWith(
        "UNABLE TO TRACE USER RECORD. RETRY IF PROBLEM PERSISTS CONTACT KALMIR ON "));
    EXPECT_EQ(c.refusal->style, mb_critical);

    // Three refusals later the first password still opens a session, so none of them left half a
    // change behind.
    EXPECT_TRUE(can_log_on(name, "first"));

    // Only the password, the old one right (typed in capitals: stored in lower case).
    c = change_user(a, id, 1, name, "FIRST ", "second");
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(can_log_on(name, "second"));
}

TEST_F(UserLogic, ChangeChecksTheBoxesFirst)
{
    // This check takes no database: it judges the boxes alone, before the old password is
    // verified. An absent number stands for no user chosen. A confirmation that differs points
    // back to the new password, whereas adding a user points to the confirmation.
    struct Case {
        std::optional<int> chosen;
        QString name, old_pw, new_pw, confirm;
        QString text;
        QString field;
    } cases[] = {
        {std::nullopt, "a", "b", "c", "c", "INVALID SELECTION.", field::choice},
        {2, " ", "b", "c", "c", "INVALID USER NAME.", field::name},
        {2, "a", " ", "c", "c", "INVALID OLD PASSWORD.", field::old_password},
        {2, "a", "b", "", "", "INVALID PASSWORD.", field::new_password},
        {2, "a", "b", "c", "d", "INVALID PASSWORD.", field::new_password},
    };
    for (const Case& c : cases) {
        const auto r = check_user_change(c.chosen, c.name, c.old_pw, c.new_pw, c.confirm);
        ASSERT_TRUE(r) << c.text.toStdString();
        EXPECT_EQ(r->text, c.text);
        EXPECT_EQ(r->title, "TARVO : INVALID DATA");
        EXPECT_EQ(r->field, c.field);
    }
    // The confirmation " C" agrees with "c" once trimmed and lowered.
    EXPECT_FALSE(check_user_change(2, "a", "b", "c", " C"));
}

// Another user changes neither the super user's name nor his password,
// even knowing it; the super user changes both.
TEST_F(UserLogic, OnlyTheSuperUserRenamesTheSuperUser)
{
    // Gives user 1 a known name and password, so that a log-on can show whether either was
    // changed.
    const QString super_name = users.add(1, "boss", "bosspw");
    const QString clerk = uname("clerk");
    const int clerk_id = add(clerk, "clerkpw");
    const QString renamed = uname("chief");

    Db a = session();
    // The first round tries a new name, the second keeps the name and would change the password
    // alone. Both are refused although the old password is right, because the one who asks is the
    // clerk.
    for (const QString& name : {renamed, super_name}) {
        const UserChange c = change_user(a, 1, clerk_id, name, "bosspw", "newboss");
        ASSERT_FALSE(c.ok);
        EXPECT_EQ(c.refusal->text, "SUPER USER COMMAND. YOU ARE NOT ALLOWED TO CHANGE OTHER USERS.");
        EXPECT_EQ(c.refusal->title, "TARVO : PERMISSION DENIED");
    }
    EXPECT_EQ(stored_name(1), super_name);
    EXPECT_TRUE(can_log_on(super_name, "bosspw"));

    const UserChange c = change_user(a, 1, 1, renamed, "bosspw", "newboss");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(stored_name(1), renamed.toLower());
    EXPECT_TRUE(can_log_on(renamed, "newboss"));
}

TEST_F(UserLogic, SessionFollowsAChangeOfItsOwnUserOrOfTheSuperUser)
{
    // The change is built by hand, so no server is needed. The starting words are markers:
    // whichever still stands afterwards was not touched.
    state.cur_user_id = 3;
    state.user_name = "old";
    state.unlock_password = "before";
    UserChange c;
    c.ok = true;
    c.userid = 3;
    c.user1 = "new";
    c.verifier = make_verifier("pw");
    take_change_into_session(state, c, " PW ");
    EXPECT_EQ(state.user_name, "new");
    EXPECT_EQ(state.user_password, c.verifier);
    EXPECT_EQ(state.unlock_password, "before");
    EXPECT_EQ(state.conn.params().password, "pw") << "the session's dumps log in with the new password";

    const QString kept = state.conn.params().password;
    // The same change now belongs to user 1 while the session is still user 3's. The supervisor's
    // verifier and name follow it, but the connection keeps the password "pw" set by the first
    // change.
    c.userid = 1;
    take_change_into_session(state, c, "other");
    EXPECT_EQ(state.unlock_password, c.verifier);
    EXPECT_EQ(state.super_name, "new");
    EXPECT_EQ(state.conn.params().password, kept) << "another user's password is not the session's";
}

TEST_F(UserLogic, DeleteRefusesTheSuperUserAndUsersWhoWroteDocuments)
{
    // Each statement writes one document and takes the user's number as its bound value. The texts
    // are compared exactly, including the blank at the end and the double blank after DAY BOOK.
    struct Case {
        const char* short_name;
        const char* sql;  // a document written by the user
        QString text;
    } cases[] = {
        {"bills", "insert into bills (code, userid) values (900, ?)",
         "THIS USER NAME HAS BEEN RECORDED IN BOOKINGS AND HENCE CANNOT BE DELETED. "},
        {"stock", "insert into inventory (code, userid) values (900, ?)",
         "THIS USER NAME HAS BEEN RECORDED IN PURCHASES AND HENCE CANNOT BE DELETED. "},
        // A day-book row names two accounts; the amount is of no account here.
        {"books", "insert into daybok (vno, recact, payact, userid) values (0, 1, 2, ?)",
         "THIS USER NAME HAS BEEN RECORDED IN DAY BOOK  AND HENCE CANNOT BE DELETED. "},
    };
    for (const Case& c : cases) {
        const QString name = uname(c.short_name);
        // A new user is made for each kind of document, since the refused deletion leaves the one
        // before in place. Both halves, the row and the role, must still be there.
        const int id = add(name, "pw");
        db().run_sql(c.sql, {id});
        Db a = session();
        const UserDeletion d = delete_user(a, id);
        ASSERT_FALSE(d.ok) << c.short_name;
        EXPECT_EQ(d.refusal->text, c.text);
        EXPECT_EQ(d.refusal->title, "TARVO : REGRET");
        EXPECT_EQ(d.refusal->field, field::choice);
        EXPECT_TRUE(has_role(id));
        EXPECT_EQ(stored_name(id), name.toLower());
    }
    Db a = session();
    const UserDeletion d = delete_user(a, 1);
    ASSERT_FALSE(d.ok);
    EXPECT_EQ(d.refusal->text, "SUPER USER CAN ONLY BE MODIFIED. THIS ACCOUNT CAN NOT BE DELETED.");
    EXPECT_EQ(d.refusal->title, "TARVO : INVALID OPERATION.");
    EXPECT_EQ(column("select count(*) from users where userid = 1").toInt(), 1);

    // Number 77 was given to nobody, and this is reported as a refusal of its own instead of
    // passing for a deletion. The end of the text varies, so its start is compared.
    const UserDeletion gone = delete_user(a, 77);
    ASSERT_FALSE(gone.ok);
    EXPECT_TRUE(
        gone.refusal->text.startsWith("DATA NOT TRACED. RETRY , IF PROBLEM PERSISTS CONTACT KALMIR ON "));
    EXPECT_EQ(gone.refusal->title, "TARVO : DATA MISSING");
}

TEST_F(UserLogic, DeleteRemovesRowAndRoleButKeepsThePermissions)
{
    const QString name = uname("temp");
    const int id = add(name, "pw");
    // A stored permission does not hold up the deletion as a document would, and its row stays
    // after the user is gone.
    db().run_sql("insert into protect (mnu_name, user_id, permit) values ('mnu_sys', ?, -1)", {id});
    Db a = session();
    const UserDeletion d = delete_user(a, id);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(column("select count(*) from users where userid = ?", {id}).toInt(), 0);
    EXPECT_FALSE(has_role(id));
    EXPECT_EQ(column("select count(*) from protect where user_id = ?", {id}).toInt(), 1);
}

TEST(UnlockPassword, MatchesTheStoredVerifierExactly)
{
    // Unlike user passwords, this one is neither trimmed nor lowered: a blank at the end or a
    // capital is enough to refuse it. With no verifier stored, an empty entry is refused too.
    const QString v = make_verifier("boss pw");
    EXPECT_TRUE(unlock_accepted(v, "boss pw"));
    EXPECT_FALSE(unlock_accepted(v, "boss pw "));
    EXPECT_FALSE(unlock_accepted(v, "Boss pw"));
    EXPECT_FALSE(unlock_accepted(v, ""));
    EXPECT_FALSE(unlock_accepted(QString(), ""));
}
