// Helpers of the report tests: printing into PDF files, catching preview
// windows, reading PDF files back with pdftotext.
#pragma once

#include "report/print_services.h"
#include "report/report.h"
#include "core/money.h"

#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace tarvo::test {

// The source tree, whose reports/ folder holds the templates.
QString source_dir();

// Text of a PDF file as pdftotext reads it (layout kept).
QString pdf_text(const QString& path);
// A word of a PDF page as pdftotext places it, in millimetres from the
// page's top left corner.
struct PdfWord {
    double left = 0, top = 0, right = 0, bottom = 0;
    QString text;
};
// Every page's words, in the order pdftotext reads them.
std::vector<std::vector<PdfWord>> pdf_words(const QString& path);
// The foot of a page of a bill printed in Format 4 (Pre Printed), which
// prints values alone at their places on stationery that carries the
// captions: read by where its words stand (the left margin is 8 mm, the
// places below are the template's): the taxable value of each class (right
// edge at 62 mm), its VAT (at 88 mm), the exempt value on the line below
// them, and at the right (199 mm) a credit note taken, the amount payable
// and a round-off, one line each, 4 mm apart; the bill's number at the top
// right. A figure anywhere else fails the test.
struct PrePrintedFoot {
    long number = 0;
    Money taxable, vat, credit_note, round_off, payable;
    int lines = 0;  // lines of the foot found (3: all)
    QString words;  // the page's words, for a failure's message
};
std::vector<PrePrintedFoot> pre_printed_feet(const QString& path);
// Page sizes of a PDF file from its MediaBox entries, in millimetres.
std::vector<QSizeF> pdf_page_sizes(const QString& path);

// A printed sale line's amount worked out from its printed figures by the
// rule the bills follow (docs/reports.md, "A printed bill's figures"):
// gross = quantity × rate; discount = gross × discount%, to four places,
// × 0.01, to four places; net = gross − discount; VAT = net × VAT%, to four
// places, × 0.01, to four places; amount = net + VAT to the paisa; every
// rounding halves away from zero. Texts as printed ("14.7548", "4.00").
QString printed_line_amount(long qty, const QString& rate, const QString& disc, const QString& vat);

// Every printer job of the test goes to a PDF file; the print service of
// before comes back at the end.
class PrintToFiles {
public:
    explicit PrintToFiles(const QStringList& printers = {"TEST"}, const QString& default_printer = "TEST");
    ~PrintToFiles();
    report::PdfPrintService& service() { return *service_; }
    const std::vector<report::PdfPrintService::Job>& jobs() const { return service_->jobs(); }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    report::PdfPrintService* service_;
    std::unique_ptr<PrintService> previous_;
};

// Preview requests are kept instead of opening windows.
class CatchPreviews {
public:
    CatchPreviews();
    ~CatchPreviews();
    const std::vector<PreviewRequest>& requests() const { return requests_; }

private:
    std::vector<PreviewRequest> requests_;
    PreviewOpener previous_;
};

// Closes every preview window left open.
void close_previews();

}  // namespace tarvo::test
