// A data file made the program's own, whose shared state points at the
// harness server the way the start form leaves it; the users' roles are
// the data file's and go with it.
#pragma once

#include "support/wait.h"

#include "startup/startup_fixture.h"
#include "startup/user_roles.h"
#include "users/users.h"

#include <QApplication>
#include <QTest>

namespace tarvo::test {

class UsersTest : public DataFileTest {
protected:
    UsersTest()
    {
        folder.point(state, file.name());
        state.datafile = file.name();
        state.cur_user_id = 1;
        secure_data_file(harness_server(), file.db().params().database);
    }

    // A user name of this test: `short_name` with the test's tag, at most
    // 25 characters as the name box takes.
    QString uname(const QString& short_name) { return short_name + "_" + tag_; }

    // A connection with the rights a user of the data file has: those of
    // its group, which every user's own session has too.
    Db session()
    {
        Db s = file.open_another();
        s.run_sql("set role " + quote_data_file_role(data_file_group_role(s)));
        return s;
    }

    // The server role of the user named `user1` (as typed: stored in lower case).
    QString role_of(const QString& user1)
    {
        return column("select tarvo_user_role(userid) from users where user1 = ?",
                      {user1.trimmed().toLower()})
            .toString();
    }

    bool can_log_on(const QString& user1, const QString& password)
    {
        const QString role = role_of(user1);
        if (role.isEmpty())
            return false;
        try {
            Db db = Db::open(harness_access().as_user(file.name(), role, password));
            return db.scalar("select current_user").toString() == role;
        } catch (const DbError&) {
            return false;
        }
    }

    bool has_role(int userid) { return role_exists(db(), user_role_of(db(), userid)); }

    QVariant column(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }

    ProgramFolder folder;
    TestUsers users{file.db(), file.name()};

private:
    QString tag_ = QString::number(qHash(file.name()) % 46656u, 36) +
                   QString::number(QCoreApplication::applicationPid() % 1296, 36);
};

// Shows a form offscreen as the active window.
inline void show_active(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    EXPECT_TRUE(tarvo::test::is_active_window(w));
    QApplication::processEvents();
}

}  // namespace tarvo::test
