// The data files of a server, as the start form lists them: every database
// of the catalog but the server's own whose comment says what a data file
// of this program shows (its company and financial year, its users). The
// data file's owner keeps that comment (sql/code/210_owner_writes.sql); the
// role that lists data files reads it in the maintenance database's catalog
// and never connects to a data file. Databases whose `package1` is not 2, 22
// or 222 are not data files of this program and are left out.
#pragma once

#include "server_place.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvo {

class StrayTableLook;

struct DataFileUser {
    int userid = 0;
    QString name;  // as kept: lower case
};

struct DataFileRow {
    QString name;     // the database
    QString co_name;  // in capitals
    QString year;     // "dd/MM/yy TO dd/MM/yy"
    QDate dt1;
    QDate dt2;
    int package1 = 0;
    QString code;  // the digest of the server-side code it holds (code_fingerprint)
    int step = 0;  // the last structure step it took (tarvo_schema.step)
    // Why the program could not make it its own (its upgrade stopped);
    // empty when nothing is wrong.
    QString attention;
    // The tables the program's start found in it that are not the
    // program's (backups leave them out); they do not stop a log-on.
    QStringList strays;
    // What the program's start removed from it as not the program's when
    // it last put its code back (a function, a trigger, a rule …), as the
    // catalog named it.
    QStringList removed;
    // Who held the data file when the program's start on the server's
    // computer could not secure it; empty once a securing succeeds. Stops
    // no log-on by itself (`attention` does, for a file that was not this
    // version's then).
    QString held;
    std::vector<DataFileUser> users;
    // A restore's mark still stands on it (restore_data_file): being
    // restored, or a restore cut off that the next start drops. It is no
    // data file to log on to until the mark goes.
    bool restore_unfinished = false;
};

// Is a database of this name one the listing looks at? Not the maintenance
// database "edb", not "mgmtsvr", nothing with "template" in its name, and
// only names that the program can hand to SQL and to the server's tools.
bool is_listed_database_name(const QString& name);
bool is_data_file_package(int package1);
QString financial_year_text(const QDate& dt1, const QDate& dt2);

// What the list and the log-on say of a data file that needs attention:
// its name, why, and what to do.
QString attention_text(const DataFileRow& row);

// What the list says of a data file holding tables that are not the
// program's; empty when it holds none.
QString stray_tables_text(const DataFileRow& row);
// What the start removed as not the program's (`removed`); empty when nothing.
QString removed_code_text(const DataFileRow& row);

// What the list says of a data file the program's start could not secure
// (`held`) while its log-ons go on; empty when nothing held it.
QString held_text(const DataFileRow& row);

// Was the data file last written by a newer version of the program (its
// listing names a structure step past this program's last)?
bool made_by_newer_version(const DataFileRow& row);

// Why this version may not log on to the data file: made by a newer
// version, or its upgrade to this version not done (stopped, held up by a
// user, or not yet run on the server's computer), or its server code
// another version's (that version started on the server's computer after
// this one and put its own back), so its structure or code are another
// version's; empty when it may.
QString not_ready_text(const DataFileRow& row);

// Does the listing carry this program's version mark: its code, its last
// structure step, and no word of an upgrade that stopped?
bool listing_current(const DataFileRow& row);

// What database `name` shows the list, read from its comment; none for a
// database whose comment is not a data file's listing (a data file of
// another program's package is one; the list leaves it out).
std::optional<DataFileRow> data_file_listing(const QString& name, const QString& comment);

// The databases of the catalog that may be data files, in catalog order
// (databases marked as templates are left out too).
QStringList catalog_candidates(Db& catalog);

struct ListingOptions {
    // On the server's workstation, make every listed data file of an
    // earlier version (or not yet its owner's) the program's own first
    // ("List Datafiles"; the internet variant does not).
    bool make_roles = true;
    // The look for tables not the program's taken ahead of this list
    // (StrayTableLook), where one was.
    StrayTableLook* looked_ahead = nullptr;
};

// The data files among `candidates`, read as the listing role
// (`ServerAccess::as_admin`) from the maintenance database's catalog. A
// database that is no data file of the program is left out; nothing is
// reported.
std::vector<DataFileRow> list_data_files(const ServerAccess& access, const QStringList& candidates,
                                         const ListingOptions& options);
// One data file's listing; none when it is not one.
std::optional<DataFileRow> read_data_file_listing(Db& catalog, const QString& datafile);

// The row to put the cursor on after a listing: the data file whose year
// holds `today`, else the first (0-based; -1 for an empty list).
int current_year_row(const std::vector<DataFileRow>& rows, const QDate& today);

}  // namespace tarvo
