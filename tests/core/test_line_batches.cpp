// A line sells what it names: whatever writes a bill line or a stock row,
// the data file keeps a line's batch a batch of the line's own product.
#include "core/datafile.h"
#include "support/test_db.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString refused_state = "TV012";

class LineBatchTest : public DataFileTest {
protected:
    void SetUp() override
    {
        db().run_sql("insert into medicines (mcode, mname, packing) values "
                     "(1, 'PARACETAMOL 500MG TAB', 10), (2, 'O''NEIL''S COUGH SYRUP', 1)");
        // Two batches of the first product, one of the second.
        stock_in(11, 1, 3, 100);
        stock_in(12, 1, 3, 100);
        stock_in(21, 2, 1, 1000);
    }

    void stock_in(int code, int mcode, int op, int qty)
    {
        db().run_sql("insert into inventory (code, mcode, op, p_sqty, packing, batch) values (?, ?, ?, ?, 10, ?)",
                     {code, mcode, op, qty, QString("B%1").arg(code)});
    }
    int a_sqty(int code) { return db().scalar("select a_sqty from inventory where code = ?", {code}).toInt(); }
    long long rows_of(const QString& table)
    {
        return db().scalar("select count(*) from " + table).toLongLong();
    }

    // The statement's SQLSTATE, empty when it went through; taken back
    // either way.
    QString state_of(const QString& sql, const QVariantList& params)
    {
        db().begin();
        QString state;
        try {
            db().run_sql(sql, params);
        } catch (const DbError& e) {
            state = e.sqlstate();
        }
        db().rollback();
        return state;
    }
    // The same within the open transaction, taken back to where it stood.
    QString state_of_here(const QString& sql, const QVariantList& params = {})
    {
        db().run_sql("savepoint probe");
        QString state;
        try {
            db().run_sql(sql, params);
        } catch (const DbError& e) {
            state = e.sqlstate();
        }
        db().run_sql("rollback to savepoint probe");
        return state;
    }
};

// A line of each kind as the screens leave it: a saved cash, counter and
// credit bill's line, a saved supplier debit note's, a new bill's draft and
// a draft standing for a saved line under modification.
struct LineKind {
    const char* what;
    int op;
    const char* number_column;  // null for a draft
    int saved_bill;
};

const LineKind line_kinds[] = {
    {"cash bill line", 2, "cash_no", 0},      {"counter bill line", 1, "counter_no", 0},
    {"credit bill line", 3, "credit_no", 0},  {"debit note line", 10, "debit_no", 0},
    {"new bill's draft line", 2, nullptr, 0}, {"draft of a saved bill's line", 2, nullptr, 17},
};

QString insert_line(const LineKind& k)
{
    return QString("insert into bills (code, op, %1mcode, invt_ref, sqty, saved_bill, inv_date, cust_name) "
                   "values (?, ?, %2?, ?, 5, ?, '2026-04-15', 'O''NEIL')")
        .arg(k.number_column ? QString(k.number_column) + ", " : QString(),
             k.number_column ? QString("7, ") : QString());
}

}  // namespace

// Each kind of line, written and changed through plain statements: with a
// batch of its product it goes through and takes its units; with another
// product's batch, or moved to another product, it is refused and the
// stock stays as it was.
TEST_F(LineBatchTest, ABillLineTakesABatchOfItsOwnProductOnly)
{
    for (const LineKind& k : line_kinds) {
        SCOPED_TRACE(k.what);
        const QString insert = insert_line(k);
        EXPECT_EQ(state_of(insert, {1, k.op, 1, 21, k.saved_bill}), refused_state) << "another product's batch";
        EXPECT_EQ(rows_of("bills"), 0);
        EXPECT_EQ(a_sqty(21), 1000);

        db().begin();
        db().run_sql(insert, {1, k.op, 1, 11, k.saved_bill});
        EXPECT_EQ(a_sqty(11), 995) << "its own product's batch";
        struct Change {
            const char* what;
            const char* sql;
            QVariantList params;
            QString state;
        };
        const Change changes[] = {
            {"to another product's batch", "update bills set invt_ref = ? where code = 1", {21}, refused_state},
            {"to another product", "update bills set mcode = ? where code = 1", {2}, refused_state},
            {"to both another product and its batch", "update bills set mcode = ?, invt_ref = ? where code = 1",
             {2, 21}, QString()},
            {"to another batch of its product", "update bills set invt_ref = ? where code = 1", {12}, QString()},
            {"its quantity", "update bills set sqty = 8 where code = 1", {}, QString()},
        };
        for (const Change& c : changes) EXPECT_EQ(state_of_here(c.sql, c.params), c.state) << c.what;
        EXPECT_EQ(db().scalar("select concat_ws(' ', mcode, invt_ref, sqty) from bills").toString(), "1 11 5");
        EXPECT_EQ(a_sqty(11), 995);
        EXPECT_EQ(a_sqty(21), 1000);
        db().rollback();
    }
}

// The batch side: a stock row of each kind that a line is sold from keeps
// the line's product; one nobody sold from may be put right to another
// product; a row coming back under a code that lines of another product
// name is refused.
TEST_F(LineBatchTest, AStockRowKeepsTheProductOfTheLinesSoldFromIt)
{
    struct RowKind {
        const char* what;
        int op;
        const char* columns;  // what marks the row as its kind
    };
    const RowKind kinds[] = {
        {"opening stock", 1, "vno = 0"},
        {"purchase", 3, "vno = 4, pur_bill_no = 'O''NEIL/12'"},
        {"delivery note", 4, "vno = 5, del_note_no = 'DN 7'"},
        {"customer return on a bill", 2, "bills_code = 9, cr_note_no = 3"},
        {"credit note", 2, "cr_note_no = 6"},
    };
    for (const RowKind& k : kinds) {
        SCOPED_TRACE(k.what);
        db().begin();
        db().run_sql(QString("update inventory set op = ?, ") + k.columns + " where code = 12", {k.op});
        EXPECT_EQ(state_of_here("update inventory set mcode = 2 where code = 12"), QString())
            << "unsold, its product put right";
        db().run_sql("insert into bills (code, op, cash_no, mcode, invt_ref, sqty) values (1, 2, 7, 1, 12, 3)");
        EXPECT_EQ(state_of_here("update inventory set mcode = 2 where code = 12"), refused_state) << "sold from";
        EXPECT_EQ(state_of_here("update inventory set p_sqty = 50 where code = 12"), QString());
        EXPECT_EQ(db().scalar("select mcode from inventory where code = 12").toInt(), 1);
        db().rollback();
    }

    // Lines naming a code no row holds (a row taken out under them) and a
    // row brought back under it.
    db().begin();
    db().run_sql("insert into bills (code, op, cash_no, mcode, invt_ref, sqty) values (1, 2, 7, 1, 99, 0)");
    EXPECT_EQ(state_of_here("insert into inventory (code, mcode, op, p_sqty) values (99, 2, 1, 10)"), refused_state);
    EXPECT_EQ(state_of_here("insert into inventory (code, mcode, op, p_sqty) values (99, 1, 1, 10)"), QString());
    db().rollback();
}

