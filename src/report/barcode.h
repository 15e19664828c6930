// Code 128 bar codes drawn from Zint's vector output: the bars of a code as
// filled rectangles fitted into a rectangle, quiet zones kept, so that a
// preview, a printer and a PDF file all draw the same vector bars. The
// engine's `barcode` item and the label sheet both draw through here.
#pragma once

#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace tarvo::report {

// The bars of `text`'s Code 128 symbol laid into `into` (the whole symbol,
// quiet zones included, stretched to fill it); empty when the text cannot
// be encoded (an empty text among them).
std::vector<QRectF> code128_bars(const QString& text, const QRectF& into);

// Paints those bars in black.
void paint_code128(QPainter& p, const QRectF& into, const QString& text);

}  // namespace tarvo::report
