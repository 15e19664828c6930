/*
 * Checks the rules for saving, changing and deleting manufacturers, for giving one rack to a
 * maker's products and for finding similar names. Each test adds its own rows through the fixture,
 * calls the function under test and compares the returned result or the row as read back. A
 * missing selection is passed as std::nullopt and has to come back as a refusal. Two tests first
 * mark a product discontinued by SQL, to show that such products still count.
 */
#include "masters_fixture.h"

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

class Manufacturer : public MastersTest {
protected:
    // Fills just the two required values; a test adds further boxes itself. What is left out
    // matters on modify, where the missing fax box and the unset state are stored as "-".
    static ManufacturerInput input(const QString& name, const QString& shortname)
    {
        ManufacturerInput in;
        in.name = name;
        in.boxes.insert("shortname", shortname);
        return in;
    }
};

TEST_F(Manufacturer, NameAndShortNameAreUniqueWithoutRegardToCase)
{
    const long long cipla = add_man("Cipla Ltd", "Cip");
    EXPECT_EQ(cipla, 1);  // row 0 is "UNDEFINED"
    const long long glaxo = add_man("GLAXO", "GSK");

    // One bad value a row, the other acceptable, so a refusal has a single cause. "  CIPLA LTD "
    // is trimmed, matches "Cipla Ltd" without regard to case and is refused on the name, though
    // "NEW" is free. Refused rows are not stored, so "SUN PHARMA" can be used again.
    struct Case {
        const char* name;
        const char* shortname;
        const char* refusal;
        const char* field;
    } cases[] = {
        {"  CIPLA LTD ", "NEW", "THIS MANUFACTURER NAME ALREADY EXISTS.", "name"},
        {"SUN PHARMA", "cip", "THIS SHORT NAME ALREADY EXISTS", "shortname"},
        {"SUN PHARMA", " CIP ", "THIS SHORT NAME ALREADY EXISTS", "shortname"},
        {"", "SUN", "INVALID DATA", "name"},
        {"SUN PHARMA", "  ", "INVALID DATA", "shortname"},
    };
    for (const Case& c : cases) {
        const SaveResult r = add_manufacturer(db(), input(c.name, c.shortname));
        EXPECT_EQ(r.kind, SaveResult::refused) << c.name << "/" << c.shortname;
        EXPECT_EQ(r.refusal.text, QString(c.refusal)) << c.name << "/" << c.shortname;
        EXPECT_EQ(r.refusal.field, QString(c.field));
    }
    // The modify form: keeping one's own short name is accepted, another's refused.
    ManufacturerInput own = input("Cipla Limited", "CIP");
    // "CIP" differs from the stored "Cip" in case only, so the duplicate check has to leave out
    // the row being modified.
    EXPECT_TRUE(modify_manufacturer(db(), cipla, own).ok());
    const SaveResult taken = modify_manufacturer(db(), glaxo, input("GLAXO", "cip"));
    EXPECT_EQ(taken.refusal.text, "THIS SHORT NAME ALREADY EXISTS");
    EXPECT_EQ(taken.refusal.title, "TARVO : DUPLICATE DATA");
    EXPECT_EQ(modify_manufacturer(db(), std::nullopt, own).refusal.text, "INVALID DATA");
}

TEST_F(Manufacturer, AddLeavesEmptyBoxesToDefaultsModifyStoresDash)
{
    ManufacturerInput in = input("  Sun Pharma  ", "SUN");
    in.boxes.insert("man_phone", "");
    in.boxes.insert("man_addr1", " Andheri ");
    in.state = "Maharashtra";
    const SaveResult added = add_manufacturer(db(), in);
    ASSERT_TRUE(added.ok());
    auto row = load_manufacturer(db(), added.key);
    EXPECT_EQ(row->man_name, "Sun Pharma");  // trimmed, case as typed
    EXPECT_EQ(row->boxes.value("man_addr1"), "Andheri");
    EXPECT_EQ(row->boxes.value("man_phone"), "-");
    EXPECT_EQ(row->man_state, "Maharashtra");
    EXPECT_EQ(row->man_city, 0);
    EXPECT_EQ(state_entries(db()), QStringList{"Maharashtra"});

    ManufacturerInput changed = input("Sun Pharma", "SUN");
    changed.boxes.insert("man_addr1", "Andheri");
    changed.boxes.insert("man_phone", "");
    // Spaces alone count as empty and end as "-", like the empty phone.
    changed.boxes.insert("e_mail", "  ");
    ASSERT_TRUE(modify_manufacturer(db(), added.key, changed).ok());
    row = load_manufacturer(db(), added.key);
    EXPECT_EQ(row->boxes.value("man_phone"), "-");
    EXPECT_EQ(row->boxes.value("e_mail"), "-");
    EXPECT_EQ(row->boxes.value("fax"), "-");
    EXPECT_EQ(row->man_state, "-");
    // The row's state is now "-", and that mark is not offered as a state entry.
    EXPECT_TRUE(state_entries(db()).isEmpty());
}

TEST_F(Manufacturer, DeleteIsRefusedWhileAnyProductNamesIt)
{
    const long long used = add_man("CIPLA", "CIP");
    const long long unused = add_man("GLAXO", "GSK");
    const long long p = add_product("ASPIRIN", "10", used);
    // A discontinued product still names its maker, so it has to block the delete as a regular one
    // does.
    db().run_sql("update medicines set discontinue = 1 where mcode = ?", {p});

    const auto refusal = manufacturer_delete_refusal(db(), used);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->text,
              "REFERENCE OF THIS MANUFACTURER EXISTS IN PRODUCTS AND HENCE CANNOT BE DELETED.");
    EXPECT_EQ(delete_manufacturer(db(), used).kind, SaveResult::refused);
    EXPECT_FALSE(manufacturer_delete_refusal(db(), unused).has_value());
    EXPECT_TRUE(delete_manufacturer(db(), unused).ok());
    EXPECT_FALSE(load_manufacturer(db(), unused).has_value());
}

TEST_F(Manufacturer, RackGoesToEveryProductOfTheManufacturer)
{
    const long long cipla = add_man("CIPLA", "CIP");
    const long long glaxo = add_man("GLAXO", "GSK");
    db().run_sql("insert into rak (code, name) values (3, 'SHELF 3')");
    const long long a = add_product("ASPIRIN", "10", cipla);
    const long long b = add_product("BRUFEN", "10", cipla);
    const long long c = add_product("CROCIN", "10", glaxo);
    // Discontinued, yet it has to get rack 3 like the regular product.
    db().run_sql("update medicines set discontinue = 1 where mcode = ?", {b});

    EXPECT_EQ(set_rack_for_manufacturer(db(), std::nullopt, cipla).refusal.text, "SELECT RACK ID");
    EXPECT_EQ(set_rack_for_manufacturer(db(), 3, std::nullopt).refusal.text, "SELECT MANUFACTURER");
    ASSERT_TRUE(set_rack_for_manufacturer(db(), 3, cipla).ok());
    for (long long code : {a, b})
        EXPECT_EQ(column("select rack_id from medicines where mcode = ?", {code}).toInt(), 3);
    EXPECT_EQ(column("select rack_id from medicines where mcode = ?", {c}).toInt(), 0);

    const long long empty = add_man("NOVARTIS", "NOV");
    // A maker without products leaves nothing to update, which counts as success.
    EXPECT_TRUE(set_rack_for_manufacturer(db(), 3, empty).ok());
}

TEST_F(Manufacturer, SimilarNamesFromTheFirstCharacter)
{
    add_man("Cipla", "CIP");
    add_man("Citadel", "CIT");
    add_man("Glaxo", "GSK");
    EXPECT_FALSE(similar_manufacturers(db(), "  ").has_value());
    // "c" finds Cipla and Citadel by their first letter whatever the case; names come back in
    // capitals though added in mixed case.
    const auto lines = similar_manufacturers(db(), "c");
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ(lines->at(0).name, "CIPLA");
    EXPECT_EQ(lines->at(0).shortname, "CIP");
}
