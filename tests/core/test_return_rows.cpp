// The one writer of a customer return's row against the data file: the
// VAT-class amounts, line amount and accounts it works out, a row rewritten,
// a row brought in as an older file holds it, and the columns it refuses.
#include "core/return_rows.h"
#include "core/money.h"
#include "support/test_db.h"

#include <stdexcept>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class ReturnRowsTest : public DataFileTest {
protected:
    void SetUp() override
    {
        db().run_sql("insert into medicines (mcode, mname, packing) values (7, 'DR. REDDY''S PAN 40', 10)");
    }
    // One return of `qty` (+ `free`) units at 10.00 written by the writer.
    QVariantMap write(int code, int qty, const char* p_tax, const char* disc, const char* tax_rate = "0",
                      int free = 2)
    {
        const QStringList columns = {"code",   "mcode", "p_sqty", "p_fqty",
                                     "p_rate", "p_tax", "disc",   "tax_rate"};
        db().run_sql(return_rows::insert_statement(columns, return_rows::json_row_source()),
                     {return_rows::row_json(columns, {code, 7, qty, free, "10", p_tax, disc, tax_rate})});
        return db().rows("select * from inventory where code = ?", {code}).front();
    }
};

// The amounts by the class of the purchase tax, each product to four places.
TEST_F(ReturnRowsTest, ClassAmountsByThePurchaseTaxOfTheLine)
{
    const struct {
        const char* p_tax;
        const char* disc;
        int qty;
        const char *vat4_pur, *vat4_amt, *vat12_pur, *vat12_amt, *te_pur, *row_amt;
        int free = 2;  // free goods carry no amount
    } cases[] = {
        {"4", "0", 3, "30", "1.2", "0", "0", "0", "31.20"},
        {"5", "10", 3, "30", "1.35", "0", "0", "0", "28.35"},
        {"13.5", "10", 3, "0", "0", "30", "3.645", "0", "30.65"},
        {"0", "10", 3, "0", "0", "0", "0", "30", "27.00"},
        {"7", "0", 3, "0", "0", "0", "0", "0", "0.00"},
        // A quantity counts by its size (the free units keep the batch above 0).
        {"4", "0", -3, "30", "1.2", "0", "0", "0", "31.20", 5},
    };
    int code = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p_tax);
        const QVariantMap r = write(++code, c.qty, c.p_tax, c.disc, "0", c.free);
        EXPECT_EQ(r["op"].toInt(), 2);
        EXPECT_EQ(Money::from_variant(r["vat4_pur"]), Money::from_text(c.vat4_pur));
        EXPECT_EQ(Money::from_variant(r["vat4_amt"]), Money::from_text(c.vat4_amt));
        EXPECT_EQ(Money::from_variant(r["vat12_pur"]), Money::from_text(c.vat12_pur));
        EXPECT_EQ(Money::from_variant(r["vat12_amt"]), Money::from_text(c.vat12_amt));
        EXPECT_EQ(Money::from_variant(r["te_pur"]), Money::from_text(c.te_pur));
        EXPECT_EQ(Money::from_variant(r["row_amt"]).fmt2(), c.row_amt);
    }
}

// The accounts follow the class of the VAT rate; a rewrite of the row
// leaves the accounts a class without one does not name.
TEST_F(ReturnRowsTest, AccountsByTheClassOfTheVatRate)
{
    const struct {
        const char* tax_rate;
        int sale_act, tax_act;
        const char* then_rate;
        int then_sale, then_tax;
    } cases[] = {
        {"5", 2, 12, "0", 4, 12}, {"13.5", 3, 13, "7", 3, 13}, {"12.5", 3, 13, "4", 2, 12},
        {"0", 4, 0, "14", 3, 13}, {"8", 0, 0, "4.00", 2, 12},
    };
    int code = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tax_rate);
        const QVariantMap r = write(++code, 3, c.tax_rate, "0", c.tax_rate);
        EXPECT_EQ(r["sale_act"].toInt(), c.sale_act);
        EXPECT_EQ(r["tax_act"].toInt(), c.tax_act);

        const QStringList columns = {"p_tax", "tax_rate", "p_sqty", "p_rate"};
        db().run_sql(
            return_rows::update_statement(columns, return_rows::json_row_source()) + " where code = ?",
            {return_rows::row_json(columns, {c.then_rate, c.then_rate, 3, "10"}), code});
        const QVariantMap t = db().rows("select * from inventory where code = ?", {code}).front();
        EXPECT_EQ(t["sale_act"].toInt(), c.then_sale);
        EXPECT_EQ(t["tax_act"].toInt(), c.then_tax);
        EXPECT_EQ(Money::from_variant(t["tax_rate"]), Money::from_text(c.then_rate));
    }
}

// A return brought in from an older file keeps the amount it gives there
// and has nothing by class.
TEST_F(ReturnRowsTest, ARowBroughtInKeepsItsAmount)
{
    db().run_sql(return_rows::insert_statement(
        {"code", "mcode", "p_sqty", "p_rate", "p_tax", "tax_rate"},
        "select 301 as code, 7 as mcode, 3 as p_sqty, 1 as p_rate, 5 as p_tax, 5 as tax_rate, 6 as row_amt",
        return_rows::Amounts::as_brought_in));
    const QVariantMap r = db().rows("select * from inventory where code = 301").front();
    EXPECT_EQ(r["op"].toInt(), 2);
    EXPECT_EQ(Money::from_variant(r["row_amt"]).fmt2(), "6.00");
    EXPECT_EQ(Money::from_variant(r["vat4_pur"]) + Money::from_variant(r["vat4_amt"]), Money{});
    EXPECT_EQ(r["sale_act"].toInt() + r["tax_act"].toInt(), 0);
}

// What the writer works out is never a caller's column.
TEST(ReturnRows, RefusesAColumnItWorksOut)
{
    for (const char* c : {"op", "row_amt", "VAT4_AMT", "tax_act", "code; drop table bills"})
        EXPECT_THROW(return_rows::insert_statement({"code", c}, "select 1"), std::logic_error) << c;
}

}  // namespace
