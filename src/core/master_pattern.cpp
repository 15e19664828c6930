/*
 * Cleans typed text and writes master rows with statements built from a MasterTable's declared
 * names. Table, key and column names pass an identifier test before they enter a statement, while
 * values travel as bound parameters. add_master_row and update_master_row run inside
 * master_transaction, where they take the table's turn, run the caller's checks and only then
 * write. That order keeps a duplicate test true until the row is in. A refusal leaves the
 * transaction as an exception and reaches the caller as a SaveResult.
 */
#include "master_pattern.h"

#include <QRegularExpression>
#include <climits>

namespace tarvo::masters {

// ---- Key filters ----

namespace {

bool is_quote_like(int key)
{
    return key == '\'' || key == '"' || key == ':' || key == ';';
}

}  // namespace

int filter_key(KeyFilter filter, int key)
{
    if (key < 32)
        return key;
    switch (filter) {
        case KeyFilter::none:
            return key;
        case KeyFilter::full:
            if (key == '*' || key == '\\' || key == '#')
                return key_dropped;
            return is_quote_like(key) ? key_backquote : key;
        case KeyFilter::product:
            if (key == '\\' || key == '#')
                return key_dropped;
            return is_quote_like(key) ? key_backquote : key;
        case KeyFilter::backslash:
            return key == '\\' ? key_dropped : key;
        case KeyFilter::ledger_group:
            return (key == '\'' || key == '*' || key == '#' || key == '\\') ? key_dropped : key;
        case KeyFilter::ledger_account:
            if (key == '\'' || key == '*' || key == '#' || key == '\\')
                return key_dropped;
            return key == '"' ? key_backquote : key;
        case KeyFilter::list:
            return (key == '*' || key == '\\' || key == '#') ? key_dropped : key;
    }
    return key;
}

int apostrophe_rule(int key)
{
    return key == '\'' ? key_backquote : key;
}

// Line breaks and tabs in pasted text are below 32 and so stay in. With `full`, A*B"C becomes
// AB`C.
QString filter_text(KeyFilter filter, const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int k = filter_key(filter, c.unicode());
        if (k != key_dropped)
            out += QChar(k);
    }
    return out;
}

// ---- Typed numbers ----

double typed_value(const QString& text)
{
    // Anchored at the start only, so whatever follows the number is ignored: "12.5 KG" gives 12.5,
    // "1,200" gives 1 and "1e5" gives 1.
    static const QRegularExpression re(R"(^\s*([+-]?(\d+(\.\d*)?|\.\d+)))");
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

std::optional<int> whole_number_at_least_one(const QString& text)
{
    // Ten digits at most keep toLongLong from overflowing. 2147483648 still fits this pattern and
    // is stopped by the INT_MAX test below.
    static const QRegularExpression re(R"(^\+?\d{1,10}$)");
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    const long long v = t.toLongLong();
    if (v < 1 || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

Refusal failure_notice(const TxOutcome& tx)
{
    QString t = cannot_update_text(tx.sqlstate);
    if (!tx.message.isEmpty())
        t += "\n\n" + tx.message;
    return Refusal{t, text::title_regret, 16, QString()};
}

// ---- Master tables ----

namespace {

// Names that go into the statement text: only the table's own declared names.
QString column_of(const MasterTable& t, const QString& column)
{
    // An undeclared column throws instead of being skipped, so a misspelt name fails the whole
    // save rather than silently losing a value.
    if ((column == t.key || column == t.name || t.columns.contains(column)) && is_safe_identifier(column))
        return column;
    throw DbError("42703", "not a column of " + t.table + ": " + column);
}

QString table_of(const MasterTable& t)
{
    // The key is tested along with the table because callers put t.key into their statements
    // directly and rely on this call for both.
    if (!is_safe_identifier(t.table) || !is_safe_identifier(t.key))
        throw DbError("42P01", "not a master table: " + t.table);
    return t.table;
}

}  // namespace

// Keys 1, 2 and 5 give 6. Once row 5 is deleted the next key is 3, so a freed highest key is used
// again.
long long next_key(Db& db, const MasterTable& t)
{
    return db.scalar(QString("select coalesce(max(%1), 0) + 1 from %2").arg(t.key, table_of(t))).toLongLong();
}

void lock_master_table(Db& db, const MasterTable& t)
{
    // insert_row, update_row and delete_row do not take this turn themselves; a caller using them
    // directly must take it first if its checks are to hold.
    db.scalar("select public.tarvo_take_turn('master', pg_catalog.hashtext(?))", {table_of(t)});
}

bool value_taken(Db& db, const MasterTable& t, const QString& column, const QString& value,
                 std::optional<long long> except_key)
{
    QString sql =
        QString("select 1 from %1 where upper(%2) = upper(?)").arg(table_of(t), column_of(t, column));
    QVariantList params{value};
    if (except_key) {
        // Leaves out the row being changed, which would otherwise count as a duplicate of itself
        // when its name stays the same. The key is bound second, as its mark comes second.
        sql += QString(" and %1 <> ?").arg(t.key);
        params << *except_key;
    }
    return db.scalar(sql + " limit 1", params).isValid();
}

long long insert_row(Db& db, const MasterTable& t, const QVariantMap& values)
{
    QStringList cols;
    QStringList marks;
    QVariantList params;
    // The three lists grow in step, so the nth mark belongs to the nth column. `values` needs at
    // least one column to make a valid statement.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << column_of(t, it.key());
        marks << "?";
        params << it.value();
    }
    const QString sql = QString("insert into %1 (%2) values (%3) returning %4")
                            .arg(table_of(t), cols.join(", "), marks.join(", "), t.key);
    return db.scalar(sql, params).toLongLong();
}

int update_row(Db& db, const MasterTable& t, long long key, const QVariantMap& values)
{
    // Without columns the "set" would be empty. update_master_row reads this 0 as a vanished row,
    // so it must be given at least one column.
    if (values.isEmpty())
        return 0;
    QStringList sets;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << column_of(t, it.key()) + " = ?";
        params << it.value();
    }
    params << key;
    return db.run_sql(QString("update %1 set %2 where %3 = ?").arg(table_of(t), sets.join(", "), t.key),
                      params);
}

int delete_row(Db& db, const MasterTable& t, long long key)
{
    return db.run_sql(QString("delete from %1 where %2 = ?").arg(table_of(t), t.key), {key});
}

// With `lock` the row stays locked until the transaction ends, so it is of use only inside one.
bool row_exists(Db& db, const MasterTable& t, long long key, bool lock)
{
    return db
        .scalar(QString("select 1 from %1 where %2 = ?%3").arg(table_of(t), t.key, lock ? " for update" : ""),
                {key})
        .isValid();
}

std::optional<Reference> first_reference(Db& db, const std::vector<Reference>& refs, long long key)
{
    for (const Reference& r : refs) {
        // Throws on a bad name, since passing over it would look like "no reference" and let a
        // delete go ahead.
        if (!is_safe_identifier(r.table) || !is_safe_identifier(r.column))
            throw DbError("42P01", "not a referencing column: " + r.table + "." + r.column);
        if (db.scalar(QString("select 1 from %1 where %2 = ? limit 1").arg(r.table, r.column), {key})
                .isValid())
            return r;
    }
    return std::nullopt;
}

// `body` may run several times, so it must leave no effects outside the transaction that a second
// run would double. The key may come from a try that failed afterwards; it counts only when kind
// is saved.
SaveResult master_transaction(Db& db, const std::function<long long(Db&)>& body)
{
    SaveResult out;
    std::optional<Refusal> refusal;
    try {
        out.tx = run_in_transaction(db, retry_limit_master_save, [&](Db& d) {
            try {
                out.key = body(d);
            } catch (RefusedInTransaction& r) {
                // The refusal is kept outside before the rethrow that rolls the transaction back.
                // The move empties the exception's copy, so the outer catch reads `refusal`.
                refusal = std::move(r.refusal);
                throw;
            }
        });
    } catch (const RefusedInTransaction&) {
        return SaveResult::refuse(*refusal);
    }
    out.kind = out.tx.ok ? SaveResult::saved : SaveResult::failed;
    return out;
}

SaveResult add_master_row(Db& db, const MasterTable& t,
                          const std::function<std::optional<Refusal>(Db&)>& checks,
                          const std::function<QVariantMap(Db&)>& values)
{
    return master_transaction(db, [&](Db& d) -> long long {
        lock_master_table(d, t);
        if (checks) {
            if (auto r = checks(d))
                throw RefusedInTransaction{*r};
        }
        QVariantMap v = values(d);
        // A key supplied by `values` is overwritten here or, for a serial table, removed so that
        // the server numbers the row and insert_row reads the number back.
        if (t.key_kind == KeyKind::highest_plus_one)
            v.insert(t.key, next_key(d, t));
        else
            v.remove(t.key);
        return insert_row(d, t, v);
    });
}

SaveResult update_master_row(Db& db, const MasterTable& t, long long key,
                             const std::function<std::optional<Refusal>(Db&)>& checks,
                             const QVariantMap& values)
{
    return master_transaction(db, [&](Db& d) -> long long {
        lock_master_table(d, t);
        if (checks) {
            if (auto r = checks(d))
                throw RefusedInTransaction{*r};
        }
        // No row changed means that the key no longer exists. The throw makes the save fail
        // instead of reporting it as saved.
        if (update_row(d, t, key, values) == 0)
            throw DbError("02000", "the row of " + t.table + " is gone");
        return key;
    });
}

// ---- Similar names ----

QString like_pattern(const QString& typed, Match match)
{
    // Typed a_5% with `contains` gives %A\_5\%%. An empty text gives a pattern that matches every
    // non-null name. The column must be compared in capitals too.
    QString p;
    for (const QChar c : typed.toUpper()) {
        if (c == '%' || c == '_' || c == '\\')
            p += '\\';
        p += c;
    }
    return match == Match::prefix ? p + "%" : "%" + p + "%";
}

}  // namespace tarvo::masters
