// Figures of the stock-in line panel: reading a box as the screens read it
// (its leading number), exact fractions for the amounts, and the fixed
// formats the screens write ("#########0.00" and the like, halves away from
// zero).
#pragma once

#include "core/money.h"

#include <QString>

namespace tarvo::stock_in {

// The leading number of a box's text: "12.5abc" reads 12.5, an empty or
// non-numeric text 0. Four decimals; more round to even.
Money val(const QString& text);
// The whole text (blanks around it aside) is one number, as a box must hold
// when it is left.
bool is_number(const QString& text);
// A whole number of at most `max_digits` digits, no sign, no decimals (empty
// reads 0): the only quantities a stock-in line takes.
bool is_whole_quantity(const QString& text, int max_digits = 4);

// An exact quotient of two whole numbers. Every amount of a line is formed as
// one fraction from the typed figures and rounded once when it is shown:
// rounding a per-pack figure first would be multiplied by the quantity and
// could move the shown paise. Figures too large for exact arithmetic (only
// absurd typed values) fall back to long double.
class Fraction {
public:
    Fraction() = default;
    Fraction(long long whole) : num_(whole), den_(1) {}
    static Fraction of_money(Money m);              // units / 10000
    static Fraction percent(Money rate);            // rate / 100, i.e. units / 1 000 000
    static Fraction ratio(Fraction a, Fraction b);  // a / b; b must not be 0

    Fraction operator+(const Fraction& o) const;
    Fraction operator-(const Fraction& o) const;
    Fraction operator*(const Fraction& o) const;
    Fraction operator/(const Fraction& o) const { return ratio(*this, o); }
    bool is_zero() const;
    bool negative() const;

    // Shown with `decimals` places, halves away from zero ("0.00" style).
    QString fixed(int decimals) const;
    Money money_away() const;  // four places, halves away from zero
    Money money2() const;      // two places, halves away from zero

private:
    __int128 num_ = 0;
    __int128 den_ = 1;  // always above 0
    bool approx_ = false;
    long double value_ = 0;  // used when approx_
    void normalise();
    static Fraction approx(long double v);
    long double as_long_double() const;
};

// Money with `decimals` places (0 to 6), halves away from zero, no grouping,
// at least one digit before the point.
QString fixed(Money m, int decimals);
// "#########" style: the whole number, empty for 0.
QString whole_or_empty(long long n);
// A stored number "as it stands": no trailing zeros ("120", "12.5").
QString plain(Money m);

}  // namespace tarvo::stock_in
