/*
 * Three independent string routines with no shared state: a Code 128 encoder, a capitaliser and a
 * punctuation filter. The encoder first appends symbols while switching between code sets B and C,
 * then reads its own output back to compute the check character. The capitaliser alone changes its
 * caller's string.
 */
#include "helpers.h"

namespace tarvo {

namespace {
bool is_digit_at(const QString& t, int i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; }

// Values 0 to 94 become characters 32 to 126, and higher ones start at 200; the checksum loop
// inverts this, so both must change together.
QChar value_char(int v) { return QChar(v < 95 ? v + 32 : v + 105); }
}  // namespace

QString encode_code128(const QString& text)
{
    if (text.isEmpty())
        return {};
    for (const QChar c : text) {
        const int u = c.unicode();
        if (!((u >= 32 && u <= 126) || u == 203))
            return {};
    }
    QString out;
    const int len = text.size();
    bool set_c = false;
    int i = 0;  // 0-based position
    while (i < len) {
        if (!set_c) {
            // Four digits make set C worth it at the start or for the last four, else six.
            const int need = (i == 0 || i + 4 == len) ? 4 : 6;
            bool digits = i + need <= len;
            for (int k = 0; digits && k < need; ++k)
                digits = is_digit_at(text, i + k);
            if (digits) {
                out += QChar(i == 0 ? 210 : 204);
                set_c = true;
            } else if (i == 0) {
                out += QChar(209);
            }
        }
        if (set_c) {
            if (is_digit_at(text, i) && is_digit_at(text, i + 1)) {
                out += value_char(text.mid(i, 2).toInt());
                i += 2;
            } else {
                // Fewer than two digits remain here: nothing is consumed, and the next pass writes
                // this character in set B.
                out += QChar(205);
                set_c = false;
            }
        } else {
            out += text[i];
            ++i;
        }
    }
    // "1234" gives values 105, 12, 34: (105 + 1*12 + 2*34) % 103 = 82, written as 'r'.
    int sum = 0;
    for (int k = 0; k < out.size(); ++k) {
        const int code = out[k].unicode();
        const int v = code < 127 ? code - 32 : code - 105;
        sum = k == 0 ? v : (sum + k * v) % 103;
    }
    out += value_char(sum);
    out += QChar(211);
    return out;
}

QString proper_case(QString& text, const QString& sep1, const QString& sep2, const QString& fallback)
{
    if (text.isEmpty())
        return fallback;
    text[0] = text[0].toUpper();
    for (const QString& sep : {sep1, sep2}) {
        // An empty separator matches at every position without advancing, so the search would
        // never end.
        if (sep.isEmpty())
            continue;
        for (int at = text.indexOf(sep); at >= 0; at = text.indexOf(sep, at + sep.size())) {
            const int next = at + sep.size();
            if (next < text.size())
                text[next] = text[next].toUpper();
        }
    }
    return text;
}

QString clean_text(const QString& text)
{
    QString t = text;
    // Removed, not dashed: "O'Neil/A" becomes "ONeil-A".
    t.remove('\'');
    for (const QChar c : {QChar('\\'), QChar('['), QChar(']'), QChar('{'), QChar('}'), QChar('!'), QChar('/')})
        t.replace(c, '-');
    return t;
}

}  // namespace tarvo
