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
    QDate dt1;           // financial year
    QDate dt2;
    int package1 = 2;    // 2, 22 or 222: the tax regime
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

}  // namespace tarvo
