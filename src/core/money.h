// Currency: a fixed-point amount with four decimals, never a double.
// Products and quotients are rounded to four places with ties to even the
// moment they are formed; amounts written as text with two decimals round
// halves away from zero ("#########0.00").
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
    // Decimal text ("12.5", "-0.375", " 7 "); more than four decimals round to even.
    static std::optional<Money> parse(const QString& text);
    // Text that is not a number gives 0 (as a grid cell read back does).
    static Money from_text(const QString& text) { return parse(text).value_or(Money{}); }
    static Money from_double(double d);  // nearest four-decimal value, ties to even
    static Money from_variant(const QVariant& v);  // numeric column, text or null (0)

    constexpr std::int64_t units() const { return v_; }
    double to_double() const { return double(v_) / scale; }
    QVariant to_variant() const;  // exact decimal text, for a bound numeric parameter

    constexpr Money operator+(Money o) const { return from_units(v_ + o.v_); }
    constexpr Money operator-(Money o) const { return from_units(v_ - o.v_); }
    constexpr Money operator-() const { return from_units(-v_); }
    Money& operator+=(Money o) { v_ += o.v_; return *this; }
    Money& operator-=(Money o) { v_ -= o.v_; return *this; }
    Money operator*(Money o) const;        // rounded to four places, ties to even
    Money operator*(std::int64_t n) const { return from_units(v_ * n); }
    Money operator/(Money o) const;        // rounded to four places, ties to even; 0 when o is 0
    Money percent(Money rate) const;       // this × rate × 0.01, each product rounded
    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool is_zero() const { return v_ == 0; }

    Money round2() const;        // two decimals, halves away from zero
    Money round2_even() const;   // two decimals, halves to even
    Money round0() const;        // whole, halves away from zero
    QString fmt2() const;        // "#########0.00"
    QString fmt4() const;        // "##########0.0000"

private:
    std::int64_t v_ = 0;
};

}  // namespace tarvo
