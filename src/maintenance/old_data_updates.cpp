/*
 * Brings single pieces of an older data file, or figures derived from this one, into a data file
 * already in use. The functions that read an older file expect its rows in the session's
 * pg_temp.old_ tables, staged with the matching needs list; some overloads at the end do that
 * staging themselves. Work then runs through a tool wrapper that gathers the changed rows per
 * table. Voucher imports skip what an earlier run brought in, while racks, defined suppliers and
 * purchase history are deleted and built again. Purchase history has to be rebuilt before sales
 * are updated, since the rebuild empties the table both share.
 */
#include "old_data_updates.h"

#include "old_data_sql.h"
#include "core/saved_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvo {

namespace {

using namespace old_sql;

// A rack name as stored and as looked up: without backslashes, trimmed.
QString rack_name(const QString& c)
{
    // The rack table and the products' lookup both go through this, so the two sides agree on a
    // name.
    return "trim(" + cleaned_sql(c, "\\") + ")";
}

// Packs the months into one parameter, so the SQL stays the same for one month or twelve. April
// 2007 becomes [{"key":42007,"month":4}]; an empty list becomes [] and yields no rows.
QString months_json(const HistoryRebuild& what)
{
    QJsonArray a;
    for (const HistoryMonth& m : what.months) a.append(QJsonObject{{"month", m.month}, {"key", m.key}});
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Holds one placeholder. A statement that includes this text must bind months_json at that
// position, once for each time the text appears.
const char* const months_table = " json_to_recordset(?::json) as m(month integer, key integer) ";

}  // namespace

// The needs functions each return a list built on first use and kept for the life of the program,
// so the reference stays valid. Each list has to cover the old columns its import names in SQL.
const OldFileNeeds& reference_rows_needs()
{
    static const OldFileNeeds needs = {
        {"inventory",
         {"bar_code", "prno", "mcode", "sup_code", "op", "vdate", "pur_bill_no", "pur_bill_dt", "del_note_no",
          "exp_dt", "batch", "pur_rate", "unit_rate", "mrp", "ch_vat", "extra1", "counter", "row_amt"}}};
    return needs;
}

const OldFileNeeds& voucher_import_needs()
{
    static const OldFileNeeds needs = {
        {"daybok", {"vouctype", "vno", "date", "recact", "payact", "amount", "billno", "narration", "adj1"}}};
    return needs;
}

const OldFileNeeds& rack_needs()
{
    static const OldFileNeeds needs = {{"medicines", {"mcode", "ext2"}}};
    return needs;
}

const OldFileNeeds& credit_customer_needs()
{
    static const OldFileNeeds needs = {{"bills", {"code", "inv_no_credit"}}};
    return needs;
}

const OldFileNeeds& accounted_stock_needs()
{
    static const OldFileNeeds needs = {{"inventory", {"bar_code", "ex_long"}}};
    return needs;
}

const OldFileNeeds& defined_supplier_needs()
{
    static const OldFileNeeds needs = {{"manufacturers", {"man_code", "sup1", "sup2", "sup3"}}};
    return needs;
}

const OldFileNeeds& payment_import_needs()
{
    static const OldFileNeeds needs = {{"daybok",
                                        {"vno", "vouctype", "date", "recact", "payact", "amount", "bill_dt",
                                         "billno", "due_dt", "narration", "adj1", "adj1_vtype"}}};
    return needs;
}

// Covers both halves of the history, stock rows for purchases and bill lines for sales, so the
// same list serves the rebuild and the update.
const OldFileNeeds& old_history_needs()
{
    static const OldFileNeeds needs = {
        {"inventory", {"mcode", "op", "pur_sqty", "pur_fqty", "packing", "vdate"}},
        {"bills", {"medcode", "op", "sqty", "inv_date"}}};
    return needs;
}

// Gives a product a stock row without units that carries its last known supplier, batch and
// prices. For each product in medicines the newest old row of kind 0 with a supplier is chosen;
// undated rows come last and equal dates go by staging order. The row's code is the negative of
// the old bar code, 1234 giving -1234, which keeps it apart from positive stock codes, and a code
// already present is not inserted again.
ReferenceRows fill_reference_rows(Db& db)
{
    ReferenceRows out;
    run_tool(db, [&](Db& d) {
        // Cleared here so that the result describes a single run of the body.
        out = {};
        // Counts the products in the data file, whether or not each one finds an old row to use.
        out.products = d.scalar("select count(*) from medicines").toLongLong();
        // Written with the triggers on: the row holds no units, and its
        // landed costs are worked out as any stock row's.
        out.changes.add(
            "inventory",
            d.run_sql(
                "with o as (select x.*, " + I("mcode") + " as m, " + I("bar_code") + " as bc, " + D("vdate") +
                " as vd from pg_temp.old_inventory x where " + I("sup_code") + " > 0 and " + I("op") +
                " = 0), latest as (select distinct on (m) o.* from o where m in (select mcode from "
                "medicines) "
                "order by m, vd desc nulls last, staging_row) "
                "insert into inventory (code, vno, mcode, supcode, vdate, pur_bill_no, pur_bill_dt, "
                "del_note_no, del_note_dt, cr_note_no, p_sqty, p_fqty, exp_dt, batch, a_sqty, p_rate, rate, "
                "mrp, mrp_in, incl, op, modify, userid, time_stamp, p_tax, disc, tax_rate, tax_act, "
                "sale_act, "
                "tag, tax_type, checked, stk_status, link, schm_disc, rak_id, un_act, old_vno, unsaved, "
                "instance, packing, bills_code, cust_name, cur_user, row_amt) "
                "select -bc, " +
                I("prno") + ", m, " + I("sup_code") + " + 60, vd, " + C2("pur_bill_no") + ", " +
                D("pur_bill_dt") + ", " + C2("del_note_no") + ", " + D("pur_bill_dt") + ", 0, 0, 0, " +
                D("exp_dt") + ", " + C2("batch") + ", 0, " + N("pur_rate") + ", " + N("unit_rate") + ", " +
                N("mrp") + " / (1 + " + N("ch_vat") + " * 0.01), " + N("mrp") +
                ", 3, 3, 0, 1, current_date, " + N("ch_vat") + ", " + leading_number_sql("extra1") + ", " +
                N("ch_vat") + ", 0, 0, '-', 3, 0, 1, 1, 0, 0, 0, " + I("counter") + ", 0, 1, 1, 0, '-', 0, " +
                N("row_amt") +
                " from latest l where not exists (select 1 from inventory i where i.code = -l.bc) order by "
                "m"));
    });
    return out;
}

// Contra vouchers settle no bills, so import_old_vouchers stops at the daybok lines and the
// counter for them.
const VoucherImport& contra_import()
{
    static const VoucherImport m{"CE", false};
    return m;
}

// The flag makes import_old_vouchers also write an outstandings row for each line that names an
// open bill.
const VoucherImport& payment_import()
{
    static const VoucherImport m{"PV", true};
    return m;
}

// Copies one voucher type line by line, giving the vouchers new numbers from the counter while
// old_vno keeps the old one. That old number is how a repeated run recognises what it already has,
// and how the settling step finds its way back to the staged lines.
Changes import_old_vouchers(Db& db, const VoucherImport& member)
{
    return run_counted_tool(db, [&](Db& d, Changes& c) {
        // The number every voucher takes: the counter's, held until commit.
        const long long first = d.scalar("select coalesce(vno, 1) from sequences for update").toLongLong();
        const QString lines =
            "select x.*, " + I("vno") + " as ov, dense_rank() over (order by " + I("vno") +
            ") as k, row_number() over (partition by " + I("vno") +
            " order by staging_row) as sl from pg_temp.old_daybok x where upper(trim(coalesce(vouctype, "
            "''))) = ? "
            "and not exists (select 1 from daybok d where d.v_type = ? and d.old_vno <> 0 and d.old_vno = " +
            I("x.vno") + ")";
        // The values are bound in the order of the placeholders in the text: the type twice inside
        // the lines query, then the first number, then the type to store.
        const auto inserted = d.rows(
            "with v as (" + lines +
                ") insert into daybok (vno, sl_no, vdate, bill_dt, due_dt, recact, payact, amount, "
                "pur_bill_no, "
                "narration, v_type, old_vno) select ? + k - 1, sl, " +
                D("\"date\"") + ", " + D("\"date\"") + ", " + D("\"date\"") + ", " +
                ledger_code_sql(I("recact")) + ", " + ledger_code_sql(I("payact")) + ", " + N("amount") +
                ", coalesce(billno, ''), coalesce(narration, ''), ?, ov from v order by k, sl "
                "returning code, vno, sl_no, old_vno",
            {member.v_type, member.v_type, first, member.v_type});
        // With nothing new there is nothing to settle, and the counter keeps its value.
        if (inserted.empty())
            return;
        c.add("daybok", long(inserted.size()));
        // Several lines can share a voucher, so the last number is taken from the rows returned,
        // not from their count.
        long long last = first;
        for (const QVariantMap& r : inserted) last = std::max(last, r.value("vno").toLongLong());
        // Each new line is paired with its staged line by old number and position. The position is
        // counted again here without the filter on imported vouchers; it still agrees, because
        // that filter drops whole vouchers and not single lines. The range from first to last
        // keeps vouchers of earlier runs from being settled twice.
        if (member.settles)
            c.add("outstandings",
                  d.run_sql(
                      "insert into outstandings (bill_no, bill_dt, due_dt, vno, sl_no, adj_no, party_act, "
                      "dr_amt, ori_dr_amt, v_type) select d.pur_bill_no, d.bill_dt, d.due_dt, d.vno, "
                      "d.sl_no, " +
                          I("o.adj1") +
                          ", d.recact, d.amount, d.amount, d.v_type from daybok d join (select x.*, "
                          "row_number() "
                          "over (partition by " +
                          I("vno") +
                          " order by staging_row) as sl from "
                          "pg_temp.old_daybok x where upper(trim(coalesce(vouctype, ''))) = ?) o "
                          "on d.old_vno = " +
                          I("o.vno") +
                          " and d.sl_no = o.sl where d.v_type = ? "
                          "and d.vno between ? and ? and " +
                          I("o.adj1") +
                          " <> 0 "
                          // A bill this data file does not hold is no bill
                          // to settle: the line stays on account.
                          "and outstandings_open_row((" +
                          I("o.adj1") + ")::integer, d.recact) is not null order by d.code",
                      {member.v_type, member.v_type, first, last}));
        // The next voucher follows directly: vouchers 500 and 501 leave the counter at 502.
        c.add("sequences", d.run_sql("update sequences set vno = ?", {last + 1}));
    });
}

// Builds the rack list anew from the product rows of the older file, then points the products at
// it.
Changes update_rack_ids(Db& db)
{
    return run_counted_tool(db, [&](Db& d, Changes& c) {
        d.run_sql("delete from rak");
        // Rack 0 is written by hand; the numbering below starts at 1 and leaves out any spelling
        // of DEFAULT, so the two cannot clash.
        c.add("rak", d.run_sql("insert into rak (code, name) values (0, 'DEFAULT')"));
        // Names that differ only in case make one rack under one of their spellings: "a1" and "A1"
        // give a single row. Blank names give none.
        c.add("rak", d.run_sql("insert into rak (code, name) select row_number() over (order by n), n from "
                               "(select min(n) as n from (select " +
                               rack_name("ext2") +
                               " as n from pg_temp.old_medicines) s where n <> '' and upper(n) <> 'DEFAULT' "
                               "group by upper(n)) r"));
        // Where a product is staged more than once its last row counts. Names are compared in
        // capitals, matching how the racks were merged, and "default" in any case finds rack 0. A
        // product whose name is blank finds no rack and is not touched; one already on the right
        // rack is not counted as changed.
        c.add("medicines",
              d.run_sql("update medicines m set rack_id = r.code from (select distinct on (" + I("mcode") +
                        ") " + I("mcode") + " as mcode, upper(" + rack_name("ext2") +
                        ") as u from pg_temp.old_medicines order by " + I("mcode") +
                        ", staging_row desc) o join (select upper(name) as u, min(code) as code from rak "
                        "group by upper(name)) r on r.u = o.u where m.mcode = o.mcode and "
                        "m.rack_id is distinct from r.code"));
    });
}

// Sets the customer on the lines of each credit bill from the older file's code, moved to this
// chart by ledger_code_sql. The old lines are grouped by credit number, so a bill has one
// customer: the highest code among its lines.
Changes customers_from_credit_bills(Db& db)
{
    return run_one_statement(
        db, "bills",
        "update bills b set cuscode = o.act::text from (select " + I("inv_no_credit") + " as n, " +
            ledger_code_sql("max(" + I("code") + ")") + " as act from pg_temp.old_bills where " +
            I("inv_no_credit") +
            " > 0 group by 1) o where b.credit_no = o.n and b.cuscode is distinct from o.act::text");
}

// Marks stock rows whose code equals an old bar code: un_act becomes 0 where ex_long is 1, and 1
// otherwise. Of several old rows with one bar code the last staged decides, and rows already
// holding the right mark are neither written nor counted.
Changes correct_accounted_stock(Db& db)
{
    return run_one_statement(
        db, "inventory",
        "update inventory i set un_act = o.mark from (select distinct on (" + I("bar_code") + ") " +
            I("bar_code") + " as bc, case when " + I("ex_long") +
            " = 1 then 0 else 1 end as mark from pg_temp.old_inventory where " + I("bar_code") +
            " > 0 order by " + I("bar_code") +
            ", staging_row desc) o where i.code = o.bc and i.un_act is distinct from o.mark");
}

// Replaces the whole supplier list. The three supplier columns are turned into rows, zeros
// dropped, codes moved up by 60 and repeats merged: manufacturer 7 with suppliers 52, 0 and 52
// gives the single pair 112, 7.
Changes fill_defined_suppliers(Db& db)
{
    return run_counted_tool(db, [&](Db& d, Changes& c) {
        d.run_sql("delete from sup_det");
        c.add("sup_det", d.run_sql("insert into sup_det (sup_code, man_code) select distinct s + 60, m from "
                                   "(select " +
                                   I("man_code") + " as m, unnest(array[" + I("sup1") + ", " + I("sup2") +
                                   ", " + I("sup3") +
                                   "]) as s from pg_temp.old_manufacturers) x "
                                   "where s <> 0 order by 1, 2"));
    });
}

// Unlike import_old_vouchers, this gives each staged line a voucher number of its own, with line
// number 1. It also records on the voucher which one it settles.
Changes import_payment_vouchers(Db& db)
{
    return run_counted_tool(db, [&](Db& d, Changes& c) {
        // The row lock makes another transaction that wants to lock or change the counter wait
        // until this one ends, so two imports cannot hand out the same numbers.
        const long long counter = d.scalar("select coalesce(vno, 1) from sequences for update").toLongLong();
        // The counter may stand behind numbers already used in stock or bills; the higher of the
        // two starting points is taken.
        const long long first =
            std::max(counter, d.scalar("select greatest((select coalesce(max(vno), 0) from inventory), "
                                       "(select coalesce(max(vno), 0) from bills)) + 1")
                                  .toLongLong());
        // The filter on earlier imports applies before the numbering, so the n new rows fill first
        // to first + n - 1 without gaps: 3 rows from 900 take 900, 901 and 902.
        const long long n = d.run_sql(
            "with o as (select x.*, row_number() over (order by " + I("vno") +
                ", staging_row) as k from pg_temp.old_daybok x where upper(trim(coalesce(vouctype, ''))) = "
                "'PV' and not "
                "exists (select 1 from daybok d where d.v_type = 'PV' and d.old_vno <> 0 and d.old_vno = " +
                I("x.vno") +
                ")) insert into daybok (vno, old_vno, sl_no, v_type, vdate, bill_dt, recact, payact, amount, "
                "due_dt, "
                "narration, adj1, adj1_vtype, pur_bill_no) select ? + k - 1, " +
                I("vno") + ", 1, 'PV', " + D("\"date\"") + ", " + D("bill_dt") + ", " +
                ledger_code_sql(I("recact")) + ", " + ledger_code_sql(I("payact")) + ", " + N("amount") +
                ", " + D("due_dt") + ", coalesce(narration, ''), " + I("adj1") +
                ", coalesce(adj1_vtype, '-'), coalesce(billno, '') from o order by k",
            {first});
        if (n == 0)
            return;
        c.add("daybok", n);
        // Finds the voucher being settled: the daybok row with the lowest code whose old number
        // equals adj1. A payment whose voucher is not held drops out of the join and stays in
        // daybok without an outstandings row. The number range limits this to the rows just
        // inserted.
        const QString settled =
            " from daybok p join lateral (select * from daybok s where s.old_vno = p.adj1 "
            "order by s.code limit 1) s on true where p.v_type = 'PV' and p.vno between ? and ? "
            "and p.adj1 > 0";
        // Bill number, dates and party come from the settled voucher, number and line from the
        // payment. Both credit amounts are written as 0.
        c.add(
            "outstandings",
            d.run_sql(
                "insert into outstandings (bill_no, bill_dt, party_act, due_dt, ori_cr_amt, cr_amt, v_type, "
                "vno, sl_no) select s.pur_bill_no, s.bill_dt, s.pur_act, s.due_dt, 0, 0, 'PV', p.vno, "
                "p.sl_no" +
                    settled + " order by p.vno",
                {first, first + n - 1}));
        // Picks the settled voucher by the same rule as the text above. The two must stay alike,
        // or adj_vno would name a different voucher from the one behind the outstandings row.
        d.run_sql(
            "update daybok x set adj_vno = s.vno from daybok p join lateral (select * from daybok s "
            "where s.old_vno = p.adj1 order by s.code limit 1) s on true where x.code = p.code and "
            "p.v_type = 'PV' and p.vno between ? and ? and p.adj1 > 0",
            {first, first + n - 1});
        // greatest keeps the counter from moving backwards, and coalesce covers one that was null.
        // After 900 to 902 it stands at 903.
        c.add("sequences",
              d.run_sql("update sequences set vno = greatest(coalesce(vno, 0), ?)", {first + n}));
    });
}

// The key is the month times 10000 plus the year, with April to December in 2007 and January to
// March in 2008: April gives 42007, March gives 32008.
HistoryRebuild history_2007_08()
{
    HistoryRebuild h;
    for (int m : {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3})
        h.months << HistoryMonth{m, m * 10000 + (m >= 4 ? 2007 : 2008)};
    return h;
}

HistoryRebuild history_march_2009()
{
    return {{HistoryMonth{3, 32009}}, HistorySource::older_data_file};
}

// Empties the whole monthly table, sales included, and writes purchases with sales at 0, so
// update_sales_history has to come after it.
Changes rebuild_purchase_history(Db& db, const HistoryRebuild& what)
{
    return run_counted_tool(db, [&](Db& d, Changes& c) {
        d.run_sql("delete from avg_sale");
        // The two sources fill the table differently. From this data file a month without a net
        // quantity gets no row; from the older file each product in stock gets a row for each
        // month asked for, with 0 where nothing was bought.
        if (what.source == HistorySource::this_data_file) {
            // Ops above 2 are held in packs and multiplied by the pack size, ops below 3 are
            // already units. Ten packs and 2 free at 15 a pack make 180. Missing quantities count
            // as 0.
            const QString units =
                "sum(case when i.op > 2 then (coalesce(i.p_sqty, 0) + coalesce(i.p_fqty, 0)) * "
                "coalesce(i.packing, 0) when i.op < 3 then coalesce(i.p_sqty, 0) + "
                "coalesce(i.p_fqty, 0) else 0 end)";
            // Rows are matched on the calendar month alone; the year appears only in the key they
            // are stored under.
            c.add("avg_sale",
                  d.run_sql("insert into avg_sale (month_year, p_qty, s_qty, mcode) select m.key, " + units +
                                ", 0, i.mcode from inventory i join" + months_table +
                                "on extract(month from i.vdate) = m.month group by m.key, i.mcode "
                                "having " +
                                units + " <> 0",
                            {months_json(what)}));
        } else {
            // The older file counts packs for its kinds 0 and 4, units for 1 and 3.
            c.add(
                "avg_sale",
                d.run_sql("insert into avg_sale (month_year, p_qty, s_qty, mcode) select m.key, coalesce(sum("
                          "case when " +
                              I("o.op") + " in (0, 4) then (" + I("o.pur_sqty") + " + " + I("o.pur_fqty") +
                              ") * " + I("o.packing") + " when " + I("o.op") + " in (1, 3) then " +
                              I("o.pur_sqty") + " + " + I("o.pur_fqty") +
                              " else 0 end), 0), 0, p.mcode from (select distinct mcode from inventory) p "
                              "cross join" +
                              months_table + "left join pg_temp.old_inventory o on " + I("o.mcode") +
                              " = p.mcode and extract(month from " + D("o.vdate") +
                              ") = m.month group by m.key, p.mcode",
                          {months_json(what)}));
        }
    });
}

// Sets the sold units per product and month and leaves the purchased units of an existing row as
// they are, which is why it can follow the rebuild.
Changes update_sales_history(Db& db, const HistoryRebuild& what)
{
    // Both forms return the same three columns, key, s and mcode, and hold the months placeholder
    // once, so the statement below works with either. Old lines whose product is not in medicines
    // fall away in the join.
    const QString sold =
        what.source == HistorySource::this_data_file
            ? QString("select m.key, sum(b.sqty) as s, b.mcode from bills b join") + months_table +
                  "on extract(month from b.inv_date) = m.month where b.op < 4 and " + saved_sale_line("b") +
                  " group by m.key, b.mcode"
            : "select m.key, sum(" + I("o.sqty") +
                  ") as s, p.mcode from pg_temp.old_bills o join medicines p on "
                  "p.mcode = " +
                  I("o.medcode") + " join" + months_table + "on extract(month from " + D("o.inv_date") +
                  ") = m.month where " + I("o.op") + " < 4 group by m.key, p.mcode";
    return run_counted_tool(db, [&](Db& d, Changes& c) {
        // A month whose sales add up to zero is skipped and keeps what it had. If a product's key
        // 42007 has parts 0 and 1 and 30 units were sold, part 1 is deleted and part 0 set to 30:
        // two rows changed. Where part 0 already holds the figure, the condition on the update
        // leaves it out of the count.
        c.add("avg_sale",
              // A month kept in parts becomes one row, part 0: its other parts
              // count among the rows changed.
              d.scalar("with x as (select key, s, mcode from (" + sold +
                           ") x where coalesce(s, 0) <> 0), gone as (delete from avg_sale a using x "
                           "where a.mcode = x.mcode and a.month_year = x.key and a.part <> 0 returning 1), "
                           "put as (insert into avg_sale (month_year, p_qty, s_qty, mcode) select key, 0, s, "
                           "mcode from x on conflict (mcode, month_year, part) "
                           "do update set s_qty = excluded.s_qty "
                           "where avg_sale.s_qty is distinct from excluded.s_qty returning 1) "
                           "select (select count(*) from gone) + (select count(*) from put)",
                       {months_json(what)})
                  .toLongLong());
    });
}

// Staging and import have to use the same db, since temporary tables belong to one server session.
Changes import_payment_vouchers(Db& db, OldFileReader& reader, const QString& path)
{
    stage_old_data_file(db, reader, path, payment_import_needs());
    return import_payment_vouchers(db);
}

// Stages no file: history_2007_08 leaves the source at its default.
Changes rebuild_purchase_history_2007_08(Db& db)
{
    return rebuild_purchase_history(db, history_2007_08());
}

Changes update_sales_history_2007_08(Db& db)
{
    return update_sales_history(db, history_2007_08());
}

// Stages the file, then empties and refills the monthly table for March 2009. The sales function
// below stages for itself, so it can be run separately, but after this one.
Changes rebuild_purchase_history_march_2009(Db& db, OldFileReader& reader, const QString& path)
{
    stage_old_data_file(db, reader, path, old_history_needs());
    return rebuild_purchase_history(db, history_march_2009());
}

Changes update_sales_history_march_2009(Db& db, OldFileReader& reader, const QString& path)
{
    stage_old_data_file(db, reader, path, old_history_needs());
    return update_sales_history(db, history_march_2009());
}

}  // namespace tarvo
