#include "render.h"

#include "layout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <map>
#include <tuple>

namespace tarvo::report {

QPageLayout page_layout_mm(const QSizeF& mm)
{
    // A page size is given upright; a page wider than high is the upright
    // size turned. ExactMatch keeps continuous stationery from being
    // snapped to the nearest standard paper.
    const bool landscape = mm.width() > mm.height();
    const QSizeF upright = landscape ? mm.transposed() : mm;
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

// A PDF file's left-aligned texts are drawn at their baselines rather than
// laid out in their rectangles: laying out a text for its rectangle was a
// fifth of the writing, and the point draws the same glyphs at the same places
// where the layout is a single line in one font: a text of Latin-1 letters
// without control characters (which the layout turns into spaces). A text
// ending in a space or underlined, or any other, is laid out in its rectangle
// as before. The layout puts the line's top at the rectangle's top cut to a
// 64th of a pixel and its baseline the font's ascent below. A right or centred
// text stays laid out: its offset needs its width, and measuring it costs what
// the point saves (amounts are seldom the same twice).
bool drawn_at_baseline(const DrawOp& op)
{
    const QString& text = op.text;
    if (op.align != Align::left || text.isEmpty() || op.font.underline || text.back() == u' ' ||
        text.back() == QChar(0xA0))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF)
            return false;
    }
    return true;
}

// The ascent of each font the painter was given, on its device.
class BaselineTexts {
public:
    void font_set(const QPainter& p, const FontSpec& font)
    {
        const int dpi = p.device() ? p.device()->logicalDpiY() : 0;
        const auto key = std::make_tuple(font.family, font.size, font.bold, font.italic, font.underline, dpi);
        auto it = ascents_.find(key);
        if (it == ascents_.end())
            it = ascents_.emplace(key, QFontMetricsF(p.font(), p.device()).ascent()).first;
        ascent_ = it->second;
    }

    void draw(QPainter& p, const QRectF& r, const QString& text) const
    {
        p.drawText(QPointF(r.x(), std::trunc(r.y() * 64) / 64 + ascent_), text);
    }

private:
    std::map<std::tuple<QString, double, bool, bool, bool, int>, double> ascents_;
    double ascent_ = 0;
};

void paint_ops(QPainter& p, const Page& made, double dots_per_mm, BaselineTexts* baseline)
{
    // Fonts are sized in points, which the device turns into pixels by its own
    // resolution; a preview drawn larger or smaller than life scales them too.
    const double device_dpmm = p.device() ? p.device()->logicalDpiY() / 25.4 : dots_per_mm;
    const double font_scale = device_dpmm > 0 ? dots_per_mm / device_dpmm : 1.0;
    auto px = [&](const QRectF& r) {
        return QRectF(r.x() * dots_per_mm, r.y() * dots_per_mm, r.width() * dots_per_mm,
                      r.height() * dots_per_mm);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setBrush(Qt::NoBrush);
    // A page's texts share a few fonts: the painter is given one only when
    // it changes, which spares the font's lookup for every text.
    bool font_set = false;
    FontSpec current;
    for (const DrawOp& op : made.ops) {
        switch (op.kind) {
            case DrawOp::Kind::text: {
                FontSpec f = op.font;
                f.size *= font_scale;
                if (!font_set || f.family != current.family || f.size != current.size || f.bold != current.bold ||
                    f.italic != current.italic || f.underline != current.underline) {
                    p.setFont(make_font(f));
                    current = f;
                    font_set = true;
                    if (baseline)
                        baseline->font_set(p, f);
                }
                p.setPen(Qt::black);
                if (baseline && drawn_at_baseline(op)) {
                    baseline->draw(p, px(op.rect), op.text);
                    break;
                }
                const int h = op.align == Align::right    ? Qt::AlignRight
                              : op.align == Align::center ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
                p.drawText(px(op.rect), h | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, op.text);
                break;
            }
            case DrawOp::Kind::line: {
                QPen pen(Qt::black);
                pen.setWidthF(std::max(0.1, op.pen) * dots_per_mm);
                p.setPen(pen);
                const QRectF r = px(op.rect);
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            }
            case DrawOp::Kind::fill:
                p.fillRect(px(op.rect), Qt::black);
                break;
            case DrawOp::Kind::box: {
                QPen pen(Qt::black);
                pen.setWidthF(std::max(0.1, op.pen) * dots_per_mm);
                p.setPen(pen);
                p.drawRect(px(op.rect));
                break;
            }
        }
    }
    p.restore();
}

bool paint_pages(QPagedPaintDevice& device, const Document& doc, const ProgressStep& progress,
                 BaselineTexts* baseline)
{
    QPainter p(&device);
    const double dpmm = device.logicalDpiX() / 25.4;
    const int count = doc.page_count();
    for (int i = 0; i < count; ++i) {
        if (progress && i > 0 && i % 50 == 0 && !progress(i, count)) {
            p.end();
            return false;
        }
        if (i > 0)
            device.newPage();
        paint_ops(p, doc.page(i), dpmm, baseline);
    }
    p.end();
    return true;
}

}  // namespace

void paint_page(QPainter& p, const Document& doc, int page, double dots_per_mm)
{
    if (page < 0 || page >= doc.page_count())
        return;
    paint_ops(p, doc.page(page), dots_per_mm, nullptr);
}

bool paint_document(QPagedPaintDevice& device, const Document& doc, const ProgressStep& progress)
{
    return paint_pages(device, doc, progress, nullptr);
}

PdfWritten write_pdf(const Document& doc, const QString& path, const QSizeF& page_mm, const ProgressStep& progress)
{
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return PdfWritten::failed;
    }
    bool whole = false;
    {
        QPdfWriter w(path);
        w.setResolution(1200);
        w.setTitle(doc.title);
        w.setCreator("TARVO");
        w.setPageLayout(page_layout_mm(page_mm.isEmpty() ? doc.page_mm : page_mm));
        BaselineTexts baseline;
        whole = paint_pages(w, doc, progress, &baseline);
    }
    if (!whole) {
        QFile::remove(path);
        return PdfWritten::cancelled;
    }
    return PdfWritten::written;
}

bool write_pdf(const Document& doc, const QString& path, const QSizeF& page_mm)
{
    return write_pdf(doc, path, page_mm, ProgressStep()) == PdfWritten::written;
}

}  // namespace tarvo::report
