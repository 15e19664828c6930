/*
 * Keeps a report value as a kind tag plus either one 64-bit word or a text. A database cell enters
 * through from_column, which picks one of the of_ factories; the as_ readers then convert by kind
 * and fall back to false, zero, empty text or an invalid date. The private readers of the word
 * don't check the kind, so the code tests kind_ before using them. Numbers with decimals are
 * printed by format_number, for as_text and formatted alike.
 */
#include "value.h"

#include "core/text_order.h"

#include <QDateTime>
#include <QMetaType>
#include <charconv>

namespace tarvo::report {

namespace {

// A whole number's decimal digits, as QString::number writes them: a report
// writes one for every group and field it prints, and the locale's general
// path costs several times this.
QString decimal_text(std::int64_t n)
{
    // The longest 64-bit value takes 20 characters with its minus sign. to_chars writes no
    // terminating zero, so the length must come from the end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return QString::fromLatin1(digits, qsizetype(end - digits));
}

}  // namespace

Value Value::of_bool(bool b)
{
    Value v;
    v.kind_ = Kind::boolean;
    v.n_ = b ? 1 : 0;
    return v;
}

Value Value::of_int(std::int64_t i)
{
    Value v;
    v.kind_ = Kind::integer;
    v.n_ = i;
    return v;
}

Value Value::of_number(Money m)
{
    Value v;
    v.kind_ = Kind::number;
    v.n_ = m.units();
    return v;
}

Value Value::of_text(const QString& s)
{
    Value v;
    v.kind_ = Kind::text;
    v.s_ = s;
    return v;
}

Value Value::of_date(const QDate& d)
{
    Value v;
    // Stops an invalid date from becoming a day number, so a value of kind date holds a real day
    // and as_bool can answer true without looking.
    if (!d.isValid())
        return v;
    v.kind_ = Kind::date;
    v.n_ = d.toJulianDay();
    return v;
}

bool Value::as_bool() const
{
    switch (kind_) {
        case Kind::boolean:
            return b();
        case Kind::integer:
            return i() != 0;
        case Kind::number:
            return !m().is_zero();
        case Kind::text:
            // Only emptiness counts: the texts "0" and "False" are both true.
            return !s_.isEmpty();
        case Kind::date:
            return true;
        case Kind::null:
            break;
    }
    return false;
}

std::int64_t Value::as_int() const
{
    switch (kind_) {
        case Kind::boolean:
            return b() ? 1 : 0;
        case Kind::integer:
            return i();
        case Kind::number:
            // Integer division drops the fraction on either side of zero: -1.5 gives -1.
            return m().units() / Money::scale;
        case Kind::text:
            return Money::from_text(s_).units() / Money::scale;
        default:
            return 0;
    }
}

Money Value::as_number() const
{
    switch (kind_) {
        case Kind::boolean:
            return Money::whole(b() ? 1 : 0);
        case Kind::integer:
            return Money::whole(i());
        case Kind::number:
            return m();
        case Kind::text:
            return Money::from_text(s_);
        default:
            return Money{};
    }
}

QString Value::as_text() const
{
    switch (kind_) {
        case Kind::boolean:
            return b() ? "True" : "False";
        case Kind::integer:
            return decimal_text(i());
        case Kind::number:
            return format_number(m(), 2, false);
        case Kind::text:
            return s_;
        case Kind::date:
            return d().toString("dd/MM/yy");
        case Kind::null:
            break;
    }
    return QString();
}

QDate Value::as_date() const
{
    if (kind_ == Kind::date)
        return d();
    // Only the ISO form is read. The dd/MM/yy text that as_text writes for a date does not come
    // back through here; it gives an invalid date.
    if (kind_ == Kind::text)
        return QDate::fromString(s_, "yyyy-MM-dd");
    return QDate();
}

Value Value::from_column(const QVariant& v, const QString& sql_type)
{
    // Must come before the conversions, which would turn a database null into 0, false or an empty
    // text.
    if (!v.isValid() || v.isNull())
        return Value();
    const QString t = sql_type.toLower();
    if (t == "smallint" || t == "integer" || t == "bigint")
        return of_int(v.toLongLong());
    // The catalog type is asked before the variant's own, so a numeric column stays a number even
    // if the driver delivers a whole value.
    if (t == "numeric" || t == "real" || t == "double precision" || t == "money")
        return of_number(Money::from_variant(v));
    if (t == "date")
        return of_date(v.toDate());
    // The prefix also covers names with a suffix, such as "timestamp without time zone". The time
    // of day is dropped, so two moments of one day compare equal.
    if (t.startsWith("timestamp"))
        return of_date(v.toDateTime().date());
    if (t == "boolean")
        return of_bool(v.toBool());
    // Anything else by what the driver handed over.
    switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return of_int(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return of_number(Money::from_variant(v));
        case QMetaType::QDate:
            return of_date(v.toDate());
        case QMetaType::QDateTime:
            return of_date(v.toDateTime().date());
        case QMetaType::Bool:
            return of_bool(v.toBool());
        default:
            return of_text(v.toString());
    }
}

QString format_number(Money m, int decimals, bool group_thousands)
{
    if (decimals < 0)
        decimals = 0;
    std::int64_t u = m.units();
    const bool negative = u < 0;
    // The sign is taken off first so that division and rounding work on the magnitude; this is
    // what sends negative halves away from zero.
    if (negative)
        u = -u;
    // Round the four stored decimals to the wanted number, halves away from zero.
    std::int64_t whole;
    std::int64_t frac;  // in units of 10^-decimals
    if (decimals >= 4) {
        whole = u / Money::scale;
        frac = u % Money::scale;
        // Places beyond the fourth are zeros: 1.2345 at 6 decimals has frac 2345, which becomes
        // 234500.
        for (int i = 4; i < decimals; ++i) frac *= 10;
    } else {
        // For 12.345 at 2 decimals, u is 123450 and div 100; q is 1234 with remainder 50, so it
        // rounds up to 1235, and p = 100 splits that into 12 and 35. Rounding before the split
        // lets a carry reach the whole part: 0.999 gives 1.00.
        std::int64_t div = 1;
        for (int i = decimals; i < 4; ++i) div *= 10;
        std::int64_t q = u / div;
        if ((u % div) * 2 >= div)
            ++q;
        std::int64_t p = 1;
        for (int i = 0; i < decimals; ++i) p *= 10;
        whole = q / p;
        frac = q % p;
    }
    QString w = decimal_text(whole);
    if (group_thousands) {
        // Works from the right so earlier insertions don't shift later positions: 1234567 gets
        // commas at 4 and then 1. Stopping at 0 keeps 123 from gaining a leading comma.
        for (int i = w.size() - 3; i > 0; i -= 3) w.insert(i, ',');
    }
    // The minus is decided after rounding, so -0.004 at 2 decimals prints 0.00 and not -0.00.
    QString out = (negative && (whole != 0 || frac != 0)) ? "-" + w : w;
    // Padding restores the leading zeros an integer loses: frac 5 at 2 decimals is "05".
    if (decimals > 0)
        out += "." + decimal_text(frac).rightJustified(decimals, '0');
    return out;
}

QString Value::formatted(const QString& format) const
{
    switch (kind_) {
        case Kind::integer:
        case Kind::number: {
            if (format.isEmpty())
                return kind_ == Kind::integer ? decimal_text(i()) : format_number(m(), 2, false);
            const int dot = format.indexOf('.');
            // Every character after the first point counts as a decimal: "#,##0.00" has 8
            // characters and its point at 5, giving 2.
            const int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
            return format_number(as_number(), decimals, format.contains(','));
        }
        case Kind::date:
            return d().toString(format.isEmpty() ? QString("dd/MM/yy") : format);
        default:
            return as_text();
    }
}

int Value::compare_texts(const QString& a, const QString& b)
{
    // The namespace qualifier is needed: the bare name would find this member and recurse without
    // end.
    return tarvo::compare_texts(a, b);
}

int Value::compare(const Value& a, const Value& b)
{
    // Two nulls are equal, so same_as sees no change between them.
    if (a.is_null() || b.is_null())
        return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
    if (a.is_numeric() && b.is_numeric()) {
        if (a.kind_ == Kind::integer && b.kind_ == Kind::integer)
            return a.i() < b.i() ? -1 : (a.i() > b.i() ? 1 : 0);
        // A mixed pair is compared as Money, so integer 2 equals number 2.00.
        const Money x = a.as_number(), y = b.as_number();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Kinds that don't mix sort by their place in the Kind enum, whatever they hold; reordering
    // the enumerators changes the sort order.
    if (a.kind_ != b.kind_)
        return int(a.kind_) < int(b.kind_) ? -1 : 1;
    switch (a.kind_) {
        case Kind::boolean:
            return int(a.b()) - int(b.b());
        case Kind::text:
            return compare_texts(a.s_, b.s_);
        case Kind::date:
            return a.n_ < b.n_ ? -1 : (a.n_ > b.n_ ? 1 : 0);
        default:
            return 0;
    }
}

}  // namespace tarvo::report
