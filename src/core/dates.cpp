/*
 * Turns dates into the program's fixed texts and typed text back into dates, and works out the
 * month and year spans that periods are cut into. The formatters give an empty string for an
 * invalid date and the parsers an invalid QDate for text they reject, so no call here reports an
 * error otherwise. Day, month and short year go through one zero-padding helper.
 */
#include "dates.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvo {

namespace {
const char* const month_names[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

QString two(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// Two-digit years are this century's; four digits stand as they are.
int full_year(const QString& y)
{
    const int n = y.toInt();
    return y.size() <= 2 ? 2000 + n : n;
}
}  // namespace

QString fmt_short_date(const QDate& d)
{
    if (!d.isValid())
        return {};
    // The century is lost: 2009 and 2109 both give "09", which parse_short_date reads as 2009.
    return two(d.day()) + "/" + two(d.month()) + "/" + two(d.year() % 100);
}

QString fmt_long_date(const QDate& d)
{
    if (!d.isValid())
        return {};
    return two(d.day()) + " " + month_names[d.month() - 1] + ", " + QString::number(d.year());
}

QString fmt_sql_date(const QDate& d) { return d.isValid() ? d.toString("yyyy-MM-dd") : QString(); }

QString fmt_formula_date(const QDate& d)
{
    return d.isValid() ? QString::number(d.year()) + "," + two(d.month()) + "," + two(d.day()) : QString();
}

QString fmt_expiry(const QDate& d) { return d.isValid() ? two(d.month()) + "/" + two(d.year() % 100) : QString(); }

QString fmt_month_year(const QDate& d)
{
    return d.isValid() ? QString(month_names[d.month() - 1]).left(3) + "-" + QString::number(d.year()) : QString();
}

QDate parse_short_date(const QString& text)
{
    static const QRegularExpression re(R"(^\s*(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2}|\d{4})\s*$)");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    // The pattern checks only the digits; QDate itself turns down a day the month lacks, so
    // "31/02/09" comes back invalid.
    return QDate(full_year(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
}

QDate parse_expiry(const QString& text)
{
    static const QRegularExpression re(R"(^\s*(\d{1,2})/(\d{2}|\d{4})\s*$)");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const int month = m.captured(1).toInt();
    if (month < 1 || month > 12)
        return {};
    return QDate(full_year(m.captured(2)), month, 1);
}

// Keys suit equality, not ordering: December 2009 is 122009, January 2010 only 12010.
int month_key(const QDate& d) { return d.month() * 10000 + d.year(); }

bool in_period(const QDate& d, const QDate& from, const QDate& to)
{
    return d.isValid() && d >= from && d <= to;
}

WholeMonths whole_months(const QDate& from, const QDate& until)
{
    // A month begun before `from` is skipped and `until` is exclusive: 15 June to 10 September
    // gives 1 July and 1 September, that is July and August.
    return {from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1),
            QDate(until.year(), until.month(), 1)};
}

std::pair<QDate, QDate> financial_year_of(const QDate& day)
{
    const int y = day.month() >= 4 ? day.year() : day.year() - 1;
    return {QDate(y, 4, 1), QDate(y + 1, 3, 31)};
}

}  // namespace tarvo
