#include "query.h"

#include "core/cursor.h"
#include "core/dates.h"
#include "core/db.h"
#include "core/kept_summaries.h"

#include <algorithm>
#include <memory>

#include <optional>
#include <span>
#include <set>

namespace tarvo::report {

FieldCatalog read_catalog(Db& db, const Template& t)
{
    FieldCatalog c;
    for (const SourceTable& s : t.tables) {
        QMap<QString, QString> cols;
        // The relation the name resolves to: a report's work table is a
        // temporary table of this connection, found before the data file's
        // own. Its columns and their types as the information schema gives
        // them (its view of every column of the data file took tens of
        // milliseconds a table to plan and read): the same columns the user
        // may see, a domain by its base type, an array or a type of its own
        // by its kind.
        Recordset rs = db.open_query(
            "select a.attname as column_name, "
            "case when t.typtype = 'd' then "
            "case when bt.typelem <> 0 and bt.typlen = -1 then 'ARRAY' "
            "when nbt.nspname = 'pg_catalog' then pg_catalog.format_type(t.typbasetype, null) "
            "else 'USER-DEFINED' end "
            "else case when t.typelem <> 0 and t.typlen = -1 then 'ARRAY' "
            "when nt.nspname = 'pg_catalog' then pg_catalog.format_type(a.atttypid, null) "
            "else 'USER-DEFINED' end end as data_type "
            "from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid "
            "join pg_catalog.pg_type t on t.oid = a.atttypid "
            "join pg_catalog.pg_namespace nt on nt.oid = t.typnamespace "
            "left join (pg_catalog.pg_type bt join pg_catalog.pg_namespace nbt on nbt.oid = bt.typnamespace) "
            "on t.typtype = 'd' and t.typbasetype = bt.oid "
            "where a.attrelid = pg_catalog.to_regclass(pg_catalog.quote_ident(?)) and a.attnum > 0 "
            "and not a.attisdropped and c.relkind in ('r', 'v', 'f', 'p') "
            "and (pg_catalog.pg_has_role(c.relowner, 'USAGE') "
            "or pg_catalog.has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
            "order by a.attnum",
            {s.table});
        for (; !rs.eof(); rs.move_next())
            cols.insert(rs.text("column_name").toLower(), rs.text("data_type").toLower());
        if (cols.isEmpty())
            throw FormulaError("THE DATA FILE HAS NO TABLE " + s.table);
        c.add_table(s.alias, cols);
        // The kept summaries of the table's rows that may serve the
        // reading, those the data file has.
        QStringList serving;
        QStringList present;
        QVariantList names;
        for (const KeptSummary& k : kept_summaries)
            if (k.report.grouping != ReportGrouping::none && s.table == k.rows) {
                present << QString("to_regclass(?) is not null as k%1").arg(serving.size());
                names << QString("public.") + k.table;
                serving << k.table;
            }
        if (!serving.isEmpty()) {
            const QVariantMap kept = db.rows("select " + present.join(", "), names).at(0);
            for (int i = 0; i < serving.size(); ++i)
                if (kept.value(QString("k%1").arg(i)).toBool())
                    c.kept_tables << serving[i];
        }
    }
    return c;
}

namespace {

// Every expression of the template, the selections and the formulas they
// reach; without `server_conditions`, not those the server alone evaluates
// (the tables' joins, the template's conditions and the record selection).
std::vector<NodePtr> reachable_expressions(const Template& t, const std::map<QString, NodePtr>& formulas,
                                           const NodePtr& selection, const NodePtr& group_selection,
                                           bool server_conditions = true)
{
    std::vector<NodePtr> roots;
    if (server_conditions) {
        for (const SourceTable& s : t.tables) roots.push_back(s.on);
        for (const NodePtr& w : t.where) roots.push_back(w);
        roots.push_back(selection);
    }
    for (const SortKey& k : t.sort) roots.push_back(k.key);
    for (const Group& g : t.groups) roots.push_back(g.key);
    for (const Band& b : t.bands) {
        roots.push_back(b.suppress);
        for (const Item& i : b.items) {
            roots.push_back(i.expr);
            roots.push_back(i.suppress);
        }
    }
    roots.push_back(group_selection);

    std::vector<NodePtr> out;
    std::set<QString> seen;
    std::vector<NodePtr> work = roots;
    while (!work.empty()) {
        NodePtr n = work.back();
        work.pop_back();
        if (!n)
            continue;
        out.push_back(n);
        visit(n, [&](const Node& x) {
            if (x.kind != Node::Kind::formula || seen.count(x.name))
                return;
            seen.insert(x.name);
            const auto f = formulas.find(x.name);
            if (f != formulas.end())
                work.push_back(f->second);
        });
    }
    return out;
}

}  // namespace

std::vector<QString> referenced_fields(const Template& t, const std::map<QString, NodePtr>& formulas,
                                       const NodePtr& selection, const NodePtr& group_selection,
                                       bool server_conditions)
{
    std::vector<QString> fields;
    std::set<QString> seen;
    for (const NodePtr& n :
         reachable_expressions(t, formulas, selection, group_selection, server_conditions)) {
        visit(n, [&](const Node& x) {
            if (x.kind == Node::Kind::field && !seen.count(x.field_key())) {
                seen.insert(x.field_key());
                fields.push_back(x.field_key());
            }
        });
    }
    return fields;
}

namespace {

// ---- Reading a report grouped ----

bool is_integer_type(const QString& t)
{
    return t == "smallint" || t == "integer" || t == "bigint";
}

// One total of the template the data file forms per group of records.
struct Total {
    QString function;  // sum, count, maximum, minimum
    const Node* arg = nullptr;
    QString sql;  // the aggregate over the group, with its values in `params`
    QVariantList params;
    QString type;  // as the catalog names types, so that Value::from_column reads it
    QString summed;  // a sum: the SQL of what it adds up, record by record
    bool whole = false;  // a sum of whole numbers
};

// Writes an argument of Sum or Count as SQL that yields, record by record,
// exactly what the layout's evaluation would: whole numbers stay whole,
// every product of numbers is rounded to four places at once and halves
// away from zero, as Money rounds. Anything else is not translated
// (std::nullopt), and the report is then read record by record.
class ExactArithmetic {
public:
    ExactArithmetic(const FieldCatalog& catalog, const std::map<QString, NodePtr>& formulas,
                    QVariantList& params)
        : catalog_(catalog), formulas_(formulas), params_(params)
    {
    }

    struct Sql {
        QString text;
        bool integer = false;
    };

    std::optional<Sql> write(const NodePtr& n, int depth = 0)
    {
        if (!n || depth > max_formula_depth)
            return std::nullopt;
        switch (n->kind) {
            case Node::Kind::literal:
                if (n->literal.kind() == Value::Kind::integer) {
                    params_.append(QVariant(qlonglong(n->literal.as_int())));
                    return Sql{"CAST(? AS bigint)", true};
                }
                if (n->literal.kind() == Value::Kind::number) {
                    params_.append(n->literal.as_number().to_variant());
                    return Sql{"CAST(? AS numeric)", false};
                }
                return std::nullopt;
            case Node::Kind::field: {
                const QString type = catalog_.type_of(n->table, n->column);
                if (!is_safe_identifier(n->table) || !is_safe_identifier(n->column))
                    return std::nullopt;
                const QString col = quote_identifier(n->table) + "." + quote_identifier(n->column);
                if (is_integer_type(type))
                    return Sql{"CAST(" + col + " AS bigint)", true};
                if (type == "numeric")  // read to four places, as Money reads it
                    return Sql{"round(" + col + ", 4)", false};
                return std::nullopt;
            }
            case Node::Kind::formula: {
                const auto f = formulas_.find(n->name);
                if (f == formulas_.end())
                    return std::nullopt;
                return write(f->second, depth + 1);
            }
            case Node::Kind::unary: {
                if (n->op != "neg")
                    return std::nullopt;
                const auto a = write(n->args[0], depth);
                if (!a)
                    return std::nullopt;
                return Sql{"(-" + a->text + ")", a->integer};
            }
            case Node::Kind::binary: {
                if (n->op != "+" && n->op != "-" && n->op != "*")
                    return std::nullopt;
                const auto a = write(n->args[0], depth);
                if (!a)
                    return std::nullopt;
                const auto b = write(n->args[1], depth);
                if (!b)
                    return std::nullopt;
                if (a->integer && b->integer)
                    return Sql{"(" + a->text + " " + n->op + " " + b->text + ")", true};
                const QString x = "CAST(" + a->text + " AS numeric)";
                const QString y = "CAST(" + b->text + " AS numeric)";
                if (n->op == "*")
                    return Sql{"round(" + x + " * " + y + ", 4)", false};
                return Sql{"(" + x + " " + n->op + " " + y + ")", false};
            }
            case Node::Kind::call:
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    const FieldCatalog& catalog_;
    const std::map<QString, NodePtr>& formulas_;
    QVariantList& params_;
};

// What a grouped reading needs: the fields printed outside a total (the
// rows are grouped by them) and every total. Empty when the template must
// be read record by record: it has a detail band, no groups, or an
// expression whose value depends on the single records (RecordNumber, a
// running or page sum, an average, a total the data file cannot form
// exactly).
struct RollupPlan {
    std::vector<QString> fields;
    std::vector<Total> totals;
};

std::optional<RollupPlan> plan_rollup(const Template& t, const FieldCatalog& catalog,
                                      const std::map<QString, NodePtr>& formulas,
                                      const NodePtr& group_selection)
{
    if (t.groups.empty())
        return std::nullopt;
    for (const Band& b : t.bands)
        if (b.kind == Band::Kind::detail)
            return std::nullopt;

    RollupPlan plan;
    std::set<QString> seen_fields;
    std::set<std::pair<QString, const Node*>> seen_totals;
    bool ok = true;

    std::function<void(const NodePtr&, int)> walk = [&](const NodePtr& n, int depth) {
        if (!n || !ok)
            return;
        if (depth > max_formula_depth) {
            ok = false;
            return;
        }
        switch (n->kind) {
            case Node::Kind::field:
                if (!seen_fields.count(n->field_key())) {
                    seen_fields.insert(n->field_key());
                    plan.fields.push_back(n->field_key());
                }
                return;
            case Node::Kind::formula: {
                const auto f = formulas.find(n->name);
                if (f != formulas.end())
                    walk(f->second, depth + 1);
                return;
            }
            case Node::Kind::call:
                break;
            default:
                for (const NodePtr& a : n->args) walk(a, depth);
                return;
        }
        const QString& fn = n->name;
        if (fn == "recordnumber") {
            ok = false;
            return;
        }
        if (!is_aggregate_function(fn)) {
            for (const NodePtr& a : n->args) walk(a, depth);
            return;
        }
        for (size_t i = 1; i < n->args.size(); ++i) walk(n->args[i], depth);  // the scope
        const NodePtr& arg = n->args.empty() ? NodePtr() : n->args[0];
        if (!arg || seen_totals.count({fn, arg.get()}))
            return;
        Total total;
        total.function = fn;
        total.arg = arg.get();
        if (fn == "sum" || fn == "count") {
            ExactArithmetic writer(catalog, formulas, total.params);
            const auto x = writer.write(arg);
            if (x && fn == "sum") {
                total.sql = x->integer ? "CAST(sum(" + x->text + ") AS bigint)" : "sum(" + x->text + ")";
                total.summed = x->text;
                total.whole = x->integer;
                total.type = x->integer ? "bigint" : "numeric";
            } else if (x || (arg->kind == Node::Kind::field && fn == "count")) {
                // A count of a field of any kind counts the records where it is not null.
                if (!x) {
                    total.params.clear();
                    if (!is_safe_identifier(arg->table) || !is_safe_identifier(arg->column) ||
                        catalog.type_of(arg->table, arg->column).isEmpty()) {
                        ok = false;
                        return;
                    }
                }
                const QString counted =
                    x ? x->text : quote_identifier(arg->table) + "." + quote_identifier(arg->column);
                total.sql = "count(" + counted + ")";
                total.type = "bigint";
            } else {
                ok = false;
                return;
            }
        } else if (fn == "maximum" || fn == "minimum") {
            // Texts are ordered by the layout without regard to case, which
            // the server's collation does not promise: numbers and days only.
            const QString type =
                arg->kind == Node::Kind::field ? catalog.type_of(arg->table, arg->column) : QString();
            if (!(is_integer_type(type) || type == "numeric" || type == "date") ||
                !is_safe_identifier(arg->table) || !is_safe_identifier(arg->column)) {
                ok = false;
                return;
            }
            total.sql = QString(fn == "maximum" ? "max(" : "min(") + quote_identifier(arg->table) + "." +
                        quote_identifier(arg->column) + ")";
            total.type = type;
        } else {
            ok = false;  // average, distinct count, running and page sums look at single records
            return;
        }
        seen_totals.insert({fn, arg.get()});
        plan.totals.push_back(std::move(total));
    };

    for (const Group& g : t.groups) walk(g.key, 0);
    for (const Band& b : t.bands) {
        walk(b.suppress, 0);
        for (const Item& i : b.items) {
            walk(i.expr, 0);
            walk(i.suppress, 0);
        }
    }
    walk(group_selection, 0);
    if (!ok)
        return std::nullopt;
    return plan;
}

// ---- Reading a kept summary in place of its rows ----

// A kept summary read in place of the rows it sums (core/kept_summaries.h):
// what the statement reads for them, the totals, and how the kept rows
// make the groups.
struct KeptReading {
    // Read for the template's first table under its name. With `whole`, the
    // kept rows are the whole source (the template's other tables are not
    // joined: every field it reads is the summary's own); otherwise the
    // template's other tables join it as they join the rows.
    QString from;
    bool whole = false;
    QVariantList params;           // of `from`
    std::vector<QString> totals;   // in the order of the plan's
    QString lines;                 // how many rows a row read stands for
    bool selects_inside = false;   // the selection is applied within `from`
    bool rows_are_groups = false;  // a kept row is a group as it stands
};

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
    // each read by its own range of days.
    for (const char* edge : {" < ?", " >= ?"}) {
        sql += " UNION ALL SELECT " + line_sums + " FROM " + rows + " AS " + rows + " WHERE (" +
               to_sql(selection, scope, out.params) + ") AND " + rows + ".\"inv_date\"" + edge;
        out.params << QVariant(edge == QString(" < ?") ? first : last);
    }
    out.from = sql + ") AS x GROUP BY x.mcode) AS " + rows;
    return out;
}

// The first kept summary the data file has that serves the template's
// grouped reading, in the order of the list, read in place of its rows; or
// none, and the rows are read.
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

}  // namespace

BuiltQuery build_query(const Template& t, const FieldCatalog& catalog,
                       const std::map<QString, NodePtr>& formulas, const NodePtr& selection,
                       const NodePtr& group_selection, bool grouped)
{
    BuiltQuery q;
    SqlScope scope;
    scope.catalog = &catalog;
    scope.formula = [&](const QString& name) -> NodePtr {
        const auto f = formulas.find(name);
        return f == formulas.end() ? nullptr : f->second;
    };

    // The fields printed outside a total are checked as every field is (the
    // plan may name fields of tables the template does not read).
    const std::optional<RollupPlan> plan =
        grouped ? plan_rollup(t, catalog, formulas, group_selection) : std::nullopt;

    // The select list: every field named anywhere (grouped: those printed
    // outside a total), each checked.
    QStringList select;
    QStringList group_by;
    for (const QString& key :
         plan ? plan->fields : referenced_fields(t, formulas, selection, group_selection, false)) {
        const int dot = key.indexOf('.');
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::field;
        n->table = key.left(dot);
        n->column = key.mid(dot + 1);
        QVariantList none;
        const QString expr = to_sql(n, scope, none);  // throws for an unknown field
        select << expr + " AS " + quote_identifier(QString("f%1").arg(q.fields.size()));
        group_by << expr;
        q.fields.push_back(key);
        q.types.push_back(catalog.type_of(n->table, n->column));
    }
    QVariantList params;
    const std::optional<KeptReading> kept =
        plan ? kept_reading(t, catalog, formulas, selection, *plan, scope) : std::nullopt;
    if (plan) {
        // The totals' values come before the FROM clause's, in the order of their marks.
        // A total printed in several bands (a bill's line and the grand
        // total, a profit beside its sale) is formed once: every numeric sum
        // the server forms over a year of lines costs about what reading them does.
        std::map<QString, int> formed;
        for (size_t i = 0; i < plan->totals.size(); ++i) {
            Total total = plan->totals[i];
            if (kept) {
                total.sql = kept->totals[i];
                total.params.clear();
            }
            QString same = total.function + "|" + total.sql;
            for (const QVariant& v : total.params) same += "|" + QString(v.typeName()) + ":" + v.toString();
            if (const auto f = formed.find(same); f != formed.end()) {
                q.rollup.columns[{total.function, total.arg}] = f->second;
                continue;
            }
            const int column = int(q.fields.size());
            formed[same] = column;
            select << total.sql + " AS " + quote_identifier(QString("f%1").arg(column));
            params += total.params;
            q.fields.push_back(QString("%1(#%2)").arg(total.function).arg(column));
            q.types.push_back(total.type);
            q.rollup.columns[{total.function, total.arg}] = column;
        }
        q.rollup.records_column = int(q.fields.size());
        // A kept row counts its rows; read as it stands, it is one group.
        const QString records = !kept                   ? QString("count(*)")
                                : kept->rows_are_groups ? kept->lines
                                                        : "CAST(sum(" + kept->lines + ") AS bigint)";
        select << records + " AS " + quote_identifier(QString("f%1").arg(q.fields.size()));
        q.fields.push_back("count(*)");
        q.types.push_back("bigint");
    }
    if (select.isEmpty())
        select << "1 AS f";

    QString sql = "SELECT " + select.join(", ") + " FROM ";
    if (kept && kept->whole) {
        sql += kept->from;
        params += kept->params;
    }
    for (size_t i = 0; !(kept && kept->whole) && i < t.tables.size(); ++i) {
        const SourceTable& s = t.tables[i];
        QString name = quote_identifier(s.table);
        if (s.alias != s.table)
            name += " AS " + quote_identifier(s.alias);
        if (i == 0) {
            if (kept) {
                sql += kept->from;
                params += kept->params;
            } else {
                sql += name;
            }
            continue;
        }
        sql += (s.left ? " LEFT JOIN " : " JOIN ") + name + " ON ";
        sql += s.on ? to_sql(s.on, scope, params) : QString("TRUE");
    }
    QStringList conditions;
    for (const NodePtr& w : t.where) conditions << to_sql(w, scope, params);
    if (selection && !(kept && kept->selects_inside))
        conditions << to_sql(selection, scope, params);
    const bool kept_rows = kept && kept->rows_are_groups;
    if (kept_rows)
        conditions << kept->lines + " > 0";
    if (!conditions.isEmpty())
        sql += " WHERE " + conditions.join(" AND ");
    if (plan) {
        // Without a field outside a total there is still no row for no records.
        // Read a row a bill, the kept rows are the groups already.
        if (!kept_rows) {
            if (!group_by.isEmpty())
                sql += " GROUP BY " + group_by.join(", ");
            sql += kept ? " HAVING sum(" + kept->lines + ") > 0" : QString(" HAVING count(*) > 0");
        }
        // The groups come in their order, so the layout finds them without
        // sorting: a key goes into the ORDER BY only where the server orders
        // it as the layout compares (whole numbers, numbers read to four
        // places, days; no null before a value). The layout still checks
        // the order and sorts what is not.
        QStringList order_by;
        QVariantList order_params;
        auto order_key = [&](const NodePtr& k, bool descending) {
            QString text;
            // A day or a whole number of a column is ordered by the column
            // itself, as an index of it reads it (a cast to bigint orders the
            // same, but no index of the column serves it, so the server sorts).
            const QString type =
                k && k->kind == Node::Kind::field ? catalog.type_of(k->table, k->column) : QString();
            if ((type == "date" || is_integer_type(type)) && is_safe_identifier(k->table) &&
                is_safe_identifier(k->column)) {
                text = quote_identifier(k->table) + "." + quote_identifier(k->column);
            } else {
                QVariantList key_params;
                ExactArithmetic writer(catalog, formulas, key_params);
                const auto x = writer.write(k);
                if (!x)
                    return false;
                text = x->text;
                order_params += key_params;
            }
            order_by << text + (descending ? " DESC NULLS LAST" : " ASC NULLS FIRST");
            return true;
        };
        bool ordered = true;
        for (const Group& g : t.groups)
            if (ordered)
                ordered = order_key(g.key, false);
        if (!ordered) {  // a sort on some of the keys would not spare the layout's
            order_by.clear();
            order_params.clear();
        }
        // The sort keys the layout can read from a grouped row, as it reads them.
        for (const SortKey& s : t.sort) {
            if (!ordered)
                break;
            bool readable = true;
            visit(s.key, [&](const Node& x) {
                if (x.kind == Node::Kind::formula || x.kind == Node::Kind::call ||
                    (x.kind == Node::Kind::field &&
                     std::find(plan->fields.begin(), plan->fields.end(), x.field_key()) == plan->fields.end()))
                    readable = false;
            });
            if (readable)
                ordered = order_key(s.key, s.descending);
        }
        if (!order_by.isEmpty()) {
            sql += " ORDER BY " + order_by.join(", ");
            params += order_params;
        }
    }
    q.sql = sql;
    q.params = params;
    return q;
}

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
