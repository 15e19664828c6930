/*
 * Reads numbers from typed text, calculates with them as exact fractions and writes them back in
 * fixed formats. val turns text into Money, Fraction::of_money and percent turn Money into a
 * reduced quotient of 128-bit integers, and the operators keep that quotient exact until a product
 * or sum overflows. From then on the value is a long double, and whatever is computed from it
 * stays one. Rounding happens only on the way out, in fixed, money_away and money2.
 */
#include "figures.h"

#include <QRegularExpression>
#include <cmath>

namespace tarvo::stock_in {

namespace {

using wide = __int128;

wide abs_wide(wide v)
{
    return v < 0 ? -v : v;
}

// Euclid's algorithm on the absolute values. With a 0 the other argument comes back, so normalise
// turns 0/10000 into 0/1.
wide gcd_wide(wide a, wide b)
{
    a = abs_wide(a);
    b = abs_wide(b);
    while (b != 0) {
        const wide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// False means the result did not fit in 128 bits and `out` must not be used; the Fraction
// operators then turn to long double.
bool mul_ok(wide a, wide b, wide* out)
{
    return !__builtin_mul_overflow(a, b, out);
}
bool add_ok(wide a, wide b, wide* out)
{
    return !__builtin_add_overflow(a, b, out);
}

// num / den rounded to a whole number, halves away from zero (den > 0).
wide div_away(wide num, wide den)
{
    // Integer division cuts towards zero and the remainder takes the sign of num, hence abs_wide
    // for the half test and num's sign for the step. For -7 / 2, q is -3 and r is -1; twice 1
    // reaches 2, so the result is -4.
    wide q = num / den;
    const wide r = num % den;
    if (abs_wide(r) * 2 >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

wide pow10(int n)
{
    wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Builds the digits by hand, lowest first, because QString::number takes no 128-bit integer. Zero
// is handled apart, as the loop would leave it without a digit.
QString wide_text(wide v)
{
    if (v == 0)
        return "0";
    QString s;
    const bool neg = v < 0;
    v = abs_wide(v);
    while (v > 0) {
        s.prepend(QChar('0' + int(v % 10)));
        v /= 10;
    }
    return neg ? "-" + s : s;
}

// A whole count of 10^-decimals as fixed text.
QString scaled_text(wide scaled, int decimals)
{
    // The sign is taken off first because the whole part alone can lose it: -5 with two decimals
    // has whole part 0 and must read "-0.05". The fraction is padded on the left for the same
    // reason of place, 5 becoming "05".
    const bool neg = scaled < 0;
    const wide a = abs_wide(scaled);
    const wide p = pow10(decimals);
    QString s = wide_text(a / p);
    if (decimals > 0)
        s += "." + wide_text(a % p).rightJustified(decimals, '0');
    return neg ? "-" + s : s;
}

}  // namespace

Money val(const QString& text)
{
    // Anchored at the start only, so reading stops at the first character that does not fit:
    // "1,250" reads 1 and ".5x" reads 0.5. Text that Money::parse refuses also counts as 0.
    static const QRegularExpression re(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)))");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return Money{};
    return Money::parse(m.captured(1)).value_or(Money{});
}

bool is_number(const QString& text)
{
    static const QRegularExpression re(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)\s*$)");
    return re.match(text).hasMatch();
}

bool is_whole_quantity(const QString& text, int max_digits)
{
    // The length is tested after trimming and counts leading zeros, so "00012" fails a limit of 4
    // although its value is small.
    const QString t = text.trimmed();
    if (t.size() > max_digits)
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

// ---- Fraction ----

Fraction Fraction::of_money(Money m)
{
    Fraction f;
    f.num_ = m.units();
    f.den_ = Money::scale;
    f.normalise();
    return f;
}

Fraction Fraction::percent(Money rate)
{
    Fraction f;
    f.num_ = rate.units();
    // 12.5 % is 125000 units over 1 000 000, which normalise reduces to 1/8.
    f.den_ = wide(Money::scale) * 100;
    f.normalise();
    return f;
}

Fraction Fraction::approx(long double v)
{
    Fraction f;
    f.approx_ = true;
    f.value_ = v;
    return f;
}

long double Fraction::as_long_double() const
{
    if (approx_)
        return value_;
    return static_cast<long double>(num_) / static_cast<long double>(den_);
}

// Keeps the exact form's rule of a positive, reduced denominator. div_away and negative rely on
// the sign being in the numerator, and small terms put off overflow in later steps.
void Fraction::normalise()
{
    if (approx_)
        return;
    if (den_ < 0) {
        den_ = -den_;
        num_ = -num_;
    }
    const wide g = gcd_wide(num_, den_);
    if (g > 1) {
        num_ /= g;
        den_ /= g;
    }
}

Fraction Fraction::operator+(const Fraction& o) const
{
    if (!approx_ && !o.approx_) {
        // The chain stops at the first overflow, and n and d are used only when each step
        // succeeded. The plain product serves as common denominator: 1/2 + 1/4 gives 6/8, reduced
        // to 3/4.
        wide a, b, d, n;
        if (mul_ok(num_, o.den_, &a) && mul_ok(o.num_, den_, &b) && mul_ok(den_, o.den_, &d) &&
            add_ok(a, b, &n)) {
            Fraction f;
            f.num_ = n;
            f.den_ = d;
            f.normalise();
            return f;
        }
    }
    return approx(as_long_double() + o.as_long_double());
}

Fraction Fraction::operator-(const Fraction& o) const
{
    // Both forms are negated, so the sum is right whichever one `o` uses.
    Fraction neg = o;
    neg.num_ = -neg.num_;
    neg.value_ = -neg.value_;
    return *this + neg;
}

Fraction Fraction::operator*(const Fraction& o) const
{
    if (!approx_ && !o.approx_) {
        // Cross-cancel first so that exact products stay small.
        const wide g1 = gcd_wide(num_, o.den_);
        const wide g2 = gcd_wide(o.num_, den_);
        const wide a = g1 > 1 ? num_ / g1 : num_;
        const wide bd = g1 > 1 ? o.den_ / g1 : o.den_;
        const wide b = g2 > 1 ? o.num_ / g2 : o.num_;
        const wide ad = g2 > 1 ? den_ / g2 : den_;
        // For 2/3 * 3/4, g1 is 2 and g2 is 3, leaving 1 * 1 over 1 * 2, that is 1/2.
        wide n, d;
        if (mul_ok(a, b, &n) && mul_ok(ad, bd, &d)) {
            Fraction f;
            f.num_ = n;
            f.den_ = d;
            f.normalise();
            return f;
        }
    }
    return approx(as_long_double() * o.as_long_double());
}

Fraction Fraction::ratio(Fraction a, Fraction b)
{
    // An exact divisor is turned over and multiplied, which keeps the result exact if `a` is.
    // normalise moves a negative divisor's sign back to the numerator.
    if (!b.approx_) {
        Fraction inv;
        inv.num_ = b.den_;
        inv.den_ = b.num_;
        inv.normalise();
        return a * inv;
    }
    return approx(a.as_long_double() / b.value_);
}

bool Fraction::is_zero() const
{
    return approx_ ? value_ == 0 : num_ == 0;
}
bool Fraction::negative() const
{
    return approx_ ? value_ < 0 : num_ < 0;
}

QString Fraction::fixed(int decimals) const
{
    if (approx_) {
        const long double scaled = std::round(value_ * std::pow(10.0L, decimals));
        return scaled_text(static_cast<wide>(scaled), decimals);
    }
    wide n;
    if (mul_ok(num_, pow10(decimals), &n))
        return scaled_text(div_away(n, den_), decimals);
    // Runs at most one level deeper, since the approximated copy takes the branch above.
    return approx(as_long_double()).fixed(decimals);
}

Money Fraction::money_away() const
{
    if (approx_)
        return Money::from_units(static_cast<std::int64_t>(std::round(value_ * Money::scale)));
    wide n;
    if (mul_ok(num_, Money::scale, &n))
        return Money::from_units(static_cast<std::int64_t>(div_away(n, den_)));
    return approx(as_long_double()).money_away();
}

Money Fraction::money2() const
{
    if (approx_)
        return Money::from_units(static_cast<std::int64_t>(std::round(value_ * 100)) * 100);
    // Rounds to hundredths, then multiplies by 100 to get back to Money units: 2/3 gives 67, then
    // 6700 units, or 0.67.
    wide n;
    if (mul_ok(num_, 100, &n))
        return Money::from_units(static_cast<std::int64_t>(div_away(n, den_)) * 100);
    return approx(as_long_double()).money2();
}

QString fixed(Money m, int decimals)
{
    return Fraction::of_money(m).fixed(decimals);
}

QString whole_or_empty(long long n)
{
    return n == 0 ? QString() : QString::number(n);
}

QString plain(Money m)
{
    // The decimal point stops the loop, so zeros of the whole part survive: "120.0000" becomes
    // "120." and then "120".
    QString s = m.fmt4();
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s == "-0" ? "0" : s;
}

}  // namespace tarvo::stock_in
