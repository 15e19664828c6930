// The one order of texts every list keeps, the report engine's: a text
// ranks by its letters without regard to case, and two texts alike but
// for case rank by their characters as they stand (capitals first), so
// "alpha labs" stands beside "ALPHA LABS", not after "ZETA". The server's
// lists ask for the same order through `text_order_sql`.
#pragma once

#include <QString>

namespace tarvo {

// Below 0, 0 or above 0 as `a` ranks before, with or after `b`.
inline int compare_texts(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0 ? -1 : 1;
    const int s = QString::compare(a, b, Qt::CaseSensitive);
    return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

// The ORDER BY terms that rank the text expression `expr` so (the data
// file's texts are UTF-8; "C" ranks them by their characters' numbers, as
// the comparison above does).
inline QString text_order_sql(const QString& expr)
{
    return "lower(" + expr + ") COLLATE \"C\", " + expr + " COLLATE \"C\"";
}

}  // namespace tarvo
