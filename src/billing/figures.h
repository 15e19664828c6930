// Reading a box, a label or a grid cell as the bill screens read them: the
// number the text begins with, 0 when it begins with none.
#pragma once

#include "core/money.h"

#include <QString>
#include <QVariant>

namespace tarvo::billing {

Money val(const QString& text);

// A whole number, as a count or a code is read ("12.7" reads 12).
long whole(Money m);

// The whole number nearest, halves to the even one (a quantity box left
// with "2.5" shows 2, with "3.5" 4).
long whole_even(Money m);

// A line's discount rate as the line stores it (`disc` numeric(10,2)):
// typed with more places it is rounded first, halves away from zero, and
// the line is priced at that, so a reopened line shows what was saved.
Money stored_percent(Money typed);

// A whole-number column as read (null reads 0).
long as_long(const QVariant& v);

}  // namespace tarvo::billing
