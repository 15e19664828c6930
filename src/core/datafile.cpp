#include "datafile.h"

#include "chart_of_accounts.h"
#include "kept_summaries.h"
#include "lock_holders.h"
#include "program_log.h"
#include "schema_upgrade.h"
#include "settings.h"
#include "vat_classes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSet>

#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>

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

QStringList resource_files(const QString& folder, const QString& prefix)
{
    static std::once_flag once;
    std::call_once(once, init_schema_resources);
    QStringList names;
    for (const QString& n : QDir(":/sql/" + folder).entryList(QStringList{"*.sql"}, QDir::Files, QDir::Name))
        names << prefix + n;
    return names;
}

// The structure files in the order they run: by name. The report work
// tables are not among them (see work_tables.h).
QStringList structure_files()
{
    QStringList names = resource_files(QString(), QString());
    names.removeAll("work_tables.sql");
    return names;
}

// The server-side code (functions, triggers, views), run after the
// structure and run again whole whenever a data file's differs.
QStringList code_files()
{
    return resource_files("code", "code/");
}

const char* const role_maker_file = "server/role_maker.sql";

QString read_resource(const QString& name)
{
    QFile f(":/sql/" + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("58030", "schema file missing: " + name);
    return QString::fromUtf8(f.readAll());
}

QString digest_of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
}

// A new data file of another regime than 0 gets the names of its rates
// (core/vat_classes.h).
void name_accounts_for_regime(Db& db, int package1)
{
    const int regime = package1 == 22 ? 1 : package1 == 222 ? 2 : 0;
    for (const RegimeAccountName& a : regime_account_names())
        if (const char* name = regime_name(a, regime))
            db.run_sql("update ledger_acts set name = ? where code = ?", {QString::fromUtf8(name), a.code});
    if (regime == 1)
        db.run_sql("update ledger_acts set type = ? where code = ?", {regime1_cst_group, int(act_purchase_cst)});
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

// ---- The server-side code ----

// Everything of the data file that is code rather than rows, one line
// each, as the catalog describes it: functions (but the role maker, which
// is checked by itself), triggers, views, rules, row policies, types,
// operators, casts, collations, conversions, text search objects,
// statistics objects, extensions, schemas, event triggers, and whatever
// depends on a function of the schema. Its digest, taken right after the
// program installed its code, tells at every securing whether anything
// has been made or changed since.
const char* const code_in_catalog = R"sql(
with pub as (select 'public'::pg_catalog.regnamespace::oid as n),
ext as (select e.classid, e.objid from pg_catalog.pg_depend e where e.deptype = 'e'
         and not (e.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass
                  and e.objid in (select p.oid from pg_catalog.pg_proc p join pg_catalog.pg_language l
                                   on l.oid = p.prolang where l.lanname <> 'c')))
select pg_catalog.md5(coalesce(pg_catalog.string_agg(x, E'\n' order by x), '')) from (
  select 'f ' || p.oid::pg_catalog.regprocedure::text || ' ' || pg_catalog.pg_get_userbyid(p.proowner)::text
         || ' ' || p.prokind::text || ' ' || p.prosecdef::text || ' ' || l.lanname::text
         || ' ' || coalesce(pg_catalog.array_to_string(p.proconfig, ','), '') || ' ' || pg_catalog.md5(p.prosrc) as x
    from pg_catalog.pg_proc p join pg_catalog.pg_language l on l.oid = p.prolang, pub
   where p.pronamespace = pub.n
     and (p.oid, 'pg_catalog.pg_proc'::pg_catalog.regclass::oid) not in (select e.objid, e.classid from ext e)
     and not (p.proname = 'tarvo_sync_users' and p.pronargs = 0
              and pg_catalog.pg_get_userbyid(p.proowner) = 'tarvo_roles')
  union all
  select 't ' || c.relname::text || ' ' || t.tgname::text || ' ' || t.tgenabled::text || ' '
         || pg_catalog.pg_get_triggerdef(t.oid)
    from pg_catalog.pg_trigger t join pg_catalog.pg_class c on c.oid = t.tgrelid, pub
   where not t.tgisinternal and c.relnamespace = pub.n
  union all
  select 'v ' || c.relname::text || ' ' || c.relkind::text || ' ' || pg_catalog.pg_get_userbyid(c.relowner)::text
         || ' ' || coalesce(pg_catalog.pg_get_viewdef(c.oid), '')
    from pg_catalog.pg_class c, pub where c.relnamespace = pub.n and c.relkind in ('v', 'm')
  union all
  select 'r ' || c.relname::text || ' ' || w.rulename::text
    from pg_catalog.pg_rewrite w join pg_catalog.pg_class c on c.oid = w.ev_class, pub
   where c.relkind not in ('v', 'm') and c.relnamespace = pub.n
  union all
  select 'p ' || c.relname::text || ' ' || p.polname::text
    from pg_catalog.pg_policy p join pg_catalog.pg_class c on c.oid = p.polrelid, pub where c.relnamespace = pub.n
  union all
  select 's ' || c.relname::text from pg_catalog.pg_class c, pub
   where c.relnamespace = pub.n and (c.relrowsecurity or c.relforcerowsecurity)
  union all
  select 'y ' || t.oid::pg_catalog.regtype::text || ' ' || t.typtype::text
    from pg_catalog.pg_type t left join pg_catalog.pg_class c on c.oid = t.typrelid, pub
   where t.typnamespace = pub.n and coalesce(c.relkind, 'c') = 'c'
     and not exists (select 1 from pg_catalog.pg_type e left join pg_catalog.pg_class ec on ec.oid = e.typrelid
                      where e.oid = t.typelem and t.typcategory = 'A' and coalesce(ec.relkind, 'c') <> 'c')
     and (t.oid, 'pg_catalog.pg_type'::pg_catalog.regclass::oid) not in (select e.objid, e.classid from ext e)
  union all
  select 'o ' || o.oid::pg_catalog.regoperator::text from pg_catalog.pg_operator o, pub
   where o.oprnamespace = pub.n
     and (o.oid, 'pg_catalog.pg_operator'::pg_catalog.regclass::oid) not in (select e.objid, e.classid from ext e)
  union all
  select 'of ' || f.opfname::text from pg_catalog.pg_opfamily f, pub
   where f.opfnamespace = pub.n
     and (f.oid, 'pg_catalog.pg_opfamily'::pg_catalog.regclass::oid) not in (select e.objid, e.classid from ext e)
  union all
  select 'c ' || k.castsource::pg_catalog.regtype::text || ' ' || k.casttarget::pg_catalog.regtype::text
    from pg_catalog.pg_cast k
   where (k.oid, 'pg_catalog.pg_cast'::pg_catalog.regclass::oid) not in (select e.objid, e.classid from ext e)
     and (k.castfunc in (select p.oid from pg_catalog.pg_proc p, pub where p.pronamespace = pub.n)
          or k.castsource in (select t.oid from pg_catalog.pg_type t, pub where t.typnamespace = pub.n)
          or k.casttarget in (select t.oid from pg_catalog.pg_type t, pub where t.typnamespace = pub.n))
  union all
  select 'l ' || k.collname::text from pg_catalog.pg_collation k, pub where k.collnamespace = pub.n
  union all
  select 'k ' || k.conname::text from pg_catalog.pg_conversion k, pub where k.connamespace = pub.n
  union all
  select 'z ' || k.cfgname::text from pg_catalog.pg_ts_config k, pub where k.cfgnamespace = pub.n
  union all
  select 'z ' || k.dictname::text from pg_catalog.pg_ts_dict k, pub where k.dictnamespace = pub.n
  union all
  select 'z ' || k.prsname::text from pg_catalog.pg_ts_parser k, pub where k.prsnamespace = pub.n
  union all
  select 'z ' || k.tmplname::text from pg_catalog.pg_ts_template k, pub where k.tmplnamespace = pub.n
  union all
  select 'x ' || k.stxname::text from pg_catalog.pg_statistic_ext k, pub where k.stxnamespace = pub.n
  union all
  select 'e ' || k.extname::text from pg_catalog.pg_extension k
  union all
  select 'g ' || k.evtname::text from pg_catalog.pg_event_trigger k
  union all
  select 'n ' || k.nspname::text from pg_catalog.pg_namespace k
   where k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast')
     and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$'
  union all
  select 'd ' || pg_catalog.pg_describe_object(d.classid, d.objid, d.objsubid)
    from pg_catalog.pg_depend d join pg_catalog.pg_proc p on p.oid = d.refobjid, pub
   where d.refclassid = 'pg_catalog.pg_proc'::pg_catalog.regclass and p.pronamespace = pub.n
     and d.classid in ('pg_catalog.pg_attrdef'::pg_catalog.regclass, 'pg_catalog.pg_constraint'::pg_catalog.regclass,
                       'pg_catalog.pg_class'::pg_catalog.regclass)
) lines
)sql";

// The extensions the program's own structure makes.
const QStringList& program_extensions()
{
    static const QStringList e{"plpgsql", "pg_trgm"};
    return e;
}

// The body of the role maker as the program writes it: what the data
// file's `tarvo_sync_users()` must hold.
QString role_maker_body()
{
    static const QRegularExpression body("AS \\$fn\\$(.*)\\$fn\\$;",
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = body.match(read_resource(role_maker_file));
    if (!m.hasMatch())
        throw DbError("58030", "the role maker's text has no body");
    return m.captured(1);
}

// Is the data file's role maker the program's own, given to `tarvo_roles`,
// and to be run by this data file's owner and group and nobody else (a
// copy of the blank data file has the blank one's)?
bool role_maker_current(Db& db)
{
    return db
        .scalar(
            "select p.prosrc = ? and p.prosecdef and pg_catalog.pg_get_userbyid(p.proowner) = 'tarvo_roles' "
            "and p.proconfig = array['search_path=pg_catalog, pg_temp'] "
            "and (select pg_catalog.array_agg(distinct pg_catalog.pg_get_userbyid(x.grantee)::text "
            "                                 order by pg_catalog.pg_get_userbyid(x.grantee)::text) "
            "       from pg_catalog.aclexplode(p.proacl) x) "
            "    = (select pg_catalog.array_agg(r order by r) from pg_catalog.unnest(array[?, ?, "
            "'tarvo_roles']) r) "
            "from pg_catalog.pg_proc p where p.oid = pg_catalog.to_regprocedure('public.tarvo_sync_users()')",
            {role_maker_body(), db.scalar("select current_user::text").toString(),
             data_file_role_name("users",
                                 db.scalar("select pg_catalog.current_database()::text").toString())})
        .toBool();
}

// The digest of each code file as this program has it.
QJsonObject code_file_digests()
{
    QJsonObject o;
    for (const QString& name : code_files()) o.insert(name, digest_of(read_resource(name).toUtf8()));
    return o;
}

// Runs the code files in their order (the functions are made as the
// connected role's, in `public`) and records what the data file now holds.
void install_code(Db& db)
{
    db.run_sql("set local search_path = public, pg_catalog");
    for (const QString& name : code_files()) {
        try {
            db.run_sql(read_resource(name));
        } catch (const DbError& e) {
            throw DbError(e.sqlstate(), name + ": " + e.message());
        }
    }
    db.run_sql("set local search_path = pg_catalog, pg_temp");
    db.run_sql("update public.tarvo_schema set code_files = ?::jsonb, code_digest = ?",
               {QString::fromUtf8(QJsonDocument(code_file_digests()).toJson(QJsonDocument::Compact)),
                code_fingerprint()});
    db.run_sql(QString("update public.tarvo_schema set catalog_digest = (") + code_in_catalog + ")");
}

// The digest of the catalog's code right after the program installed it is
// kept where the data file's owner cannot write: as the comment on the
// owner's role, which the server's superuser writes (a role without the
// right to make roles cannot comment on itself). tarvo_schema's copy is
// the owner's to write and is not trusted.
const char code_digest_mark[] = "tarvo code ";

QString recorded_code_digest(Db& o)
{
    const QString comment = o.scalar("select pg_catalog.shobj_description(r.oid, 'pg_authid') "
                                     "from pg_catalog.pg_roles r where r.rolname = current_user")
                                .toString();
    return comment.startsWith(code_digest_mark) ? comment.mid(int(sizeof code_digest_mark) - 1) : QString();
}

void record_code_digest(Db& su, const QString& database, const QString& digest)
{
    static const QRegularExpression md5("^[0-9a-f]{32}$");
    if (!md5.match(digest).hasMatch())
        throw DbError("22023", "not a digest of the catalog: " + digest);
    su.run_sql("comment on role " + quote_data_file_role(data_file_role_name("owner", database)) + " is '" +
               code_digest_mark + digest + "'");
}

// Does the data file hold this program's code, installed by its owner
// (the connected role), and nothing besides?
bool code_current(Db& db)
{
    const auto r = db.rows(
        QString("select t.code_digest, (") + code_in_catalog +
        ") as now, exists (select 1 from pg_catalog.pg_proc p where p.pronamespace = "
        "'public'::pg_catalog.regnamespace and pg_catalog.pg_get_userbyid(p.proowner) not in (current_user, "
        "'tarvo_roles') and not exists (select 1 from pg_catalog.pg_depend e where e.deptype = 'e' "
        "and e.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass and e.objid = p.oid)) as others "
        "from public.tarvo_schema t limit 1");
    return !r.empty() && r[0].value("code_digest").toString() == code_fingerprint() &&
           recorded_code_digest(db) == r[0].value("now").toString() &&
           !r[0].value("others").toBool();
}

// A name read from the catalog, whatever it holds, quoted for a
// statement's text.
QString pg_quote_name(const QString& name)
{
    if (name.contains(QChar(0)))
        throw DbError("22023", "not a name: " + name);
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

// Drops every part of the data file that is code, whoever made it, so
// that only what install_code makes is there afterwards. Run as the data
// file's owner, which owns the database and so its schema `public`, and
// may drop anything in it; what lies in another schema is dropped with it.
// The program's tables keep their rows.
void drop_code(Db& o, bool keep_role_maker)
{
    const QString pub = "c.relnamespace = 'public'::pg_catalog.regnamespace";
    // What hangs on a table, each by its name and its table.
    struct OnTables {
        const char* listing;
        const char* drop;
    };
    static const OnTables on_tables[] = {
        {"select t.tgname::text as name, c.oid::pg_catalog.regclass::text as tbl "
         "from pg_catalog.pg_trigger t join pg_catalog.pg_class c on c.oid = t.tgrelid "
         "where not t.tgisinternal and ",
         "drop trigger "},
        {"select w.rulename::text as name, c.oid::pg_catalog.regclass::text as tbl "
         "from pg_catalog.pg_rewrite w join pg_catalog.pg_class c on c.oid = w.ev_class "
         "where c.relkind not in ('v', 'm') and ",
         "drop rule "},
        {"select p.polname::text as name, c.oid::pg_catalog.regclass::text as tbl "
         "from pg_catalog.pg_policy p join pg_catalog.pg_class c on c.oid = p.polrelid where ",
         "drop policy "},
    };
    for (const OnTables& k : on_tables)
        for (const QVariantMap& r : o.rows(QString::fromLatin1(k.listing) + pub))
            o.run_sql(QString::fromLatin1(k.drop) + pg_quote_name(r.value("name").toString()) + " on " +
                      r.value("tbl").toString());
    for (const QVariantMap& r :
         o.rows("select c.oid::pg_catalog.regclass::text as tbl from pg_catalog.pg_class c "
                "where (c.relrowsecurity or c.relforcerowsecurity) and " +
                pub))
        o.run_sql("alter table " + r.value("tbl").toString() +
                  " disable row level security, no force row level security");
    for (const QVariantMap& r :
         o.rows("select c.oid::pg_catalog.regclass::text as name, c.relkind::text as kind "
                "from pg_catalog.pg_class c where c.relkind in ('v', 'm') and " +
                pub))
        o.run_sql(QString(r.value("kind").toString() == "m" ? "drop materialized view if exists "
                                                            : "drop view if exists ") +
                  r.value("name").toString() + " cascade");
    const QString not_extension =
        " and not exists (select 1 from pg_catalog.pg_depend e where e.deptype = 'e' "
        "and e.classid = '%1'::pg_catalog.regclass and e.objid = %2.oid)";
    for (const QVariantMap& r :
         o.rows("select k.castsource::pg_catalog.regtype::text as source, "
                "k.casttarget::pg_catalog.regtype::text as target "
                "from pg_catalog.pg_cast k where (k.castfunc in (select p.oid from pg_catalog.pg_proc p "
                "  where p.pronamespace = 'public'::pg_catalog.regnamespace) "
                " or k.castsource in (select t.oid from pg_catalog.pg_type t where t.typnamespace = "
                "'public'::pg_catalog.regnamespace) "
                " or k.casttarget in (select t.oid from pg_catalog.pg_type t where t.typnamespace = "
                "'public'::pg_catalog.regnamespace))" +
                not_extension.arg("pg_catalog.pg_cast", "k")))
        o.run_sql("drop cast if exists (" + r.value("source").toString() + " as " +
                  r.value("target").toString() + ") cascade");
    // The program's extensions bring functions of their own module alone: a
    // function of another language made a member of one (which its owner
    // may) is taken out of it and dropped with the rest.
    for (const QVariantMap& r :
         o.rows("select p.oid::pg_catalog.regprocedure::text as name, x.extname::text as ext, "
                "p.prokind::text as kind from pg_catalog.pg_proc p "
                "join pg_catalog.pg_language l on l.oid = p.prolang "
                "join pg_catalog.pg_depend e on e.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass "
                "and e.objid = p.oid and e.deptype = 'e' "
                "join pg_catalog.pg_extension x on x.oid = e.refobjid "
                "where p.pronamespace = 'public'::pg_catalog.regnamespace and l.lanname <> 'c'"))
        o.run_sql("alter extension " + pg_quote_name(r.value("ext").toString()) + " drop " +
                  (r.value("kind").toString() == "a"   ? "aggregate "
                   : r.value("kind").toString() == "p" ? "procedure "
                                                       : "function ") +
                  r.value("name").toString());
    for (const QVariantMap& r :
         o.rows("select p.oid::pg_catalog.regprocedure::text as name, p.prokind::text as kind, "
                "(p.proname = 'tarvo_sync_users' and p.pronargs = 0) as role_maker from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::pg_catalog.regnamespace" +
                not_extension.arg("pg_catalog.pg_proc", "p"))) {
        if (keep_role_maker && r.value("role_maker").toBool())
            continue;
        const QString kind = r.value("kind").toString();
        o.run_sql(QString(kind == "a"   ? "drop aggregate if exists "
                          : kind == "p" ? "drop procedure if exists "
                                        : "drop function if exists ") +
                  r.value("name").toString() + " cascade");
    }
    for (const QVariantMap& r :
         o.rows("select o.oid::pg_catalog.regoperator::text as name from pg_catalog.pg_operator o "
                "where o.oprnamespace = 'public'::pg_catalog.regnamespace" +
                not_extension.arg("pg_catalog.pg_operator", "o")))
        o.run_sql("drop operator if exists " + r.value("name").toString() + " cascade");
    for (const QVariantMap& r :
         o.rows("select pg_catalog.quote_ident(f.opfname) as name, a.amname::text as am "
                "from pg_catalog.pg_opfamily f join pg_catalog.pg_am a on a.oid = f.opfmethod "
                "where f.opfnamespace = 'public'::pg_catalog.regnamespace" +
                not_extension.arg("pg_catalog.pg_opfamily", "f")))
        o.run_sql("drop operator family if exists public." + r.value("name").toString() + " using " +
                  pg_quote_name(r.value("am").toString()) + " cascade");
    for (const QVariantMap& r :
         o.rows("select t.oid::pg_catalog.regtype::text as name, t.typtype::text as kind from "
                "pg_catalog.pg_type t "
                "left join pg_catalog.pg_class c on c.oid = t.typrelid "
                "where t.typnamespace = 'public'::pg_catalog.regnamespace and coalesce(c.relkind, 'c') = 'c' "
                "and t.typcategory <> 'A' and t.typtype <> 'm'" +
                not_extension.arg("pg_catalog.pg_type", "t")))
        o.run_sql(
            QString(r.value("kind").toString() == "d" ? "drop domain if exists " : "drop type if exists ") +
            r.value("name").toString() + " cascade");
    const struct {
        const char* catalog;
        const char* name;
        const char* space;
        const char* what;
    } others[] = {{"pg_collation", "collname", "collnamespace", "collation"},
                  {"pg_conversion", "conname", "connamespace", "conversion"},
                  {"pg_ts_config", "cfgname", "cfgnamespace", "text search configuration"},
                  {"pg_ts_dict", "dictname", "dictnamespace", "text search dictionary"},
                  {"pg_ts_parser", "prsname", "prsnamespace", "text search parser"},
                  {"pg_ts_template", "tmplname", "tmplnamespace", "text search template"},
                  {"pg_statistic_ext", "stxname", "stxnamespace", "statistics"}};
    for (const auto& k : others)
        for (const QVariantMap& r :
             o.rows(QString("select pg_catalog.quote_ident(k.%1) as name from pg_catalog.%2 k "
                            "where k.%3 = 'public'::pg_catalog.regnamespace")
                        .arg(k.name, k.catalog, k.space) +
                    not_extension.arg(QString("pg_catalog.") + k.catalog, "k")))
            o.run_sql(QString("drop ") + k.what + " if exists public." + r.value("name").toString() +
                      " cascade");
    for (const QVariantMap& r : o.rows("select k.extname::text as name from pg_catalog.pg_extension k "
                                       "where k.extowner = (select r.oid from pg_catalog.pg_roles r "
                                       "                    where r.rolname = current_user)"))
        if (!program_extensions().contains(r.value("name").toString()))
            o.run_sql("drop extension if exists " + pg_quote_name(r.value("name").toString()) + " cascade");
    for (const QVariantMap& r :
         o.rows("select k.nspname::text as name from pg_catalog.pg_namespace k "
                "where k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
                "and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$' "
                "and pg_catalog.pg_has_role(k.nspowner, 'USAGE')"))
        o.run_sql("drop schema if exists " + pg_quote_name(r.value("name").toString()) + " cascade");
}

}  // namespace

QString catalog_code_digest(Db& db)
{
    return db.scalar(QString("select (") + code_in_catalog + ")").toString();
}

QString schema_file_text(const QString& name)
{
    code_files();  // the resources are there
    return read_resource(name);
}

void apply_schema(Db& db)
{
    in_a_transaction(db, [&] {
        db.run_sql("set local search_path = public, pg_catalog");
        for (const QString& name : structure_files()) {
            try {
                db.run_sql(read_resource(name));
            } catch (const DbError& e) {
                throw DbError(e.sqlstate(), name + ": " + e.message());
            }
        }
        // The schema files hold every step's structure.
        db.run_sql("update public.tarvo_schema set step = ?", {latest_structure_step()});
        install_code(db);
        db.run_sql("set local search_path = public, pg_catalog");
    });
}

QString schema_fingerprint()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& name : structure_files() + code_files() + QStringList{role_maker_file}) {
        h.addData(name.toUtf8());
        h.addData(read_resource(name).toUtf8());
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

QString code_fingerprint()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& name : code_files()) {
        h.addData(name.toUtf8());
        h.addData(read_resource(name).toUtf8());
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

QString data_file_role_name(const QString& part, const QString& database)
{
    const QByteArray p = part.toUtf8();
    const QByteArray d = database.toUtf8();
    if (p.size() + 1 + d.size() <= 63)
        return part + "@" + database;
    const QByteArray digest = QCryptographicHash::hash(d, QCryptographicHash::Md5).toHex().left(8);
    return part + "@" + QString::fromUtf8(d.left(53 - p.size())) + "~" + QString::fromLatin1(digest);
}

QString data_file_group_role(Db& db)
{
    return db.scalar("select public.tarvo_group_role()").toString();
}

QString quote_data_file_role(const QString& role)
{
    static const QRegularExpression re(
        "^(users|owner|restore|reader|user[0-9]{1,9})@[a-z][a-z0-9_]*(~[0-9a-f]{8})?$");
    if (role.size() > 63 || !re.match(role).hasMatch())
        throw DbError("22023", "not a role of a data file: " + role);
    return '"' + role + '"';
}

QString data_file_owner_password(const QString& owner_secret, const QString& database)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(("owner@" + database).toUtf8(),
                                                                owner_secret.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(40));
}

ConnParams DataFileServer::owner(const QString& database) const
{
    ConnParams p = superuser;
    p.database = database;
    p.user = data_file_role_name("owner", database);
    p.password = data_file_owner_password(owner_secret, database);
    p.catalog_search_path = true;
    return p;
}

namespace {

// The server-wide roles every data file relies on.
const char* const network_role = "tarvo_network";
const char* const listing_role = "tarvo_listing";
const char* const roles_role = "tarvo_roles";

// A statement that may find its object made meanwhile by another
// workstation's set-up: that is as good as making it.
void run_unless_there(Db& su, const QString& sql)
{
    su.savepoint("tarvo_keep");
    try {
        su.run_sql(sql);
        su.release("tarvo_keep");
    } catch (const DbError& e) {
        su.rollback_to("tarvo_keep");
        su.release("tarvo_keep");
        if (e.sqlstate() != "42710" && e.sqlstate() != "23505")
            throw;
    }
}

QString quoted_role(const QString& name)
{
    if (name == network_role || name == listing_role || name == roles_role)
        return name;
    return quote_data_file_role(name);
}

struct RoleAttributes {
    bool login = false;
    bool inherit = true;
    bool createrole = false;
    QString text() const
    {
        return QString(login ? " LOGIN" : " NOLOGIN") + (inherit ? " INHERIT" : " NOINHERIT") +
               (createrole ? " CREATEROLE" : " NOCREATEROLE") +
               " NOSUPERUSER NOCREATEDB NOREPLICATION NOBYPASSRLS";
    }
};

// A role with exactly these attributes, made when missing; `members_of`:
// the only roles it is a member of. Whatever settings of its own it was
// given go.
void keep_role(Db& su, const QString& name, const RoleAttributes& want, const QStringList& members_of)
{
    const QString q = quoted_role(name);
    const auto r = su.rows(
        "select r.rolcanlogin, r.rolsuper, r.rolcreatedb, r.rolcreaterole, r.rolreplication, r.rolbypassrls, "
        "r.rolinherit from pg_catalog.pg_roles r where r.rolname = ?",
        {name});
    if (r.empty()) {
        run_unless_there(su, "create role " + q + want.text());
    } else {
        const QVariantMap& a = r[0];
        if (a.value("rolcanlogin").toBool() != want.login || a.value("rolsuper").toBool() ||
            a.value("rolcreatedb").toBool() || a.value("rolcreaterole").toBool() != want.createrole ||
            a.value("rolreplication").toBool() || a.value("rolbypassrls").toBool() ||
            a.value("rolinherit").toBool() != want.inherit)
            su.run_sql("alter role " + q + want.text());
    }
    if (su.scalar(
              "select 1 from pg_catalog.pg_db_role_setting s join pg_catalog.pg_roles r on r.oid = s.setrole "
              "where r.rolname = ? limit 1",
              {name})
            .isValid())
        for (const QVariantMap& d :
             su.rows("select d.datname::text as db from pg_catalog.pg_db_role_setting s "
                     "join pg_catalog.pg_roles r on r.oid = s.setrole "
                     "left join pg_catalog.pg_database d on d.oid = s.setdatabase where r.rolname = ?",
                     {name}))
            su.run_sql("alter role " + q +
                       (d.value("db").isNull() ? QString()
                                               : " in database " + pg_quote_name(d.value("db").toString())) +
                       " reset all");
    for (const QVariantMap& m : su.rows(
             "select g.rolname::text as name from pg_catalog.pg_auth_members a "
             "join pg_catalog.pg_roles g on g.oid = a.roleid join pg_catalog.pg_roles u on u.oid = a.member "
             "where u.rolname = ?",
             {name})) {
        const QString g = m.value("name").toString();
        if (!members_of.contains(g))
            su.run_sql("revoke " + pg_quote_name(g) + " from " + q);
    }
    for (const QString& g : members_of)
        if (!su.scalar("select 1 from pg_catalog.pg_auth_members a join pg_catalog.pg_roles g on g.oid = "
                       "a.roleid "
                       "join pg_catalog.pg_roles u on u.oid = a.member where u.rolname = ? and g.rolname = ?",
                       {name, g})
                 .isValid())
            run_unless_there(su, "grant " + quoted_role(g) + " to " + q);
}

// Nobody may act as the owner or the role maker.
void keep_without_members(Db& su, const QString& role)
{
    for (const QVariantMap& m : su.rows(
             "select u.rolname::text as name from pg_catalog.pg_auth_members a "
             "join pg_catalog.pg_roles g on g.oid = a.roleid join pg_catalog.pg_roles u on u.oid = a.member "
             "where g.rolname = ?",
             {role}))
        su.run_sql("revoke " + quoted_role(role) + " from " + pg_quote_name(m.value("name").toString()));
}

// A role's password: a role statement takes no parameters, so the name and
// the secret reach the server as bound values of session settings and the
// server quotes them itself (format's %I and %L). The settings go with the
// transaction.
// The password leaves this workstation only as its SCRAM verifier, worked
// out here (libpq's own way, with the server's iteration count): no
// statement's text, which a failing statement's log line would show,
// holds the password itself.
QString scram_verifier(Db& su, const QString& role, const QString& password)
{
    su.ensure_connection();
    const QSqlDatabase c = QSqlDatabase::database(su.connection_name(), false);
    const QVariant h = c.isValid() && c.driver() ? c.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        throw DbError("08003", "no connection");
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    char* v = conn ? PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256")
                   : nullptr;
    if (!v)
        throw DbError("08003", "the password's verifier could not be made");
    const QString out = QString::fromLatin1(v);
    PQfreemem(v);
    return out;
}

void set_role_password(Db& su, const QString& role, const QString& password)
{
    su.scalar(
        "select pg_catalog.set_config('tarvo.role_name', ?, true), "
        "pg_catalog.set_config('tarvo.role_secret', ?, true)",
        {role, scram_verifier(su, role, password)});
    su.run_sql(
        "do $$ begin execute pg_catalog.format('alter role %I password %L', "
        "pg_catalog.current_setting('tarvo.role_name'), pg_catalog.current_setting('tarvo.role_secret')); "
        "end $$");
    su.scalar("select pg_catalog.set_config('tarvo.role_secret', '', true)");
}

// Set-ups and drops of data files take turns, on whichever database they
// are made: the shared roles and the one row of rights on
// `session_replication_role` are the server's, not a database's, and two
// transactions changing that row at once fail ("tuple concurrently
// updated"). A lock on the catalog of parameter rights is the server's too
// (an advisory lock is a database's); held to the end of the transaction.
void take_turn_with_other_set_ups(Db& su)
{
    su.run_sql("lock table pg_catalog.pg_parameter_acl in share row exclusive mode");
}

// The database's own settings (every session of it starts with them, the
// superuser's too) go: its owner may set them.
void clear_database_settings(Db& su, const QString& database)
{
    if (su.scalar("select 1 from pg_catalog.pg_db_role_setting s join pg_catalog.pg_database d "
                  "on d.oid = s.setdatabase where d.datname = ? and s.setrole = 0",
                  {database})
            .isValid())
        su.run_sql("alter database " + quote_identifier(database) + " reset all");
}

// The server's superuser's session in a data file, for the few catalog
// statements only it may run there (hand_over, make_role_maker). Its search
// path comes with its start-up packet; the database's settings, which the
// owner may have set again in its transaction, are cleared first, and the
// session is refused when any came with it all the same.
Db superuser_in_data_file(const DataFileServer& server, const QString& database)
{
    {
        Db su = Db::open(server.superuser);
        su.run_sql("set search_path = pg_catalog, pg_temp");
        clear_database_settings(su, database);
    }
    ConnParams in_file = server.superuser;
    in_file.database = database;
    in_file.catalog_search_path = true;
    Db su = Db::open(in_file);
    const bool clean =
        su.scalar("select pg_catalog.replace(pg_catalog.current_setting('search_path'), ' ', '') = "
                  "'pg_catalog,pg_temp' "
                  "and not exists (select 1 from pg_catalog.pg_db_role_setting s "
                  "  where s.setdatabase = (select d.oid from pg_catalog.pg_database d "
                  "                          where d.datname = pg_catalog.current_database()) "
                  "  and s.setrole in (0, (select r.oid from pg_catalog.pg_roles r where r.rolname = session_user)))")
            .toBool();
    if (!clean)
        throw DbError("42501", "the data file " + database + " was given settings of its own while it was made "
                               "the program's own");
    return su;
}

// The superuser's part of making a data file the program's own, on the
// maintenance database: roles, the owner's log-on and right to write past
// the triggers, the database's owner, settings and rights. Catalog
// statements alone: nothing of the data file runs.
void take_over(Db& su, const QString& database, const QString& owner_secret)
{
    const QString db = quote_identifier(database);
    const QString owner = data_file_role_name("owner", database);
    const QString group = data_file_role_name("users", database);
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        take_turn_with_other_set_ups(su);
        if (!su.scalar("select 1 from pg_catalog.pg_database d where d.datname = ?", {database}).isValid())
            throw DbError("3D000", "no data file " + database);
        keep_role(su, network_role, {}, {});
        keep_role(su, listing_role, {}, {network_role});
        keep_role(su, roles_role, RoleAttributes{false, false, true}, {});
        keep_role(su, owner, RoleAttributes{true, true, false}, {});
        keep_role(su, group, {}, {network_role});
        keep_without_members(su, owner);
        keep_without_members(su, roles_role);
        set_role_password(su, owner, data_file_owner_password(owner_secret, database));
        // The owner alone of the data file's roles writes past its triggers.
        if (!su.scalar("select pg_catalog.has_parameter_privilege(?, 'session_replication_role', 'SET')",
                       {owner})
                 .toBool())
            su.run_sql("grant set on parameter session_replication_role to " + quoted_role(owner));

        // The database: the owner's, with no settings of anybody's, connected
        // to by the owner and the group alone.
        if (su.scalar("select r.rolname::text from pg_catalog.pg_database d join pg_catalog.pg_roles r "
                      "on r.oid = d.datdba where d.datname = ?",
                      {database})
                .toString() != owner)
            su.run_sql("alter database " + db + " owner to " + quoted_role(owner));
        clear_database_settings(su, database);
        QSet<QString> have;
        for (const QVariantMap& r :
             su.rows("select coalesce(g.rolname::text, 'PUBLIC') as grantee, x.privilege_type as right from "
                     "pg_catalog.pg_database d, "
                     "pg_catalog.aclexplode(coalesce(d.datacl, pg_catalog.acldefault('d', d.datdba))) x "
                     "left join pg_catalog.pg_roles g on g.oid = x.grantee "
                     "where d.datname = ? and x.grantee <> d.datdba",
                     {database})) {
            const QString who = r.value("grantee").toString();
            const QString right = r.value("right").toString();
            if (who == group && (right == "CONNECT" || right == "TEMPORARY"))
                have.insert(right);
            else
                su.run_sql("revoke " + right + " on database " + db + " from " +
                           (who == "PUBLIC" ? who : pg_quote_name(who)));
        }
        if (have.size() < 2)
            su.run_sql("grant connect, temporary on database " + db + " to " + quoted_role(group));
    });
    // A database is open to every role from its making until now: whoever
    // came in meanwhile and may not connect any more is shown out, once no
    // new session can come in so.
    su.scalar(
        "select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) from pg_catalog.pg_stat_activity a "
        "where a.datname = ? and a.usesysid is not null "
        "and not pg_catalog.has_database_privilege(a.usesysid, a.datid, 'CONNECT')",
        {database});
}

// What the owner may not set right itself, done by the server's superuser
// connected to the data file (`su`), by statements that run nothing of the
// data file's: every table and sequence of the schema, and every other
// schema, given to the owner (who keeps their rows and drops the rest of
// what is not the program's); the schema `public` the database owner's.
void hand_over(Db& su, const QString& owner)
{
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        su.run_sql("set local lock_timeout = 2000");
        for (const QVariantMap& r : su.rows("select c.oid::pg_catalog.regclass::text as name, "
                                            "c.relkind::text as kind from pg_catalog.pg_class c "
                                            "where c.relnamespace = 'public'::pg_catalog.regnamespace and "
                                            "c.relkind in ('r', 'p', 'S', 'v', 'm', 'f') "
                                            "and pg_catalog.pg_get_userbyid(c.relowner) <> ? "
                                            "and not exists (select 1 from pg_catalog.pg_depend e where "
                                            "e.classid = 'pg_catalog.pg_class'::pg_catalog.regclass "
                                            "  and e.objid = c.oid and e.deptype in ('a', 'i', 'e')) "
                                            "order by c.relkind <> 'r', c.oid",
                                            {owner})) {
            const QString kind = r.value("kind").toString();
            const QString what = kind == "v"   ? "view"
                                 : kind == "m" ? "materialized view"
                                 : kind == "S" ? "sequence"
                                 : kind == "f" ? "foreign table"
                                               : "table";
            su.run_sql("alter " + what + " " + r.value("name").toString() + " owner to " +
                       quoted_role(owner));
        }
        for (const QVariantMap& r :
             su.rows("select k.nspname::text as name from pg_catalog.pg_namespace k "
                     "where k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
                     "and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$' and "
                     "pg_catalog.pg_get_userbyid(k.nspowner) <> ?",
                     {owner}))
            su.run_sql("alter schema " + pg_quote_name(r.value("name").toString()) + " owner to " +
                       quoted_role(owner));
        if (!su.scalar("select 1 from pg_catalog.pg_namespace n where n.nspname = 'public' "
                       "and pg_catalog.pg_get_userbyid(n.nspowner) = 'pg_database_owner'")
                 .isValid())
            su.run_sql("alter schema public owner to pg_database_owner");
    });
}

// Is anything in the data file that the owner cannot set right itself
// (see hand_over)?
bool needs_hand_over(Db& o)
{
    return o
        .scalar(
            "select exists (select 1 from pg_catalog.pg_class c "
            "  where c.relnamespace = 'public'::pg_catalog.regnamespace and c.relkind in ('r', 'p', 'S', "
            "'v', 'm', 'f') "
            "  and c.relowner <> (select r.oid from pg_catalog.pg_roles r where r.rolname = current_user) "
            "  and not exists (select 1 from pg_catalog.pg_depend e "
            "    where e.classid = 'pg_catalog.pg_class'::pg_catalog.regclass and e.objid = c.oid "
            "    and e.deptype in ('a', 'i', 'e'))) "
            "or exists (select 1 from pg_catalog.pg_namespace k "
            "  where k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
            "  and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$' "
            "  and k.nspowner <> (select r.oid from pg_catalog.pg_roles r where r.rolname = current_user)) "
            "or not exists (select 1 from pg_catalog.pg_namespace n where n.nspname = 'public' "
            "  and pg_catalog.pg_get_userbyid(n.nspowner) = 'pg_database_owner')")
        .toBool();
}

// The rights, cut to what the program's statements need (run as the owner).
void grant_rights(Db& o, const QString& owner, const QString& group)
{
    const QString g = quoted_role(group);
    const QString m = roles_role;
    QStringList others;  // every other role given a right on an object of the schema
    for (const QVariantMap& r :
         o.rows("select distinct coalesce(x.rolname::text, 'PUBLIC') as grantee from ("
                " select (pg_catalog.aclexplode(c.relacl)).grantee as g from pg_catalog.pg_class c "
                "  where c.relnamespace = 'public'::pg_catalog.regnamespace"
                " union select (pg_catalog.aclexplode(p.proacl)).grantee from pg_catalog.pg_proc p "
                "  where p.pronamespace = 'public'::pg_catalog.regnamespace"
                " union select (pg_catalog.aclexplode(a.attacl)).grantee from pg_catalog.pg_attribute a "
                "  join pg_catalog.pg_class c on c.oid = a.attrelid "
                "  where c.relnamespace = 'public'::pg_catalog.regnamespace"
                " union select (pg_catalog.aclexplode(n.nspacl)).grantee from pg_catalog.pg_namespace n "
                "  where n.nspname = 'public'"
                ") e left join pg_catalog.pg_roles x on x.oid = e.g "
                "where coalesce(x.rolname::text, 'PUBLIC') not in (?, ?, ?, ?, 'PUBLIC', 'pg_database_owner')",
                {owner, group, QString(roles_role), QString(listing_role)}))
        others << r.value("grantee").toString();
    QStringList from{"PUBLIC", g, listing_role, m};
    for (const QString& who : others) from << pg_quote_name(who);
    const QString all = from.join(", ");
    // A right given with grant option may have been passed on: what was
    // passed on goes with it (cascade).
    o.run_sql("revoke all on all tables in schema public from " + all + " cascade");
    o.run_sql("revoke all on all sequences in schema public from " + all + " cascade");
    // The role maker is not the owner's: its rights are the superuser's to give.
    for (const QVariantMap& r :
         o.rows("select p.oid::pg_catalog.regprocedure::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::pg_catalog.regnamespace "
                "and p.proowner = (select r.oid from pg_catalog.pg_roles r "
                "                  where r.rolname = current_user)"))
        o.run_sql("revoke all on routine " + r.value("name").toString() + " from " + all + " cascade");
    // Column rights outlive the table's revoke.
    for (const QVariantMap& r : o.rows("select c.oid::pg_catalog.regclass::text as tbl, a.attname::text as "
                                       "col from pg_catalog.pg_attribute a "
                                       "join pg_catalog.pg_class c on c.oid = a.attrelid "
                                       "where c.relnamespace = 'public'::pg_catalog.regnamespace and "
                                       "a.attacl is not null and not a.attisdropped"))
        o.run_sql("revoke all (" + pg_quote_name(r.value("col").toString()) + ") on " +
                  r.value("tbl").toString() + " from " + all + " cascade");

    // The users read and write the rows the screens write; the users and
    // rights, the kept summaries and the firm's year only through the
    // owner's functions and triggers.
    o.run_sql("grant select, insert, update, delete on all tables in schema public to " + g);
    QStringList owners_to_write{"public.users", "public.protect"};
    for (const KeptSummary& k : kept_summaries) owners_to_write << QString("public.") + k.table;
    // The firm's row: its particulars through the owner's function that
    // checks the user's menu right, its tax regime by the program alone.
    owners_to_write << "public.super";
    o.run_sql("revoke insert, update, delete, truncate on " + owners_to_write.join(", ") + " from " + g);
    o.run_sql("revoke all on public.user_verifiers, public.tarvo_schema from " + g);
    o.run_sql("grant usage, select, update on all sequences in schema public to " + g);
    // A function that writes past the triggers is the owner's alone, and
    // so is the writing of the listing (its triggers call it as the owner):
    // its lock held in a user's open transaction would stop the others.
    for (const QVariantMap& r :
         o.rows("select p.oid::pg_catalog.regprocedure::text as name from pg_catalog.pg_proc p "
                "where p.pronamespace = 'public'::pg_catalog.regnamespace "
                "and p.proowner = (select r.oid from pg_catalog.pg_roles r "
                "                  where r.rolname = current_user) "
                "and p.proname <> 'tarvo_write_listing' "
                "and not exists (select 1 from pg_catalog.unnest(p.proconfig) c "
                "                where pg_catalog.split_part(c, '=', 1) = 'session_replication_role')"))
        o.run_sql("grant execute on routine " + r.value("name").toString() + " to " + g);

    // The role maker reads the users and their verifiers.
    o.run_sql("grant select on public.users, public.user_verifiers to " + m);

    // The schema: the group and the role maker use it, nobody else (but
    // its owner, the database's) has any right on it.
    o.run_sql("revoke all on schema public from " + all + " cascade");
    o.run_sql("grant usage on schema public to " + g + ", " + m);

    // What the owner makes later (a structure step) is the group's to use.
    const QString o_q = quoted_role(owner);
    o.run_sql("alter default privileges for role " + o_q + " revoke execute on routines from PUBLIC");
    o.run_sql("alter default privileges for role " + o_q +
              " in schema public grant select, insert, update, "
              "delete on tables to " +
              g);
    o.run_sql("alter default privileges for role " + o_q +
              " in schema public grant usage, select, update on "
              "sequences to " +
              g);
    o.run_sql("alter default privileges for role " + o_q + " in schema public grant execute on routines to " +
              g);
}

// An older data file kept its verifiers (or clear passwords) in
// `users.password`: they move to `user_verifiers`.
void move_verifiers(Db& o, const Securing& how)
{
    o.run_sql(
        "insert into public.user_verifiers (userid, verifier) "
        "select u.userid, u.password from public.users u where public.tarvo_is_verifier(u.password) "
        "on conflict (userid) do update set verifier = excluded.verifier");
    for (const QVariantMap& u : o.rows("select u.userid, u.password from public.users u "
                                       "where pg_catalog.btrim(u.password) <> '' and u.userid <> 0 "
                                       "and not public.tarvo_is_verifier(u.password)")) {
        if (how.make_verifier)
            o.run_sql(
                "insert into public.user_verifiers (userid, verifier) values (?, ?) "
                "on conflict (userid) do update set verifier = excluded.verifier",
                {u.value("userid"), how.make_verifier(u.value("password").toString())});
    }
    o.run_sql("update public.users set password = '' where password <> ''");
}

struct OwnersPart {
    bool hand_over = false;   // the superuser must hand objects over first
    bool role_maker = false;  // the superuser must make the role maker
    QString code_digest;      // the catalog's code as installed, to be recorded
    QStringList upgraded;     // what the upgrade changed, for the program's log
};

// The owner's part of making its data file the program's own, in one
// transaction of the owner's log-on `o` (see secure_data_file).
OwnersPart secure_as_owner(Db& o, const Securing& how)
{
    OwnersPart out;
    in_a_transaction(o, [&] {
        o.run_sql("set local search_path = pg_catalog, pg_temp");
        o.run_sql("set local lock_timeout = 2000");
        const QString database = o.scalar("select pg_catalog.current_database()::text").toString();
        const QString owner = data_file_role_name("owner", database);
        const QString group = data_file_role_name("users", database);
        if (o.scalar("select current_user::text").toString() != owner)
            throw DbError("42501", "a data file is made the program's own by its owner's log-on");
        if (needs_hand_over(o)) {
            out.hand_over = true;
            return;
        }
        // Two securings of a data file take turns, and writers of the users,
        // the firm's row and the listing wait for this one, in the order
        // they lock those tables themselves (the users' turn, the firm's
        // row, the listing): locks only a writer of those tables may take,
        // so no user of the data file can hold them to stop the securing.
        o.run_sql("lock table public.users, public.super in share row exclusive mode");
        if (o.scalar("select pg_catalog.to_regclass('public.tarvo_schema') is not null").toBool())
            o.run_sql("lock table public.tarvo_schema in share row exclusive mode");

        // The structure of an older data file brought up to this version,
        // and the kept summaries it lacked made (filled once the code is in).
        if (!o.scalar("select pg_catalog.to_regclass('public.tarvo_schema') is not null").toBool()) {
            o.run_sql("set local search_path = public, pg_catalog");
            o.run_sql(read_resource("005_schema_state.sql"));
            o.run_sql("set local search_path = pg_catalog, pg_temp");
        }
        const int package1 = o.scalar("select s.package1 from public.super s limit 1").toInt();
        const int regime = package1 == 22 ? 1 : package1 == 222 ? 2 : 0;
        const std::vector<const KeptSummary*> made = upgrade_structure(o, regime, &out.upgraded);
        o.run_sql("set local search_path = pg_catalog, pg_temp");

        const bool role_maker_ok = role_maker_current(o);
        if (how.reinstall || !made.empty() || !code_current(o)) {
            drop_code(o, role_maker_ok);
            install_code(o);
            out.code_digest = o.scalar("select t.catalog_digest from public.tarvo_schema t limit 1").toString();
            out.upgraded << "code installed";
        }
        out.role_maker = !role_maker_ok;
        if (out.role_maker)
            o.run_sql("drop function if exists public.tarvo_sync_users()");
        for (const KeptSummary* k : made) o.scalar(QString("select public.%1()").arg(k->refill));

        grant_rights(o, owner, group);
        move_verifiers(o, how);
        if (!how.super_verifier.isEmpty())
            o.run_sql(
                "insert into public.user_verifiers (userid, verifier) select 1, ? "
                "where exists (select 1 from public.users u where u.userid = 1) "
                "on conflict (userid) do nothing",
                {how.super_verifier});
        o.scalar("select public.tarvo_write_listing(true)");
    });
    return out;
}

// The data file's listing written with `attention`: why the program could
// not make it its own (its upgrade stopped). Read from its rows by the
// owner's log-on `o` in a transaction of its own, by statements that run
// nothing of the data file's (its code may be an earlier version's); the
// listing written by the file's own code, once the securing succeeds,
// holds no such word.
void list_with_attention(Db& o, const QString& why)
{
    in_a_transaction(o, [&] {
        o.run_sql("set local search_path = pg_catalog, pg_temp");
        o.scalar("select pg_catalog.set_config('tarvo.attention', ?, true)", {why});
        o.run_sql(R"sql(
do $do$
declare
    listing text;
begin
    if pg_catalog.to_regclass('public.tarvo_schema') is not null then
        lock table public.tarvo_schema in share row exclusive mode;
    end if;
    select pg_catalog.json_build_object(
               'tarvo', 1,
               'co_name', (select s.co_name from public.super s limit 1),
               'dt1', (select s.dt1 from public.super s limit 1),
               'dt2', (select s.dt2 from public.super s limit 1),
               'package1', (select s.package1 from public.super s limit 1),
               'code', '',
               'users', (select coalesce(pg_catalog.json_agg(pg_catalog.json_build_array(u.userid, u.user1)
                                                             order by u.userid), '[]'::json)
                           from public.users u),
               'attention', pg_catalog.current_setting('tarvo.attention'))::text
      into listing;
    execute pg_catalog.format('comment on database %I is %L', pg_catalog.current_database(), listing);
end
$do$)sql");
    });
}

}  // namespace

void make_role_maker(Db& su)
{
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        const QString database = su.scalar("select pg_catalog.current_database()::text").toString();
        keep_role(su, roles_role, RoleAttributes{false, false, true}, {});
        su.run_sql("drop function if exists public.tarvo_sync_users()");
        su.run_sql(read_resource(role_maker_file));
        su.run_sql("alter function public.tarvo_sync_users() owner to " + QString(roles_role));
        su.run_sql("revoke all on function public.tarvo_sync_users() from public");
        QStringList to;
        for (const char* part : {"owner", "users"}) {
            const QString role = data_file_role_name(part, database);
            if (su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {role}).isValid())
                to << quoted_role(role);
        }
        if (!to.isEmpty())
            su.run_sql("grant execute on function public.tarvo_sync_users() to " + to.join(", "));
    });
}

int secure_data_file(const DataFileServer& server, const QString& database, const Securing& how)
{
    {
        Db su = Db::open(server.superuser);
        take_over(su, database, server.owner_secret);
    }
    for (int round = 0;; ++round) {
        Db o = Db::open(server.owner(database));
        OwnersPart part;
        try {
            part = secure_as_owner(o, how);
        } catch (const UpgradeStopped& e) {
            log_upgrade(database, e.message());
            try {
                list_with_attention(o, e.message());
            } catch (const DbError& listing) {
                // listed as it was; the next start tries again all the same
                log_passed_over("listing a data file whose upgrade stopped", listing);
            }
            throw;
        } catch (const DbError& e) {
            // A table the securing must change, held past its wait: every
            // lock on the data file's tables keeps it waiting, a reader's
            // too. Who holds them is what the listing then says.
            if (!lock_timed_out(e.sqlstate()))
                throw;
            const QString who = busy_text(o, {}, true);
            throw DbError(e.sqlstate(), who.isEmpty() ? e.message() : who);
        }
        for (const QString& what : part.upgraded) log_upgrade(database, what);
        if (!part.code_digest.isEmpty()) {
            Db su = Db::open(server.superuser);
            record_code_digest(su, database, part.code_digest);
        }
        if (part.hand_over || part.role_maker) {
            if (round >= 2)
                throw DbError("42501", "the data file " + database + " cannot be made the program's own");
            Db su = superuser_in_data_file(server, database);
            if (part.hand_over) {
                hand_over(su, data_file_role_name("owner", database));
                continue;
            }
            make_role_maker(su);
        }
        return sync_user_roles(o);
    }
}

void list_as_not_secured(const DataFileServer& server, const QString& database, const QString& why)
{
    try {
        Db su = Db::open(server.superuser);
        in_a_transaction(su, [&] {
            su.run_sql("set local search_path = pg_catalog, pg_temp");
            su.scalar("select pg_catalog.set_config('tarvo.listing_of', ?, true), "
                      "pg_catalog.set_config('tarvo.attention', ?, true)",
                      {database, "NOT SECURED AT THE PROGRAM'S LAST START ON THE SERVER'S COMPUTER (" + why + ")"});
            su.run_sql(R"sql(
do $do$
declare
    listing text;
begin
    select pg_catalog.shobj_description(d.oid, 'pg_database') into listing
      from pg_catalog.pg_database d where d.datname = pg_catalog.current_setting('tarvo.listing_of');
    if listing is null or listing !~ '^\s*\{' or pg_catalog.jsonb_typeof(listing::jsonb) <> 'object'
       or (listing::jsonb ->> 'tarvo') is distinct from '1' then
        return;
    end if;
    execute pg_catalog.format('comment on database %I is %L', pg_catalog.current_setting('tarvo.listing_of'),
        pg_catalog.jsonb_set(listing::jsonb, '{attention}',
                             pg_catalog.to_jsonb(pg_catalog.current_setting('tarvo.attention')))::text);
end
$do$)sql");
        });
    } catch (const DbError& e) {
        log_passed_over("listing a data file the start could not secure", e);
    }
}

int sync_user_roles(Db& db)
{
    return db.scalar("select public.tarvo_sync_users()").toInt();
}

void write_past_triggers(Db& owner, const std::function<void()>& body)
{
    owner.run_sql("set local session_replication_role = replica");
    body();
    owner.run_sql("set local session_replication_role = origin");
}

void drop_data_file_roles(Db& su, const QString& database)
{
    QStringList roles;
    const QString group = data_file_role_name("users", database);
    for (const QVariantMap& r : su.rows("select u.rolname::text as name from pg_catalog.pg_auth_members m "
                                        "join pg_catalog.pg_roles g on g.oid = m.roleid "
                                        "join pg_catalog.pg_roles u on u.oid = m.member where g.rolname = ? "
                                        "and u.rolname ~ '^user[0-9]{1,9}@'",
                                        {group}))
        roles << r.value("name").toString();
    roles << group << data_file_role_name("owner", database) << data_file_role_name("restore", database);
    for (const QString& role : roles) {
        if (!su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {role}).isValid())
            continue;
        try {
            in_a_transaction(su, [&] {
                take_turn_with_other_set_ups(su);
                // Its rights (the owner's on the server's parameter) go with it.
                su.run_sql("drop owned by " + quote_data_file_role(role));
                su.run_sql("drop role " + quote_data_file_role(role));
            });
        } catch (const DbError& passed) {
            log_passed_over("dropping a data file's role", passed);
            // still named elsewhere: left, without the data file it served
        }
    }
}

namespace {

// The restore's own log-on logs on once, at once: after a few minutes it
// logs on no more, whatever password it was given meanwhile (a role may
// change its own password, not its time), and no statement or wait of its
// sessions outlasts the restore's.
void limit_row_writer(Db& su, const QString& writer)
{
    su.scalar("select pg_catalog.set_config('tarvo.role_name', ?, true)", {writer});
    su.run_sql(
        "do $$ begin execute pg_catalog.format('alter role %I valid until %L', "
        "pg_catalog.current_setting('tarvo.role_name'), (pg_catalog.now() + interval '5 minutes')::text); "
        "end $$");
    const QString w = quoted_role(writer);
    su.run_sql("alter role " + w + " set statement_timeout = '5min'");
    su.run_sql("alter role " + w + " set idle_in_transaction_session_timeout = '1min'");
    su.run_sql("alter role " + w + " set idle_session_timeout = '1min'");
}

}  // namespace

ConnParams make_row_writer(const DataFileServer& server, const QString& database, const QStringList& tables,
                           const QStringList& sequences)
{
    const QString writer = data_file_role_name("restore", database);
    const QString w = quoted_role(writer);
    ConnParams p = server.owner(database);
    p.user = writer;
    p.password = Settings::random_secret();
    {
        Db su = Db::open(server.superuser);
        in_a_transaction(su, [&] {
            su.run_sql("set local search_path = pg_catalog, pg_temp");
            take_turn_with_other_set_ups(su);
            keep_role(su, writer, RoleAttributes{true, false, false}, {});
            keep_without_members(su, writer);
            set_role_password(su, writer, p.password);
            limit_row_writer(su, writer);
            su.run_sql("grant set on parameter session_replication_role to " + w);
            su.run_sql("grant connect on database " + quote_identifier(database) + " to " + w);
        });
    }
    Db o = Db::open(server.owner(database));
    in_a_transaction(o, [&] {
        o.run_sql("set local search_path = pg_catalog, pg_temp");
        o.run_sql("grant usage on schema public to " + w);
        for (const QString& t : tables) o.run_sql("grant insert on public." + quote_identifier(t) + " to " + w);
        for (const QString& s : sequences)
            o.run_sql("grant usage, update on sequence public." + quote_identifier(s) + " to " + w);
    });
    return p;
}

void drop_row_writer(const DataFileServer& server, const QString& database)
{
    const QString writer = data_file_role_name("restore", database);
    const QString w = quoted_role(writer);
    try {
        Db su = Db::open(server.superuser);
        if (!su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {writer}).isValid())
            return;
        su.run_sql("alter role " + w + " nologin password null");
        su.scalar(
            "select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) from pg_catalog.pg_stat_activity a "
            "where a.usename = ?",
            {writer});
        if (su.scalar("select 1 from pg_catalog.pg_database d where d.datname = ?", {database}).isValid()) {
            Db o = Db::open(server.owner(database));
            in_a_transaction(o, [&] {
                o.run_sql("set local search_path = pg_catalog, pg_temp");
                o.run_sql("revoke all on all tables in schema public from " + w);
                o.run_sql("revoke all on all sequences in schema public from " + w);
                o.run_sql("revoke all on schema public from " + w);
            });
        }
        in_a_transaction(su, [&] {
            su.run_sql("set local search_path = pg_catalog, pg_temp");
            take_turn_with_other_set_ups(su);
            // Its rights on the data file and on the server's parameter.
            su.run_sql("drop owned by " + w);
            su.run_sql("drop role " + w);
        });
    } catch (const DbError& passed) {
        log_passed_over("dropping a restore's log-on", passed);
        // left without log-on; a start or a later restore sets it right
    }
}

ConnParams make_reader(const DataFileServer& server, const QString& database)
{
    const QString reader = data_file_role_name("reader", database);
    const QString q = quoted_role(reader);
    ConnParams p = server.superuser;
    p.database = database;
    p.user = reader;
    p.password = Settings::random_secret();
    p.catalog_search_path = true;
    Db su = Db::open(server.superuser);
    in_a_transaction(su, [&] {
        su.run_sql("set local search_path = pg_catalog, pg_temp");
        take_turn_with_other_set_ups(su);
        keep_role(su, reader, RoleAttributes{true, true, false}, {});
        keep_without_members(su, reader);
        // Every row, whatever rights or row policies the database's own
        // roles gave or set: a dump that leaves rows out is no bringing in.
        su.run_sql("alter role " + q + " bypassrls");
        su.run_sql("grant pg_read_all_data to " + q);
        set_role_password(su, reader, p.password);
        limit_row_writer(su, reader);
        su.run_sql("grant connect on database " + quote_identifier(database) + " to " + q);
    });
    return p;
}

void drop_reader(const DataFileServer& server, const QString& database)
{
    const QString reader = data_file_role_name("reader", database);
    try {
        const QString q = quoted_role(reader);
        Db su = Db::open(server.superuser);
        if (!su.scalar("select 1 from pg_catalog.pg_roles r where r.rolname = ?", {reader}).isValid())
            return;
        su.run_sql("alter role " + q + " nologin password null");
        su.scalar(
            "select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) from pg_catalog.pg_stat_activity a "
            "where a.usename = ?",
            {reader});
        in_a_transaction(su, [&] {
            su.run_sql("set local search_path = pg_catalog, pg_temp");
            take_turn_with_other_set_ups(su);
            // Its right to connect (the database is the server's object, so
            // it goes from here) and its memberships.
            su.run_sql("drop owned by " + q);
            su.run_sql("drop role " + q);
        });
    } catch (const DbError&) {
        // left without log-on; the next start drops it
    }
}

void set_data_file_info(Db& db, const DataFileInfo& info)
{
    const QVariantList values{info.co_name, info.dt1, info.dt2, info.package1};
    if (db.run_sql("update public.super set co_name = ?, dt1 = ?, dt2 = ?, package1 = ?", values) == 0)
        db.run_sql("insert into public.super (co_name, dt1, dt2, package1) values (?, ?, ?, ?)", values);
    // The delivered accounts open on the first day of the year.
    db.run_sql("update public.ledger_acts set op_dt = ? where op_dt is null", {info.dt1});
}

namespace {

// The comment a database carries from its creation until the transaction
// that fills it commits: a program killed in between leaves a database
// marked so, which drop_unfinished_data_files removes.
const char unfinished_mark[] = "tarvo: data file being made";

}  // namespace

int drop_left_over_restores(const DataFileServer& server)
{
    int dropped = 0;
    Db admin = Db::open(server.superuser);
    admin.run_sql("set search_path = pg_catalog, pg_temp");
    const auto writers = admin.rows(
        "select r.rolname::text as name, r.rolcanlogin as login, "
        "coalesce(r.rolvaliduntil < pg_catalog.now(), true) as expired, "
        "exists (select 1 from pg_catalog.pg_stat_activity a where a.usename = r.rolname) as connected "
        "from pg_catalog.pg_roles r where r.rolname ~ '^restore@'");
    // A bringing in cut off leaves its reader: it reads no more.
    for (const QVariantMap& r : admin.rows(
             "select r.rolname::text as name from pg_catalog.pg_roles r where r.rolname ~ '^reader@' "
             "and not (r.rolcanlogin and coalesce(r.rolvaliduntil > pg_catalog.now(), false) "
             "         and exists (select 1 from pg_catalog.pg_stat_activity a where a.usename = r.rolname))")) {
        const QString reader = r.value("name").toString();
        try {
            const QString q = quote_data_file_role(reader);
            admin.run_sql("alter role " + q + " nologin password null");
            admin.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) "
                         "from pg_catalog.pg_stat_activity a where a.usename = ?",
                         {reader});
            in_a_transaction(admin, [&] {
                take_turn_with_other_set_ups(admin);
                admin.run_sql("drop owned by " + q);
                admin.run_sql("drop role " + q);
            });
        } catch (const DbError&) {
            // not a name the program makes, or still named elsewhere
        }
    }
    if (writers.empty())
        return 0;
    QStringList databases;
    for (const QVariantMap& d : admin.rows("select d.datname::text as name from pg_catalog.pg_database d "
                                           "where not d.datistemplate"))
        databases << d.value("name").toString();
    for (const QVariantMap& r : writers) {
        const QString writer = r.value("name").toString();
        try {
            quote_data_file_role(writer);
        } catch (const DbError&) {
            continue;  // not a name the program makes
        }
        // A restore still writing (its log-on connected and still valid)
        // is left to finish.
        if (r.value("connected").toBool() && !r.value("expired").toBool() && r.value("login").toBool())
            continue;
        QString database;
        for (const QString& d : databases)
            if (is_safe_identifier(d) && data_file_role_name("restore", d) == writer)
                database = d;
        try {
            admin.run_sql("alter role " + quote_data_file_role(writer) + " nologin password null");
            admin.scalar("select pg_catalog.count(pg_catalog.pg_terminate_backend(a.pid)) "
                         "from pg_catalog.pg_stat_activity a where a.usename = ?",
                         {writer});
            if (r.value("login").toBool() && !database.isEmpty()) {
                // Cut off before its rows were all written: the data file
                // it was filling is no data file.
                admin.run_sql("drop database if exists " + quote_identifier(database) + " with (force)");
                drop_data_file_roles(admin, database);
                ++dropped;
            } else if (!database.isEmpty()) {
                drop_row_writer(server, database);  // its rows were written; the log-on alone was left
            } else {
                in_a_transaction(admin, [&] {
                    take_turn_with_other_set_ups(admin);
                    admin.run_sql("drop owned by " + quote_data_file_role(writer));
                    admin.run_sql("drop role " + quote_data_file_role(writer));
                });
            }
        } catch (const DbError& passed) {
            log_passed_over("dropping a restore's leftover log-on", passed);
            // in use: the next start tries again; it can no longer log on
        }
    }
    return dropped;
}

int drop_unfinished_data_files(const DataFileServer& server)
{
    int dropped = 0;
    Db admin = Db::open(server.superuser);
    const QString mark = QString::fromLatin1(unfinished_mark);
    const char* const marked =
        "select d.datname::text as name from pg_catalog.pg_database d "
        "join pg_catalog.pg_shdescription s on s.objoid = d.oid "
        "and s.classoid = 'pg_catalog.pg_database'::pg_catalog.regclass "
        "where s.description = ? and not d.datistemplate";
    const auto rows = admin.rows(marked, {mark});
    for (const QVariantMap& r : rows) {
        const QString name = r.value("name").toString();
        if (!is_safe_identifier(name))
            continue;
        try {
            // Its maker connects before it sets the mark and takes the mark
            // off in the commit that finishes the file, before it leaves.
            // So a file seen marked, then with nobody connected, then still
            // marked has lost its maker for good. A maker still connected
            // may finish at any moment: a drop, which waits for the
            // sessions to leave, would then take the finished file.
            admin.run_sql("select pg_catalog.pg_stat_clear_snapshot()");
            const bool in_use =
                admin.scalar("select count(*) from pg_catalog.pg_stat_activity a where a.datname = ?", {name})
                    .toInt() > 0;
            if (in_use)
                continue;
            const bool still_marked =
                admin.scalar(QString(marked) + " and d.datname = ?", {mark, name}).isValid();
            if (!still_marked)
                continue;
            // Only an empty one: whatever the mark says, a database holding
            // tables is a data file. Its owner looks.
            Db look = Db::open(server.owner(name));
            const bool empty =
                look.scalar(
                        "select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                        "on n.oid = c.relnamespace where n.nspname = 'public'")
                    .toInt() == 0;
            look.close();
            if (!empty)
                continue;
            // Without force: another program looking at the same leftover
            // keeps it for that one to drop.
            admin.run_sql("drop database " + quote_identifier(name));
            ++dropped;
        } catch (const DbError& e) {
            log_passed_over("dropping a leftover data file", e);
        }
    }
    return dropped;
}

void create_data_file(const DataFileServer& server, const QString& name, const DataFileInfo& info,
                      const std::function<void(Db&)>& fill)
{
    const QString quoted = quote_identifier(name);  // refuses an unsafe name before anything is done
    Db admin = Db::open(server.superuser);
    admin.run_sql("create database " + quoted + " template template0");
    try {
        take_over(admin, name, server.owner_secret);
        // Until it is made nobody but its owner connects. The mark says it
        // is not finished; it is set once its maker is connected (a marked
        // database with its maker still there is never dropped) and
        // replaced in the transaction that fills it.
        Db db = Db::open(server.owner(name));
        db.run_sql("comment on database " + quoted + " is '" + QString::fromLatin1(unfinished_mark) + "'");
        db.begin();
        // A database just made holds nothing of anybody's: the schema and
        // the fill name the data file's objects as the program's users do.
        apply_schema(db);
        if (info.dt1.isValid()) {
            set_data_file_info(db, info);
            name_accounts_for_regime(db, info.package1);
        }
        if (!info.super_verifier.isEmpty())
            db.run_sql(
                "insert into public.user_verifiers (userid, verifier) values (1, ?) "
                "on conflict (userid) do update set verifier = excluded.verifier",
                {info.super_verifier});
        if (fill)
            fill(db);
        db.run_sql("set local search_path = pg_catalog, pg_temp");
        const QString owner = data_file_role_name("owner", name);
        grant_rights(db, owner, data_file_role_name("users", name));
        db.scalar("select public.tarvo_write_listing(true)");
        const QString code_digest =
            db.scalar("select t.catalog_digest from public.tarvo_schema t limit 1").toString();
        db.commit();
        db.close();
        record_code_digest(admin, name, code_digest);
        secure_data_file(server, name);
    } catch (...) {
        // No half-made data file is left for the data-file list to find,
        // nor any of its roles.
        try {
            admin.run_sql("drop database if exists " + quoted + " with (force)");
            drop_data_file_roles(admin, name);
        } catch (...) {
        }
        throw;
    }
}

}  // namespace tarvo
