// An older data file (an Access database file that a shop brings from the
// program it kept its books in before, `.mdb`), read through mdbtools: `mdb-tables -1` lists its tables and `mdb-export` prints
// a table as CSV, which is parsed here and loaded into the connection's own
// temporary staging tables `old_<table>` (names in lower case, every value
// as text, null where the file holds none, and `staging_row` the row's place
// in the file). A tool names the tables and columns it reads; all of them
// are checked before anything is loaded, so a file that lacks one changes
// nothing. The tools are then SQL over the staging tables.
#pragma once

#include "core/db.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace tarvo {

// One table as `mdb-export` prints it: the header's column names and the
// rows, a null QString for an empty unquoted field (the file's null).
struct OldTable {
    QStringList columns;
    std::vector<QStringList> rows;
};

// Parses `mdb-export` CSV: fields separated by commas, text in double
// quotes with doubled quotes inside and line breaks kept. Throws DbError
// when a quote is left open.
OldTable parse_mdb_export(const QByteArray& csv);

// Reads an older data file.
class OldFileReader {
public:
    virtual ~OldFileReader() = default;
    // The file's table names, as the file spells them.
    virtual QStringList tables(const QString& path) = 0;
    // A table printed as `mdb-export` prints it.
    virtual QByteArray export_table(const QString& path, const QString& table) = 0;
};

// The reader of the program: the mdbtools programs, run from argument
// lists (the path is one argument, whatever it holds); a program that
// cannot be started, or that ends with an error, throws DbError with its
// words.
class MdbToolsReader : public OldFileReader {
public:
    QStringList tables(const QString& path) override;
    QByteArray export_table(const QString& path, const QString& table) override;

    QString tables_program = "mdb-tables";
    QString export_program = "mdb-export";
    int timeout_ms = 600000;
};

// What a tool reads: per table (lower case) the columns (lower case).
using OldFileNeeds = std::map<QString, QStringList>;

// Checks and loads the tables `needs` names from the file at `path` into
// `old_<table>` on `db` (dropped first when a former tool left them).
// Throws DbError, naming the table or column the file lacks, before any
// staging table is touched.
void stage_old_data_file(Db& db, OldFileReader& reader, const QString& path, const OldFileNeeds& needs);

// Loads one parsed table as `old_<table>` with the columns `columns`
// (which it must hold).
void load_staging_table(Db& db, const QString& table, const OldTable& data, const QStringList& columns);

// ---- SQL over the staging tables (the staged texts turned into values) ----

// The ledger code shift of an older file's account code: up to 51 the same
// account, above it the code plus 60.
QString ledger_code_sql(const QString& code);
// The text cleaning: the characters `chars` (by default the apostrophe,
// the backslash, "[" and "]") taken out; null reads as an empty text.
QString cleaned_sql(const QString& text, const QString& chars = QStringLiteral("'\\[]"));
// A staged number; null or blank reads as 0.
QString number_sql(const QString& text);
// A staged whole number; null or blank reads as 0.
QString integer_sql(const QString& text);
// The number a text starts with (0 when it starts with none).
QString leading_number_sql(const QString& text);
// A staged date or date and time as a date; null stays null.
QString date_sql(const QString& text);

}  // namespace tarvo
