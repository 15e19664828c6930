// Evaluation of a formula's tree for the current record of a report.
#include "formula.h"

#include "core/vat_classes.h"

#include <algorithm>
#include <cstdlib>

namespace tarvo::report {

// Function names are matched against Latin-1 literals, which compare their
// lengths first: a formula is evaluated for every field of every record.
using namespace Qt::Literals::StringLiterals;

namespace {

// Computes a formula's value by walking its tree recursively, with eval choosing by node kind and
// binary and call sending their operands back through it. Fields, bodies of named formulas,
// aggregates and page or record numbers come from the EvalContext; everything else is worked out
// here. Null is an ordinary value that passes through most operators, while wrong kinds and
// unknown names throw a FormulaError with the node's position. The only state kept between steps
// is the count of open named formulas, and evaluate starts it afresh with a new Evaluator for each
// call.
class Evaluator {
public:
    explicit Evaluator(EvalContext& ctx) : ctx_(ctx) {}

    Value eval(const NodePtr& n)
    {
        // An empty formula text parses to a null node, so an empty formula gives a null value and
        // no error.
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
                // Counts named formulas opened inside one another, not tree nodes: 32 levels pass
                // and the 33rd throws. Without the limit, a formula that reaches itself through
                // others would recurse until the stack ran out.
                if (++depth_ > max_formula_depth)
                    throw FormulaError("FORMULA {@" + n->name + "} REFERS TO ITSELF", n->pos);
                const Value v = eval(body);
                --depth_;
                return v;
            }
            case Node::Kind::unary: {
                const Value a = eval(n->args[0]);
                // Null stays null under both "not" and minus, so the steps below see a real value.
                if (a.is_null())
                    return a;
                if (n->op == "not"_L1)
                    return Value::of_bool(!a.as_bool());
                // An integer is negated as an integer, so it does not become a Money number on the
                // way.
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
    // Looks at the length first, so a text is compared in full only for "or" and "and". The tree
    // must hold these two in lower case, otherwise they come out as other.
    static Op op_of(const QString& op)
    {
        // A missing character reads as 0, which keeps the indexing inside texts of length 0 or 1.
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
        // A false on either side decides the result even when the other side is null: null and
        // false is false, null and true is null. When the left side is false the right one is not
        // evaluated, so an error in it does not show.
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
        // The mirror of "and": a true left side ends it without evaluating the right one. When
        // neither side is true, a null on either side makes the result null instead of false.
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
        // Stands before the null test below, so a null operand does not turn the whole joined text
        // into null.
        if (op == Op::concat)
            return Value::of_text(a.as_text() + b.as_text());
        // From here on a null operand gives null, comparisons included: null = null is null, not
        // true.
        if (a.is_null() || b.is_null())
            return Value();
        if (op == Op::eq || op == Op::ne || op == Op::lt || op == Op::gt || op == Op::le || op == Op::ge) {
            // Integers and Money numbers may be compared with each other; otherwise both sides
            // must be of the same kind, so a date against a text throws.
            const bool comparable = (a.is_numeric() && b.is_numeric()) || a.kind() == b.kind();
            if (!comparable)
                throw FormulaError("VALUES OF DIFFERENT KINDS ARE COMPARED", n->pos);
            // One three-way result serves all six operators; its sign against 0 answers each of
            // them.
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
        // One text operand is enough to make "+" a join. This has to come before the date and
        // number branches, which would refuse the text.
        if (op == Op::add && (a.kind() == K::text || b.kind() == K::text))
            return Value::of_text(a.as_text() + b.as_text());
        // A date takes part in four forms: date + days, days + date, date - days and date - date.
        // Others, such as days - date or date * 2, throw.
        if (a.kind() == K::date || b.kind() == K::date) {
            if (op == Op::add && a.kind() == K::date && b.is_numeric())
                return Value::of_date(a.as_date().addDays(b.as_int()));
            if (op == Op::add && b.kind() == K::date && a.is_numeric())
                return Value::of_date(b.as_date().addDays(a.as_int()));
            if (op == Op::sub && a.kind() == K::date && b.is_numeric())
                return Value::of_date(a.as_date().addDays(-b.as_int()));
            // The days run from the right operand to the left: Date(2009,04,10) - Date(2009,04,01)
            // is 9, and the reverse is -9.
            if (op == Op::sub && a.kind() == K::date && b.kind() == K::date)
                return Value::of_int(b.as_date().daysTo(a.as_date()));
            throw FormulaError("INVALID DATE ARITHMETIC", n->pos);
        }
        require_numeric(a, n);
        require_numeric(b, n);
        // Two integers give an integer except in a division, which goes on to the Money branch
        // below so that its fraction is not cut off.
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
        // Money counts in units of a ten-thousandth, so four or more places leave nothing to
        // round.
        if (places >= 4)
            return x;
        // The number of units in one step of the last kept decimal: 2 places give 10^2 = 100, 0
        // places give 10000. Negative places count as 0.
        const std::int64_t div = pow10(4 - (places < 0 ? 0 : places));
        std::int64_t u = x.as_number().units();
        // The sign is put aside and restored at the end, so that halves go away from zero on both
        // sides and cutting goes toward it.
        const bool neg = u < 0;
        if (neg)
            u = -u;
        // 12.345 to 2 places is 123450 units: q is 1234 with 50 left over, 50 * 2 reaches 100, so
        // q becomes 1235 and the result is 123500 units, 12.35. Truncated it stays 12.34, and
        // -12.345 rounds to -12.35.
        std::int64_t q = u / div;
        if (!truncate && (u % div) * 2 >= div)
            ++q;
        std::int64_t r = q * div;
        return Value::of_number(Money::from_units(neg ? -r : r));
    }

    // The order of the branches matters: aggregates and iif need their arguments unevaluated, and
    // isnull, totext and date deal with null themselves before the common null exit. Arguments are
    // indexed directly, so the tree must already hold as many as the function reads.
    Value call(const NodePtr& n)
    {
        const QString& f = n->name;
        // The first argument is passed on as a tree, since it has to be evaluated for many records
        // and not just the current one. Only the scope is evaluated here.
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
        // Only the chosen branch is evaluated, so IIf can guard an expression that would throw for
        // the other case.
        if (f == "iif"_L1) {
            const Value c = eval(n->args[0]);
            return eval(c.as_bool() ? n->args[1] : n->args[2]);
        }
        std::vector<Value> a;
        for (const NodePtr& x : n->args) a.push_back(eval(x));
        if (f == "isnull"_L1)
            return Value::of_bool(a[0].is_null());
        if (f == "totext"_L1) {
            // A null becomes an empty text here and not null, so ToText can be used to keep a null
            // out of what follows.
            if (a[0].is_null())
                return Value::of_text(QString());
            if (a.size() == 1)
                return Value::of_text(a[0].as_text());
            // A numeric second argument means decimal places and has an effect only on numbers;
            // any other second argument is handed on as a format text.
            if (a[1].is_numeric()) {
                if (a[0].is_numeric())
                    return Value::of_text(format_number(a[0].as_number(), int(a[1].as_int()), false));
                return Value::of_text(a[0].as_text());
            }
            return Value::of_text(a[0].formatted(a[1].as_text()));
        }
        if (f == "date"_L1) {
            // A null part makes the date null, while parts that form no date, such as 2009, 2, 30,
            // are an error.
            for (const Value& v : a)
                if (v.is_null())
                    return Value();
            const QDate d(int(a[0].as_int()), int(a[1].as_int()), int(a[2].as_int()));
            if (!d.isValid())
                throw FormulaError("INVALID DATE", n->pos);
            return Value::of_date(d);
        }
        // The functions below can read their arguments without testing for null, as one null among
        // them has already ended the call.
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
            // Counts changes of the calendar month, not full months: from 31 January to 1 February
            // 2009 is 0 * 12 + 2 - 1 = 1. "yyyy" does the same with years.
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
            // A text that is no number gives null and does not throw, unlike arithmetic on a text.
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
        // QString::left takes a negative length as the whole text, so a negative count is raised
        // to 0 and gives an empty one.
        if (f == "left"_L1)
            return Value::of_text(a[0].as_text().left(int(qMax<std::int64_t>(0, a[1].as_int()))));
        if (f == "right"_L1)
            return Value::of_text(a[0].as_text().right(int(qMax<std::int64_t>(0, a[1].as_int()))));
        if (f == "mid"_L1) {
            // Mid counts characters from 1 and QString::mid from 0: Mid('ABCDE', 2, 3) starts at
            // offset 1 and gives BCD. A start below 1 is taken as 1.
            const int start = int(qMax<std::int64_t>(1, a[1].as_int())) - 1;
            const QString s = a[0].as_text();
            return Value::of_text(a.size() > 2 ? s.mid(start, int(qMax<std::int64_t>(0, a[2].as_int())))
                                               : s.mid(start));
        }
        if (f == "replicatestring"_L1) {
            // Bounds the length of the result: a negative count gives an empty text, and 5000
            // gives 1000 repeats.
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
        // Reached only after the arguments have been evaluated, so an error inside an argument is
        // reported before the unknown name.
        throw FormulaError("UNKNOWN NAME " + f, n->pos);
    }

    EvalContext& ctx_;
    // Raised and lowered around the body of each named formula. A throw skips the lowering, so an
    // Evaluator is not to be used again after one.
    int depth_ = 0;
};

}  // namespace

Value evaluate(const NodePtr& n, EvalContext& ctx)
{
    return Evaluator(ctx).eval(n);
}

}  // namespace tarvo::report
