// The glyphs and advances of a font's Latin-1 letters, worked out once per
// font and device, so that the texts of a long report are measured and
// written without shaping each of them again.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QStringView>
#include <QVarLengthArray>
#include <array>
#include <vector>

class QPaintDevice;

namespace tarvo::report {

class GlyphTable {
public:
    // The table of `font` as `device` draws it. Only letters the font holds
    // itself are in it (one the shaper takes from a fallback font is left to
    // the shaper), and a text with two letters side by side that the shaper
    // sets otherwise than each alone (a ligature, a contextual form) is left
    // to the shaper too.
    GlyphTable(const QFont& font, const QPaintDevice* device);

    // The glyphs of `text` and their advances in 64ths of a device pixel,
    // as the shaper gives them; false when a letter is not in the table.
    bool glyphs(QStringView text, QVarLengthArray<quint32, 64>& glyphs,
                QVarLengthArray<int, 64>& advances) const;
    // The text's advance in 64ths of a device pixel (what QFontMetricsF's
    // horizontalAdvance gives, times 64); false when a letter is not in the table.
    bool width(QStringView text, qint64& width) const;

    // The font the glyphs belong to, as the shaper chose it.
    const QRawFont& raw_font() const { return raw_; }
    // The number of letters the table holds (tests, notes).
    int letters() const;

private:
    QRawFont raw_;
    std::array<quint32, 256> glyph_{};
    std::array<int, 256> advance_{};
    std::array<bool, 256> known_{};
    std::vector<bool> joined_ = std::vector<bool>(256 * 256);  // pairs the shaper sets together
};

}  // namespace tarvo::report
