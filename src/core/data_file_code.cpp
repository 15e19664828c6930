// The data file's schema files and server-side code: run on a new data
// file, checked against the catalog, dropped and installed anew.

#include "data_file_parts.h"
#include "datafile.h"
#include "schema_upgrade.h"
#include "work_tables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

// The schema files are resources of this static library; a reference to
// their initialiser keeps the linker from leaving them out of the program.
static void init_schema_resources()
{
    Q_INIT_RESOURCE(tarvo_sql);
}

namespace tarvo {

using namespace data_file_parts;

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

// A schema of the shop's own (`k` the schema's row of pg_namespace): not
// the server's, not `public`, and holding data of any kind (a table, a
// sequence, a view, a materialized view, a foreign table, a type or a
// domain), or nothing at all. One that holds code alone (functions,
// operators, …) is code.
const char shop_schema_condition[] =
    "k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
    "and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$' "
    "and (exists (select 1 from pg_catalog.pg_class c where c.relnamespace = k.oid "
    "             and c.relkind in ('r', 'p', 'S', 'v', 'm', 'f', 'c')) "
    "     or exists (select 1 from pg_catalog.pg_type t where t.typnamespace = k.oid) "
    "     or not exists (select 1 from pg_catalog.pg_depend d "
    "                    where d.refclassid = 'pg_catalog.pg_namespace'::pg_catalog.regclass "
    "                    and d.refobjid = k.oid))";

// The functions of an extension that the data file's owner may have made
// members of it, as `p` (the function), `l` (its language) and `x` (the
// extension). Only an extension's owner adds to it, and only a function's
// owner changes it; a function in C or the server's own code only the
// server's superuser makes, but an aggregate, which runs the functions it
// is made of, is in the server's own code whoever makes it. An extension
// the server's superuser put in the data file (its owner, and the
// function's) is kept whole. Of any other extension (the owner's, or one
// made by a role the owner may log on as: a users' role, whose password
// the owner writes) these go with the rest of the code: one planted there
// would stay hidden as the extension's.
const char* const members_the_owner_added =
    "(l.lanname not in ('c', 'internal') or p.prokind = 'a') "
    "and not coalesce((select r.rolsuper from pg_catalog.pg_roles r where r.oid = x.extowner) "
    "                 and (select r.rolsuper from pg_catalog.pg_roles r where r.oid = p.proowner), false)";

// Those functions in `public`: a query of their names (`name`), kinds
// (`kind`), extensions (`ext`) and the extensions' owners (`owner`), to
// which a condition on `p` and `x` may be added.
QString members_the_owner_added_in_public()
{
    return QString("select p.oid::pg_catalog.regprocedure::text as name, p.prokind::text as kind, "
                   "x.extname::text as ext, pg_catalog.pg_get_userbyid(x.extowner)::text as owner "
                   "from pg_catalog.pg_proc p join pg_catalog.pg_language l on l.oid = p.prolang "
                   "join pg_catalog.pg_depend e on e.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass "
                   "and e.objid = p.oid and e.deptype = 'e' "
                   "join pg_catalog.pg_extension x on x.oid = e.refobjid "
                   "where p.pronamespace = 'public'::pg_catalog.regnamespace and ") +
           members_the_owner_added;
}

// What drop_code removes, as rows of pg_depend's kind (`classid`, `objid`)
// named `removed`: a statement's opening `with recursive`
// part. Its parameters: the program's views (joined by commas) and whether
// the role maker stays.
QString removed_by_drop_code()
{
    const QString not_ext =
        " and not exists (select 1 from pg_catalog.pg_depend e where e.deptype = 'e' "
        "and e.classid = 'pg_catalog.%1'::pg_catalog.regclass and e.objid = %2.oid)";
    const QString pub = "'public'::pg_catalog.regnamespace";
    QString sql =
        "with recursive removed(classid, objid) as ("
        " select 'pg_catalog.pg_trigger'::pg_catalog.regclass::oid, t.oid from pg_catalog.pg_trigger t "
        "  join pg_catalog.pg_class c on c.oid = t.tgrelid where not t.tgisinternal and c.relnamespace = " + pub +
        " union all select 'pg_catalog.pg_rewrite'::pg_catalog.regclass::oid, w.oid from pg_catalog.pg_rewrite w "
        "  join pg_catalog.pg_class c on c.oid = w.ev_class where c.relkind not in ('v', 'm') and c.relnamespace = " +
        pub +
        " union all select 'pg_catalog.pg_policy'::pg_catalog.regclass::oid, p.oid from pg_catalog.pg_policy p "
        "  join pg_catalog.pg_class c on c.oid = p.polrelid where c.relnamespace = " + pub +
        " union all select 'pg_catalog.pg_class'::pg_catalog.regclass::oid, c.oid from pg_catalog.pg_class c "
        "  where c.relnamespace = " + pub +
        " and c.relkind = 'v' and c.relname = any (pg_catalog.string_to_array(?, ','))"
        " union all select 'pg_catalog.pg_cast'::pg_catalog.regclass::oid, k.oid from pg_catalog.pg_cast k "
        "  where (k.castfunc in (select p.oid from pg_catalog.pg_proc p where p.pronamespace = " + pub + ")"
        "   or k.castsource in (select t.oid from pg_catalog.pg_type t where t.typnamespace = " + pub + ")"
        "   or k.casttarget in (select t.oid from pg_catalog.pg_type t where t.typnamespace = " + pub + "))" +
        not_ext.arg("pg_cast", "k") +
        " union all select 'pg_catalog.pg_proc'::pg_catalog.regclass::oid, p.oid from pg_catalog.pg_proc p "
        "  join pg_catalog.pg_language l on l.oid = p.prolang where p.pronamespace = " + pub +
        "  and not (? and p.proname = 'tarvo_sync_users' and p.pronargs = 0)"
        "  and not exists (select 1 from pg_catalog.pg_depend e join pg_catalog.pg_extension x on x.oid = e.refobjid"
        "       where e.deptype = 'e' and e.classid = 'pg_catalog.pg_proc'::pg_catalog.regclass and e.objid = p.oid"
        "       and not (" + members_the_owner_added + "))"
        " union all select 'pg_catalog.pg_operator'::pg_catalog.regclass::oid, o.oid from pg_catalog.pg_operator o "
        "  where o.oprnamespace = " + pub + not_ext.arg("pg_operator", "o") +
        " union all select 'pg_catalog.pg_opfamily'::pg_catalog.regclass::oid, f.oid from pg_catalog.pg_opfamily f "
        "  where f.opfnamespace = " + pub + not_ext.arg("pg_opfamily", "f");
    const struct {
        const char* catalog;
        const char* space;
    } others[] = {{"pg_collation", "collnamespace"}, {"pg_conversion", "connamespace"},
                  {"pg_ts_config", "cfgnamespace"},  {"pg_ts_dict", "dictnamespace"},
                  {"pg_ts_parser", "prsnamespace"},  {"pg_ts_template", "tmplnamespace"},
                  {"pg_statistic_ext", "stxnamespace"}};
    for (const auto& k : others)
        sql += QString(" union all select 'pg_catalog.%1'::pg_catalog.regclass::oid, k.oid from pg_catalog.%1 k "
                       "where k.%2 = ")
                   .arg(k.catalog, k.space) +
               pub + not_ext.arg(k.catalog, "k");
    sql += " union all select 'pg_catalog.pg_extension'::pg_catalog.regclass::oid, x.oid from pg_catalog.pg_extension x "
           "  where x.extowner = (select r.oid from pg_catalog.pg_roles r where r.rolname = current_user) "
           "  and x.extname not in ('plpgsql', 'pg_trgm')"
           " union all select 'pg_catalog.pg_namespace'::pg_catalog.regclass::oid, n.oid from pg_catalog.pg_namespace n "
           "  where n.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
           "  and n.nspname !~ '^pg_(toast_)?temp_[0-9]+$' and pg_catalog.pg_has_role(n.nspowner, 'USAGE') "
           "  and not exists (select 1 from pg_catalog.pg_namespace k where k.oid = n.oid and " +
           QString(shop_schema_condition) + "))";
    return sql;
}

}  // namespace

namespace data_file_parts {

QString read_resource(const QString& name)
{
    QFile f(":/sql/" + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("58030", "schema file missing: " + name);
    return QString::fromUtf8(f.readAll());
}

}  // namespace data_file_parts

namespace {

QString digest_of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
}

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

}  // namespace

namespace data_file_parts {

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

}  // namespace data_file_parts

namespace {

// The digest of each code file as this program has it.
QJsonObject code_file_digests()
{
    QJsonObject o;
    for (const QString& name : code_files()) o.insert(name, digest_of(read_resource(name).toUtf8()));
    return o;
}

}  // namespace

namespace data_file_parts {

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

}  // namespace data_file_parts

namespace {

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

}  // namespace

namespace data_file_parts {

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

// What drop_code removes, each as the catalog describes it ("function
// public.tally(integer)", "trigger t on table side_notes", "schema tools
// (with function tools.twice(integer))"), in order.
QStringList code_to_remove(Db& o, bool keep_role_maker)
{
    QStringList names;
    for (const QVariantMap& r : o.rows(
             removed_by_drop_code() +
                 " select pg_catalog.pg_describe_object(r.classid, r.objid, 0) || coalesce(' (with ' || ("
                 "  select pg_catalog.string_agg(pg_catalog.pg_describe_object(d.classid, d.objid, d.objsubid), ', ' "
                 "                               order by pg_catalog.pg_describe_object(d.classid, d.objid, d.objsubid)) "
                 "  from pg_catalog.pg_depend d where r.classid = 'pg_catalog.pg_namespace'::pg_catalog.regclass "
                 "  and d.refclassid = r.classid and d.refobjid = r.objid and d.deptype = 'n') || ')', '') as what "
                 "from removed r order by 1",
             {program_view_names().join(','), keep_role_maker}))
        names << r.value("what").toString();
    return names;
}

// The shop's data that drop_code would take with what it removes (a
// column of a type, a view or a default using a function, a domain's
// check): the upgrade stops before anything is dropped, naming it.
void keep_shop_data_from_drop_code(Db& o, bool keep_role_maker)
{
    // A function drop_code takes out of an extension of a role the owner
    // may not act for (a users' role's), or given to such a role: the
    // owner may not take it out, and the extension is not the program's.
    const auto held = o.rows(members_the_owner_added_in_public() +
                             " and not (pg_catalog.pg_has_role(x.extowner, 'USAGE') "
                             "          and pg_catalog.pg_has_role(p.proowner, 'USAGE')) order by 1, 3 limit 5");
    if (!held.empty()) {
        QStringList of;
        for (const QVariantMap& r : held)
            of << "function " + r.value("name").toString() + " of extension " + r.value("ext").toString() +
                      " of " + r.value("owner").toString();
        throw UpgradeStopped("42501", "putting the program's own code back: " + of.join("; ") +
                                          ". The data file's owner may not take it out of an extension that is "
                                          "not the program's: the server's superuser must drop the extension, "
                                          "then start the program on the server's computer again");
    }
    const auto hit = o.rows(
        removed_by_drop_code() +
            ", gone(classid, objid, objsubid, root_class, root_obj) as ("
            " select r.classid, r.objid, 0, r.classid, r.objid from removed r"
            " union"
            " select case when d.refclassid = g.classid and d.refobjid = g.objid then d.classid else d.refclassid end,"
            "        case when d.refclassid = g.classid and d.refobjid = g.objid then d.objid else d.refobjid end,"
            "        case when d.refclassid = g.classid and d.refobjid = g.objid then d.objsubid else d.refobjsubid end,"
            "        g.root_class, g.root_obj"
            " from gone g join pg_catalog.pg_depend d on"
            "  (d.refclassid = g.classid and d.refobjid = g.objid and (g.objsubid = 0 or d.refobjsubid = g.objsubid)"
            "   and d.deptype in ('n', 'a', 'i', 'e'))"
            "  or (d.classid = g.classid and d.objid = g.objid and (g.objsubid = 0 or d.objsubid = g.objsubid)"
            "   and d.deptype = 'i'))"
            " select pg_catalog.pg_describe_object(g.classid, g.objid, g.objsubid) as shops,"
            "  pg_catalog.pg_describe_object(g.root_class, g.root_obj, 0) as code from gone g"
            " where not exists (select 1 from removed r where r.classid = g.classid and r.objid = g.objid) and ("
            "  (g.classid = 'pg_catalog.pg_class'::pg_catalog.regclass and exists (select 1 from pg_catalog.pg_class c"
            "    where c.oid = g.objid and c.relkind in ('r', 'p', 'S', 'v', 'm', 'f', 'c', 'i')))"
            "  or (g.classid = 'pg_catalog.pg_type'::pg_catalog.regclass and exists (select 1 from pg_catalog.pg_type t"
            "    where t.oid = g.objid and t.typrelid = 0 and t.typcategory <> 'A' and t.typtype <> 'm'))"
            "  or (g.classid = 'pg_catalog.pg_constraint'::pg_catalog.regclass and exists (select 1"
            "    from pg_catalog.pg_constraint k where k.oid = g.objid and k.contype <> 't'))"
            "  or g.classid in ('pg_catalog.pg_attrdef'::pg_catalog.regclass, 'pg_catalog.pg_namespace'::pg_catalog.regclass))"
            " order by 1, 2 limit 5",
        {program_view_names().join(','), keep_role_maker});
    if (hit.empty())
        return;
    QStringList uses;
    for (const QVariantMap& r : hit)
        uses << r.value("shops").toString() + " uses " + r.value("code").toString();
    throw UpgradeStopped("2BP01", "putting the program's own code back: " + uses.join("; ") +
                                      ". What it uses is not the program's and must go, and the start changes "
                                      "nothing of the shop's own: change what uses it, then start the program on "
                                      "the server's computer again");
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
    // The program's views, which its code makes again; a view of the
    // shop's own is data, kept (its rights cut in grant_rights).
    for (const QVariantMap& r :
         o.rows("select c.oid::pg_catalog.regclass::text as name from pg_catalog.pg_class c "
                "where c.relkind = 'v' and c.relname = any (pg_catalog.string_to_array(?, ',')) and " +
                    pub,
                {program_view_names().join(',')}))
        o.run_sql("drop view if exists " + r.value("name").toString() + " cascade");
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
    // An extension other than the server's superuser's keeps the functions
    // of its own module alone: one the owner may have made a member of it
    // (members_the_owner_added) is taken out of it and dropped with the rest.
    for (const QVariantMap& r : o.rows(members_the_owner_added_in_public()))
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
    // A type or a domain is the shop's data (its columns hold values of
    // it): kept, as the program's code makes none.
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
    // A schema of the shop's own (one holding data of any kind, or
    // nothing) is kept whole, what it holds named in the listing; nobody
    // but the owner may use it, so nothing in it reaches a user. A schema
    // of code alone goes.
    const QStringList kept = shop_schema_names(o);
    for (const QVariantMap& r :
         o.rows("select k.nspname::text as name from pg_catalog.pg_namespace k "
                "where k.nspname not in ('public', 'pg_catalog', 'information_schema', 'pg_toast') "
                "and k.nspname !~ '^pg_(toast_)?temp_[0-9]+$' "
                "and pg_catalog.pg_has_role(k.nspowner, 'USAGE')")) {
        const QString name = r.value("name").toString();
        if (!kept.contains(name)) {
            o.run_sql("drop schema if exists " + pg_quote_name(name) + " cascade");
            continue;
        }
        for (const QVariantMap& g :
             o.rows("select distinct coalesce(x.rolname::text, 'PUBLIC') as grantee from pg_catalog.pg_namespace k, "
                    "pg_catalog.aclexplode(k.nspacl) e left join pg_catalog.pg_roles x on x.oid = e.grantee "
                    "where k.nspname = ? and e.grantee <> k.nspowner",
                    {name})) {
            const QString who = g.value("grantee").toString();
            o.run_sql("revoke all on schema " + pg_quote_name(name) + " from " +
                      (who == "PUBLIC" ? who : pg_quote_name(who)) + " cascade");
        }
    }
}

}  // namespace data_file_parts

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

namespace {

// The names `made` (its first capture) finds in `files`, in small
// letters, each once, in the order met.
QStringList names_made_in(const QStringList& files, const char* made)
{
    const QRegularExpression pattern(QString::fromLatin1(made), QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString& file : files) {
        QRegularExpressionMatchIterator it = pattern.globalMatch(read_resource(file));
        while (it.hasNext()) {
            const QString name = it.next().captured(1).toLower();
            if (!found.contains(name))
                found << name;
        }
    }
    return found;
}

}  // namespace

QStringList program_table_names()
{
    // Read from the schema files once: the list looks into every data file
    // at once, each look asking for them.
    static const QStringList names = names_made_in(
        structure_files(), R"(\bCREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(?:public\.)?([a-z_][a-z0-9_]*))");
    return names;
}

namespace data_file_parts {

const QStringList& program_view_names()
{
    static const QStringList names =
        names_made_in(code_files(), R"(\bCREATE\s+(?:OR\s+REPLACE\s+)?VIEW\s+(?:public\.)?([a-z_][a-z0-9_]*))");
    return names;
}

}  // namespace data_file_parts

QStringList stray_table_names(Db& db)
{
    QSet<QString> known;
    for (const QString& t : program_table_names()) known.insert(t);
    for (const QString& t : work_table_names()) known.insert(t);
    QStringList strays;
    for (const QVariantMap& t : db.rows("select c.relname::text as name from pg_catalog.pg_class c "
                                        "where c.relnamespace = 'public'::pg_catalog.regnamespace "
                                        "and c.relkind in ('r', 'p') order by 1"))
        if (!known.contains(t.value("name").toString()))
            strays << t.value("name").toString();
    return strays;
}

QStringList shop_schema_names(Db& db)
{
    QStringList names;
    for (const QVariantMap& r : db.rows(QString("select k.nspname::text as name from pg_catalog.pg_namespace k where ") +
                                        shop_schema_condition + " order by 1"))
        names << r.value("name").toString();
    return names;
}

QStringList tables_not_the_programs(Db& db)
{
    QStringList names = stray_table_names(db);
    for (const QVariantMap& r :
         db.rows(QString("select k.nspname::text || '.' || c.relname::text as name from pg_catalog.pg_class c "
                         "join pg_catalog.pg_namespace k on k.oid = c.relnamespace where c.relkind in ('r', 'p') "
                         "and ") +
                 shop_schema_condition + " order by k.nspname, c.relname"))
        names << r.value("name").toString();
    return names;
}

QStringList shop_data_not_the_programs(Db& db)
{
    QStringList names = tables_not_the_programs(db);
    static const QStringList sequences = names_made_in(
        structure_files(), R"(\bCREATE\s+SEQUENCE\s+(?:IF\s+NOT\s+EXISTS\s+)?(?:public\.)?([a-z_][a-z0-9_]*))");
    // Each by its name, its schema's before it but in `public`, and its
    // kind: a sequence no column owns, a view, a materialized view, a
    // foreign table, a type or a domain, and a schema that holds nothing.
    const QString shop_schema = QString("(%1 = 'public'::pg_catalog.regnamespace or exists (select 1 "
                                        "from pg_catalog.pg_namespace k where k.oid = %1 and ") +
                                shop_schema_condition + "))";
    for (const QVariantMap& r : db.rows(
             "select x.name || ' (' || x.kind || ')' as name from ("
             " select case when c.relnamespace = 'public'::pg_catalog.regnamespace then '' "
             "        else k.nspname::text || '.' end || c.relname::text as name,"
             "  case c.relkind when 'S' then 'SEQUENCE' when 'v' then 'VIEW' when 'm' then 'MATERIALIZED VIEW' "
             "                 else 'FOREIGN TABLE' end as kind"
             " from pg_catalog.pg_class c join pg_catalog.pg_namespace k on k.oid = c.relnamespace"
             " where c.relkind in ('S', 'v', 'm', 'f') and " + shop_schema.arg("c.relnamespace") +
             " and not (c.relnamespace = 'public'::pg_catalog.regnamespace and c.relname = any ("
             "  pg_catalog.string_to_array(?, ',')))"
             " and not exists (select 1 from pg_catalog.pg_depend d where d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass"
             "  and d.objid = c.oid and d.deptype in ('a', 'i', 'e') and d.refclassid <> 'pg_catalog.pg_namespace'::pg_catalog.regclass)"
             " union all"
             " select case when t.typnamespace = 'public'::pg_catalog.regnamespace then '' "
             "        else k.nspname::text || '.' end || t.typname::text,"
             "  case t.typtype when 'd' then 'DOMAIN' else 'TYPE' end"
             " from pg_catalog.pg_type t join pg_catalog.pg_namespace k on k.oid = t.typnamespace"
             " where (t.typrelid = 0 or exists (select 1 from pg_catalog.pg_class c where c.oid = t.typrelid "
             "  and c.relkind = 'c')) and t.typcategory <> 'A' and t.typtype <> 'm' and " +
                 shop_schema.arg("t.typnamespace") +
                 " and not exists (select 1 from pg_catalog.pg_depend d where d.classid = 'pg_catalog.pg_type'::pg_catalog.regclass"
                 "  and d.objid = t.oid and d.deptype in ('i', 'e'))"
                 " union all"
                 " select k.nspname::text, 'SCHEMA' from pg_catalog.pg_namespace k where " +
                 shop_schema_condition +
                 " and not exists (select 1 from pg_catalog.pg_depend d "
                 "  where d.refclassid = 'pg_catalog.pg_namespace'::pg_catalog.regclass and d.refobjid = k.oid)"
                 ") x order by x.name, x.kind",
             {(program_view_names() + sequences).join(',')}))
        names << r.value("name").toString();
    return names;
}

QStringList dump_arguments_leaving_out(const QStringList& strays, const QStringList& schemas)
{
    const auto quoted = [](const QString& name) { return '"' + QString(name).replace('"', "\"\"") + '"'; };
    QStringList args;
    for (const QString& t : strays) args << "--exclude-table=public." + quoted(t);
    for (const QString& k : schemas) args << "--exclude-schema=" + quoted(k);
    return args;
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

}  // namespace tarvo
