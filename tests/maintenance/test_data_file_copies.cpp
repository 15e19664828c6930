#include "service_fixture.h"

#include "maintenance/data_file_copies.h"
#include "maintenance/table_copy.h"
#include "maintenance/year_carry.h"
#include "startup/user_roles.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The data file logged on to and a second one on the same server, whose
// super user is a user of the first too.
class CopyTest : public ServiceTest {
protected:
    OtherDataFile other;

    void SetUp() override
    {
        db().run_sql("update super set dt1 = '2025-04-01', dt2 = '2026-03-31'");
        product(1, 10);
        product(2, 5);
        stock(1, 1, 3, 2, 10);
        stock(2, 2, 1, 7, 5);
        db().run_sql("update inventory set cust_name = 'D''SOUZA' where code = 2");
        sell(1, 1, 4);
        sell(2, 2, 3);
    }
    Db target(const QString& password = "boss pw")
    {
        Db out;
        const DataFileLogin login =
            open_data_file_as_user(harness_access(), other.name(), other.boss, password, false, out);
        EXPECT_EQ(login, DataFileLogin::ok);
        return out;
    }
    // Copies write past the target's triggers: over the target's owner's
    // log-on, as the service tool opens it once the target's super user
    // has said his password.
    static Db owner_of(const QString& name) { return open_data_file_as_owner(harness_access(), name); }
    // Which part of a product's month holds its units is the writing
    // session's: the months' figures are compared.
    QString digest(Db& on, const QString& table)
    {
        QStringList columns = common_columns(db(), on, table);
        if (table == "avg_sale")
            columns.removeAll("part");
        return table_digest(on, table, columns);
    }
};

}  // namespace

TEST_F(CopyTest, TheStockRowsGoAcrossAsTheyStandOnceOnly)
{
    ASSERT_TRUE(target().is_open());
    Db to = owner_of(other.name());
    const Changes c = copy_into_data_file(db(), to, DataFileCopy::inventory);
    EXPECT_EQ(c.text(), "INVENTORY: 2 ROWS");
    const QStringList columns = {"code", "mcode", "a_sqty", "l_cost_no_tax", "cust_name", "p_sqty", "op"};
    EXPECT_EQ(table_digest(db(), "inventory", columns), table_digest(to, "inventory", columns));
    EXPECT_EQ(to.scalar("select count(*) from bills").toInt(), 0);
    EXPECT_EQ(to.scalar("select count(*) from all_triggers where status = 'DISABLED'").toInt(), 0);

    // Again: every key is there already, nothing more is added.
    try {
        copy_into_data_file(db(), to, DataFileCopy::inventory);
        ADD_FAILURE() << "a second copy went through";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("INVENTORY: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Key (code)=(")) << e.message().toStdString();
    }
    EXPECT_EQ(to.scalar("select count(*) from inventory").toInt(), 2);
    EXPECT_FALSE(db().in_transaction());
}

TEST_F(CopyTest, StockBillsAndProductsGoAcrossWithTheStockAndSalesTheyMake)
{
    Db to = owner_of(other.name());
    const Changes c = copy_into_data_file(db(), to, DataFileCopy::inventory_bills_medicines);
    EXPECT_EQ(c.text(), "INVENTORY: 2 ROWS\nBILLS: 2 ROWS\nMEDICINES: 2 ROWS");
    for (const char* t : {"inventory", "bills", "medicines", "avg_sale"})
        EXPECT_EQ(digest(db(), t), digest(to, t)) << t;

    // A product the target had already refuses the copy whole.
    Db again = owner_of(other.name());
    again.run_sql("delete from inventory");
    again.run_sql("delete from bills");
    EXPECT_THROW(copy_into_data_file(db(), again, DataFileCopy::inventory_bills_medicines), DbError);
    EXPECT_EQ(again.scalar("select count(*) from inventory").toInt(), 0);
    EXPECT_EQ(again.scalar("select count(*) from bills").toInt(), 0);
}

TEST_F(CopyTest, TheTargetsNewStockAndBillLinesTakeKeysPastTheCopiedOnes)
{
    for (const DataFileCopy copy : {DataFileCopy::inventory, DataFileCopy::inventory_bills_medicines}) {
        OtherDataFile fresh;
        Db to;
        ASSERT_EQ(open_data_file_as_user(harness_access(), fresh.name(), fresh.boss, "boss pw", false, to),
                  DataFileLogin::ok);
        if (copy == DataFileCopy::inventory)
            to.run_sql("insert into medicines (mcode, mname, packing) values (1, 'PARACETAMOL', 10), "
                       "(2, 'PARACETAMOL', 5)");
        {
            Db owner = owner_of(fresh.name());
            copy_into_data_file(db(), owner, copy);
        }

        // A stock line as the stock-in screens add one, and a bill line as
        // the bill screens key theirs: both saved.
        run_in_transaction(to, 1, [](Db& t) {
            const long long code = take_row_key(t, "inv_code");
            t.run_sql("insert into inventory (code, mcode, op, p_sqty, packing, p_rate, batch) "
                      "values (?, 1, 1, 10, 10, '12.5', 'NEW')",
                      {code});
        });
        EXPECT_EQ(to.scalar("select count(*) from inventory where batch = 'NEW'").toInt(), 1) << tables_of(copy).join(',').toStdString();
        EXPECT_EQ(last_row_key(to, "inv_code"), 3);
        const long long bill_key = take_row_key(to, "bills_code");
        EXPECT_EQ(to.scalar("select count(*) from bills where code = ?", {bill_key}).toInt(), 0);
    }
}

TEST_F(CopyTest, TheTargetTakesOnlyItsOwnUsersPassword)
{
    Db out;
    EXPECT_EQ(open_data_file_as_user(harness_access(), other.name(), other.boss, "wrong", false, out),
              DataFileLogin::refused);
    EXPECT_EQ(open_data_file_as_user(harness_access(), other.name(), "stranger", "boss pw", false, out),
              DataFileLogin::no_user);
    EXPECT_FALSE(out.is_open());
}
