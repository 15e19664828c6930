/*
 * Checks text and number helpers first, then table writes against a real database. The first three
 * tests call pure functions with no fixture: key filters, number parsing and search patterns. The
 * last two use the fixture's database, where column names are checked against a table's
 * declaration before a statement is built. The closing test holds a key in one open transaction
 * while a second thread adds a product, so it depends on the order insert, wait, commit, join.
 */
#include "masters_fixture.h"

#include "core/master_pattern.h"

#include <QThread>
#include <thread>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

struct FilterCase {
    KeyFilter filter;
    const char* typed;
    const char* shown;
};

}  // namespace

TEST(MasterPattern, KeyFiltersDropAndTurnCharactersPerVariant)
{
    const QString all = R"(a*b\c#d'e"f:g;h)";
    // The same text goes through every variant. With full, the asterisk, backslash and hash are
    // dropped and the quotes, colon and semicolon become backquotes, giving abcd`e`f`g`h; product
    // differs from it by keeping the asterisk.
    const FilterCase cases[] = {
        {KeyFilter::none, R"(a*b\c#d'e"f:g;h)", R"(a*b\c#d'e"f:g;h)"},
        {KeyFilter::full, R"(a*b\c#d'e"f:g;h)", "abcd`e`f`g`h"},
        {KeyFilter::product, R"(a*b\c#d'e"f:g;h)", "a*bcd`e`f`g`h"},
        {KeyFilter::backslash, R"(a*b\c#d'e"f:g;h)", R"(a*bc#d'e"f:g;h)"},
        {KeyFilter::ledger_group, R"(a*b\c#d'e"f:g;h)", R"(abcde"f:g;h)"},
        {KeyFilter::ledger_account, R"(a*b\c#d'e"f:g;h)", "abcde`f:g;h"},
        {KeyFilter::list, R"(a*b\c#d'e"f:g;h)", R"(abcd'e"f:g;h)"},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(filter_text(c.filter, c.typed), QString(c.shown)) << c.shown;
        EXPECT_EQ(filter_text(c.filter, all), QString(c.shown));
    }
    // Control keys (Backspace, Enter, Esc) pass every filter.
    for (int k : {8, 13, 27}) EXPECT_EQ(filter_key(KeyFilter::full, k), k);
    EXPECT_EQ(apostrophe_rule('\''), key_backquote);
    EXPECT_EQ(apostrophe_rule('"'), '"');
}

TEST(MasterPattern, TypedNumbersAndPacking)
{
    // The leading number counts and what follows it is ignored, so " 12abc" gives 12; text with no
    // leading number gives 0 rather than an error.
    EXPECT_DOUBLE_EQ(typed_value("0050"), 50);
    EXPECT_DOUBLE_EQ(typed_value(" 12abc"), 12);
    EXPECT_DOUBLE_EQ(typed_value("abc"), 0);
    EXPECT_DOUBLE_EQ(typed_value(""), 0);
    EXPECT_DOUBLE_EQ(typed_value("2.5"), 2.5);

    EXPECT_EQ(whole_number_at_least_one("10"), 10);
    EXPECT_EQ(whole_number_at_least_one(" 1 "), 1);
    // Stricter than typed_value: the whole text must be a plain integer, so "10 s" and "1e3" are
    // refused, and so is 99999999999, which does not fit in 32 bits.
    for (const char* bad : {"0", "-1", "abc", "", "1.5", "1e3", "99999999999", "10 s"})
        EXPECT_FALSE(whole_number_at_least_one(bad).has_value()) << bad;
}

TEST(MasterPattern, LikePatternTakesTypedWildcardsLiterally)
{
    EXPECT_EQ(like_pattern("pa", Match::prefix), "PA%");
    EXPECT_EQ(like_pattern("a%b_c", Match::contains), "%A\\%B\\_C%");
    EXPECT_EQ(like_pattern(" x ", Match::prefix), " X %");  // not trimmed
}

class MasterTableTest : public MastersTest {};

TEST_F(MasterTableTest, OnlyDeclaredColumnsReachTheStatement)
{
    QVariantMap bad{{"man_name", "X"}, {"man_code; drop table medicines", 1}};
    EXPECT_THROW(insert_row(db(), manufactures_table, bad), DbError);
    EXPECT_THROW(value_taken(db(), manufactures_table, "no_such_column", "x"), DbError);
    EXPECT_TRUE(column("select 1 from medicines limit 1").isNull());  // the table is still there
}

// Two workstations add at the same moment: the second one's key, read as
// highest plus one before the first committed, collides, and its save is
// tried again with the next key instead of failing.
TEST_F(MasterTableTest, KeyTakenMeanwhileIsRetriedWithTheNextKey)
{
    const long long man = add_man("ALPHA LABS", "ALP");
    Db other = file.open_another();
    other.begin();
    // The transaction stays open, so other connections cannot see key 1 yet, but an insert of the
    // same key has to wait for its outcome.
    other.run_sql("insert into medicines (mcode, mname, packing, man) values (1, 'HELD', 10, ?)", {man});

    SaveResult result;
    const ConnParams params = file.params();
    // The adder has its own connection, and result may be read only after the join below.
    std::thread adder([&] {
        Db mine = Db::open(params);
        result = masters::add_product(mine, MastersTest::product("CROCIN", "15", man));
        mine.close();
    });
    // Wait until the adder stands behind the uncommitted key, then commit.
    EXPECT_TRUE(wait_until_blocked_by(db(), other.backend_pid()));
    other.commit();
    adder.join();

    ASSERT_TRUE(result.ok()) << result.tx.message.toStdString();
    EXPECT_EQ(result.key, 2);
    // The first try used key 1 and failed on the commit; the second saw 1 as the highest and took
    // 2.
    EXPECT_EQ(result.tx.tries, 2);
    EXPECT_EQ(column("select mname from medicines where mcode = 2").toString(), "CROCIN");
}
