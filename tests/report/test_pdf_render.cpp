// A PDF file's texts drawn at their baselines are the same glyphs at the same
// places as texts laid out in their rectangles, which printing still does.
#include "report/document.h"
#include "report/render.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <vector>

namespace tarvo::report {
namespace {

// The streams of a PDF file (each page's content, the fonts) as written:
// compressed alike for alike content.
std::vector<QByteArray> pdf_streams(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    std::vector<QByteArray> out;
    for (qsizetype at = d.indexOf(">>\nstream\n"); at >= 0; at = d.indexOf(">>\nstream\n", at)) {
        at += 10;
        const qsizetype end = d.indexOf("endstream", at);
        if (end < 0)
            break;
        out.push_back(d.mid(at, end - at));
        at = end;
    }
    return out;
}

struct TextCase {
    const char* text;
    FontSpec font;
    Align align;
    QRectF rect;  // millimetres
};

FontSpec font(const char* family, double size, bool bold = false, bool italic = false, bool underline = false)
{
    FontSpec f;
    f.family = family;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    return f;
}

TEST(PdfTexts, DrawnAtTheirBaselinesAsTheirRectanglesPlaceThem)
{
    // Amounts a shop prints, names with apostrophes and accents, fractional
    // places on the page; and texts the rectangle must still lay out (a
    // trailing space, a tab, an underline, a letter beyond Latin-1).
    const std::vector<TextCase> cases = {
        {"1,00,000.00", font("sans", 9), Align::right, {150.3, 20.127, 30, 4.4}},
        {"12,00,00,000.00", font("sans", 9, true), Align::right, {150.3, 24.777, 30, 4.4}},
        {"MRS O'BRIEN & SON", font("serif", 11.5), Align::left, {10.01, 31.333, 80, 5.1}},
        {"CAFÉ NOËL, Kochi", font("sans", 10, false, true), Align::center, {40.5, 37.061, 90, 4.7}},
        {"0.250 Kg", font("monospace", 7.5), Align::right, {100.7, 44.9, 20, 3.3}},
        {"A TEXT FAR WIDER THAN ITS FIELD", font("sans", 8), Align::right, {60.0, 51.015, 10, 3.9}},
        {"CENTRED, WIDER THAN ITS FIELD", font("sans", 8), Align::center, {60.0, 57.43, 10, 3.9}},
        {"Page 1 of 12", font("sans", 8), Align::center, {0, 283.987, 210, 3.9}},
        {"Total ", font("sans", 9, true), Align::right, {150.3, 64.21, 30, 4.4}},
        {"BY\tCASH", font("sans", 9), Align::left, {10.0, 70.66, 60, 4.4}},
        {"GRAND TOTAL", font("sans", 12, true, false, true), Align::center, {50.0, 77.09, 110, 5.4}},
        {"₹ 1,00,000", font("sans", 9), Align::right, {150.3, 84.5, 30, 4.4}},
        {"18/04/2026", font("sans", 9), Align::left, {10.0, 90.0, 20, 4.4}},
    };
    Document doc;
    doc.title = "Ledger";
    doc.page_mm = {210, 297};
    for (int copy = 0; copy < 2; ++copy) {
        Page page;
        for (const TextCase& c : cases) {
            DrawOp op;
            op.kind = DrawOp::Kind::text;
            op.text = QString::fromUtf8(c.text);
            op.font = c.font;
            op.align = c.align;
            op.rect = c.rect.translated(0, copy * 0.37);
            page.ops.push_back(op);
        }
        DrawOp line;
        line.kind = DrawOp::Kind::line;
        line.rect = QRectF(QPointF(10, 96), QPointF(200, 96));
        page.ops.push_back(line);
        doc.pages.push_back(page);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString written = dir.filePath("written.pdf");
    const QString laid_out = dir.filePath("laid_out.pdf");
    ASSERT_TRUE(write_pdf(doc, written));
    {
        // The same document laid out text by text in its rectangles, on a
        // writer set as write_pdf sets its own.
        QPdfWriter w(laid_out);
        w.setResolution(1200);
        w.setTitle(doc.title);
        w.setCreator("TARVO");
        w.setPageLayout(page_layout_mm(doc.page_mm));
        ASSERT_TRUE(paint_document(w, doc));
    }
    const std::vector<QByteArray> a = pdf_streams(written);
    const std::vector<QByteArray> b = pdf_streams(laid_out);
    ASSERT_GE(a.size(), 3u) << "two pages and a font at least";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "stream " << i;
}

}  // namespace
}  // namespace tarvo::report
