// "Add C&ust" and "U.P" of the cash bill: the customer, its account and its
// products from the lines of the slot shown.
#include "billing/customer_upkeep.h"
#include "billing_fixture.h"
#include "core/msgbox.h"

#include <array>
#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

class Upkeep : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_product(db(), {.mcode = 7, .name = "A"});
        add_product(db(), {.mcode = 8, .name = "B"});
        add_product(db(), {.mcode = 9, .name = "C"});
    }
    // An UpkeepLine carries the code of a bills row and the quantity as text, but no product. The
    // row has to exist, since the product can be found only through that code.
    UpkeepLine line(long mcode, int qty)
    {
        return {write_draft(db(), {.mcode = mcode, .qty = qty}), QString::number(qty)};
    }
    // reg_cust_code's products as "mcode qty day", by product.
    QStringList products(long customer)
    {
        QStringList out;
        for (const QVariantMap& r :
             db().rows("select mcode, qty, day from cust_med where reg_cust_code = ? order by mcode",
                       {qlonglong(customer)}))
            out << QString("%1 %2 %3").arg(r["mcode"].toString(), r["qty"].toString(), r["day"].toString());
        return out;
    }
};

TEST_F(Upkeep, AddCustMakesTheCustomerItsAccountAndTheSlotsProducts)
{
    // Read before the call, because the new customer takes the next code after the highest
    // account.
    const long top = db().scalar("select max(code) from ledger_acts").toLongLong();
    const std::vector<UpkeepLine> lines{line(7, 2), line(8, 1), line(9, 4)};
    // The leading false says the customer was not picked from the list. The blank address and the
    // empty phone are both stored as "-".
    const NewCustomer ram{false, "ram kumar", "  ", "", QDate(2025, 6, 15)};
    const UpkeepOutcome r = add_customer_from_bill(db(), ram, lines);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.box.prompt, "CUSTOMER ADDED");
    const long code = top + 1;
    // The customer and its account share one code, so the same number finds both rows.
    const QVariantMap c = db().rows("select * from reg_cust where code = ?", {qlonglong(code)}).at(0);
    EXPECT_EQ(c["name"].toString(), "RAM KUMAR");
    EXPECT_EQ(c["addr1"].toString(), "-");
    EXPECT_EQ(c["phone"].toString(), "-");
    const QVariantMap a = db().rows("select * from ledger_acts where code = ?", {qlonglong(code)}).at(0);
    EXPECT_EQ(a["name"].toString(), "RAM KUMAR");
    EXPECT_EQ(a["type"].toInt(), 24);
    EXPECT_EQ(a["op_dt"].toDate(), db().scalar("select dt1 from super").toDate());  // the year's first day
    EXPECT_EQ(a["ph"].toString(), "-");
    // The day comes from the bill's date, 15 June, and the quantities from the slot's lines.
    EXPECT_EQ(products(code), QStringList({"7 2 15", "8 1 15", "9 4 15"}));

    // The name is stored in capitals, so "ram kumar" meets the RAM KUMAR written above. The
    // refusal doesn't depend on the lines, which are empty here.
    const UpkeepOutcome again = add_customer_from_bill(db(), ram, {});
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.box.prompt, "THIS CUSTOMER NAME ALREADY EXIST");
    EXPECT_EQ(again.box.title, "TARVO : DUPLICATE DATA");
    EXPECT_EQ(again.focus, UpkeepFocus::txt_adr1);
}

TEST_F(Upkeep, AddCustRefusals)
{
    const struct {
        NewCustomer c;
        const char* prompt;
        UpkeepFocus focus;
    } cases[] = {
        {{true, "ANU", "", "", QDate(2025, 6, 1)}, "CUSTOMER ALREADY IN LIST", UpkeepFocus::combo_cust},
        {{false, "  ", "", "", QDate(2025, 6, 1)}, "INVALID DATA", UpkeepFocus::txt_adr1},
        {{false, "cash", "", "", QDate(2025, 6, 1)}, "THIS NAME ALREADY EXIST", UpkeepFocus::txt_adr1},
    };
    // Counted before and after, as a refused name must not leave an account behind either.
    const long before = db().scalar("select count(*) from ledger_acts").toLongLong();
    for (const auto& k : cases) {
        const UpkeepOutcome r = add_customer_from_bill(db(), k.c, {});
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.box.prompt, k.prompt);
        EXPECT_EQ(r.focus, k.focus);
    }
    EXPECT_EQ(db().scalar("select count(*) from ledger_acts").toLongLong(), before);
}

// Both workstations have begun adding and wait for the accounts' turn
// while another session holds it and keeps the customers from being
// written; let go together, each gets a customer of its own.
TEST_F(Upkeep, TwoWorkstationsAddingCustomersGetTwoWholeCustomers)
{
    // The drafts are written before the holder takes its locks, so the two workstations have only
    // the adding left to do.
    const std::vector<UpkeepLine> lines[2] = {{line(7, 1)}, {line(8, 1)}};
    const QString names[2] = {"ANU", "BINU"};
    Db holder = file.open_another();
    holder.begin();
    holder.scalar("select public.tarvo_take_turn('master', pg_catalog.hashtext('ledger_acts'))");
    // Share mode lets other sessions read reg_cust but holds back their inserts until the holder's
    // transaction ends.
    holder.run_sql("lock table reg_cust in share mode");
    std::array<UpkeepOutcome, 2> added{};
    const std::vector<QString> failures =
        tarvo::test::workstations_released_together(2, file.params(), db(), holder, [&](Db& own, int i) {
            // Each thread writes only its own element of added, so the array needs no lock.
            added[size_t(i)] = add_customer_from_bill(own, {false, names[i], "", "", QDate(2025, 6, 3)}, lines[i]);
            return true;
        });
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    ASSERT_TRUE(added[0].written && added[1].written);
    // One after the other at the turn: neither met the other's new code.
    EXPECT_EQ(added[0].tries, 1);
    EXPECT_EQ(added[1].tries, 1);
    // The inner join drops a customer without an account of the same code, so two rows mean two
    // whole pairs. The count n shows that each customer got its one product and not the other's.
    const std::vector<QVariantMap> rows = db().rows(
        "select r.code, (select count(*) from cust_med m where m.reg_cust_code = r.code) as n from reg_cust "
        "r "
        "join ledger_acts l on l.code = r.code order by r.code");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0]["code"], rows[1]["code"]);
    EXPECT_EQ(rows[0]["n"].toInt(), 1);
    EXPECT_EQ(rows[1]["n"].toInt(), 1);
}

TEST_F(Upkeep, UpdateProductsReplacesOrAddsFromTheSlot)
{
    for (const bool remove : {false, true}) {
        // Both rounds must start from the same two products, or the second would see what the
        // first wrote.
        db().run_sql("delete from cust_med");
        db().run_sql(
            "insert into cust_med (reg_cust_code, mcode, qty, day) values (50, 7, 1, 5), (50, 9, 2, 9)");
        // B first with 5, then again with 1: the later line counts.
        const std::vector<UpkeepLine> lines{line(7, 3), line(8, 5), line(8, 1)};
        const UpkeepOutcome r = update_customer_products(db(), 50, lines, remove, QDate(2025, 6, 15));
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.box.prompt, "PRODUCTS UPDATED");
        // With remove the old list goes first: product 7 comes back with the bill's day 15 and
        // product 9 is gone. Without it, 7 takes the new quantity 3 but keeps its day 5, 8 is
        // added with day 15, and 9 stays as it was.
        if (remove)
            EXPECT_EQ(products(50), QStringList({"7 3 15", "8 1 15"}));
        else
            EXPECT_EQ(products(50), QStringList({"7 3 5", "8 1 15", "9 2 9"}));
    }
    // Both the customer and the lines are missing here, and the customer is asked for first. An
    // empty optional, as in the last check, means the update may go ahead.
    EXPECT_EQ(update_products_refusal(false, {})->box.prompt, "SELECT CUSTOMER");
    EXPECT_EQ(update_products_refusal(true, {})->box.prompt, "NO PRODUCTS FOUND TO UPDATE.");
    EXPECT_FALSE(update_products_refusal(true, {UpkeepLine{1, "1"}}));
}

}  // namespace
}  // namespace tarvo::billing
