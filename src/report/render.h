// Painting a laid-out report on any device: a preview, a printer, a PDF file.
#pragma once

#include "document.h"

#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace tarvo::report {

// The page layout of a page of `mm`, without margins, in the orientation its
// sides give.
QPageLayout page_layout_mm(const QSizeF& mm);

// Paints page `page` with the painter's origin at the page's top left and
// `dots_per_mm` device pixels to a millimetre.
void paint_page(QPainter& p, const Document& doc, int page, double dots_per_mm);

// Paints every page, starting a new device page between them. The device's
// page layout must already be set.
void paint_document(QPagedPaintDevice& device, const Document& doc);

// Writes the document as a PDF file with real text; false when the file
// cannot be written.
bool write_pdf(const Document& doc, const QString& path, const QSizeF& page_mm = QSizeF());

}  // namespace tarvo::report
