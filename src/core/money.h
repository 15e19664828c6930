// Currency: a fixed-point amount with four decimals, never a double.
// One rounding rule, halves away from zero, as the data file's round() and
// numeric columns round: products and quotients are rounded to four places
// the moment they are formed, amounts written with two decimals
// ("#########0.00") to two.
#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace tarvo {

class Money {
public:
    static constexpr std::int64_t scale = 10000;

    constexpr Money() = default;
    static constexpr Money from_units(std::int64_t ten_thousandths) { Money m; m.v_ = ten_thousandths; return m; }
    static constexpr Money whole(std::int64_t n) { return from_units(n * scale); }
    // Decimal text ("12.5", "-0.375", " 7 ", "1e+05"); more than four
    // decimals round halves away from zero; more than fifteen whole digits
    // are refused.
    static std::optional<Money> parse(const QString& text);
    // Text that is not a number gives 0 (as a grid cell read back does).
    static Money from_text(const QString& text) { return parse(text).value_or(Money{}); }
    static Money from_double(double d);  // the decimal the double stands for, to four places
    // Every value a number can arrive as: a numeric column's exact text,
    // any number text ("100000", "100000.0000", "1e+05"), an integer, a
    // double, or null (0). The screens, the logic and the report engine
    // all read numbers through it.
    static Money from_variant(const QVariant& v);

    constexpr std::int64_t units() const { return v_; }
    double to_double() const { return double(v_) / scale; }
    QVariant to_variant() const;  // exact decimal text, for a bound numeric parameter

    constexpr Money operator+(Money o) const { return from_units(v_ + o.v_); }
    constexpr Money operator-(Money o) const { return from_units(v_ - o.v_); }
    constexpr Money operator-() const { return from_units(-v_); }
    Money& operator+=(Money o) { v_ += o.v_; return *this; }
    Money& operator-=(Money o) { v_ -= o.v_; return *this; }
    Money operator*(Money o) const;  // rounded to four places, halves away from zero
    Money operator*(std::int64_t n) const { return from_units(v_ * n); }
    Money operator/(Money o) const;        // rounded to four places, halves away from zero; 0 when o is 0
    Money percent(Money rate) const;       // this × rate × 0.01, each product rounded
    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool is_zero() const { return v_ == 0; }

    Money round2() const;        // two decimals, halves away from zero
    Money round0() const;        // whole, halves away from zero
    QString fmt2() const;        // "#########0.00"
    QString fmt4() const;        // "##########0.0000"

private:
    std::int64_t v_ = 0;
};

}  // namespace tarvo
