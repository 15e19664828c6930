#include "formula.h"

#include "core/db.h"
#include "core/vat_classes.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>

namespace tarvo::report {

// Function names are matched against Latin-1 literals, which compare their
// lengths first: a formula is evaluated for every field of every record.
using namespace Qt::Literals::StringLiterals;

FormulaError::FormulaError(const QString& message, int position)
    : std::runtime_error(message.toStdString()), message_(message), position_(position)
{
}

namespace {

// ---- Tokens ----

struct Token {
    enum class Kind { end, number, text, field, formula, ident, op };
    Kind kind = Kind::end;
    QString text;    // identifier (as written), operator, text value, formula name
    QString table;   // field
    QString column;  // field
    Value number;
    int pos = 0;
};

bool is_ident_start(QChar c)
{
    return c.isLetter() || c == '_';
}
bool is_ident_char(QChar c)
{
    return c.isLetterOrNumber() || c == '_';
}

bool is_plain_identifier(const QString& s)
{
    if (s.isEmpty() || !is_ident_start(s[0]))
        return false;
    for (QChar c : s)
        if (!is_ident_char(c) || c.unicode() > 127)
            return false;
    return true;
}

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c.isDigit() || (c == '.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            bool decimal = false;
            if (j < n && s[j] == '.') {
                decimal = true;
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            const QString lit = s.mid(i, j - i);
            t.kind = Token::Kind::number;
            if (decimal) {
                const auto m = Money::parse(lit);
                if (!m)
                    throw FormulaError("INVALID NUMBER " + lit, i);
                t.number = Value::of_number(*m);
            } else {
                bool ok = false;
                const qlonglong v = lit.toLongLong(&ok);
                if (!ok)
                    throw FormulaError("INVALID NUMBER " + lit, i);
                t.number = Value::of_int(v);
            }
            i = j;
        } else if (c == '\'' || c == '"') {
            // A quote inside a text is written twice.
            QString v;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        v += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                v += s[j++];
            }
            if (!closed)
                throw FormulaError("TEXT NOT CLOSED", i);
            t.kind = Token::Kind::text;
            t.text = v;
            i = j;
        } else if (c == '{') {
            const int close = s.indexOf('}', i);
            if (close < 0)
                throw FormulaError("FIELD NOT CLOSED", i);
            const QString inner = s.mid(i + 1, close - i - 1).trimmed();
            if (inner.startsWith('@')) {
                const QString name = inner.mid(1).trimmed().toLower();
                if (!is_plain_identifier(name))
                    throw FormulaError("INVALID FORMULA NAME {" + inner + "}", i);
                t.kind = Token::Kind::formula;
                t.text = name;
            } else {
                const QStringList parts = inner.split('.');
                if (parts.size() != 2 || !is_plain_identifier(parts[0].trimmed()) ||
                    !is_plain_identifier(parts[1].trimmed()))
                    throw FormulaError("INVALID FIELD {" + inner + "}", i);
                t.kind = Token::Kind::field;
                t.table = parts[0].trimmed().toLower();
                t.column = parts[1].trimmed().toLower();
            }
            i = close + 1;
        } else if (is_ident_start(c)) {
            int j = i;
            while (j < n && is_ident_char(s[j])) ++j;
            t.kind = Token::Kind::ident;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            static const QStringList two = {"<>", "<=", ">="};
            const QString pair = s.mid(i, 2);
            t.kind = Token::Kind::op;
            if (two.contains(pair)) {
                t.text = pair;
                i += 2;
            } else if (QString("=<>+-*/&(),").contains(c)) {
                t.text = c;
                ++i;
            } else {
                throw FormulaError(QString("UNEXPECTED CHARACTER ") + c, i);
            }
        }
        out.push_back(t);
    }
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// ---- Functions ----

struct FunctionSpec {
    int min_args;
    int max_args;
};

const QHash<QString, FunctionSpec>& functions()
{
    static const QHash<QString, FunctionSpec> f = {
        {"date", {3, 3}},
        {"datediff", {3, 3}},
        {"year", {1, 1}},
        {"month", {1, 1}},
        {"day", {1, 1}},
        {"currentdate", {0, 0}},
        {"totext", {1, 2}},
        {"tonumber", {1, 1}},
        {"uppercase", {1, 1}},
        {"lowercase", {1, 1}},
        {"trim", {1, 1}},
        {"left", {2, 2}},
        {"right", {2, 2}},
        {"mid", {2, 3}},
        {"length", {1, 1}},
        {"replicatestring", {2, 2}},
        {"iif", {3, 3}},
        {"isnull", {1, 1}},
        {"round", {1, 2}},
        {"truncate", {1, 2}},
        {"abs", {1, 1}},
        {"sum", {1, 2}},
        {"count", {1, 2}},
        {"average", {1, 2}},
        {"maximum", {1, 2}},
        {"minimum", {1, 2}},
        {"distinctcount", {1, 2}},
        {"runningsum", {1, 2}},
        {"pagesum", {1, 1}},
        {"pagenumber", {0, 0}},
        {"totalpagecount", {0, 0}},
        {"recordnumber", {0, 0}},
        {"vatrate", {2, 2}},
    };
    return f;
}

// ---- Parser ----

class Parser {
public:
    explicit Parser(const QString& text) : toks_(tokenize(text)) {}

    NodePtr parse()
    {
        if (peek().kind == Token::Kind::end)
            return nullptr;
        NodePtr n = parse_expr();
        if (peek().kind != Token::Kind::end)
            throw FormulaError("UNEXPECTED " + describe(peek()), peek().pos);
        return n;
    }

private:
    const Token& peek() const { return toks_[pos_]; }
    Token take() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }

    static QString describe(const Token& t)
    {
        switch (t.kind) {
            case Token::Kind::end:
                return "END OF FORMULA";
            case Token::Kind::field:
                return "{" + t.table + "." + t.column + "}";
            case Token::Kind::formula:
                return "{@" + t.text + "}";
            case Token::Kind::number:
                return t.number.as_text();
            case Token::Kind::text:
                return "TEXT";
            default:
                return t.text;
        }
    }

    bool is_word(const Token& t, const char* w) const
    {
        return t.kind == Token::Kind::ident && t.text.compare(w, Qt::CaseInsensitive) == 0;
    }
    bool is_op(const Token& t, const char* o) const { return t.kind == Token::Kind::op && t.text == o; }

    void expect_op(const char* o)
    {
        if (!is_op(peek(), o))
            throw FormulaError(QString("EXPECTED ") + o + " BEFORE " + describe(peek()), peek().pos);
        take();
    }

    static NodePtr binary(const QString& op, NodePtr a, NodePtr b, int pos)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::binary;
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        n->pos = pos;
        return n;
    }

    // "if c then a else b", as IIf(c, a, b); without "else" the empty text.
    NodePtr parse_expr()
    {
        if (!is_word(peek(), "if"))
            return parse_or();
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::call;
        n->name = "iif";
        n->pos = take().pos;
        n->args.push_back(parse_or());
        if (!is_word(peek(), "then"))
            throw FormulaError("EXPECTED then BEFORE " + describe(peek()), peek().pos);
        take();
        n->args.push_back(parse_expr());
        if (is_word(peek(), "else")) {
            take();
            n->args.push_back(parse_expr());
        } else {
            auto empty = std::make_shared<Node>();
            empty->kind = Node::Kind::literal;
            empty->literal = Value::of_text(QString());
            n->args.push_back(empty);
        }
        return n;
    }

    NodePtr parse_or()
    {
        NodePtr a = parse_and();
        while (is_word(peek(), "or")) {
            const int p = take().pos;
            a = binary("or", a, parse_and(), p);
        }
        return a;
    }

    NodePtr parse_and()
    {
        NodePtr a = parse_not();
        while (is_word(peek(), "and")) {
            const int p = take().pos;
            a = binary("and", a, parse_not(), p);
        }
        return a;
    }

    NodePtr parse_not()
    {
        if (is_word(peek(), "not")) {
            auto n = std::make_shared<Node>();
            n->pos = take().pos;
            n->kind = Node::Kind::unary;
            n->op = "not";
            n->args = {parse_not()};
            return n;
        }
        return parse_comparison();
    }

    NodePtr parse_comparison()
    {
        NodePtr a = parse_additive();
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (peek().kind == Token::Kind::op && ops.contains(peek().text)) {
            const Token t = take();
            a = binary(t.text, a, parse_additive(), t.pos);
            if (peek().kind == Token::Kind::op && ops.contains(peek().text))
                throw FormulaError("COMPARISONS CAN NOT BE CHAINED", peek().pos);
        }
        return a;
    }

    NodePtr parse_additive()
    {
        NodePtr a = parse_multiplicative();
        while (is_op(peek(), "+") || is_op(peek(), "-") || is_op(peek(), "&")) {
            const Token t = take();
            a = binary(t.text, a, parse_multiplicative(), t.pos);
        }
        return a;
    }

    NodePtr parse_multiplicative()
    {
        NodePtr a = parse_unary();
        while (is_op(peek(), "*") || is_op(peek(), "/")) {
            const Token t = take();
            a = binary(t.text, a, parse_unary(), t.pos);
        }
        return a;
    }

    NodePtr parse_unary()
    {
        if (is_op(peek(), "-")) {
            auto n = std::make_shared<Node>();
            n->pos = take().pos;
            n->kind = Node::Kind::unary;
            n->op = "neg";
            n->args = {parse_unary()};
            return n;
        }
        if (is_op(peek(), "+")) {
            take();
            return parse_unary();
        }
        return parse_primary();
    }

    NodePtr parse_primary()
    {
        const Token t = take();
        auto n = std::make_shared<Node>();
        n->pos = t.pos;
        switch (t.kind) {
            case Token::Kind::number:
                n->kind = Node::Kind::literal;
                n->literal = t.number;
                return n;
            case Token::Kind::text:
                n->kind = Node::Kind::literal;
                n->literal = Value::of_text(t.text);
                return n;
            case Token::Kind::field:
                n->kind = Node::Kind::field;
                n->table = t.table;
                n->column = t.column;
                return n;
            case Token::Kind::formula:
                n->kind = Node::Kind::formula;
                n->name = t.text;
                return n;
            case Token::Kind::ident: {
                const QString lower = t.text.toLower();
                if (lower == "true" || lower == "false") {
                    n->kind = Node::Kind::literal;
                    n->literal = Value::of_bool(lower == "true");
                    return n;
                }
                const auto it = functions().find(lower);
                if (it == functions().end())
                    throw FormulaError("UNKNOWN NAME " + t.text, t.pos);
                n->kind = Node::Kind::call;
                n->name = lower;
                if (is_op(peek(), "(")) {
                    take();
                    if (!is_op(peek(), ")")) {
                        for (;;) {
                            n->args.push_back(parse_expr());
                            if (is_op(peek(), ",")) {
                                take();
                                continue;
                            }
                            break;
                        }
                    }
                    expect_op(")");
                }
                const int count = int(n->args.size());
                if (count < it->min_args || count > it->max_args)
                    throw FormulaError("WRONG NUMBER OF ARGUMENTS FOR " + t.text, t.pos);
                return n;
            }
            case Token::Kind::op:
                if (t.text == "(") {
                    NodePtr inner = parse_expr();
                    expect_op(")");
                    return inner;
                }
                break;
            case Token::Kind::end:
                break;
        }
        throw FormulaError("UNEXPECTED " + describe(t), t.pos);
    }

    std::vector<Token> toks_;
    size_t pos_ = 0;
};

// ---- Evaluation ----

class Evaluator {
public:
    explicit Evaluator(EvalContext& ctx) : ctx_(ctx) {}

    Value eval(const NodePtr& n)
    {
        if (!n)
            return Value();
        switch (n->kind) {
            case Node::Kind::literal:
                return n->literal;
            case Node::Kind::field:
                return ctx_.field(*n);
            case Node::Kind::formula: {
                const NodePtr body = ctx_.formula(n->name);
                if (!body)
                    throw FormulaError("UNKNOWN FORMULA {@" + n->name + "}", n->pos);
                if (++depth_ > max_formula_depth)
                    throw FormulaError("FORMULA {@" + n->name + "} REFERS TO ITSELF", n->pos);
                const Value v = eval(body);
                --depth_;
                return v;
            }
            case Node::Kind::unary: {
                const Value a = eval(n->args[0]);
                if (a.is_null())
                    return a;
                if (n->op == "not"_L1)
                    return Value::of_bool(!a.as_bool());
                if (a.kind() == Value::Kind::integer)
                    return Value::of_int(-a.as_int());
                require_numeric(a, n);
                return Value::of_number(-a.as_number());
            }
            case Node::Kind::binary:
                return binary(n);
            case Node::Kind::call:
                return call(n);
        }
        return Value();
    }

private:
    static void require_numeric(const Value& v, const NodePtr& n)
    {
        if (!v.is_numeric())
            throw FormulaError("A NUMBER IS REQUIRED HERE", n->pos);
    }

    // A binary operator by its text, told apart by its characters: the
    // group keys of a year's bills are evaluated some million times.
    enum class Op { and_, or_, concat, eq, ne, lt, gt, le, ge, add, sub, mul, div, other };
    static Op op_of(const QString& op)
    {
        const char16_t c0 = op.size() > 0 ? op[0].unicode() : 0;
        const char16_t c1 = op.size() > 1 ? op[1].unicode() : 0;
        switch (op.size()) {
            case 1:
                switch (c0) {
                    case '&':
                        return Op::concat;
                    case '=':
                        return Op::eq;
                    case '<':
                        return Op::lt;
                    case '>':
                        return Op::gt;
                    case '+':
                        return Op::add;
                    case '-':
                        return Op::sub;
                    case '*':
                        return Op::mul;
                    case '/':
                        return Op::div;
                }
                break;
            case 2:
                if (c0 == '<' && c1 == '>')
                    return Op::ne;
                if (c0 == '<' && c1 == '=')
                    return Op::le;
                if (c0 == '>' && c1 == '=')
                    return Op::ge;
                if (op == "or"_L1)
                    return Op::or_;
                break;
            case 3:
                if (op == "and"_L1)
                    return Op::and_;
                break;
        }
        return Op::other;
    }

    Value binary(const NodePtr& n)
    {
        const Op op = op_of(n->op);
        if (op == Op::and_) {
            const Value a = eval(n->args[0]);
            if (!a.is_null() && !a.as_bool())
                return Value::of_bool(false);
            const Value b = eval(n->args[1]);
            if (!b.is_null() && !b.as_bool())
                return Value::of_bool(false);
            if (a.is_null() || b.is_null())
                return Value();
            return Value::of_bool(true);
        }
        if (op == Op::or_) {
            const Value a = eval(n->args[0]);
            if (a.as_bool())
                return Value::of_bool(true);
            const Value b = eval(n->args[1]);
            if (b.as_bool())
                return Value::of_bool(true);
            if (a.is_null() || b.is_null())
                return Value();
            return Value::of_bool(false);
        }
        const Value a = eval(n->args[0]);
        const Value b = eval(n->args[1]);
        if (op == Op::concat)
            return Value::of_text(a.as_text() + b.as_text());
        if (a.is_null() || b.is_null())
            return Value();
        if (op == Op::eq || op == Op::ne || op == Op::lt || op == Op::gt || op == Op::le || op == Op::ge) {
            const bool comparable = (a.is_numeric() && b.is_numeric()) || a.kind() == b.kind();
            if (!comparable)
                throw FormulaError("VALUES OF DIFFERENT KINDS ARE COMPARED", n->pos);
            const int c = Value::compare(a, b);
            bool r = false;
            if (op == Op::eq)
                r = c == 0;
            else if (op == Op::ne)
                r = c != 0;
            else if (op == Op::lt)
                r = c < 0;
            else if (op == Op::gt)
                r = c > 0;
            else if (op == Op::le)
                r = c <= 0;
            else
                r = c >= 0;
            return Value::of_bool(r);
        }
        using K = Value::Kind;
        if (op == Op::add && (a.kind() == K::text || b.kind() == K::text))
            return Value::of_text(a.as_text() + b.as_text());
        if (a.kind() == K::date || b.kind() == K::date) {
            if (op == Op::add && a.kind() == K::date && b.is_numeric())
                return Value::of_date(a.as_date().addDays(b.as_int()));
            if (op == Op::add && b.kind() == K::date && a.is_numeric())
                return Value::of_date(b.as_date().addDays(a.as_int()));
            if (op == Op::sub && a.kind() == K::date && b.is_numeric())
                return Value::of_date(a.as_date().addDays(-b.as_int()));
            if (op == Op::sub && a.kind() == K::date && b.kind() == K::date)
                return Value::of_int(b.as_date().daysTo(a.as_date()));
            throw FormulaError("INVALID DATE ARITHMETIC", n->pos);
        }
        require_numeric(a, n);
        require_numeric(b, n);
        if (a.kind() == K::integer && b.kind() == K::integer && op != Op::div) {
            const std::int64_t x = a.as_int(), y = b.as_int();
            return Value::of_int(op == Op::add ? x + y : op == Op::sub ? x - y : x * y);
        }
        const Money x = a.as_number(), y = b.as_number();
        if (op == Op::add)
            return Value::of_number(x + y);
        if (op == Op::sub)
            return Value::of_number(x - y);
        if (op == Op::mul)
            return Value::of_number(x * y);
        return Value::of_number(x / y);  // 0 for a division by zero
    }

    static std::int64_t pow10(int n)
    {
        std::int64_t p = 1;
        for (int i = 0; i < n; ++i) p *= 10;
        return p;
    }

    // x rounded (or cut) to `places` decimals, halves away from zero.
    static Value round_to(const Value& x, int places, bool truncate)
    {
        if (x.kind() == Value::Kind::integer)
            return x;
        if (places >= 4)
            return x;
        const std::int64_t div = pow10(4 - (places < 0 ? 0 : places));
        std::int64_t u = x.as_number().units();
        const bool neg = u < 0;
        if (neg)
            u = -u;
        std::int64_t q = u / div;
        if (!truncate && (u % div) * 2 >= div)
            ++q;
        std::int64_t r = q * div;
        return Value::of_number(Money::from_units(neg ? -r : r));
    }

    Value call(const NodePtr& n)
    {
        const QString& f = n->name;
        if (is_aggregate_function(f)) {
            QString scope;
            if (n->args.size() > 1)
                scope = eval(n->args[1]).as_text();
            return ctx_.aggregate(f, n->args[0], scope);
        }
        if (is_special_name(f))
            return ctx_.special(f);
        if (f == "currentdate"_L1)
            return Value::of_date(QDate::currentDate());
        if (f == "iif"_L1) {
            const Value c = eval(n->args[0]);
            return eval(c.as_bool() ? n->args[1] : n->args[2]);
        }
        std::vector<Value> a;
        for (const NodePtr& x : n->args) a.push_back(eval(x));
        if (f == "isnull"_L1)
            return Value::of_bool(a[0].is_null());
        if (f == "totext"_L1) {
            if (a[0].is_null())
                return Value::of_text(QString());
            if (a.size() == 1)
                return Value::of_text(a[0].as_text());
            if (a[1].is_numeric()) {
                if (a[0].is_numeric())
                    return Value::of_text(format_number(a[0].as_number(), int(a[1].as_int()), false));
                return Value::of_text(a[0].as_text());
            }
            return Value::of_text(a[0].formatted(a[1].as_text()));
        }
        if (f == "date"_L1) {
            for (const Value& v : a)
                if (v.is_null())
                    return Value();
            const QDate d(int(a[0].as_int()), int(a[1].as_int()), int(a[2].as_int()));
            if (!d.isValid())
                throw FormulaError("INVALID DATE", n->pos);
            return Value::of_date(d);
        }
        for (const Value& v : a)
            if (v.is_null())
                return Value();
        if (f == "datediff"_L1) {
            const QString unit = a[0].as_text().toLower();
            const QDate x = a[1].as_date(), y = a[2].as_date();
            if (!x.isValid() || !y.isValid())
                throw FormulaError("DATEDIFF NEEDS TWO DATES", n->pos);
            if (unit == "d")
                return Value::of_int(x.daysTo(y));
            if (unit == "m")
                return Value::of_int((y.year() - x.year()) * 12 + y.month() - x.month());
            if (unit == "yyyy")
                return Value::of_int(y.year() - x.year());
            throw FormulaError("DATEDIFF KNOWS \"d\", \"m\" AND \"yyyy\"", n->pos);
        }
        if (f == "year"_L1 || f == "month"_L1 || f == "day"_L1) {
            const QDate d = a[0].as_date();
            if (!d.isValid())
                throw FormulaError("A DATE IS REQUIRED HERE", n->pos);
            return Value::of_int(f == "year"_L1 ? d.year() : f == "month"_L1 ? d.month() : d.day());
        }
        if (f == "tonumber"_L1) {
            if (a[0].is_numeric())
                return a[0];
            const auto m = Money::parse(a[0].as_text());
            return m ? Value::of_number(*m) : Value();
        }
        if (f == "uppercase"_L1)
            return Value::of_text(a[0].as_text().toUpper());
        if (f == "lowercase"_L1)
            return Value::of_text(a[0].as_text().toLower());
        if (f == "trim"_L1)
            return Value::of_text(a[0].as_text().trimmed());
        if (f == "length"_L1)
            return Value::of_int(a[0].as_text().size());
        if (f == "left"_L1)
            return Value::of_text(a[0].as_text().left(int(qMax<std::int64_t>(0, a[1].as_int()))));
        if (f == "right"_L1)
            return Value::of_text(a[0].as_text().right(int(qMax<std::int64_t>(0, a[1].as_int()))));
        if (f == "mid"_L1) {
            const int start = int(qMax<std::int64_t>(1, a[1].as_int())) - 1;
            const QString s = a[0].as_text();
            return Value::of_text(a.size() > 2 ? s.mid(start, int(qMax<std::int64_t>(0, a[2].as_int())))
                                               : s.mid(start));
        }
        if (f == "replicatestring"_L1) {
            const std::int64_t times = std::clamp<std::int64_t>(a[1].as_int(), 0, 1000);
            return Value::of_text(a[0].as_text().repeated(int(times)));
        }
        if (f == "abs"_L1) {
            require_numeric(a[0], n);
            if (a[0].kind() == Value::Kind::integer)
                return Value::of_int(std::llabs(a[0].as_int()));
            const Money m = a[0].as_number();
            return Value::of_number(m < Money{} ? -m : m);
        }
        if (f == "vatrate"_L1) {
            // VatRate(class number, the firm's package1): the class's rate
            // under that tax regime as the captions show it ("5", "13.5").
            return Value::of_text(rate_caption(vat_class_numbered(int(a[0].as_int())),
                                               vat_scheme_of_package(int(a[1].as_int()))));
        }
        if (f == "round"_L1 || f == "truncate"_L1) {
            require_numeric(a[0], n);
            const int places = a.size() > 1 ? int(a[1].as_int()) : 0;
            return round_to(a[0], places, f == "truncate"_L1);
        }
        throw FormulaError("UNKNOWN NAME " + f, n->pos);
    }

    EvalContext& ctx_;
    int depth_ = 0;
};

// ---- SQL ----

enum class SqlKind { unknown, text, number, date, boolean };

class SqlWriter {
public:
    SqlWriter(const SqlScope& scope, QVariantList& params) : scope_(scope), params_(params) {}

    QString sql(const NodePtr& n)
    {
        if (!n)
            return "NULL";
        switch (n->kind) {
            case Node::Kind::literal:
                return literal(n->literal);
            case Node::Kind::field: {
                check_field(*n);
                return quote_identifier(n->table) + "." + quote_identifier(n->column);
            }
            case Node::Kind::formula: {
                const NodePtr body = scope_.formula ? scope_.formula(n->name) : nullptr;
                if (!body)
                    throw FormulaError("UNKNOWN FORMULA {@" + n->name + "}", n->pos);
                if (++depth_ > max_formula_depth)
                    throw FormulaError("FORMULA {@" + n->name + "} REFERS TO ITSELF", n->pos);
                const QString s = "(" + sql(body) + ")";
                --depth_;
                return s;
            }
            case Node::Kind::unary:
                return n->op == "not" ? "(NOT " + sql(n->args[0]) + ")" : "(-" + sql(n->args[0]) + ")";
            case Node::Kind::binary:
                return binary(n);
            case Node::Kind::call:
                return call(n);
        }
        return "NULL";
    }

    SqlKind kind_of(const NodePtr& n)
    {
        if (!n)
            return SqlKind::unknown;
        switch (n->kind) {
            case Node::Kind::literal:
                switch (n->literal.kind()) {
                    case Value::Kind::text:
                        return SqlKind::text;
                    case Value::Kind::integer:
                    case Value::Kind::number:
                        return SqlKind::number;
                    case Value::Kind::date:
                        return SqlKind::date;
                    case Value::Kind::boolean:
                        return SqlKind::boolean;
                    default:
                        return SqlKind::unknown;
                }
            case Node::Kind::field: {
                const QString t = scope_.catalog ? scope_.catalog->type_of(n->table, n->column) : QString();
                if (t == "date" || t.startsWith("timestamp"))
                    return SqlKind::date;
                if (t == "smallint" || t == "integer" || t == "bigint" || t == "numeric" || t == "real" ||
                    t == "double precision")
                    return SqlKind::number;
                if (t == "boolean")
                    return SqlKind::boolean;
                if (!t.isEmpty())
                    return SqlKind::text;
                return SqlKind::unknown;
            }
            case Node::Kind::binary: {
                const QString& op = n->op;
                if (op == "&")
                    return SqlKind::text;
                if (op == "+" || op == "-") {
                    const SqlKind a = kind_of(n->args[0]), b = kind_of(n->args[1]);
                    if (op == "+" && (a == SqlKind::text || b == SqlKind::text))
                        return SqlKind::text;
                    if (a == SqlKind::date && b == SqlKind::date)
                        return SqlKind::number;
                    if (a == SqlKind::date || b == SqlKind::date)
                        return SqlKind::date;
                    return SqlKind::number;
                }
                if (op == "*" || op == "/")
                    return SqlKind::number;
                return SqlKind::boolean;
            }
            case Node::Kind::unary:
                return n->op == "not" ? SqlKind::boolean : SqlKind::number;
            case Node::Kind::call: {
                const QString& f = n->name;
                if (f == "date"_L1 || f == "currentdate"_L1)
                    return SqlKind::date;
                if (f == "totext"_L1 || f == "uppercase"_L1 || f == "lowercase"_L1 || f == "trim"_L1 || f == "left"_L1 ||
                    f == "right"_L1 || f == "mid"_L1 || f == "vatrate"_L1)
                    return SqlKind::text;
                if (f == "isnull"_L1)
                    return SqlKind::boolean;
                if (f == "iif"_L1)
                    return kind_of(n->args[1]);
                return SqlKind::number;
            }
            case Node::Kind::formula: {
                const NodePtr body = scope_.formula ? scope_.formula(n->name) : nullptr;
                if (!body || depth_ > max_formula_depth)
                    return SqlKind::unknown;
                ++depth_;
                const SqlKind k = kind_of(body);
                --depth_;
                return k;
            }
        }
        return SqlKind::unknown;
    }

private:
    QString bind(const QVariant& v, const char* type)
    {
        params_.append(v);
        return QString("CAST(? AS %1)").arg(type);
    }

    QString literal(const Value& v)
    {
        switch (v.kind()) {
            case Value::Kind::null:
                return "NULL";
            case Value::Kind::boolean:
                return v.as_bool() ? "TRUE" : "FALSE";
            case Value::Kind::integer:
                return bind(QVariant(qlonglong(v.as_int())), "bigint");
            case Value::Kind::number:
                return bind(v.as_number().to_variant(), "numeric");
            case Value::Kind::text:
                return bind(QVariant(v.as_text()), "text");
            case Value::Kind::date:
                return bind(QVariant(v.as_date()), "date");
        }
        return "NULL";
    }

    void check_field(const Node& n)
    {
        if (!scope_.catalog || !scope_.catalog->has_table(n.table))
            throw FormulaError("THE REPORT DOES NOT READ THE TABLE OF {" + n.field_key() + "}", n.pos);
        if (scope_.catalog->type_of(n.table, n.column).isEmpty())
            throw FormulaError("UNKNOWN FIELD {" + n.field_key() + "}", n.pos);
        if (!is_safe_identifier(n.table) || !is_safe_identifier(n.column))
            throw FormulaError("INVALID FIELD {" + n.field_key() + "}", n.pos);
    }

    QString binary(const NodePtr& n)
    {
        const QString& op = n->op;
        const QString a = sql(n->args[0]);
        const QString b = sql(n->args[1]);
        if (op == "and" || op == "or")
            return "(" + a + (op == "and" ? " AND " : " OR ") + b + ")";
        if (op == "&")
            return "(CAST(" + a + " AS text) || CAST(" + b + " AS text))";
        if (op == "+" && (kind_of(n->args[0]) == SqlKind::text || kind_of(n->args[1]) == SqlKind::text))
            return "(CAST(" + a + " AS text) || CAST(" + b + " AS text))";
        if (op == "/")
            return "(CAST(" + a + " AS numeric) / NULLIF(CAST(" + b + " AS numeric), 0))";
        static const QStringList plain = {"=", "<>", "<", ">", "<=", ">=", "+", "-", "*"};
        if (!plain.contains(op))
            throw FormulaError("UNKNOWN OPERATOR " + op, n->pos);
        return "(" + a + " " + op + " " + b + ")";
    }

    // Every piece is generated in the order it stands in the text, so that the
    // values bound to the "?" marks come in the same order.
    QString call(const NodePtr& n)
    {
        const QString& f = n->name;
        if (is_aggregate_function(f) || is_special_name(f))
            throw FormulaError(f.toUpper() + " CAN NOT BE USED IN A RECORD SELECTION", n->pos);
        auto arg = [&](int i) { return sql(n->args[size_t(i)]); };
        if (f == "date"_L1) {
            bool literal_ints = true;
            for (const NodePtr& x : n->args)
                literal_ints = literal_ints && x->kind == Node::Kind::literal &&
                               x->literal.kind() == Value::Kind::integer;
            if (literal_ints) {
                const QDate d(int(n->args[0]->literal.as_int()), int(n->args[1]->literal.as_int()),
                              int(n->args[2]->literal.as_int()));
                if (!d.isValid())
                    throw FormulaError("INVALID DATE", n->pos);
                return bind(QVariant(d), "date");
            }
            const QString y = arg(0);
            const QString m = arg(1);
            const QString d = arg(2);
            return "make_date(CAST(" + y + " AS integer), CAST(" + m + " AS integer), CAST(" + d +
                   " AS integer))";
        }
        if (f == "currentdate"_L1)
            return "current_date";
        if (f == "datediff"_L1) {
            const NodePtr& unit = n->args[0];
            if (unit->kind != Node::Kind::literal || unit->literal.kind() != Value::Kind::text)
                throw FormulaError("DATEDIFF NEEDS \"d\", \"m\" OR \"yyyy\" FIRST", n->pos);
            const QString u = unit->literal.as_text().toLower();
            auto from = [&] { return "CAST(" + arg(1) + " AS date)"; };
            auto to = [&] { return "CAST(" + arg(2) + " AS date)"; };
            auto part = [](const char* what, const QString& date) {
                return QString("date_part('%1', %2)").arg(what, date);
            };
            if (u == "d") {
                const QString y = to();
                const QString x = from();
                return "(" + y + " - " + x + ")";
            }
            if (u == "m") {
                const QString y1 = part("year", to());
                const QString x1 = part("year", from());
                const QString y2 = part("month", to());
                const QString x2 = part("month", from());
                return "CAST(((" + y1 + " - " + x1 + ") * 12 + " + y2 + " - " + x2 + ") AS integer)";
            }
            if (u == "yyyy") {
                const QString y = part("year", to());
                const QString x = part("year", from());
                return "CAST((" + y + " - " + x + ") AS integer)";
            }
            throw FormulaError("DATEDIFF KNOWS \"d\", \"m\" AND \"yyyy\"", n->pos);
        }
        std::vector<QString> a;
        for (size_t i = 0; i < n->args.size(); ++i) a.push_back(sql(n->args[i]));
        auto text = [&](size_t i) { return "CAST(" + a[i] + " AS text)"; };
        auto integer = [&](size_t i) { return "CAST(" + a[i] + " AS integer)"; };
        if (f == "year"_L1 || f == "month"_L1 || f == "day"_L1)
            return "CAST(date_part('" + f + "', " + a[0] + ") AS integer)";
        if (f == "totext"_L1) {
            if (a.size() > 1)
                throw FormulaError("TOTEXT WITH A FORMAT CAN NOT BE USED IN A RECORD SELECTION", n->pos);
            return text(0);
        }
        if (f == "tonumber"_L1)
            return "CAST(" + a[0] + " AS numeric)";
        if (f == "uppercase"_L1)
            return "upper(" + text(0) + ")";
        if (f == "lowercase"_L1)
            return "lower(" + text(0) + ")";
        if (f == "trim"_L1)
            return "btrim(" + text(0) + ")";
        if (f == "length"_L1)
            return "length(" + text(0) + ")";
        if (f == "left"_L1)
            return "left(" + text(0) + ", " + integer(1) + ")";
        if (f == "right"_L1)
            return "right(" + text(0) + ", " + integer(1) + ")";
        if (f == "mid"_L1) {
            if (a.size() > 2)
                return "substr(" + text(0) + ", " + integer(1) + ", " + integer(2) + ")";
            return "substr(" + text(0) + ", " + integer(1) + ")";
        }
        if (f == "isnull"_L1)
            return "(" + a[0] + " IS NULL)";
        if (f == "iif"_L1)
            return "(CASE WHEN " + a[0] + " THEN " + a[1] + " ELSE " + a[2] + " END)";
        if (f == "abs"_L1)
            return "abs(" + a[0] + ")";
        if (f == "round"_L1 || f == "truncate"_L1)
            return QString(f == "round"_L1 ? "round" : "trunc") + "(CAST(" + a[0] + " AS numeric), " +
                   (a.size() > 1 ? integer(1) : QString("0")) + ")";
        throw FormulaError(f.toUpper() + " CAN NOT BE USED IN A RECORD SELECTION", n->pos);
    }

    const SqlScope& scope_;
    QVariantList& params_;
    int depth_ = 0;
};

}  // namespace

NodePtr parse_formula(const QString& text)
{
    return Parser(text).parse();
}

void visit(const NodePtr& n, const std::function<void(const Node&)>& fn)
{
    if (!n)
        return;
    fn(*n);
    for (const NodePtr& a : n->args) visit(a, fn);
}

Value evaluate(const NodePtr& n, EvalContext& ctx)
{
    return Evaluator(ctx).eval(n);
}

bool is_aggregate_function(const QString& f)
{
    return f == "sum"_L1 || f == "count"_L1 || f == "average"_L1 || f == "maximum"_L1 || f == "minimum"_L1 ||
           f == "distinctcount"_L1 || f == "runningsum"_L1 || f == "pagesum"_L1;
}

bool is_special_name(const QString& f)
{
    return f == "pagenumber"_L1 || f == "totalpagecount"_L1 || f == "recordnumber"_L1;
}

void FieldCatalog::add_table(const QString& name, const QMap<QString, QString>& column_types)
{
    tables_.insert(name, column_types);
}

QString FieldCatalog::type_of(const QString& table, const QString& column) const
{
    const auto t = tables_.find(table);
    if (t == tables_.end())
        return QString();
    return t->value(column);
}

QString to_sql(const NodePtr& n, const SqlScope& scope, QVariantList& params)
{
    return SqlWriter(scope, params).sql(n);
}

QString formula_text(const QString& s)
{
    QString q = s;
    q.replace("'", "''");
    return "'" + q + "'";
}

QString formula_date(const QDate& d)
{
    return "Date(" + d.toString("yyyy,MM,dd") + ")";
}

QString formula_number(long long n)
{
    return QString::number(n);
}

}  // namespace tarvo::report
