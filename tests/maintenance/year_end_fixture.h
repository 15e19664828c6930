// A closing year of its own for the year-end tests: a data file made as the
// program makes one, named by letters unique to the test and the years
// ("<letters>0910"), so that its roll-over's name ("<letters>1011") is the
// test's alone on the shared server. Both are dropped with their roles.
#pragma once

#include "core/datafile.h"
#include "support/test_db.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>

namespace tarvo::test {

inline QString unique_letters()
{
    static QAtomicInt counter{0};
    quint64 v = quint64(QCoreApplication::applicationPid()) * 100000u + quint64(counter.fetchAndAddRelaxed(1)) * 1000u +
                QRandomGenerator::global()->bounded(1000u);
    QString s;
    do {
        s += QChar('a' + int(v % 26));
        v /= 26;
    } while (v);
    return s;
}

inline void drop_data_file(const QString& name)
{
    try {
        Db admin = Db::open(server_params());
        admin.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        drop_data_file_roles(admin, name);
    } catch (...) {
    }
}

class YearFiles {
public:
    YearFiles()
    {
        const QString letters = "ye" + unique_letters();
        closing = letters + "0910";
        next = letters + "1011";
        DataFileInfo info;
        info.co_name = "Kalmir Medicals";
        info.dt1 = QDate(2009, 4, 1);
        info.dt2 = QDate(2010, 3, 31);
        Db admin = Db::open(server_params());
        create_data_file(harness_server(), closing, info);
    }
    ~YearFiles()
    {
        drop_data_file(next);
        drop_data_file(closing);
    }
    YearFiles(const YearFiles&) = delete;
    YearFiles& operator=(const YearFiles&) = delete;

    QString closing;
    QString next;
};

}  // namespace tarvo::test
