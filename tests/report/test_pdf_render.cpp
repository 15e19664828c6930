// A PDF file's texts drawn from their fonts' glyph tables, a line's fields as
// one run, are the same glyphs at the same places as texts laid out one by
// one in their rectangles, which printing still does; a glyph table gives
// what the shaper gives, or nothing.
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
#include <QtEndian>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <vector>

namespace tarvo::report {
namespace {

// The streams of a PDF file (each page's content, the fonts), inflated.
std::vector<QByteArray> pdf_streams(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    std::vector<QByteArray> out;
    for (qsizetype at = d.indexOf(">>\nstream\n"); at >= 0; at = d.indexOf(">>\nstream\n", at)) {
        const bool deflated = d.lastIndexOf("/FlateDecode", at) > d.lastIndexOf("<<", at);
        at += 10;
        const qsizetype end = d.indexOf("\nendstream", at);
        if (end < 0)
            break;
        const QByteArray data = d.mid(at, end - at);
        // qUncompress wants the size first; it grows a short guess.
        QByteArray sized(4, 0);
        qToBigEndian(quint32(data.size() * 8), sized.data());
        out.push_back(deflated ? qUncompress(sized + data) : data);
        at = end;
    }
    return out;
}

// What a page draws: each glyph (its font and size, its glyph, where the text
// operators put it) and every operator of a line or box, in order. The text
// and colour state around a text is the writer's own bookkeeping.
struct Glyph {
    QByteArray font;
    QByteArray glyph;
    double x = 0, y = 0;
    qsizetype after_lines = 0;  // the line and box operators drawn before it
};
struct Drawing {
    std::vector<Glyph> glyphs;
    QList<QByteArray> lines;
};

Drawing drawing_of(const QByteArray& content)
{
    Drawing out;
    QByteArray font;
    double x = 0, y = 0;
    QList<QByteArray> operands;
    for (const QByteArray& token : content.simplified().split(' ')) {
        const char c = token.isEmpty() ? '0' : token[0];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            operands << token;
            continue;
        }
        if (token == "Tf" && operands.size() == 2) {
            font = operands[0] + ' ' + operands[1];
        } else if (token == "Tm" && operands.size() == 6) {
            x = operands[4].toDouble();
            y = operands[5].toDouble();
        } else if (token == "Td" && operands.size() == 2) {
            x += operands[0].toDouble();
            y += operands[1].toDouble();
        } else if (token == "Tj" && operands.size() == 1) {
            out.glyphs.push_back({font, operands[0], x, y, out.lines.size()});
        } else if (token == "m" || token == "l" || token == "c" || token == "h" || token == "re" || token == "S" ||
                   token == "f" || token == "w" || token == "J" || token == "j" || token == "d" || token == "cm") {
            out.lines << token + ' ' + operands.join(' ');
        }
        operands.clear();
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
            QTextLayout layout(text, qfont, &fine_device());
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
        // A ledger's line: fields side by side on one baseline, drawn as one
        // run while the font stays; a bold field, a field the shaper sets and
        // a field a little lower break the run.
        {"31/03/27", font("Courier New", 9), Align::left, {0.0, 140.25, 17, 4.5}},
        {"SR", font("Courier New", 9), Align::left, {18.0, 140.25, 7, 4.5}},
        {"12345", font("Courier New", 9), Align::right, {26.0, 140.25, 11, 4.5}},
        {"MRS O'BRIEN & SON", font("Courier New", 9), Align::left, {39.0, 140.25, 70, 4.5}},
        {"1,00,000.00", font("Courier New", 9), Align::right, {150.0, 140.25, 28, 4.5}},
        {"0.50", font("Courier New", 9, true), Align::right, {179.0, 140.25, 28, 4.5}},
        {"12,00,00,000.00 Cr", font("Courier New", 9), Align::right, {208.0, 140.25, 29.7, 4.5}},
        {"₹", font("Courier New", 9), Align::left, {1.0, 144.75, 3, 4.5}},
        {"01/04/26", font("Courier New", 9), Align::left, {0.0, 144.75, 17, 4.5}},
        {"Office", font("sans", 9), Align::left, {18.0, 144.75, 20, 4.5}},
        {"CN", font("sans", 9), Align::left, {39.0, 144.75, 7, 4.5}},
        {"CASH", font("sans", 9), Align::left, {47.0, 144.76, 20, 4.5}},
        {"12.50", font("sans", 9), Align::right, {150.0, 144.76, 28, 4.5}},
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
    // Each page draws the same glyphs in the same fonts at the same places
    // (to a thousandth of a pixel at 1200 dpi: the writer prints places to
    // nine digits, and a place reached through the line's glyphs rounds
    // otherwise than the same place written whole), and the same lines.
    // The fonts' own streams are the same, though not in the same order
    // from file to file.
    std::vector<QByteArray> fonts_a, fonts_b;
    int pages = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].startsWith("/GSa gs")) {
            fonts_a.push_back(a[i]);
            fonts_b.push_back(b[i]);
            continue;
        }
        ++pages;
        ASSERT_TRUE(b[i].startsWith("/GSa gs")) << "stream " << i;
        const Drawing da = drawing_of(a[i]);
        const Drawing db = drawing_of(b[i]);
        EXPECT_EQ(da.lines, db.lines) << "page " << pages;
        ASSERT_EQ(da.glyphs.size(), db.glyphs.size()) << "page " << pages;
        for (size_t g = 0; g < da.glyphs.size(); ++g) {
            EXPECT_EQ(da.glyphs[g].font, db.glyphs[g].font) << "page " << pages << " glyph " << g;
            EXPECT_EQ(da.glyphs[g].glyph, db.glyphs[g].glyph) << "page " << pages << " glyph " << g;
            EXPECT_NEAR(da.glyphs[g].x, db.glyphs[g].x, 0.001) << "page " << pages << " glyph " << g;
            EXPECT_NEAR(da.glyphs[g].y, db.glyphs[g].y, 0.001) << "page " << pages << " glyph " << g;
            EXPECT_EQ(da.glyphs[g].after_lines, db.glyphs[g].after_lines) << "page " << pages << " glyph " << g;
        }
    }
    EXPECT_EQ(pages, 2);
    std::sort(fonts_a.begin(), fonts_a.end());
    std::sort(fonts_b.begin(), fonts_b.end());
    EXPECT_EQ(fonts_a, fonts_b);
}

}  // namespace
}  // namespace tarvo::report
