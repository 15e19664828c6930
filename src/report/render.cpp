#include "render.h"

#include "glyph_table.h"
#include "layout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <map>
#include <memory>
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

// A PDF file's texts are drawn from the glyph tables of their fonts rather
// than shaped and laid out in their rectangles: shaping a text and laying it
// out was most of the drawing, and the table draws the same glyphs at the
// same places where the layout is a single line in one font: a text of
// Latin-1 letters without control characters (which the layout turns into
// spaces). A text ending in a space or underlined, a right or centred one
// starting with a space, a text with a letter its font's table lacks, or
// any other, is laid out in its rectangle as before.
bool drawn_from_table(const DrawOp& op)
{
    const QString& text = op.text;
    if (text.isEmpty() || op.font.underline || text.back() == u' ' || text.back() == QChar(0xA0))
        return false;
    if (op.align != Align::left && (text.front() == u' ' || text.front() == QChar(0xA0)))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF)
            return false;
    }
    return true;
}

// The glyph table and the ascent of each font the painter was given, on its
// device. The layout puts a line's top at the rectangle's top cut to a 64th
// of a pixel and its baseline the font's ascent below; a right or centred
// line starts where the rectangle's width less the text's advance puts it;
// the painter cuts each glyph's place to a 64th of a pixel.
//
// The texts of one line of a page (one after the other, in one font, on one
// baseline: the fields of a detail band) are drawn as one run of glyphs,
// each glyph where its own text puts it: the PDF writer wraps every text it
// is given in a graphics state, a colour and a text object of its own,
// which was a third of a full page's content and of its compression.
class TableTexts {
public:
    void font_set(const QPainter& p, const FontSpec& font)
    {
        // The tables are kept for the program's run, as the layout keeps
        // its measures: a table costs some shaping of its own.
        static std::map<std::tuple<QString, double, bool, bool, bool, int>, Font> fonts;
        const int dpi = p.device() ? p.device()->logicalDpiY() : 0;
        const auto key = std::make_tuple(font.family, font.size, font.bold, font.italic, font.underline, dpi);
        auto it = fonts.find(key);
        if (it == fonts.end())
            it = fonts
                     .emplace(key, Font{QFontMetricsF(p.font(), p.device()).ascent(),
                                        std::make_unique<GlyphTable>(p.font(), p.device())})
                     .first;
        font_ = &it->second;
    }

    // Adds the text to the line in hand, drawing the line in hand first
    // where the text starts another. False when a letter is not in the
    // font's table: the text is then laid out (after `flush`).
    bool add(QPainter& p, const DrawOp& op, const QRectF& r)
    {
        if (!font_->table->glyphs(op.text, glyphs_, advances_))
            return false;
        qreal x = r.x();
        if (op.align != Align::left) {
            qint64 width = 0;
            for (const int a : advances_) width += a;
            const qreal advance = qreal(width) / 64;
            x = op.align == Align::right ? r.x() + (r.width() - advance) : r.x() + (r.width() - advance) / 2;
        }
        const qreal y = std::trunc(r.y() * 64) / 64 + font_->ascent;
        const qint64 baseline = qint64(y * 64);
        if (!line_glyphs_.isEmpty() && (line_font_ != font_ || line_baseline_ != baseline))
            flush(p);
        line_font_ = font_;
        line_baseline_ = baseline;
        qint64 x64 = qint64(x * 64);
        for (qsizetype i = 0; i < glyphs_.size(); ++i) {
            line_glyphs_.append(glyphs_[i]);
            line_at_.append(QPointF(qreal(x64) / 64, qreal(baseline) / 64));
            x64 += advances_[i];
        }
        return true;
    }

    // Draws the line in hand.
    void flush(QPainter& p)
    {
        if (line_glyphs_.isEmpty())
            return;
        p.setPen(Qt::black);
        QGlyphRun run;
        run.setRawFont(line_font_->table->raw_font());
        run.setGlyphIndexes(line_glyphs_);
        run.setPositions(line_at_);
        p.drawGlyphRun(QPointF(0, 0), run);
        line_glyphs_.clear();
        line_at_.clear();
    }

private:
    struct Font {
        double ascent = 0;
        std::unique_ptr<GlyphTable> table;
    };
    const Font* font_ = nullptr;
    QVarLengthArray<quint32, 64> glyphs_;
    QVarLengthArray<int, 64> advances_;
    const Font* line_font_ = nullptr;
    qint64 line_baseline_ = 0;  // 64ths of a pixel
    QList<quint32> line_glyphs_;
    QList<QPointF> line_at_;
};

void paint_ops(QPainter& p, const Page& made, double dots_per_mm, TableTexts* tables)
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
        if (tables && op.kind != DrawOp::Kind::text)
            tables->flush(p);
        switch (op.kind) {
            case DrawOp::Kind::text: {
                FontSpec f = op.font;
                f.size *= font_scale;
                if (!font_set || f.family != current.family || f.size != current.size || f.bold != current.bold ||
                    f.italic != current.italic || f.underline != current.underline) {
                    p.setFont(make_font(f));
                    current = f;
                    font_set = true;
                    if (tables)
                        tables->font_set(p, f);
                }
                if (tables && drawn_from_table(op) && tables->add(p, op, px(op.rect)))
                    break;
                if (tables)
                    tables->flush(p);
                p.setPen(Qt::black);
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
    if (tables)
        tables->flush(p);
    p.restore();
}

bool paint_pages(QPagedPaintDevice& device, const Document& doc, const ProgressStep& progress,
                 TableTexts* tables)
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
        paint_ops(p, doc.page(i), dpmm, tables);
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
        TableTexts tables;
        whole = paint_pages(w, doc, progress, &tables);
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
