// A data file whose shared state points at the harness server the way the
// start form leaves it, so that the screens reach the administrative role
// through the program's settings; test users' roles are dropped at the end
// (roles are server-wide, so every name carries a tag of this test's own).
#pragma once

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
    }

    // A user name of this test: `short_name` with the test's tag, at most
    // 25 characters as the name box takes. The role is dropped at the end.
    QString uname(const QString& short_name)
    {
        const QString n = short_name + "_" + tag_;
        users.track(n.toLower());
        return n;
    }

    Db admin() { return users::open_role_admin(state); }

    bool can_log_on(const QString& user1, const QString& password)
    {
        try {
            Db db = Db::open(harness_access().as_user(file.name(), role_name_of(user1), password));
            return db.scalar("select current_user").toString() == role_name_of(user1);
        } catch (const DbError&) {
            return false;
        }
    }

    bool role(const QString& name) { return role_exists(db(), name.toLower()); }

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
    (void)QTest::qWaitForWindowActive(w);
    QApplication::processEvents();
}

}  // namespace tarvo::test
