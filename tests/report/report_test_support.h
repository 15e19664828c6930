// Helpers of the report tests: printing into PDF files, catching preview
// windows, reading PDF files back with pdftotext.
#pragma once

#include "report/print_services.h"
#include "report/report.h"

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
// Page sizes of a PDF file from its MediaBox entries, in millimetres.
std::vector<QSizeF> pdf_page_sizes(const QString& path);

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
