// The quick fills of a bill: earlier patients, the random patient, Copy of
// a saved cash bill, a regular customer's products.
#include "billing/handed_rows.h"
#include "billing/bill_finder.h"
#include "billing/party_fills.h"
#include "billing_fixture.h"
#include "core/kept_summaries.h"
#include "core/saved_lines.h"
#include "core/shared_state.h"
#include "core/master_pattern.h"

#include <gtest/gtest.h>

namespace tarvo::billing {
namespace {

using namespace tarvo::billing::test;

// The tests build this with designated initializers, which C++20 requires in declaration order, so
// moving a field can stop a call from compiling. A call names only what its case turns on; the
// rest reads as a line with no particulars.
struct SavedLine {
    long code = 0;
    // Left at 0 the line belongs to a bill still being made, so a test makes a draft simply by not
    // naming this field.
    long cash_no = 0;
    long mcode = 7;
    int qty = 1;
    // A dash in a text field is how a bill line says that nothing was entered. The searches hand
    // it back as it stands, so expected lists contain "-" where a field was not filled.
    QString name = "-";
    QString adr2 = "-", phone = "-", city = "-";
    QString doc_adr = "-";
    long doc_code = 0;
    // Text in the table, unlike doc_code; "0" means no regular customer. The copy test reads "44"
    // back as the number 44.
    QString cuscode = "0";
    QString doc_name = "-";
    int op = 2;
};

// Writes the row straight into bills with names in the case given, so a test can tell which
// functions return capitals. Columns not listed take the table's defaults.
void add_saved_line(Db& db, const SavedLine& l)
{
    // The long values are wrapped in qlonglong because QVariant has no constructor for long, and
    // the call would be ambiguous without it. The values must follow the order of the column list.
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
        // Paracetamol comes in tens and Calpol singly, which shows up later in product texts such
        // as "Calpol >> 1". Doctor 3 is the one doctor with a name here; other doctor codes in
        // these tests are compared as bare numbers.
        add_product(db(), {.mcode = 7, .name = "Paracetamol 500", .packing = 10});
        add_product(db(), {.mcode = 8, .name = "Calpol", .packing = 1});
        db().run_sql("insert into doctors (code, name) values (3, 'Dr Menon')");
    }
};

TEST_F(PartyFills, EarlierPatientsAreEachDistinctNameHoldingTheText)
{
    // These two lines share a name but differ in their other fields. The search gives one entry
    // for both, with the greatest value of each field: street B over A, telephone 555 over the
    // dash, doctor 3 over 0. The entry therefore mixes both lines and matches neither of them.
    add_saved_line(db(), {.code = 1, .cash_no = 1, .name = "Ram Kumar", .adr2 = "A street", .doc_code = 3});
    add_saved_line(db(), {.code = 2, .cash_no = 2, .name = "Ram Kumar", .adr2 = "B street", .phone = "555"});
    add_saved_line(db(), {.code = 3, .cash_no = 3, .name = "Ramesh", .city = "Kochi", .doc_adr = "Dr Paul", .op = 1});
    add_saved_line(db(), {.code = 4, .cash_no = 4, .name = "D'Souza"});
    add_saved_line(db(), {.code = 5, .cash_no = 5, .name = "50% off"});
    add_saved_line(db(), {.code = 6, .cash_no = 6, .name = "Sita"});
    // A bill being made is nobody's earlier bill.
    add_saved_line(db(), {.code = 7, .name = "Ramu", .adr2 = "Z street"});

    // Two characters are too few to start a search, although four of the names contain RA. The
    // third character brings the list.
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
    // With no doctor code on the line, the doctor's text is taken from doc_adr. When there is a
    // code, as for Ram Kumar, the name comes from the doctors table instead.
    EXPECT_EQ(ram[1].doctor, "DR PAUL");

    const struct {
        const char* typed;
        const char* found;
    } literal[] = {{"D'S", "D'SOUZA"}, {"0% ", "50% OFF"}, {"ESH", "RAMESH"}};
    // Text is matched anywhere in the name, as ESH in RAMESH shows, and an apostrophe typed by the
    // user must reach the query as plain data.
    for (const auto& c : literal) {
        const std::vector<EarlierPatient> p = previous_patients(db(), c.typed);
        ASSERT_EQ(p.size(), 1u) << c.typed;
        EXPECT_EQ(p[0].name, c.found);
    }
    // An underscore is a wildcard in SQL's like. If it were not escaped, this would match any name
    // with an A between two characters, RAM KUMAR among them; taken literally it matches none.
    EXPECT_TRUE(previous_patients(db(), "_A_").empty());
}

namespace {

// The list as the lines of the saved bills give it, each patient as one
// text: what the search read from the lines before their patients were
// kept.
QStringList earlier_patients_of_lines(Db& db, const QString& typed)
{
    QStringList out;
    // Each field is wrapped in coalesce because joining a null with || would make the whole text
    // null and lose the patient. The doctor's text is given only when no line of the name has a
    // doctor code.
    for (const QVariantMap& r : db.rows(
             "select upper(cust_name) || '|' || upper(coalesce(max(cust_adr2), '')) || '|' || "
             "upper(coalesce(max(cust_ph), '')) || '|' || upper(coalesce(max(cust_city), '')) || '|' || "
             "coalesce(max(doc_code), 0) || '|' || "
             "case when coalesce(max(doc_code), 0) = 0 then upper(coalesce(max(doc_adr), '')) else '' end as p "
             "from bills "
             "where upper(cust_name) like ? and " + saved_bill_line() + " group by cust_name order by cust_name",
             {masters::like_pattern(typed.trimmed(), masters::Match::contains)}))
        out << r.value("p").toString();
    return out;
}

// Every kept set, the walk-in's among them, that the saved lines do not
// hold, and every set they hold that is not kept.
QStringList kept_sets_unlike_lines(Db& db)
{
    // Null texts count as '' here while the kept columns are read bare, so bill_patients has to
    // store '' for a missing text. The doctor code stays null on purpose: a null code and a code
    // of 0 are different sets.
    const QString of_lines = "select distinct coalesce(cust_name, '') as n, coalesce(cust_adr2, '') as a, "
                             "coalesce(cust_ph, '') as p, coalesce(cust_city, '') as c, coalesce(doc_adr, '') "
                             "as d, doc_code as k from bills where " +
                             saved_bill_line();
    const QString kept = "select cust_name, cust_adr2, cust_ph, cust_city, doc_adr, doc_code from bill_patients";
    QStringList out;
    // Two except queries, one in each direction, so an empty result means both sides hold the same
    // sets. Except treats two nulls as equal, which lets null doctor codes match. The word 'none'
    // is needed because concat_ws skips nulls and would hide such a code in a failure message.
    for (const QVariantMap& r :
         db.rows("select 'kept ' || concat_ws('|', n, a, p, c, d, coalesce(k::text, 'none')) as s from ((" + kept +
                 ") except (" + of_lines + ")) x(n, a, p, c, d, k) union all select 'held ' || concat_ws('|', n, a, "
                 "p, c, d, coalesce(k::text, 'none')) from ((" + of_lines + ") except (" + kept +
                 ")) y(n, a, p, c, d, k) order by 1"))
        out << r.value("s").toString();
    return out;
}

QStringList earlier_patients_listed(Db& db, const QString& typed)
{
    QStringList out;
    // Builds the same text as earlier_patients_of_lines, field by field. The doctor's name is
    // dropped when there is a code, because the other side reads only bills and cannot know the
    // name.
    for (const EarlierPatient& p : previous_patients(db, typed))
        out << QStringList{p.name, p.addr2, p.phone, p.city, QString::number(p.doc_code),
                           p.doc_code == 0 ? p.doctor : QString()}
                   .join('|');
    return out;
}

}  // namespace

// The list is the saved bills' patients, the same as grouping their lines
// gives, after every kind of write of a line; a draft is nobody's until its
// bill is saved.
TEST_F(PartyFills, EarlierPatientsAreThoseOfTheSavedBillsAfterEveryWrite)
{
    struct Step {
        const char* what;
        const char* sql;
    };
    const Step steps[] = {
        {"a saved cash bill of two lines",
         "insert into bills (code, op, cash_no, mcode, sqty, cust_name, cust_adr2, cust_ph, doc_code) values "
         "(1, 2, 5, 7, 1, 'Ram Kumar', 'A street', '98470 12345', 3), "
         "(2, 2, 5, 8, 2, 'Ram Kumar', 'A street', '98470 12345', 3)"},
        {"a draft of a name of its own, and one of a saved name",
         "insert into bills (code, op, cash_no, mcode, sqty, cust_name, cust_adr2, cust_city) values "
         "(3, 2, 0, 7, 1, 'Ramya', 'Z street', 'Aluva'), (4, 2, 0, 7, 1, 'Ram Kumar', 'Z street', 'Aluva')"},
        {"the drafts saved", "update bills set cash_no = 6 where code in (3, 4)"},
        {"a credit bill, a counter bill and a debit note, a name with an apostrophe",
         "insert into bills (code, op, credit_no, counter_no, debit_no, mcode, sqty, cust_name, doc_adr) values "
         "(5, 1, 9, 0, 0, 7, 1, 'D''Souza Ram', 'Dr Paul'), (6, 3, 0, 4, 0, 7, 1, 'Kamala', '-'), "
         "(7, 10, 0, 0, 2, 7, 1, 'Ramdas', '-')"},
        {"a line of no texts", "insert into bills (code, op, cash_no, mcode, sqty, cust_name, cust_adr2, cust_ph, "
                               "cust_city, doc_adr, doc_code) values (8, 2, 7, 7, 1, 'Ramu', null, null, null, null, null)"},
        {"a cash line of the debit note's set",
         "insert into bills (code, op, cash_no, mcode, sqty, cust_name, doc_adr) values (9, 2, 8, 8, 1, 'Ramdas', '-')"},
        {"the cash line taken out, the debit note's line holding the set", "delete from bills where code = 9"},
        {"walk-in bills, a doctor chosen on some",
         "insert into bills (code, op, cash_no, credit_no, mcode, sqty, cust_name, doc_code) values "
         "(10, 2, 9, 0, 7, 1, '-', 3), (11, 2, 9, 0, 8, 1, '-', null), (12, 1, 0, 10, 7, 2, '-', 3), "
         "(13, 2, 10, 0, 7, 1, '-', 4)"},
        {"a walk-in bill opened for Modify (a draft of its line, the doctor changed)",
         "insert into bills (code, op, cash_no, mcode, sqty, cust_name, doc_code, saved_bill) values "
         "(14, 2, 0, 7, 1, '-', 5, 10)"},
        {"its SAVE: the saved line out", "delete from bills where code = 13"},
        {"its SAVE: the draft numbered", "update bills set cash_no = 10, saved_bill = 0 where code = 14"},
        {"a walk-in bill deleted whose set a credit bill holds", "delete from bills where code = 10"},
        {"the walk-in without a doctor deleted", "delete from bills where code = 11"},
        {"a walk-in bill renamed", "update bills set cust_name = 'O''NEIL' where code = 14"},
        {"a saved line taken out whose set another line holds", "delete from bills where code = 1"},
        {"a saved line's telephone changed", "update bills set cust_ph = '0484 2345678' where code = 2"},
        {"the last line of a set taken out", "delete from bills where code = 2"},
        {"a saved bill back to a draft", "update bills set cash_no = 0 where code in (3, 4)"},
        {"a name changed on a saved line", "update bills set cust_name = 'Ramakrishnan' where code = 5"},
    };
    // The text "  a" has three characters and so passes the minimum length, but it is trimmed
    // before matching and finds every name with an A. "xyz" covers the empty list.
    const char* typed[] = {"ram", "RAM", "d'so", "  a", "mal", "xyz", "o'n"};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        db().run_sql(step.sql);
        for (const char* t : typed)
            EXPECT_EQ(earlier_patients_listed(db(), t), earlier_patients_of_lines(db(), t)) << t;
        EXPECT_EQ(tarvo::test::kept_summary_drift(db(), bill_patients_summary), "");
        // The search merges all sets of a name into one entry and no typed text reaches the
        // walk-in's dash, so a leftover set could escape the lists above. This compares the sets
        // one by one.
        EXPECT_EQ(kept_sets_unlike_lines(db()), QStringList());
    }
    EXPECT_EQ(earlier_patients_listed(db(), "ram"),
              (QStringList{"RAMAKRISHNAN|-|-|-|0|DR PAUL", "RAMDAS|-|-|-|0|-", "RAMU||||0|"}));
    EXPECT_EQ(db().scalar("select count(*) from bill_patients where cust_name = '-'").toInt(), 1);
    EXPECT_EQ(db().scalar("select doc_code from bill_patients where cust_name = '-'").toInt(), 3);
    EXPECT_EQ(db().scalar("select doc_code from bill_patients where cust_name = 'O''NEIL'").toInt(), 5);
}

// Two workstations at once: one saving a line of a patient's set while the
// other takes out the last other line of it (lines of two products, so that
// they meet at the patient's row alone). Whichever came first, the set
// stays kept for the saved line.
TEST_F(PartyFills, ASetSavedWhileItsLastLineGoesStaysKept)
{
    const struct {
        const char* label;
        const char* first;
        const char* second;
    } cases[] = {
        {"the saver first", "update bills set cash_no = 6 where code = 2", "delete from bills where code = 1"},
        {"the taker first", "delete from bills where code = 1", "update bills set cash_no = 6 where code = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both cases use codes 1 and 2, so the rows of the first must go before the second starts.
        db().run_sql("delete from bills");
        db().run_sql("insert into bills (code, op, cash_no, mcode, sqty, cust_name, cust_adr2) values "
                     "(1, 2, 5, 7, 1, 'Anu', 'MG Road'), (2, 2, 0, 8, 1, 'Anu', 'MG Road')");
        Db first = file.open_another();
        // The transaction stays open after its statement, so the row locks it took are still held
        // when the second workstation arrives; without that, there would be nothing to wait for.
        first.begin();
        first.run_sql(c.first);
        const tarvo::test::SecondWorkstation second = tarvo::test::run_behind_first(file.params(), db(), first, c.second);
        EXPECT_TRUE(second.waited);
        EXPECT_TRUE(second.ran) << second.message.toStdString();
        EXPECT_EQ(earlier_patients_listed(db(), "anu"), QStringList{"ANU|MG ROAD|-|-|0|-"});
        EXPECT_EQ(tarvo::test::kept_summary_drift(db(), bill_patients_summary), "");
    }
}

// Two workstations at once, each taking out one of the last two lines of a
// patient's set (two bills deleted, or modified to another patient): each
// found the other's line still there, so the set stayed kept with no line.
// The second waits for the first and then finds none.
TEST_F(PartyFills, TheLastTwoLinesOfASetTakenOutAtOnceTakeTheSetOut)
{
    db().run_sql("insert into bills (code, op, cash_no, mcode, sqty, cust_name, cust_adr2) values "
                 "(1, 2, 5, 7, 1, 'SUNIL O''NEIL', '-'), (2, 2, 6, 8, 1, 'SUNIL O''NEIL', '-')");
    Db first = file.open_another();
    first.begin();
    first.run_sql("delete from bills where code = 1");
    // The second workstation renames instead of deleting, so the same write must take out the old
    // set and keep a new one for ANU.
    const tarvo::test::SecondWorkstation second = tarvo::test::run_behind_first(
        file.params(), db(), first, "update bills set cust_name = 'ANU' where code = 2");
    EXPECT_TRUE(second.waited);
    EXPECT_TRUE(second.ran) << second.message.toStdString();
    EXPECT_EQ(earlier_patients_listed(db(), "sunil"), QStringList());
    EXPECT_EQ(tarvo::test::kept_summary_drift(db(), bill_patients_summary), "");
}

TEST_F(PartyFills, RandomPatientDrawsACodeAndADoctorBeforeTheLast)
{
    db().run_sql(
        "insert into random_tbl (code, name, city) values (1, 'ANU', 'KOCHI'), (3, 'BINU', 'THRISSUR')");
    // Asserted first because the next line dereferences the result. The draws fit 1 + floor(draw ×
    // 3): 0.0 gives code 1, 0.99 gives 3, and 0.5 gives 2, which has no row.
    ASSERT_TRUE(random_patient(db(), 3, 0.0));
    EXPECT_EQ(random_patient(db(), 3, 0.0)->name, "ANU");
    EXPECT_EQ(random_patient(db(), 3, 0.99)->city, "THRISSUR");
    EXPECT_FALSE(random_patient(db(), 3, 0.5));  // code 2: a gap
    EXPECT_EQ(random_doctor_position(0, 0.99), 0);
    // The position stays below the first argument: 0.99 × 2 is 1.98, giving 1. With 0 there is
    // nothing to draw from and the position is 0.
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
    // Shares product 7 with bill 120, so its 9 units would show in the sum if the copy did not
    // keep to one bill number.
    add_saved_line(db(), {.code = 4, .cash_no = 121, .mcode = 7, .qty = 9, .doc_code = 3, .cuscode = "44"});

    const std::optional<CopiedBill> b = copy_bill(db(), FinderList::cash, 120);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->rows.size(), 2u);
    EXPECT_EQ(b->rows[0].mcode, 7);
    EXPECT_EQ(b->rows[0].qty, "5");
    EXPECT_EQ(b->rows[1].mcode, 8);
    // The copy keeps the name as saved, where the patient search returns capitals.
    EXPECT_EQ(b->cadr1, "Anu");
    EXPECT_EQ(b->ccity, "Kochi");
    EXPECT_EQ(b->dname, "Dr Paul");
    EXPECT_EQ(b->ccode, 0);

    const std::optional<CopiedBill> customer = copy_bill(db(), FinderList::cash, 121);
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->ccode, 44);
    EXPECT_EQ(customer->dcode, 3);
    // A number with no lines gives an empty optional, not a bill without rows.
    EXPECT_FALSE(copy_bill(db(), FinderList::cash, 999));
}

TEST_F(PartyFills, CopyHandsOverAtMostTheLimit)
{
    // Every line has a product of its own, since lines of one product would be summed into a
    // single row and never reach the limit. Starting at 100 keeps clear of products 7 and 8 from
    // SetUp.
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
    // Product 8 is put in ahead of 7 and expected first, so a list sorted by product code would
    // fail here.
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
    // Asking for the waiting row does not use it up; the queue moves on only when taken is called.
    // The form can therefore look at the same row repeatedly until its line is entered.
    std::optional<WaitingRow> w = handed.waiting();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mcode, 8);
    EXPECT_EQ(w->qty, "2");
    handed.taken();
    EXPECT_EQ(handed.waiting()->mcode, 7);
    handed.taken();
    EXPECT_FALSE(handed.waiting());
    // Handing over an empty list is allowed and leaves nothing waiting, the same state as after
    // the last row is taken.
    handed.give({});
    EXPECT_FALSE(handed.waiting());
}

}  // namespace
}  // namespace tarvo::billing
