// A data file for the service tools' tests: products, stock rows and bill
// lines written as the screens write them, the triggers doing the rest.
#pragma once

#include "startup/startup_fixture.h"
#include "support/print_values.h"
#include "support/test_db.h"

#include <QThread>

namespace tarvo::test {

class ServiceTest : public DataFileTest {
protected:
    // The super user at the window, the program folder `app_path`, every
    // box scripted.
    void as_super_user_at(const QString& app_path)
    {
        state.msg = &msg;
        state.app_path = app_path;
        state.cur_user_id = 1;
        state.user_name = "ADMIN";
    }
    void product(int mcode, int packing, const QString& name = "PRODUCT")
    {
        db().run_sql("insert into medicines (mcode, mname, packing) values (?, ?, ?)", {mcode, name, packing});
    }
    // A stock-in row: `p_sqty` packs of `packing` (units for op 1 and 2).
    void stock(int code, int mcode, int op, int p_sqty, int packing, const QString& p_rate = "100")
    {
        db().run_sql("insert into inventory (code, mcode, op, p_sqty, packing, p_rate, tax_type, batch) "
                     "values (?, ?, ?, ?, ?, ?, 1, 'B1')",
                     {code, mcode, op, p_sqty, packing, p_rate});
    }
    void sell(Db& on, int code, int batch, int sqty, const QDate& date = QDate(2025, 5, 6))
    {
        on.run_sql("insert into bills (code, cash_no, mcode, invt_ref, sqty, rate, op, inv_date, sale4_amt, row_amt) "
                   "select ?, 1, mcode, code, ?, 12, 2, ?, 12 * ?, 12 * ? from inventory where code = ?",
                   {code, sqty, date, sqty, sqty, batch});
    }
    void sell(int code, int batch, int sqty, const QDate& date = QDate(2025, 5, 6))
    {
        sell(db(), code, batch, sqty, date);
    }
    QString text(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toString();
    }
    // Rows of the data file that the server keeps its keys for: the test
    // writes rows sharing a code, as an older data file may hold them.
    void drop_key(const QString& table)
    {
        db().run_sql("alter table " + quote_identifier(table) + " drop constraint " +
                     quote_identifier(table + "_pkey"));
    }
};

// A second data file on the same server, made as the program makes one,
// where the clerk is a user too (with a password of his own there).
class OtherDataFile {
public:
    OtherDataFile()
    {
        DataFileInfo info;
        info.co_name = "Kalmir Medicals";
        info.dt1 = QDate(2025, 4, 1);
        info.dt2 = QDate(2026, 3, 31);
        as_program_data_file(file.db(), info);
        // The copies reach it as its super user: only he writes past its
        // triggers.
        boss = TestUsers(file.db(), file.name()).add(1, "boss", "boss pw");
    }
    QString name() const { return file.name(); }
    Db& db() { return file.db(); }
    QString boss_role() { return TestUsers(file.db(), file.name()).role(1); }

    TestDataFile file;
    QString boss;
};

}  // namespace tarvo::test
