// Short names for the conversions of a staged older file's text columns,
// which the transfer's and the updates' statements use on every column.
#pragma once

#include "old_data_file.h"

#include <QString>

namespace tarvo::old_sql {

inline QString I(const QString& c)
{
    return integer_sql(c);
}
inline QString N(const QString& c)
{
    return number_sql(c);
}
inline QString D(const QString& c)
{
    return date_sql(c);
}
inline QString C(const QString& c)
{
    return cleaned_sql(c);
}
// Apostrophes and backslashes only.
inline QString C2(const QString& c)
{
    return cleaned_sql(c, "'\\");
}

}  // namespace tarvo::old_sql
