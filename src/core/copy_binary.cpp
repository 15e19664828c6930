/*
 * Builds table rows as PostgreSQL binary COPY data in one byte string and sends them in a single
 * copy. A row is begun with its field count and then takes that many value calls, in column order;
 * a value is written as a four-byte length followed by its bytes. Nothing here counts the calls,
 * so a missing or extra one shifts everything after it. Both decimal forms end in the same numeric
 * writer.
 */
#include "copy_binary.h"

#include "copy_in.h"
#include "db.h"

#include <algorithm>
#include <vector>

namespace tarvo {

namespace {

// Whole numbers high byte first, into a field being made.
char* put16(char* at, std::int16_t v)
{
    // The cast to unsigned keeps the bit pattern of negative values: -1 becomes FF FF.
    at[0] = char((std::uint16_t(v) >> 8) & 0xFF);
    at[1] = char(std::uint16_t(v) & 0xFF);
    return at + 2;
}

char* put32(char* at, std::int32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = char((std::uint32_t(v) >> shift) & 0xFF);
    return at;
}

void put16(std::string& out, std::int16_t v)
{
    char b[2];
    out.append(b, size_t(put16(b, v) - b));
}

void put32(std::string& out, std::int32_t v)
{
    char b[4];
    out.append(b, size_t(put32(b, v) - b));
}

}  // namespace

void BinaryRows::begin_row(int fields)
{
    put16(bytes_, std::int16_t(fields));
}

void BinaryRows::null()
{
    // A length of -1 stands for null, and no bytes follow it.
    put32(bytes_, -1);
}

void BinaryRows::small(std::int16_t v)
{
    char b[6];
    bytes_.append(b, size_t(put16(put32(b, 2), v) - b));
}

void BinaryRows::whole(std::int32_t v)
{
    char b[8];
    bytes_.append(b, size_t(put32(put32(b, 4), v) - b));
}

void BinaryRows::day(std::int32_t days_from_2000)
{
    whole(days_from_2000);
}

void BinaryRows::text(std::string_view t, int chars)
{
    std::size_t size = t.size();
    int taken = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. With chars 2,
    // "aéb" is cut before the b, after three bytes.
    for (std::size_t i = 0; chars >= 0 && i < t.size(); ++i)
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && taken++ == chars) {
            size = i;
            break;
        }
    put32(bytes_, std::int32_t(size));
    bytes_.append(t.substr(0, size));
}

// A numeric's digits are of base 10,000, the first of them `weight` places
// before the point, without zeros at either end; its scale is the number
// of decimals it shows.
void BinaryRows::numeric(bool negative, const std::int16_t* digits, int n, int weight, int scale)
{
    int first = 0;
    // Each leading zero dropped moves the first digit one place down, so the weight falls with it.
    while (first < n && digits[first] == 0) {
        ++first;
        --weight;
    }
    while (n > first && digits[n - 1] == 0) --n;
    const int count = n - first;
    std::vector<char> long_field;
    char field[12 + 2 * 16];
    char* at = field;
    if (count > 16) {
        long_field.resize(size_t(12 + 2 * count));
        at = long_field.data();
    }
    char* const start = at;
    // The length leaves out its own four bytes: it covers four two-byte header fields, then two
    // bytes a digit.
    at = put32(at, 8 + 2 * count);
    at = put16(at, std::int16_t(count));
    at = put16(at, std::int16_t(count ? weight : 0));
    at = put16(at, std::int16_t(negative && count ? 0x4000 : 0));
    at = put16(at, std::int16_t(scale));
    for (int i = first; i < n; ++i) at = put16(at, digits[i]);
    bytes_.append(start, size_t(at - start));
}

void BinaryRows::decimal(__int128 v, int places)
{
    const bool negative = v < 0;
    if (negative)
        v = -v;
    // Hundredths of 1250 give the whole group 12 and the remainder 50, scaled to 5000: digits 12,
    // 5000 with weight 0.
    const std::int16_t scale = places == 2 ? 100 : 10000;
    std::int16_t digits[12];
    int n = 0;
    for (__int128 w = v / scale; w > 0; w /= 10000) digits[n++] = std::int16_t(w % 10000);
    std::reverse(digits, digits + n);
    const int weight = n - 1;
    digits[n++] = std::int16_t(v % scale * (10000 / scale));
    numeric(negative, digits, n, weight, places);
}

void BinaryRows::decimal_text(std::string_view t)
{
    const bool negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+'))
        t.remove_prefix(1);
    const std::size_t point = std::min(t.find('.'), t.size());
    const std::string_view whole = t.substr(0, point);
    const std::string_view fraction = point < t.size() ? t.substr(point + 1) : std::string_view();
    if (whole.empty() && fraction.empty())
        throw DbError("22P02", "not a number: " + QString::fromUtf8(t.data(), qsizetype(t.size())));
    for (std::string_view part : {whole, fraction})
        for (char c : part)
            if (c < '0' || c > '9')
                throw DbError("22P02", "not a number: " + QString::fromUtf8(t.data(), qsizetype(t.size())));
    // The whole part in groups of four from the point, then the fraction.
    std::vector<std::int16_t> digits;
    // The first group takes the odd digits: 12345.6 has lead 1 and gives 1, 2345, then 6000, with
    // weight 1 and scale 1.
    const int lead = int(whole.size() % 4);
    int weight = -1;
    for (std::size_t at = 0; at < whole.size();) {
        const std::size_t take = at == 0 && lead ? std::size_t(lead) : 4;
        int g = 0;
        for (std::size_t i = 0; i < take; ++i) g = g * 10 + (whole[at + i] - '0');
        digits.push_back(std::int16_t(g));
        at += take;
        ++weight;
    }
    if (digits.empty())
        weight = -1;
    for (std::size_t at = 0; at < fraction.size(); at += 4) {
        int g = 0;
        for (std::size_t i = 0; i < 4; ++i)
            g = g * 10 + (at + i < fraction.size() ? fraction[at + i] - '0' : 0);
        digits.push_back(std::int16_t(g));
    }
    numeric(negative, digits.data(), int(digits.size()), weight, int(fraction.size()));
}

void BinaryRows::send(Db& db, const QString& statement)
{
    if (bytes_.empty())
        return;
    CopyIn copy(db, statement);
    static const char header[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";
    // The length less one leaves out the literal's closing zero; the zeros before it belong to the
    // header.
    copy.put(header, sizeof header - 1);
    copy.put(bytes_.data(), qsizetype(bytes_.size()));
    // A field count of -1 ends the data.
    copy.put("\xff\xff", 2);
    copy.end();
    // Reached only when the server took the rows; a throw above leaves them here.
    bytes_.clear();
}

}  // namespace tarvo
