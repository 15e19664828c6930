/*
 * Reduces screen text and database values to Money or whole numbers; text with no leading number
 * and null columns read as 0.
 */
#include "figures.h"

#include <QRegularExpression>

namespace tarvo::billing {

Money val(const QString& text)
{
    static const QRegularExpression leading_number(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)))");
    const QRegularExpressionMatch m = leading_number.match(text);
    return m.hasMatch() ? Money::parse(m.captured(1)).value_or(Money{}) : Money{};
}

long whole(Money m)
{
    return static_cast<long>(m.units() / Money::scale);
}

long whole_even(Money m)
{
    // 2.5 has q 2, an even half, and stays 2; 3.5 has q 3 and becomes 4; -3.5 steps away from zero
    // to -4.
    const std::int64_t u = m.units();
    std::int64_t q = u / Money::scale;
    const std::int64_t r = u % Money::scale;
    const std::int64_t twice = 2 * (r < 0 ? -r : r);
    if (twice > Money::scale || (twice == Money::scale && q % 2 != 0))
        q += r < 0 ? -1 : 1;
    return static_cast<long>(q);
}

Money stored_percent(Money typed)
{
    return typed.round2();
}

long as_long(const QVariant& v)
{
    return v.isNull() ? 0 : static_cast<long>(v.toLongLong());
}

}  // namespace tarvo::billing
