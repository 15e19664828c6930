#include "datafile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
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

const char* const role_functions_file = "200_roles.sql";

// The role functions carry the digest of their file as the comment of
// tarvo_adopt(): a data file whose functions differ from this program's gets
// them anew from a superuser.
QString role_functions_digest()
{
    return "tarvo roles " +
           QString::fromLatin1(
               QCryptographicHash::hash(read_resource(role_functions_file).toUtf8(), QCryptographicHash::Sha1)
                   .toHex()
                   .left(12));
}

void mark_role_functions(Db& db)
{
    db.scalar("select set_config('tarvo.roles_digest', ?, true)", {role_functions_digest()});
    db.run_sql(
        "do $$ begin execute format('comment on function public.tarvo_adopt() is %L', "
        "current_setting('tarvo.roles_digest')); end $$");
}

// Runs `body` in the caller's open transaction, or in one of its own that
// nothing of a failure outlives.
void in_a_transaction(Db& db, const std::function<void()>& body)
{
    if (db.in_transaction()) {
        body();
        return;
    }
    db.begin();
    try {
        body();
    } catch (...) {
        db.rollback();
        throw;
    }
    db.commit();
}

}  // namespace

void apply_schema(Db& db)
{
    in_a_transaction(db, [&] {
        for (const QString& name : schema_files()) {
            try {
                db.run_sql(read_resource(name));
            } catch (const DbError& e) {
                throw DbError(e.sqlstate(), name + ": " + e.message());
            }
        }
        mark_role_functions(db);
    });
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

QString data_file_group_role(Db& db)
{
    return db.scalar("select public.tarvo_group_role()").toString();
}

QString quote_data_file_role(const QString& role)
{
    static const QRegularExpression re("^(users|user[0-9]{1,9})@[a-z][a-z0-9_]*(~[0-9a-f]{8})?$");
    if (role.size() > 63 || !re.match(role).hasMatch())
        throw DbError("22023", "not a role of a data file: " + role);
    return '"' + role + '"';
}

void install_role_functions(Db& superuser)
{
    in_a_transaction(superuser, [&] {
        // The functions name the data file's tables, which a database that
        // is no data file lacks; they are looked for when called.
        superuser.run_sql("set local check_function_bodies = off");
        superuser.run_sql(read_resource(role_functions_file));
        mark_role_functions(superuser);
    });
}

RoleFunctions role_functions_state(Db& db)
{
    const auto r = db.rows(
        "select to_regprocedure('public.tarvo_adopt()') is not null as present, "
        "obj_description(to_regprocedure('public.tarvo_adopt()'), 'pg_proc') as digest");
    if (r.empty() || !r[0].value("present").toBool())
        return RoleFunctions::missing;
    return r[0].value("digest").toString() == role_functions_digest() ? RoleFunctions::current
                                                                      : RoleFunctions::outdated;
}

int adopt_data_file(Db& db)
{
    return db.scalar("select public.tarvo_adopt()").toInt();
}

int sync_user_roles(Db& db)
{
    return db.scalar("select public.tarvo_sync_users()").toInt();
}

void set_data_file_info(Db& db, const DataFileInfo& info)
{
    const QVariantList values{info.co_name, info.dt1, info.dt2, info.package1};
    if (db.run_sql("update super set co_name = ?, dt1 = ?, dt2 = ?, package1 = ?", values) == 0)
        db.run_sql("insert into super (co_name, dt1, dt2, package1) values (?, ?, ?, ?)", values);
    // The delivered accounts open on the first day of the year.
    db.run_sql("update ledger_acts set op_dt = ? where op_dt is null", {info.dt1});
}

namespace {

// The comment a database carries from its creation until the transaction
// that fills it commits: a program killed in between leaves a database
// marked so, which drop_unfinished_data_files removes.
const char unfinished_mark[] = "tarvo: data file being made";

}  // namespace

int drop_unfinished_data_files(Db& admin)
{
    int dropped = 0;
    const auto rows = admin.rows(
        "select d.datname::text as name from pg_catalog.pg_database d "
        "join pg_catalog.pg_shdescription s on s.objoid = d.oid "
        "and s.classoid = 'pg_catalog.pg_database'::pg_catalog.regclass "
        "where s.description = ? and not d.datistemplate",
        {QString::fromLatin1(unfinished_mark)});
    for (const QVariantMap& r : rows) {
        const QString name = r.value("name").toString();
        if (!is_safe_identifier(name))
            continue;
        try {
            // Only an empty one: whatever the mark says, a database holding
            // tables is a data file (a maker's tables, not yet committed,
            // are not seen, and its connection stops the drop).
            ConnParams p = admin.params();
            p.database = name;
            Db look = Db::open(p);
            const bool empty =
                look.scalar("select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                            "on n.oid = c.relnamespace where n.nspname = 'public'")
                    .toInt() == 0;
            look.close();
            if (!empty)
                continue;
            // Without force: a data file still being made has its maker
            // connected, and the drop fails.
            admin.run_sql("drop database " + quote_identifier(name));
            ++dropped;
        } catch (const DbError&) {
        }
    }
    return dropped;
}

void create_data_file(Db& admin, const QString& name, const DataFileInfo& info,
                      const std::function<void(Db&)>& fill)
{
    const QString quoted = quote_identifier(name);  // refuses an unsafe name before anything is done
    admin.run_sql("create database " + quoted);
    try {
        // Until it is made nobody else connects. The mark says it is not
        // finished; it is set once its maker is connected (a marked
        // database with its maker still there is never dropped) and taken
        // off in the transaction that fills it.
        admin.run_sql("revoke all on database " + quoted + " from public");
        ConnParams p = admin.params();
        p.database = name;
        Db db = Db::open(p);
        db.run_sql("comment on database " + quoted + " is '" + QString::fromLatin1(unfinished_mark) + "'");
        db.begin();
        apply_schema(db);
        set_data_file_info(db, info);
        name_accounts_for_regime(db, info.package1);
        if (fill)
            fill(db);
        // Before the adoption, which may hand the database to another owner.
        db.run_sql("comment on database " + quoted + " is null");
        adopt_data_file(db);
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
