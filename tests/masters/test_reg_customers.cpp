// Regular customers with their ledger accounts and products, and the ready
// customer names.
#include "masters_fixture.h"

#include "masters/chart_of_accounts.h"
#include "masters/ledger_accounts.h"
#include "masters/ready_names.h"
#include "masters/reg_customers.h"

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

// Helpers for the customer tests: input() makes the smallest customer that can be saved, and
// line() makes a product row as the screen's ADD would.
class RegularCustomer : public MastersTest {
protected:
    // Sets the name alone. Text boxes left out are stored as "-", and a city left out as 0.
    static RegCustInput input(const QString& name)
    {
        RegCustInput in;
        in.boxes.insert("name", name);
        return in;
    }

    // Sends the row through check_product_line, so that tests save the same CustProduct as the
    // form would, marked "+" for writing. The "X" stands for the customer's name, which the check
    // wants filled; the name on the returned line is the product's own.
    CustProduct line(long long mcode, const QString& qty, const QString& day)
    {
        ProductLineInput in;
        in.name = "X";
        in.mcode = mcode;
        in.qty = qty;
        in.day = day;
        const ProductLineCheck c = check_product_line(db(), RegCustForm::add, in);
        // The streamed text is evaluated just when the expectation fails, that is when a refusal
        // is present, so reading it through the optional is sound.
        EXPECT_FALSE(c.refusal.has_value()) << c.refusal->text.toStdString();
        return c.line;
    }

    // Read before an add, this gives the code to expect: the new customer gets this value plus
    // one.
    long long highest_account() { return column("select max(code) from ledger_acts").toLongLong(); }
    int count(const QString& sql, const QVariantList& params = {}) { return column(sql, params).toInt(); }
};

// The new customer's code is the highest account code plus one, in both
// tables; the account is a customer's (24) opened on the year's first day; the products are
// written with them.
TEST_F(RegularCustomer, NewCustomerIsAnAccountOfTheCustomersGroup)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long aspirin = add_product("ASPIRIN", "10", man);
    const long long brufen = add_product("BRUFEN", "10", man);
    // Must be read before the add, as the new account itself becomes the highest. The data file
    // already has accounts, so the code is not simply 1.
    const long long highest = highest_account();
    db().run_sql("insert into city (name) values ('PUNE')");
    const long long pune = column("select code from city where name = 'PUNE'").toLongLong();

    // The name is trimmed and put in capitals. The address below is trimmed but keeps its letters:
    // " 12 MG Road " is stored as "12 MG Road".
    RegCustInput in = input("  ravi kumar ");
    in.boxes.insert("addr1", " 12 MG Road ");
    in.boxes.insert("phone", "98200");
    in.city = pune;
    const SaveResult r = add_regular_customer(db(), in, {line(aspirin, "2", "5"), line(brufen, "1", "28")});
    ASSERT_TRUE(r.ok()) << r.tx.message.toStdString();
    EXPECT_EQ(r.key, highest + 1);

    auto account = db().rows("select * from ledger_acts where code = ?", {r.key});
    ASSERT_EQ(account.size(), 1u);
    EXPECT_EQ(account[0]["name"].toString(), "RAVI KUMAR");
    EXPECT_EQ(account[0]["type"].toInt(), 24);
    EXPECT_EQ(account[0]["op_dt"].toDate(), column("select dt1 from super").toDate());
    EXPECT_EQ(account[0]["addr1"].toString(), "12 MG Road");
    // A box left empty is stored as "-" in the account as well as in the customer's row, which the
    // loop below checks for five more boxes.
    EXPECT_EQ(account[0]["addr2"].toString(), "-");
    // The same value has two column names: phone in reg_cust, ph in ledger_acts.
    EXPECT_EQ(account[0]["ph"].toString(), "98200");
    EXPECT_EQ(account[0]["city"].toLongLong(), pune);
    const auto row = load_regular_customer(db(), r.key);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->boxes.value("name"), "RAVI KUMAR");
    for (const char* empty : {"addr2", "pin", "email", "id", "tag"})
        EXPECT_EQ(row->boxes.value(empty), "-") << empty;
    EXPECT_EQ(row->city, pune);
    ASSERT_EQ(row->products.size(), 2u);
    EXPECT_EQ(row->products[0].name, "ASPIRIN");
    EXPECT_EQ(row->products[0].qty, "2");
    EXPECT_EQ(row->products[1].day, "28");
    // Rows come back from loading already marked "+", so saving a customer unchanged keeps its
    // products.
    EXPECT_EQ(row->products[1].mark, "+");

    // The next one, with no product and no city: no `cust_med` row, the
    // city left to the table (0).
    const SaveResult second = add_regular_customer(db(), input("SITA"), {});
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.key, highest + 2);
    EXPECT_EQ(count("select count(*) from cust_med where reg_cust_code = ?", {second.key}), 0);
    EXPECT_EQ(count("select city from reg_cust where code = ?", {second.key}), 0);
}

// A customer cannot take the name of another customer nor of any ledger
// account; nothing is written then.
TEST_F(RegularCustomer, NameOfAnAccountOrCustomerIsRefused)
{
    ASSERT_TRUE(add_regular_customer(db(), input("RAVI"), {}).ok());
    // Counted after RAVI is saved, since his account is one of them. The four refused attempts
    // must leave this number as it is.
    const int accounts = count("select count(*) from ledger_acts");
    // " ravi " is both a customer and, through that customer, an account; the expected text shows
    // that the customer test answers first. "cash" and "Capital Account" are accounts without a
    // customer, so they get the other text.
    struct Case {
        const char* name;
        const char* text;
        const char* title;
    } cases[] = {
        {" ravi ", "THIS CUSTOMER NAME ALREADY EXIST", "TARVO : DUPLICATE DATA"},
        {"cash", "THIS NAME ALREADY EXIST", "TARVO : DUPLICATE DATA"},
        {"Capital Account", "THIS NAME ALREADY EXIST", "TARVO : DUPLICATE DATA"},
        {"   ", "INVALID DATA", "TARVO : INVALID DATA"},
    };
    for (const Case& c : cases) {
        const SaveResult r = add_regular_customer(db(), input(c.name), {});
        EXPECT_EQ(r.kind, SaveResult::refused) << c.name;
        EXPECT_EQ(r.refusal.text, c.text) << c.name;
        EXPECT_EQ(r.refusal.title, c.title) << c.name;
        EXPECT_EQ(r.refusal.field, "name");
    }
    EXPECT_EQ(count("select count(*) from ledger_acts"), accounts);
    EXPECT_EQ(count("select count(*) from reg_cust"), 1);
}

// The checks of ADD in their order, with each form's texts and boxes.
TEST_F(RegularCustomer, ProductRowChecks)
{
    const long long aspirin = add_product("ASPIRIN", "10", add_man("CIPLA", "CIP"));
    // One press of ADD on either form. chosen tells whether a customer is selected, which matters
    // on the modify form; style is the message box style. Days 1 and 28 are accepted, 0, 29 and an
    // empty day refused, and a day up to 28 occurs in every month. A code that no product has
    // (999) is answered like no product at all. Titles and texts differ between the forms and are
    // compared exactly, including the blank that begins one title.
    struct Case {
        RegCustForm form;
        bool chosen;
        const char* name;
        std::optional<long long> mcode;
        const char* qty;
        const char* day;
        const char* text;  // empty: accepted
        const char* title;
        int style;
        const char* field;
    } cases[] = {
        {RegCustForm::add, true, "RAVI", aspirin, "2", "1", "", "", 0, ""},
        {RegCustForm::add, true, "RAVI", aspirin, " 10 ", "28", "", "", 0, ""},
        {RegCustForm::add, true, "", aspirin, "2", "5", "INVALID DATA", " TARVO : INVALID DATA", mb_critical,
         "name"},
        {RegCustForm::add, true, "RAVI", std::nullopt, "2", "5", "INVALID SELECTION", "TARVO : INVALID DATA",
         mb_information, "product"},
        {RegCustForm::add, true, "RAVI", aspirin, "0", "5", "INVALID QUANTITY", "TARVO : INVALID DATA",
         mb_information, "qty"},
        {RegCustForm::add, true, "RAVI", aspirin, "1.5", "5", "INVALID QUANTITY", "TARVO : INVALID DATA",
         mb_information, "qty"},
        {RegCustForm::add, true, "RAVI", aspirin, "2", "29", "INVALID DAY, DAY SHOULD BE WITHIN 28.",
         "TARVO : INVALID DATA", mb_information, "day"},
        {RegCustForm::add, true, "RAVI", aspirin, "2", "0", "INVALID DAY, DAY SHOULD BE WITHIN 28.",
         "TARVO : INVALID DATA", mb_information, "day"},
        {RegCustForm::add, true, "RAVI", aspirin, "2", "", "INVALID DAY, DAY SHOULD BE WITHIN 28.",
         "TARVO : INVALID DATA", mb_information, "day"},
        {RegCustForm::add, true, "RAVI", 999, "2", "5", "INVALID SELECTION", "TARVO : INVALID DATA",
         mb_information, "product"},
        {RegCustForm::modify, false, "RAVI", aspirin, "2", "5", "INVALID DATA", "", mb_ok, "customer"},
        {RegCustForm::modify, true, "", aspirin, "2", "5", "INVALID DATA", "", mb_ok, "name"},
        {RegCustForm::modify, true, "RAVI", std::nullopt, "2", "5", "INVALID SELECTION", "", mb_ok,
         "product"},
        {RegCustForm::modify, true, "RAVI", aspirin, "-1", "5", "INVALID QUANTITY", "", mb_ok, "qty"},
        {RegCustForm::modify, true, "RAVI", aspirin, "2", "31", "INVALID DAY", "TARVO : INVALID DATA",
         mb_information, "day"},
        {RegCustForm::modify, true, "RAVI", aspirin, "2", "7", "", "", 0, ""},
    };
    for (const Case& c : cases) {
        // Filled by position, so this relies on the members being declared in the order chosen,
        // name, mcode, qty, day.
        ProductLineInput in{c.chosen, c.name, c.mcode, c.qty, c.day};
        const ProductLineCheck r = check_product_line(db(), c.form, in);
        const std::string what = std::string(c.name) + "/" + c.qty + "/" + c.day;
        if (QString(c.text).isEmpty()) {
            ASSERT_FALSE(r.refusal.has_value()) << what << ": " << r.refusal->text.toStdString();
            // The line carries the product's name, looked up by its code, and not the "RAVI" that
            // was passed in as the customer.
            EXPECT_EQ(r.line.name, "ASPIRIN");
            // Blanks around the quantity are dropped: " 10 " becomes "10".
            EXPECT_EQ(r.line.qty, QString(c.qty).trimmed());
            EXPECT_EQ(r.line.day, c.day);
            // An accepted row has no refusal, so the checks below, which read through the
            // optional, must be skipped.
            continue;
        }
        ASSERT_TRUE(r.refusal.has_value()) << what;
        EXPECT_EQ(r.refusal->text, c.text) << what;
        EXPECT_EQ(r.refusal->title, c.title) << what;
        EXPECT_EQ(r.refusal->style, c.style) << what;
        EXPECT_EQ(r.refusal->field, c.field) << what;
    }
}

// A change keeps the customer and its account equal; rows marked "-" go,
// rows marked "+" are written, a new row marked "-" is not.
TEST_F(RegularCustomer, ChangeWritesCustomerAccountAndMarkedProducts)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", man);
    const long long b = add_product("BRUFEN", "10", man);
    const long long c = add_product("CROCIN", "10", man);
    db().run_sql("insert into city (name) values ('PUNE')");
    const long long pune = column("select code from city where name = 'PUNE'").toLongLong();
    RegCustInput in = input("RAVI");
    in.city = pune;
    const long long code = add_regular_customer(db(), in, {line(a, "2", "5"), line(b, "1", "6")}).key;
    ASSERT_GT(code, 0);
    // Needed for the rename to "sita" below, which must clash with a customer other than the one
    // being changed.
    ASSERT_TRUE(add_regular_customer(db(), input("SITA"), {}).ok());

    // The products come back in the order they were added, ASPIRIN at 0 and BRUFEN at 1; the edits
    // by index below depend on it.
    auto row = load_regular_customer(db(), code);
    std::vector<CustProduct> products = row->products;
    products[0].qty = "4";   // changed
    products[1].mark = "-";  // deleted
    // CROCIN goes in twice: this copy with day 1, marked "-", and a second one with day 9, marked
    // "+". Reading day 9 back at the end shows that the marked copy was passed over and did not
    // get in the way of the other.
    CustProduct dropped = line(c, "1", "1");
    dropped.mark = "-";  // new, then marked: not written
    products.push_back(dropped);
    products.push_back(line(c, "3", "9"));  // new

    RegCustInput changed = input("ravi k");
    changed.boxes.insert("phone", "555");
    // No city chosen: the customer and its account name "-" (0).
    EXPECT_EQ(modify_regular_customer(db(), code, input("sita"), products).refusal.text,
              "THIS CUSTOMER NAME ALREADY EXIST");
    // The refused changes are tried before the good one and with the same products, so that the
    // good save still starts from the customer as first stored.
    EXPECT_EQ(modify_regular_customer(db(), code, input("Cash"), products).refusal.text,
              "THIS NAME ALREADY EXIST");
    // Without a customer to change, the refusal names the customer box, although name and products
    // are good.
    EXPECT_EQ(modify_regular_customer(db(), std::nullopt, changed, products).refusal.field, "customer");
    const SaveResult r = modify_regular_customer(db(), code, changed, products);
    ASSERT_TRUE(r.ok()) << r.tx.message.toStdString();

    row = load_regular_customer(db(), code);
    EXPECT_EQ(row->boxes.value("name"), "RAVI K");
    EXPECT_EQ(row->boxes.value("phone"), "555");
    EXPECT_EQ(row->city, 0);
    EXPECT_EQ(column("select name from ledger_acts where code = ?", {code}).toString(), "RAVI K");
    EXPECT_EQ(column("select ph from ledger_acts where code = ?", {code}).toString(), "555");
    EXPECT_EQ(column("select city from ledger_acts where code = ?", {code}).toLongLong(), 0);
    // Four rows were sent and two remain: ASPIRIN with its new quantity and the second CROCIN.
    // BRUFEN was deleted, and the first CROCIN was not written.
    ASSERT_EQ(row->products.size(), 2u);
    EXPECT_EQ(row->products[0].mcode, a);
    EXPECT_EQ(row->products[0].qty, "4");
    EXPECT_EQ(row->products[1].mcode, c);
    EXPECT_EQ(row->products[1].day, "9");

    // Its own name is accepted; a stored row deleted meanwhile by another
    // workstation is written again.
    Db other = file.open_another();
    // The rows loaded above still hold CROCIN marked "+", though its stored row is now gone.
    // Merely updating the stored row would change nothing and leave a count of 1; the save has to
    // insert it again to reach 2.
    other.run_sql("delete from cust_med where mcode = ?", {c});
    ASSERT_TRUE(modify_regular_customer(db(), code, changed, row->products).ok());
    EXPECT_EQ(count("select count(*) from cust_med where reg_cust_code = ?", {code}), 2);
}

// A change keeps the account's opening date: the year-end roll-over carries
// the accounts opened before the new year, so a phone number changed in the
// new year before the balances are pulled must not drop last year's debt.
TEST_F(RegularCustomer, ChangeKeepsTheAccountsOpeningDate)
{
    db().run_sql("update super set dt1 = '2025-04-01', dt2 = '2026-03-31'");
    const long long code = add_regular_customer(db(), input("RAVI"), {}).key;
    // Moves the account into the year before: it opened on 2024-06-01, while the current year
    // begins on 2025-04-01. The customer was added in the current year, so its own opening date
    // would not show the difference.
    db().run_sql(
        "update ledger_acts set op_dt = '2024-06-01', opbal = 520.25, clos_bal = 520.25 where code = ?",
        {code});
    RegCustInput changed = input("RAVI");
    // Changes something that the account holds too. Finding the new phone there proves that the
    // save did write the account row, so the unchanged opening date is not just the result of an
    // untouched row.
    changed.boxes.insert("phone", "98200");
    ASSERT_TRUE(modify_regular_customer(db(), code, changed, {}).ok());
    // before_year makes the comparison in SQL between the account's date and the start of the
    // year. A save that put dt1 into op_dt again would compare equal dates and give false.
    const auto account = db().rows(
        "select op_dt, opbal, ph, op_dt < (select dt1 from super) as before_year from ledger_acts where code "
        "= ?",
        {code});
    ASSERT_EQ(account.size(), 1u);
    EXPECT_EQ(account[0]["op_dt"].toDate(), QDate(2024, 6, 1));
    EXPECT_TRUE(account[0]["before_year"].toBool());
    EXPECT_EQ(Money::from_variant(account[0]["opbal"]).fmt2(), "520.25");
    EXPECT_EQ(account[0]["ph"].toString(), "98200");
}

// The account screen neither renames nor moves a customer's account: the
// customer screen changes both rows, and a change on the account alone
// would be undone by the next customer SAVE. Its other details it changes.
TEST_F(RegularCustomer, AccountScreenLeavesNameAndGroupToTheCustomerScreen)
{
    const long long code = add_regular_customer(db(), input("RAVI"), {}).key;
    // Gives what the account screen would send back unchanged. It reads the account anew at each
    // call, so a call after a rename carries the new name. Balances are passed as text, hence
    // balance_text.
    auto account_input = [&] {
        const auto row = load_account(db(), code);
        AccountInput in;
        in.name = row->name;
        in.type = row->type;
        in.opbal = balance_text(row->opbal);
        in.un_opbal = balance_text(row->un_opbal);
        in.boxes = row->boxes;
        in.state = row->state;
        in.city = row->city;
        return in;
    };
    AccountInput renamed = account_input();
    renamed.name = "Ravi Kumar";
    AccountInput moved = account_input();
    moved.type = group_suppliers;
    // Each input differs from the stored account in one thing, and the refusal must name that box:
    // name for the rename, type for the move to another group.
    for (const auto& [in, field] : {std::pair{renamed, "name"}, std::pair{moved, "type"}}) {
        const SaveResult r = modify_ledger_account(db(), code, in);
        ASSERT_EQ(r.kind, SaveResult::refused) << field;
        EXPECT_EQ(r.refusal.text,
                  "THIS A/C BELONGS TO A REGULAR CUSTOMER. CHANGE ITS NAME OR GROUP ON THE REGULAR CUSTOMER "
                  "SCREEN.");
        EXPECT_EQ(r.refusal.title, "TARVO : REGRET");
        EXPECT_EQ(r.refusal.field, field);
    }
    // Name and group are read as one text, so a single comparison shows that neither refused save
    // changed them.
    EXPECT_EQ(column("select name || ' ' || type from ledger_acts where code = ?", {code}).toString(),
              "RAVI 24");

    AccountInput details = account_input();
    details.name = " ravi ";  // the same name as the screen stores it
    details.boxes["fax"] = "0487";
    ASSERT_TRUE(modify_ledger_account(db(), code, details).ok());
    EXPECT_EQ(column("select fax from ledger_acts where code = ?", {code}).toString(), "0487");

    // Renamed on the customer screen, both rows follow, and a later SAVE on
    // either screen keeps the new name.
    ASSERT_TRUE(modify_regular_customer(db(), code, input("RAVI KUMAR"), {}).ok());
    // The input is built again here because the name has changed. The earlier one still says "
    // ravi ", which now differs from the stored name and would be refused as a rename.
    ASSERT_TRUE(modify_ledger_account(db(), code, account_input()).ok());
    ASSERT_TRUE(modify_regular_customer(db(), code, input("RAVI KUMAR"), {}).ok());
    EXPECT_EQ(column("select name from ledger_acts where code = ?", {code}).toString(), "RAVI KUMAR");
    EXPECT_EQ(column("select name from reg_cust where code = ?", {code}).toString(), "RAVI KUMAR");
}

// A customer added in an earlier year's data file (the year closed, its
// next year made) opens on that year's first day, as the account screen
// opens an account: the roll-over's carry takes its balance.
TEST_F(RegularCustomer, ACustomerAddedInAnEarlierYearOpensOnItsFirstDay)
{
    // Puts the data file into the year from April 2009 to March 2010, long past, so an account
    // opened on today's date could not pass for one opened on dt1.
    db().run_sql("update super set dt1 = '2009-04-01', dt2 = '2010-03-31'");
    const long long code = add_regular_customer(db(), input("D'SOUZA"), {}).key;
    ASSERT_GT(code, 0);
    EXPECT_EQ(column("select op_dt from ledger_acts where code = ?", {code}).toDate(), QDate(2009, 4, 1));
}

// The customer screen and the account screen write one party: a change of
// address, city, pin, phone or e-mail on either is in both rows, and a SAVE
// of the other screen's loaded values keeps it.
TEST_F(RegularCustomer, AddressAndPhoneChangedOnEitherScreenStayChanged)
{
    // Two cities are needed because each screen in turn moves the party: to GOA on the account
    // screen, back to PUNE on the customer screen.
    db().run_sql("insert into city (name) values ('PUNE'), ('GOA')");
    const long long pune = column("select code from city where name = 'PUNE'").toLongLong();
    const long long goa = column("select code from city where name = 'GOA'").toLongLong();
    RegCustInput in = input("RAVI");
    in.boxes.insert("addr1", "12 MG ROAD");
    in.boxes.insert("phone", "98200");
    in.city = pune;
    const long long code = add_regular_customer(db(), in, {}).key;
    ASSERT_GT(code, 0);
    // Both lambdas load the row at each call, so what they send is what the last save on either
    // screen left. Calling one without changing its result stands for opening that screen and
    // pressing SAVE.
    auto account_input = [&] {
        const auto row = load_account(db(), code);
        AccountInput a;
        a.name = row->name;
        a.type = row->type;
        a.opbal = balance_text(row->opbal);
        a.un_opbal = balance_text(row->un_opbal);
        a.boxes = row->boxes;
        a.state = row->state;
        a.city = row->city;
        return a;
    };
    auto customer_input = [&] {
        const auto row = load_regular_customer(db(), code);
        RegCustInput c;
        c.boxes = row->boxes;
        c.city = row->city;
        return c;
    };
    // Joins six values of the customer, " = ", and the same six of the account, in the same order,
    // though phone and email are called ph and e_mail there. Equal text on both sides means equal
    // rows. In SQL a null joined with || makes the whole result null, so a null column would show
    // up as a mismatch too.
    const QString both =
        "select r.addr1 || '|' || r.addr2 || '|' || r.city || '|' || r.pin || '|' || r.phone || '|' || r.email "
        "|| ' = ' || a.addr1 || '|' || a.addr2 || '|' || a.city || '|' || a.pin || '|' || a.ph || '|' || "
        "a.e_mail from reg_cust r join ledger_acts a on a.code = r.code where r.code = ?";

    // On the account screen: the customer follows, and its own SAVE keeps it.
    AccountInput changed = account_input();
    changed.boxes["addr1"] = "4 STATION ROAD";
    changed.boxes["addr2"] = "NEAR O'BRIEN HALL";
    changed.boxes["pin"] = "411001";
    changed.boxes["ph"] = "020 2555";
    changed.boxes["e_mail"] = "ravi@example.in";
    changed.city = goa;
    ASSERT_TRUE(modify_ledger_account(db(), code, changed).ok());
    // The city is stored by its code, so the expected text takes the number and not the name.
    const QString after_account = QString("4 STATION ROAD|NEAR O'BRIEN HALL|%1|411001|020 2555|ravi@example.in").arg(goa);
    EXPECT_EQ(column(both, {code}).toString(), after_account + " = " + after_account);
    // Saves the customer with the values just loaded. Had the account screen changed ledger_acts
    // alone, the customer would load the old address and write it back over the new one here.
    ASSERT_TRUE(modify_regular_customer(db(), code, customer_input(), {}).ok());
    EXPECT_EQ(column(both, {code}).toString(), after_account + " = " + after_account);

    // On the customer screen: the account follows, and its own SAVE keeps it.
    RegCustInput again = customer_input();
    again.boxes["phone"] = "98450";
    again.boxes["addr1"] = "7 BEACH ROAD";
    again.city = pune;
    ASSERT_TRUE(modify_regular_customer(db(), code, again, {}).ok());
    // Three values changed on the customer screen; the second address line, pin and e-mail are
    // still those typed on the account screen.
    const QString after_customer = QString("7 BEACH ROAD|NEAR O'BRIEN HALL|%1|411001|98450|ravi@example.in").arg(pune);
    EXPECT_EQ(column(both, {code}).toString(), after_customer + " = " + after_customer);
    ASSERT_TRUE(modify_ledger_account(db(), code, account_input()).ok());
    EXPECT_EQ(column(both, {code}).toString(), after_customer + " = " + after_customer);
}

// Two workstations editing one customer each add the same product: the
// first is written, the second is told and writes nothing, and the
// customer lists the product once.
TEST_F(RegularCustomer, ProductAddedOnTwoWorkstationsIsListedOnce)
{
    const long long a = add_product("ASPIRIN", "10", add_man("CIPLA", "CIP"));
    const long long code = add_regular_customer(db(), input("RAVI"), {}).key;
    Db other = file.open_another();
    ASSERT_TRUE(modify_regular_customer(other, code, input("RAVI"), {line(a, "2", "5")}).ok());
    // This row comes from line() and not from loading, so it counts as new. A new row for a
    // product already stored is refused, whereas a loaded row whose stored copy has gone is
    // written again, as the test of changes above shows.
    const SaveResult second = modify_regular_customer(db(), code, input("RAVI K"), {line(a, "3", "9")});
    ASSERT_EQ(second.kind, SaveResult::refused);
    EXPECT_EQ(second.refusal.text, "THIS MEDICINE ALREADY ADDED  IN THE LIST : ASPIRIN");
    EXPECT_EQ(second.refusal.title, "TARVO : DUPLICATE DATA");
    EXPECT_EQ(second.refusal.field, "product");
    EXPECT_EQ(count("select count(*) from cust_med where reg_cust_code = ?", {code}), 1);
    // The first workstation's quantity 2 stands, not the 3 sent second. The new name sent along
    // with it is not saved either, so the refusal covers the whole save.
    EXPECT_EQ(count("select qty from cust_med where reg_cust_code = ?", {code}), 2);
    EXPECT_EQ(column("select name from reg_cust where code = ?", {code}).toString(), "RAVI");
}

// A customer, its account and its products are written in one transaction:
// a product row the data file refuses leaves neither the customer nor its
// account behind.
TEST_F(RegularCustomer, FailedProductRowLeavesNothingBehind)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", man);
    const long long b = add_product("BRUFEN", "10", man);
    // Makes the table refuse a row that the form's check accepts: 500 is a valid quantity there
    // but breaks qty < 100. The error thus comes from the database during the save, and the kind
    // is failed, not refused.
    db().run_sql("alter table cust_med add constraint test_small_qty check (qty < 100)");
    const int accounts = count("select count(*) from ledger_acts");
    // ASPIRIN with quantity 1 is acceptable to the table and BRUFEN with 500 is not. An empty
    // cust_med afterwards shows that the good row is not kept either.
    const SaveResult r = add_regular_customer(db(), input("RAVI"), {line(a, "1", "5"), line(b, "500", "5")});
    EXPECT_EQ(r.kind, SaveResult::failed);
    EXPECT_EQ(count("select count(*) from ledger_acts"), accounts);
    EXPECT_EQ(count("select count(*) from reg_cust"), 0);
    EXPECT_EQ(count("select count(*) from cust_med"), 0);

    const long long code = add_regular_customer(db(), input("RAVI"), {line(a, "1", "5")}).key;
    std::vector<CustProduct> products = load_regular_customer(db(), code)->products;
    // Set on the loaded row directly, past the form's check. The failing product must also undo
    // the new name in both tables.
    products[0].qty = "500";
    EXPECT_EQ(modify_regular_customer(db(), code, input("RAVI NEW"), products).kind, SaveResult::failed);
    EXPECT_EQ(column("select name from ledger_acts where code = ?", {code}).toString(), "RAVI");
    EXPECT_EQ(column("select name from reg_cust where code = ?", {code}).toString(), "RAVI");
}

// A customer named on a bill or on either side of a day-book line stays;
// one without is deleted with its account and products.
TEST_F(RegularCustomer, DeleteIsRefusedWhileABillOrVoucherNamesIt)
{
    const long long a = add_product("ASPIRIN", "10", add_man("CIPLA", "CIP"));
    const long long code = add_regular_customer(db(), input("RAVI"), {line(a, "1", "5")}).key;
    // Here name is the statement that creates the reference, with ? for the customer's code, and
    // release is the one that takes it away. Bills have a text of their own; both sides of a
    // day-book line share one.
    struct Case {
        const char* name;
        const char* text;
        const char* release;
    } cases[] = {
        {"insert into bills (code, cuscode, op) values (1, ?, 3)",
         "REFERENCE OF THIS REGULAR CUSTOMER EXISTS IN BILLS AND HENCE CANNOT BE DELETED.",
         "delete from bills"},
        {"insert into daybok (recact, payact, amount) values (?, 1, 10)",
         "REFERENCE OF THIS REGULAR CUSTOMER EXISTS. HENCE CANNOT BE DELETED.", "delete from daybok"},
        {"insert into daybok (recact, payact, amount) values (1, ?, 10)",
         "REFERENCE OF THIS REGULAR CUSTOMER EXISTS. HENCE CANNOT BE DELETED.", "delete from daybok"},
    };
    for (const Case& c : cases) {
        db().run_sql(c.name, {QString::number(code)});
        const auto r = customer_delete_refusal(db(), code);
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->text, c.text);
        EXPECT_EQ(r->title, "TARVO : REGRET");
        // The delete makes the test again for itself and gives the same text, so a caller that did
        // not ask beforehand is refused as well.
        EXPECT_EQ(delete_regular_customer(db(), code).refusal.text, c.text);
        // Removes this reference, so that the next case is refused on its own account and the
        // delete after the loop finds none.
        db().run_sql(c.release);
    }
    EXPECT_EQ(count("select count(*) from reg_cust"), 1);
    ASSERT_TRUE(delete_regular_customer(db(), code).ok());
    EXPECT_EQ(count("select count(*) from reg_cust"), 0);
    EXPECT_EQ(count("select count(*) from ledger_acts where code = ?", {code}), 0);
    // The customer was saved with one product, so an empty table shows that the delete took its
    // product row along.
    EXPECT_EQ(count("select count(*) from cust_med"), 0);
}

// Money on the customer's account, an opening or closing balance or a
// carried bill, keeps the customer as a bill or a voucher would.
TEST_F(RegularCustomer, DeleteIsRefusedWhileMoneyStandsOnItsAccount)
{
    const long long code = add_regular_customer(db(), input("RAVI"), {}).key;
    // Each statement puts money in one place: the opening balance, the closing balance, or a bill
    // brought forward. One of them is enough for a refusal, with no row in bills or daybok.
    for (const char* money : {"update ledger_acts set opbal = 520.25 where code = ?",
                              "update ledger_acts set clos_bal = 10 where code = ?",
                              "insert into outstandings (party_act, ori_dr_amt) values (?, 520.25)"}) {
        db().run_sql(money, {code});
        const auto r = customer_delete_refusal(db(), code);
        ASSERT_TRUE(r.has_value()) << money;
        EXPECT_EQ(r->text, "REFERENCE OF THIS REGULAR CUSTOMER EXISTS. HENCE CANNOT BE DELETED.");
        EXPECT_EQ(r->title, "TARVO : REGRET");
        EXPECT_EQ(delete_regular_customer(db(), code).kind, SaveResult::refused);
        // After the refused delete both rows must still be there, the account as well as the
        // customer.
        EXPECT_EQ(count("select count(*) from ledger_acts where code = ?", {code}), 1);
        EXPECT_EQ(count("select count(*) from reg_cust where code = ?", {code}), 1);
        // Clears the balances and the carried bill whichever was set, so the next statement stands
        // alone. After the last round nothing is left, and the delete below succeeds.
        db().run_sql("update ledger_acts set opbal = 0, clos_bal = 0 where code = ?", {code});
        db().run_sql("delete from outstandings");
    }
    EXPECT_TRUE(delete_regular_customer(db(), code).ok());
}

TEST_F(RegularCustomer, SimilarNamesLeaveTheChosenCustomerOut)
{
    const long long ravi = add_regular_customer(db(), input("RAVI"), {}).key;
    add_regular_customer(db(), input("RAVINDRA"), {});
    add_regular_customer(db(), input("SITA"), {});
    // The text is found inside the name, "avi" in RAVI, whereas the product search matches from
    // the beginning. The optional third argument leaves one customer out, so a customer being
    // edited is not shown as similar to itself.
    EXPECT_EQ(*similar_customers(db(), "avi"), (QStringList{"RAVI", "RAVINDRA"}));
    EXPECT_EQ(*similar_customers(db(), "avi", ravi), QStringList{"RAVINDRA"});
    // Blank text gives no value, meaning that no search was made, and not an empty list.
    EXPECT_FALSE(similar_customers(db(), " ").has_value());
}

class ReadyNames : public MastersTest {};

TEST_F(ReadyNames, AddedInCapitalsDeletedWhateverTheLetters)
{
    ASSERT_TRUE(add_ready_name(db(), " d'souza ", "goa", "Dr. Rao").ok());
    auto rows = db().rows("select name, city, doctor from random_tbl");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"].toString(), "D'SOUZA");  // intact, apostrophe and all
    EXPECT_EQ(rows[0]["city"].toString(), "GOA");
    EXPECT_EQ(rows[0]["doctor"].toString(), "DR. RAO");
    ASSERT_TRUE(add_ready_name(db(), "RAM", "", "").ok());
    // An empty city reads back as empty text, not as the "-" that a regular customer's empty boxes
    // get.
    EXPECT_EQ(column("select city from random_tbl where name = 'RAM'").toString(), "");

    // "D'Souza" equals the stored name whatever the letters. The long name has 53 characters
    // against 50, the long city 27 against 25; such text is refused and not cut short, and the
    // refusal names the box that is too long.
    struct Case {
        const char* name;
        const char* city;
        const char* text;
        const char* field;
    } cases[] = {
        {" ", "", "INVALID DATA", "name"},
        {"D'Souza", "", "NAME ALREADY EXIST.", "name"},
        {"A NAME LONGER THAN THE FIFTY CHARACTERS OF ITS COLUMN", "", "INVALID DATA", "name"},
        {"SHYAM", "A CITY LONGER THAN 25 CHARS", "INVALID DATA", "city"},
    };
    for (const Case& c : cases) {
        const SaveResult r = add_ready_name(db(), c.name, c.city, "");
        EXPECT_EQ(r.refusal.text, c.text) << c.name;
        EXPECT_EQ(r.refusal.field, c.field) << c.name;
    }
    // The names are D'SOUZA and RAM: none of the four refused attempts was written.
    EXPECT_EQ(column("select count(*) from random_tbl").toInt(), 2);

    // Deleting a name that is not there is a refusal with its own title, not a success that
    // removed nothing.
    const SaveResult missing = delete_ready_name(db(), "SHYAM");
    EXPECT_EQ(missing.refusal.text, "REQUIRED CUSTOMER NAME DOES NOT EXIST");
    EXPECT_EQ(missing.refusal.title, "TARVO : DATA NOT FOUND");
    // The name to delete is trimmed and matched without regard to case, so this finds the stored
    // "D'SOUZA" and leaves RAM.
    const SaveResult deleted = delete_ready_name(db(), "  d'Souza");
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(deleted.key, 1);
    EXPECT_EQ(column("select count(*) from random_tbl").toInt(), 1);
}
