#include "query.h"

#include "core/cursor.h"
#include "core/dates.h"
#include "core/db.h"

#include <algorithm>
#include <numeric>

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
// value goes into its record's word without a value of its own in between.
void read_column(const CursorReader::Piece& piece, int column, ColumnKind kind, Rows& rows, size_t first)
{
    const int n = piece.rows();
    // The text of the record before, when it was one: a text that repeats
    // it (a ledger's account on each of its lines, a blank narration) is
    // taken as it stands, without being made and looked up again.
    std::optional<std::string_view> last_text;
    for (int r = 0; r < n; ++r) {
        const std::string_view t = piece.text(r, column);
        // A null is an empty text; an empty text may be a null.
        if (t.empty() && piece.is_null(r, column)) {
            last_text.reset();
            continue;
        }
        const char* s = t.data();
        const int len = int(t.size());
        const size_t row = first + size_t(r);
        switch (kind) {
            case ColumnKind::integer:
                rows.set(row, column, Value::Kind::integer, integer_of(s, len));
                break;
            case ColumnKind::number:
                rows.set(row, column, Value::Kind::number, number_of(s, len).as_number().units());
                break;
            case ColumnKind::date:
            case ColumnKind::timestamp: {
                const Value v = date_of(s, len);
                if (!v.is_null())
                    rows.set(row, column, Value::Kind::date, v.as_date().toJulianDay());
                break;
            }
            case ColumnKind::boolean:
                rows.set(row, column, Value::Kind::boolean, len > 0 && s[0] == 't' ? 1 : 0);
                break;
            case ColumnKind::text:
                if (last_text && *last_text == t)
                    rows.copy(row, column, row - 1);
                else
                    rows.set_text(row, column, QString::fromUtf8(s, len));
                last_text = t;
                break;
        }
    }
}

}  // namespace

// ---- Rows ----

namespace {
// Past this many different texts of a column, a new text is kept without
// being looked for again: a column of texts that seldom repeat (a bill's
// remark) does not pay for an index of them.
constexpr int indexed_texts = 1 << 16;
}  // namespace

Rows::Rows(const std::vector<std::vector<Value>>& records)
{
    for (const auto& r : records) push_back(r);
}

void Rows::push_back(const std::vector<Value>& record)
{
    if (columns_ < 0) {
        columns_ = int(record.size());
        texts_.resize(size_t(columns_));
        text_index_.resize(size_t(columns_));
    }
    if (columns_ == 0) {
        ++records_;
        return;
    }
    for (int c = 0; c < columns_; ++c) add(c < int(record.size()) ? record[size_t(c)] : Value(), c);
}

void Rows::add(const Value& v, int column)
{
    std::int64_t word = 0;
    switch (v.kind()) {
        case Value::Kind::null:
            break;
        case Value::Kind::boolean:
            word = v.as_bool() ? 1 : 0;
            break;
        case Value::Kind::integer:
            word = v.as_int();
            break;
        case Value::Kind::number:
            word = v.as_number().units();
            break;
        case Value::Kind::date:
            word = v.as_date().toJulianDay();
            break;
        case Value::Kind::text:
            word = text_word(v.as_text(), column);
            break;
    }
    words_.push_back(word);
    kinds_.push_back(std::uint8_t(v.kind()));
}

std::int64_t Rows::text_word(const QString& text, int column)
{
    std::vector<QString>& texts = texts_[size_t(column)];
    QHash<QString, int>& index = text_index_[size_t(column)];
    const auto found = index.constFind(text);
    if (found != index.constEnd())
        return *found;
    const std::int64_t word = std::int64_t(texts.size());
    texts.push_back(text);
    if (index.size() < indexed_texts)
        index.insert(text, int(word));
    return word;
}

size_t Rows::add_records(int columns, size_t n)
{
    if (columns_ < 0) {
        columns_ = columns;
        texts_.resize(size_t(columns_));
        text_index_.resize(size_t(columns_));
    }
    const size_t first = size();
    if (columns_ == 0) {
        records_ += n;
        return first;
    }
    words_.grow(n * size_t(columns_), 0);
    kinds_.grow(n * size_t(columns_), std::uint8_t(Value::Kind::null));
    return first;
}

void Rows::set(size_t row, int column, Value::Kind kind, std::int64_t word)
{
    const size_t i = row * size_t(columns_) + size_t(column);
    words_[i] = word;
    kinds_[i] = std::uint8_t(kind);
}

void Rows::set_text(size_t row, int column, const QString& text)
{
    set(row, column, Value::Kind::text, text_word(text, column));
}

void Rows::copy(size_t row, int column, size_t from_row)
{
    const size_t from = from_row * size_t(columns_) + size_t(column);
    set(row, column, Value::Kind(kinds_[from]), words_[from]);
}

Value Rows::at(size_t row, int column) const
{
    const size_t i = row * size_t(columns_) + size_t(column);
    const std::int64_t word = words_[i];
    switch (Value::Kind(kinds_[i])) {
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
            return Value::of_text(texts_[size_t(column)][size_t(word)]);
    }
    return Value();
}

std::vector<std::int64_t> Rows::ranks(int column) const
{
    const size_t n = size();
    std::vector<std::int64_t> out(n, 0);
    if (columns_ <= 0 || column < 0 || column >= columns_ || n == 0)
        return out;
    // The column's different fields as they are held (a kind and a word),
    // each made into a value once and ordered among the others.
    using Held = std::pair<std::uint8_t, std::int64_t>;
    const size_t w = size_t(columns_);
    std::vector<Held> held(n);
    for (size_t r = 0; r < n; ++r) held[r] = {kinds_[r * w + size_t(column)], words_[r * w + size_t(column)]};
    std::vector<Held> distinct = held;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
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
                values.push_back(Value::of_text(texts_[size_t(column)][size_t(word)]));
                break;
        }
    }
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return Value::compare(values[size_t(a)], values[size_t(b)]) < 0; });
    // Values the comparison finds equal (a text kept twice, a whole number
    // and the same amount) share their number.
    std::vector<std::int64_t> rank_of(distinct.size(), 0);
    std::int64_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && Value::compare(values[size_t(order[i - 1])], values[size_t(order[i])]) != 0)
            ++rank;
        rank_of[size_t(order[i])] = rank;
    }
    for (size_t r = 0; r < n; ++r)
        out[r] = rank_of[size_t(std::lower_bound(distinct.begin(), distinct.end(), held[r]) - distinct.begin())];
    return out;
}

void Rows::reorder(const std::vector<int>& order)
{
    if (columns_ <= 0) {
        records_ = order.size();
        return;
    }
    const size_t w = size_t(columns_);
    const size_t n = size();
    auto move_record = [&](size_t to, size_t from) {
        for (size_t c = 0; c < w; ++c) {
            words_[to * w + c] = words_[from * w + c];
            kinds_[to * w + c] = kinds_[from * w + c];
        }
    };
    if (order.size() == n) {
        // A new order of every record: each cycle of the permutation is
        // moved round in place, one record aside.
        std::vector<bool> placed(n, false);
        std::vector<std::int64_t> words(w);
        std::vector<std::uint8_t> kinds(w);
        for (size_t start = 0; start < n; ++start) {
            if (placed[start] || size_t(order[start]) == start) {
                placed[start] = true;
                continue;
            }
            for (size_t c = 0; c < w; ++c) {
                words[c] = words_[start * w + c];
                kinds[c] = kinds_[start * w + c];
            }
            size_t at = start;
            for (;;) {
                placed[at] = true;
                const size_t from = size_t(order[at]);
                if (from == start) {
                    for (size_t c = 0; c < w; ++c) {
                        words_[at * w + c] = words[c];
                        kinds_[at * w + c] = kinds[c];
                    }
                    break;
                }
                move_record(at, from);
                at = from;
            }
        }
        return;
    }
    // Some records kept, in the order they stand.
    for (size_t i = 0; i < order.size(); ++i)
        if (size_t(order[i]) != i)
            move_record(i, size_t(order[i]));
    words_.shrink(order.size() * w);
    kinds_.shrink(order.size() * w);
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

    CursorReader reader(db, q.sql, q.params);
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
        for (int c = 0; c < columns; ++c) read_column(piece, c, kinds[size_t(c)], d.rows, first);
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
