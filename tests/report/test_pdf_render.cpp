// A PDF file's texts drawn from their fonts' glyph tables are the same glyphs
// at the same places as texts laid out in their rectangles, which printing
// still does; a glyph table gives what the shaper gives, or nothing.
#include "report/document.h"
#include "report/glyph_table.h"
#include "report/layout.h"
#include "report/render.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPdfWriter>
#include <QTextLayout>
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

// A 1200 dpi device, as the layout measures on.
const QImage& fine_device()
{
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(47244);
        i.setDotsPerMeterY(47244);
        return i;
    }();
    return img;
}

TEST(GlyphTables, GiveTheShapersGlyphsAndAdvancesOrNothing)
{
    const std::vector<FontSpec> fonts = {font("sans", 9), font("sans", 11.5, true),
                                         font("serif", 10, false, true), font("monospace", 7.5),
                                         font("Courier New", 9, true)};
    const std::vector<const char*> texts = {"1,00,000.00",
                                            "12,00,00,000.00",
                                            "18/04/2026",
                                            "MRS O'BRIEN & SON",
                                            "CAFÉ NOËL, Kochi",
                                            "0.250 Kg",
                                            "Office fluffy waffles",
                                            "AFFIX",
                                            "  leading",
                                            "trailing  ",
                                            "Rs.\u00A012.50",
                                            "Stock  As On",
                                            "x",
                                            "",
                                            "₹ 1,00,000",
                                            "BY\tCASH",
                                            "soft\u00ADhyphen",
                                            "ÿ¡¿×÷"};
    for (const FontSpec& f : fonts) {
        const QFont qfont = make_font(f);
        const GlyphTable table(qfont, &fine_device());
        const QFontMetricsF metrics(qfont, &fine_device());
        for (const char* t : texts) {
            const QString text = QString::fromUtf8(t);
            SCOPED_TRACE(f.family.toStdString() + " " + std::to_string(f.size) + (f.bold ? " bold " : " ") +
                         t);
            // The shaper's own setting of the text on one line.
            QTextLayout layout(text, qfont, const_cast<QImage*>(&fine_device()));
            layout.beginLayout();
            layout.createLine().setLineWidth(0x01000000);
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            QVarLengthArray<quint32, 64> glyphs;
            QVarLengthArray<int, 64> advances;
            qint64 width = -1;
            const bool set = table.glyphs(text, glyphs, advances);
            EXPECT_EQ(set, table.width(text, width));
            if (!set)
                continue;
            EXPECT_EQ(double(width) / 64, metrics.horizontalAdvance(text));
            if (text.isEmpty())
                continue;
            ASSERT_EQ(runs.size(), 1);
            const QList<quint32> ids = runs[0].glyphIndexes();
            const QList<QPointF> at = runs[0].positions();
            ASSERT_EQ(ids.size(), glyphs.size()) << "a text the shaper joins is left to it";
            qint64 x = qint64(at[0].x() * 64);
            for (qsizetype i = 0; i < ids.size(); ++i) {
                EXPECT_EQ(ids[i], glyphs[i]) << "letter " << i;
                EXPECT_EQ(qint64(at[i].x() * 64), x) << "letter " << i;
                x += advances[i];
            }
        }
        // What a register prints most must come from the table.
        QVarLengthArray<quint32, 64> glyphs;
        QVarLengthArray<int, 64> advances;
        for (const char* t : {"1,00,000.00", "18/04/2026", "12,00,00,000.00 Cr", "SR Voucher"})
            EXPECT_TRUE(table.glyphs(QString::fromUtf8(t), glyphs, advances)) << t;
        // Letters outside Latin-1, controls and the soft hyphen never are.
        for (const char* t : {"₹ 1,00,000", "BY\tCASH", "soft\u00ADhyphen"})
            EXPECT_FALSE(table.glyphs(QString::fromUtf8(t), glyphs, advances)) << t;
    }
}

TEST(PdfTexts, DrawnAtTheirBaselinesAsTheirRectanglesPlaceThem)
{
    // Amounts a shop prints, names with apostrophes and accents, fractional
    // places on the page, left, right and centred, wider than their fields;
    // and texts the rectangle must still lay out (a trailing space, a tab,
    // an underline, a letter beyond Latin-1).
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
        // Letters the shaper joins (ff, fi, fl in many faces) and blanks at
        // the start of a right or centred text: laid out as before.
        {"Office fluffy waffles", font("sans", 9), Align::left, {10.0, 95.3, 60, 4.4}},
        {"Office fluffy waffles", font("serif", 9, true), Align::right, {100.0, 100.7, 60, 4.4}},
        {" 12.00", font("sans", 9), Align::right, {150.3, 106.1, 30, 4.4}},
        {"  FIFTY ONLY", font("sans", 9, true), Align::center, {40.0, 111.9, 90, 4.4}},
        {"Rs.\u00A012.50", font("monospace", 9), Align::right, {150.3, 117.2, 30, 4.4}},
        {"Qty 0.5 Strip", font("Courier New", 9, false, true), Align::center, {60.0, 122.6, 40, 4.4}},
        {"x", font("sans", 7.5), Align::center, {60.0, 128.8, 3, 3.3}},
        {"DR. D'SOUZA'S CLINIC, 1ST FLOOR", font("serif", 10.5), Align::right, {20.0, 133.5, 180, 4.9}},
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
