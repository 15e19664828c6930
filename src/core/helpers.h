// Small text helpers shared by several screens.
#pragma once

#include <QString>

namespace tarvo {

// The characters to print in a Code 128 bar-code font (start B = 209,
// start C = 210, switch to C = 204, switch to B = 205, stop = 211), or an
// empty text when `text` cannot be encoded.
QString encode_code128(const QString& text);

// Capital first letter and capitals after each of the two separators; the
// text is changed in place too. `fallback` is returned for an empty text.
QString proper_case(QString& text, const QString& sep1, const QString& sep2, const QString& fallback);

// Takes out what would break a statement: apostrophes removed; backslash,
// brackets, braces, "!" and "/" turned into "-".
QString clean_text(const QString& text);

}  // namespace tarvo
