#include "datafile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <mutex>
#include <vector>

// The schema files are resources of this static library; a reference to
// their initialiser keeps the linker from leaving them out of the program.
static void init_schema_resources()
{
    Q_INIT_RESOURCE(tarvo_sql);
}

namespace tarvo {

namespace {

// The schema files in the order they run: by name. The report work tables
// are not among them (see work_tables.h).
QStringList schema_files()
{
    static std::once_flag once;
    std::call_once(once, init_schema_resources);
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

struct AccountName {
    int code;
    const char* name;
};

// The chart is delivered with the names of tax regime 0 (4 % and 12.5 %). A
// new data file of another regime gets the names of its rates: for regime 1
// the purchase side as the log-on upgrade names it, for regime 2 the 14 %
// accounts as the year-end roll-over names them.
const std::vector<AccountName>& regime_names(int package1)
{
    static const std::vector<AccountName> regime1 = {
        {2, "VAT SALES 5%"},  {3, "VAT SALES 13.5%"}, {7, "DIS ON 5%"},      {8, "DIS ON 13.5%"},
        {12, "O/P VAT 5%"},   {13, "O/P VAT 13.5%"},  {16, "PURCHASES 5%"},  {17, "PURCHASES 13.5%"},
        {19, "PURCHASES 4%"}, {20, "I/P VAT 5%"},     {21, "I/P VAT 13.5%"}, {22, "I/P VAT 4 %"},
    };
    static const std::vector<AccountName> regime2 = {
        {2, "VAT SALES 5%"}, {3, "Vat Sales 14%"}, {7, "DIS ON 5%"},     {8, "DIS ON 14%"},
        {12, "O/P VAT 5%"},  {13, "O/P VAT 14%"},  {16, "PURCHASES 5%"}, {17, "Purcases 14%"},
        {20, "I/P VAT 5%"},  {21, "I/P VAT 14%"},
    };
    static const std::vector<AccountName> none;
    if (package1 == 22)
        return regime1;
    if (package1 == 222)
        return regime2;
    return none;
}

void name_accounts_for_regime(Db& db, int package1)
{
    for (const AccountName& a : regime_names(package1))
        db.run_sql("update ledger_acts set name = ? where code = ?", {QString::fromUtf8(a.name), a.code});
    // Under regime 1 account 22 is an input-VAT account.
    if (package1 == 22)
        db.run_sql("update ledger_acts set type = 21 where code = 22");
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

QString data_file_group_role()
{
    return QStringLiteral("tarvo_users");
}

void ensure_group_role(Db& admin)
{
    const QString role = data_file_group_role();
    if (admin.scalar("select 1 from pg_roles where rolname = ?", {role}).isValid())
        return;
    try {
        admin.run_sql("create role " + quote_identifier(role) + " nologin");
    } catch (const DbError& e) {
        // Made meanwhile by another workstation.
        if (e.sqlstate() != "42710" && e.sqlstate() != "23505")
            throw;
    }
}

void grant_data_file_rights(Db& db)
{
    const QString role = quote_identifier(data_file_group_role());
    const auto relations = db.rows(
        "select c.relname::text as name from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = 'public' and c.relkind in ('r', 'p', 'v') order by c.relname");
    for (const QVariantMap& r : relations) {
        const QString name = r.value("name").toString();
        // Only our own names reach SQL text; anything else in the schema is
        // left as it is.
        if (!is_safe_identifier(name))
            continue;
        // The owned serial sequences follow their table.
        db.run_sql("alter table public." + quote_identifier(name) + " owner to " + role);
    }
    db.run_sql("grant all on schema public to " + role);
    db.run_sql("grant all on all tables in schema public to " + role);
    db.run_sql("grant all on all sequences in schema public to " + role);
    db.run_sql("alter default privileges in schema public grant all on tables to " + role);
    db.run_sql("alter default privileges in schema public grant all on sequences to " + role);
    db.run_sql("do $$ begin execute format('grant connect, temporary on database %I to " + role +
               "', current_database()); end $$");
}

void set_data_file_info(Db& db, const DataFileInfo& info)
{
    const QVariantList values{info.co_name, info.dt1, info.dt2, info.package1};
    if (db.run_sql("update super set co_name = ?, dt1 = ?, dt2 = ?, package1 = ?", values) == 0)
        db.run_sql("insert into super (co_name, dt1, dt2, package1) values (?, ?, ?, ?)", values);
    // The delivered accounts open on the first day of the year.
    db.run_sql("update ledger_acts set op_dt = ? where op_dt is null", {info.dt1});
}

void create_data_file(Db& admin, const QString& name, const DataFileInfo& info)
{
    const QString quoted = quote_identifier(name);  // refuses an unsafe name before anything is done
    ensure_group_role(admin);
    admin.run_sql("create database " + quoted);
    try {
        ConnParams p = admin.params();
        p.database = name;
        Db db = Db::open(p);
        db.begin();
        apply_schema(db);
        grant_data_file_rights(db);
        set_data_file_info(db, info);
        name_accounts_for_regime(db, info.package1);
        db.commit();
    } catch (...) {
        // No half-made data file is left for the data-file list to find.
        try {
            admin.run_sql("drop database if exists " + quoted + " with (force)");
        } catch (...) {
        }
        throw;
    }
}

}  // namespace tarvo
