// The data files of a server, as the start form lists them: every database
// of the catalog but the server's own, each shown with its company and
// financial year from its `super` row; databases whose `package1` is not 2,
// 22 or 222 are not data files of this program and are left out.
#pragma once

#include "server_place.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {

struct DataFileRow {
    QString name;     // the database
    QString co_name;  // in capitals
    QString year;     // "dd/MM/yy TO dd/MM/yy"
    QDate dt1;
    QDate dt2;
    int package1 = 0;
};

// Is a database of this name one the listing looks at? Not the maintenance
// database "edb", not "mgmtsvr", nothing with "template" in its name, and
// only names that the program can hand to SQL and to the server's tools.
bool is_listed_database_name(const QString& name);
bool is_data_file_package(int package1);
QString financial_year_text(const QDate& dt1, const QDate& dt2);

// The databases of the catalog that may be data files, in catalog order
// (databases marked as templates are left out too).
QStringList catalog_candidates(Db& catalog);

struct ListingOptions {
    // Give every user of every listed data file a server role ("List
    // Datafiles"; the internet variant does not).
    bool make_roles = true;
};

// Opens each candidate as the listing role (`ServerAccess::as_admin`) and
// keeps the data files. A database that cannot be opened or read is left
// out; nothing is reported.
std::vector<DataFileRow> list_data_files(const ServerAccess& access, const QStringList& candidates,
                                         const ListingOptions& options);

// The row to put the cursor on after a listing: the data file whose year
// holds `today`, else the first (0-based; -1 for an empty list).
int current_year_row(const std::vector<DataFileRow>& rows, const QDate& today);

}  // namespace tarvo
