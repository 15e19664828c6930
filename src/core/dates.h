// The program's own date formats; the system's locale settings are never
// read or changed. Two-digit years are read as 2000-2099.
#pragma once

#include <QDate>
#include <QString>
#include <utility>

namespace tarvo {

QString fmt_short_date(const QDate& d);   // "dd/MM/yy"
QString fmt_long_date(const QDate& d);    // "dd MMMM, yyyy", English month names
QString fmt_sql_date(const QDate& d);     // "yyyy-MM-dd"
QString fmt_formula_date(const QDate& d); // "yyyy,MM,dd", to stand inside Date( )
QString fmt_expiry(const QDate& d);       // "MM/yy"
QString fmt_month_year(const QDate& d);   // "MMM-yyyy", English month names ("Jun-2025")

// "dd/MM/yy" or "dd/MM/yyyy" (also '-' or '.' as separator); invalid QDate when not a date.
QDate parse_short_date(const QString& text);
// "MM/yy" typed expiry, stored as the first of the month; invalid when not a month.
QDate parse_expiry(const QString& text);

// Month key of the monthly sales table: month × 10000 + year (March 2009 -> 32009).
int month_key(const QDate& d);

bool in_period(const QDate& d, const QDate& from, const QDate& to);

// The April-to-March year a day falls in.
std::pair<QDate, QDate> financial_year_of(const QDate& day);

// The whole months of the days [from, until), as the firsts of months
// [first, last); empty (first >= last) when no month lies wholly inside.
struct WholeMonths {
    QDate first;
    QDate last;
};
WholeMonths whole_months(const QDate& from, const QDate& until);

}  // namespace tarvo
