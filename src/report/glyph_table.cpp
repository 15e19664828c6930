#include "glyph_table.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace tarvo::report {

namespace {

// The letters a table may hold: the printable Latin-1 ones. The soft hyphen
// is left out: the shaper may leave it unprinted.
bool printable(char16_t u)
{
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF && u != 0xAD);
}

// `text` shaped on one line as a painter shapes a text it draws; the glyph
// runs of the line (one, where one font holds every letter).
QList<QGlyphRun> shaped(const QString& text, const QFont& font, const QPaintDevice* device)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(0x01000000);
    layout.endLayout();
    return layout.glyphRuns();
}

qint64 in_64ths(qreal x)
{
    return qint64(std::llround(x * 64));
}

}  // namespace

GlyphTable::GlyphTable(const QFont& font, const QPaintDevice* device)
{
    const QFont resolved = device ? QFont(font, device) : font;
    const QRawFont own = QRawFont::fromFont(resolved);
    QString letters;
    for (char16_t u = 0x20; u <= 0xFF; ++u)
        if (printable(u) && own.supportsCharacter(QChar(u)))
            letters += QChar(u);
    const qsizetype n = letters.size();
    if (n == 0)
        return;

    // The letters twice over: each letter's advance is the step to the next
    // glyph, and the second round shows each letter shaped as in the first.
    const QList<QGlyphRun> base = shaped(letters + letters, font, device);
    if (base.size() != 1)
        return;
    const QList<quint32> ids = base[0].glyphIndexes();
    const QList<QPointF> at = base[0].positions();
    if (ids.size() != 2 * n || at.size() != 2 * n)
        return;
    for (qsizetype i = 0; i < 2 * n; ++i)
        if (at[i].y() != at[0].y() || (i >= n && ids[i] != ids[i - n]))
            return;
    raw_ = base[0].rawFont();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = letters[i].unicode();
        glyph_[u] = ids[i];
        advance_[u] = int(in_64ths(at[i + 1].x() - at[i].x()));
    }

    // Every letter beside every other: a pair the shaper sets other than its
    // two letters alone (a ligature, a contextual form, a kerning the font
    // insists on) is noted, and a text holding it is left to the shaper.
    // What joins is the face's, whatever its size: it is worked out once a
    // face (the sizes a heading is shrunk through share it).
    for (qsizetype i = 0; i < n; ++i) known_[letters[i].unicode()] = true;
    static std::map<QString, std::vector<bool>> faces;
    const QString face = raw_.familyName() + u'\n' + raw_.styleName() + u'\n' +
                         QString::number(int(raw_.weight())) + u'\n' + QString::number(int(raw_.style())) +
                         u'\n' + QString::number(int(font.kerning())) + u'\n' + letters;
    if (const auto known = faces.find(face); known != faces.end()) {
        joined_ = known->second;
        return;
    }
    const auto same = [&](const QString& text) {
        const QList<QGlyphRun> runs = shaped(text, font, device);
        if (runs.size() != 1 || runs[0].rawFont() != raw_)
            return false;
        const QList<quint32> g = runs[0].glyphIndexes();
        const QList<QPointF> p = runs[0].positions();
        if (g.size() != text.size() || p.size() != text.size())
            return false;
        qint64 x = in_64ths(p[0].x());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (g[i] != glyph_[u] || in_64ths(p[i].x()) != x || p[i].y() != p[0].y())
                return false;
            x += advance_[u];
        }
        return true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar a = letters[i];
        QString pairs;
        pairs.reserve(2 * n);
        for (const QChar b : letters) {
            pairs += a;
            pairs += b;
        }
        if (same(pairs))
            continue;
        for (const QChar b : letters)
            if (!same(QString(a) + b))
                joined_[a.unicode() * 256 + b.unicode()] = true;
    }
    faces.emplace(face, joined_);
}

bool GlyphTable::glyphs(QStringView text, QVarLengthArray<quint32, 64>& glyphs,
                        QVarLengthArray<int, 64>& advances) const
{
    glyphs.clear();
    advances.clear();
    char16_t before = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0xFF || !known_[u] || joined_[before * 256 + u])
            return false;
        glyphs.append(glyph_[u]);
        advances.append(advance_[u]);
        before = u;
    }
    return true;
}

bool GlyphTable::width(QStringView text, qint64& width) const
{
    qint64 w = 0;
    char16_t before = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0xFF || !known_[u] || joined_[before * 256 + u])
            return false;
        w += advance_[u];
        before = u;
    }
    width = w;
    return true;
}

int GlyphTable::letters() const
{
    int n = 0;
    for (const bool k : known_) n += k;
    return n;
}

}  // namespace tarvo::report
