/*
 * Turns the JSON comment kept on a database into a row for the start form, and rows into the words
 * shown for them. For a whole list, names are filtered first, the comments are read through one
 * catalog connection and data_file_listing parses them. The restore mark is added separately, as
 * it stands in the server's roles and not in the comment; a row whose mark was not looked up can
 * pass as ready.
 */
#include "datafile_list.h"

#include <algorithm>

#include "core/datafile.h"
#include "core/dates.h"
#include "core/program_log.h"
#include "core/schema_upgrade.h"
#include "user_roles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace tarvo {

bool is_listed_database_name(const QString& name)
{
    if (name == "edb" || name == "mgmtsvr" || name.contains("template"))
        return false;
    return is_safe_identifier(name);
}

bool is_data_file_package(int package1)
{
    return package1 == 2 || package1 == 22 || package1 == 222;
}

QString financial_year_text(const QDate& dt1, const QDate& dt2)
{
    return fmt_short_date(dt1) + " TO " + fmt_short_date(dt2);
}

namespace {
const char newer_version_words[] = "MADE BY A NEWER VERSION OF THE PROGRAM: USE THAT VERSION.";
}  // namespace

bool made_by_newer_version(const DataFileRow& row)
{
    return row.step > latest_structure_step();
}

QString attention_text(const DataFileRow& row)
{
    if (made_by_newer_version(row))
        return "DATA FILE " + row.name.toUpper() + " WAS " + newer_version_words;
    return "DATA FILE " + row.name.toUpper() + " NEEDS ATTENTION: " + row.attention +
           "\n\nITS UPGRADE TO THIS VERSION IS NOT DONE. MEND WHAT IS NAMED AND START THE PROGRAM "
           "AGAIN ON THE SERVER'S COMPUTER: IT TRIES THE UPGRADE AGAIN.";
}

QString restore_unfinished_text(const DataFileRow& row)
{
    return "DATA FILE " + row.name.toUpper() +
           " IS BEING RESTORED, OR ITS RESTORE WAS CUT OFF: IT IS NOT READY FOR USE. A RESTORE THAT DID NOT "
           "END IS TAKEN AWAY BY THE NEXT START OF THE PROGRAM ON THE SERVER'S COMPUTER; THEN RESTORE THE "
           "BACKUP AGAIN.";
}

// A bare name is a table; an entry ending in ")" is something else, and one such entry changes the
// words for the whole list: "old_rates" with "counter (SEQUENCE)" gives TABLES AND OTHER DATA.
QString stray_tables_text(const DataFileRow& row)
{
    if (row.strays.isEmpty())
        return QString();
    // Anything but a table is named with its kind: "counter (SEQUENCE)".
    const bool tables_only =
        std::none_of(row.strays.begin(), row.strays.end(), [](const QString& s) { return s.endsWith(')'); });
    return "DATA FILE " + row.name.toUpper() + (tables_only ? " HOLDS TABLES" : " HOLDS TABLES AND OTHER DATA") +
           " THE PROGRAM DOES NOT KNOW: " + row.strays.join(", ") +
           (tables_only ? " (LEFT OUT OF BACKUPS)." : " (KEPT AS THEY ARE, LEFT OUT OF BACKUPS).");
}

QString removed_code_text(const DataFileRow& row)
{
    if (row.removed.isEmpty())
        return QString();
    return "THE PROGRAM'S START ON THE SERVER'S COMPUTER REMOVED FROM DATA FILE " + row.name.toUpper() +
           " WHAT WAS NOT THE PROGRAM'S AND COULD REACH ITS GUARDS: " + row.removed.join(", ") +
           ". NOTHING ELSE WAS CHANGED.";
}

QString held_text(const DataFileRow& row)
{
    if (row.held.isEmpty())
        return QString();
    // `held` runs straight into the next sentence, so it has to bring its own full stop.
    return "DATA FILE " + row.name.toUpper() + " WAS NOT SECURED AT THE PROGRAM'S LAST START ON THE SERVER'S "
           "COMPUTER: " + row.held + " ITS LOG-ONS GO ON; THE PROGRAM THERE SECURES IT AGAIN EVERY MINUTE "
           "WHILE IT RUNS, AND AT ITS NEXT START.";
}

// `held` and `strays` are not asked here: a file that could not be secured but carries this
// version's code and step is still current. The digest is compared too because code can differ at
// the same structure step.
bool listing_current(const DataFileRow& row)
{
    return row.code == code_fingerprint() && row.step == latest_structure_step() && row.attention.isEmpty() &&
           !row.restore_unfinished;
}

QString not_ready_text(const DataFileRow& row)
{
    // The order of these tests picks the words. The restore comes first because listing_current is
    // false for it too, and a half-restored file could otherwise be told to upgrade.
    if (row.restore_unfinished)
        return restore_unfinished_text(row);
    if (listing_current(row))
        return QString();
    if (made_by_newer_version(row))
        return attention_text(row);
    // What of it is not this version's: its structure, or only its code.
    const bool recoded = row.step == latest_structure_step() && row.code != code_fingerprint();
    const QString what = recoded ? " HOLDS THE SERVER CODE OF ANOTHER VERSION OF THE PROGRAM: THAT VERSION WAS "
                                   "STARTED ON THE SERVER'S COMPUTER AFTER THIS ONE AND PUT ITS OWN CODE BACK, "
                                   "WITH ITS OWN CHECKS AND RIGHTS"
                                 : " IS NOT YET UPGRADED TO THIS VERSION OF THE PROGRAM";
    // From here the step is this version's or an earlier one. With both `held` and `attention`
    // set, the words of `held` win.
    if (!row.held.isEmpty())
        return "DATA FILE " + row.name.toUpper() + what +
               ". THIS VERSION'S START ON THE SERVER'S COMPUTER COULD NOT MAKE IT ITS OWN: " + row.held +
               " THE PROGRAM THERE TRIES AGAIN EVERY MINUTE WHILE IT RUNS, AND AT ITS NEXT START. THEN LOG ON "
               "AGAIN.";
    if (!row.attention.isEmpty())
        return attention_text(row);
    if (recoded)
        return "DATA FILE " + row.name.toUpper() + what +
               ". START THIS VERSION ON THE SERVER'S COMPUTER AGAIN: IT PUTS ITS OWN CODE BACK AND MAKES THE "
               "KEPT FIGURES ITS OWN. THEN LOG ON AGAIN.";
    // Only an earlier step gets this far. With a last step of 40, a file at 38 ends here, while
    // one at 40 with another digest has left through `recoded`.
    return "DATA FILE " + row.name.toUpper() + what +
           ". START THIS VERSION ON THE SERVER'S COMPUTER FIRST: IT UPGRADES THE DATA FILE. THEN LOG ON AGAIN.";
}

std::optional<DataFileRow> data_file_listing(const QString& name, const QString& comment)
{
    const QJsonDocument doc = QJsonDocument::fromJson(comment.toUtf8());
    // A database without a comment arrives as an empty string, which parses to no object and so
    // gives no row.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value("tarvo").toInt() != 1)
        return std::nullopt;
    DataFileRow r;
    // A missing key is no failure from here on: it leaves 0, an empty text or an invalid date, and
    // the row is still made.
    r.name = name;
    r.package1 = o.value("package1").toInt();
    r.co_name = o.value("co_name").toString().toUpper();
    r.dt1 = QDate::fromString(o.value("dt1").toString(), Qt::ISODate);
    r.dt2 = QDate::fromString(o.value("dt2").toString(), Qt::ISODate);
    r.year = financial_year_text(r.dt1, r.dt2);
    r.code = o.value("code").toString();
    r.step = o.value("step").toInt();
    r.attention = o.value("attention").toString();
    r.held = o.value("held").toString();
    if (made_by_newer_version(r))
        r.attention = newer_version_words;
    for (const QJsonValue& t : o.value("strays").toArray())
        if (t.isString())
            r.strays << t.toString();
    for (const QJsonValue& t : o.value("removed").toArray())
        if (t.isString())
            r.removed << t.toString();
    // A user is kept as a pair of id and name: [7, "clerk"] gives userid 7, while ["7", "clerk"]
    // or an entry of three parts is passed over without a word.
    for (const QJsonValue& u : o.value("users").toArray()) {
        const QJsonArray pair = u.toArray();
        if (pair.size() == 2 && pair.at(0).isDouble())
            r.users.push_back({pair.at(0).toInt(), pair.at(1).toString()});
    }
    return r;
}

QStringList catalog_candidates(Db& catalog)
{
    QStringList names;
    Recordset rs = catalog.open_query("select datname, datistemplate from pg_catalog.pg_database");
    for (; !rs.eof(); rs.move_next()) {
        const QString name = rs.text("datname");
        if (!rs.value("datistemplate").toBool() && is_listed_database_name(name))
            names << name;
    }
    return names;
}

namespace {

// The restore's mark is a role of the server (mark_restore_under_way),
// which every log-on may see.
void note_restore_mark(Db& catalog, DataFileRow& row)
{
    // The role's existence is the whole mark; the selected 1 only makes a found row give a valid
    // value.
    row.restore_unfinished =
        catalog.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?",
                       {data_file_role_name("restore", row.name)})
            .isValid();
}

}  // namespace

// Unlike list_data_files, this tests neither the name nor `package1`, so a caller may get the row
// of another package's file. None comes back for an unknown name, a template, or a comment that is
// no listing.
std::optional<DataFileRow> read_data_file_listing(Db& catalog, const QString& datafile)
{
    const auto r = catalog.rows(
        "select pg_catalog.shobj_description(d.oid, 'pg_database') as comment from pg_catalog.pg_database d "
        "where d.datname = ? and not d.datistemplate",
        {datafile});
    if (r.empty())
        return std::nullopt;
    std::optional<DataFileRow> row = data_file_listing(datafile, r[0].value("comment").toString());
    if (row)
        note_restore_mark(catalog, *row);
    return row;
}

std::vector<DataFileRow> list_data_files(const ServerAccess& access, const QStringList& candidates,
                                         const ListingOptions& options)
{
    std::vector<DataFileRow> rows;
    QStringList names;
    // Tested here because `candidates` comes from the caller, and the names go on to the upgrade
    // as well as to the catalog query.
    for (const QString& name : candidates)
        if (is_listed_database_name(name))
            names << name;
    Db catalog;
    try {
        catalog = open_listing(access);
    } catch (const DbError& passed) {
        log_passed_over("opening the data-file listing", passed);
        // no listing to be had: what the server's workstation can make
        // its own is made so all the same, and nothing is listed
        if (options.make_roles)
            bring_data_files_up_to_date(access, names);
        return rows;
    }
    try {
        // This comes before the comments are read, so that the rows below show them as they stand
        // after the upgrade.
        if (options.make_roles) {
            bring_stale_data_files_up_to_date(access, catalog, names);
            name_stray_tables(access, catalog, names, options.looked_ahead);
        }
        for (const DatabaseInCatalog& d : databases_in_catalog(catalog, names)) {
            const std::optional<DataFileRow> row =
                d.is_template ? std::nullopt : data_file_listing(d.name, d.comment);
            if (row && is_data_file_package(row->package1)) {
                rows.push_back(*row);
                note_restore_mark(catalog, rows.back());
            }
        }
    } catch (const DbError& passed) {
        log_passed_over("listing the data files", passed);
        // no listing to be had: nothing listed
    }
    return rows;
}

int current_year_row(const std::vector<DataFileRow>& rows, const QDate& today)
{
    // The first matching year wins when periods overlap. Rows with an invalid date cannot match,
    // yet row 0 may be one, as the fallback does not look at dates.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].dt1.isValid() && rows[i].dt2.isValid() && in_period(today, rows[i].dt1, rows[i].dt2))
            return int(i);
    return rows.empty() ? -1 : 0;
}

}  // namespace tarvo
