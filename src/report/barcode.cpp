/*
 * Has Zint encode a text as Code 128, scales the symbol's vector rectangles into the target and
 * fills them, so a text that fails to encode paints nothing.
 */
#include "barcode.h"

#include <QPainter>
#include <memory>
#include <zint.h>

namespace tarvo::report {

std::vector<QRectF> code128_bars(const QString& text, const QRectF& into)
{
    std::vector<QRectF> bars;
    const QByteArray data = text.toLatin1();
    if (data.isEmpty() || into.width() <= 0 || into.height() <= 0)
        return bars;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s)
        return bars;
    s->symbology = BARCODE_CODE128;
    s->show_hrt = 0;
    s->output_options |= BARCODE_QUIET_ZONES;
    // Results below ZINT_ERROR are warnings and still give bars.
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()), data.size()) >=
            ZINT_ERROR ||
        ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector || s->vector->width <= 0 ||
        s->vector->height <= 0)
        return bars;
    // Each axis scales on its own: a symbol 200 wide in a target 50 wide gives sx 0.25, so a bar 4
    // wide becomes 1.
    const double sx = into.width() / s->vector->width, sy = into.height() / s->vector->height;
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        bars.emplace_back(into.x() + r->x * sx, into.y() + r->y * sy, r->width * sx, r->height * sy);
    return bars;
}

void paint_code128(QPainter& p, const QRectF& into, const QString& text)
{
    p.save();
    // An outline would widen the bars and narrow the gaps that a scanner reads.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF& r : code128_bars(text, into)) p.drawRect(r);
    p.restore();
}

}  // namespace tarvo::report
