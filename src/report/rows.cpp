#include "query.h"

#include "core/cursor.h"
#include "core/dates.h"
#include "core/db.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace tarvo::report {

namespace {

// ---- Reading the rows in pieces ----

constexpr int usual_piece_rows = 4096;
int piece_setting = 0;

// How a column's text, as the server writes it, becomes a value: as the
// data access would hand the column over and Value::from_column read it.
enum class ColumnKind { integer, number, date, timestamp, boolean, text };

ColumnKind kind_of(const QString& sql_type)
{
    const QString t = sql_type.toLower();
    if (t == "smallint" || t == "integer" || t == "bigint")
        return ColumnKind::integer;
    if (t == "numeric" || t == "real" || t == "double precision" || t == "money")
        return ColumnKind::number;
    if (t == "date")
        return ColumnKind::date;
    if (t.startsWith("timestamp"))
        return ColumnKind::timestamp;
    if (t == "boolean")
        return ColumnKind::boolean;
    return ColumnKind::text;
}

// "2026-03-01" (the connection writes days as ISO); anything else by Qt's reading.
Value date_of(const char* s, int n)
{
    auto digit = [&](int i) { return s[i] >= '0' && s[i] <= '9'; };
    if (n >= 10 && digit(0) && digit(1) && digit(2) && digit(3) && s[4] == '-' && digit(5) && digit(6) &&
        s[7] == '-' && digit(8) && digit(9) && (n == 10 || s[10] == ' ')) {
        const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
        const int m = (s[5] - '0') * 10 + (s[6] - '0');
        const int d = (s[8] - '0') * 10 + (s[9] - '0');
        return Value::of_date(QDate(y, m, d));
    }
    const QString text = QString::fromUtf8(s, n);
    QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    return Value::of_date(day);
}

// A plain decimal of at most fourteen whole digits straight into units,
// rounded as Money reads a text (the fifth decimal decides, halves away
// from zero); anything else (an exponent, "NaN") through Money's own reading.
Value number_of(const char* s, int n)
{
    int i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative)
        ++i;
    std::int64_t whole = 0;
    int whole_digits = 0;
    bool any = false;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        if (whole_digits > 0 || s[i] != '0')
            ++whole_digits;
        whole = whole * 10 + (s[i] - '0');
        if (whole_digits > 14)
            break;
    }
    std::int64_t frac = 0;
    bool plain = whole_digits <= 14;
    if (plain && i < n && s[i] == '.') {
        ++i;
        int k = 0;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++k) {
            any = true;
            if (k < 4)
                frac = frac * 10 + (s[i] - '0');
            else if (k == 4 && s[i] >= '5')
                frac += 1;
        }
        for (; k < 4; ++k) frac *= 10;
    }
    if (plain && any && i == n) {
        const std::int64_t units = whole * Money::scale + frac;
        return Value::of_number(Money::from_units(negative ? -units : units));
    }
    return Value::of_number(Money::from_text(QString::fromUtf8(s, n)));
}

std::int64_t integer_of(const char* s, int n)
{
    std::int64_t v = 0;
    int i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative)
        ++i;
    for (; i < n; ++i) v = v * 10 + (s[i] - '0');
    return negative ? -v : v;
}

// A column of a piece into the records from `first` on (they start null):
// the column's kind decides the reading once for all its rows, and each
// value becomes its record's word without a value of its own in between;
// the piece's words go into the column together.
void read_column(const CursorReader::Piece& piece, int column, ColumnKind kind, Rows& rows, size_t first,
                 std::vector<std::int64_t>& words, std::vector<std::uint8_t>& present)
{
    const int n = piece.rows();
    words.assign(size_t(n), 0);
    present.assign(size_t(n), 0);
    // The text of the record before, when it was one: a text that repeats
    // it (a ledger's account on each of its lines, a blank narration) is
    // taken as it stands, without being made and looked up again.
    std::optional<std::string_view> last_text;
    Value::Kind value_kind = Value::Kind::text;
    for (int r = 0; r < n; ++r) {
        const std::string_view t = piece.text(r, column);
        // A null is an empty text; an empty text may be a null.
        if (t.empty() && piece.is_null(r, column)) {
            last_text.reset();
            continue;
        }
        const char* s = t.data();
        const int len = int(t.size());
        std::int64_t& word = words[size_t(r)];
        present[size_t(r)] = 1;
        switch (kind) {
            case ColumnKind::integer:
                value_kind = Value::Kind::integer;
                word = integer_of(s, len);
                break;
            case ColumnKind::number:
                value_kind = Value::Kind::number;
                word = number_of(s, len).as_number().units();
                break;
            case ColumnKind::date:
            case ColumnKind::timestamp: {
                value_kind = Value::Kind::date;
                const Value v = date_of(s, len);
                if (v.is_null())
                    present[size_t(r)] = 0;
                else
                    word = v.as_date().toJulianDay();
                break;
            }
            case ColumnKind::boolean:
                value_kind = Value::Kind::boolean;
                word = len > 0 && s[0] == 't' ? 1 : 0;
                break;
            case ColumnKind::text:
                if (last_text && *last_text == t)
                    word = words[size_t(r) - 1];
                else
                    word = rows.text_number(column, QString::fromUtf8(s, len));
                last_text = t;
                break;
        }
    }
    rows.set_column(first, column, value_kind, words.data(), present.data(), size_t(n));
}

}  // namespace

// ---- Rows ----

namespace {
// Past this many different texts of a column, a new text is kept without
// being put in the index: a column of texts that seldom repeat (a bill's
// remark) does not pay for an index of them.
constexpr int indexed_texts = 1 << 16;
// From this many texts of a column, the index is dropped where nearly every
// text looked for was new (a batch on every line of a stock list): each
// look there costs a miss in a table as large as the column.
constexpr size_t seldom_checked_from = 1 << 15;

// The bytes a word needs, held as it differs from its column's first.
int width_of(std::int64_t held)
{
    if (held >= INT8_MIN && held <= INT8_MAX)
        return 1;
    if (held >= INT16_MIN && held <= INT16_MAX)
        return 2;
    if (held >= INT32_MIN && held <= INT32_MAX)
        return 4;
    return 8;
}
}  // namespace

Rows::Rows(const std::vector<std::vector<Value>>& records)
{
    for (const auto& r : records) push_back(r);
}

void Rows::start(int columns)
{
    if (columns_ >= 0)
        return;
    columns_ = columns;
    cols_.resize(size_t(columns));
}

void Rows::push_back(const std::vector<Value>& record)
{
    start(int(record.size()));
    const size_t row = add_records(columns_, 1);
    for (int c = 0; c < columns_ && c < int(record.size()); ++c) add(record[size_t(c)], row, c);
}

void Rows::add(const Value& v, size_t row, int column)
{
    switch (v.kind()) {
        case Value::Kind::null:
            break;
        case Value::Kind::boolean:
            set(row, column, v.kind(), v.as_bool() ? 1 : 0);
            break;
        case Value::Kind::integer:
            set(row, column, v.kind(), v.as_int());
            break;
        case Value::Kind::number:
            set(row, column, v.kind(), v.as_number().units());
            break;
        case Value::Kind::date:
            set(row, column, v.kind(), v.as_date().toJulianDay());
            break;
        case Value::Kind::text:
            set_text(row, column, v.as_text());
            break;
    }
}

std::int64_t Rows::text_number(int column, const QString& text)
{
    Column& c = cols_[size_t(column)];
    if (c.looking) {
        ++c.looked;
        const auto found = c.text_index.constFind(text);
        if (found != c.text_index.constEnd())
            return *found;
    }
    const std::int64_t word = std::int64_t(c.texts.size());
    c.texts.push_back(text);
    if (!c.looking)
        return word;
    if (c.text_index.size() < indexed_texts)
        c.text_index.insert(text, int(word));
    // At each power of two, a column whose texts were new in seven looks of
    // eight is no longer looked in.
    const size_t kept = c.texts.size();
    if (kept >= seldom_checked_from && (kept & (kept - 1)) == 0 && kept * 8 > c.looked * 7) {
        c.looking = false;
        c.text_index = QHash<QString, int>();
    }
    return word;
}

size_t Rows::add_records(int columns, size_t n)
{
    start(columns);
    const size_t first = size_;
    size_ += n;
    for (Column& c : cols_) {
        c.bytes.grow(n * size_t(c.width), 0);
        if (c.mixed) {
            c.kinds.grow(n, std::uint8_t(Value::Kind::null));
            continue;
        }
        c.nulls.resize((size_ + 63) / 64, 0);
        size_t r = first;
        for (; r < size_ && (r & 63) != 0; ++r) c.nulls[r >> 6] |= std::uint64_t(1) << (r & 63);
        for (; r + 64 <= size_; r += 64) c.nulls[r >> 6] = ~std::uint64_t(0);
        for (; r < size_; ++r) c.nulls[r >> 6] |= std::uint64_t(1) << (r & 63);
    }
    return first;
}

[[gnu::always_inline]] inline Value::Kind Rows::kind_at(const Column& c, size_t row) const
{
    if (c.mixed)
        return Value::Kind(c.kinds[row]);
    return (c.nulls[row >> 6] >> (row & 63)) & 1 ? Value::Kind::null : c.kind;
}

[[gnu::always_inline]] inline std::int64_t Rows::word_at(const Column& c, size_t row)
{
    // A block holds a whole number of words of any width.
    const std::uint8_t* p = &c.bytes[row * size_t(c.width)];
    switch (c.width) {
        case 1:
            return c.base + std::int8_t(p[0]);
        case 2: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            return c.base + v;
        }
        case 4: {
            std::int32_t v;
            std::memcpy(&v, p, sizeof v);
            return c.base + v;
        }
        default: {
            std::int64_t v;
            std::memcpy(&v, p, sizeof v);
            return c.base + v;
        }
    }
}

[[gnu::always_inline]] inline void Rows::put(Column& c, size_t row, std::int64_t held)
{
    std::uint8_t* p = &c.bytes[row * size_t(c.width)];
    switch (c.width) {
        case 1:
            p[0] = std::uint8_t(std::int8_t(held));
            break;
        case 2: {
            const std::int16_t v = std::int16_t(held);
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case 4: {
            const std::int32_t v = std::int32_t(held);
            std::memcpy(p, &v, sizeof v);
            break;
        }
        default:
            std::memcpy(p, &held, sizeof held);
            break;
    }
}

// Every word of the column held again, `width` bytes each, less `base`.
void Rows::widen(Column& c, int width, std::int64_t base)
{
    const size_t n = c.bytes.size() / size_t(c.width);
    Column wider;
    wider.width = width;
    wider.base = base;
    wider.bytes.grow(n * size_t(width), 0);
    for (size_t r = 0; r < n; ++r) put(wider, r, word_at(c, r) - base);
    c.bytes = std::move(wider.bytes);
    c.width = width;
    c.base = base;
}

void Rows::make_mixed(Column& c, size_t records)
{
    for (size_t r = 0; r < records; ++r)
        c.kinds.push_back(std::uint8_t((c.nulls[r >> 6] >> (r & 63)) & 1 ? Value::Kind::null : c.kind));
    c.nulls = std::vector<std::uint64_t>();
    c.mixed = true;
}

void Rows::set(size_t row, int column, Value::Kind kind, std::int64_t word)
{
    Column& c = cols_[size_t(column)];
    // Mostly a field of the column's kind whose word fits as it stands.
    std::int64_t held = 0;
    if (kind == c.kind && !c.mixed && c.based && !__builtin_sub_overflow(word, c.base, &held) &&
        std::uint64_t((held >> (8 * c.width - 1)) + 1) <= 1) {
        c.nulls[row >> 6] &= ~(std::uint64_t(1) << (row & 63));
        put(c, row, held);
        return;
    }
    set_other(c, row, kind, word);
}

// A null, a field of another kind, the column's first word or one that
// needs more bytes.
[[gnu::noinline]] void Rows::set_other(Column& c, size_t row, Value::Kind kind, std::int64_t word)
{
    if (kind == Value::Kind::null) {
        if (c.mixed)
            c.kinds[row] = std::uint8_t(kind);
        else
            c.nulls[row >> 6] |= std::uint64_t(1) << (row & 63);
        return;
    }
    if (!c.mixed && c.kind != kind) {
        if (c.kind == Value::Kind::null)
            c.kind = kind;
        else
            make_mixed(c, size_);
    }
    if (c.mixed)
        c.kinds[row] = std::uint8_t(kind);
    else
        c.nulls[row >> 6] &= ~(std::uint64_t(1) << (row & 63));
    if (!c.based) {
        c.based = true;
        c.base = word;
    }
    std::int64_t held = 0;
    if (__builtin_sub_overflow(word, c.base, &held)) {
        widen(c, 8, 0);
        held = word;
    } else if (width_of(held) > c.width) {
        widen(c, width_of(held), c.base);
    }
    put(c, row, held);
}

void Rows::set_text(size_t row, int column, const QString& text)
{
    set(row, column, Value::Kind::text, text_number(column, text));
}

void Rows::set_column(size_t first, int column, Value::Kind kind, const std::int64_t* words,
                      const std::uint8_t* present, size_t n)
{
    Column& c = cols_[size_t(column)];
    size_t any = n;  // the first field not null
    std::int64_t least = 0, most = 0;
    for (size_t r = 0; r < n; ++r) {
        if (!present[r])
            continue;
        if (any == n) {
            any = r;
            least = most = words[r];
        }
        least = std::min(least, words[r]);
        most = std::max(most, words[r]);
    }
    if (any == n)
        return;
    if (c.mixed || (c.kind != kind && c.kind != Value::Kind::null)) {
        for (size_t r = any; r < n; ++r)
            if (present[r])
                set(first + r, column, kind, words[r]);
        return;
    }
    // The widest the piece needs, found once: the column made wider once.
    set(first + any, column, kind, words[any]);
    set(first + any, column, kind, least);
    set(first + any, column, kind, most);
    const std::int64_t base = c.base;
    auto fill = [&](auto held) {
        using Held = decltype(held);
        const size_t w = sizeof(Held);
        for (size_t r = any; r < n; ++r) {
            if (!present[r])
                continue;
            const size_t row = first + r;
            const Held v = Held(words[r] - base);
            std::memcpy(&c.bytes[row * w], &v, w);
            c.nulls[row >> 6] &= ~(std::uint64_t(1) << (row & 63));
        }
    };
    switch (c.width) {
        case 1:
            fill(std::int8_t());
            break;
        case 2:
            fill(std::int16_t());
            break;
        case 4:
            fill(std::int32_t());
            break;
        default:
            fill(std::int64_t());
            break;
    }
}

void Rows::copy(size_t row, int column, size_t from_row)
{
    const Column& c = cols_[size_t(column)];
    const Value::Kind kind = kind_at(c, from_row);
    set(row, column, kind, kind == Value::Kind::null ? 0 : word_at(c, from_row));
}

Value Rows::at(size_t row, int column) const
{
    const Column& c = cols_[size_t(column)];
    const Value::Kind kind = kind_at(c, row);
    if (kind == Value::Kind::null)
        return Value();
    const std::int64_t word = word_at(c, row);
    switch (kind) {
        case Value::Kind::null:
            break;
        case Value::Kind::boolean:
            return Value::of_bool(word != 0);
        case Value::Kind::integer:
            return Value::of_int(word);
        case Value::Kind::number:
            return Value::of_number(Money::from_units(word));
        case Value::Kind::date:
            return Value::of_date(QDate::fromJulianDay(word));
        case Value::Kind::text:
            return Value::of_text(c.texts[size_t(word)]);
    }
    return Value();
}

bool Rows::same(size_t row, size_t other, int column) const
{
    const Column& c = cols_[size_t(column)];
    const Value::Kind kind = kind_at(c, row);
    if (kind != kind_at(c, other))
        return at(row, column).same_as(at(other, column));  // a whole number beside an amount
    if (kind == Value::Kind::null)
        return true;
    const std::int64_t a = word_at(c, row), b = word_at(c, other);
    if (a == b)
        return true;
    // Every value but a text is its word. The texts in the column's index
    // (its first words) are each held by one word; only a text kept past
    // those may be the same under two.
    const std::int64_t indexed = c.text_index.size();
    if (kind != Value::Kind::text || (a < indexed && b < indexed))
        return false;
    return c.texts.view(size_t(a)) == c.texts.view(size_t(b));
}

namespace {

// The texts of a column with their ASCII letters made small, one after
// another in one buffer; a text with a character past ASCII is marked and
// left out.
class LoweredTexts {
public:
    explicit LoweredTexts(const Texts& texts)
    {
        start_.reserve(texts.size());
        end_.reserve(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            const QStringView text = texts.view(i);
            const size_t at = bytes_.size();
            bool plain = true;
            for (const QChar ch : text) {
                const char16_t u = ch.unicode();
                if (u >= 0x80) {
                    plain = false;
                    break;
                }
                bytes_.push_back(char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
            }
            if (!plain)
                bytes_.resize(at);
            start_.push_back(plain ? at : not_plain);
            end_.push_back(bytes_.size());
            // The first eight bytes as one number, the first the highest:
            // two texts whose numbers differ order as those numbers.
            std::uint64_t first = 0;
            for (size_t k = 0; k < 8; ++k)
                first = (first << 8) | (at + k < bytes_.size() ? std::uint8_t(bytes_[at + k]) : 0);
            first_.push_back(first);
        }
    }
    bool plain(size_t i) const { return start_[i] != not_plain; }
    std::uint64_t first(size_t i) const { return first_[i]; }
    std::string_view at(size_t i) const
    {
        return std::string_view(bytes_).substr(start_[i], end_[i] - start_[i]);
    }

private:
    static constexpr size_t not_plain = SIZE_MAX;
    std::string bytes_;
    std::vector<size_t> start_, end_;
    std::vector<std::uint64_t> first_;
};

}  // namespace

std::vector<std::int32_t> Rows::ranks(int column) const
{
    const size_t n = size();
    std::vector<std::int32_t> out(n, 0);
    if (columns_ <= 0 || column < 0 || column >= columns_ || n == 0)
        return out;
    const Column& c = cols_[size_t(column)];
    if (!c.mixed && c.kind == Value::Kind::text) {
        // Texts of one column: each kept text ranked once among the others,
        // a record's rank its text's (null before every text).
        // A text of ASCII alone orders without regard to case as its
        // letters made small: those bytes are made once and compared, the
        // first eight at once, the text itself only between two that differ
        // in case alone. A text with any other character is compared as
        // every value is.
        const LoweredTexts lowered(c.texts);
        auto cmp = [&](int a, int b) {
            if (!lowered.plain(size_t(a)) || !lowered.plain(size_t(b)))
                return Value::compare_texts(c.texts[size_t(a)], c.texts[size_t(b)]);
            if (lowered.first(size_t(a)) != lowered.first(size_t(b)))
                return lowered.first(size_t(a)) < lowered.first(size_t(b)) ? -1 : 1;
            const int l = lowered.at(size_t(a)).compare(lowered.at(size_t(b)));
            if (l != 0)
                return l < 0 ? -1 : 1;
            const int s = c.texts.view(size_t(a)).compare(c.texts.view(size_t(b)), Qt::CaseSensitive);
            return s < 0 ? -1 : (s > 0 ? 1 : 0);
        };
        // The texts are sorted with their first eight bytes beside them:
        // most comparisons read those alone, not the texts a year's stock
        // list holds all over its memory.
        struct Keyed {
            std::uint64_t first;
            int text;
            bool plain;
        };
        std::vector<Keyed> order(c.texts.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = {lowered.first(i), int(i), lowered.plain(i)};
        auto keyed_cmp = [&](const Keyed& a, const Keyed& b) {
            if (a.plain && b.plain && a.first != b.first)
                return a.first < b.first ? -1 : 1;
            return cmp(a.text, b.text);
        };
        std::sort(order.begin(), order.end(),
                  [&](const Keyed& a, const Keyed& b) { return keyed_cmp(a, b) < 0; });
        std::vector<std::int32_t> rank_of(c.texts.size(), 0);
        std::int32_t rank = 1;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && keyed_cmp(order[i - 1], order[i]) != 0)
                ++rank;
            rank_of[size_t(order[i].text)] = rank;
        }
        for (size_t r = 0; r < n; ++r)
            out[r] = kind_at(c, r) == Value::Kind::null ? 0 : rank_of[size_t(word_at(c, r))];
        return out;
    }
    if (!c.mixed) {
        // Whole numbers, amounts, days or truths of one column order as
        // their words: a word's distance from the least is its rank (null
        // before every word) where the distances fit, else its place among
        // the different words.
        std::int64_t least = 0, most = 0;
        bool any = false;
        for (size_t r = 0; r < n; ++r) {
            if (kind_at(c, r) == Value::Kind::null)
                continue;
            const std::int64_t w = word_at(c, r);
            least = any ? std::min(least, w) : w;
            most = any ? std::max(most, w) : w;
            any = true;
        }
        std::int64_t span = 0;
        if (!any || (!__builtin_sub_overflow(most, least, &span) && span < INT32_MAX)) {
            for (size_t r = 0; r < n; ++r)
                out[r] = kind_at(c, r) == Value::Kind::null ? 0 : std::int32_t(word_at(c, r) - least + 1);
            return out;
        }
        std::vector<std::int64_t> words;
        words.reserve(n);
        for (size_t r = 0; r < n; ++r)
            if (kind_at(c, r) != Value::Kind::null)
                words.push_back(word_at(c, r));
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        for (size_t r = 0; r < n; ++r)
            out[r] = kind_at(c, r) == Value::Kind::null
                         ? 0
                         : std::int32_t(std::lower_bound(words.begin(), words.end(), word_at(c, r)) - words.begin() + 1);
        return out;
    }
    // The column's different fields as they are held (a kind and a word),
    // each made into a value once and ordered among the others (a column
    // of mixed kinds).
    using Held = std::pair<std::uint8_t, std::int64_t>;
    auto held_at = [&](size_t r) {
        const Value::Kind kind = kind_at(c, r);
        return Held{std::uint8_t(kind), kind == Value::Kind::null ? 0 : word_at(c, r)};
    };
    std::vector<Held> distinct;
    for (size_t r = 0; r < n; ++r) {
        const Held h = held_at(r);
        // Records of one value often stand together (a key read in its order).
        if (distinct.empty() || distinct.back() != h)
            distinct.push_back(h);
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    distinct.shrink_to_fit();
    std::vector<Value> values;
    values.reserve(distinct.size());
    for (const Held& h : distinct) {
        const std::int64_t word = h.second;
        switch (Value::Kind(h.first)) {
            case Value::Kind::null:
                values.push_back(Value());
                break;
            case Value::Kind::boolean:
                values.push_back(Value::of_bool(word != 0));
                break;
            case Value::Kind::integer:
                values.push_back(Value::of_int(word));
                break;
            case Value::Kind::number:
                values.push_back(Value::of_number(Money::from_units(word)));
                break;
            case Value::Kind::date:
                values.push_back(Value::of_date(QDate::fromJulianDay(word)));
                break;
            case Value::Kind::text:
                values.push_back(Value::of_text(c.texts[size_t(word)]));
                break;
        }
    }
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return Value::compare(values[size_t(a)], values[size_t(b)]) < 0; });
    // Values the comparison finds equal (a text kept twice, a whole number
    // and the same amount) share their number.
    std::vector<std::int32_t> rank_of(distinct.size(), 0);
    std::int32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && Value::compare(values[size_t(order[i - 1])], values[size_t(order[i])]) != 0)
            ++rank;
        rank_of[size_t(order[i])] = rank;
    }
    values = std::vector<Value>();
    for (size_t r = 0; r < n; ++r)
        out[r] = rank_of[size_t(std::lower_bound(distinct.begin(), distinct.end(), held_at(r)) - distinct.begin())];
    return out;
}

void Rows::reorder(const std::vector<int>& order)
{
    const size_t n = order.size();
    // Column by column, each made again in the new order: no more is held
    // twice than one column.
    for (Column& c : cols_) {
        Blocks<std::uint8_t> bytes;
        bytes.grow(n * size_t(c.width), 0);
        const size_t w = size_t(c.width);
        for (size_t i = 0; i < n; ++i)
            std::memcpy(&bytes[i * w], &c.bytes[size_t(order[i]) * w], w);
        c.bytes = std::move(bytes);
        if (c.mixed) {
            Blocks<std::uint8_t> kinds;
            for (size_t i = 0; i < n; ++i) kinds.push_back(c.kinds[size_t(order[i])]);
            c.kinds = std::move(kinds);
        } else {
            std::vector<std::uint64_t> nulls((n + 63) / 64, 0);
            for (size_t i = 0; i < n; ++i) {
                const size_t from = size_t(order[i]);
                if ((c.nulls[from >> 6] >> (from & 63)) & 1)
                    nulls[i >> 6] |= std::uint64_t(1) << (i & 63);
            }
            c.nulls = std::move(nulls);
        }
    }
    size_ = n;
}

void set_piece_rows(int rows)
{
    piece_setting = std::max(0, rows);
}

int piece_rows()
{
    return piece_setting > 0 ? piece_setting : usual_piece_rows;
}

DataSet fetch(Db& db, const BuiltQuery& q, const ProgressStep& progress)
{
    DataSet d;
    d.fields = q.fields;
    d.rollup = q.rollup;
    for (size_t i = 0; i < q.fields.size(); ++i) d.index.insert(q.fields[i], int(i));
    std::vector<ColumnKind> kinds;
    for (const QString& t : q.types) kinds.push_back(kind_of(t));
    const int columns = int(q.fields.size());
    std::vector<std::int64_t> words;
    std::vector<std::uint8_t> present;

    CursorReader reader(db, q.sql, q.params, q.in_index_order);
    if (progress && !progress(0, 0))
        throw ReportCancelled{};
    const int wanted = piece_rows();
    for (;;) {
        const CursorReader::Piece piece = reader.next(wanted);
        const int n = piece.rows();
        if (n == 0)
            break;
        if (piece.columns() < columns)
            throw DbError("42P10", "the statement gave fewer columns than the report reads");
        // The server makes the next piece while this one is taken in; the
        // connection is free again before the screen gets its turn.
        const bool last = n < wanted;
        if (!last)
            reader.read_ahead(wanted);
        const size_t first = d.rows.add_records(columns, size_t(n));
        for (int c = 0; c < columns; ++c) read_column(piece, c, kinds[size_t(c)], d.rows, first, words, present);
        if (last)
            break;
        reader.take_ahead();
        if (progress && !progress(int(d.rows.size()), 0))
            throw ReportCancelled{};
    }
    reader.finish();
    return d;
}


}  // namespace tarvo::report
