#include "layout.h"

#include "barcode.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QImage>
#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>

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
// once per run of the program, not once per text.
const QFontMetricsF& font_metrics(const FontSpec& f)
{
    static std::map<std::tuple<QString, double, bool, bool, bool>, QFontMetricsF> made;
    const auto key = std::make_tuple(f.family, f.size, f.bold, f.italic, f.underline);
    auto it = made.find(key);
    if (it == made.end())
        it = made.emplace(key, QFontMetricsF(make_font(f), &reference_device())).first;
    return it->second;
}

}  // namespace

double text_width_mm(const FontSpec& f, const QString& text)
{
    const QFontMetricsF& fm = font_metrics(f);
    return fm.horizontalAdvance(text) / px_per_mm;
}

double line_height_mm(const FontSpec& f)
{
    const QFontMetricsF& fm = font_metrics(f);
    return fm.height() / px_per_mm;
}

QString Document::plain_text() const
{
    QStringList out;
    for (const Page& p : pages)
        for (const DrawOp& op : p.ops)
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

class Layouter : public EvalContext {
public:
    explicit Layouter(LayoutInput& in) : in_(in), t_(*in.tmpl), rows_(in.data.rows)
    {
        page_ = in.page_mm.isEmpty() ? QSizeF(t_.page_width, t_.page_height) : in.page_mm;
        levels_ = int(t_.groups.size());
    }

    Document run()
    {
        sort_rows();
        find_groups();
        if (in_.group_selection)
            apply_group_selection();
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
        Document d = pass();
        if (uses_total) {
            total_pages_ = int(d.pages.size());
            d = pass();
        }
        return d;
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
        return rows_[size_t(cur_)][size_t(slot->second)];
    }

    NodePtr formula(const QString& name) override
    {
        const auto it = in_.formulas.find(name);
        return it == in_.formulas.end() ? nullptr : it->second;
    }

    Value special(const QString& name) override
    {
        if (name == "pagenumber")
            return Value::of_int(std::int64_t(doc_.pages.size()));
        if (name == "totalpagecount")
            return Value::of_int(total_pages_ > 0 ? total_pages_ : std::int64_t(doc_.pages.size()));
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
        const Rollup& rollup = in_.data.rollup;
        const auto pre = rollup.active() ? rollup.columns.find({fn, arg.get()}) : rollup.columns.end();
        if (pre != rollup.columns.end()) {
            for (int r = b; r < e; ++r) values.push_back(rows_[size_t(r)][size_t(pre->second)]);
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
            for (int r = b; r < e; ++r) {
                cur_ = r;
                values.push_back(evaluate(arg, *this));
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

    Value eval_at(const NodePtr& n, int row)
    {
        const int saved = cur_;
        cur_ = row;
        const Value v = evaluate(n, *this);
        cur_ = saved;
        return v;
    }

    std::unordered_map<const Node*, int> field_slots_;

    void sort_rows()
    {
        const int n = int(rows_.size());
        if (n < 2 || (t_.groups.empty() && t_.sort.empty()))
            return;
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
        std::vector<std::vector<Value>> keys(static_cast<size_t>(n));
        std::vector<bool> desc;
        for (const Group& g : t_.groups) {
            (void)g;
            desc.push_back(false);
        }
        for (const SortKey* s : sort_keys) desc.push_back(s->descending);
        for (int r = 0; r < n; ++r) {
            for (const Group& g : t_.groups) keys[size_t(r)].push_back(eval_at(g.key, r));
            for (const SortKey* s : sort_keys) keys[size_t(r)].push_back(eval_at(s->key, r));
        }
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& ka = keys[size_t(a)];
            const auto& kb = keys[size_t(b)];
            for (size_t i = 0; i < ka.size(); ++i) {
                const int c = Value::compare(ka[i], kb[i]);
                if (c != 0)
                    return desc[i] ? c > 0 : c < 0;
            }
            return false;
        });
        std::vector<std::vector<Value>> sorted;
        sorted.reserve(size_t(n));
        for (int i : order) sorted.push_back(std::move(rows_[size_t(i)]));
        rows_ = std::move(sorted);
    }

    void find_groups()
    {
        inst_.assign(size_t(levels_), {});
        inst_of_row_.assign(size_t(levels_), std::vector<int>(rows_.size(), 0));
        std::vector<Value> prev;
        for (int r = 0; r < int(rows_.size()); ++r) {
            std::vector<Value> keys;
            for (const Group& g : t_.groups) keys.push_back(eval_at(g.key, r));
            int changed = r == 0 ? 0 : levels_;
            for (int k = 0; r > 0 && k < levels_; ++k) {
                if (!keys[size_t(k)].same_as(prev[size_t(k)])) {
                    changed = k;
                    break;
                }
            }
            for (int k = 0; k < levels_; ++k) {
                if (k >= changed)
                    inst_[size_t(k)].push_back({r, r + 1});
                else
                    inst_[size_t(k)].back().end = r + 1;
                inst_of_row_[size_t(k)][size_t(r)] = int(inst_[size_t(k)].size()) - 1;
            }
            prev = std::move(keys);
        }
        cache_.clear();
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
        std::vector<std::vector<Value>> kept;
        for (size_t r = 0; r < rows_.size(); ++r)
            if (keep[r])
                kept.push_back(std::move(rows_[r]));
        rows_ = std::move(kept);
        find_groups();
    }

    // ---- Bands ----

    double item_height(const Item& it) const { return it.h > 0 ? it.h : line_height_mm(it.font); }

    double static_height(const Band& b) const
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
        band_level_ = (b.kind == Band::Kind::group_header || b.kind == Band::Kind::group_footer)
                          ? t_.group_index(b.group)
                          : -1;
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
                        QString s;
                        if (it.kind == Item::Kind::text) {
                            s = it.text;
                        } else {
                            const Value v = evaluate(it.expr, *this);
                            if (!(it.suppress_zero && v.is_numeric() && v.as_number().is_zero()))
                                s = v.formatted(it.format);
                        }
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
                            op.font = fitting_font(it.font, s, it.w);
                            op.text = cut_to_width(op.font, s, it.w);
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
            doc_.pages.back().ops.push_back(std::move(op));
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
        auto [ops, h] = render(b);
        if (across_column_ == 0 && y_ + h > body_bottom() + 1e-6 && page_body_) {
            page_break();
            set_scope(b);
            std::tie(ops, h) = render(b);
        }
        const double width = (page_.width() - t_.margin_left - t_.margin_right) / b.columns;
        for (DrawOp& op : ops) {
            op.rect.translate(across_column_ * width, y_);
            doc_.pages.back().ops.push_back(std::move(op));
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
        auto [ops, h] = render(b);
        if (y_ + h > body_bottom() + 1e-6 && page_body_) {
            page_break();
            set_scope(b);
            std::tie(ops, h) = render(b);  // page numbers may have changed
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
            auto [ops, h] = render(b);
            place(std::move(ops), h);
        }
    }

    void start_page()
    {
        doc_.pages.emplace_back();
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

    Document pass()
    {
        doc_ = Document();
        doc_.page_mm = page_;
        doc_.title = t_.title;
        doc_.template_path = t_.path;
        doc_.records = int(rows_.size());
        if (in_.data.rollup.active()) {
            std::int64_t records = 0;
            for (const auto& row : rows_) records += row[size_t(in_.data.rollup.records_column)].as_int();
            doc_.records = int(records);
        }
        cache_.clear();
        footer_height_ = 0;
        for (const Band& b : t_.bands)
            if (b.kind == Band::Kind::page_footer)
                footer_height_ += static_height(b);

        const int n = int(rows_.size());
        cur_ = n > 0 ? 0 : -1;
        doc_.pages.emplace_back();
        y_ = t_.margin_top;
        page_first_ = page_last_ = -1;
        page_body_ = false;
        emit_all(Band::Kind::report_header);
        emit_page_bands(Band::Kind::page_header);
        page_body_ = false;

        for (int r = 0; r < n; ++r) {
            if (in_.progress && r % 512 == 0 && !in_.progress(r, n))
                throw ReportCancelled{};
            cur_ = r;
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
                doc_.tree.push_back({k, eval_at(g.key, r).formatted(QString()), int(doc_.pages.size()) - 1});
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
        emit_all(Band::Kind::report_footer);
        finish_page();
        return std::move(doc_);
    }

    LayoutInput& in_;
    const Template& t_;
    std::vector<std::vector<Value>>& rows_;
    QSizeF page_;
    int levels_ = 0;
    std::vector<std::vector<Instance>> inst_;
    std::vector<std::vector<int>> inst_of_row_;
    int cur_ = -1;
    Band::Kind band_kind_ = Band::Kind::detail;
    int across_column_ = 0;  // the next column of a row of records laid across
    double across_height_ = 0;
    int band_level_ = -1;
    Document doc_;
    double y_ = 0;
    double footer_height_ = 0;
    int page_first_ = -1, page_last_ = -1;
    bool page_body_ = false;
    bool break_pending_ = false;
    int total_pages_ = 0;
    std::map<std::tuple<const Node*, QString, int, int>, Value> cache_;
};

}  // namespace

Document lay_out(LayoutInput in)
{
    if (!in.tmpl)
        throw FormulaError("NO TEMPLATE");
    return Layouter(in).run();
}

}  // namespace tarvo::report
