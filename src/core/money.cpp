#include "money.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>

namespace tarvo {

namespace {

using i128 = __int128;

// Divides with halves away from zero: the one rounding rule for money, the
// same as the data file's round() and its numeric columns.
i128 div_away(i128 num, i128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 a = num < 0 ? -num : num;
    const i128 q = (a + den / 2) / den;
    return num < 0 ? -q : q;
}

constexpr i128 largest_units = i128(9000000000000000000LL);

}  // namespace

std::optional<Money> Money::parse(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        ++i;
    }
    // The digits as written, where the point stands among them, and the
    // exponent of a number written as "1e+05" (as a double prints).
    QString digits;
    qsizetype point = -1;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        const QChar c = t[i];
        if (c == '.' && point < 0) {
            point = digits.size();
            continue;
        }
        if (!c.isDigit())
            return std::nullopt;
        digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    long long exponent = 0;
    if (i < t.size()) {
        ++i;
        bool exp_neg = false;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
            exp_neg = t[i] == '-';
            ++i;
        }
        if (i >= t.size())
            return std::nullopt;
        for (; i < t.size(); ++i) {
            if (!t[i].isDigit())
                return std::nullopt;
            if (exponent < 100000)
                exponent = exponent * 10 + t[i].digitValue();
        }
        if (exp_neg)
            exponent = -exponent;
    }
    if (point < 0)
        point = digits.size();
    // Leading zeros say nothing; without them the size of the whole part
    // is known before any digit is added up.
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    if (lead == digits.size())
        return Money{};
    digits.remove(0, lead);
    point -= lead;
    const long long whole_digits = point + exponent;
    if (whole_digits > 15)
        return std::nullopt;
    // The digits down to the fourth decimal, then the next one decides
    // (halves away from zero).
    const long long kept = whole_digits + 4;
    if (kept < 0)
        return Money{};
    i128 units = 0;
    for (long long k = 0; k < kept; ++k)
        units = units * 10 + (k < digits.size() ? digits[k].digitValue() : 0);
    if (kept < digits.size() && digits[kept].digitValue() >= 5)
        units += 1;
    if (units > largest_units)
        return std::nullopt;
    return from_units(static_cast<std::int64_t>(neg ? -units : units));
}

Money Money::from_double(double d)
{
    // The shortest text that reads back as the same double is the decimal
    // the double was made from.
    if (!std::isfinite(d))
        return Money{};
    return from_text(QString::number(d, 'g', QLocale::FloatingPointShortest));
}

Money Money::from_variant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money{};
    switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return from_double(v.toDouble());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return whole(v.toLongLong());
        default:
            // The data access hands numeric columns over as their exact text.
            return from_text(v.toString());
    }
}

QVariant Money::to_variant() const { return fmt4(); }

Money Money::operator*(Money o) const
{
    return from_units(static_cast<std::int64_t>(div_away(i128(v_) * o.v_, scale)));
}

Money Money::operator/(Money o) const
{
    if (o.v_ == 0)
        return Money{};
    return from_units(static_cast<std::int64_t>(div_away(i128(v_) * scale, o.v_)));
}

Money Money::percent(Money rate) const
{
    // (amount × rate) rounded, then × 0.01 rounded: each product as it is formed.
    return (*this * rate) * Money::from_units(100);
}

Money Money::round2() const
{
    return from_units(static_cast<std::int64_t>(div_away(v_, 100) * 100));
}
Money Money::round0() const
{
    return from_units(static_cast<std::int64_t>(div_away(v_, scale) * scale));
}

QString Money::fmt2() const
{
    const auto c = static_cast<std::int64_t>(div_away(v_, 100));  // paise
    const std::int64_t a = std::llabs(c);
    return QString("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QChar('0'));
}

QString Money::fmt4() const
{
    const std::int64_t a = std::llabs(v_);
    return QString("%1%2.%3").arg(v_ < 0 ? "-" : "").arg(a / scale).arg(a % scale, 4, 10, QChar('0'));
}

}  // namespace tarvo
