// Translation of a record selection to SQL: field names checked against the
// report's tables, every value a bound parameter.
#include "formula.h"

#include "core/db.h"

namespace tarvo::report {

// Function names are matched against Latin-1 literals, which compare their
// lengths first: a formula is evaluated for every field of every record.
using namespace Qt::Literals::StringLiterals;

namespace {

// Writes a formula tree as one SQL expression, piece by piece from the leaves up, and collects the
// values for its "?" marks along the way. The sql method chooses by node kind, and binary and call
// build their texts from the pieces it returns. Beside it, kind_of works out the rough kind of an
// expression without writing or binding anything, which binary needs to tell a joining "+" from an
// adding one. Each call of sql appends parameters, so a returned piece must go into the statement
// exactly once and in the order the pieces were made.
enum class SqlKind { unknown, text, number, date, boolean };

// Made for a single translation. It appends to the caller's list without clearing it, so values
// bound earlier keep their places; after a throw the list may hold values of an expression that
// was never finished.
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
                // Names can not be bound as parameters, so they have to pass this check before
                // they are written into the text.
                check_field(*n);
                return quote_identifier(n->table) + "." + quote_identifier(n->column);
            }
            case Node::Kind::formula: {
                // A scope without a lookup function treats every {@name} as unknown.
                const NodePtr body = scope_.formula ? scope_.formula(n->name) : nullptr;
                if (!body)
                    throw FormulaError("UNKNOWN FORMULA {@" + n->name + "}", n->pos);
                if (++depth_ > max_formula_depth)
                    throw FormulaError("FORMULA {@" + n->name + "} REFERS TO ITSELF", n->pos);
                // The body is written out in full at each use, and its values are bound again each
                // time: a formula with one literal used twice adds two parameters. The parentheses
                // keep it one operand of whatever surrounds it.
                const QString s = "(" + sql(body) + ")";
                --depth_;
                return s;
            }
            case Node::Kind::unary:
                // The parentheses also keep two minus signs apart: a doubled minus becomes
                // "(-(-x))", where a bare "--" would start an SQL comment.
                return n->op == "not" ? "(NOT " + sql(n->args[0]) + ")" : "(-" + sql(n->args[0]) + ")";
            case Node::Kind::binary:
                return binary(n);
            case Node::Kind::call:
                return call(n);
        }
        return "NULL";
    }

    // Judges by literal kinds, catalog types, operators and function names alone. It has no effect
    // on the parameters, so it may be asked about a node that sql has already written.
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
                // The prefix covers the timestamp types with and without a time zone.
                if (t == "date" || t.startsWith("timestamp"))
                    return SqlKind::date;
                if (t == "smallint" || t == "integer" || t == "bigint" || t == "numeric" || t == "real" ||
                    t == "double precision")
                    return SqlKind::number;
                if (t == "boolean")
                    return SqlKind::boolean;
                // Any other type the catalog names counts as text; only a field it does not know
                // stays unknown.
                if (!t.isEmpty())
                    return SqlKind::text;
                return SqlKind::unknown;
            }
            case Node::Kind::binary: {
                const QString& op = n->op;
                if (op == "&")
                    return SqlKind::text;
                if (op == "+" || op == "-") {
                    // Text is tested first, as in the evaluation: text + date is text. Then date -
                    // date is a number of days, and a date with anything else stays a date.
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
                // The operators left over are the comparisons and "and" and "or".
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
                // The first branch speaks for both; the other one is not looked at.
                if (f == "iif"_L1)
                    return kind_of(n->args[1]);
                // The remaining functions that call can write, such as length, datediff and round,
                // all give numbers.
                return SqlKind::number;
            }
            case Node::Kind::formula: {
                const NodePtr body = scope_.formula ? scope_.formula(n->name) : nullptr;
                // Too deep a nesting ends in unknown here and not in an error. The error comes
                // from sql, which binary runs over both operands before it asks for their kinds.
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
    // The one place where a value enters the list, together with its mark, which keeps the two in
    // step. The cast gives the mark a definite type, since a bare "?" carries none.
    QString bind(const QVariant& v, const char* type)
    {
        params_.append(v);
        return QString("CAST(? AS %1)").arg(type);
    }

    // Null and the booleans are written as fixed words and bind nothing; 12 becomes a bigint
    // parameter and 12.50 a numeric one.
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

    // Without a catalog every field is refused. The column is looked up only once its table is
    // known, so that the message names the right cause.
    void check_field(const Node& n)
    {
        if (!scope_.catalog || !scope_.catalog->has_table(n.table))
            throw FormulaError("THE REPORT DOES NOT READ THE TABLE OF {" + n.field_key() + "}", n.pos);
        if (scope_.catalog->type_of(n.table, n.column).isEmpty())
            throw FormulaError("UNKNOWN FIELD {" + n.field_key() + "}", n.pos);
        // Being listed in the catalog is not enough: both names must also have the form of an
        // identifier before they are written.
        if (!is_safe_identifier(n.table) || !is_safe_identifier(n.column))
            throw FormulaError("INVALID FIELD {" + n.field_key() + "}", n.pos);
    }

    QString binary(const NodePtr& n)
    {
        const QString& op = n->op;
        // Both operands are translated before the operator is looked at, left one first. Each text
        // returned below uses a and then b, once each, to match the order of their parameters.
        const QString a = sql(n->args[0]);
        const QString b = sql(n->args[1]);
        if (op == "and" || op == "or")
            return "(" + a + (op == "and" ? " AND " : " OR ") + b + ")";
        // Both sides are cast, so that numbers and dates can be joined as well.
        if (op == "&")
            return "(CAST(" + a + " AS text) || CAST(" + b + " AS text))";
        if (op == "+" && (kind_of(n->args[0]) == SqlKind::text || kind_of(n->args[1]) == SqlKind::text))
            return "(CAST(" + a + " AS text) || CAST(" + b + " AS text))";
        // The numeric casts keep the fraction, where SQL would divide the integers 7 and 2 to 3.
        // NULLIF turns a zero divisor into NULL, so the row gives NULL and the statement does not
        // fail.
        if (op == "/")
            return "(CAST(" + a + " AS numeric) / NULLIF(CAST(" + b + " AS numeric), 0))";
        // The operator is written as it stands in the tree, so only those in this list may get
        // through.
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
        // A WHERE clause tests one record at a time, before there are groups, pages or record
        // numbers.
        if (is_aggregate_function(f) || is_special_name(f))
            throw FormulaError(f.toUpper() + " CAN NOT BE USED IN A RECORD SELECTION", n->pos);
        // Translates, and so binds, at the moment it is called; calling it twice for one argument
        // adds its parameters twice.
        auto arg = [&](int i) { return sql(n->args[size_t(i)]); };
        if (f == "date"_L1) {
            bool literal_ints = true;
            for (const NodePtr& x : n->args)
                literal_ints = literal_ints && x->kind == Node::Kind::literal &&
                               x->literal.kind() == Value::Kind::integer;
            // A date of three integer literals is settled here: Date(2009,04,01) binds a single
            // date parameter, and an impossible date is reported with its position before any
            // statement runs.
            if (literal_ints) {
                const QDate d(int(n->args[0]->literal.as_int()), int(n->args[1]->literal.as_int()),
                              int(n->args[2]->literal.as_int()));
                if (!d.isValid())
                    throw FormulaError("INVALID DATE", n->pos);
                return bind(QVariant(d), "date");
            }
            // Each piece gets its own statement because C++ does not fix the order in which the
            // operands of "+" are evaluated, and calls inside the long expression could bind the
            // parts out of order.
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
            // The unit decides which SQL is written, so it must be known now; a field or a
            // computed text will not do.
            if (unit->kind != Node::Kind::literal || unit->literal.kind() != Value::Kind::text)
                throw FormulaError("DATEDIFF NEEDS \"d\", \"m\" OR \"yyyy\" FIRST", n->pos);
            const QString u = unit->literal.as_text().toLower();
            auto from = [&] { return "CAST(" + arg(1) + " AS date)"; };
            auto to = [&] { return "CAST(" + arg(2) + " AS date)"; };
            auto part = [](const char* what, const QString& date) {
                return QString("date_part('%1', %2)").arg(what, date);
            };
            if (u == "d") {
                // The end date is translated first because it stands first in the subtraction:
                // from 1 to 10 April 2009 gives 9.
                const QString y = to();
                const QString x = from();
                return "(" + y + " - " + x + ")";
            }
            if (u == "m") {
                // Each date is needed twice, so each is translated twice and its values are bound
                // twice, in the order end, start, end, start. Reusing one text for both places
                // would leave marks without values.
                const QString y1 = part("year", to());
                const QString x1 = part("year", from());
                const QString y2 = part("month", to());
                const QString x2 = part("month", from());
                // date_part gives a floating-point number, hence the cast. From 31 January to 1
                // February 2009 is (2009 - 2009) * 12 + 2 - 1 = 1.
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
        // For the functions below all arguments are translated at once, from left to right. A
        // branch that returns SQL must therefore place each of them once and in this order.
        for (size_t i = 0; i < n->args.size(); ++i) a.push_back(sql(n->args[i]));
        auto text = [&](size_t i) { return "CAST(" + a[i] + " AS text)"; };
        // Integer literals are bound as bigint, while left, right, substr and round take their
        // counts as integer.
        auto integer = [&](size_t i) { return "CAST(" + a[i] + " AS integer)"; };
        // The function name can go into the text because it is one of these three words at this
        // point.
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
        // SQL's substr counts from 1 as Mid does, so the start needs no shift, unlike in the
        // evaluation.
        if (f == "mid"_L1) {
            if (a.size() > 2)
                return "substr(" + text(0) + ", " + integer(1) + ", " + integer(2) + ")";
            return "substr(" + text(0) + ", " + integer(1) + ")";
        }
        if (f == "isnull"_L1)
            return "(" + a[0] + " IS NULL)";
        // CASE evaluates only the branch it takes, but the values of both branches are bound.
        if (f == "iif"_L1)
            return "(CASE WHEN " + a[0] + " THEN " + a[1] + " ELSE " + a[2] + " END)";
        if (f == "abs"_L1)
            return "abs(" + a[0] + ")";
        // The form with a number of places exists for numeric, hence the cast; without a second
        // argument it is 0 places. Round(12.345, 2) gives 12.35 and Truncate 12.34.
        if (f == "round"_L1 || f == "truncate"_L1)
            return QString(f == "round"_L1 ? "round" : "trunc") + "(CAST(" + a[0] + " AS numeric), " +
                   (a.size() > 1 ? integer(1) : QString("0")) + ")";
        // Functions that only the evaluation knows, such as VatRate and ReplicateString, end here.
        throw FormulaError(f.toUpper() + " CAN NOT BE USED IN A RECORD SELECTION", n->pos);
    }

    const SqlScope& scope_;
    QVariantList& params_;
    // Shared by sql and kind_of, so a kind asked for inside a named formula counts on from the
    // depth already reached.
    int depth_ = 0;
};

}  // namespace

// A second table of the same name replaces the first with all its columns. Names are compared
// exactly, and the tree holds them in lower case, so they must be added in lower case.
void FieldCatalog::add_table(const QString& name, const QMap<QString, QString>& column_types)
{
    tables_.insert(name, column_types);
}

// An unknown table and an unknown column both give an empty text, so check_field asks has_table
// first to tell them apart.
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

}  // namespace tarvo::report
