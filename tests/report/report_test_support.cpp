#include "report_test_support.h"

#include "report/forms/report_preview.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace tarvo::test {

QString pdf_text(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<QSizeF> pdf_page_sizes(const QString& path)
{
    std::vector<QSizeF> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QString raw = QString::fromLatin1(f.readAll());
    static const QRegularExpression box(
        R"(/MediaBox\s*\[\s*(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s*\])");
    for (auto it = box.globalMatch(raw); it.hasNext();) {
        const auto m = it.next();
        const double w = m.captured(3).toDouble() - m.captured(1).toDouble();
        const double h = m.captured(4).toDouble() - m.captured(2).toDouble();
        out.emplace_back(w * 25.4 / 72.0, h * 25.4 / 72.0);
    }
    return out;
}

PrintToFiles::PrintToFiles(const QStringList& printers, const QString& default_printer)
{
    auto s = std::make_unique<report::PdfPrintService>(dir_.path(), printers, default_printer);
    service_ = s.get();
    previous_ = install_print_service(std::move(s));
}

PrintToFiles::~PrintToFiles()
{
    install_print_service(std::move(previous_));
}

CatchPreviews::CatchPreviews()
{
    previous_ = set_preview_opener([this](SharedState&, const PreviewRequest& r) {
        requests_.push_back(r);
        return true;
    });
}

CatchPreviews::~CatchPreviews()
{
    set_preview_opener(previous_);
}

void close_previews()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ReportPreview*>(w))
            w->close();
    QApplication::processEvents();
}

}  // namespace tarvo::test
