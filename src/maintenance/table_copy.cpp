/*
 * Copies rows between two open data files and compares what they hold. copy_table settles the
 * columns from both catalogs, reads the source rows as JSON, sends them in batches and finally
 * moves the target's sequences. It neither begins nor commits a transaction, so the caller must
 * hold one on the target for a failed copy to leave nothing behind.
 */
#include "table_copy.h"

namespace tarvo {

namespace {

QString column_list(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns) quoted << quote_identifier(c);
    return quoted.join(", ");
}

}  // namespace

void begin_snapshot(Db& db)
{
    db.begin();
    // PostgreSQL accepts an isolation level only before the transaction's first query, so this
    // must directly follow the begin.
    db.run_sql("set transaction isolation level repeatable read, read only");
}

QStringList table_columns(Db& db, const QString& table)
{
    QStringList out;
    // to_regclass gives null for an unknown table instead of an error, which yields the empty
    // list. System columns have numbers below 1, and dropped columns stay in the catalog, so both
    // are filtered out.
    const auto rows = db.rows(
        "select attname::text as name from pg_attribute where attrelid = to_regclass(?) and attnum > 0 "
        "and not attisdropped order by attnum",
        {"public." + quote_identifier(table)});
    for (const QVariantMap& r : rows) out << r.value("name").toString();
    return out;
}

QStringList common_columns(Db& from, Db& to, const QString& table)
{
    const QStringList source = table_columns(from, table);
    QStringList out;
    for (const QString& c : table_columns(to, table))
        if (source.contains(c) && is_safe_identifier(c))
            out << c;
    return out;
}

long long copy_table(Db& from, Db& to, const TableCopy& copy)
{
    const QString table = quote_identifier(copy.table);
    QStringList columns = common_columns(from, to, copy.table);
    if (!copy.columns.isEmpty()) {
        QStringList chosen;
        for (const QString& c : copy.columns)
            if (columns.contains(c))
                chosen << c;
        columns = chosen;
    }
    // Checked before the delete below, so a copy with nothing to transfer does not empty the
    // target first.
    if (columns.isEmpty())
        throw DbError("42P01", "no columns of " + copy.table + " to copy");
    if (copy.replace)
        to.run_sql("delete from " + table);

    const QString list = column_list(columns);
    Recordset rs = from.open_query("select row_to_json(r)::text from (select " + list + " from " + table +
                                       (copy.where.isEmpty() ? QString() : " where " + copy.where) + ") r",
                                   copy.params);
    // JSON keys are matched to columns by name. Naming the columns in the insert lets those the
    // source lacks take their defaults.
    const QString insert = copy.past_triggers ? QString("select public.tarvo_copy_rows(?, ?::json)")
                                              : "insert into " + table + " (" + list + ") select " + list +
                                                    " from json_populate_recordset(null::" + table + ", ?::json)";
    // At least 1, because the loop compares for equality and a size of 0 would never be reached.
    const int batch_rows = std::max(1, copy.batch_rows);
    long long copied = 0;
    QString batch;
    int in_batch = 0;
    auto send = [&] {
        if (in_batch == 0)
            return;
        if (copy.past_triggers)
            to.scalar(insert, {copy.table, "[" + batch + "]"});
        else
            to.run_sql(insert, {"[" + batch + "]"});
        copied += in_batch;
        batch.clear();
        in_batch = 0;
    };
    for (; !rs.eof(); rs.move_next()) {
        if (in_batch > 0)
            batch += ',';
        batch += rs.value(0).toString();
        if (++in_batch == batch_rows)
            send();
    }
    // Sends the remainder: 1200 rows in batches of 500 leave 200 here. With no remainder, send
    // does nothing.
    send();
    move_serials_past_keys(to, copy.table);
    return copied;
}

void move_serials_past_keys(Db& db, const QString& table)
{
    const QString quoted = quote_identifier(table);
    const auto serials = db.rows(
        "select a.attname::text as col, pg_get_serial_sequence(?, a.attname) as seq from pg_attribute a "
        "where a.attrelid = to_regclass(?) and a.attnum > 0 and not a.attisdropped "
        "and pg_get_serial_sequence(?, a.attname) is not null",
        {"public." + quoted, "public." + quoted, "public." + quoted});
    for (const QVariantMap& s : serials) {
        const QString col = quote_identifier(s.value("col").toString());
        // An empty table gives a null maximum and changes nothing, as does a maximum below 1. With
        // highest key 120 and a sequence at 80, the next value is 121; a sequence at 150 stays.
        db.scalar("select setval(cast(? as regclass), x.m) from (select max(" + col + ")::bigint as m from " +
                      quoted +
                      ") x where x.m >= 1 and x.m > coalesce(pg_sequence_last_value(cast(? as regclass)), 0)",
                  {s.value("seq"), s.value("seq")});
    }
}

QString table_digest(Db& db, const QString& table, const QStringList& columns, const QString& where,
                     const QVariantList& params)
{
    // Sorting the rows by their text makes the digest independent of storage order. Both sides
    // must pass the columns in the same order.
    return db
        .scalar("select count(*)::text || ':' || coalesce(md5(string_agg(t::text, '|' order by t::text)), '') "
                "from (select " +
                    column_list(columns) + " from " + quote_identifier(table) +
                    (where.isEmpty() ? QString() : " where " + where) + ") t",
                params)
        .toString();
}

}  // namespace tarvo
