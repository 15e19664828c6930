/*
 * Runs the lists, adds, changes and deletes of a whole family of masters from their SimpleMaster
 * declarations, with no code for a single one. Typed texts arrive as a map from column to text;
 * required_boxes checks them without the data file, duplicate_test looks for the name, and
 * values_of turns them into the columns to write. The last two are handed to the shared add and
 * update routines. Table and column names are built into the statements after passing safe, while
 * values go in as parameters.
 */
#include "simple_masters.h"

namespace tarvo::masters {

namespace {

// Names that go into statement text come from the declarations in code;
// they are checked once more so a slip there cannot reach the server.
const QString& safe(const QString& identifier)
{
    // Identifiers cannot be passed as statement parameters, so a bad one has to be stopped here.
    // It throws instead of refusing, because the fault lies in a declaration and not in what the
    // user typed.
    if (!is_safe_identifier(identifier))
        throw DbError("42602", "not a name of a master: " + identifier);
    return identifier;
}

// Gives nullptr when the form has no box for the name column; both callers test for that. The
// pointer refers into `boxes` and lives no longer than that vector.
const SimpleBox* name_box(const std::vector<SimpleBox>& boxes, const SimpleMaster& m)
{
    for (const SimpleBox& b : boxes)
        if (b.field.column == m.table.name)
            return &b;
    return nullptr;
}

QString stored_text(const SimpleBox& b, const QString& typed)
{
    const QString t = typed.trimmed();
    return b.capitals ? t.toUpper() : t;
}

// The checks that need no data file, in the order of the boxes: the name
// first, then the other required boxes.
std::optional<Refusal> required_boxes(const SimpleMaster& m, const std::vector<SimpleBox>& boxes,
                                      const QMap<QString, QString>& typed)
{
    // Only the first empty box is reported, so the order decides which message the user sees. With
    // boxes city, name, phone the checks run name, city, phone.
    std::vector<const SimpleBox*> order;
    if (const SimpleBox* n = name_box(boxes, m))
        order.push_back(n);
    for (const SimpleBox& b : boxes)
        if (b.field.column != m.table.name)
            order.push_back(&b);
    for (const SimpleBox* b : order) {
        if (b->missing && typed.value(b->field.column).trimmed().isEmpty()) {
            Refusal r = *b->missing;
            // The column replaces whatever field the declaration gave, so a caller can find the
            // box by its column.
            r.field = b->field.column;
            return r;
        }
    }
    return std::nullopt;
}

QVariantMap values_of(const std::vector<SimpleBox>& boxes, const QMap<QString, QString>& typed)
{
    QVariantMap v;
    for (const SimpleBox& b : boxes) {
        const QString t = stored_text(b, typed.value(b.field.column));
        // For a box with `dash`, text of blanks only is trimmed to nothing and stored as "-".
        if (!t.isEmpty())
            v.insert(b.field.column, t);
        else if (b.when_empty == WhenEmpty::dash)
            v.insert(b.field.column, QString("-"));
        // unset and keep: the column is not written
    }
    return v;
}

std::optional<Refusal> duplicate_test(Db& d, const SimpleMaster& m, const std::vector<SimpleBox>& boxes,
                                      const QMap<QString, QString>& typed, const Refusal& duplicate,
                                      std::optional<long long> except)
{
    // Names are unique without regard to case: the doctors' names, kept in
    // the letters typed, as much as the others kept in capitals.
    const QString name = typed.value(m.table.name).trimmed().toUpper();
    if (!value_taken(d, m.table, m.table.name, name, except))
        return std::nullopt;
    // The declared refusal is copied before its field is set, because the master's declaration is
    // const and shared by all calls.
    Refusal r = duplicate;
    if (const SimpleBox* n = name_box(boxes, m))
        r.field = n->field.column;
    return r;
}

}  // namespace

// ---- Lists ----

std::vector<ListEntry> selection_entries(Db& db, const SimpleMaster& m)
{
    const QString sql = QString("select %1, %2 from %3 order by %1, %2")
                            .arg(safe(m.table.name), safe(m.table.key), safe(m.table.table));
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query(sql); !rs.eof(); rs.move_next())
        out.push_back({rs.text(m.table.name).trimmed(), rs.integer(m.table.key)});
    return out;
}

std::optional<QMap<QString, QString>> load_simple_row(Db& db, const SimpleMaster& m, long long key)
{
    Recordset rs = db.open_query(
        QString("select * from %1 where %2 = ? limit 1").arg(safe(m.table.table), safe(m.table.key)), {key});
    if (rs.eof())
        return std::nullopt;
    QMap<QString, QString> row;
    for (int i = 0; i < rs.columns(); ++i) {
        const QVariant v = rs.value(i);
        // Null and empty text both become an empty string here, so a caller cannot tell them
        // apart.
        row.insert(rs.column_name(i), v.isNull() ? QString() : v.toString().trimmed());
    }
    return row;
}

std::optional<std::vector<QStringList>> similar_rows(Db& db, const SimpleMaster& m, const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    QString columns = safe(m.table.name);
    if (!m.similar_extra.isEmpty())
        columns += ", " + safe(m.similar_extra);
    // The name column goes in as %3 without another check, since it passed safe when `columns` was
    // built.
    const QString sql = QString("select %1 from %2 where upper(%3) like ? order by %3 limit ?")
                            .arg(columns, safe(m.table.table), m.table.name);
    std::vector<QStringList> out;
    Recordset rs = db.open_query(sql, {like_pattern(typed, Match::contains), similar_names_limit});
    for (; !rs.eof(); rs.move_next()) {
        const QString name = rs.text(m.table.name);
        QStringList line{m.similar_in_capitals ? name.toUpper() : name};
        if (!m.similar_extra.isEmpty())
            line << rs.text(m.similar_extra);
        out.push_back(line);
    }
    return out;
}

// ---- Add, change, delete ----

SaveResult add_simple_row(Db& db, const SimpleMaster& m, const QMap<QString, QString>& boxes)
{
    // An empty required box is refused before the data file is touched.
    if (auto r = required_boxes(m, m.add.boxes, boxes))
        return SaveResult::refuse(*r);
    return add_master_row(
        db, m.table,
        [&](Db& d) { return duplicate_test(d, m, m.add.boxes, boxes, m.add.duplicate, std::nullopt); },
        [&](Db&) { return values_of(m.add.boxes, boxes); });
}

SaveResult modify_simple_row(Db& db, const SimpleMaster& m, std::optional<long long> key,
                             const QMap<QString, QString>& boxes)
{
    if (!key) {
        Refusal r = m.modify.no_choice.value_or(Refusal{});
        r.field = selection_field;
        return SaveResult::refuse(r);
    }
    if (auto r = required_boxes(m, m.modify.boxes, boxes))
        return SaveResult::refuse(*r);
    // The row's own key is left out of the duplicate test, so a save under the same name, or one
    // that changes only its capitals, goes through.
    return update_master_row(
        db, m.table, *key,
        [&](Db& d) { return duplicate_test(d, m, m.modify.boxes, boxes, m.modify.duplicate, key); },
        values_of(m.modify.boxes, boxes));
}

std::optional<Refusal> simple_delete_refusal(Db& db, const SimpleMaster& m, long long key)
{
    // The tests run one at a time, since each has its own message; with two references present,
    // the one declared first is reported.
    for (const ReferenceTest& t : m.references) {
        if (first_reference(db, {t.ref}, key)) {
            Refusal r = t.refusal;
            r.field = selection_field;
            return r;
        }
    }
    return std::nullopt;
}

SaveResult delete_simple_row(Db& db, const SimpleMaster& m, long long key)
{
    return master_transaction(db, [&](Db& d) -> long long {
        // row_exists stands first in the condition, so the row is read even where the master
        // declares no refusal for a missing one; the delete then simply goes on.
        if (!row_exists(d, m.table, key, true) && m.modify.gone_at_delete) {
            Refusal r = *m.modify.gone_at_delete;
            r.field = selection_field;
            throw RefusedInTransaction{r};
        }
        // Tested again here because a reference may have been added since the question was asked.
        if (auto r = simple_delete_refusal(d, m, key))
            throw RefusedInTransaction{*r};
        delete_row(d, m.table, key);
        return key;
    });
}

}  // namespace tarvo::masters
