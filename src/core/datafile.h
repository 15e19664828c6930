// A data file is one database per company and financial year. This makes a
// complete, empty one from the schema files under sql/ (built into the
// program), and fills its `super` row.
#pragma once

#include "db.h"

#include <QDate>
#include <QString>

namespace tarvo {

struct DataFileInfo {
    QString co_name;
    QDate dt1;  // financial year
    QDate dt2;
    int package1 = 2;  // 2, 22 or 222: the tax regime
};

// Runs the schema files, in order of their names, on an empty database.
void apply_schema(Db& db);
// A digest of the schema files: a template built from one schema is reused
// only while the files are unchanged.
QString schema_fingerprint();
// Creates database `name` through `admin` (a superuser connection to a
// maintenance database), applies the schema and writes the `super` row.
// The name must be a safe identifier.
void create_data_file(Db& admin, const QString& name, const DataFileInfo& info);
// Writes the `super` row's company, year and package on an existing data file.
void set_data_file_info(Db& db, const DataFileInfo& info);

// Every program user's server role is a member of this group role (NOLOGIN),
// which owns the tables of every data file: so every user may read and write
// every table, alter it and switch its triggers off, without being a
// superuser.
QString data_file_group_role();
// Creates the group role on the server when it is missing (`admin`: a
// connection as a role that may create roles).
void ensure_group_role(Db& admin);
// Hands the tables and views of the data file `db` to the group role and
// grants it every right on the schema, its tables and sequences, now and for
// objects the administrative role makes later.
void grant_data_file_rights(Db& db);

// SQLSTATE of a change refused because it would take a batch's units in
// stock (`inventory.a_sqty`) below zero: check_violation. Not transient: a
// second try cannot succeed, the saving screen reports it.
inline constexpr const char* sqlstate_stock_below_zero = "23514";

}  // namespace tarvo
