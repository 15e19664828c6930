// A data file made the way the program makes one (create_data_file), with
// program users whose server roles are ordinary login roles in the data
// file's group, for tests that must run as a user rather than as the
// superuser.
#pragma once

#include "core/datafile.h"
#include "startup/user_roles.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace tarvo::test {

class UserDataFile {
public:
    explicit UserDataFile(int package1 = 2, int users = 1)
    {
        const QString tag = QString("%1_%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(QRandomGenerator::global()->bounded(1000000));
        name_ = "t_made_" + tag;
        password_ = QString::number(QRandomGenerator::global()->generate64(), 36);
        Db admin = Db::open(server_params("postgres"));
        DataFileInfo info;
        info.co_name = "MEDICALS";
        info.dt1 = QDate(2009, 4, 1);
        info.dt2 = QDate(2010, 3, 31);
        info.package1 = package1;
        create_data_file(harness_server(), name_, info);
        Db db = Db::open(server_params(name_));
        for (int i = 0; i < users; ++i) {
            db.run_sql("insert into users (userid, user1, password) values (?, ?, '')",
                       {userid(i), QString("u%1_%2").arg(i).arg(tag)});
            db.run_sql("insert into user_verifiers (userid, verifier) values (?, ?)",
                       {userid(i), make_verifier(password_)});
            roles_ << user_role_of(db, userid(i));
        }
        sync_user_roles(db);
    }
    ~UserDataFile()
    {
        try {
            Db admin = Db::open(server_params("postgres"));
            admin.run_sql("drop database if exists " + quote_identifier(name_) + " with (force)");
            drop_data_file_roles(admin, name_);
        } catch (...) {
        }
    }
    UserDataFile(const UserDataFile&) = delete;
    UserDataFile& operator=(const UserDataFile&) = delete;

    const QString& name() const { return name_; }
    QString role(int i = 0) const { return roles_.value(i); }
    int userid(int i = 0) const { return i + 2; }
    Db admin_db() const { return Db::open(server_params(name_)); }
    // A connection as program user `i`.
    Db user_db(int i = 0) const
    {
        ConnParams p = server_params(name_);
        p.user = roles_.value(i);
        p.password = password_;
        return Db::open(p);
    }

private:
    QString name_;
    QString password_;  // made up for the run
    QStringList roles_;
};

}  // namespace tarvo::test
