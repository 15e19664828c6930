#include "query.h"

#include "core/db.h"

#include <set>

namespace tarvo::report {

FieldCatalog read_catalog(Db& db, const Template& t)
{
    FieldCatalog c;
    for (const SourceTable& s : t.tables) {
        QMap<QString, QString> cols;
        Recordset rs = db.open_query(
            "select column_name, data_type from information_schema.columns "
            "where table_schema = coalesce((select n.nspname from pg_class c join pg_namespace n "
            "on n.oid = c.relnamespace where c.oid = to_regclass(?)), current_schema()) "
            "and table_name = ? order by ordinal_position",
            {s.table, s.table});
        for (; !rs.eof(); rs.move_next())
            cols.insert(rs.text("column_name").toLower(), rs.text("data_type").toLower());
        if (cols.isEmpty())
            throw FormulaError("THE DATA FILE HAS NO TABLE " + s.table);
        c.add_table(s.alias, cols);
    }
    return c;
}

namespace {

// Every expression of the template, the selections and the formulas they reach.
std::vector<NodePtr> reachable_expressions(const Template& t, const std::map<QString, NodePtr>& formulas,
                                           const NodePtr& selection, const NodePtr& group_selection)
{
    std::vector<NodePtr> roots;
    for (const SourceTable& s : t.tables) roots.push_back(s.on);
    for (const NodePtr& w : t.where) roots.push_back(w);
    for (const SortKey& k : t.sort) roots.push_back(k.key);
    for (const Group& g : t.groups) roots.push_back(g.key);
    for (const Band& b : t.bands) {
        roots.push_back(b.suppress);
        for (const Item& i : b.items) {
            roots.push_back(i.expr);
            roots.push_back(i.suppress);
        }
    }
    roots.push_back(selection);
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
                                       const NodePtr& selection, const NodePtr& group_selection)
{
    std::vector<QString> fields;
    std::set<QString> seen;
    for (const NodePtr& n : reachable_expressions(t, formulas, selection, group_selection)) {
        visit(n, [&](const Node& x) {
            if (x.kind == Node::Kind::field && !seen.count(x.field_key())) {
                seen.insert(x.field_key());
                fields.push_back(x.field_key());
            }
        });
    }
    return fields;
}

BuiltQuery build_query(const Template& t, const FieldCatalog& catalog,
                       const std::map<QString, NodePtr>& formulas, const NodePtr& selection,
                       const NodePtr& group_selection)
{
    BuiltQuery q;
    SqlScope scope;
    scope.catalog = &catalog;
    scope.formula = [&](const QString& name) -> NodePtr {
        const auto f = formulas.find(name);
        return f == formulas.end() ? nullptr : f->second;
    };

    // The select list: every field named anywhere, each checked.
    QStringList select;
    for (const QString& key : referenced_fields(t, formulas, selection, group_selection)) {
        const int dot = key.indexOf('.');
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::field;
        n->table = key.left(dot);
        n->column = key.mid(dot + 1);
        QVariantList none;
        const QString expr = to_sql(n, scope, none);  // throws for an unknown field
        select << expr + " AS " + quote_identifier(QString("f%1").arg(q.fields.size()));
        q.fields.push_back(key);
        q.types.push_back(catalog.type_of(n->table, n->column));
    }
    if (select.isEmpty())
        select << "1 AS f";

    QString sql = "SELECT " + select.join(", ") + " FROM ";
    QVariantList params;
    for (size_t i = 0; i < t.tables.size(); ++i) {
        const SourceTable& s = t.tables[i];
        QString name = quote_identifier(s.table);
        if (s.alias != s.table)
            name += " AS " + quote_identifier(s.alias);
        if (i == 0) {
            sql += name;
            continue;
        }
        sql += (s.left ? " LEFT JOIN " : " JOIN ") + name + " ON ";
        sql += s.on ? to_sql(s.on, scope, params) : QString("TRUE");
    }
    QStringList conditions;
    for (const NodePtr& w : t.where) conditions << to_sql(w, scope, params);
    if (selection)
        conditions << to_sql(selection, scope, params);
    if (!conditions.isEmpty())
        sql += " WHERE " + conditions.join(" AND ");
    q.sql = sql;
    q.params = params;
    return q;
}

DataSet fetch(Db& db, const BuiltQuery& q)
{
    DataSet d;
    d.fields = q.fields;
    for (size_t i = 0; i < q.fields.size(); ++i) d.index.insert(q.fields[i], int(i));
    Recordset rs = db.open_query(q.sql, q.params);
    for (; !rs.eof(); rs.move_next()) {
        std::vector<Value> row;
        row.reserve(q.fields.size());
        for (size_t i = 0; i < q.fields.size(); ++i)
            row.push_back(Value::from_column(rs.value(int(i)), q.types[i]));
        d.rows.push_back(std::move(row));
    }
    return d;
}

}  // namespace tarvo::report
