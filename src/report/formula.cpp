/*
 * Turns the text of a report formula into a tree of nodes, and writes values back as formula text.
 * tokenize() first cuts the whole text into tokens; Parser then walks them by recursive descent,
 * one method for each level of precedence, from `if` at the loosest to literals, fields and calls
 * at the tightest. Field, formula and function names are put in lower case on the way, so later
 * matching can be exact. Each fault is thrown as a FormulaError carrying the character position
 * where it was noticed. Nothing is evaluated here.
 */
#include "formula.h"

#include <QHash>

namespace tarvo::report {

// Function names are matched against Latin-1 literals, which compare their
// lengths first: a formula is evaluated for every field of every record.
using namespace Qt::Literals::StringLiterals;

// The message is kept twice: as UTF-8 for what() and as a QString for callers that show it.
// `position` is a 0-based index into the formula text.
FormulaError::FormulaError(const QString& message, int position)
    : std::runtime_error(message.toStdString()), message_(message), position_(position)
{
}

namespace {

// ---- Tokens ----

struct Token {
    // The kind decides which of the members below hold anything; `pos` is set for all kinds and
    // ends up in the nodes and errors.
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

// Stricter than the scan for bare words: names inside braces must be ASCII, while is_ident_char()
// lets through letters of any script. "qty_2" passes; "2qty" and the empty string do not.
bool is_plain_identifier(const QString& s)
{
    if (s.isEmpty() || !is_ident_start(s[0]))
        return false;
    for (QChar c : s)
        if (!is_ident_char(c) || c.unicode() > 127)
            return false;
    return true;
}

// The result always ends with an `end` token, even for an empty text, and Parser relies on it to
// look ahead without testing the size.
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
        // A point starts a number only when a digit follows, so ".5" is one and so is "5.". A
        // second point ends it: "1.2.3" gives 1.2 and then .3, which the parser refuses. A minus
        // sign is never part of the number; parse_unary() deals with it.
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
            // The point decides the type: "5" becomes an integer and "5.0" a Money number. A whole
            // number beyond 64 bits, such as 9223372036854775808, is refused instead of wrapping
            // round.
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
                // Only the kind of quote that opened the text can close it, so "it's" needs no
                // doubling. In 'it''s' the quote after "it" is followed by another, so one is
                // added, both are skipped, and the text is it's.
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
            // The first closing brace ends the field, so braces do not nest. The spaces around the
            // names are dropped: "{ Stock . Qty }" gives table "stock" and column "qty".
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
            // Pairs are tried before single characters, or "<=" would become "<" and "=". In
            // "a<-1" the pair "<-" is not listed, so "<" is taken alone and "-" is left for the
            // next round.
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
    // Its position is the length of the text, so an error about a formula that stops too early
    // points just past the last character.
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

// The keys are in lower case because parse_primary() looks names up that way; an entry with a
// capital would never be found. A name not listed here is refused during parsing, and the argument
// counts are enforced there too.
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
    // The whole text is tokenized here, so a bad character or an unclosed text throws before any
    // parsing starts.
    explicit Parser(const QString& text) : toks_(tokenize(text)) {}

    NodePtr parse()
    {
        // A blank formula is not an error: it gives a null tree, which callers must be ready for.
        if (peek().kind == Token::Kind::end)
            return nullptr;
        NodePtr n = parse_expr();
        // Whatever the grammar could not use is refused here; without this test "1 2" would
        // quietly parse as 1.
        if (peek().kind != Token::Kind::end)
            throw FormulaError("UNEXPECTED " + describe(peek()), peek().pos);
        return n;
    }

private:
    const Token& peek() const { return toks_[pos_]; }
    // Never steps past the `end` token, which keeps peek() within the vector however often a rule
    // takes a token at the end. The token is returned by value, so it stays usable after further
    // calls.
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
        // Words match in any letter case. The kind is tested as well, so the quoted text 'or' is
        // never taken for the operator.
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
        // `if` is recognised only where a whole expression may begin: at the start, after `then`
        // or `else`, in parentheses or as an argument. Elsewhere, as in "1 + if ...", it reaches
        // parse_primary() and is an unknown name.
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
        // The branch is itself a full expression, so an `else` goes to the nearest `if`: "if a
        // then if b then c else d" gives d when a holds and b does not, and the empty text when a
        // does not hold.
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

    // Looser than `and`, since each side is a whole parse_and(): "a or b and c" is read as a or (b
    // and c).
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

    // Sits above the comparisons, so "not a = b" means not (a = b). It calls itself for its
    // operand, which allows "not not a".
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
            // One comparison is allowed at this level. "a = b = c" gets a message of its own here
            // rather than the general one for a leftover token; parentheses make it legal.
            if (peek().kind == Token::Kind::op && ops.contains(peek().text))
                throw FormulaError("COMPARISONS CAN NOT BE CHAINED", peek().pos);
        }
        return a;
    }

    // The loop hangs each result on the left, so "10 - 4 - 3" is (10 - 4) - 3, which is 3 and not
    // 9. "&" has the same rank as "+" and "-": "'N' & 2 + 3" groups as ('N' & 2) + 3.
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

    // The sign binds tighter than "*" and "/", so "-2 * 3" is (-2) * 3, and "2 * -3" needs no
    // parentheses. A leading plus is skipped and leaves no node.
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
        // The token is taken before its kind is known, so the error at the end of the method
        // describes `t`; peek() may already be at the token after it.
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
                // These two words are not in the function table, so they must be handled before
                // the lookup or they would be unknown names.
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
                // The parentheses may be left out, so "PageNumber" and "PageNumber()" give the
                // same node. A function that needs arguments then fails the count below.
                if (is_op(peek(), "(")) {
                    take();
                    if (!is_op(peek(), ")")) {
                        for (;;) {
                            // After a comma another argument is required: in "Left(a,)" the ")"
                            // reaches parse_primary(), which refuses it.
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
                // Parentheses leave no node; the grouping survives only in the shape of the tree.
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

}  // namespace

NodePtr parse_formula(const QString& text)
{
    return Parser(text).parse();
}

// A node is passed to `fn` before its arguments, and these go from left to right. A null tree, as
// from a blank formula, is skipped. A reference to another formula is reported as one node and not
// followed.
void visit(const NodePtr& n, const std::function<void(const Node&)>& fn)
{
    if (!n)
        return;
    fn(*n);
    for (const NodePtr& a : n->args) visit(a, fn);
}

// The comparison is exact, so the name must be in lower case, as the parser stores it.
bool is_aggregate_function(const QString& f)
{
    return f == "sum"_L1 || f == "count"_L1 || f == "average"_L1 || f == "maximum"_L1 || f == "minimum"_L1 ||
           f == "distinctcount"_L1 || f == "runningsum"_L1 || f == "pagesum"_L1;
}

bool is_special_name(const QString& f)
{
    return f == "pagenumber"_L1 || f == "totalpagecount"_L1 || f == "recordnumber"_L1;
}

// Doubling each single quote is the inverse of what tokenize() does: O'Neil becomes 'O''Neil' and
// reads back unchanged. Double quotes need nothing, as they do not end a text opened by a single
// one.
QString formula_text(const QString& s)
{
    QString q = s;
    q.replace("'", "''");
    return "'" + q + "'";
}

// 5 March 2024 gives "Date(2024,03,05)"; the leading zeros do no harm, because whole numbers are
// read as decimal. The date must be valid, since an invalid one formats as nothing and "Date()"
// fails the argument count.
QString formula_date(const QDate& d)
{
    return "Date(" + d.toString("yyyy,MM,dd") + ")";
}

// A negative number reads back as a minus applied to a positive literal, not as a single literal.
QString formula_number(long long n)
{
    return QString::number(n);
}

}  // namespace tarvo::report
