// Readable failures: texts and amounts printed as a screen would show them.
#pragma once

#include "core/money.h"

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tarvo {
inline void PrintTo(const Money& m, std::ostream* os)
{
    *os << m.fmt4().toStdString();
}
}  // namespace tarvo
