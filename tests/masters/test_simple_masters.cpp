// Categories, cities, doctors, product groups and racks: the rules their
// declarations give the shared statements.
#include "masters_fixture.h"

#include "masters/categories.h"
#include "masters/cities.h"
#include "masters/doctors.h"
#include "masters/product_groups.h"
#include "masters/racks.h"

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

using Boxes = QMap<QString, QString>;

struct MasterCase {
    const char* label;
    const SimpleMaster& (*master)();
    Boxes first;      // a valid row
    Boxes same_name;  // the first row's name in other letters and blanks
    const char* add_duplicate;
    const char* modify_duplicate;
    const char* stored_name;  // the first row's name as stored
};

const MasterCase master_cases[] = {
    {"category",
     category_master,
     {{"prod_cat_name", "tablets"}},
     {{"prod_cat_name", "  Tablets "}},
     "THIS PRODUCT CATEGORY ALREADY EXIST.",
     "THIS PRODUCT CATEGORY ALREADY EXISTS.",
     "TABLETS"},
    {"city",
     city_master,
     {{"name", "pune"}},
     {{"name", " PUNE"}},
     "THIS CITY ALREADY EXIST.",
     "THIS CITY ALREADY EXISTS.",
     "PUNE"},
    {"doctor",
     doctor_master,
     {{"name", "Dr. Rao"}, {"speciality", "ENT"}},
     {{"name", "DR. RAO "}, {"speciality", "ENT"}},
     "SIMILAR DOCTORS NAME ALREADY EXIST.",
     "SIMILAR DOCTORS NAME ALREADY EXIST.",
     "Dr. Rao"},
    {"product group",
     product_group_master,
     {{"gname", "paracetamol"}, {"dosage", "500MG"}},
     {{"gname", "Paracetamol"}, {"dosage", "650MG"}},
     "THIS GENRIC NAME ALREADY EXIST.",
     "THIS PRODUCT GROUP NAME ALREADY EXISTS.",
     "PARACETAMOL"},
    {"rack",
     rack_master,
     {{"name", "shelf a"}},
     {{"name", "SHELF A"}},
     "THIS RACK ID ALREADY EXIST.",
     "THIS RAK ID ALREADY EXISTS.",
     "SHELF A"},
};

QString name_of(Db& db, const SimpleMaster& m, long long key)
{
    return db
        .scalar(QString("select %1 from %2 where %3 = ?").arg(m.table.name, m.table.table, m.table.key),
                {key})
        .toString();
}

}  // namespace

class SimpleMasters : public MastersTest {};

// Every master: names stored trimmed (in capitals but the doctors'), unique
// without regard to case on both forms, the row itself left out of the
// modify form's test, the duplicate told as a stop box.
TEST_F(SimpleMasters, NamesAreUniqueWithoutRegardToCase)
{
    for (const MasterCase& c : master_cases) {
        SCOPED_TRACE(c.label);
        const SimpleMaster& m = c.master();
        const SaveResult first = add_simple_row(db(), m, c.first);
        ASSERT_TRUE(first.ok()) << first.tx.message.toStdString();
        EXPECT_EQ(name_of(db(), m, first.key), c.stored_name);

        const SaveResult again = add_simple_row(db(), m, c.same_name);
        EXPECT_EQ(again.kind, SaveResult::refused);
        EXPECT_EQ(again.refusal.text, c.add_duplicate);
        EXPECT_EQ(again.refusal.title, "TARVO : DUPLICATE DATA");
        EXPECT_EQ(again.refusal.style, mb_critical);
        EXPECT_EQ(again.refusal.field, m.table.name);

        // Saved under its own name: accepted.
        EXPECT_TRUE(modify_simple_row(db(), m, first.key, c.same_name).ok());
        Boxes second = c.first;
        second[m.table.name] = "OTHER ONE";
        const SaveResult other = add_simple_row(db(), m, second);
        ASSERT_TRUE(other.ok());
        const SaveResult taken = modify_simple_row(db(), m, other.key, c.same_name);
        EXPECT_EQ(taken.refusal.text, c.modify_duplicate);
        EXPECT_EQ(name_of(db(), m, other.key), "OTHER ONE");
    }
}

// A name of blanks only, and the doctors' speciality and the groups'
// dosage, are refused before anything is written, with each form's text.
TEST_F(SimpleMasters, RequiredBoxesAreRefusedWithTheirOwnTexts)
{
    struct Case {
        const SimpleMaster& (*master)();
        Boxes boxes;
        const char* text;
        const char* title;
        const char* field;
        bool in_help_label;
    } cases[] = {
        {category_master,
         {{"prod_cat_name", "   "}},
         "INVALID DATA",
         "TARVO : INVALID DATA",
         "prod_cat_name",
         false},
        {city_master, {{"name", " "}}, "INVALID CITY NAME", "TARVO : INVALID DATA", "name", false},
        {doctor_master,
         {{"name", ""}, {"speciality", "ENT"}},
         "INVALID DATA",
         "TARVO : KALMIR",
         "name",
         false},
        {doctor_master,
         {{"name", "Dr. Rao"}, {"speciality", "  "}},
         "INVALID DATA",
         "TARVO : KALMIR",
         "speciality",
         false},
        {product_group_master,
         {{"gname", " "}, {"dosage", "5"}},
         "INVALID GENERIC",
         "TARVO : KALMIR",
         "gname",
         false},
        {product_group_master,
         {{"gname", "ASPIRIN"}, {"dosage", "  "}},
         "INVALID DOSAGE",
         "TARVO : KALMIR",
         "dosage",
         false},
        {rack_master, {{"name", "  "}}, "INVALID DATA", "", "name", true},
    };
    for (const Case& c : cases) {
        const SimpleMaster& m = c.master();
        SCOPED_TRACE(m.table.table.toStdString() + "/" + c.field);
        const long long rows = db().scalar("select count(*) from " + m.table.table).toLongLong();
        for (const SaveResult& r :
             {add_simple_row(db(), m, c.boxes), modify_simple_row(db(), m, 0, c.boxes)}) {
            EXPECT_EQ(r.kind, SaveResult::refused);
            EXPECT_EQ(r.refusal.text, c.text);
            EXPECT_EQ(r.refusal.title, c.title);
            EXPECT_EQ(r.refusal.field, c.field);
            EXPECT_EQ(r.refusal.in_help_label, c.in_help_label);
        }
        EXPECT_EQ(db().scalar("select count(*) from " + m.table.table).toLongLong(), rows);
    }
}

// Keys: categories and racks take the highest code plus one (racks after
// row 0 "DEFAULT"), cities, doctors and groups the server's serial; an
// empty optional box is left to the table's default on the add form, and
// stored as "-" (or, on racks, kept) by the modify form.
TEST_F(SimpleMasters, KeysAndEmptyOptionalBoxes)
{
    EXPECT_EQ(add_simple_row(db(), category_master(), {{"prod_cat_name", "A"}}).key, 1);
    EXPECT_EQ(add_simple_row(db(), category_master(), {{"prod_cat_name", "B"}}).key, 2);
    EXPECT_EQ(add_simple_row(db(), rack_master(), {{"name", "R1"}}).key, 1);
    const long long next_city =
        db().scalar("select case when is_called then last_value + 1 else last_value end from city_code_seq")
            .toLongLong();
    EXPECT_EQ(add_simple_row(db(), city_master(), {{"name", "X"}}).key, next_city);

    struct Case {
        const SimpleMaster& (*master)();
        Boxes add;
        const char* column;
        const char* after_add;
        Boxes modify;
        const char* after_modify;
    } cases[] = {
        {category_master,
         {{"prod_cat_name", "C"}, {"prod_cat_tag", " "}},
         "prod_cat_tag",
         "-",
         {{"prod_cat_name", "C"}, {"prod_cat_tag", ""}},
         "-"},
        {city_master,
         {{"name", "MUMBAI"}, {"std", " 022 "}},
         "std",
         "022",
         {{"name", "MUMBAI"}, {"std", ""}},
         "-"},
        {doctor_master,
         {{"name", "Dr. Shah"}, {"speciality", "MD"}, {"phone", "123"}},
         "phone",
         "123",
         {{"name", "Dr. Shah"}, {"speciality", "MD"}},
         "-"},
        {product_group_master,
         {{"gname", "IBU"}, {"dosage", "400"}, {"notes", "old"}},
         "notes",
         "old",
         {{"gname", "IBU"}, {"dosage", "400"}, {"notes", "  "}},
         "-"},
        {rack_master,
         {{"name", "TOP"}, {"tag", "near door"}},
         "tag",
         "near door",
         {{"name", "TOP"}, {"tag", " "}},
         "near door"},
    };
    for (const Case& c : cases) {
        const SimpleMaster& m = c.master();
        SCOPED_TRACE(m.table.table.toStdString());
        const SaveResult added = add_simple_row(db(), m, c.add);
        ASSERT_TRUE(added.ok()) << added.tx.message.toStdString();
        const QString sql =
            QString("select %1 from %2 where %3 = ?").arg(c.column, m.table.table, m.table.key);
        EXPECT_EQ(db().scalar(sql, {added.key}).toString(), c.after_add);
        ASSERT_TRUE(modify_simple_row(db(), m, added.key, c.modify).ok());
        EXPECT_EQ(db().scalar(sql, {added.key}).toString(), c.after_modify);
        // What the modify form shows of it: trimmed, a null as empty.
        db().run_sql(
            QString("update %1 set %2 = null where %3 = ?").arg(m.table.table, c.column, m.table.key),
            {added.key});
        EXPECT_EQ(load_simple_row(db(), m, added.key)->value(c.column), QString());
    }
    EXPECT_FALSE(load_simple_row(db(), city_master(), 999).has_value());
}

// A city named by a ledger account is refused with the ledger message
// whoever else names it; then the manufacturer's, then the customer's.
TEST_F(SimpleMasters, CityDeleteTestsItsReferencesInOrder)
{
    const SimpleMaster& m = city_master();
    const long long pune = add_simple_row(db(), m, {{"name", "PUNE"}}).key;
    const long long man = add_man("CIPLA", "CIP");
    db().run_sql("update manufactures set man_city = ? where man_code = ?", {pune, man});
    db().run_sql("insert into reg_cust (code, name, city) values (500, 'RAVI', ?)", {pune});
    db().run_sql("update ledger_acts set city = ? where code = 40", {pune});

    const char* expected[] = {
        "REFERENCE TO THIS CITY EXISTS IN LEDGER A/Cs. HENCE CANNOT BE DELETED.",
        "REFERENCE TO THIS CITY EXISTS IN MANUFACTURERS. HENCE CANNOT BE DELETED.",
        "REFERENCE TO THIS CITY EXISTS IN REGULAR CUTOMER LIST. HENCE CANNOT BE DELETED.",
    };
    const char* release[] = {"update ledger_acts set city = 0 where code = 40",
                             "update manufactures set man_city = 0", "delete from reg_cust"};
    for (int i = 0; i < 3; ++i) {
        const auto r = simple_delete_refusal(db(), m, pune);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->text, expected[i]);
        EXPECT_EQ(r->title, "TARVO : REGRET");
        // Tested again where it is deleted.
        EXPECT_EQ(delete_simple_row(db(), m, pune).refusal.text, expected[i]);
        db().run_sql(release[i]);
    }
    EXPECT_FALSE(simple_delete_refusal(db(), m, pune).has_value());
    EXPECT_TRUE(delete_simple_row(db(), m, pune).ok());
    EXPECT_FALSE(db().scalar("select 1 from city where code = ?", {pune}).isValid());
    // Row "-" (0) stays while the fixed accounts name it.
    EXPECT_TRUE(simple_delete_refusal(db(), m, 0).has_value());
    // Gone meanwhile: the city's own message.
    EXPECT_EQ(delete_simple_row(db(), m, pune).refusal.text, "UNABLE TO TRACE DETAILS OF THIS CITY");
}

// The reference tests of the other masters, and their rows deleted once
// nothing names them.
TEST_F(SimpleMasters, DeleteIsRefusedWhileReferenced)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long cat = add_simple_row(db(), category_master(), {{"prod_cat_name", "TABLETS"}}).key;
    const long long grp =
        add_simple_row(db(), product_group_master(), {{"gname", "IBU"}, {"dosage", "400"}}).key;
    const long long rack = add_simple_row(db(), rack_master(), {{"name", "TOP"}}).key;
    const long long stock_rack = add_simple_row(db(), rack_master(), {{"name", "OLD STOCK"}}).key;
    const long long mcode = add_product("ASPIRIN", "10", man);
    db().run_sql("update medicines set category = ?, med_group = ?, rack_id = ? where mcode = ?",
                 {cat, grp, rack, mcode});
    add_stock(mcode, 1, QDate(2030, 1, 1));
    db().run_sql("update inventory set rak_id = ?", {stock_rack});

    struct Case {
        const SimpleMaster& (*master)();
        long long key;
        const char* refusal;
        const char* release;
    } cases[] = {
        {category_master, cat,
         "REFERENCE TO THIS PRODUCT CATEGORY EXISTS IN PRODUCT MASTER INFORMATION. HENCE CANNOT BE DELETED.",
         "update medicines set category = 0"},
        {product_group_master, grp,
         "REFERENCE TO THIS PRODUCT GROUP EXISTS IN MEDICINES. HENCE CANNOT BE DELETED.",
         "update medicines set med_group = 0"},
        {rack_master, rack, "REFERENCE TO THIS RACK ID EXISTS. HENCE CANNOT BE DELETED.",
         "update medicines set rack_id = 0"},
        // Only an old stock row names it.
        {rack_master, stock_rack, "REFERENCE TO THIS RACK ID EXISTS. HENCE CANNOT BE DELETED.",
         "update inventory set rak_id = 0"},
    };
    for (const Case& c : cases) {
        const SimpleMaster& m = c.master();
        SCOPED_TRACE(m.table.table.toStdString());
        EXPECT_EQ(simple_delete_refusal(db(), m, c.key)->text, c.refusal);
        db().run_sql(c.release);
        EXPECT_FALSE(simple_delete_refusal(db(), m, c.key).has_value());
        EXPECT_TRUE(delete_simple_row(db(), m, c.key).ok());
        EXPECT_FALSE(load_simple_row(db(), m, c.key).has_value());
    }
    // A doctor has no reference test, and row 0 "-" may go.
    EXPECT_TRUE(delete_simple_row(db(), doctor_master(), 0).ok());
    // Rack "DEFAULT" (0) may be renamed and, once nothing names it, deleted.
    EXPECT_TRUE(modify_simple_row(db(), rack_master(), 0, {{"name", "MAIN"}}).ok());
    EXPECT_EQ(name_of(db(), rack_master(), 0), "MAIN");
    EXPECT_TRUE(simple_delete_refusal(db(), rack_master(), 0).has_value());
    db().run_sql("update medicines set rack_id = 9");
    db().run_sql("update inventory set rak_id = 9");
    EXPECT_TRUE(delete_simple_row(db(), rack_master(), 0).ok());
}

// Similar names: the names containing the typed text anywhere, any case,
// the text not trimmed; blanks keep the grid as it is.
TEST_F(SimpleMasters, SimilarNamesContainTheTypedText)
{
    for (const char* n : {"PUNE", "PUNJAB", "SAPUR", "GOA", "100%_PURE"})
        add_simple_row(db(), city_master(), {{"name", n}});
    struct Case {
        const char* typed;
        QStringList names;
    } cases[] = {
        {"pu", {"100%_PURE", "PUNE", "PUNJAB", "SAPUR"}},
        {"PUN", {"PUNE", "PUNJAB"}},
        {"pun ", {}},
        {"%_", {"100%_PURE"}},
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        const auto rows = similar_rows(db(), city_master(), c.typed);
        ASSERT_TRUE(rows.has_value()) << c.typed;
        QStringList names;
        for (const QStringList& r : *rows) names << r.front();
        EXPECT_EQ(names, c.names) << c.typed;
    }
    EXPECT_FALSE(similar_rows(db(), city_master(), "   ").has_value());

    add_simple_row(db(), doctor_master(), {{"name", "Dr. Mehta"}, {"speciality", "Ortho"}});
    const auto doctors = similar_rows(db(), doctor_master(), "meh");
    ASSERT_EQ(doctors->size(), 1u);
    EXPECT_EQ(doctors->front(), (QStringList{"Dr. Mehta", "Ortho"}));  // as stored
}
