// The quick fills of a bill: earlier patients, the random patient, Copy of
// a saved cash bill, a regular customer's products.
#include "billing/handed_rows.h"
#include "billing/bill_finder.h"
#include "billing/party_fills.h"
#include "billing_fixture.h"
#include "core/shared_state.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

struct SavedLine {
    long code = 0;
    long cash_no = 0;
    long mcode = 7;
    int qty = 1;
    QString name = "-";
    QString adr2 = "-", phone = "-", city = "-";
    QString doc_adr = "-";
    long doc_code = 0;
    QString cuscode = "0";
    QString doc_name = "-";
    int op = 2;
};

void add_saved_line(Db& db, const SavedLine& l)
{
    db.run_sql(
        "insert into bills (code, op, cash_no, mcode, sqty, cust_name, cust_adr2, cust_ph, cust_city, "
        "doc_adr, "
        "doc_code, cuscode, doc_name) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {qlonglong(l.code), l.op, qlonglong(l.cash_no), qlonglong(l.mcode), l.qty, l.name, l.adr2, l.phone,
         l.city, l.doc_adr, qlonglong(l.doc_code), l.cuscode, l.doc_name});
}

class PartyFills : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_product(db(), {.mcode = 7, .name = "Paracetamol 500", .packing = 10});
        add_product(db(), {.mcode = 8, .name = "Calpol", .packing = 1});
        db().run_sql("insert into doctors (code, name) values (3, 'Dr Menon')");
    }
};

TEST_F(PartyFills, EarlierPatientsAreEachDistinctNameHoldingTheText)
{
    add_saved_line(db(), {.code = 1, .name = "Ram Kumar", .adr2 = "A street", .doc_code = 3});
    add_saved_line(db(), {.code = 2, .name = "Ram Kumar", .adr2 = "B street", .phone = "555"});
    add_saved_line(db(), {.code = 3, .name = "Ramesh", .city = "Kochi", .doc_adr = "Dr Paul", .op = 1});
    add_saved_line(db(), {.code = 4, .name = "D'Souza"});
    add_saved_line(db(), {.code = 5, .name = "50% off"});
    add_saved_line(db(), {.code = 6, .name = "Sita"});

    EXPECT_TRUE(previous_patients(db(), "RA").empty());
    const std::vector<EarlierPatient> ram = previous_patients(db(), "ram");
    ASSERT_EQ(ram.size(), 2u);
    EXPECT_EQ(ram[0].name, "RAM KUMAR");
    EXPECT_EQ(ram[0].addr2, "B STREET");
    EXPECT_EQ(ram[0].phone, "555");
    EXPECT_EQ(ram[0].doc_code, 3);
    EXPECT_EQ(ram[0].doctor, "DR MENON");
    EXPECT_EQ(ram[1].name, "RAMESH");
    EXPECT_EQ(ram[1].city, "KOCHI");
    EXPECT_EQ(ram[1].doc_code, 0);
    EXPECT_EQ(ram[1].doctor, "DR PAUL");

    const struct {
        const char* typed;
        const char* found;
    } literal[] = {{"D'S", "D'SOUZA"}, {"0% ", "50% OFF"}, {"ESH", "RAMESH"}};
    for (const auto& c : literal) {
        const std::vector<EarlierPatient> p = previous_patients(db(), c.typed);
        ASSERT_EQ(p.size(), 1u) << c.typed;
        EXPECT_EQ(p[0].name, c.found);
    }
    EXPECT_TRUE(previous_patients(db(), "_A_").empty());
}

TEST_F(PartyFills, RandomPatientDrawsACodeAndADoctorBeforeTheLast)
{
    db().run_sql(
        "insert into random_tbl (code, name, city) values (1, 'ANU', 'KOCHI'), (3, 'BINU', 'THRISSUR')");
    ASSERT_TRUE(random_patient(db(), 3, 0.0));
    EXPECT_EQ(random_patient(db(), 3, 0.0)->name, "ANU");
    EXPECT_EQ(random_patient(db(), 3, 0.99)->city, "THRISSUR");
    EXPECT_FALSE(random_patient(db(), 3, 0.5));  // code 2: a gap
    EXPECT_EQ(random_doctor_position(0, 0.99), 0);
    EXPECT_EQ(random_doctor_position(2, 0.99), 1);
    EXPECT_EQ(random_doctor_position(2, 0.0), 0);
}

TEST_F(PartyFills, CopySumsEachProductOfTheCashBill)
{
    add_saved_line(db(), {.code = 1,
                          .cash_no = 120,
                          .mcode = 7,
                          .qty = 2,
                          .name = "Anu",
                          .city = "Kochi",
                          .doc_name = "Dr Paul"});
    add_saved_line(db(), {.code = 2, .cash_no = 120, .mcode = 8, .qty = 1, .name = "Anu"});
    add_saved_line(db(), {.code = 3, .cash_no = 120, .mcode = 7, .qty = 3, .name = "Anu"});
    add_saved_line(db(), {.code = 4, .cash_no = 121, .mcode = 7, .qty = 9, .doc_code = 3, .cuscode = "44"});

    const std::optional<CopiedBill> b = copy_bill(db(), FinderList::cash, 120);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->rows.size(), 2u);
    EXPECT_EQ(b->rows[0].mcode, 7);
    EXPECT_EQ(b->rows[0].qty, "5");
    EXPECT_EQ(b->rows[1].mcode, 8);
    EXPECT_EQ(b->cadr1, "Anu");
    EXPECT_EQ(b->ccity, "Kochi");
    EXPECT_EQ(b->dname, "Dr Paul");
    EXPECT_EQ(b->ccode, 0);

    const std::optional<CopiedBill> customer = copy_bill(db(), FinderList::cash, 121);
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->ccode, 44);
    EXPECT_EQ(customer->dcode, 3);
    EXPECT_FALSE(copy_bill(db(), FinderList::cash, 999));
}

TEST_F(PartyFills, CopyHandsOverAtMostTheLimit)
{
    for (long m = 100; m < 100 + bill_rows_limit + 5; ++m) {
        add_product(db(), {.mcode = m, .name = QString("P%1").arg(m)});
        add_saved_line(db(), {.code = m, .cash_no = 7, .mcode = m});
        db().run_sql("insert into cust_med (reg_cust_code, mcode, qty) values (50, ?, 1)", {qlonglong(m)});
    }
    EXPECT_EQ(copy_bill(db(), FinderList::cash, 7)->rows.size(), size_t(bill_rows_limit));
    EXPECT_EQ(customer_product_rows(db(), 50).size(), size_t(bill_rows_limit));
}

TEST_F(PartyFills, ACustomersProductsInTheOrderListedAndHandedOver)
{
    db().run_sql("insert into reg_cust (code, name) values (50, 'RAM KUMAR'), (51, 'ANU')");
    db().run_sql("insert into cust_med (reg_cust_code, mcode, qty, day) values (50, 8, 2, 5), (50, 7, 3, 9)");
    const std::vector<ListEntry> customers = regular_customers(db());
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[0].text, "ANU");
    const std::vector<CustomerProduct> p = customer_products(db(), 50);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, "Calpol >> 1");
    EXPECT_EQ(p[1].qty, 3);
    EXPECT_TRUE(customer_products(db(), 51).empty());

    HandedRows handed;
    handed.give(customer_product_rows(db(), 50));
    std::optional<WaitingRow> w = handed.waiting();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mcode, 8);
    EXPECT_EQ(w->qty, "2");
    handed.taken();
    EXPECT_EQ(handed.waiting()->mcode, 7);
    handed.taken();
    EXPECT_FALSE(handed.waiting());
    handed.give({});
    EXPECT_FALSE(handed.waiting());
}

}  // namespace
}  // namespace tarvo::billing
