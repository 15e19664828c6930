#include "kept_reading.h"

#include "core/dates.h"
#include "core/kept_summaries.h"
#include "core/saved_lines.h"

#include <span>
#include <set>

namespace tarvo::report {

namespace {

// The keys of a summary (its `keys`, a list of its columns).
QStringList keys_of(const KeptSummary& k)
{
    return QString(k.keys).split(", ");
}

// A kept sum's expression written as the server sums it exactly, or empty.
QString kept_formula_sql(const KeptSum& k, const FieldCatalog& catalog, const std::map<QString, NodePtr>& formulas)
{
    QVariantList params;
    ExactArithmetic writer(catalog, formulas, params);
    const auto x = writer.write(parse_formula(k.formula));
    return x && params.isEmpty() ? x->text : QString();
}

// The kept sum a template's total reads, or none: the total must be a plain
// sum, without values bound at run time, of an expression that writes exactly
// as one the table keeps.
const KeptSum* kept_sum_of(const Total& total, std::span<const KeptSum> sums, const FieldCatalog& catalog,
                           const std::map<QString, NodePtr>& formulas)
{
    if (total.function != "sum" || total.summed.isEmpty() || !total.params.isEmpty())
        return nullptr;
    const KeptSum* kept = nullptr;
    for (const KeptSum& k : sums)
        if (kept_formula_sql(k, catalog, formulas) == total.summed)
            kept = &k;
    return kept;
}

bool is_field(const NodePtr& n, const char* table, const char* column)
{
    return n && n->kind == Node::Kind::field && n->table == table && n->column == column;
}

// The template reads the summary's rows joined to their product, and
// nothing else.
bool reads_rows_of_known_products(const Template& t, const KeptSummary& k)
{
    if (t.tables.size() != 2 || !t.where.empty())
        return false;
    const SourceTable& lines = t.tables[0];
    const SourceTable& product = t.tables[1];
    if (lines.table != k.rows || lines.alias != k.rows || product.table != "medicines" ||
        product.alias != "medicines" || product.left || !product.on ||
        product.on->kind != Node::Kind::binary || product.on->op != "=")
        return false;
    const NodePtr& a = product.on->args[0];
    const NodePtr& b = product.on->args[1];
    return (is_field(a, "medicines", "mcode") && is_field(b, k.rows, "mcode")) ||
           (is_field(a, k.rows, "mcode") && is_field(b, "medicines", "mcode"));
}

// A field of the rows that is one of the summary's keys, as "table.column".
bool is_key_field(const QString& field, const KeptSummary& k)
{
    const QString rows = QString(k.rows) + ".";
    return field.startsWith(rows) && keys_of(k).contains(field.mid(rows.size()));
}

// Grouped by every key of the summary, a kept row is a group of its own:
// it is read as it stands, not grouped again.
bool one_row_a_group(const RollupPlan& plan, const KeptSummary& k)
{
    const QStringList keys = keys_of(k);
    return std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
        return std::find(plan.fields.begin(), plan.fields.end(), QString(k.rows) + "." + key) !=
               plan.fields.end();
    });
}

// `ReportGrouping::by_its_keys`: a row of the summary (a sale bill of
// `bill_sums`) has the keys and the sums of its rows of a known product. A
// grouped reading of the rows joined to their product reads it instead when
// every field it groups by, selects or prints outside a total is a key and
// every total is one the table keeps.
std::optional<KeptReading> read_by_its_keys(const KeptSummary& k, const FieldCatalog& catalog,
                                            const std::map<QString, NodePtr>& formulas,
                                            const NodePtr& selection, const RollupPlan& plan)
{
    for (const QString& f : plan.fields)
        if (!is_key_field(f, k))
            return std::nullopt;
    bool keys_only = true;
    visit(selection, [&](const Node& x) {
        if (x.kind == Node::Kind::formula ||
            (x.kind == Node::Kind::field && !is_key_field(x.table + "." + x.column, k)))
            keys_only = false;
    });
    if (!keys_only)
        return std::nullopt;

    KeptReading out;
    out.whole = true;
    out.rows_are_groups = one_row_a_group(plan, k);
    out.lines = quote_identifier(k.rows) + ".\"lines\"";
    // The rows' fields are its own columns.
    out.from = quote_identifier(k.table) + " AS " + quote_identifier(k.rows);
    const QString rows = quote_identifier(k.rows) + ".";
    for (const Total& total : plan.totals) {
        const KeptSum* kept = kept_sum_of(total, k.report.sums, catalog, formulas);
        if (!kept)
            return std::nullopt;
        // A group with no value of it sums to none, as its rows would.
        const QString column = rows + quote_identifier(kept->column);
        const QString lines_of = rows + quote_identifier(kept->lines);
        if (out.rows_are_groups)
            out.totals.push_back("CASE WHEN " + lines_of + " > 0 THEN " + column + " END");
        else
            out.totals.push_back(
                "CASE WHEN sum(" + lines_of + ") > 0 THEN " +
                (total.whole ? "CAST(sum(" + column + ") AS bigint)" : "sum(" + column + ")") + " END");
    }
    return out;
}

// A day the selection names, Date(y, m, d) of whole numbers.
std::optional<QDate> day_named(const NodePtr& n)
{
    if (!n || n->kind != Node::Kind::call || n->name != "date" || n->args.size() != 3)
        return std::nullopt;
    for (const NodePtr& a : n->args)
        if (a->kind != Node::Kind::literal || a->literal.kind() != Value::Kind::integer)
            return std::nullopt;
    const QDate d(int(n->args[0]->literal.as_int()), int(n->args[1]->literal.as_int()),
                  int(n->args[2]->literal.as_int()));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// A sale type: the line's cash, credit or counter number above 0, or such
// conditions joined by "and" and "or". The kept rows hold 1 where the
// line's number is above 0 and 0 where not (a null too: a selection keeps
// neither), so only "above 0" reads the same on both.
bool is_sale_type(const NodePtr& n, const char* rows)
{
    if (!n || n->kind != Node::Kind::binary)
        return false;
    if (n->op == "and" || n->op == "or")
        return is_sale_type(n->args[0], rows) && is_sale_type(n->args[1], rows);
    const NodePtr& number = n->args[0];
    const NodePtr& zero = n->args[1];
    return n->op == ">" &&
           (is_field(number, rows, "cash_no") || is_field(number, rows, "credit_no") ||
            is_field(number, rows, "counter_no")) &&
           zero->kind == Node::Kind::literal && zero->literal.kind() == Value::Kind::integer &&
           zero->literal.as_int() == 0;
}

// The days [from, until) and sale types of a selection made of nothing else.
struct SalesPeriod {
    QDate from;
    QDate until;
    std::vector<NodePtr> sale_types;
};

std::optional<SalesPeriod> sales_period_of(const NodePtr& selection, const char* rows)
{
    std::vector<NodePtr> parts;
    std::function<void(const NodePtr&)> split = [&](const NodePtr& n) {
        if (n && n->kind == Node::Kind::binary && n->op == "and") {
            split(n->args[0]);
            split(n->args[1]);
        } else {
            parts.push_back(n);
        }
    };
    split(selection);
    SalesPeriod p;
    for (const NodePtr& c : parts) {
        if (is_sale_type(c, rows)) {
            p.sale_types.push_back(c);
            continue;
        }
        if (!c || c->kind != Node::Kind::binary)
            return std::nullopt;
        QString op = c->op;
        std::optional<QDate> day;
        if (is_field(c->args[0], rows, "inv_date")) {
            day = day_named(c->args[1]);
        } else if (is_field(c->args[1], rows, "inv_date")) {
            day = day_named(c->args[0]);
            op = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
        }
        if (!day)
            return std::nullopt;
        auto at_least = [&](const QDate& d) {
            if (!p.from.isValid() || d > p.from)
                p.from = d;
        };
        auto before = [&](const QDate& d) {
            if (!p.until.isValid() || d < p.until)
                p.until = d;
        };
        if (op == ">=")
            at_least(*day);
        else if (op == ">")
            at_least(day->addDays(1));
        else if (op == "<")
            before(*day);
        else if (op == "<=")
            before(day->addDays(1));
        else if (op == "=") {
            at_least(*day);
            before(day->addDays(1));
        } else {
            return std::nullopt;
        }
    }
    if (!p.from.isValid() || !p.until.isValid())
        return std::nullopt;
    return p;
}

// `ReportGrouping::products_over_whole_months`: a row of the summary
// (`product_month_sums`) is a month, product, kind and sale type with the
// sums of its lines. A grouped reading of the lines joined to their product
// whose groups and printed fields are the product's, whose totals are kept
// sums and whose selection is a period of days and sale types reads the
// period's whole months there and only the days at its edges from the
// lines (product-wise sales of a year: 263 000 kept rows for a million
// lines). Any other selection reads the lines.
std::optional<KeptReading> read_products_over_whole_months(const KeptSummary& k, const FieldCatalog& catalog,
                                                           const std::map<QString, NodePtr>& formulas,
                                                           const NodePtr& selection, const RollupPlan& plan,
                                                           const SqlScope& scope)
{
    for (const QString& f : plan.fields)
        if (!f.startsWith("medicines."))
            return std::nullopt;
    const std::optional<SalesPeriod> period = sales_period_of(selection, k.rows);
    if (!period)
        return std::nullopt;
    const auto [first, last] = whole_months(period->from, period->until);
    if (first >= last)
        return std::nullopt;

    KeptReading out;
    out.selects_inside = true;
    const QString rows = quote_identifier(k.rows);
    out.lines = rows + ".\"lines\"";
    for (const Total& total : plan.totals) {
        const KeptSum* kept = kept_sum_of(total, k.report.sums, catalog, formulas);
        if (!kept)
            return std::nullopt;
        // A product with no value of it sums to none, as its lines would.
        const QString column = rows + "." + quote_identifier(kept->column);
        out.totals.push_back("CASE WHEN sum(" + rows + "." + quote_identifier(kept->lines) + ") > 0 THEN " +
                             (total.whole ? "CAST(sum(" + column + ") AS bigint)" : "sum(" + column + ")") +
                             " END");
    }

    // The kept months, their sale types read as the lines' numbers, and the
    // edges' lines, summed by product before they meet the products (a year
    // is 263 000 kept rows of 17 700 products). Each kept sum is its column
    // and its lines, in the order of the summary's sums.
    QString summed = "sum(x.lines) AS lines";
    QString read = rows + ".\"mcode\", " + rows + ".\"lines\"";
    QString kept_columns = "k.lines";
    QString line_sums = rows + ".\"mcode\", 1";
    for (const KeptSum& s : k.report.sums) {
        for (const char* c : {s.column, s.lines}) {
            summed += QString(", sum(x.%1) AS %1").arg(c);
            read += ", " + rows + "." + quote_identifier(c);
            kept_columns += QString(", k.%1").arg(c);
        }
        const QString x = kept_formula_sql(s, catalog, formulas);
        line_sums += ", coalesce(" + x + ", 0), CAST(" + x + " IS NOT NULL AS integer)";
    }
    QString sql = "(SELECT x.mcode, " + summed + " FROM (SELECT " + read +
                  " FROM (SELECT k.mcode, CAST(k.cash AS integer) AS cash_no, CAST(k.credit AS integer) AS "
                  "credit_no, CAST(k.counter AS integer) AS counter_no, " +
                  kept_columns + " FROM " + quote_identifier(k.table) +
                  " AS k WHERE k.month >= ? AND k.month < ?) AS " + rows;
    out.params << QVariant(first) << QVariant(last);
    QStringList types;
    for (const NodePtr& s : period->sale_types) types << to_sql(s, scope, out.params);
    if (!types.isEmpty())
        sql += " WHERE " + types.join(" AND ");
    // The lines of the days before the first whole month and after the last,
    // each read by its own range of days: saved lines, as the kept months
    // hold (a draft is no sale).
    for (const char* edge : {" < ?", " >= ?"}) {
        sql += " UNION ALL SELECT " + line_sums + " FROM " + rows + " AS " + rows + " WHERE (" +
               to_sql(selection, scope, out.params) + ") AND " + saved_bill_line(rows) + " AND " + rows +
               ".\"inv_date\"" + edge;
        out.params << QVariant(edge == QString(" < ?") ? first : last);
    }
    // A product's parts of a month that net to no line (avg_sale_add's
    // parts, sql/code/470_product_month_sums.sql) are no row of it.
    out.from = sql + ") AS x GROUP BY x.mcode HAVING sum(x.lines) <> 0) AS " + rows;
    return out;
}

}  // namespace

std::optional<KeptReading> kept_reading(const Template& t, const FieldCatalog& catalog,
                                        const std::map<QString, NodePtr>& formulas, const NodePtr& selection,
                                        const RollupPlan& plan, const SqlScope& scope)
{
    for (const KeptSummary& k : kept_summaries) {
        if (k.report.grouping == ReportGrouping::none || !catalog.keeps(k.table) ||
            !reads_rows_of_known_products(t, k))
            continue;
        std::optional<KeptReading> r;
        switch (k.report.grouping) {
            case ReportGrouping::none:
                break;
            case ReportGrouping::by_its_keys:
                r = read_by_its_keys(k, catalog, formulas, selection, plan);
                if (r) {
                    const auto period = sales_period_of(selection, k.rows);
                    r->days_bounded = period && period->from.isValid() && period->until.isValid();
                }
                break;
            case ReportGrouping::products_over_whole_months:
                r = read_products_over_whole_months(k, catalog, formulas, selection, plan, scope);
                break;
        }
        if (r)
            return r;
    }
    return std::nullopt;
}

}  // namespace tarvo::report
