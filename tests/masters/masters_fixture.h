// A data file with a few masters made through the masters' own logic.
#pragma once

#include "support/wait.h"

#include "masters/manufacturers.h"
#include "masters/products.h"
#include "support/test_db.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace tarvo::test {

// Saves go through the masters' functions where a helper exists for them; a failed save is a
// non-fatal EXPECT, so the test runs on with whatever key came back.
class MastersTest : public DataFileTest {
protected:
    // Prints both the refusal and the transaction message on failure, because a save can be turned
    // down by a check or fail in the database.
    long long add_man(const QString& name, const QString& shortname)
    {
        masters::ManufacturerInput in;
        in.name = name;
        in.boxes.insert("shortname", shortname);
        const masters::SaveResult r = masters::add_manufacturer(db(), in);
        EXPECT_TRUE(r.ok()) << r.refusal.text.toStdString() << r.tx.message.toStdString();
        return r.key;
    }

    long long add_cat(const QString& name)
    {
        // One past the highest code; coalesce turns the null maximum of an empty table into 0, so
        // the first category gets 1.
        const long long code =
            db().scalar("select coalesce(max(prod_cat_code), 0) + 1 from prod_cat").toLongLong();
        db().run_sql("insert into prod_cat (prod_cat_code, prod_cat_name) values (?, ?)", {code, name});
        return code;
    }

    // A complete input that a test can spoil in one place before saving; `man` is optional so that
    // a product without a manufacturer can be tried.
    static masters::ProductInput product(const QString& name, const QString& packing,
                                         std::optional<long long> man)
    {
        masters::ProductInput in;
        in.name = name;
        in.packing = packing;
        in.man = man;
        in.category = 0;
        in.item_cre = QDate::currentDate();
        in.min_stk = "0000";
        in.ord_level = "0000";
        return in;
    }

    long long add_product(const QString& name, const QString& packing, long long man)
    {
        const masters::SaveResult r = masters::add_product(db(), product(name, packing, man));
        EXPECT_TRUE(r.ok()) << r.refusal.text.toStdString() << r.tx.message.toStdString();
        return r.key;
    }

    // A stock-in row of the product (a purchase of `packs` packs of 10).
    void add_stock(long long mcode, int code, const QDate& expiry, int packs = 1)
    {
        // The batch is named after the row's code, so code 7 gives batch "B7" and a test can tell
        // its rows apart.
        db().run_sql(
            "insert into inventory (code, mcode, op, p_sqty, packing, exp_dt, batch, pur_bill_dt) "
            "values (?, ?, 3, ?, 10, ?, ?, ?)",
            {code, mcode, packs, expiry, QString("B%1").arg(code), QDate(2024, 4, 2)});
    }

    QVariant column(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }
};

// Shows a form offscreen as the active window, its first activation run.
inline void show_active(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    EXPECT_TRUE(tarvo::test::is_active_window(w));
    // Activation queues events; they are run here so that focus and first-activation work is done
    // before the test types or clicks.
    QApplication::processEvents();
}

}  // namespace tarvo::test
