#include "masters_fixture.h"

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

// On a table of 50 000 products the similar-names query is served by an
// index on the names in capitals (the trigram index, or the stock-in
// screens' name index for a prefix), never by reading the whole table.
TEST_F(MastersTest, SimilarNamesQueryUsesTheNameIndexOnFiftyThousandProducts)
{
    db().run_sql(
        "insert into medicines (mcode, mname, packing, man) "
        "select g, upper(md5(g::text)) || ' TAB', 10, 0 from generate_series(1, 50000) g");
    db().run_sql(
        "insert into medicines (mcode, mname, packing, man) values (50001, 'PARACETAMOL 500', 10, 0)");
    // As every log-on leaves the data file: vacuumed and analysed.
    db().run_sql("vacuum analyze medicines");

    // The plan of the grid's statement with the pattern bound, as the forms run it.
    db().run_sql(
        "create function pg_temp.plan_of(pattern text, n integer) returns setof text language plpgsql as $$ "
        "declare r record; begin "
        "for r in execute 'explain select m.mname, m.packing, f.shortname from medicines m"
        " join manufactures f on f.man_code = m.man"
        " where upper(m.mname) like $1 order by m.mname limit $2' using pattern, n loop "
        "return next r.\"QUERY PLAN\"; end loop; end $$");

    struct Case {
        QString typed;
        Match match;
    } cases[] = {{"par", Match::prefix}, {"paracetamol", Match::prefix}, {"cetam", Match::contains}};
    for (const Case& c : cases) {
        QString plan;
        Recordset rs = db().open_query("select * from pg_temp.plan_of(?, ?)",
                                       {like_pattern(c.typed, c.match), similar_names_limit});
        for (; !rs.eof(); rs.move_next()) plan += rs.value(0).toString() + "\n";
        EXPECT_FALSE(plan.contains("Seq Scan on medicines")) << c.typed.toStdString() << "\n"
                                                             << plan.toStdString();
        EXPECT_TRUE(plan.contains("medicines_mname_trgm") || plan.contains("medicines_name_search"))
            << c.typed.toStdString() << "\n"
            << plan.toStdString();
    }
    const auto lines = similar_products(db(), "parac");
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->front().name, "PARACETAMOL 500");
}
