/*
 * Checks the formula language in three stages: parse_formula turns text into a tree, evaluate
 * works the tree out against an EvalContext, and to_sql turns it into an SQL condition with its
 * literals bound as parameters. Evaluation cases run over a MapContext filled by sample();
 * selection cases use a FieldCatalog and a resolver for named formulas instead, so no database is
 * opened. Text or values that do not fit must end in FormulaError in all three stages. The last
 * test covers how a Value writes numbers.
 */
#include "report/formula.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace tarvo;
using namespace tarvo::report;

namespace {

// Stands in for a report's data: fields answer with ready values, while named formulas are kept as
// text and parsed at each request.
class MapContext : public EvalContext {
public:
    std::map<QString, Value> fields;
    std::map<QString, QString> formula_texts;

    Value field(const Node& f) override
    {
        // The key must match exactly. An unknown field gives an empty Value instead of an error,
        // which the IsNull case and the comparison with {bills.nothing} depend on.
        const auto it = fields.find(f.field_key());
        return it == fields.end() ? Value() : it->second;
    }
    NodePtr formula(const QString& name) override
    {
        // An unknown name gives a null tree, and evaluating {@nosuch} has to turn that into a
        // FormulaError. Parsing only on request lets a formula that names itself be stored at all.
        const auto it = formula_texts.find(name);
        return it == formula_texts.end() ? nullptr : parse_formula(it->second);
    }
    // Fixed answers, enough because none of the formulas evaluated here uses a summary or a page
    // number.
    Value aggregate(const QString&, const NodePtr&, const QString&) override { return Value::of_int(0); }
    Value special(const QString&) override { return Value::of_int(1); }
};

// Returns a new context by value, so a test can change its fields without touching another case.
MapContext sample()
{
    MapContext c;
    c.fields["bills.cash_no"] = Value::of_int(17);
    c.fields["bills.sqty"] = Value::of_int(3);
    c.fields["bills.rate"] = Value::of_number(*Money::parse("10.5"));
    c.fields["bills.cust_name"] = Value::of_text("O'Brien");
    c.fields["bills.inv_date"] = Value::of_date(QDate(2009, 4, 1));
    // The stored text is itself a formula: the inner quotes make {@hd1} the text X. The next one
    // refers to itself and serves the endless recursion case.
    c.formula_texts["hd1"] = "'X'";
    c.formula_texts["loop"] = "{@loop} + 1";
    return c;
}

// Results are compared as text, so the expected strings also fix how a value is written: whole
// numbers bare, other numbers with two places.
QString eval_text(const QString& f)
{
    MapContext c = sample();
    return evaluate(parse_formula(f), c).as_text();
}

}  // namespace

TEST(report_formula, EvaluatesTheLanguageOfTheReports)
{
    struct Case {
        const char* formula;
        const char* expected;
    };
    // Some results are easy to get wrong. 7 / 2 leaves the whole numbers and gives 3.50, and a
    // division by zero gives 0.00. DateDiff counts calendar months and years crossed, not full
    // ones: 31 January to 1 March is 2 months, though only 29 days. Halves round away from zero in
    // decimal, so 2.675 gives 2.68, where a binary double lies just below the half.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.50"},
        {"{bills.sqty} * {bills.rate}", "31.50"},
        {"-{bills.sqty}", "-3"},
        {"'it''s'", "it's"},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"'Bill ' & {bills.cash_no}", "Bill 17"},
        {"'a' + 'b'", "ab"},
        {"{bills.cash_no}=17", "True"},
        {"{bills.cash_no} <> 17 or not ({bills.sqty} >= 3)", "False"},
        {"{bills.cust_name} = \"O'Brien\"", "True"},
        {"{bills.inv_date} >= Date(2009,04,01) and {bills.inv_date} < Date(2009,4,2)", "True"},
        {"DateDiff(\"d\", Date(2009,1,1), Date(2009,3,1))", "59"},
        {"DateDiff(\"m\", Date(2009,1,31), Date(2009,3,1))", "2"},
        {"DateDiff(\"yyyy\", Date(2008,12,31), Date(2010,1,1))", "2"},
        {"Date(2009,4,1) + 30", "01/05/09"},
        {"ToText(2.675, 2)", "2.68"},
        {"ToText(-2.675, 2)", "-2.68"},
        {"ToText(1234567.5, \"#,##0.00\")", "1,234,567.50"},
        {"ToText({bills.inv_date}, \"dd MMMM, yyyy\")", "01 April, 2009"},
        {"IIf({bills.sqty} > 5, 'big', 'small')", "small"},
        {"if {bills.sqty}=1 then 'one' else if {bills.sqty}=3 then 'three' else 'many'", "three"},
        {"if {bills.sqty}=1 then 'one' else if {bills.sqty}=2 then 'two'", ""},
        {"Round(2.5)", "3.00"},
        {"Round(-2.5)", "-3.00"},
        {"Truncate(2.99)", "2.00"},
        {"Left('ABCDEF', 3) & Mid('ABCDEF', 5) & Right('XYZ', 1)", "ABCEFZ"},
        {"UpperCase(Trim('  ab '))", "AB"},
        {"Length(ReplicateString('-', 4))", "4"},
        {"{@hd1}", "X"},
        {"IsNull({bills.nothing})", "True"},
        {"{bills.nothing} = 1", ""},  // a missing value compares to nothing
        {"7 / 0", "0.00"},
        // Every operator beside every other: each is told apart by its characters.
        {"100000 - 1", "99999"},
        {"1.5 - 2", "-0.50"},
        {"0.0833 * 12", "1.00"},
        {"{bills.sqty} <= 3", "True"},
        {"{bills.sqty} < 3", "False"},
        {"{bills.sqty} > 2", "True"},
        {"{bills.sqty} >= 4", "False"},
        {"{bills.sqty} <> 3", "False"},
        {"Date(2009,4,1) - Date(2009,3,1)", "31"},
        {"Date(2009,4,1) - 1", "31/03/09"},
        {"true and not false", "True"},
        {"false or {bills.sqty} = 3", "True"},
        {"1 & 2", "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_text(c.formula), c.expected) << c.formula;
}

// These must fail in the parser, before any field is looked up: a wrong argument count, an unknown
// function, chained comparisons, and anything left over after a complete formula.
TEST(report_formula, RejectsTextThatIsNotAFormula)
{
    const char* bad[] = {
        "1 +",
        "{bills.cash_no",
        "{bills.cash no}",
        "{bills}",
        "'not closed",
        "Foo(1)",
        "1 < 2 < 3",
        "Left('a')",
        "{bills.cash_no}=17; drop table bills",
        "{bills.cash_no}=17 --",
        "(1",
        "if 1=1 'a'",
    };
    for (const char* f : bad) EXPECT_THROW(parse_formula(f), FormulaError) << f;
}

// Here the form is right but the values are not: a day that does not exist, text used as a number,
// an unknown interval. {@loop} must end in an error instead of recursing without end. Parsing
// stands inside the checked expression, so a throw from either step passes.
TEST(report_formula, FailsOnValuesThatDoNotFit)
{
    const char* bad[] = {
        "Date(2009,2,30)", "'a' < 1", "{@nosuch}",
        "{@loop}",         "'a' * 2", "DateDiff(\"q\", Date(2009,1,1), Date(2009,3,1))",
    };
    for (const char* f : bad) {
        MapContext c = sample();
        EXPECT_THROW(evaluate(parse_formula(f), c), FormulaError) << f;
    }
}

TEST(report_formula, WritesValuesSoTheyCannotChangeTheFormula)
{
    // Put between plain quotes, this name would read as {bills.cust_name}='X' or '1'='1', which is
    // true for every customer.
    const QString name = "X' or '1'='1";
    const QString f = "{bills.cust_name}=" + formula_text(name);
    MapContext c = sample();
    c.fields["bills.cust_name"] = Value::of_text(name);
    EXPECT_TRUE(evaluate(parse_formula(f), c).as_bool());
    // The check that tells the two readings apart: the unescaped formula would be true for X as
    // well, the escaped one matches the whole name only.
    c.fields["bills.cust_name"] = Value::of_text("X");
    EXPECT_FALSE(evaluate(parse_formula(f), c).as_bool());
    EXPECT_EQ(formula_date(QDate(2009, 4, 1)), "Date(2009,04,01)");
}

namespace {

// The only table and columns a selection may name in the tests below; others, such as daybok.vno,
// are refused.
FieldCatalog bills_catalog()
{
    FieldCatalog c;
    c.add_table("bills", {{"cash_no", "integer"},
                          {"cust_name", "text"},
                          {"inv_date", "date"},
                          {"sqty", "integer"},
                          {"rate", "numeric"}});
    return c;
}

}  // namespace

// Literals never appear in the SQL text: each becomes a cast placeholder, with its value in the
// list in placeholder order. That order can differ from the formula's: DateDiff "d" becomes end
// minus start. Field names match whatever their case and come out as the catalog spells them, and
// + between texts becomes ||.
TEST(report_selection, BecomesSqlWithBoundValues)
{
    struct Case {
        const char* selection;
        const char* sql;
        QVariantList params;
    };
    const Case cases[] = {
        {"{bills.cash_no}=17", R"(("bills"."cash_no" = CAST(? AS bigint)))", {17LL}},
        {"{bills.cust_name}='O''Brien'", R"(("bills"."cust_name" = CAST(? AS text)))", {QString("O'Brien")}},
        {"{bills.cust_name}=\"X' or '1'='1\"",
         R"(("bills"."cust_name" = CAST(? AS text)))",
         {QString("X' or '1'='1")}},
        {"{bills.inv_date} >= Date(2009,04,01) and not ({bills.rate} < 1.5)",
         R"((("bills"."inv_date" >= CAST(? AS date)) AND (NOT ("bills"."rate" < CAST(? AS numeric)))))",
         {QDate(2009, 4, 1), QString("1.5000")}},
        {"{BILLS.Cash_No} = 1 or {bills.sqty} * 2 > 4",
         R"((("bills"."cash_no" = CAST(? AS bigint)) OR (("bills"."sqty" * CAST(? AS bigint)) > CAST(? AS bigint))))",
         {1LL, 2LL, 4LL}},
        {"DateDiff(\"d\", {bills.inv_date}, Date(2009,4,30)) > 7",
         R"(((CAST(CAST(? AS date) AS date) - CAST("bills"."inv_date" AS date)) > CAST(? AS bigint)))",
         {QDate(2009, 4, 30), 7LL}},
        {"{@sel}", R"((("bills"."sqty" > CAST(? AS bigint))))", {0LL}},
        {"{bills.cust_name} + 'x' = 'ax'",
         R"(((CAST("bills"."cust_name" AS text) || CAST(CAST(? AS text) AS text)) = CAST(? AS text)))",
         {QString("x"), QString("ax")}},
    };
    const FieldCatalog catalog = bills_catalog();
    // The scope holds a pointer to the catalog, so the catalog must outlive it.
    SqlScope scope;
    scope.catalog = &catalog;
    // A named formula is expanded in place within its own parentheses, hence the doubled ones
    // expected for {@sel}.
    scope.formula = [](const QString& n) { return n == "sel" ? parse_formula("{bills.sqty} > 0") : nullptr; };
    for (const Case& c : cases) {
        QVariantList params;
        EXPECT_EQ(to_sql(parse_formula(c.selection), scope, params), c.sql) << c.selection;
        // Stops the test on a mismatch, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(params.size(), c.params.size()) << c.selection;
        // Values are compared as text, so a parameter's variant type is not checked here; the
        // casts in the expected SQL show the type.
        for (int i = 0; i < params.size(); ++i)
            EXPECT_EQ(params[i].toString().toStdString(), c.params[i].toString().toStdString())
                << c.selection << " parameter " << i;
    }
}

// Several of these parse and would be valid elsewhere in a report, but a selection runs in the
// database, which knows no page numbers or layout summaries. An interval taken from a column is
// refused too.
TEST(report_selection, RefusesWhatTheDataSourceDoesNotHave)
{
    const char* bad[] = {
        "{bills.nosuch}=1",       // unknown column
        "{daybok.vno}=1",         // a table the report does not read
        "Sum({bills.sqty}) > 1",  // summaries belong to the layout
        "PageNumber = 1",
        "{@nosuch}",
        "{@loop}",
        "Date(2009,2,30) = {bills.inv_date}",
        "DateDiff({bills.cust_name}, Date(2009,1,1), Date(2009,2,1)) > 1",
    };
    const FieldCatalog catalog = bills_catalog();
    SqlScope scope;
    scope.catalog = &catalog;
    // Hands back a reference to itself at every request, so to_sql has to notice the cycle; other
    // names give null, as for {@nosuch}.
    scope.formula = [](const QString& n) { return n == "loop" ? parse_formula("{@loop}") : nullptr; };
    for (const char* f : bad) {
        QVariantList params;
        EXPECT_THROW(to_sql(parse_formula(f), scope, params), FormulaError) << f;
    }
}

// Whole numbers are written with their own digits, and amounts with their
// places and commas, exactly as the general number writing of Qt writes them.
TEST(report_value, WritesNumbersDigitForDigit)
{
    // The smallest 64-bit number has no positive counterpart, so writing it by negating first
    // would overflow. 100000 and its like guard the trailing zeros.
    for (const std::int64_t n :
         {std::int64_t(0), std::int64_t(-1), std::int64_t(7), std::int64_t(100000), std::int64_t(-120000000),
          std::int64_t(1200000000000), std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(Value::of_int(n).as_text(), QString::number(n)) << n;
        EXPECT_EQ(Value::of_int(n).formatted(QString()), QString::number(n)) << n;
    }
    struct Case {
        const char* amount;
        const char* format;
        const char* expected;
    };
    // Rounding comes before the sign: -0.004 at two places is 0.00 without a minus, while -0.05
    // keeps it. In the last case the carry runs through all the nines and adds a digit, and the
    // empty format still gives two places.
    const Case cases[] = {
        {"100000.00", "#,##0.00", "100,000.00"},
        {"120000000.0000", "#,##0.00", "120,000,000.00"},
        {"-120000000", "#,##0", "-120,000,000"},
        {"-0.05", "0.00", "-0.05"},
        {"-0.004", "0.00", "0.00"},
        {"0", "0.00", "0.00"},
        {"0.0833", "0.00", "0.08"},
        {"0.0833", "0.000", "0.083"},
        {"1234567.5", "0", "1234568"},
        {"99999999999.9999", "", "100000000000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value::of_number(*Money::parse(c.amount)).formatted(c.format), c.expected)
            << c.amount << " " << c.format;
}
