/*
 * Runs products through adding, changing, discontinuing and deleting, and checks the similar-names
 * search. A test builds a ProductInput, hands it to masters::add_product or modify_product, and
 * then compares the SaveResult and the stored medicines row with what is expected. The unqualified
 * add_product is a shorter helper that takes name, packing and maker and returns the new code.
 * Tests of changes start from loaded(), which turns a stored row back into form input, so that a
 * test alters just the fields it is about.
 */
#include "masters_fixture.h"

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// One attempt to add a product. The three flags tell whether maker, category and date are given;
// field is the input that the refusal must name.
struct AddCase {
    const char* label;
    const char* name;
    const char* packing;
    bool man;
    bool category;
    bool date;
    const char* refusal;  // empty: saved
    const char* field;
};

// Each refused case spoils one input and leaves the others good, so the refusal can be traced to
// it. The accepted case must stay last: after each refusal the table is expected to be empty, and
// the accepted product is expected to get code 1.
const AddCase add_cases[] = {
    {"packing zero", "ALPHA", "0", true, true, true, "INVALID  PACKING", "packing"},
    {"packing negative", "ALPHA", "-1", true, true, true, "INVALID  PACKING", "packing"},
    {"packing letters", "ALPHA", "abc", true, true, true, "INVALID  PACKING", "packing"},
    {"packing decimal", "ALPHA", "1.5", true, true, true, "INVALID  PACKING", "packing"},
    {"packing empty", "ALPHA", "", true, true, true, "INVALID  PACKING", "packing"},
    {"name blanks", "   ", "10", true, true, true, "INVALID DATA", "name"},
    {"no manufacturer", "ALPHA", "10", false, true, true, "INVALID DATA", "man"},
    {"no category", "ALPHA", "10", true, false, true, "INVALID DATA", "category"},
    {"no date", "ALPHA", "10", true, true, false, "INVALID DATA", "date"},
    {"packing ten", "  alpha  ", "10", true, true, true, "", ""},
};

}  // namespace

class ProductAdd : public MastersTest {};

TEST_F(ProductAdd, ChecksInOrderAndTheFirstProductGetsCodeOne)
{
    const long long man = add_man("CIPLA", "CIP");
    for (const AddCase& c : add_cases) {
        ProductInput in = product(c.name, c.packing, c.man ? std::optional<long long>(man) : std::nullopt);
        // A missing category is refused, which differs from category 0: the PLAIN product further
        // down is saved and reads back as 0.
        if (!c.category)
            in.category.reset();
        if (!c.date)
            in.item_cre = QDate();
        const SaveResult r = masters::add_product(db(), in);
        if (QString(c.refusal).isEmpty()) {
            ASSERT_TRUE(r.ok()) << c.label;
            // Nine refusals came before this save and used up no code.
            EXPECT_EQ(r.key, 1) << c.label;
        } else {
            EXPECT_EQ(r.kind, SaveResult::refused) << c.label;
            EXPECT_EQ(r.refusal.text, QString(c.refusal)) << c.label;
            EXPECT_EQ(r.refusal.field, QString(c.field)) << c.label;
            EXPECT_EQ(r.refusal.title, "TARVO : INVALID DATA") << c.label;
            EXPECT_EQ(column("select count(*) from medicines").toInt(), 0) << c.label;
        }
    }
    const auto row = db().rows("select * from medicines where mcode = 1");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]["mname"].toString(), "ALPHA");  // trimmed, in capitals
    EXPECT_EQ(row[0]["packing"].toInt(), 10);
    EXPECT_EQ(row[0]["man"].toLongLong(), man);
    EXPECT_EQ(row[0]["discontinue"].toInt(), 0);
    EXPECT_EQ(row[0]["item_cre"].toDate(), QDate::currentDate());
}

TEST_F(ProductAdd, DuplicateIsSameNameAnyCasePackingAndManufacturer)
{
    const long long cipla = add_man("CIPLA", "CIP");
    const long long glaxo = add_man("GLAXO", "GSK");
    add_product("Paracetamol", "10", cipla);

    // The name is compared trimmed and without regard to case, so this equals the stored product;
    // packing and maker are the same as well.
    SaveResult r = masters::add_product(db(), product("  paracetamol ", "10", cipla));
    EXPECT_EQ(r.kind, SaveResult::refused);
    EXPECT_EQ(r.refusal.text, "THIS PRODUCT  ALREADY EXISTS UNDER THIS MANUFACTURER.");
    EXPECT_EQ(r.refusal.title, "TARVO : DUPLICATE DATA");
    EXPECT_EQ(r.refusal.field, "name");

    // One differing part is enough to make a new product: here the packing (15 against 10), in the
    // next line the maker. With the refused attempt taking no code, the highest code ends at 3.
    EXPECT_TRUE(masters::add_product(db(), product("PARACETAMOL", "15", cipla)).ok());
    EXPECT_TRUE(masters::add_product(db(), product("PARACETAMOL", "10", glaxo)).ok());
    EXPECT_EQ(column("select max(mcode) from medicines").toInt(), 3);
}

TEST_F(ProductAdd, OptionalColumnsAreWrittenOnlyWhenGiven)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long cat = add_cat("TABLETS");
    db().run_sql("insert into rak (code, name) values (5, 'A1')");
    db().run_sql("insert into generic (gcode, gname) values (7, 'ANALGESIC')");

    ProductInput plain = product("PLAIN", "10", man);
    plain.box = "0";
    ASSERT_TRUE(masters::add_product(db(), plain).ok());

    ProductInput full = product("FULL", "10", man);
    full.category = cat;
    full.box = "12";
    // Leading zeros do not change the value: "0050" is stored as 50 and "0100" as 100. Read as
    // octal they would become 40 and 64.
    full.min_stk = "0050";
    full.ord_level = "0100";
    full.rack = 5;
    full.group = 7;
    full.ban_counter_sale = true;
    // The column holds the opposite of this flag: true is stored as disc_not_app 0, and the unset
    // flag of PLAIN as 1. loaded() turns it round again when it reads a row.
    full.discount_applicable = true;
    ASSERT_TRUE(masters::add_product(db(), full).ok());

    const auto rows = db().rows(
        "select mname, box, min_stk, ord_level, rack_id, med_group, category, counter_sal, disc_not_app "
        "from medicines order by mcode");
    ASSERT_EQ(rows.size(), 2u);
    // Left to the table's defaults; "Discount Applicable" unticked.
    EXPECT_EQ(rows[0].value("box").toInt(), 0);
    EXPECT_EQ(rows[0].value("min_stk").toInt(), 0);
    EXPECT_EQ(rows[0].value("rack_id").toInt(), 0);
    EXPECT_EQ(rows[0].value("med_group").toInt(), 0);
    EXPECT_EQ(rows[0].value("category").toInt(), 0);
    EXPECT_EQ(rows[0].value("counter_sal").toInt(), 0);
    EXPECT_EQ(rows[0].value("disc_not_app").toInt(), 1);

    EXPECT_EQ(rows[1].value("box").toInt(), 12);
    EXPECT_EQ(rows[1].value("min_stk").toInt(), 50);
    EXPECT_EQ(rows[1].value("ord_level").toInt(), 100);
    EXPECT_EQ(rows[1].value("rack_id").toInt(), 5);
    EXPECT_EQ(rows[1].value("med_group").toInt(), 7);
    EXPECT_EQ(rows[1].value("category").toLongLong(), cat);
    EXPECT_EQ(rows[1].value("counter_sal").toInt(), 1);
    EXPECT_EQ(rows[1].value("disc_not_app").toInt(), 0);
}

TEST_F(ProductAdd, TypedTextReachesTheDataFileIntact)
{
    const long long man = add_man("CIPLA", "CIP");
    // Holds a quote mark, a statement end, an SQL comment, both LIKE wildcards and the parameter
    // mark. It is in capitals already, so a save that capitalises the name still gives back the
    // same text.
    const QString nasty = "X`; DROP TABLE MEDICINES; -- %_?";
    const long long code = add_product(nasty, "10", man);
    EXPECT_EQ(column("select mname from medicines where mcode = ?", {code}).toString(), nasty);

    // Wildcards typed into the similar-names search are taken literally.
    add_product("XA", "10", man);
    const auto lines = similar_products(db(), "X`; DROP TABLE MEDICINES; -- %");
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->front().name, nasty);
    // Taken as a wildcard, % would match both products, as each begins with X. Taken literally it
    // matches neither, since no name begins with "X%".
    EXPECT_EQ(similar_products(db(), "x%")->size(), 0u);
}

TEST_F(ProductAdd, SimilarNamesBeginWithTheTextFromTheSecondCharacter)
{
    const long long man = add_man("CIPLA", "CIP");
    add_product("PARACETAMOL", "10", man);
    add_product("PANTOPRAZOLE", "15", man);
    add_product("ASPIRIN", "10", man);
    // No value means that the text was too short to search for, which differs from a search that
    // found nothing. The length is taken after trimming, so " p " counts as one character; the
    // search itself uses the text untrimmed, which is why "pa " finds no name below.
    EXPECT_FALSE(similar_products(db(), "p").has_value());
    EXPECT_FALSE(similar_products(db(), " p ").has_value());
    const auto lines = similar_products(db(), "pa");
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2u);
    // Sorted by name: PANTOPRAZOLE comes first although it was added second.
    EXPECT_EQ(lines->at(0).name, "PANTOPRAZOLE");
    EXPECT_EQ(lines->at(0).packing, "15");
    EXPECT_EQ(lines->at(0).shortname, "CIP");
    EXPECT_EQ(similar_products(db(), "pa ")->size(), 0u);  // untrimmed
}

class ProductModify : public MastersTest {
protected:
    long long man = 0;
    void SetUp() override { man = add_man("CIPLA", "CIP"); }
    // Gives the input that a form would send back for a stored product: numbers become text, and
    // disc_not_app is turned round into discount_applicable. The product must exist.
    ProductInput loaded(long long mcode)
    {
        const auto row = load_product(db(), mcode);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(row.has_value());
        ProductInput in = product(row->mname, QString::number(row->packing), row->man);
        in.category = row->category;
        in.box = QString::number(row->box);
        in.min_stk = QString::number(row->min_stk);
        in.ord_level = QString::number(row->ord_level);
        in.item_cre = row->item_cre;
        in.rack = row->rack_id;
        in.group = row->med_group;
        in.discount_applicable = !row->disc_not_app;
        in.discontinue = row->discontinue;
        return in;
    }
};

TEST_F(ProductModify, DuplicateLeavesTheProductItselfOut)
{
    const long long a = add_product("ASPIRIN", "10", man);
    add_product("BRUFEN", "10", man);

    ProductInput in = loaded(a);
    // Taken by the other product, with the same packing and maker, so it is refused. The product's
    // own name, tried next, is not a duplicate of itself.
    in.name = "brufen";
    SaveResult r = modify_product(db(), a, in);
    EXPECT_EQ(r.kind, SaveResult::refused);
    EXPECT_EQ(r.refusal.text, "THIS PRODUCT  ALREADY EXISTS UNDER THIS MANUFACTURER.");

    in.name = "  Aspirin ";
    r = modify_product(db(), a, in);
    ASSERT_TRUE(r.ok());
    // A change trims the name but keeps its letters as typed, whereas an add puts them in
    // capitals.
    EXPECT_EQ(column("select mname from medicines where mcode = ?", {a}).toString(), "Aspirin");

    // Both a missing product and a missing maker give INVALID SELECTION here; on adding, a missing
    // maker gives INVALID DATA.
    EXPECT_EQ(modify_product(db(), std::nullopt, in).refusal.text, "INVALID SELECTION");
    in.man.reset();
    EXPECT_EQ(modify_product(db(), a, in).refusal.text, "INVALID SELECTION");
}

// A minimum stock or order level can be set back to 0, by typing 0 or by
// emptying the box, as the box quantity can.
TEST_F(ProductModify, EmptyOrZeroMinimumOrderLevelAndBoxStoreZero)
{
    // Starts from values above zero, so that the zeros read back at the end can come from the
    // change alone. If an empty box left its column out of the update, as an add may do, 40 and 6
    // would remain.
    ProductInput first = product("ASPIRIN", "10", man);
    first.min_stk = "0040";
    first.ord_level = "0080";
    first.box = "6";
    const long long a = masters::add_product(db(), first).key;

    ProductInput in = loaded(a);
    in.min_stk = "";
    in.ord_level = "0";
    in.box = "";
    ASSERT_TRUE(modify_product(db(), a, in).ok());
    const auto row = load_product(db(), a);
    EXPECT_EQ(row->min_stk, 0);
    EXPECT_EQ(row->ord_level, 0);
    EXPECT_EQ(row->box, 0);
}

TEST_F(ProductModify, DiscontinueMovesTheProductBetweenTheLists)
{
    const long long a = add_product("ASPIRIN", "10", man);
    // The second argument picks the list: false for products on sale, true for discontinued ones.
    // An entry's text is the name and the packing joined by " >> ".
    ASSERT_EQ(product_entries(db(), false).size(), 1u);
    EXPECT_EQ(product_entries(db(), false).front().text, "ASPIRIN >> 10");

    ProductInput in = loaded(a);
    in.discontinue = true;
    ASSERT_TRUE(modify_product(db(), a, in).ok());
    EXPECT_TRUE(product_entries(db(), false).empty());
    ASSERT_EQ(product_entries(db(), true).size(), 1u);

    in.discontinue = false;
    ASSERT_TRUE(modify_product(db(), a, in).ok());
    EXPECT_EQ(product_entries(db(), false).size(), 1u);
}

TEST_F(ProductModify, ReferencedProductCannotBeDeleted)
{
    const long long stocked = add_product("ASPIRIN", "10", man);
    const long long listed = add_product("BRUFEN", "10", man);
    const long long free = add_product("CROCIN", "10", man);
    // Two kinds of reference are tried: a stock batch for one product, and a line in a regular
    // customer's list for the other. The third product has neither.
    add_stock(stocked, 1, QDate(2030, 1, 1));
    db().run_sql("insert into cust_med (reg_cust_code, mcode, qty, day) values (101, ?, 1, 5)", {listed});

    for (long long code : {stocked, listed}) {
        const auto refusal = product_delete_refusal(db(), code);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->text, "REFERENCE TO  THIS PRODUCT EXISTS. HENCE CANNOT BE DELETED.");
        EXPECT_EQ(refusal->title, "TARVO : REGRET");
        // Tested again inside the delete itself.
        EXPECT_EQ(delete_product(db(), code).kind, SaveResult::refused);
    }
    EXPECT_FALSE(product_delete_refusal(db(), free).has_value());
    EXPECT_TRUE(delete_product(db(), free).ok());
    EXPECT_EQ(column("select count(*) from medicines").toInt(), 2);
}

TEST_F(ProductModify, SaveOfAProductGoneMeanwhileFailsWithTheDatabaseMessage)
{
    const long long a = add_product("ASPIRIN", "10", man);
    ProductInput in = loaded(a);
    // The row goes after loading and before saving. The input itself is valid, so this is no
    // refusal: the kind is failed and the reason is in tx.message, not in refusal.text.
    db().run_sql("delete from medicines where mcode = ?", {a});
    const SaveResult r = modify_product(db(), a, in);
    EXPECT_EQ(r.kind, SaveResult::failed);
    EXPECT_FALSE(r.tx.message.isEmpty());
}
