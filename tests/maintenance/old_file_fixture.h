// An older data file for the tests: no Jet file can be written here, so the
// tables are given as `mdb-export` prints them and go through the reader's
// own parser and staging, as the program's reader would load them.
#pragma once

#include "maintenance/old_data_file.h"
#include "service_fixture.h"

#include <map>

namespace tarvo::test {

// A table as `mdb-export` prints it: the header, then a line per row.
inline QByteArray mdb_text(const QString& header, const QStringList& rows = {})
{
    QString s = header + "\n";
    for (const QString& r : rows) s += r + "\n";
    return s.toUtf8();
}

class CannedReader : public OldFileReader {
public:
    std::map<QString, QByteArray> tables_;  // by the name the file spells
    QStringList tables(const QString&) override
    {
        QStringList out;
        for (const auto& [name, text] : tables_) out << name;
        return out;
    }
    QByteArray export_table(const QString&, const QString& table) override { return tables_.at(table); }
    void set(const QString& table, const QString& header, const QStringList& rows = {})
    {
        tables_[table] = mdb_text(header, rows);
    }
};

class OldFileTest : public ServiceTest {
protected:
    CannedReader old;
    void stage(const OldFileNeeds& needs) { stage_old_data_file(db(), old, "old.mdb", needs); }
    long long count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).toLongLong();
    }
};

}  // namespace tarvo::test
