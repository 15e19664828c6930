// The data of a report: one statement built from the template's tables, the
// fields its expressions name, its own conditions and the run's record
// selection. Field names are checked against the data file's catalog and
// every value of the selection is a bound parameter.
#pragma once

#include "report_template.h"

#include <QHash>
#include <QVariantList>
#include <algorithm>
#include <memory>
#include <functional>
#include <map>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::report {

// A report that prints only lines of its groups and totals (no detail
// band) is read grouped: the server sums the records of each combination of
// the fields printed outside a total, and a row stands for all of them. Each
// total of the template has its column, found by the function ("sum",
// "count", "maximum", "minimum") and the argument's node; the layout adds up
// those columns where it would have added up the records.
struct Rollup {
    std::map<std::pair<QString, const Node*>, int> columns;
    int records_column = -1;  // how many records a row stands for; -1: not grouped
    bool active() const { return records_column >= 0; }
};

// Values in blocks of a fixed size, so that growing never copies what is
// held (nor holds it twice), with few allocations.
template <class T, int Shift = 14>
class Blocks {
public:
    static constexpr int shift = Shift;
    Blocks() = default;
    Blocks(Blocks&&) noexcept = default;
    Blocks& operator=(Blocks&&) noexcept = default;
    Blocks(const Blocks& o) : size_(o.size_)
    {
        for (size_t b = 0; b < o.blocks_.size(); ++b) {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(size_t(1) << shift));
            const size_t held = std::min(size_t(1) << shift, o.size_ - (b << shift));
            std::copy_n(o.blocks_[b].get(), held, blocks_[b].get());
        }
    }
    Blocks& operator=(const Blocks& o)
    {
        Blocks copy(o);
        *this = std::move(copy);
        return *this;
    }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i >> shift][i & mask]; }
    const T& operator[](size_t i) const { return blocks_[i >> shift][i & mask]; }
    void push_back(T v)
    {
        if ((size_ >> shift) == blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(size_t(1) << shift));
        (*this)[size_++] = v;
    }
    void grow(size_t n, T v)  // n more, each v
    {
        // A block at a time: a piece of a year's rows is some 40,000 fields.
        while (n > 0) {
            if ((size_ >> shift) == blocks_.size())
                blocks_.push_back(std::make_unique_for_overwrite<T[]>(size_t(1) << shift));
            const size_t at = size_ & mask;
            const size_t here = std::min(n, (size_t(1) << shift) - at);
            std::fill_n(blocks_[size_ >> shift].get() + at, here, v);
            size_ += here;
            n -= here;
        }
    }
    void shrink(size_t n)  // to its first n
    {
        size_ = std::min(size_, n);
        blocks_.resize((size_ + mask) >> shift);
    }

private:
    static constexpr size_t mask = (size_t(1) << shift) - 1;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

// Texts one after another in blocks of characters, each found by where it
// starts and its length: a text held so takes its characters and twelve
// bytes, where a text of its own (a QString in a vector) took some seventy
// for a bill number, and a year's ledgers hold a million and more of them.
class Texts {
public:
    Texts() = default;
    Texts(Texts&&) noexcept = default;
    Texts& operator=(Texts&&) noexcept = default;
    Texts(const Texts& o)
    {
        for (size_t i = 0; i < o.size(); ++i) push_back(o.view(i));
    }
    Texts& operator=(const Texts& o)
    {
        Texts copy(o);
        *this = std::move(copy);
        return *this;
    }
    size_t size() const { return lengths_.size(); }
    QStringView view(size_t i) const { return QStringView(starts_[i], qsizetype(lengths_[i])); }
    QString operator[](size_t i) const { return view(i).toString(); }
    void push_back(QStringView text)
    {
        const size_t n = size_t(text.size());
        if (n > room_) {
            // Blocks grow with the texts held, up to 64 KB: a column of a
            // few names takes a few hundred bytes.
            const size_t block = std::max(n, std::clamp(held_, size_t(128), size_t(1) << 15));
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(block));
            next_ = blocks_.back().get();
            room_ = block;
        }
        std::copy_n(text.utf16(), n, next_);
        starts_.push_back(next_);
        lengths_.push_back(std::uint32_t(n));
        next_ += n;
        room_ -= n;
        held_ += n;
    }

private:
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* next_ = nullptr;
    size_t room_ = 0;
    size_t held_ = 0;  // characters
    Blocks<const char16_t*, 10> starts_;
    Blocks<std::uint32_t, 10> lengths_;
};

// The records of a report, held compactly, column by column: each field a
// word of the fewest bytes its column needs (1, 2, 4 or 8, as the column's
// words differ from its first), the column's one kind and a bit for a null
// (a kind a field only where a column mixes kinds), and each text of a
// column once (the name of a product on every line sold of it is one
// text), so that a year's lines fit in a small part of the memory values
// of their own would take.
class Rows {
public:
    Rows() = default;
    // Records given whole (tests); the fields are those of the first.
    Rows(const std::vector<std::vector<Value>>& records);

    size_t size() const { return size_; }
    bool empty() const { return size() == 0; }
    int columns() const { return columns_; }

    // A record of `columns` values (the first record sets how many).
    void push_back(const std::vector<Value>& record);
    Value at(size_t row, int column) const;
    // Whether two records' fields of a column are the same value
    // (Value::same_as), told from their words where those are alike.
    bool same(size_t row, size_t other, int column) const;
    // Room for `n` more records of `columns` fields, each null, which are
    // then set field by field (a piece read column by column); the index of
    // the first.
    size_t add_records(int columns, size_t n);
    void set(size_t row, int column, Value::Kind kind, std::int64_t word);  // any kind but text
    void set_text(size_t row, int column, const QString& text);
    // The number the column holds `text` by (a text field's word).
    std::int64_t text_number(int column, const QString& text);
    // Fields `first` to `first + n - 1` of a column: those `present` set to
    // `kind` and their word, the others left as they are.
    void set_column(size_t first, int column, Value::Kind kind, const std::int64_t* words,
                    const std::uint8_t* present, size_t n);
    // The field as another record holds it.
    void copy(size_t row, int column, size_t from_row);
    // The records in a new order (`order[i]`: the record that comes i-th),
    // or some of them in the order they stand, the others gone.
    void reorder(const std::vector<int>& order);
    // Per record, a number that orders the column's values as
    // Value::compare orders them (equal values, equal numbers): a sort by
    // it compares two whole numbers where a sort by the values would make
    // and compare two values, texts without regard to case, each time.
    std::vector<std::int32_t> ranks(int column) const;

private:
    struct Column {
        int width = 1;                         // bytes a word
        std::int64_t base = 0;                 // the words are held less it: the column's first
        bool based = false;
        Value::Kind kind = Value::Kind::null;  // of every field not null, unless `mixed`
        bool mixed = false;
        Blocks<std::uint8_t> bytes;            // `width` a record
        std::vector<std::uint64_t> nulls;      // a bit a record, set for a null (not mixed)
        Blocks<std::uint8_t> kinds;            // a kind a record (mixed)
        Texts texts;                     // each different text once, its word its place
        QHash<QString, int> text_index;  // the first texts' words
        bool looking = true;             // a new text is looked for in the index
        size_t looked = 0;               // texts looked for in the index
    };
    void start(int columns);
    void add(const Value& v, size_t row, int column);
    void set_other(Column& c, size_t row, Value::Kind kind, std::int64_t word);
    Value::Kind kind_at(const Column& c, size_t row) const;
    static std::int64_t word_at(const Column& c, size_t row);
    static void put(Column& c, size_t row, std::int64_t held);
    static void widen(Column& c, int width, std::int64_t base);
    static void make_mixed(Column& c, size_t records);

    int columns_ = -1;
    size_t size_ = 0;
    std::vector<Column> cols_;
};

// The records of a report: one value per field named by the template.
struct DataSet {
    std::vector<QString> fields;  // "table.column"
    QHash<QString, int> index;    // field -> position in a row
    Rows rows;
    Rollup rollup;
};

struct BuiltQuery {
    QString sql;
    QVariantList params;
    std::vector<QString> fields;
    std::vector<QString> types;
    Rollup rollup;
    // The rows are a kept summary's, each a group, in the order of its own
    // index (a sale bill's day, kind and number): the server walks the
    // index and sorts nothing.
    bool in_index_order = false;
};

// The columns and types of every table of the template's data source, as
// the name resolves on `db`: a temporary work table of the connection
// before a table of the data file's schema. Throws FormulaError for a table
// the data file does not have.
FieldCatalog read_catalog(Db& db, const Template& t);

// Every field the template, its formulas and the selection refer to;
// without `server_conditions`, those the layout reads (a field named only by a
// join, a condition of the template or the record selection is the
// server's alone, and reading it for every record costs its time).
std::vector<QString> referenced_fields(const Template& t, const std::map<QString, NodePtr>& formulas,
                                       const NodePtr& selection, const NodePtr& group_selection,
                                       bool server_conditions = true);

// The statement; throws FormulaError for a field the data source does not
// have or a selection the data file cannot evaluate. A template without a
// detail band whose totals the data file can form exactly as the layout
// would is read grouped (see Rollup), unless `grouped` is false.
BuiltQuery build_query(const Template& t, const FieldCatalog& catalog,
                       const std::map<QString, NodePtr>& formulas, const NodePtr& selection,
                       const NodePtr& group_selection, bool grouped = true);

// A report the user cancelled while it was filled or laid out: nothing of it
// is shown, printed or written.
struct ReportCancelled {};

// Told how many rows are read (of `total`, 0 while unknown) now and then;
// returns false when the user cancels.
using ProgressStep = std::function<bool(int done, int total)>;

// Runs the statement (throws DbError, and ReportCancelled when `progress`
// says so). The rows are read in pieces through a cursor, each piece one
// result of the server, all of them of one snapshot: outside a transaction
// the reading has a read-only repeatable-read one of its own, inside one it
// reads in the caller's. A cancel or a failure leaves no cursor and no
// transaction of its own behind.
DataSet fetch(Db& db, const BuiltQuery& q, const ProgressStep& progress = {});

// The rows of a piece (tests read in small pieces); 0 sets the usual size back.
void set_piece_rows(int rows);
int piece_rows();

}  // namespace tarvo::report
