#include "query.h"

#include "grouped_sql.h"
#include "kept_reading.h"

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
            "select a.attname as column_name, c.relpersistence = 't' and c.relkind = 'r' as work_table, "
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
        bool work_table = false;
        for (; !rs.eof(); rs.move_next()) {
            cols.insert(rs.text("column_name").toLower(), rs.text("data_type").toLower());
            work_table = rs["work_table"].toBool();
        }
        if (cols.isEmpty())
            throw FormulaError("THE DATA FILE HAS NO TABLE " + s.table);
        c.add_table(s.alias, cols);
        if (work_table)
            c.work_tables << s.alias;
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

// A day or a whole number of a column as an ORDER BY term: the column
// itself, as an index of it reads it (a cast to bigint orders the same, but
// no index of the column serves it, so the server sorts), nulls first as the
// layout compares them. Empty for any other key.
QString column_order(const FieldCatalog& catalog, const NodePtr& k, bool descending)
{
    const QString type = k && k->kind == Node::Kind::field ? catalog.type_of(k->table, k->column) : QString();
    if (!(type == "date" || is_integer_type(type)) || !is_safe_identifier(k->table) || !is_safe_identifier(k->column))
        return {};
    return quote_identifier(k->table) + "." + quote_identifier(k->column) +
           (descending ? " DESC NULLS LAST" : " ASC NULLS FIRST");
}

// The fields with `keys` first, in their order, and the others after them
// as they came. The server sorts rows laid out as the select list names
// their columns: a key after a column of text is found by walking the
// row's columns at every comparison (half the reading of every ledger of a
// year, 274,000 records), a key at the row's head at its place.
std::vector<QString> keys_first(std::vector<QString> fields, const std::vector<QString>& keys)
{
    std::vector<QString> out;
    for (const QString& k : keys) {
        const auto it = std::find_if(fields.begin(), fields.end(),
                                     [&](const QString& f) { return f.compare(k, Qt::CaseInsensitive) == 0; });
        if (it != fields.end()) {
            out.push_back(*it);
            fields.erase(it);
        }
    }
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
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

    // A work table read record by record (every ledger of a year, 1.1
    // million records at four times) comes in the layout's order when
    // its groups and sort keys are its own days and whole numbers: the
    // server orders it as the layout compares (no null before a value),
    // the rows as the table holds them where the keys are equal, as the
    // layout's stable sort would keep them. The layout then finds the
    // records in order and holds no keys, ranks and second copy of each
    // column to sort them.
    QStringList work_order;
    std::vector<QString> work_keys;
    if (!plan && !t.tables.empty() && catalog.is_work_table(t.tables.front().alias)) {
        const QString first = t.tables.front().alias;
        bool ordered = !t.groups.empty() || !t.sort.empty();
        auto order_key = [&](const NodePtr& k, bool descending) {
            const bool own = k && k->kind == Node::Kind::field && k->table.compare(first, Qt::CaseInsensitive) == 0;
            const QString column = own ? column_order(catalog, k, descending) : QString();
            if (column.isEmpty())
                return false;
            work_order << column;
            work_keys.push_back(k->field_key());
            return true;
        };
        for (const Group& g : t.groups)
            ordered = ordered && order_key(g.key, false);
        for (const SortKey& s : t.sort)
            ordered = ordered && order_key(s.key, s.descending);
        if (ordered) {
            work_order << quote_identifier(first) + ".ctid";
        } else {
            work_order.clear();
            work_keys.clear();
        }
    }

    // The select list: every field named anywhere (grouped: those printed
    // outside a total), each checked; a work table's keys first.
    QStringList select;
    QStringList group_by;
    for (const QString& key :
         keys_first(plan ? plan->fields : referenced_fields(t, formulas, selection, group_selection, false),
                    work_keys)) {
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
            if (const QString column = column_order(catalog, k, descending); !column.isEmpty()) {
                order_by << column;
                return true;
            }
            QVariantList key_params;
            ExactArithmetic writer(catalog, formulas, key_params);
            const auto x = writer.write(k);
            if (!x)
                return false;
            order_params += key_params;
            order_by << x->text + (descending ? " DESC NULLS LAST" : " ASC NULLS FIRST");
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
        const qsizetype group_terms = order_by.size();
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
            // Only the groups' own keys over a span of days: a sort key after
            // them is sorted by the server over the index's order, and rows
            // picked from every day are fewer to sort than to walk the
            // index for.
            q.in_index_order = kept_rows && kept->days_bounded && order_params.isEmpty() &&
                               order_by.size() == group_terms;
        }
    } else if (!work_order.isEmpty()) {
        sql += " ORDER BY " + work_order.join(", ");
    }
    q.sql = sql;
    q.params = params;
    return q;
}

}  // namespace tarvo::report
