// Readable failures: texts, dates and amounts printed as a screen would
// show them. Every test file has these through the tests' precompiled
// header (tests/support/CMakeLists.txt).
#pragma once

#include "core/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}

inline void PrintTo(const QDate& d, std::ostream* os)
{
    *os << (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << (t.isValid() ? t.toString(Qt::ISODateWithMs).toStdString() : std::string("(no time)"));
}

inline void PrintTo(const QVariant& v, std::ostream* os)
{
    if (!v.isValid()) {
        *os << "(no value)";
        return;
    }
    *os << v.typeName() << ' ';
    if (v.isNull())
        *os << "null";
    else
        PrintTo(v.toString(), os);
}

// A text literal compared with a QString is printed as the text it holds,
// as gtest prints one compared with a std::string, not as its address.
namespace testing::internal {
template <>
class FormatForComparison<const char*, QString> {
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(value); }
};
template <>
class FormatForComparison<char*, QString> {
public:
    static std::string Format(char* value) { return ::testing::PrintToString(value); }
};
}  // namespace testing::internal

namespace tarvo {
inline void PrintTo(const Money& m, std::ostream* os)
{
    *os << m.fmt4().toStdString();
}
}  // namespace tarvo
