/*
 * Repairs and inspects the data file: stock codes and packing, daybook keys, cities, customers of
 * credit bills, accounts and the VAT conversion. Each body handed to run_tool begins by emptying
 * the result it captured, so a body that runs again does not add to what an earlier run left
 * there. Rows that share a code are told apart by `ctid`, PostgreSQL's physical row position; it
 * changes when a row is updated, so it is read and used within one statement. The renumbering of
 * stock and the VAT conversion end with restore_kept_figures, after their own writes.
 */
#include "service_tools.h"

#include "core/vat_classes.h"
#include "table_copy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvo {

namespace {

QList<long long> codes_of(const std::vector<QVariantMap>& rows, const QString& column)
{
    QList<long long> out;
    for (const QVariantMap& r : rows) out << r.value(column).toLongLong();
    return out;
}

}  // namespace

Executed execute_statement(Db& db, const QString& statement)
{
    Executed e;
    const TxOutcome r = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        Recordset rs = d.open_query(statement);
        // A result without columns comes from a statement that returns no rows, such as an update,
        // so the server's affected count is taken. Otherwise the rows are walked and counted, and
        // their contents are dropped.
        if (rs.columns() == 0) {
            e.rows = rs.rows_affected();
            return;
        }
        for (e.rows = 0; !rs.eof(); rs.move_next()) ++e.rows;
    });
    e.ok = r.ok;
    // The body may have set a count before the transaction failed; it goes back to 0 because
    // nothing was kept.
    if (!r.ok) {
        e.rows = 0;
        e.error = r.message;
    }
    return e;
}

Changes strip_stars_from_names(Db& db)
{
    return run_one_statement(db, "medicines",
                             "update medicines set mname = replace(mname, '*', '') where strpos(mname, '*') > 0");
}

Changes discontinue_unstocked(Db& db)
{
    // Unstocked means no `inventory` row at all: a product whose stock row has run down to nothing
    // is not touched. A null `discontinue` is set to 1 as well.
    return run_one_statement(db, "medicines",
                             "update medicines m set discontinue = 1 where discontinue is distinct from 1 "
                             "and not exists (select 1 from inventory i where i.mcode = m.mcode)");
}

Diagnosis catalog_diagnosis(Db& db)
{
    Diagnosis out;
    run_tool(db, [&](Db& d) {
        out = {};
        // `session_user` is the role that logged on, and a later "set role" does not alter it.
        out.server_user = d.scalar("select session_user::text").toString();
        out.tables = d.scalar("select count(*) from information_schema.tables where table_schema = 'public' "
                              "and table_type = 'BASE TABLE'")
                         .toInt();
        const ConnParams& p = d.params();
        out.parameters << "HOST = " + p.host << "PORT = " + QString::number(p.port) << "DATABASE = " + p.database
                       << "USER = " + p.user << QString("READ ONLY = %1").arg(p.read_only ? "YES" : "NO")
                       << "LOCK TIMEOUT = " + QString::number(p.lock_timeout_ms) + " MS";
        for (const char* setting : {"server_version", "server_encoding", "client_encoding", "DateStyle", "TimeZone"})
            out.parameters << QString(setting).toUpper() + " = " +
                                  d.scalar("select current_setting(?)", {QString(setting)}).toString();
    });
    return out;
}

QStringList data_file_tables(Db& db)
{
    QStringList out;
    for (const QVariantMap& r : db.rows("select table_name::text as name from information_schema.tables "
                                        "where table_schema = 'public' and table_type = 'BASE TABLE' order by 1"))
        out << r.value("name").toString();
    return out;
}

Changes replace_in_field(Db& db, const QString& table, const QString& field, const QString& find, const QString& put)
{
    Changes c;
    // An empty search text or an unfit name ends here with empty Changes, before a transaction is
    // begun.
    if (find.isEmpty() || !is_safe_identifier(table) || !is_safe_identifier(field))
        return c;
    run_tool(db, [&](Db& d) {
        c = {};
        // Only a text column of a table of the data file, named exactly.
        const bool text_column =
            d.scalar("select 1 from information_schema.columns where table_schema = 'public' and table_name = ? "
                     "and column_name = ? and data_type in ('text', 'character varying', 'character')",
                     {table, field})
                .isValid();
        if (!text_column)
            return;
        // Table and column names cannot be bound as parameters, so they are quoted into the
        // statement, while both texts stay bound. The match is case-sensitive, and the strpos
        // condition keeps rows without the text from being rewritten and counted.
        const QString f = quote_identifier(field);
        c.add(table, d.run_sql("update " + quote_identifier(table) + " set " + f + " = replace(" + f +
                                   ", ?, ?) where strpos(" + f + ", ?) > 0",
                               {find, put, find}));
    });
    return c;
}

Renumbered repair_daybook_keys(Db& db)
{
    Renumbered out;
    run_tool(db, [&](Db& d) {
        out = {};
        // The first row of each code keeps it, and the repeats are numbered on from the highest
        // code. With codes 5, 5, 5 and 9, the second and third 5 become 10 and 11.
        out.rows = d.run_sql(
            "update daybok d set code = t.top + m.k from (select row_id, row_number() over (order by code, row_id) "
            "as k from (select ctid as row_id, code, row_number() over (partition by code order by ctid) as nth "
            "from daybok) s where s.nth > 1) m, (select coalesce(max(code), 0) as top from daybok) t "
            "where d.ctid = m.row_id");
        out.changes.add("daybok", out.rows);
        // Codes written by an update do not advance a serial, so this has to follow the
        // renumbering, or a later insert could be given one of the new codes.
        move_serials_past_keys(d, "daybok");
    });
    return out;
}

Changes fill_reg_cust_from_accounts(Db& db)
{
    Changes c;
    run_tool(db, [&](Db& d) {
        c = {};
        // The table is made anew, so customers in `reg_cust` without a matching account are not
        // carried over. Only the inserted rows are counted.
        d.run_sql("delete from reg_cust");
        c.add("reg_cust", d.run_sql("insert into reg_cust (name, code, addr1, addr2, city) "
                                    "select name, code, addr1, addr2, city from ledger_acts where type = 24"));
    });
    return c;
}

Renumbered repair_opening_packing(Db& db)
{
    // Opening stock counts units: a new packing moves no units and no costs.
    Renumbered out;
    // The unit rate follows the new packing: `mrp` 150 with packing 15 gives a rate of 10. A
    // packing of 0 or null leaves the rate as it was, which also avoids a division by zero.
    out.changes = run_one_statement(
        db, "inventory",
        "update inventory i set packing = m.packing, "
        "rate = case when m.packing <> 0 then i.mrp / m.packing else i.rate end "
        "from medicines m where m.mcode = i.mcode and i.op = 1 and i.packing is distinct from m.packing");
    out.rows = int(out.changes.rows("inventory"));
    return out;
}

StockRenumbered renumber_stock_codes(Db& db, long long first)
{
    StockRenumbered out;
    run_tool(db, [&](Db& d) {
        out = {};
        // No stock-in or sale may slip in between the rows' new codes.
        d.run_sql("lock table inventory in exclusive mode");
        const auto counts = d.rows("select count(*) as n, coalesce(max(code), 0) as top from inventory");
        const long long n = counts[0].value("n").toLongLong();
        if (n == 0)
            return;
        // The rows are parked above both the old and the new codes first, so
        // that no row meets another's code on the way.
        const long long park = std::max(counts[0].value("top").toLongLong(), first + n - 1);
        // The lines keep their units where they are: only the name of
        // their batch changes, past the triggers, through the owner.
        out.changes.add("bills", d.scalar("select public.tarvo_renumber_bill_batches(?)", {first}).toLongLong());
        d.run_sql("update inventory i set code = ? + m.k from (select ctid as row_id, row_number() over "
                  "(order by code, ctid) as k from inventory) m where i.ctid = m.row_id",
                  {park});
        out.rows = d.run_sql("update inventory set code = code - ?", {park - first + 1});
        out.changes.add("inventory", out.rows);
        // The counter is raised when the highest new code is above it but never lowered: at 500 it
        // stays 500 though the rows now end at 3.
        out.inv_code = d.scalar("update sequences set inv_code = greatest(coalesce(inv_code, 0), "
                                "(select max(code) from inventory)) returning inv_code")
                           .toLongLong();
        out.changes.add("sequences", 1);
        out.changes.also(restore_kept_figures(d, {KeptScope::bill_lines | KeptScope::kept_summaries, {}, {}}));
    });
    return out;
}

CitiesCleaned clean_up_cities(Db& db)
{
    CitiesCleaned out;
    run_tool(db, [&](Db& d) {
        out = {};
        // Of the rows sharing a code, the first by physical position stays, even where the others
        // hold a different name.
        out.changes.add("city", d.run_sql("delete from city c using (select ctid as row_id, row_number() over "
                                          "(partition by code order by ctid) as nth from city) s "
                                          "where c.ctid = s.row_id and s.nth > 1"));
        out.next_code = d.scalar("select coalesce(max(code), 0) + 1 from city").toLongLong();
        // The false makes the next insert receive this very value: with a highest code of 40 it
        // gets 41, and with an empty table 1.
        d.scalar("select setval(pg_get_serial_sequence('public.city', 'code'), ?, false)", {out.next_code});
    });
    return out;
}

CustomersRectified rectify_credit_bill_customers(Db& db)
{
    CustomersRectified out;
    run_tool(db, [&](Db& d) {
        out = {};
        QJsonArray found;
        // A bill is taken when its customer code is null, blank or 0, and its lines are grouped
        // into one row per credit number. Names are compared without regard to case; where several
        // accounts share the name, the lowest code wins, and where none does `act` is null.
        for (const QVariantMap& r : d.rows(
                 "select b.cno, b.vno, (select min(a.code) from ledger_acts a where upper(a.name) = upper(b.cname)) "
                 "as act from (select credit_no as cno, max(cust_name) as cname, max(vno) as vno from bills "
                 "where credit_no > 0 and credit_no < ? and coalesce(nullif(trim(cuscode), ''), '0') = '0' "
                 "group by credit_no) b order by b.cno",
                 {rectified_credit_bills_below})) {
            if (r.value("act").isNull())
                out.not_found << r.value("cno").toLongLong();
            else
                found.append(QJsonObject{{"cno", r.value("cno").toLongLong()},
                                         {"vno", r.value("vno").toLongLong()},
                                         {"act", r.value("act").toLongLong()}});
        }
        if (found.isEmpty())
            return;
        // The pairs travel as one bound JSON text that the server unfolds into rows, so each table
        // needs a single update however many bills were found.
        const QString list = QString::fromUtf8(QJsonDocument(found).toJson(QJsonDocument::Compact));
        const QString rows = " from json_to_recordset(?::json) as x(cno integer, vno integer, act integer) ";
        out.changes.add("bills",
                        d.run_sql("update bills b set cuscode = x.act::text" + rows + "where b.credit_no = x.cno", {list}));
        // The bill's sales voucher: the customer debited on every row.
        out.changes.add("daybok", d.run_sql("update daybok b set recact = x.act, c_act = x.act" + rows +
                                                "where b.vno = x.vno and b.v_type = 'SR' and x.vno <> 0",
                                            {list}));
    });
    return out;
}

AccountsChecked check_daybook_accounts(Db& db)
{
    AccountsChecked out;
    run_tool(db, [&](Db& d) {
        out = {};
        // An account missing for a `payact` is made with its code as its name: 812 becomes account
        // 812 called "812".
        out.made = codes_of(d.rows("insert into ledger_acts (code, name, type) select p.code, p.code::text, 23 "
                                   "from (select distinct payact as code from daybok where payact is not null) p "
                                   "where not exists (select 1 from ledger_acts a where a.code = p.code) "
                                   "order by p.code returning code"),
                            "code");
        // The order of the rows that "returning" hands back is not guaranteed by the insert's
        // "order by", hence the sort.
        std::sort(out.made.begin(), out.made.end());
        out.changes.add("ledger_acts", out.made.size());
        // This runs after the insert, so an account just made for a `payact` is not reported
        // missing here. The codes found are only listed; no account is made for them.
        out.recact_missing =
            codes_of(d.rows("select distinct recact as code from daybok d where recact is not null and not exists "
                            "(select 1 from ledger_acts a where a.code = d.recact) order by 1"),
                     "code");
    });
    return out;
}

Changes convert_vat(Db& db)
{
    Changes c;
    run_tool(db, [&](Db& d) {
        c = {};
        // Written past the triggers through the owner: a new packing keeps
        // the units on the shelf; the costs are worked out again below.
        QList<long long> products =
            codes_of(d.rows("select r.mcode from public.tarvo_convert_vat_stock(?::numeric[]) as r(mcode)",
                            {vat_conversion_rates_sql()}),
                     "mcode");
        // The count is taken before repeats are removed: returned codes 7, 3, 7 count as three
        // rows, but the figures are worked out again for products 3 and 7 only. The sort must come
        // first, since unique drops only neighbouring repeats.
        c.add("inventory", products.size());
        std::sort(products.begin(), products.end());
        products.erase(std::unique(products.begin(), products.end()), products.end());
        if (!products.isEmpty())
            c.also(restore_kept_figures(
                d, {KeptScope::landed_costs | KeptScope::bill_lines | KeptScope::kept_summaries, products, {}}));
    });
    return c;
}

}  // namespace tarvo
