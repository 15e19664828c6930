// Print services: the system's printers through Qt (CUPS on Linux), and one
// that writes every job to a PDF file (workstations without a printer, tests).
#pragma once

#include "report/printing.h"

#include <vector>

namespace tarvo::report {

class SystemPrintService : public PrintService {
public:
    QString default_printer() override;
    QStringList printers() override;
    bool print_job(const QString& printer, const QString& job_name, const PaperForm& page,
                   const std::function<void(QPagedPaintDevice&)>& paint) override;
};

// Every job goes to a PDF file in `folder`, named by its number and job name.
class PdfPrintService : public PrintService {
public:
    struct Job {
        QString printer;
        QString name;
        PaperForm page;
        QString file;
    };

    explicit PdfPrintService(const QString& folder, const QStringList& printers = {"PDF"},
                             const QString& default_printer = "PDF");

    QString default_printer() override { return default_; }
    QStringList printers() override { return printers_; }
    bool print_job(const QString& printer, const QString& job_name, const PaperForm& page,
                   const std::function<void(QPagedPaintDevice&)>& paint) override;

    void set_default_printer(const QString& name) { default_ = name; }
    const std::vector<Job>& jobs() const { return jobs_; }

private:
    QString folder_;
    QStringList printers_;
    QString default_;
    std::vector<Job> jobs_;
};

}  // namespace tarvo::report
