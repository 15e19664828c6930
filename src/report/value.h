// The values a report works with: what a field of the data file, a formula
// or a literal of the formula language holds while a report runs.
#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tarvo::report {

class Value {
public:
    enum class Kind { null, boolean, integer, number, text, date };

    Value() = default;
    static Value of_bool(bool b);
    static Value of_int(std::int64_t i);
    static Value of_number(Money m);
    static Value of_text(const QString& s);
    static Value of_date(const QDate& d);  // an invalid date gives null

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::null; }
    bool is_numeric() const { return kind_ == Kind::integer || kind_ == Kind::number; }

    bool as_bool() const;         // null and 0 are false
    std::int64_t as_int() const;  // numbers truncate toward zero
    Money as_number() const;      // integers exactly; text parsed; others 0
    QString as_text() const;      // the default text of the value (no format)
    QDate as_date() const;

    // A column value as the data file hands it over; `sql_type` is the
    // column's type name from the catalog and decides integer from number.
    static Value from_column(const QVariant& v, const QString& sql_type);

    // Text as a field shows it. `format`: for numbers "0", "0.00", "#,##0.00"
    // (the digits after the point are the decimals, a comma groups thousands);
    // for dates a Qt date format ("dd/MM/yy" when empty); ignored for text.
    QString formatted(const QString& format) const;

    // Ordering for sorting and group changes: null first, numbers by value,
    // dates by day, texts without regard to case and then with it.
    static int compare(const Value& a, const Value& b);
    // Two texts in that order, without making values of them.
    static int compare_texts(const QString& a, const QString& b);
    bool same_as(const Value& o) const { return compare(*this, o) == 0; }

private:
    // A report holds a value for every field of every record it reads: a
    // truth, a whole number, the ten-thousandths of a number or the day of
    // a date share one word.
    bool b() const { return n_ != 0; }
    std::int64_t i() const { return n_; }
    Money m() const { return Money::from_units(n_); }
    QDate d() const { return QDate::fromJulianDay(n_); }

    Kind kind_ = Kind::null;
    std::int64_t n_ = 0;
    QString s_;
};

// A number written with `decimals` places, halves away from zero, optionally
// with thousands separated by commas.
QString format_number(Money m, int decimals, bool group_thousands);

}  // namespace tarvo::report
