#include "datafile_list.h"

#include "core/dates.h"
#include "user_roles.h"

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

QStringList catalog_candidates(Db& catalog)
{
    QStringList names;
    Recordset rs = catalog.open_query("select datname, datistemplate from pg_database");
    for (; !rs.eof(); rs.move_next()) {
        const QString name = rs.text("datname");
        if (!rs.value("datistemplate").toBool() && is_listed_database_name(name))
            names << name;
    }
    return names;
}

std::vector<DataFileRow> list_data_files(const ServerAccess& access, const QStringList& candidates,
                                         const ListingOptions& options)
{
    std::vector<DataFileRow> rows;
    for (const QString& name : candidates) {
        if (!is_listed_database_name(name))
            continue;
        try {
            Db db = Db::open(access.as_admin(name));
            if (options.make_roles) {
                try {
                    give_data_file_roles(db, access, name);
                } catch (const DbError&) {
                    // listed all the same when its row can be read
                }
            }
            Recordset rs = db.open_query("select co_name, dt1, dt2, package1 from super");
            if (rs.eof())
                continue;
            bool ok = false;
            const int package1 = rs.value("package1").toInt(&ok);
            if (!ok || !is_data_file_package(package1))
                continue;
            DataFileRow r;
            r.name = name;
            r.co_name = rs.text("co_name").toUpper();
            r.dt1 = rs.value("dt1").toDate();
            r.dt2 = rs.value("dt2").toDate();
            r.package1 = package1;
            r.year = financial_year_text(r.dt1, r.dt2);
            rows.push_back(r);
        } catch (const DbError&) {
            // not a data file of this program, or not readable: left out
        }
    }
    return rows;
}

int current_year_row(const std::vector<DataFileRow>& rows, const QDate& today)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].dt1.isValid() && rows[i].dt2.isValid() && in_period(today, rows[i].dt1, rows[i].dt2))
            return int(i);
    return rows.empty() ? -1 : 0;
}

}  // namespace tarvo
