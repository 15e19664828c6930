// A row's values as the stock-in engine reads them: a null column is 0.
#pragma once

#include <QVariant>

namespace tarvo::stock_in {

inline int as_int(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}
inline long as_long(const QVariant& v)
{
    return v.isNull() ? 0 : static_cast<long>(v.toLongLong());
}

}  // namespace tarvo::stock_in
