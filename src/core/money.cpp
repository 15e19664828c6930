#include "money.h"

#include <cmath>
#include <cstdlib>

namespace tarvo {

namespace {

using i128 = __int128;

// Divides with ties to even.
std::int64_t div_even(i128 num, i128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    i128 r = num % den;
    if (r < 0) {
        r += den;
        q -= 1;
    }
    // now 0 <= r < den, num = q*den + r
    const i128 twice = 2 * r;
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += 1;
    return static_cast<std::int64_t>(q);
}

// Divides with halves away from zero.
std::int64_t div_away(std::int64_t num, std::int64_t den)
{
    const std::int64_t a = std::llabs(num);
    std::int64_t q = (a + den / 2) / den;
    return num < 0 ? -q : q;
}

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
    i128 whole = 0;
    i128 frac = 0;
    i128 frac_scale = 1;
    bool any_digit = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit())
            return std::nullopt;
        any_digit = true;
        const int d = c.digitValue();
        if (!point) {
            whole = whole * 10 + d;
            if (whole > i128(900000000000000LL))
                return std::nullopt;
        } else if (frac_scale < i128(1000000000000000000LL)) {
            frac = frac * 10 + d;
            frac_scale *= 10;
        }
    }
    if (!any_digit)
        return std::nullopt;
    i128 units = whole * scale + div_even(frac * scale, frac_scale);
    if (neg)
        units = -units;
    return from_units(static_cast<std::int64_t>(units));
}

Money Money::from_double(double d)
{
    return from_units(static_cast<std::int64_t>(std::nearbyint(d * scale)));
}

Money Money::from_variant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money{};
    // Numeric columns arrive as text or double; text keeps every digit.
    return from_text(v.toString());
}

QVariant Money::to_variant() const { return fmt4(); }

Money Money::operator*(Money o) const
{
    return from_units(div_even(i128(v_) * o.v_, scale));
}

Money Money::operator/(Money o) const
{
    if (o.v_ == 0)
        return Money{};
    return from_units(div_even(i128(v_) * scale, o.v_));
}

Money Money::percent(Money rate) const
{
    // (amount × rate) rounded, then × 0.01 rounded: each product as it is formed.
    return (*this * rate) * Money::from_units(100);
}

Money Money::round2() const { return from_units(div_away(v_, 100) * 100); }
Money Money::round2_even() const { return from_units(div_even(v_, 100) * 100); }
Money Money::round0() const { return from_units(div_away(v_, scale) * scale); }

QString Money::fmt2() const
{
    const std::int64_t c = div_away(v_, 100);  // paise
    const std::int64_t a = std::llabs(c);
    return QString("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QChar('0'));
}

QString Money::fmt4() const
{
    const std::int64_t a = std::llabs(v_);
    return QString("%1%2.%3").arg(v_ < 0 ? "-" : "").arg(a / scale).arg(a % scale, 4, 10, QChar('0'));
}

}  // namespace tarvo
