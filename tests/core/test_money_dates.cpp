/*
 * Pins the amount type and the date helpers to tables of literal inputs and expected results.
 * Text, doubles, integers and variants become Money values, which are mostly compared through
 * their four-place and two-place texts, so stored precision and shown rounding are checked apart.
 * Dates are compared as formatted text or as QDate values, a default QDate standing for input that
 * was refused. The tests share no state and can run in any order.
 */
#include "core/dates.h"
#include "core/money.h"

#include <gtest/gtest.h>

using namespace tarvo;

namespace {
// Dereferences the parse result unchecked, so it may be given only text that parse accepts.
Money m(const char* t) { return *Money::parse(t); }
}  // namespace

TEST(Money, ParseAndFormat)
{
    struct Case { const char* in; const char* four; const char* two; };
    // Both texts round from the amount, halves away from zero: -0.375 keeps -0.3750 at four places
    // and shows -0.38 at two.
    const Case cases[] = {
        {"0", "0.0000", "0.00"},        {"12.5", "12.5000", "12.50"},
        {" 7 ", "7.0000", "7.00"},      {"-0.375", "-0.3750", "-0.38"},
        {"30.375", "30.3750", "30.38"}, {"1.00005", "1.0001", "1.00"},
        {"1.00015", "1.0002", "1.00"},  {"2.005", "2.0050", "2.01"},
        {"-2.005", "-2.0050", "-2.01"}, {"999999999.99", "999999999.9900", "999999999.99"},
        {".5", "0.5000", "0.50"},
    };
    for (const Case& c : cases) {
        const auto v = Money::parse(c.in);
        // Ends the test here on a refused text, before the empty result is dereferenced below.
        ASSERT_TRUE(v) << c.in;
        EXPECT_EQ(v->fmt4(), c.four) << c.in;
        EXPECT_EQ(v->fmt2(), c.two) << c.in;
    }
    // Text is taken whole or not at all: "12a" does not read as 12, nor is a grouping comma
    // skipped.
    for (const char* bad : {"", "abc", "1.2.3", "-", "12a", "1,000"})
        EXPECT_FALSE(Money::parse(bad)) << bad;
    EXPECT_EQ(Money::from_text("abc"), Money{});
}

TEST(Money, ProductsAndShownAmountsRoundHalvesAwayFromZero)
{
    struct Case { const char* a; const char* b; const char* product; };
    // 0.00025, 0.00075 and -0.00025 are halves: away from zero.
    const Case cases[] = {
        {"3", "10.00", "30.0000"}, {"0.0005", "0.5", "0.0003"},   {"0.0015", "0.5", "0.0008"},
        {"33.33", "3", "99.9900"}, {"-0.0005", "0.5", "-0.0003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((m(c.a) * m(c.b)).fmt4(), c.product) << c.a << " x " << c.b;

    // The bill line example: 3 x 10.00, discount 10 %, VAT 12.5 %.
    const Money gross = m("10.00") * 3;
    // Discount comes off first and VAT is taken on what is left: 30 less 3 is 27, and 12.5 % of 27
    // is 3.375, where the gross would give 3.75.
    const Money disc = gross.percent(m("10"));
    const Money net = gross - disc;
    const Money vat = net.percent(m("12.5"));
    EXPECT_EQ(disc.fmt4(), "3.0000");
    EXPECT_EQ(vat.fmt4(), "3.3750");
    EXPECT_EQ((net + vat).fmt4(), "30.3750");
    EXPECT_EQ((net + vat).fmt2(), "30.38");
    EXPECT_EQ((net + vat).round2(), m("30.38"));
    EXPECT_EQ(m("0.125").round2(), m("0.13"));
    EXPECT_EQ(m("-2.5").round0(), m("-3"));
    EXPECT_EQ((m("100") / m("3")).fmt4(), "33.3333");
    // Dividing by a zero amount gives zero instead of failing.
    EXPECT_EQ((m("1") / Money{}), Money{});
    // The double sum lies slightly above 0.3; rounding to four places drops the excess.
    EXPECT_EQ(Money::from_double(0.1 + 0.2).fmt4(), "0.3000");
    EXPECT_EQ(Money::from_variant(QVariant("1049.70")), m("1049.7"));
    EXPECT_EQ(Money::from_variant(QVariant()), Money{});
}

// Every form a number arrives in reads as exactly itself; text that is no
// number reads 0.
TEST(Money, FromVariantIsExactForEveryNumberItCanReceive)
{
    struct Case {
        QVariant in;
        const char* four;
    };
    const Case cases[] = {
        {QVariant("1e+05"), "100000.0000"},
        {QVariant("100000"), "100000.0000"},
        {QVariant("100000.0000"), "100000.0000"},
        {QVariant("1.2E7"), "12000000.0000"},
        {QVariant("-1e5"), "-100000.0000"},
        {QVariant("2.5e-3"), "0.0025"},
        {QVariant("123456789.12"), "123456789.1200"},
        {QVariant("99999999999.99"), "99999999999.9900"},
        {QVariant("1.00005"), "1.0001"},
        {QVariant("-1.00005"), "-1.0001"},
        {QVariant("0.000049"), "0.0000"},
        {QVariant("000120000000.00"), "120000000.0000"},
        {QVariant(100000.0), "100000.0000"},
        {QVariant(10000000.5), "10000000.5000"},
        {QVariant(123456789.12), "123456789.1200"},
        {QVariant(99999999999.99), "99999999999.9900"},
        {QVariant(-100000.0), "-100000.0000"},
        {QVariant(1.0001), "1.0001"},
        {QVariant(0.01), "0.0100"},
        {QVariant(qlonglong(1200000000)), "1200000000.0000"},
        {QVariant(int(-7)), "-7.0000"},
        {QVariant("abc"), "0.0000"},
        {QVariant("1e"), "0.0000"},
        {QVariant(), "0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Money::from_variant(c.in).fmt4(), c.four) << c.in.toString().toStdString();
    // from_variant would turn a refusal into 0, so these ask parse, which tells refused text from
    // a real zero.
    EXPECT_FALSE(Money::parse("1e16")) << "more whole digits than an amount has";
    EXPECT_FALSE(Money::parse("1e5.5"));
}

TEST(Dates, FormatsAndParsingUseTheProgramsOwnRules)
{
    const QDate d(2009, 3, 5);
    EXPECT_EQ(fmt_short_date(d), "05/03/09");
    EXPECT_EQ(fmt_long_date(d), "05 March, 2009");
    EXPECT_EQ(fmt_sql_date(d), "2009-03-05");
    EXPECT_EQ(fmt_formula_date(d), "2009,03,05");
    EXPECT_EQ(fmt_expiry(QDate(2026, 2, 1)), "02/26");
    // The month stands before the four-digit year, 3 * 10000 + 2009, so keys identify a month but
    // do not sort by time.
    EXPECT_EQ(month_key(d), 32009);
    EXPECT_EQ(month_key(QDate(2010, 12, 31)), 122010);

    struct Case { const char* in; QDate out; };
    // Two-digit years fall in the 2000s, so 99 is 2099; a day the month lacks gives no date.
    const Case shorts[] = {{"05/03/09", QDate(2009, 3, 5)}, {"31/12/99", QDate(2099, 12, 31)},
                           {"01/04/2010", QDate(2010, 4, 1)}, {"5-3-09", QDate(2009, 3, 5)},
                           {"30/02/10", QDate()}, {"ab/cd/ef", QDate()}, {"", QDate()}};
    for (const Case& c : shorts)
        EXPECT_EQ(parse_short_date(c.in), c.out) << c.in;
    // An expiry becomes the first of its month, and unlike a short date it takes no dash.
    const Case expiries[] = {{"02/26", QDate(2026, 2, 1)}, {"12/30", QDate(2030, 12, 1)}, {"13/25", QDate()},
                             {"00/25", QDate()}, {"2/26", QDate(2026, 2, 1)}, {"02-26", QDate()}};
    for (const Case& c : expiries)
        EXPECT_EQ(parse_expiry(c.in), c.out) << c.in;
    // The period's first day counts as inside; the day after its last is outside.
    EXPECT_TRUE(in_period(QDate(2010, 4, 1), QDate(2010, 4, 1), QDate(2011, 3, 31)));
    EXPECT_FALSE(in_period(QDate(2011, 4, 1), QDate(2010, 4, 1), QDate(2011, 3, 31)));
}
