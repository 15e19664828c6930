// A bill screen driven offscreen: the clerk of the billing tests (user 5),
// the screen shown and active with the menus it may switch, the screens it
// opens and the supervisor it asks recorded by the test.
#pragma once

#include "billing/figures.h"
#include "billing/forms/sale_bill_form.h"
#include "core/db.h"
#include "stock_in/screen_support.h"
#include "support/test_db.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tarvo::billing::test {

class BillScreens : public tarvo::test::DataFileTest {
protected:
    BillScreens() { state.cur_user_id = 5; }

    // The counter clerk at work: "COUNTER2", his slot files in a folder of
    // the test's own, in a year around today.
    void as_counter_clerk()
    {
        state.user_name = "COUNTER2";
        state.user_temp_dir = scratch.path();
        state.fin_yr_start = QDate::currentDate().addYears(-1);
        state.fin_yr_end = QDate::currentDate().addYears(1);
    }

    // The screen shown and active; a menu switches when it is in `rights`;
    // a screen it opens is named in `opened`, as is the supervisor's form,
    // whose answer is supervisor().
    template <class Form>
    std::unique_ptr<Form> open()
    {
        auto f = tarvo::stock_in::test::open_screen<Form>(
            state, [this](const QString& menu) { return rights.contains(menu); });
        f->show_form = [this](const QString& name) { opened << name; };
        f->ask_supervisor = [this] {
            opened << "frmLogin1";
            return supervisor();
        };
        return f;
    }
    virtual bool supervisor() { return supervisor_says; }

    // A slot file the screen keeps in the clerk's folder, empty when there is none.
    QString slot_file(const QString& name) const
    {
        QFile f(scratch.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    long count(const char* sql) { return as_long(db().scalar(sql)); }

    QTemporaryDir scratch;
    QStringList rights;
    QStringList opened;
    bool supervisor_says = false;
};

}  // namespace tarvo::billing::test
