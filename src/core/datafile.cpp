#include "datafile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace tarvo {

namespace {
QStringList schema_files()
{
    QStringList names = QDir(":/sql").entryList(QStringList{"*.sql"}, QDir::Files, QDir::Name);
    names.removeAll("work_tables.sql");
    return names;
}

QString read_resource(const QString& name)
{
    QFile f(":/sql/" + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("58030", "schema file missing: " + name);
    return QString::fromUtf8(f.readAll());
}
}  // namespace

void apply_schema(Db& db)
{
    for (const QString& name : schema_files()) {
        try {
            db.run_sql(read_resource(name));
        } catch (const DbError& e) {
            throw DbError(e.sqlstate(), name + ": " + e.message());
        }
    }
}

QString schema_fingerprint()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& name : schema_files()) {
        h.addData(name.toUtf8());
        h.addData(read_resource(name).toUtf8());
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

void set_data_file_info(Db& db, const DataFileInfo& info)
{
    db.run_sql("update super set co_name = ?, dt1 = ?, dt2 = ?, package1 = ?",
               {info.co_name, info.dt1, info.dt2, info.package1});
}

void create_data_file(Db& admin, const QString& name, const DataFileInfo& info)
{
    admin.run_sql("create database " + quote_identifier(name));
    ConnParams p = admin.params();
    p.database = name;
    Db db = Db::open(p);
    db.begin();
    apply_schema(db);
    set_data_file_info(db, info);
    db.commit();
}

}  // namespace tarvo
