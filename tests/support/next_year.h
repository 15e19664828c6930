// The year after a test's data file, made by the roll-over as the program
// makes it, and dropped again with its roles when the test ends. Header
// only: the tests that include it link the maintenance library.
#pragma once

#include "core/datafile.h"
#include "core/db.h"
#include "maintenance/year_end.h"
#include "support/test_db.h"

#include <QDate>
#include <gtest/gtest.h>

namespace tarvo::test {

class NextYear {
public:
    // `params` names the closing year's data file; the next is named after
    // `name`.
    NextYear(const QString& name, const ConnParams& params) : admin_(Db::open(server_params()))
    {
        Db closing = Db::open(params);
        const auto year = closing.rows("select dt1, dt2 from super limit 1");
        if (year.size() != 1) {
            ADD_FAILURE() << "the closing year has no period";
            return;
        }
        RollOver roll;
        roll.next.name = name + "next";
        roll.next.dt1 = year[0].value("dt1").toDate().addYears(1);
        roll.next.dt2 = year[0].value("dt2").toDate().addYears(1);
        name_ = roll.next.name;
        starts_ = roll.next.dt1;
        result = roll_over(harness_server(), params, roll);
    }
    ~NextYear()
    {
        if (name_.isEmpty())
            return;
        admin_.run_sql("drop database if exists " + quote_identifier(name_) + " with (force)");
        drop_data_file_roles(admin_, name_);
    }
    NextYear(const NextYear&) = delete;
    NextYear& operator=(const NextYear&) = delete;

    bool made() const { return result.created; }
    std::string why_not() const { return (result.error + "\n" + result.differences.join("\n")).toStdString(); }
    Db open() const { return Db::open(server_params(name_)); }
    QDate starts() const { return starts_; }

    RollOverResult result;

private:
    Db admin_;
    QString name_;
    QDate starts_;
};

}  // namespace tarvo::test
