/*
 * Helps the report tests check printed output. One part works out the expected amount of a bill
 * line in whole numbers, apart from the Money class; another reads text, word positions and page
 * sizes back from a PDF, with pre_printed_feet sorting the words of pdf_words into figures by
 * their place on the page. The guard objects replace the print service or the preview opener while
 * they live and put the former one back.
 */
#include "report_test_support.h"

#include "report/forms/report_preview.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace tarvo::test {

namespace {

// Ten-thousandths of a printed decimal ("14.7548", "-3.1", "4.00").
long long ten_thousandths(const QString& text)
{
    const QString t = text.trimmed();
    // The sign is taken off first because "-0" reads as plain 0, which would turn -0.50 positive.
    const bool negative = t.startsWith('-');
    const QStringList parts = (negative ? t.mid(1) : t).split('.');
    // Padding on the right gives the decimals their place: "3.1" becomes 3 * 10000 + 1000 = 31000.
    // Places after the fourth are cut off.
    const long long units = parts.value(0).toLongLong() * 10000 + (parts.value(1) + "0000").left(4).toLongLong();
    return negative ? -units : units;
}

// n / d, halves away from zero (d > 0).
long long divided(long long n, long long d)
{
    // Division truncates towards zero and r takes the sign of n: -25 / 10 gives q = -2 and r = -5,
    // a half, so the result is -3.
    const long long q = n / d;
    const long long r = n % d;
    return 2 * (r < 0 ? -r : r) >= d ? q + (n < 0 ? -1 : 1) : q;
}

// amount × rate% in ten-thousandths: the product to four places, then × 0.01.
long long percent_of(long long amount, long long rate)
{
    return divided(divided(amount * rate, 10000) * 100, 10000);
}

}  // namespace

QString printed_line_amount(long qty, const QString& rate, const QString& disc, const QString& vat)
{
    // Example: 3 at 10.00, less 10 %, plus 13.5 %: gross 300000, net 270000, VAT 36450; 306450 /
    // 100 rounds to 3065 paise, printed as 30.65.
    const long long gross = qty * ten_thousandths(rate);
    const long long net = gross - percent_of(gross, ten_thousandths(disc));
    const long long paise = divided(net + percent_of(net, ten_thousandths(vat)), 100);
    // The sign is printed apart, since -5 / 100 is 0 and would lose it; -5 paise gives -0.05.
    const long long a = paise < 0 ? -paise : paise;
    return QString("%1%2.%3").arg(paise < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QChar('0'));
}

QString pdf_text(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    // Waits without a time limit. A failed run gives an empty string, the same as a PDF without
    // text.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<std::vector<PdfWord>> pdf_words(const QString& path)
{
    std::vector<std::vector<PdfWord>> pages;
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return pages;
    // Matches page tags and words in one pass, so each word joins the page opened last before it.
    static const QRegularExpression item(
        R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    const double mm = 25.4 / 72.0;
    for (auto it = item.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty())
            continue;
        QString text = m.captured(5);
        // &amp; is decoded last; done earlier, it would turn "&amp;lt;" into "<" instead of
        // "&lt;".
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
        pages.back().push_back({m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                                m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm, text});
    }
    return pages;
}

std::vector<PrePrintedFoot> pre_printed_feet(const QString& path)
{
    // Taken off the horizontal positions only; the tops stay measured from the page edge.
    const double margin = 8.0;
    static const QRegularExpression amount("^-?[0-9]+\\.[0-9]{2}$");
    static const QRegularExpression number("^[0-9]+$");
    std::vector<PrePrintedFoot> out;
    for (const std::vector<PdfWord>& page : pdf_words(path)) {
        PrePrintedFoot f;
        double first_line = -1;
        for (const PdfWord& w : page) {
            f.words += QString("%1@%2,%3 ").arg(w.text).arg(w.right - margin, 0, 'f', 1).arg(w.top, 0, 'f', 1);
            if (f.number == 0 && w.top < 20 && w.left - margin > 148 && number.match(w.text).hasMatch())
                f.number = w.text.toLong();
            if (w.top > 80 && amount.match(w.text).hasMatch() && (first_line < 0 || w.top < first_line))
                first_line = w.top;
        }
        // A second pass, because the topmost amount below 80 mm must be known before lines can be
        // counted from it.
        for (const PdfWord& w : page) {
            if (first_line < 0 || w.top < first_line - 1 || !amount.match(w.text).hasMatch())
                continue;
            const int line = int(std::lround((w.top - first_line) / 4.0));
            const double right = w.right - margin;
            const Money m = Money::from_text(w.text);
            f.lines = std::max(f.lines, line + 1);
            const bool at_right = std::abs(right - 199) < 2;
            // The right edge chooses the column, within 2 mm, and at 199 the line chooses the
            // figure. An amount that fits nowhere fails the test, but the scan goes on.
            if (std::abs(right - 62) < 2)
                f.taxable += m;
            else if (std::abs(right - 88) < 2 && line < 2)
                f.vat += m;
            else if (at_right && line == 0)
                f.credit_note = m;
            else if (at_right && line == 1)
                f.payable = m;
            else if (at_right && line == 2)
                f.round_off = m;
            else
                ADD_FAILURE() << path.toStdString() << ": a figure at " << right << " mm, line " << line << ": "
                              << w.text.toStdString();
        }
        out.push_back(f);
    }
    return out;
}

std::vector<QSizeF> pdf_page_sizes(const QString& path)
{
    std::vector<QSizeF> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Latin-1 turns each byte into one character, so binary parts can't upset the search. Boxes
    // inside compressed streams are not found.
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
    // The pointer is taken before the move, which leaves s empty.
    service_ = s.get();
    previous_ = install_print_service(std::move(s));
}

PrintToFiles::~PrintToFiles()
{
    install_print_service(std::move(previous_));
}

CatchPreviews::CatchPreviews()
{
    // The opener holds this, so the object must stay in place until its destructor restores the
    // former opener.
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
    // Lets events posted by the closing run before the caller goes on.
    QApplication::processEvents();
}

}  // namespace tarvo::test
