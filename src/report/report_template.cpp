/*
 * Builds a Template from its text in one pass: the first word of a line chooses how the rest is
 * split into settings, checked and added to the Template under construction. The order of lines
 * matters, because an item joins the band opened last and copies the report font as it stands at
 * that moment, and joins need the from line before them. Links from bands to groups are checked
 * after the last line, so a band may stand above its group. The first fault throws TemplateError,
 * and no half-built Template is handed out.
 */
#include "report_template.h"

#include "core/db.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tarvo::report {

// The message is held twice, as UTF-8 for what() and as a QString for message(), so it can be
// shown without converting it back.
TemplateError::TemplateError(const QString& message, int line)
    : std::runtime_error(message.toStdString()), message_(message), line_(line)
{
}

// The comparison is exact and the parser stores aliases in lower case, so pass a lower-case alias.
// The pointer goes into `tables` and is no longer valid once that vector grows or the Template is
// destroyed.
const SourceTable* Template::table_named(const QString& alias) const
{
    for (const SourceTable& t : tables)
        if (t.alias == alias)
            return &t;
    return nullptr;
}

// The index follows the order of the group lines. Names are stored in lower case and compared
// exactly.
int Template::group_index(const QString& name) const
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == name)
            return int(i);
    return -1;
}

namespace {

// One line of a template after its keyword: `name=value` attributes and
// flag words, then the rest (an expression or a text).
struct LineParts {
    std::map<QString, QString> attrs;
    QStringList flags;
    QString rest;
};

QString unquote(const QString& v)
{
    // Quotes are removed only as a pair around the whole value, and doubled quotes inside become
    // single ones: "a ""b""" gives a "b". The size test keeps a lone quote character from counting
    // as both ends.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        QString s = v.mid(1, v.size() - 2);
        s.replace("\"\"", "\"");
        return s;
    }
    return v;
}

// Takes settings and flag words off the front until a word is neither, and leaves everything from
// there on as the rest. `x=10 bold {a.b}` gives x, the flag bold and the rest `{a.b}`; in `x=10
// {a.b} bold` the last word stays part of the expression. When a setting is repeated, the last
// value wins.
LineParts split_attributes(const QString& text, const QStringList& flag_words)
{
    // The quoted form is tried first so that a value with spaces stays whole, and a doubled quote
    // does not end it. An unquoted value runs to the next space and may be empty.
    static const QRegularExpression attr(R"(^([A-Za-z_]+)=("(?:[^"]|"")*"|\S*)(\s+|$))");
    LineParts p;
    QString s = text.trimmed();
    for (;;) {
        const QRegularExpressionMatch m = attr.match(s);
        if (m.hasMatch()) {
            p.attrs[m.captured(1).toLower()] = unquote(m.captured(2));
            s = s.mid(m.capturedLength()).trimmed();
            continue;
        }
        const int sp = s.indexOf(QRegularExpression(R"(\s)"));
        const QString word = sp < 0 ? s : s.left(sp);
        if (!word.isEmpty() && flag_words.contains(word.toLower())) {
            p.flags << word.toLower();
            s = sp < 0 ? QString() : s.mid(sp).trimmed();
            continue;
        }
        break;
    }
    p.rest = s;
    return p;
}

class TemplateParser {
public:
    TemplateParser(const QString& text, const QString& path) : text_(text) { t_.path = path; }

    Template parse()
    {
        // These three exist in every Template, even if the text never mentions them; a formula
        // line of the same name replaces the empty default.
        t_.formulas["co_name"] = empty_text();
        t_.formulas["hd1"] = empty_text();
        t_.formulas["hd2"] = empty_text();
        const QStringList lines = text_.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            // Counted from 1 and kept in a member, so that fail() can name the line from any depth
            // of the parsing.
            line_ = i + 1;
            QString l = lines[i];
            if (l.endsWith('\r'))
                l.chop(1);
            const QString trimmed = l.trimmed();
            // A # starts a comment only as the first character of a line; further on it belongs to
            // the text or expression.
            if (trimmed.isEmpty() || trimmed.startsWith('#'))
                continue;
            const int sp = trimmed.indexOf(QRegularExpression(R"(\s)"));
            const QString keyword = (sp < 0 ? trimmed : trimmed.left(sp)).toLower();
            const QString rest = sp < 0 ? QString() : trimmed.mid(sp).trimmed();
            dispatch(keyword, rest);
        }
        // From here a fault belongs to the whole template, and 0 stands for no particular line.
        line_ = 0;
        if (t_.tables.empty())
            fail("THE TEMPLATE NAMES NO TABLE (from ...)");
        for (const Band& b : t_.bands) {
            if ((b.kind == Band::Kind::group_header || b.kind == Band::Kind::group_footer) &&
                t_.group_index(b.group) < 0) {
                // The line is set back to that of the band, since the loop over the text has long
                // passed it.
                line_ = b.line_no;
                fail("UNKNOWN GROUP " + b.group);
            }
        }
        // The result is moved out, so a parser object serves for a single parse() call.
        return std::move(t_);
    }

private:
    [[noreturn]] void fail(const QString& message) const { throw TemplateError(message, line_); }

    // A literal node rather than a null pointer, so a formula without a body still has something
    // to evaluate.
    static NodePtr empty_text()
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::literal;
        n->literal = Value::of_text(QString());
        return n;
    }

    NodePtr expression(const QString& text, bool required = true)
    {
        try {
            NodePtr n = parse_formula(text);
            if (!n && required)
                fail("AN EXPRESSION IS MISSING");
            return n;
        } catch (const FormulaError& e) {
            // The position counts within the expression, not the template line, and is shown from
            // 1: position 0 reads "(AT 1)". A negative position means the place is unknown and is
            // left out. The TemplateError thrown in the try block is not caught here and keeps its
            // own message.
            fail(e.message() + (e.position() >= 0 ? QString(" (AT %1)").arg(e.position() + 1) : QString()));
        }
    }

    double number(const std::map<QString, QString>& attrs, const QString& key, double fallback)
    {
        const auto it = attrs.find(key);
        if (it == attrs.end())
            return fallback;
        bool ok = false;
        const double v = it->second.toDouble(&ok);
        // A missing setting takes the fallback, but one that is present must be a number of 0 or
        // more; an empty value such as `w=` is refused too.
        if (!ok || v < 0)
            fail("INVALID " + key + " " + it->second);
        return v;
    }

    FontSpec font_of(const LineParts& p, const FontSpec& base)
    {
        // Starts from the base and changes only what the line names: under a report font of 10
        // points bold, an item with `size=8` is 8 points and still bold.
        FontSpec f = base;
        if (p.attrs.count("font"))
            f.family = p.attrs.at("font");
        f.size = number(p.attrs, "size", f.size);
        if (f.size <= 0)
            fail("INVALID size");
        if (p.flags.contains("bold"))
            f.bold = true;
        if (p.flags.contains("italic"))
            f.italic = true;
        if (p.flags.contains("underline"))
            f.underline = true;
        // Tested last, so it clears styles inherited from the base as well as those on the same
        // line; `bold regular` comes out plain.
        if (p.flags.contains("regular"))
            f.bold = f.italic = f.underline = false;
        return f;
    }

    // Catches misspelt settings, which would otherwise be ignored silently. Misspelt flag words
    // need no check here, because split_attributes leaves them in the rest.
    void check_known(const LineParts& p, const QStringList& known)
    {
        for (const auto& [k, v] : p.attrs)
            if (!known.contains(k))
                fail("UNKNOWN SETTING " + k);
    }

    void table_line(const QString& rest, bool is_from, bool left)
    {
        // "<table> [as <alias>] [on <expression>]"
        static const QRegularExpression re(
            R"(^([A-Za-z_][A-Za-z0-9_]*)(?:\s+as\s+([A-Za-z_][A-Za-z0-9_]*))?(?:\s+on\s+(.*))?$)",
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(rest);
        if (!m.hasMatch())
            fail("EXPECTED A TABLE NAME");
        SourceTable s;
        s.table = m.captured(1).toLower();
        s.alias = m.captured(2).isEmpty() ? s.table : m.captured(2).toLower();
        s.left = left;
        s.line_no = line_;
        if (!is_safe_identifier(s.table) || !is_safe_identifier(s.alias))
            fail("INVALID TABLE NAME " + m.captured(1));
        // One table may be read twice if the second has another alias. Without `as`, the alias is
        // the table name, so naming the same table again that way is refused.
        if (t_.table_named(s.alias))
            fail("THE TABLE " + s.alias + " IS NAMED TWICE");
        if (!m.captured(3).isEmpty())
            s.on = expression(m.captured(3));
        if (is_from) {
            if (!t_.tables.empty())
                fail("ONLY ONE from LINE IS ALLOWED");
            if (s.on)
                fail("from TAKES NO CONDITION");
        } else if (t_.tables.empty()) {
            fail("from MUST COME BEFORE join");
        } else if (!left && !s.on) {
            fail("join NEEDS on AND A CONDITION (or use left for a one-row table)");
        }
        t_.tables.push_back(s);
    }

    Band::Kind band_kind(const QString& word)
    {
        static const std::map<QString, Band::Kind> kinds = {
            {"report_header", Band::Kind::report_header}, {"page_header", Band::Kind::page_header},
            {"group_header", Band::Kind::group_header},   {"detail", Band::Kind::detail},
            {"group_footer", Band::Kind::group_footer},   {"page_footer", Band::Kind::page_footer},
            {"report_footer", Band::Kind::report_footer},
        };
        const auto it = kinds.find(word.toLower());
        if (it == kinds.end())
            fail("UNKNOWN BAND " + word);
        return it->second;
    }

    void item_line(const QString& keyword, const QString& rest)
    {
        if (t_.bands.empty())
            fail(keyword + " OUTSIDE A BAND");
        // The reference stays valid because nothing in this method adds to `bands`.
        Band& band = t_.bands.back();
        static const QStringList flags = {"bold", "italic", "underline", "regular", "grow", "suppress_zero"};
        const LineParts p = split_attributes(rest, flags);
        check_known(p, {"x", "y", "w", "h", "align", "font", "size", "fmt", "suppress", "pen"});
        Item it;
        it.line_no = line_;
        it.x = number(p.attrs, "x", 0);
        it.y = number(p.attrs, "y", 0);
        it.w = number(p.attrs, "w", 0);
        it.h = number(p.attrs, "h", 0);
        it.pen = number(p.attrs, "pen", it.pen);
        it.font = font_of(p, t_.font);
        it.grow = p.flags.contains("grow");
        it.suppress_zero = p.flags.contains("suppress_zero");
        if (p.attrs.count("fmt"))
            it.format = p.attrs.at("fmt");
        if (p.attrs.count("suppress"))
            it.suppress = expression(p.attrs.at("suppress"));
        if (p.attrs.count("align")) {
            const QString a = p.attrs.at("align").toLower();
            if (a == "left")
                it.align = Align::left;
            else if (a == "center" || a == "centre")
                it.align = Align::center;
            else if (a == "right")
                it.align = Align::right;
            else
                fail("INVALID align " + a);
        }
        if (keyword == "text") {
            it.kind = Item::Kind::text;
            // Quotes protect leading and trailing spaces of the text. A field's expression is
            // passed on with its quotes, since they belong to the formula language.
            it.text = unquote(p.rest);
        } else if (keyword == "field") {
            it.kind = Item::Kind::field;
            it.expr = expression(p.rest);
        } else if (keyword == "barcode") {
            it.kind = Item::Kind::barcode;
            it.expr = expression(p.rest);
            if (it.w <= 0 || it.h <= 0)
                fail("A barcode NEEDS w AND h");
        } else {
            it.kind = keyword == "line" ? Item::Kind::line : Item::Kind::box;
            if (!p.rest.isEmpty())
                fail("UNEXPECTED " + p.rest);
            // The two tests are equal when both sizes are given or neither is: `w=50` passes,
            // while `w=50 h=10` and a line without sizes are refused.
            if (it.kind == Item::Kind::line && (it.w > 0) == (it.h > 0))
                fail("A line NEEDS EITHER w OR h");
            if (it.kind == Item::Kind::box && (it.w <= 0 || it.h <= 0))
                fail("A box NEEDS w AND h");
        }
        if ((it.kind == Item::Kind::text || it.kind == Item::Kind::field) && it.w <= 0)
            fail("A " + keyword + " NEEDS ITS WIDTH w");
        band.items.push_back(std::move(it));
    }

    void dispatch(const QString& keyword, const QString& rest)
    {
        if (keyword == "report") {
            const LineParts p = split_attributes(rest, {"bold", "italic", "underline"});
            check_known(p, {"page", "margins", "font", "size", "title"});
            if (!p.rest.isEmpty())
                fail("UNEXPECTED " + p.rest);
            if (p.attrs.count("page")) {
                const QString v = p.attrs.at("page").toLower();
                if (v == "a4") {
                    t_.page_width = 210;
                    t_.page_height = 297;
                } else {
                    // "216x305" gives the width 216 and the height 305. With any other number of
                    // parts both flags stay false, so the check below refuses it.
                    const QStringList wh = v.split('x');
                    bool ok1 = false, ok2 = false;
                    if (wh.size() == 2) {
                        t_.page_width = wh[0].toDouble(&ok1);
                        t_.page_height = wh[1].toDouble(&ok2);
                    }
                    if (!ok1 || !ok2 || t_.page_width <= 0 || t_.page_height <= 0)
                        fail("INVALID page " + v + " (WIDTHxHEIGHT IN MILLIMETRES)");
                }
            }
            if (p.attrs.count("margins")) {
                const QStringList m = p.attrs.at("margins").split(',');
                if (m.size() != 4)
                    fail("margins NEEDS LEFT,TOP,RIGHT,BOTTOM");
                double v[4];
                for (int i = 0; i < 4; ++i) {
                    bool ok = false;
                    // Each part is trimmed, so a quoted "10, 10, 5, 5" works; unquoted, the value
                    // would end at the first space.
                    v[i] = m[i].trimmed().toDouble(&ok);
                    if (!ok || v[i] < 0)
                        fail("INVALID margins");
                }
                t_.margin_left = v[0];
                t_.margin_top = v[1];
                t_.margin_right = v[2];
                t_.margin_bottom = v[3];
            }
            if (p.attrs.count("title"))
                t_.title = p.attrs.at("title");
            t_.font = font_of(p, t_.font);
        } else if (keyword == "from") {
            table_line(rest, true, false);
        } else if (keyword == "join") {
            table_line(rest, false, false);
        } else if (keyword == "left") {
            table_line(rest, false, true);
        } else if (keyword == "where") {
            t_.where.push_back(expression(rest));
        } else if (keyword == "sort") {
            // The direction stands before the key, as in `sort desc {a.b}`; ascending is the
            // default, so only desc is looked up.
            const LineParts p = split_attributes(rest, {"asc", "desc"});
            check_known(p, {});
            t_.sort.push_back({expression(p.rest), p.flags.contains("desc")});
        } else if (keyword == "group") {
            const LineParts p = split_attributes(rest, {"newpage"});
            check_known(p, {"name"});
            Group g;
            g.line_no = line_;
            // An unnamed group is called by its position, the third one "3", and its bands use
            // that as name=. A first group named "2" therefore clashes with an unnamed second one.
            g.name =
                p.attrs.count("name") ? p.attrs.at("name").toLower() : QString::number(t_.groups.size() + 1);
            if (t_.group_index(g.name) >= 0)
                fail("THE GROUP " + g.name + " IS NAMED TWICE");
            g.new_page = p.flags.contains("newpage");
            g.key = expression(p.rest);
            t_.groups.push_back(g);
        } else if (keyword == "formula") {
            // The name can't contain an equals sign, so the first one separates and later ones
            // stay in the expression. A repeated name replaces the earlier formula.
            static const QRegularExpression re(R"(^([A-Za-z_][A-Za-z0-9_]*)\s*=(.*)$)");
            const QRegularExpressionMatch m = re.match(rest);
            if (!m.hasMatch())
                fail("EXPECTED formula NAME = EXPRESSION");
            const QString body = m.captured(2).trimmed();
            t_.formulas[m.captured(1).toLower()] = body.isEmpty() ? empty_text() : expression(body);
        } else if (keyword == "band") {
            // "band <kind> settings"; the kind may also stand among or after the settings.
            static const QStringList band_flags = {"newpage_before", "newpage_after"};
            LineParts p;
            QString kind;
            QString s = rest;
            // Each round takes settings up to the first other word, which becomes the kind. For
            // `height=5 detail newpage_after` the first round finds the height and the kind, the
            // second the flag, and the empty rest ends the loop. A second such word is an error.
            for (;;) {
                const LineParts part = split_attributes(s, band_flags);
                for (const auto& [k, v] : part.attrs) p.attrs[k] = v;
                p.flags << part.flags;
                if (part.rest.isEmpty())
                    break;
                const int sp = part.rest.indexOf(QRegularExpression(R"(\s)"));
                if (!kind.isEmpty())
                    fail("EXPECTED band KIND SETTINGS, e.g. band detail height=5");
                kind = sp < 0 ? part.rest : part.rest.left(sp);
                s = sp < 0 ? QString() : part.rest.mid(sp);
            }
            check_known(p, {"height", "name", "suppress", "columns"});
            if (kind.isEmpty())
                fail("EXPECTED band KIND SETTINGS, e.g. band detail height=5");
            Band b;
            b.line_no = line_;
            b.kind = band_kind(kind);
            b.height = number(p.attrs, "height", 0);
            // Fractions are cut off: 2.7 becomes 2, and 0.5 becomes 0, which the next check
            // refuses.
            b.columns = int(number(p.attrs, "columns", 1));
            if (b.columns < 1 || (b.columns > 1 && b.kind != Band::Kind::detail))
                fail("columns= IS FOR A detail BAND, 1 OR MORE");
            if (p.attrs.count("suppress"))
                b.suppress = expression(p.attrs.at("suppress"));
            b.new_page_before = p.flags.contains("newpage_before");
            b.new_page_after = p.flags.contains("newpage_after");
            if (b.kind == Band::Kind::group_header || b.kind == Band::Kind::group_footer) {
                if (!p.attrs.count("name"))
                    fail("A GROUP BAND NEEDS name= OF ITS GROUP");
                // Lower case to match the stored group names; whether the group exists is settled
                // at the end of parse().
                b.group = p.attrs.at("name").toLower();
            }
            t_.bands.push_back(std::move(b));
        } else if (keyword == "text" || keyword == "field" || keyword == "line" || keyword == "box" ||
                   keyword == "barcode") {
            item_line(keyword, rest);
        } else {
            fail("UNKNOWN KEYWORD " + keyword);
        }
    }

    QString text_;
    Template t_;
    int line_ = 0;
};

}  // namespace

Template parse_template(const QString& text, const QString& path)
{
    return TemplateParser(text, path).parse();
}

Template load_template(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError("THE TEMPLATE CAN NOT BE READ", 0);
    // The decoder drops a leading byte-order mark, which would otherwise stick to the first
    // keyword and make it unknown.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(f.readAll());
    return parse_template(text, path);
}

}  // namespace tarvo::report
