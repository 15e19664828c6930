#include "layout.h"

#include "barcode.h"
#include "glyph_table.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QImage>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvo::report {

namespace {

// Texts are measured on a fine imaginary device so that the layout does not
// depend on the screen or printer that shows it later.
constexpr double reference_dpi = 1200.0;

const QImage& reference_device()
{
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = int(reference_dpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

constexpr double px_per_mm = reference_dpi / 25.4;

// How often the measuring tells its progress at most.
constexpr qint64 progress_every_ms = 40;

}  // namespace

QFont make_font(const FontSpec& f)
{
    QFont font(f.family);
    const QString fam = f.family.toLower();
    if (fam == "monospace" || fam == "mono" || fam == "courier" || fam == "courier new")
        font.setStyleHint(QFont::TypeWriter);
    else if (fam == "serif")
        font.setStyleHint(QFont::Serif);
    else
        font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

namespace {

// Every field of every record is measured: the metrics of a font are made
// once per run of the program, not once per text. A report repeats many of
// its texts (dates, names, captions, round amounts) page after page, and
// shaping a text is most of measuring it: the widths of the texts a font
// measured are kept, up to a bound.
// A text of letters the font's glyph table holds is measured from the
// table, as the shaper would (a year's amounts and balances are seldom the
// same twice).
struct FontMeasure {
    QFontMetricsF metrics;
    QHash<QString, double> widths;  // millimetres
    GlyphTable glyphs;
};
constexpr qsizetype kept_widths = 20000;

FontMeasure& font_measure(const FontSpec& f)
{
    static std::map<std::tuple<QString, double, bool, bool, bool>, FontMeasure> made;
    // A band's fields mostly share its font: the font asked for last is
    // checked first, an equality of a few letters against a walk of the map.
    static std::map<std::tuple<QString, double, bool, bool, bool>, FontMeasure>::iterator last = made.end();
    if (last != made.end()) {
        const auto& [family, size, bold, italic, underline] = last->first;
        if (size == f.size && bold == f.bold && italic == f.italic && underline == f.underline &&
            family == f.family)
            return last->second;
    }
    const auto key = std::make_tuple(f.family, f.size, f.bold, f.italic, f.underline);
    auto it = made.find(key);
    if (it == made.end()) {
        const QFont font = make_font(f);
        it = made.emplace(key, FontMeasure{QFontMetricsF(font, &reference_device()),
                                           {},
                                           GlyphTable(font, &reference_device())})
                 .first;
    }
    last = it;
    return it->second;
}

const QFontMetricsF& font_metrics(const FontSpec& f)
{
    return font_measure(f).metrics;
}

}  // namespace

double text_width_mm(const FontSpec& f, const QString& text)
{
    FontMeasure& m = font_measure(f);
    if (qint64 w = 0; m.glyphs.width(text, w))
        return double(w) / 64 / px_per_mm;
    if (const auto known = m.widths.constFind(text); known != m.widths.cend())
        return *known;
    if (m.widths.size() >= kept_widths)
        m.widths.clear();
    const double w = m.metrics.horizontalAdvance(text) / px_per_mm;
    m.widths.insert(text, w);
    return w;
}

double line_height_mm(const FontSpec& f)
{
    const QFontMetricsF& fm = font_metrics(f);
    return fm.height() / px_per_mm;
}

const Page& Document::page(int index) const
{
    static const Page none;
    if (index < 0 || index >= page_count())
        return none;
    return maker ? maker->page(index) : pages[size_t(index)];
}

const QString* Document::made_label(size_t index) const
{
    const auto measured = std::lower_bound(measured_labels_.begin(), measured_labels_.end(), index,
                                           [](const std::pair<size_t, QString>& l, size_t i) { return l.first < i; });
    if (measured != measured_labels_.end() && measured->first == index)
        return &measured->second;
    const auto asked = asked_labels_.find(index);
    return asked == asked_labels_.end() ? nullptr : &asked->second;
}

const std::vector<TreeEntry>& Document::group_tree() const
{
    if (whole_.size() != marks_.size()) {
        whole_.clear();
        whole_.reserve(marks_.size());
        for (size_t i = 0; i < marks_.size(); ++i) {
            const QString* made = made_label(i);
            whole_.push_back({made ? *made : maker ? maker->tree_label(i, marks_[i].level) : QString(),
                              marks_[i].level, marks_[i].page});
        }
        if (maker)
            maker->tree_labelled();
        measured_labels_ = {};
        asked_labels_ = {};
    }
    return whole_;
}

const QString& Document::group_label(size_t index) const
{
    static const QString none;
    if (index >= marks_.size())
        return none;
    if (whole_.size() == marks_.size())
        return whole_[index].label;
    if (const QString* made = made_label(index))
        return *made;
    const QString label = maker ? maker->tree_label(index, marks_[index].level) : QString();
    return asked_labels_.emplace(index, label).first->second;
}

bool Document::group_label_made(size_t index) const
{
    return index < marks_.size() && (whole_.size() == marks_.size() || made_label(index));
}

void Document::set_group_tree(std::vector<TreeMark> marks, std::vector<std::pair<size_t, QString>> labels)
{
    marks_ = std::move(marks);
    measured_labels_ = std::move(labels);
    asked_labels_.clear();
    whole_.clear();
}

QString Document::plain_text() const
{
    QStringList out;
    for (int i = 0; i < page_count(); ++i)
        for (const DrawOp& op : page(i).ops)
            if (op.kind == DrawOp::Kind::text)
                out << op.text;
    return out.join('\n');
}

namespace {

// A small tolerance keeps texts that fit exactly from being cut by rounding.
constexpr double fit_tolerance_mm = 0.05;

QString cut_to_width(const FontSpec& f, QString text, double width)
{
    if (text_width_mm(f, text) <= width + fit_tolerance_mm)
        return text;
    const QFontMetricsF& fm = font_metrics(f);
    while (!text.isEmpty() && fm.horizontalAdvance(text) / px_per_mm > width + fit_tolerance_mm) text.chop(1);
    return text;
}

// A text wider than its field (a heading that names a long period and
// choice, a long name) is set smaller, down to three fifths of its size,
// before what still does not fit is cut.
FontSpec fitting_font(const FontSpec& f, const QString& text, double width)
{
    FontSpec smaller = f;
    const double least = f.size * 0.6;
    while (text_width_mm(smaller, text) > width + fit_tolerance_mm && smaller.size - 0.5 >= least)
        smaller.size -= 0.5;
    return smaller;
}

QStringList wrap_to_width(const FontSpec& f, const QString& text, double width)
{
    const QFontMetricsF& fm = font_metrics(f);
    auto fits = [&](const QString& s) {
        return fm.horizontalAdvance(s) / px_per_mm <= width + fit_tolerance_mm;
    };
    QStringList lines;
    static const QRegularExpression word_re("( *)([^ ]+)");
    for (const QString& para : text.split('\n')) {
        QString line;
        // The blanks between two words on one line stay as the text has them
        // (a heading's "Stock  As On" keeps its two); a line starts at a word.
        for (auto it = word_re.globalMatch(para); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString word = m.captured(2);
            const QString candidate = line.isEmpty() ? word : line + m.captured(1) + word;
            if (fits(candidate)) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word longer than the width is broken where it must be.
            while (!fits(word) && word.size() > 1) {
                int n = word.size() - 1;
                while (n > 1 && !fits(word.left(n))) --n;
                lines << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        lines << line;
    }
    return lines;
}

// The layout goes in two steps. Measuring pours every record into the
// bands without making a text: only the heights that decide the page breaks
// (a band's own, a growing field's lines) are worked out, and where each
// page begins is noted as the state at the start of the record in progress.
// A page is then made from its note: the layout runs again from that
// record, measuring only, until the page begins, makes its texts, and stops
// where the next page would begin. Both steps take the same path through
// the bands, so the pages are those one pass over everything would make.
class Layouter : public EvalContext {
public:
    explicit Layouter(LayoutInput& in) : in_(in), t_(*in.tmpl), rows_(in.data.rows)
    {
        page_ = in.page_mm.isEmpty() ? QSizeF(t_.page_width, t_.page_height) : in.page_mm;
        levels_ = int(t_.groups.size());
        find_printed_places();
    }

    // Sorts and groups the records, then measures them: the page count, the
    // group tree and the record count go into `d`.
    void measure(Document& d)
    {
        const bool found = sort_rows();
        if (!found)
            find_groups();
        if (in_.group_selection)
            apply_group_selection();
        group_keys_ = Rows();  // the groups are found
        key_places_.clear();
        group_keys_known_ = false;
        bool uses_total = false;
        auto check = [&](const NodePtr& n) {
            visit(n, [&](const Node& x) {
                if (x.kind == Node::Kind::call && x.name == "totalpagecount")
                    uses_total = true;
            });
        };
        for (const Band& b : t_.bands)
            for (const Item& i : b.items) check(i.expr);
        for (const auto& [name, body] : in_.formulas) check(body);

        d.page_mm = page_;
        d.title = t_.title;
        d.template_path = t_.path;
        d.records = int(rows_.size());
        if (in_.data.rollup.active()) {
            std::int64_t records = 0;
            for (size_t r = 0; r < rows_.size(); ++r) records += rows_.at(r, in_.data.rollup.records_column).as_int();
            d.records = int(records);
        }
        measure_pass();
        if (uses_total) {
            // The count the pages print is the first measure's, as a second
            // pass over everything would print it.
            total_pages_ = int(marks_.size());
            measure_pass();
        }
        if (std::none_of(tree_rows_.begin(), tree_rows_.end(), [](int r) { return r >= 0; }))
            tree_rows_ = std::vector<int>();
        d.set_group_tree(std::move(tree_), std::move(tree_labels_));
        tree_.clear();
        tree_labels_.clear();
    }

    // The label of an entry the measuring left without one: its group's key
    // as its first record gives it. The key is the record's alone and was
    // worked out for every record while sorting, so it is what the record
    // gave then. Made once: its record is forgotten when it is made.
    QString tree_label(size_t i, int level)
    {
        if (i >= tree_rows_.size() || tree_rows_[i] < 0 || level < 0 || size_t(level) >= t_.groups.size())
            return QString();
        QString label;
        try {
            label = eval_at(t_.groups[size_t(level)].key, tree_rows_[i]).formatted(QString());
        } catch (const FormulaError&) {
            // Not met: the same key of the same record was evaluated while measuring.
        }
        tree_rows_[i] = -1;
        return label;
    }

    void forget_tree_rows() { tree_rows_ = std::vector<int>(); }

    int page_count() const { return int(marks_.size()); }

    // Every page in one pass; throws FormulaError when an expression fails.
    std::vector<Page> make_all()
    {
        mode_ = Mode::all;
        target_ = -1;
        cache_.clear();
        made_.clear();
        out_ = Page();
        run_from(Mark{});
        made_.push_back(std::move(out_));
        return std::move(made_);
    }

    // Page `index`; throws FormulaError when an expression on it fails.
    Page make_page(int index)
    {
        if (cache_.size() > 100000)
            cache_.clear();
        mode_ = Mode::make;
        target_ = index;
        out_ = Page();
        try {
            run_from(marks_[size_t(index)]);
        } catch (const PageDone&) {
        }
        return std::move(out_);
    }

    // ---- EvalContext ----

    Value field(const Node& f) override
    {
        // A field is read once per record and band: its place in the row is
        // looked up by name once per node of the template.
        auto slot = field_slots_.find(&f);
        if (slot == field_slots_.end()) {
            const auto it = in_.data.index.find(f.field_key());
            if (it == in_.data.index.end())
                throw FormulaError("UNKNOWN FIELD {" + f.field_key() + "}", f.pos);
            slot = field_slots_.emplace(&f, *it).first;
        }
        if (cur_ < 0 || cur_ >= int(rows_.size()))
            return Value();
        return rows_.at(size_t(cur_), slot->second);
    }

    NodePtr formula(const QString& name) override
    {
        const auto it = in_.formulas.find(name);
        return it == in_.formulas.end() ? nullptr : it->second;
    }

    Value special(const QString& name) override
    {
        if (name == "pagenumber")
            return Value::of_int(std::int64_t(page_no_) + 1);
        if (name == "totalpagecount")
            return Value::of_int(total_pages_ > 0 ? total_pages_ : std::int64_t(page_no_) + 1);
        return Value::of_int(cur_ + 1);
    }

    Value aggregate(const QString& fn, const NodePtr& arg, const QString& scope) override
    {
        int b = 0, e = int(rows_.size());
        if (fn == "pagesum") {
            b = page_first_;
            e = page_first_ < 0 ? page_first_ : page_last_ + 1;
        } else {
            int level = -1;
            const QString s = scope.trimmed().toLower();
            if (!s.isEmpty() && s != "report") {
                level = t_.group_index(s);
                if (level < 0)
                    throw FormulaError("UNKNOWN GROUP " + scope);
            } else if (s.isEmpty() && band_level_ >= 0) {
                level = band_level_;
            }
            if (level >= 0) {
                if (cur_ < 0) {
                    b = e = 0;
                } else {
                    const Instance& g =
                        inst_[size_t(level)][size_t(inst_of_row_[size_t(level)][size_t(cur_)])];
                    b = g.begin;
                    e = g.end;
                }
            }
            if (fn == "runningsum") {
                e = cur_ < 0 ? b : (band_kind_ == Band::Kind::page_header ? cur_ : cur_ + 1);
                if (e < b)
                    e = b;
            }
        }
        // Over no records: nothing to show for extremes and averages, 0 for the rest.
        if (b < 0 || e <= b)
            return (fn == "maximum" || fn == "minimum" || fn == "average") ? Value() : Value::of_int(0);
        const auto key = std::make_tuple(arg.get(), fn, b, e);
        const auto hit = cache_.find(key);
        if (hit != cache_.end())
            return hit->second;
        // Records are laid out in order: a running sum is the previous
        // record's plus this one, not a new pass over the group.
        if (fn == "runningsum" && e - b > 1) {
            const auto before = cache_.find(std::make_tuple(arg.get(), fn, b, e - 1));
            if (before != cache_.end()) {
                const Value x = eval_at(arg, e - 1);
                Value out = before->second;
                if (!x.is_null()) {
                    if (!x.is_numeric())
                        throw FormulaError(fn.toUpper() + " NEEDS NUMBERS", arg ? arg->pos : -1);
                    out = out.kind() == Value::Kind::integer && x.kind() == Value::Kind::integer
                              ? Value::of_int(out.as_int() + x.as_int())
                              : Value::of_number(out.as_number() + x.as_number());
                }
                cache_[key] = out;
                return out;
            }
        }

        std::vector<Value> values;
        values.reserve(size_t(e - b));
        // Read grouped, a row holds its records' total already: the totals
        // of the rows are the total of the records (and their counts add up).
        // Each row is a line the report prints: a sum printed to fewer places
        // than it holds is taken as printed, so that a total is the sum of
        // its printed rows and a row's difference of two printed sums is the
        // difference printed.
        const Rollup& rollup = in_.data.rollup;
        const auto pre = rollup.active() ? rollup.columns.find({fn, arg.get()}) : rollup.columns.end();
        if (pre != rollup.columns.end()) {
            const auto places = fn == "sum" ? printed_places_.find(arg.get()) : printed_places_.end();
            for (int r = b; r < e; ++r) {
                const Value v = rows_.at(size_t(r), pre->second);
                values.push_back(places != printed_places_.end() && v.kind() == Value::Kind::number
                                     ? Value::of_number(round_to(v.as_number(), places->second))
                                     : v);
            }
            if (fn == "count") {
                std::int64_t c = 0;
                for (const Value& v : values) c += v.is_null() ? 0 : v.as_int();
                cache_[key] = Value::of_int(c);
                return cache_[key];
            }
        } else {
            if (rollup.active())
                throw FormulaError(fn.toUpper() + " WAS NOT READ WITH THE GROUPS", arg ? arg->pos : -1);
            const int saved = cur_;
            const auto places = fn == "sum" ? printed_places_.find(arg.get()) : printed_places_.end();
            if (places == printed_places_.end()) {
                for (int r = b; r < e; ++r) {
                    cur_ = r;
                    values.push_back(evaluate(arg, *this));
                }
            } else {
                // Read line by line, the printed rows are the records (where
                // a detail band prints) or the groups of the finest level that
                // prints: each row's sum is taken as printed, as when read grouped.
                for (int r = b; r < e;) {
                    int end = r + 1;
                    if (row_level_ < levels_) {
                        const size_t level = size_t(row_level_);
                        end = std::min(e, inst_[level][size_t(inst_of_row_[level][size_t(r)])].end);
                    }
                    Money row;
                    bool numbers = false, any = false;
                    std::int64_t whole = 0;
                    for (; r < end; ++r) {
                        cur_ = r;
                        const Value x = evaluate(arg, *this);
                        if (x.is_null())
                            continue;
                        if (!x.is_numeric())
                            throw FormulaError(fn.toUpper() + " NEEDS NUMBERS", arg ? arg->pos : -1);
                        any = true;
                        numbers = numbers || x.kind() != Value::Kind::integer;
                        if (x.kind() == Value::Kind::integer)
                            whole += x.as_int();
                        row += x.as_number();
                    }
                    if (any)
                        values.push_back(numbers ? Value::of_number(round_to(row, places->second))
                                                 : Value::of_int(whole));
                }
            }
            cur_ = saved;
        }

        Value out;
        if (fn == "count") {
            std::int64_t c = 0;
            for (const Value& v : values) c += v.is_null() ? 0 : 1;
            out = Value::of_int(c);
        } else if (fn == "distinctcount") {
            std::vector<Value> v;
            for (const Value& x : values)
                if (!x.is_null())
                    v.push_back(x);
            std::sort(v.begin(), v.end(),
                      [](const Value& a, const Value& c) { return Value::compare(a, c) < 0; });
            std::int64_t c = 0;
            for (size_t i = 0; i < v.size(); ++i)
                if (i == 0 || !v[i].same_as(v[i - 1]))
                    ++c;
            out = Value::of_int(c);
        } else if (fn == "maximum" || fn == "minimum") {
            for (const Value& x : values) {
                if (x.is_null())
                    continue;
                if (out.is_null() ||
                    (fn == "maximum" ? Value::compare(x, out) > 0 : Value::compare(x, out) < 0))
                    out = x;
            }
        } else {
            // sum, runningsum, pagesum, average
            bool all_int = true;
            std::int64_t isum = 0;
            Money msum;
            std::int64_t n = 0;
            for (const Value& x : values) {
                if (x.is_null())
                    continue;
                if (!x.is_numeric())
                    throw FormulaError(fn.toUpper() + " NEEDS NUMBERS", arg ? arg->pos : -1);
                ++n;
                if (x.kind() == Value::Kind::integer)
                    isum += x.as_int();
                else
                    all_int = false;
                msum += x.as_number();
            }
            if (fn == "average")
                out = n == 0 ? Value() : Value::of_number(msum / Money::whole(n));
            else
                out = all_int ? Value::of_int(isum) : Value::of_number(msum);
        }
        cache_[key] = out;
        return out;
    }

private:
    struct Instance {
        int begin;
        int end;
    };

    // The group keys, then the sort keys.
    std::vector<NodePtr> key_exprs(const std::vector<const SortKey*>& sort_keys) const
    {
        std::vector<NodePtr> exprs;
        for (const Group& g : t_.groups) exprs.push_back(g.key);
        for (const SortKey* s : sort_keys) exprs.push_back(s->key);
        return exprs;
    }

    // The column of the records that holds a key, or -1 where the key is
    // not a field of the record.
    int record_place(const NodePtr& e) const
    {
        const auto it = e && e->kind == Node::Kind::field ? in_.data.index.constFind(e->field_key())
                                                          : in_.data.index.cend();
        return it == in_.data.index.cend() ? -1 : *it;
    }

    Value eval_at(const NodePtr& n, int row)
    {
        const int saved = cur_;
        cur_ = row;
        const Value v = evaluate(n, *this);
        cur_ = saved;
        return v;
    }

    // A group's entry in the tree. Its label is its key as the record gives
    // it: where the key is the record's alone (no total, page or record
    // number, whose value depends on where it is evaluated), it is made when
    // the tree is shown, else now.
    void add_tree_entry(int level, int row)
    {
        if (label_later_.empty()) {
            for (const Group& g : t_.groups) label_later_.push_back(of_the_record_alone(g.key) ? 1 : 0);
        }
        if (label_later_[size_t(level)]) {
            tree_rows_.push_back(row);
        } else {
            tree_labels_.emplace_back(tree_.size(), eval_at(t_.groups[size_t(level)].key, row).formatted(QString()));
            tree_rows_.push_back(-1);
        }
        tree_.push_back({level, page_no_});
    }

    bool of_the_record_alone(const NodePtr& n, int depth = 0)
    {
        bool alone = depth <= max_formula_depth;
        visit(n, [&](const Node& x) {
            if (!alone)
                return;
            if (x.kind == Node::Kind::call && (is_aggregate_function(x.name) || is_special_name(x.name)))
                alone = false;
            else if (x.kind == Node::Kind::formula)
                alone = of_the_record_alone(formula(x.name), depth + 1);
        });
        return alone;
    }

    std::unordered_map<const Node*, int> field_slots_;
    // Each record's group and sort keys, from the sort to the groups found:
    // a key that is a field of the record is read from it (`key_places_`:
    // its column), the others are worked out and held in `group_keys_`
    // (-1 - their column there).
    Rows group_keys_;
    std::vector<int> key_places_;
    bool group_keys_known_ = false;
    std::vector<char> label_later_;  // per group level: its label made when the tree is shown
    std::vector<int> tree_rows_;     // per entry of the tree: the record its label is made of, or -1

    // Sorts the records by their groups and sort keys; true when it found
    // the groups besides.
    bool sort_rows()
    {
        const int n = int(rows_.size());
        if (n < 2 || (t_.groups.empty() && t_.sort.empty()))
            return false;
        // Read grouped, a row is a group's records together: a sort key
        // still orders the rows where its fields are among the row's (an
        // expiry printed beside a batch's sums), so that the last row of a
        // group is the one the records would have ended with.
        std::vector<const SortKey*> sort_keys;
        for (const SortKey& s : t_.sort) {
            bool readable = true;
            if (in_.data.rollup.active())
                visit(s.key, [&](const Node& x) {
                    if (x.kind == Node::Kind::formula || x.kind == Node::Kind::call ||
                        (x.kind == Node::Kind::field && !in_.data.index.contains(x.field_key())))
                        readable = false;
                });
            if (readable)
                sort_keys.push_back(&s);
        }
        band_level_ = -1;
        // The keys that are not fields of the record, worked out for every
        // record and held as compactly as the records.
        Rows keys;
        std::vector<bool> desc;
        for (const Group& g : t_.groups) {
            (void)g;
            desc.push_back(false);
        }
        for (const SortKey* s : sort_keys) desc.push_back(s->descending);
        // A group selection finds the groups again among the records it keeps, from their keys.
        if (!in_.group_selection && groups_in_order(sort_keys, desc))
            return true;
        // A key that is a field of the record is ranked as the records hold
        // it; only the others are worked out, record by record.
        const std::vector<NodePtr> exprs = key_exprs(sort_keys);
        key_places_.clear();
        std::vector<NodePtr> worked;
        for (const NodePtr& e : exprs) {
            const int place = record_place(e);
            key_places_.push_back(place >= 0 ? place : -1 - int(worked.size()));
            if (place < 0)
                worked.push_back(e);
        }
        std::vector<Value> key(worked.size());
        for (int r = 0; !worked.empty() && r < n; ++r) {
            for (size_t k = 0; k < worked.size(); ++k) key[k] = eval_at(worked[k], r);
            keys.push_back(key);
        }
        // Each key compared by its rank among the key's values: a year's
        // stock sorted by product name compares whole numbers, not texts.
        std::vector<std::vector<std::int32_t>> ranks;
        for (const int place : key_places_)
            ranks.push_back(place >= 0 ? rows_.ranks(place) : keys.ranks(-1 - place));
        auto before = [&](int a, int b) {
            for (size_t i = 0; i < desc.size(); ++i) {
                const std::int32_t x = ranks[i][size_t(a)], y = ranks[i][size_t(b)];
                if (x != y)
                    return desc[i] ? x > y : x < y;
            }
            return false;
        };
        // Rows read grouped come in the groups' order already: checking
        // that costs a comparison a record, sorting a year's bills many.
        bool in_order = true;
        for (int r = 1; r < n && in_order; ++r)
            in_order = !before(r, r - 1);
        if (!in_order) {
            std::vector<int> order(static_cast<size_t>(n));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), before);
            rows_.reorder(order);
            keys.reorder(order);
        }
        group_keys_ = std::move(keys);
        group_keys_known_ = levels_ > 0;
        return false;
    }

    // Rows read grouped come in the groups' order already. Each record's
    // keys are worked out and set beside the last record's: that checks the
    // order and finds the groups in one pass, without holding the keys of
    // every record. False at the first record out of order.
    bool groups_in_order(const std::vector<const SortKey*>& sort_keys, const std::vector<bool>& desc)
    {
        const int n = int(rows_.size());
        const std::vector<NodePtr> exprs = key_exprs(sort_keys);
        // A key that is a field of the record is read from it as it stands.
        std::vector<int> places;
        for (const NodePtr& e : exprs) places.push_back(record_place(e));
        std::vector<Value> prev(desc.size()), keys(desc.size());
        inst_.assign(size_t(levels_), {});
        inst_of_row_.assign(size_t(levels_), std::vector<int>(size_t(n), 0));
        for (int r = 0; r < n; ++r) {
            for (size_t k = 0; k < exprs.size(); ++k)
                keys[k] = places[k] >= 0 ? rows_.at(size_t(r), places[k]) : eval_at(exprs[k], r);
            // The first key that differs decides the order, as the sort
            // compares; a group changes at the first of its keys that differs.
            int changed = r == 0 ? 0 : levels_;
            for (size_t i = 0; r > 0 && i < desc.size(); ++i) {
                const int c = Value::compare(keys[i], prev[i]);
                if (c == 0)
                    continue;
                if (desc[i] ? c > 0 : c < 0)
                    return false;
                changed = std::min(levels_, int(i));
                break;
            }
            add_to_groups(r, changed);
            std::swap(prev, keys);
        }
        cache_.clear();
        return true;
    }

    void find_groups()
    {
        inst_.assign(size_t(levels_), {});
        inst_of_row_.assign(size_t(levels_), std::vector<int>(rows_.size(), 0));
        // The keys the sort worked out stand beside their records still.
        const bool known = group_keys_known_ && int(key_places_.size()) >= levels_ &&
                           (group_keys_.empty() || group_keys_.size() == rows_.size());
        std::vector<Value> prev(static_cast<size_t>(levels_)), keys(static_cast<size_t>(levels_));
        for (int r = 0; r < int(rows_.size()); ++r) {
            int changed = r == 0 ? 0 : levels_;
            if (known) {
                // Told from the kept keys' words, without making the values.
                for (int k = 0; r > 0 && k < levels_; ++k) {
                    const int place = key_places_[size_t(k)];
                    if (place >= 0 ? !rows_.same(size_t(r), size_t(r - 1), place)
                                   : !group_keys_.same(size_t(r), size_t(r - 1), -1 - place)) {
                        changed = k;
                        break;
                    }
                }
                add_to_groups(r, changed);
                continue;
            }
            for (int k = 0; k < levels_; ++k) keys[size_t(k)] = eval_at(t_.groups[size_t(k)].key, r);
            for (int k = 0; r > 0 && k < levels_; ++k) {
                if (!keys[size_t(k)].same_as(prev[size_t(k)])) {
                    changed = k;
                    break;
                }
            }
            add_to_groups(r, changed);
            std::swap(prev, keys);
        }
        cache_.clear();
    }

    // Record `r` goes on the groups of the levels above `changed` (the
    // first level whose key differs from the record before) and starts a
    // group of each level from there down.
    void add_to_groups(int r, int changed)
    {
        for (int level = 0; level < levels_; ++level) {
            if (level >= changed)
                inst_[size_t(level)].push_back({r, r + 1});
            else
                inst_[size_t(level)].back().end = r + 1;
            inst_of_row_[size_t(level)][size_t(r)] = int(inst_[size_t(level)].size()) - 1;
        }
    }

    void apply_group_selection()
    {
        std::vector<bool> keep(rows_.size(), true);
        if (levels_ == 0) {
            band_level_ = -1;
            for (int r = 0; r < int(rows_.size()); ++r)
                keep[size_t(r)] = eval_at(in_.group_selection, r).as_bool();
        } else {
            band_level_ = levels_ - 1;
            for (const Instance& g : inst_[size_t(levels_ - 1)]) {
                const bool k = eval_at(in_.group_selection, g.begin).as_bool();
                for (int r = g.begin; r < g.end; ++r) keep[size_t(r)] = k;
            }
            band_level_ = -1;
        }
        std::vector<int> kept;
        for (size_t r = 0; r < rows_.size(); ++r)
            if (keep[r])
                kept.push_back(int(r));
        rows_.reorder(kept);
        if (group_keys_known_)
            group_keys_.reorder(kept);
        find_groups();
    }

    // ---- Bands ----

    double item_height(const Item& it) const { return it.h > 0 ? it.h : line_height_mm(it.font); }

    // A band's own height, its level and whether what it prints can make
    // it taller are the template's: worked out once, not a record at a time.
    struct BandFacts {
        double height = 0;
        int level = -1;
        bool fixed = true;  // no growing text: its height is its own
    };
    std::vector<BandFacts> band_facts_;

    const BandFacts& facts(const Band& b)
    {
        if (band_facts_.empty()) {
            for (const Band& x : t_.bands) {
                BandFacts f;
                f.height = own_height(x);
                f.level = (x.kind == Band::Kind::group_header || x.kind == Band::Kind::group_footer)
                              ? t_.group_index(x.group)
                              : -1;
                for (const Item& it : x.items)
                    if (it.grow && (it.kind == Item::Kind::text || it.kind == Item::Kind::field))
                        f.fixed = false;
                band_facts_.push_back(f);
            }
        }
        return band_facts_[size_t(&b - t_.bands.data())];
    }

    double static_height(const Band& b) { return facts(b).height; }

    double own_height(const Band& b) const
    {
        double h = b.height;
        if (h <= 0)
            for (const Item& it : b.items)
                h = std::max(h, it.y + (it.kind == Item::Kind::line ? it.h : item_height(it)));
        return h;
    }

    void set_scope(const Band& b)
    {
        band_kind_ = b.kind;
        band_level_ = facts(b).level;
    }

    QString item_text(const Item& it)
    {
        if (it.kind == Item::Kind::text)
            return it.text;
        const Value v = evaluate(it.expr, *this);
        if (it.suppress_zero && v.is_numeric() && v.as_number().is_zero())
            return QString();
        return v.formatted(it.format);
    }

    // The band's height alone, as render gives it: its own, or what its
    // growing texts take.
    double measure(const Band& b)
    {
        const BandFacts& f = facts(b);
        if (f.fixed)
            return f.height;
        double height = f.height;
        for (const Item& it : b.items) {
            if (!it.grow || (it.kind != Item::Kind::text && it.kind != Item::Kind::field))
                continue;
            try {
                if (it.suppress && evaluate(it.suppress, *this).as_bool())
                    continue;
                height = std::max(height,
                                  it.y + std::max(item_height(it), line_height_mm(it.font) * lines_of(it)));
            } catch (const FormulaError& e) {
                throw FormulaError(QString("LINE %1: %2").arg(it.line_no).arg(e.message()));
            }
        }
        return height;
    }

    // How many lines a growing text takes. A page's heading prints the same
    // text on every page: it is wrapped once, not once a page.
    qsizetype lines_of(const Item& it)
    {
        const QString text = item_text(it);
        auto& [last, lines] = wrapped_[&it];
        if (lines < 0 || text != last) {
            lines = wrap_to_width(it.font, text, it.w).size();
            last = text;
        }
        return lines;
    }
    struct Wrapped {
        QString text;
        qsizetype lines = -1;
    };
    std::unordered_map<const Item*, Wrapped> wrapped_;

    // The band's ops with its top at 0 and its height, on the page being
    // made; elsewhere its height alone.
    std::pair<std::vector<DrawOp>, double> make(const Band& b)
    {
        if (!making_)
            return {{}, measure(b)};
        return render(b);
    }

    // The band's ops with its top at 0, and its height.
    std::pair<std::vector<DrawOp>, double> render(const Band& b)
    {
        std::vector<DrawOp> ops;
        double height = static_height(b);
        const double left = t_.margin_left;
        for (const Item& it : b.items) {
            try {
                if (it.suppress && evaluate(it.suppress, *this).as_bool())
                    continue;
                DrawOp op;
                op.font = it.font;
                op.align = it.align;
                op.pen = it.pen;
                switch (it.kind) {
                    case Item::Kind::line:
                        op.kind = DrawOp::Kind::line;
                        op.rect =
                            QRectF(QPointF(left + it.x, it.y), QPointF(left + it.x + it.w, it.y + it.h));
                        ops.push_back(op);
                        break;
                    case Item::Kind::box:
                        op.kind = DrawOp::Kind::box;
                        op.rect = QRectF(left + it.x, it.y, it.w, it.h);
                        ops.push_back(op);
                        break;
                    case Item::Kind::barcode: {
                        op.kind = DrawOp::Kind::fill;
                        const QString code = evaluate(it.expr, *this).formatted(it.format).trimmed();
                        for (const QRectF& bar : code128_bars(code, QRectF(left + it.x, it.y, it.w, it.h))) {
                            op.rect = bar;
                            ops.push_back(op);
                        }
                        break;
                    }
                    case Item::Kind::text:
                    case Item::Kind::field: {
                        const QString s = item_text(it);
                        const double lh = item_height(it);
                        op.kind = DrawOp::Kind::text;
                        if (it.grow) {
                            const QStringList lines = wrap_to_width(it.font, s, it.w);
                            const double one = line_height_mm(it.font);
                            for (int i = 0; i < lines.size(); ++i) {
                                op.text = lines[i];
                                op.rect = QRectF(left + it.x, it.y + i * one, it.w, one);
                                if (!op.text.isEmpty())
                                    ops.push_back(op);
                            }
                            height = std::max(height, it.y + std::max(lh, one * lines.size()));
                        } else {
                            // Most texts fit their field: measured once, they
                            // keep their font and stay whole.
                            if (text_width_mm(it.font, s) <= it.w + fit_tolerance_mm) {
                                op.text = s;
                            } else {
                                op.font = fitting_font(it.font, s, it.w);
                                op.text = cut_to_width(op.font, s, it.w);
                            }
                            op.rect = QRectF(left + it.x, it.y, it.w, lh);
                            if (!op.text.isEmpty())
                                ops.push_back(op);
                        }
                        break;
                    }
                }
            } catch (const FormulaError& e) {
                throw FormulaError(QString("LINE %1: %2").arg(it.line_no).arg(e.message()));
            }
        }
        return {std::move(ops), height};
    }

    void place(std::vector<DrawOp> ops, double height)
    {
        for (DrawOp& op : ops) {
            op.rect.translate(0, y_);
            out_.ops.push_back(std::move(op));
        }
        y_ += height;
    }

    bool suppressed(const Band& b)
    {
        if (!b.suppress)
            return false;
        try {
            return evaluate(b.suppress, *this).as_bool();
        } catch (const FormulaError& e) {
            throw FormulaError(QString("LINE %1: %2").arg(b.line_no).arg(e.message()));
        }
    }

    double body_bottom() const { return page_.height() - t_.margin_bottom - footer_height_; }

    // Ends a row of records laid across: the body goes on below its tallest.
    void end_across()
    {
        if (across_column_ > 0)
            y_ += across_height_;
        across_column_ = 0;
        across_height_ = 0;
    }

    // A detail band laid across: each record in the next column of the
    // row, a new row (and page) when the row is full.
    void emit_across(const Band& b)
    {
        auto [ops, h] = make(b);
        if (across_column_ == 0 && y_ + h > body_bottom() + 1e-6 && page_body_) {
            page_break();
            set_scope(b);
            std::tie(ops, h) = make(b);
        }
        const double width = (page_.width() - t_.margin_left - t_.margin_right) / b.columns;
        for (DrawOp& op : ops) {
            op.rect.translate(across_column_ * width, y_);
            out_.ops.push_back(std::move(op));
        }
        across_height_ = std::max(across_height_, h);
        page_body_ = true;
        if (++across_column_ == b.columns)
            end_across();
    }

    // A band of the report's body: breaks the page first when it does not fit.
    void emit_band(const Band& b)
    {
        set_scope(b);
        if (suppressed(b))
            return;
        if (b.columns > 1 && !b.new_page_before && !break_pending_) {
            emit_across(b);
            return;
        }
        end_across();
        if ((b.new_page_before || break_pending_) && page_body_)
            page_break();
        break_pending_ = false;
        auto [ops, h] = make(b);
        if (y_ + h > body_bottom() + 1e-6 && page_body_) {
            page_break();
            set_scope(b);
            std::tie(ops, h) = make(b);  // page numbers may have changed
        }
        place(std::move(ops), h);
        page_body_ = true;
        if (b.new_page_after)
            break_pending_ = true;
    }

    void emit_all(Band::Kind kind, const QString& group = QString())
    {
        for (const Band& b : t_.bands)
            if (b.kind == kind && b.group == group)
                emit_band(b);
    }

    // Page headers and footers go where they belong, without breaks.
    void emit_page_bands(Band::Kind kind)
    {
        for (const Band& b : t_.bands) {
            if (b.kind != kind)
                continue;
            set_scope(b);
            if (suppressed(b))
                continue;
            auto [ops, h] = make(b);
            place(std::move(ops), h);
        }
    }

    // Where a page begins: the state at the start of the record in
    // progress (-1: before the first, the report header; the record count:
    // the report footer), from which the layout runs again to make it.
    struct Mark {
        int row = -1;
        int cur = -1;
        int page = 0;
        double y = 0;
        int page_first = -1, page_last = -1;
        bool page_body = false, break_pending = false;
        int across_column = 0;
        double across_height = 0;
    };
    struct PageDone {};
    enum class Mode { measure, make, all };

    Mark mark_at(int row) const
    {
        return {row, cur_, page_no_, y_, page_first_, page_last_, page_body_, break_pending_, across_column_,
                across_height_};
    }

    void begin_page(int number)
    {
        page_no_ = number;
        making_ = mode_ == Mode::all || (mode_ == Mode::make && page_no_ == target_);
    }

    void start_page()
    {
        if (mode_ == Mode::measure) {
            marks_.push_back(row_mark_);
        } else if (mode_ == Mode::all) {
            made_.push_back(std::move(out_));
            out_ = Page();
        } else if (page_no_ + 1 > target_) {
            throw PageDone{};
        }
        begin_page(page_no_ + 1);
        y_ = t_.margin_top;
        page_first_ = page_last_ = -1;
        page_body_ = false;
        break_pending_ = false;
        emit_page_bands(Band::Kind::page_header);
    }

    void finish_page()
    {
        const int saved = cur_;
        if (page_last_ >= 0)
            cur_ = page_last_;
        y_ = body_bottom();
        emit_page_bands(Band::Kind::page_footer);
        cur_ = saved;
    }

    void page_break()
    {
        finish_page();
        start_page();
    }

    void measure_pass()
    {
        mode_ = Mode::measure;
        target_ = -1;
        cache_.clear();
        marks_.assign(1, Mark{});
        tree_.clear();
        tree_labels_.clear();
        tree_rows_.clear();
        // An entry for every group: a year's bills are some hundred thousand.
        size_t groups = 0;
        for (const auto& level : inst_) groups += level.size();
        tree_.reserve(groups);
        tree_rows_.reserve(groups);
        run_from(marks_[0]);
    }

    // Lays the records out from a page's mark to the end (measuring), or to
    // the end of the page to be made.
    void run_from(const Mark& m)
    {
        footer_height_ = 0;
        for (const Band& b : t_.bands)
            if (b.kind == Band::Kind::page_footer)
                footer_height_ += static_height(b);
        const int n = int(rows_.size());
        if (m.row < 0) {
            cur_ = n > 0 ? 0 : -1;
            begin_page(0);
            y_ = t_.margin_top;
            page_first_ = page_last_ = -1;
            page_body_ = false;
            break_pending_ = false;
            across_column_ = 0;
            across_height_ = 0;
            row_mark_ = m;
            emit_all(Band::Kind::report_header);
            emit_page_bands(Band::Kind::page_header);
            page_body_ = false;
        } else {
            cur_ = m.cur;
            begin_page(m.page);
            y_ = m.y;
            page_first_ = m.page_first;
            page_last_ = m.page_last;
            page_body_ = m.page_body;
            break_pending_ = m.break_pending;
            across_column_ = m.across_column;
            across_height_ = m.across_height;
        }

        for (int r = std::max(0, m.row); r < n; ++r) {
            // The progress is told now and then: a dialog shown repaints
            // its bar at each step, which for a year's bills every 512
            // records cost more than measuring them.
            if (mode_ == Mode::measure && in_.progress && r % 512 == 0 &&
                (r == 0 || since_progress_.elapsed() >= progress_every_ms)) {
                since_progress_.start();
                if (!in_.progress(r, n))
                    throw ReportCancelled{};
            }
            cur_ = r;
            row_mark_ = mark_at(r);
            int first_new = levels_;
            for (int k = 0; k < levels_; ++k) {
                if (inst_[size_t(k)][size_t(inst_of_row_[size_t(k)][size_t(r)])].begin == r) {
                    first_new = k;
                    break;
                }
            }
            for (int k = first_new; k < levels_; ++k) {
                const Group& g = t_.groups[size_t(k)];
                if (g.new_page && r > 0 && page_body_)
                    page_break();
                emit_all(Band::Kind::group_header, g.name);
                band_level_ = k;
                if (mode_ == Mode::measure)
                    add_tree_entry(k, r);
            }
            emit_all(Band::Kind::detail);
            if (page_first_ < 0)
                page_first_ = r;
            page_last_ = r;
            for (int k = levels_ - 1; k >= 0; --k) {
                if (inst_[size_t(k)][size_t(inst_of_row_[size_t(k)][size_t(r)])].end == r + 1)
                    emit_all(Band::Kind::group_footer, t_.groups[size_t(k)].name);
            }
        }
        cur_ = n > 0 ? n - 1 : -1;
        row_mark_ = mark_at(n);
        emit_all(Band::Kind::report_footer);
        finish_page();
    }

    LayoutInput& in_;
    const Template& t_;
    Rows& rows_;
    QSizeF page_;
    int levels_ = 0;
    std::vector<std::vector<Instance>> inst_;
    std::vector<std::vector<int>> inst_of_row_;
    int cur_ = -1;
    Band::Kind band_kind_ = Band::Kind::detail;
    int across_column_ = 0;  // the next column of a row of records laid across
    double across_height_ = 0;
    int band_level_ = -1;
    Mode mode_ = Mode::measure;
    int target_ = -1;     // the page being made
    int page_no_ = 0;     // the page the layout is on
    bool making_ = false;  // the texts of this page are made
    Page out_;
    std::vector<Page> made_;  // every page, made in one pass
    std::vector<Mark> marks_;  // where each page begins
    Mark row_mark_;
    std::vector<TreeMark> tree_;
    std::vector<std::pair<size_t, QString>> tree_labels_;  // the labels made while measuring, by entry
    double y_ = 0;
    double footer_height_ = 0;
    int page_first_ = -1, page_last_ = -1;
    bool page_body_ = false;
    bool break_pending_ = false;
    int total_pages_ = 0;
    std::map<std::tuple<const Node*, QString, int, int>, Value> cache_;
    QElapsedTimer since_progress_;  // since the progress was last told
    // Per argument of a Sum a field prints, the fewest places a field
    // printing it shows (a number without a format shows two).
    std::map<const Node*, int> printed_places_;

    static Money round_to(Money m, int places)
    {
        if (places >= 4)
            return m;
        std::int64_t step = 1;
        for (int i = places; i < 4; ++i) step *= 10;
        const std::int64_t u = m.units();
        const std::int64_t q = (u >= 0 ? u + step / 2 : u - step / 2) / step;
        return Money::from_units(q * step);
    }

    // The level whose groups are the rows the report prints: the records
    // where a detail band prints, else the finest group a band prints.
    int row_level_ = 0;

    void find_printed_places()
    {
        row_level_ = -1;
        for (const Band& band : t_.bands) {
            const bool prints = std::any_of(band.items.begin(), band.items.end(),
                                            [](const Item& i) { return i.kind == Item::Kind::field; });
            if (!prints)
                continue;
            if (band.kind == Band::Kind::detail)
                row_level_ = levels_;
            else if (band.kind == Band::Kind::group_header || band.kind == Band::Kind::group_footer)
                row_level_ = std::max(row_level_, t_.group_index(band.group));
        }
        if (row_level_ < 0)
            row_level_ = levels_;
        std::function<void(const NodePtr&, int, int)> walk = [&](const NodePtr& n, int places, int depth) {
            if (!n || depth > 64)
                return;
            if (n->kind == Node::Kind::formula) {
                const auto f = in_.formulas.find(n->name);
                if (f != in_.formulas.end())
                    walk(f->second, places, depth + 1);
                return;
            }
            if (n->kind == Node::Kind::call && n->name == "sum" && !n->args.empty()) {
                const auto [it, added] = printed_places_.emplace(n->args[0].get(), places);
                if (!added)
                    it->second = std::min(it->second, places);
            }
            // A figure the template rounds itself (`Round(Sum({bills.vat4_amt}), 2)`,
            // a bill's VAT whose lines' VAT no row prints) is its values'
            // sum rounded once: its rows are not taken as printed.
            const bool rounds_itself = n->kind == Node::Kind::call && (n->name == "round" || n->name == "truncate");
            for (const NodePtr& a : n->args) walk(a, rounds_itself ? 4 : places, depth);
        };
        for (const Band& band : t_.bands)
            for (const Item& item : band.items) {
                if (item.kind != Item::Kind::field)
                    continue;
                const int dot = item.format.indexOf('.');
                const bool numeric = item.format.isEmpty() || item.format.startsWith('0') ||
                                     item.format.startsWith('#');
                if (!numeric)
                    continue;
                walk(item.expr, item.format.isEmpty() ? 2 : dot < 0 ? 0 : int(item.format.size() - dot - 1), 0);
            }
    }
};

}  // namespace

namespace {

// A document's pages made as they are asked for, the last few kept.
// The memory a report's records held goes back to the system when its
// layout is dropped. The C library keeps what is freed for the next
// allocations, but a year's records leave it in pieces among what stays
// held, so the next report of the year grew the program past it (at twice
// the year, the current stock after the bills' profit 152 MB, 106 with the
// memory given back).
struct FreedMemoryGivenBack {
    FreedMemoryGivenBack() = default;
    FreedMemoryGivenBack(const FreedMemoryGivenBack&) = delete;
    FreedMemoryGivenBack& operator=(const FreedMemoryGivenBack&) = delete;
    ~FreedMemoryGivenBack()
    {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
};

class PagesOnDemand : public PageMaker {
public:
    explicit PagesOnDemand(LayoutInput in) : in_(std::move(in)), layouter_(in_) {}

    void measure(Document& d) { layouter_.measure(d); }
    std::vector<Page> make_all() { return layouter_.make_all(); }

    int count() const override { return layouter_.page_count(); }

    const Page& page(int index) override
    {
        for (auto& [number, p] : kept_)
            if (number == index)
                return p;
        Page made;
        try {
            made = layouter_.make_page(index);
        } catch (const FormulaError& e) {
            if (failure_.isEmpty())
                failure_ = e.message();
        }
        if (kept_.size() >= 8)
            kept_.pop_front();
        kept_.emplace_back(index, std::move(made));
        return kept_.back().second;
    }

    QString failure() const override { return failure_; }

    QString tree_label(size_t index, int level) override { return layouter_.tree_label(index, level); }
    void tree_labelled() override { layouter_.forget_tree_rows(); }

private:
    FreedMemoryGivenBack given_back_;  // first, so that it is destroyed last
    LayoutInput in_;
    Layouter layouter_;
    std::deque<std::pair<int, Page>> kept_;
    QString failure_;
};

}  // namespace

Document lay_out(LayoutInput in)
{
    if (!in.tmpl)
        throw FormulaError("NO TEMPLATE");
    auto pages = std::make_shared<PagesOnDemand>(std::move(in));
    Document d;
    pages->measure(d);
    d.pages = pages->make_all();
    // The document outlives its layout: its tree is labelled now.
    d.maker = pages;
    d.group_tree();
    d.maker.reset();
    return d;
}

std::shared_ptr<Document> lay_out_on_demand(LayoutInput in)
{
    if (!in.tmpl)
        throw FormulaError("NO TEMPLATE");
    auto pages = std::make_shared<PagesOnDemand>(std::move(in));
    auto d = std::make_shared<Document>();
    pages->measure(*d);
    d->maker = pages;
    return d;
}

}  // namespace tarvo::report
