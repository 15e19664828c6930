#include "figures.h"

#include <QRegularExpression>

namespace tarvo::billing {

Money val(const QString& text)
{
    static const QRegularExpression leading_number(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)))");
    const QRegularExpressionMatch m = leading_number.match(text);
    return m.hasMatch() ? Money::parse(m.captured(1)).value_or(Money{}) : Money{};
}

long whole(Money m)
{
    return static_cast<long>(m.units() / Money::scale);
}

long as_long(const QVariant& v)
{
    return v.isNull() ? 0 : static_cast<long>(v.toLongLong());
}

}  // namespace tarvo::billing
