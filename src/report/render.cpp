#include "render.h"

#include "layout.h"

#include <QFile>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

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

void paint_page(QPainter& p, const Document& doc, int page, double dots_per_mm)
{
    if (page < 0 || page >= doc.page_count())
        return;
    const Page& made = doc.page(page);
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
                }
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
    p.restore();
}

bool paint_document(QPagedPaintDevice& device, const Document& doc, const ProgressStep& progress)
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
        paint_page(p, doc, i, dpmm);
    }
    p.end();
    return true;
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
        whole = paint_document(w, doc, progress);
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
