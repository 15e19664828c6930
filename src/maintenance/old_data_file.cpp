/*
 * Brings tables of an Access file into temporary staging tables: mdbtools prints them as CSV, the
 * CSV is parsed into rows, and the rows reach the database as JSON batches. Reading and checking
 * come before the loading transaction, so a missing table or column leaves earlier staging tables
 * as they were. Staging tables belong to the session, so the statements that read them must run on
 * the same connection. The helpers at the end only build SQL text that turns staged texts into
 * values.
 */
#include "old_data_file.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace tarvo {

namespace {

// Bounds the JSON sent with one insert: 4500 rows go as 2000, 2000 and 500.
const int staging_batch_rows = 2000;

// Runs one mdbtools program; its standard output, or DbError with what went wrong.
QByteArray run_program(const QString& program, const QStringList& arguments, int timeout_ms)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted())
        throw DbError(QString(),
                      program + " COULD NOT BE STARTED. IS MDBTOOLS INSTALLED?\n" + p.errorString());
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        // kill() does not wait for the process to end, so it is waited for before p is destroyed.
        p.waitForFinished();
        throw DbError(QString(), program + " DID NOT FINISH.");
    }
    const QByteArray out = p.readAllStandardOutput();
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    // A crashed program may leave no useful exit code, so the exit status is tested too.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DbError(QString(),
                      QString("%1 ENDED WITH STATUS %2.\n%3").arg(program).arg(p.exitCode()).arg(err));
    return out;
}

}  // namespace

OldTable parse_mdb_export(const QByteArray& csv)
{
    const QString text = QString::fromUtf8(csv);
    OldTable out;
    QStringList record;
    QString field;
    bool quoted = false;      // inside quotes
    bool was_quoted = false;  // the field had quotes (an empty one is an empty text)
    bool any = false;         // the record has begun
    // Keeps null apart from empty text: the record a,"", gives "a", an empty text and a null.
    auto end_field = [&] {
        if (field.isEmpty())
            record << (was_quoted ? QStringLiteral("") : QString());
        else
            record << field;
        field = QString();
        was_quoted = false;
    };
    auto end_record = [&] {
        end_field();
        if (out.columns.isEmpty() && out.rows.empty())
            out.columns = record;
        else
            out.rows.push_back(record);
        record.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one and the field stays open, so "5"" pipe" reads as
                // 5" pipe; the second quote is skipped lest it close the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            was_quoted = true;
            any = true;
        } else if (c == ',') {
            end_field();
            any = true;
        } else if (c == '\n') {
            end_record();
        } else if (c == '\r') {
            // A line ending of two characters.
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted)
        throw DbError(QString(), "THE OLDER DATA FILE'S TEXT ENDS INSIDE A QUOTED FIELD.");
    // Takes a last record that has no line break; after a final line break nothing is pending, so
    // no empty row is added.
    if (any || !field.isEmpty())
        end_record();
    return out;
}

QStringList MdbToolsReader::tables(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QString(), "FILE NOT FOUND: " + path);
    const QString out = QString::fromUtf8(run_program(tables_program, {"-1", path}, timeout_ms));
    QStringList names;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            names << line.trimmed();
    return names;
}

QByteArray MdbToolsReader::export_table(const QString& path, const QString& table)
{
    return run_program(export_program,
                       {"-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S", "-b", "strip", path, table},
                       timeout_ms);
}

void stage_old_data_file(Db& db, OldFileReader& reader, const QString& path, const OldFileNeeds& needs)
{
    if (path.trimmed().isEmpty())
        throw DbError(QString(), "TYPE THE OLDER DATA FILE'S PATH.");
    const QStringList in_file = reader.tables(path);
    std::map<QString, OldTable> read;
    for (const auto& [table, columns] : needs) {
        QString spelled;
        // The export is asked for by the file's own spelling, while `needs` has lower case.
        for (const QString& t : in_file)
            if (t.compare(table, Qt::CaseInsensitive) == 0)
                spelled = t;
        if (spelled.isEmpty())
            throw DbError(QString(), "THE OLDER DATA FILE HAS NO TABLE " + table.toUpper() + ".");
        OldTable data = parse_mdb_export(reader.export_table(path, spelled));
        for (QString& c : data.columns) c = c.trimmed().toLower();
        // The file's headers were lowered above but `c` is compared as given, so `needs` must name
        // its columns in lower case.
        for (const QString& c : columns)
            if (!data.columns.contains(c))
                throw DbError(QString(), "THE OLDER DATA FILE'S TABLE " + table.toUpper() +
                                             " HAS NO COLUMN " + c.toUpper() + ".");
        read.emplace(table, std::move(data));
    }
    // One transaction for all tables, so a failure in a later one also undoes the drops and loads
    // before it.
    const TxOutcome r = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        for (const auto& [table, columns] : needs) load_staging_table(d, table, read.at(table), columns);
    });
    if (!r.ok)
        throw DbError(r.sqlstate, r.message);
}

// A column missing from `data` is not refused here but loaded as nulls; the caller must have
// checked.
void load_staging_table(Db& db, const QString& table, const OldTable& data, const QStringList& columns)
{
    const QString name = quote_identifier("old_" + table.toLower());
    QStringList defs{"staging_row integer"};
    QList<qsizetype> at;
    for (const QString& c : columns) {
        defs << quote_identifier(c.toLower()) + " text";
        at << data.columns.indexOf(c.toLower());
    }
    // The pg_temp prefix keeps the drop from reaching a permanent table of the same name.
    db.run_sql("drop table if exists pg_temp." + name);
    db.run_sql("create temp table " + name + " (" + defs.join(", ") + ")");
    // The null of the table's row type gives json_populate_recordset the column names and types;
    // it matches JSON keys by name, so the keys must be spelled like the columns.
    const QString insert = "insert into pg_temp." + name +
                           " select * from json_populate_recordset(null::pg_temp." + name + ", ?::json)";
    QJsonArray batch;
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        db.run_sql(insert, {QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact))});
        batch = QJsonArray();
    };
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
        const QStringList& row = data.rows[r];
        QJsonObject o{{"staging_row", qint64(r + 1)}};
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const qsizetype k = at[i];
            // A row shorter than the header gives nulls for the fields it lacks.
            const QString v = (k >= 0 && k < row.size()) ? row[k] : QString();
            o.insert(columns[i].toLower(), v.isNull() ? QJsonValue() : QJsonValue(v));
        }
        batch.append(o);
        if (batch.size() >= staging_batch_rows)
            flush();
    }
    // Sends the last, partly filled batch; with no rows the table stays empty but exists.
    flush();
}

// 51 stays 51 and 52 becomes 112. The expression is pasted in three times, hence the brackets
// around it.
QString ledger_code_sql(const QString& code)
{
    return QString("(case when (%1) <= 51 then (%1) else (%1) + 60 end)").arg(code);
}

QString cleaned_sql(const QString& text, const QString& chars)
{
    QString literal = chars;
    literal.replace("'", "''");
    // Both texts go in by one arg() call, so a percent sign and digit inside `text` is not taken
    // for a placeholder. With the default characters, 5' [A] becomes 5 A.
    return QString("translate(coalesce(%1, ''), '%2', '')").arg(text, literal);
}

// Blank is made null before the cast, which would fail on it; text that is no number still fails
// the statement.
QString number_sql(const QString& text)
{
    return QString("coalesce(nullif(trim(%1), '')::numeric, 0)").arg(text);
}

// Rounds as numeric, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
QString integer_sql(const QString& text)
{
    return QString("round(%1)::integer").arg(number_sql(text));
}

// "10.5 mg" gives 10.5, ".5ml" gives 0.5 and "x10" gives 0. The group is non-capturing because
// substring would otherwise return only the group's part, without the sign.
QString leading_number_sql(const QString& text)
{
    return QString(
               "coalesce(substring(trim(coalesce(%1, '')) from "
               "'^[-+]?(?:[0-9]+[.]?[0-9]*|[.][0-9]+)')::numeric, 0)")
        .arg(text);
}

// Blank gives null, not a default as with the numbers; a time of day is dropped.
QString date_sql(const QString& text)
{
    return QString("nullif(trim(%1), '')::timestamp::date").arg(text);
}

}  // namespace tarvo
