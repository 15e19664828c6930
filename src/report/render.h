// Painting a laid-out report on any device: a preview, a printer, a PDF file.
#pragma once

#include "document.h"
#include "query.h"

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

// Paints every page, starting a new device page between them, each page
// made as it is painted. The device's page layout must already be set.
// `progress` is told every fifty pages; false when it said to stop there.
bool paint_document(QPagedPaintDevice& device, const Document& doc, const ProgressStep& progress = {});

// Writes the document as a PDF file with real text; false when the file
// cannot be written.
bool write_pdf(const Document& doc, const QString& path, const QSizeF& page_mm = QSizeF());

// The same, told the progress: a cancelled file is removed.
enum class PdfWritten { written, failed, cancelled };
PdfWritten write_pdf(const Document& doc, const QString& path, const QSizeF& page_mm, const ProgressStep& progress);

}  // namespace tarvo::report
