// A value shown as a number with no format of its own: its decimals
// without trailing zeros ("12.5", "20").
#pragma once

#include "core/money.h"

#include <QString>

namespace tarvo::stock_reports {

inline QString plain_number(Money m)
{
    QString t = m.fmt4().trimmed();
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    return t;
}

}  // namespace tarvo::stock_reports
