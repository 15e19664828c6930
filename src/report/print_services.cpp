/*
 * Carries out print jobs in two ways: through QPrinter on an installed printer, or as numbered PDF
 * files in a folder under a given list of printer names. Either way the page is set first, the
 * caller's callback then draws on the device, and false reports a job that failed.
 */
#include "print_services.h"

#include "render.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace tarvo {

std::unique_ptr<PrintService> make_system_print_service()
{
    return std::make_unique<report::SystemPrintService>();
}

namespace report {

QString SystemPrintService::default_printer()
{
    return QPrinterInfo::defaultPrinterName();
}

QStringList SystemPrintService::printers()
{
    return QPrinterInfo::availablePrinterNames();
}

bool SystemPrintService::print_job(const QString& printer, const QString& job_name, const PaperForm& page,
                                   const std::function<void(QPagedPaintDevice&)>& paint)
{
    QPrinter p(QPrinter::HighResolution);
    p.setPrinterName(printer);
    // Checked before painting, so the callback is not run for a printer that cannot be used.
    if (!p.isValid())
        return false;
    // The page size is this job's own; the queue's settings stay as they are.
    p.setFullPage(true);
    p.setPageLayout(page_layout_mm(page.mm()));
    p.setCopyCount(1);
    p.setDocName(job_name);
    paint(p);
    // The state is read after painting, so a job that failed or was aborted while drawing also
    // gives false.
    return p.printerState() != QPrinter::Error && p.printerState() != QPrinter::Aborted;
}

PdfPrintService::PdfPrintService(const QString& folder, const QStringList& printers,
                                 const QString& default_printer)
    : folder_(folder), printers_(printers), default_(default_printer)
{
    QDir().mkpath(folder_);
}

bool PdfPrintService::print_job(const QString& printer, const QString& job_name, const PaperForm& page,
                                const std::function<void(QPagedPaintDevice&)>& paint)
{
    if (!printers_.contains(printer))
        return false;
    QString safe = job_name;
    safe.replace(QRegularExpression("[^A-Za-z0-9_.-]"), "_");
    // Numbers start at 1 and are padded to three digits: a first job named "City List" becomes
    // 001-City_List.pdf. The number keeps jobs of the same name apart.
    const QString file =
        QString("%1/%2-%3.pdf").arg(folder_).arg(jobs_.size() + 1, 3, 10, QChar('0')).arg(safe);
    {
        // The block ends the writer's life before the file is looked for, as its destructor
        // finishes the PDF.
        QPdfWriter w(file);
        w.setResolution(1200);
        w.setTitle(job_name);
        w.setCreator("TARVO");
        w.setPageLayout(page_layout_mm(page.mm()));
        paint(w);
    }
    if (!QFileInfo::exists(file))
        return false;
    // Only finished jobs are recorded, so a failed one leaves its number to the next.
    jobs_.push_back({printer, job_name, page, file});
    return true;
}

}  // namespace report
}  // namespace tarvo
