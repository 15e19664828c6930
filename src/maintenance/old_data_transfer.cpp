/*
 * Empties the data file and refills it from the staged rows by insert-select statements, so most
 * rows are converted inside the server and C++ handles little more than counts, number ranges and
 * the year. The stages lean on one another: ledger accounts look up cities, bill lines look up
 * stock rows and accounts, voucher numbers start above those in stock, and the running counters
 * are read last from the finished tables. The link between old and new stock is the old place
 * number, kept in old_vno. Party codes move up by 60, clear of the accounts this data file keeps.
 * Row counts gather in one Transferred.
 */
#include "old_data_transfer.h"

#include "core/dates.h"
#include "core/return_rows.h"
#include "core/saved_lines.h"
#include "core/vat_classes.h"
#include "core/vat_shares.h"
#include "old_data_sql.h"
#include "table_copy.h"

#include "core/datafile.h"

namespace tarvo {

namespace {

using namespace old_sql;

// A city as stored and as looked up: cleaned, trimmed, in capitals.
QString city_key(const QString& c)
{
    // The city table is filled by this expression and the ledger accounts are joined to it by the
    // same one, so " Pune" and "PUNE" meet in one row. Changed for one use alone, it would leave
    // accounts without their city.
    return "upper(trim(" + C(c) + "))";
}

// Rounds to four places, halves away from zero, as the program's
// fixed-point currency does.
QString money4(const QString& e)
{
    // PostgreSQL has the two-argument round for numeric alone, so a floating-point expression
    // passed here makes the statement fail.
    return QString("round((%1), 4)").arg(e);
}

// A null result reads as 0, the same default the callers' coalesce gives in SQL.
long long number(Db& d, const QString& sql)
{
    return d.scalar(sql).toLongLong();
}

// Runs a step; its failure carries the step's words before the server's.
template <class Step>
void step(const char* failure, Step&& body)
{
    // Catches database errors alone; any other exception leaves unchanged, without the step's
    // words.
    try {
        body();
    } catch (const DbError& e) {
        // The SQLSTATE is carried over, so a caller can still tell the kind of failure. The words
        // passed in name the data being copied: "CITY" gives "CITY TRANFER FAILURE. NO DATA
        // CHANGED.", an empty line, then the server's message.
        throw DbError(e.sqlstate(),
                      QString(failure) + " TRANFER FAILURE. NO DATA CHANGED.\n\n" + e.message());
    }
}

// Runs before the triggers are put off. Rows that hold another table's codes go before the rows
// they point to: bills before inventory, inventory before medicines, medicines before manufactures
// and prod_cat, and city last.
void empty_data_file(Db& d)
{
    for (const char* t : {"doctors", "outstandings", "daybok", "bills"})
        d.run_sql(QString("delete from ") + t);
    // Accounts up to 101 are this data file's own chart and stay. The parties copied later have
    // old codes above 51 and are moved up by 60, so the lowest, 52, becomes 112 and cannot meet a
    // kept account.
    d.run_sql("delete from ledger_acts where code > 101");
    for (const char* t : {"inventory", "medicines", "manufactures", "prod_cat", "city"})
        d.run_sql(QString("delete from ") + t);
}

// Has to run before the stock, accounts and bills. It writes the cities that
// copy_accounts_and_bills looks up by name, and the manufacturers and products whose codes later
// rows carry over as they are.
void copy_masters(Db& d, Changes& c)
{
    step("PRODUCT CATEGORY", [&] {
        // The placeholder category is written when the older file has no category rows at all;
        // otherwise its own rows are taken with their own codes.
        if (number(d, "select count(*) from pg_temp.old_category") == 0)
            c.add("prod_cat",
                  d.run_sql("insert into prod_cat (prod_cat_code, prod_cat_name) values (0, 'UNDEFINED')"));
        else
            c.add("prod_cat",
                  d.run_sql("insert into prod_cat (prod_cat_code, prod_cat_name) select " + I("code") +
                            ", upper(replace(coalesce(name, ''), '''', '`')) from pg_temp.old_category"));
    });
    step("CITY", [&] {
        // Code 0 stands for no known city. Manufacturers are given it outright, and a ledger
        // account whose city finds no match falls back to it.
        c.add("city", d.run_sql("insert into city (code, name) values (0, 'UNDEFINED')"));
        // Distinct on the looked-up form, so spellings that differ in case or outer blanks give
        // one row. Empty names are left out. The codes come from the column's default, in order of
        // name.
        c.add("city", d.run_sql("insert into city (name) select n from (select distinct " + city_key("city") +
                                " as n from pg_temp.old_ledger_acts) s where n <> '' order by n"));
        move_serials_past_keys(d, "city");
    });
    step("MANUFACTURER", [&] {
        // The short name is cut to four characters after cleaning, so characters taken out do not
        // use up places. Cities are not matched for manufacturers: each gets city 0.
        c.add("manufactures",
              d.run_sql(
                  "insert into manufactures (man_code, man_name, man_addr1, man_addr2, man_city, man_state, "
                  "man_pin, man_phone, man_contact, man_lis1, man_lis2, shortname) select " +
                  I("man_code") + ", " + C2("man_name") +
                  ", coalesce(man_addr1, ''), coalesce(man_addr2, ''), 0, coalesce(man_state, ''), "
                  "coalesce(man_pin, ''), coalesce(man_phone, ''), coalesce(man_contact, ''), "
                  "coalesce(man_lis1, ''), coalesce(man_lis2, ''), left(" +
                  C2("shortname") + ", 4) from pg_temp.old_manufacturers"));
    });
    // Comes after the copy and gives way on conflict, so a manufacturer 0 of the older file keeps
    // its own name.
    c.add("manufactures", d.run_sql("insert into manufactures (man_code, man_name) values (0, 'UNDEFINED') "
                                    "on conflict (man_code) do nothing"));
    step("MEDICINES", [&] {
        // A product counts as discontinued when the old text, trimmed and in lower case, is 1, -1,
        // true or yes; a null or any other text gives 0. The pack size is rounded to a whole
        // number, because packing is stored here as an integer.
        c.add("medicines",
              d.run_sql(
                  "insert into medicines (mcode, mname, packing, man, discontinue, box, min_stk, ord_level, "
                  "category) select " +
                  I("mcode") + ", " + cleaned_sql("mname", "'\\/") + ", round(" +
                  leading_number_sql("packing") + ")::integer, " + I("manufacturer") +
                  ", case when lower(trim(coalesce(discontinue, ''))) in ('1', '-1', 'true', 'yes') then 1 "
                  "else 0 end, 0, " +
                  I("stock_level") + ", " + I("order_level") + ", " + I("category") +
                  " from pg_temp.old_medicines"));
    });
}

// Every stock row of the kinds copied, by the columns it fills, as the
// older file holds it; `n` its place in that file.
QString old_stock_rows()
{
    // The running stock code: from 410031, one up for an old bar code of 1,
    // else the old bar code itself; every row read moves it, copied or not.
    return "with o as (select x.*, " + I("counter") + " as n, " + I("bar_code") + " as bc, " + I("op") +
           " as kind from pg_temp.old_inventory x), "
           "g as (select o.*, count(*) filter (where bc <> 1) over (order by n, staging_row) as grp "
           "from o), "
           "r as (select g.*, case when grp = 0 then 410031 else max(bc) filter (where bc <> 1) over "
           "(partition by grp) - 1 end + row_number() over (partition by grp order by n, staging_row) "
           "as running from g), "
           "old_stock as (select n, running as code, case when kind in (0, 4) then " +
           I("prno") + " else 0 end as vno, " + I("mcode") + " as mcode, " + I("sup_code") +
           " + 60 as supcode, " + D("vdate") + " as vdate, " + C2("pur_bill_no") + " as pur_bill_no, " +
           D("pur_bill_dt") + " as pur_bill_dt, " + C2("del_note_no") + " as del_note_no, " +
           D("pur_bill_dt") + " as del_note_dt, case when kind = 3 then round(" +
           leading_number_sql(C2("pur_bill_no")) + ")::integer else 0 end as cr_note_no, " + I("pur_sqty") +
           " as p_sqty, " + I("pur_fqty") + " as p_fqty, " + D("exp_dt") +
           " as exp_dt, case when batch is null then '-' else " + C2("batch") + " end as batch, " +
           I("a_sqty") + " as a_sqty, " + N("pur_rate") + " as p_rate, " + N("unit_rate") + " as rate, " +
           N("mrp") + " / (1 + " + N("ch_vat") + " * 0.01) as mrp, " + N("mrp") +
           " as mrp_in, 1 as incl, case kind when 0 then 3 when 4 then 4 when 1 then 1 else 2 end as op, "
           "0 as modify, 1 as userid, current_date as time_stamp, " +
           N("ch_vat") + " as p_tax, " + leading_number_sql("extra1") + " as disc, " + N("ch_vat") +
           " as tax_rate, 0 as tax_act, 0 as sale_act, '-' as tag, 0 as l_cost_tax, 0 as l_cost_no_tax, "
           "3 as tax_type, 0 as checked, 1 as stk_status, 1 as link, 0 as schm_disc, 0 as rak_id, "
           "0 as un_act, n as old_vno, 0 as unsaved, 1 as instance, 0 as vat4_pur, 0 as vat12_pur, "
           "0 as te_pur, 0 as vat4_amt, 0 as vat12_amt, 0 as tax_col_on, 0 as out_state, '0' as bar_code, "
           "'0' as tarvo_code, 1 as packing, 0 as bills_code, " +
           C2("cr_name") + " as cust_name, 0 as cur_user, " + N("row_amt") +
           " as row_amt from r where kind in (0, 1, 3, 4) and " + I("a_sqty") + " >= 0 and bc <> 0) ";
}

// The new stock code comes from old_stock_rows. Rows are taken in order of their place, and each
// old bar code other than 1 opens a group whose first row keeps that bar code; the 1s after it
// count up from there. Before the first such bar code the count starts from 410031 plus one. Old
// bar codes 1, 1, 500, 1 therefore give 410032, 410033, 500, 501.
void copy_old_stock(Db& d, Changes& c)
{
    // The columns of a copied stock row; a customer return's (op 2) goes
    // through the return writer as brought in, which gives it op, the
    // line amount the older file holds and nothing by class.
    static const QStringList columns = {
        "code",        "vno",         "mcode",       "supcode",    "vdate",         "pur_bill_no",
        "pur_bill_dt", "del_note_no", "del_note_dt", "cr_note_no", "p_sqty",        "p_fqty",
        "exp_dt",      "batch",       "a_sqty",      "p_rate",     "rate",          "mrp",
        "mrp_in",      "incl",        "modify",      "userid",     "time_stamp",    "p_tax",
        "disc",        "tax_rate",    "tag",         "l_cost_tax", "l_cost_no_tax", "tax_type",
        "checked",     "stk_status",  "link",        "schm_disc",  "rak_id",        "un_act",
        "old_vno",     "unsaved",     "instance",    "tax_col_on", "out_state",     "bar_code",
        "tarvo_code",  "packing",     "bills_code",  "cust_name",  "cur_user"};
    // Columns the plain insert takes from old_stock but the return writer fills itself. A column
    // belongs in one of the two lists, not both: they are joined for the plain insert, and a
    // column named twice there is an error.
    static const QStringList worked_out = {"op",     "tax_act",  "sale_act",  "vat4_pur", "vat12_pur",
                                           "te_pur", "vat4_amt", "vat12_amt", "row_amt"};
    // The old kind becomes op: 0 gives 3, 4 stays 4, 1 stays 1 and 3 gives 2. The old place number
    // goes into old_vno, by which the bill lines find their stock row. The price before tax is
    // worked back from the price with tax: 112 at 12 percent gives 112 / 1.12 = 100.
    step("INVENTORY", [&] {
        // The same text serves as insert list and select list, so the columns pair by name. Each
        // name has to exist in inventory and as an output name of old_stock.
        const QString all = (columns + worked_out).join(", ");
        // Takes the rows that are not customer returns: ops 1, 3 and 4.
        c.add("inventory", d.run_sql(old_stock_rows() + "insert into inventory (" + all + ") select " + all +
                                     " from old_stock where op <> 2 order by n"));
        // The stock rows are worked out a second time for the returns. Both passes number all
        // staged rows before the kinds are filtered, so a return gets the code it would have in
        // one pass and cannot collide through the split.
        c.add("inventory", d.run_sql(old_stock_rows() + return_rows::insert_statement(
                                                            columns, "select * from old_stock where op = 2",
                                                            return_rows::Amounts::as_brought_in, "n")));
    });
}

// Needs the cities and the stock already written. Within it the ledger accounts go before the
// bills, since a bill line finds its account by name among them.
void copy_accounts_and_bills(Db& d, Transferred& out)
{
    Changes& c = out.changes;
    step("LEDGER_ACTS", [&] {
        // Old accounts up to 51 are left behind, as this data file has its own chart for them. The
        // city lookup is first reduced to one code per name, so an account cannot come in twice,
        // and the left join keeps accounts whose city is blank or unknown.
        c.add(
            "ledger_acts",
            d.run_sql(
                "insert into ledger_acts (code, name, type, tin, cst, opbal, op_dt, addr1, addr2, city, "
                "state, pin, ph, licence1, licence2, contact) select " +
                ledger_code_sql(I("code")) + ", " + C("name") + ", " + I("type") + ", " + C("kst") + ", " +
                C("cst") + ", " + N("opbal") + ", " + D("op_dt") + ", " + C("replace(addr1, '''', '`')") +
                ", " + C("addr2") + ", coalesce(k.city_code, 0), " + C("state") + ", " + C("pin") + ", " +
                C("ph") + ", trim(" + C("licence1") + "), " + C("licence2") + ", " + C("contact") +
                " from pg_temp.old_ledger_acts a left join (select name as city_name, min(code) as city_code "
                "from city where code <> 0 group by name) k on k.city_name = " +
                city_key("a.city") + " where " + I("a.code") + " > 51"));
    });
    step("DOCTORS", [&] {
        // Doctors are numbered afresh from 1 in staging order. The codes are written explicitly,
        // so the key's serial does not advance by itself and is moved afterwards.
        c.add("doctors",
              d.run_sql("insert into doctors (code, name) select row_number() over (order by staging_row), "
                        "coalesce(doctors, '') from pg_temp.old_doctors"));
        move_serials_past_keys(d, "doctors");
    });
    step("BILLS", [&] {
        // An empty customer becomes "-", which the account lookup below skips. When no account is
        // found this text is stored as the customer's name; when one is found the name and address
        // columns hold "-" instead.
        const QString cust = "case when " + C("cuscode") + " = '' then '-' else " + C("cuscode") + " end";
        // Counted before the insert, to compare with the lines that get through its join.
        const long long lines = number(d, "select count(*) from pg_temp.old_bills");
        // A line is matched to its stock row through old_vno, and invt_ref is rewritten to that
        // row's new code. The inner join drops lines whose stock row was not copied. Both lookups
        // are grouped to one row per key, so a line cannot be doubled. Codes are numbered before
        // the join, so dropped lines leave gaps. Where a line carries several bill numbers, op is
        // chosen in the order debit (10), credit (3), counter (1), cash (2). A blank time becomes
        // the time of the transaction.
        const long long copied = d.run_sql(
            "with o as (select x.*, row_number() over (order by " + I("count") + ", staging_row) as line, " +
            cust + " as cust, " + I("inv_no_cash") + " as cash, " + I("inv_no_counter") + " as counter, " +
            I("inv_no_credit") + " as credit, " + I("inv_no_debit") + " as debit, " + I("sales_boy") +
            " as boy from pg_temp.old_bills x), "
            "k as (select o.*, i.code as batch_code, i.mrp_in as batch_mrp_in, a.code as account from o "
            "join (select old_vno, min(code) as code, min(mrp_in) as mrp_in from inventory group by old_vno) "
            "i "
            "on i.old_vno = " +
            I("o.invt_ref") +
            " left join (select name, min(code) as code from ledger_acts group by name) a "
            "on o.cust <> '-' and a.name = upper(o.cust)) "
            "insert into bills (code, cash_no, credit_no, counter_no, debit_no, inv_date, cuscode, mcode, "
            "batch, "
            "exp_dt, sqty, rate, mrp, disc, mrp_in, invt_ref, tax_act, tax_rate, sale_act, op, modify, vno, "
            "del_boy, "
            "sales_boy, userid, time_stamp, checked, tax_type, convert, cust_name, tag, disc_4, disc_12, "
            "disc_0, "
            "vat4_amt, vat12_amt, incl, link, stk_status, eff_sal_price_no_tax, eff_sal_price_tax, "
            "tax_col_on, "
            "l_cost_no_tax, l_cost_tax, un_acc, unsaved, instance, sale4_amt, sale12_amt, sale0_amt, "
            "cur_user, "
            "inv_type, doc_name, doc_code, cust_adr1, cust_adr2) "
            "select line, cash, credit, counter, debit, " +
            D("inv_date") + ", coalesce(account, 0)::text, " + I("medcode") + ", " + C("batch") + ", " +
            D("exp_dt") + ", " + I("sqty") + ", " + N("rate") + ", " + N("mrp") +
            ", 0, batch_mrp_in, batch_code, 0, " + N("vat_tax") +
            ", 0, case when debit > 0 then 10 when credit > 0 then 3 when counter > 0 then 1 when cash > 0 "
            "then 2 "
            "else 0 end, 0, " +
            I("vno") +
            ", 0, case when boy > 31000 then 3500 else boy end, 1, coalesce(nullif(trim(\"time\"), "
            "'')::timestamp, "
            "localtimestamp), 0, 0, 0, case when account is null then cust else '-' end, '-', 0, 0, 0, 0, 0, "
            "0, 1, "
            "1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, " +
            C("doctor") + ", 0, case when account is null then " + C("ad1") +
            " else '-' end, case when account is null then " + C("ad2") +
            " else '-' end from k order by line");
        c.add("bills", copied);
        // With 1000 staged lines and 990 inserted this is 10.
        out.bills_passed_over = lines - copied;
    });
}

// The voucher numbers of the bills, kind after kind, each bill number of a
// kind's range taking the next (present or not); then the returns'.
void renumber_vouchers(Db& d)
{
    // Starts above the highest number in stock, because the purchase rows keep their old voucher
    // numbers.
    long long v = number(d, "select coalesce(max(vno), 0) from inventory") + 1;
    for (const char* kind : {"cash_no", "credit_no", "counter_no", "debit_no"}) {
        const auto r =
            d.rows(QString("select min(%1) as lo, max(%1) as hi from bills where %1 > 0").arg(kind));
        // min and max over no rows give one row of nulls, so a kind without bills uses up no
        // numbers.
        if (r.empty() || r[0].value("lo").isNull())
            continue;
        const long long lo = r[0].value("lo").toLongLong();
        // The lines of one bill share its bill number and so get one voucher number. With v at 501
        // and cash bills 1 to 300 the bills take 501 to 800; credit bills 10 to 12 then take 801
        // to 803.
        d.run_sql(QString("update bills set vno = ? + %1 - ? where %1 > 0").arg(kind), {v, lo});
        // Moves on by the width of the range rather than the count of bills, which keeps the next
        // kind clear of this one even where numbers are absent.
        v += r[0].value("hi").toLongLong() - lo + 1;
    }
    d.run_sql("update sequences set vno = ?", {v});

    // Read again from the tables, now that the bills have their numbers: the returns start above
    // the higher of stock and bills.
    v = number(d, "select coalesce(max(vno), 0) from inventory") + 1;
    const long long bills_top = number(d, "select coalesce(max(vno), 0) from bills");
    if (bills_top >= v)
        v = bills_top + 1;
    const auto r = d.rows(
        "select min(cr_note_no) as lo, max(cr_note_no) as hi from inventory where cr_note_no > 0 and op = 2");
    if (!r.empty() && !r[0].value("lo").isNull()) {
        const long long lo = r[0].value("lo").toLongLong();
        // Returns came in with voucher number 0; their place in the range follows from the credit
        // note number, as for the bills. With v at 804 and notes from 5 on, note 7 gets 806.
        d.run_sql("update inventory set vno = ? + cr_note_no - ? where op = 2 and cr_note_no > 0", {v, lo});
        v += r[0].value("hi").toLongLong() - lo + 1;
    }
    // Replaces the value set after the bills, so the counter also stands past the returns.
    d.run_sql("update sequences set vno = ?", {v});
}

// The bill lines priced as the program prices a line (billing/line_pricing.h):
// each product to four places as it is formed, the class and its output-VAT
// account by the one table (core/vat_classes.h); the older file gives no
// sales account.
void recompute_bill_vat_split(Db& d)
{
    // For a line at a rate of 4 that has a class, 3 units at 10.33 make gross 30.99; no discount
    // was copied, so net is the same, VAT is 123.96 * 0.01 = 1.2396, and row_amt is 32.2296
    // rounded to 32.23. A rate without a class leaves the sale, discount and VAT columns and
    // row_amt at 0. The shares are worked out in a second statement, because they build on the
    // amounts this one stores.
    d.run_sql("with g as (select code, tax_rate as t, " + vat_class_sql("tax_rate") +
              " as cls, rate * sqty as gross, " + money4(money4("rate * sqty * coalesce(disc, 0)") + " * 0.01") +
              " as discount from bills), "
              "n as (select g.*, gross - discount as net from g), "
              "v as (select n.*, case when cls is null then 0 else " +
              money4(money4("net * t") + " * 0.01") +
              " end as vat from n) "
              "update bills b set sale4_amt = case when cls = 1 then gross else 0 end, "
              "disc_4 = case when cls = 1 then discount else 0 end, "
              "vat4_amt = case when cls = 1 then vat else 0 end, "
              "sale12_amt = case when cls = 2 then gross else 0 end, "
              "disc_12 = case when cls = 2 then discount else 0 end, "
              "vat12_amt = case when cls = 2 then vat else 0 end, "
              "sale0_amt = case when cls = 3 then gross else 0 end, "
              "disc_0 = case when cls = 3 then discount else 0 end, "
              "row_amt = case when cls is null then 0 else round(net + vat, 2) end, "
              "tax_act = " +
              output_vat_account_sql("cls") + " from v where b.code = v.code");
    // Each saved line's share of its bill's VAT, as a SAVE writes it.
    d.run_sql("update bills t set vat_share = v.share from (" +
              line_vat_shares(saved_bill_line("b"), line_document) +
              ") v where v.code = t.code and t.vat_share is distinct from v.share");
}

void import_purchase_vouchers(Db& d, Changes& c)
{
    // The voucher type is decided from the old account 41 on the paying side, so it must be read
    // before the chart statements below turn 41 into 16. The party is the side with a code above
    // 51, the receiving side first; 0 means neither.
    c.add("daybok",
          d.run_sql("insert into daybok (vno, vdate, recact, payact, amount, bill_dt, pur_bill_no, due_dt, "
                    "narration, "
                    "pur_act, v_type, old_vno) select " +
                    I("vno") + ", " + D("\"date\"") + ", " + I("recact") + ", " + I("payact") + ", " +
                    N("amount") + ", " + D("bill_dt") + ", coalesce(billno, ''), " + D("due_dt") +
                    ", coalesce(narration, ''), case when " + I("recact") + " > 51 then " + I("recact") +
                    " when " + I("payact") + " > 51 then " + I("payact") + " else 0 end, case when " +
                    I("payact") + " = 41 then 'DN' else 'PR' end, " + I("vno") +
                    " from pg_temp.old_daybok where upper(trim(coalesce(vouctype, ''))) = 'PR' order by " +
                    I("vno") + ", staging_row"));
    // The older chart's accounts brought to this one's, in this order. The
    // parties of both kinds take the ledger code shift.
    static const char* const to_new_chart[] = {
        "update daybok set recact = 16 where recact = 12",
        "update daybok set recact = 20 where recact = 5",
        "update daybok set recact = 19 where recact = 49",
        "update daybok set recact = 22 where recact = 50",
        "update daybok set recact = 17 where recact = 13",
        "update daybok set recact = 21 where recact = 15",
        "update daybok set recact = 18 where recact = 14",
        "update daybok set payact = 16 where payact = 41",
        "update daybok set payact = 23 where payact = 8",
        "update daybok set recact = 23 where recact = 8",
        "update daybok set pur_act = pur_act + 60 where pur_act > 0",
        "update daybok set recact = recact + 60 where recact > 51 and v_type in ('PR', 'DN')",
        "update daybok set payact = payact + 60 where payact > 51 and v_type in ('PR', 'DN')",
        "update daybok set recact = 101 where recact = 10",
        "update daybok set recact = 98 where recact = 45",
    };
    // daybok was emptied first, so these statements meet imported rows alone. The last two must
    // stay behind the shift by 60: were 10 turned into 101 earlier, the shift would carry it on to
    // 161.
    for (const char* s : to_new_chart) d.run_sql(s);
    // One open item per purchase voucher, its total signed by the receiving account: 1000 on
    // account 16 and 40 on account 19 give 960. The accounts listed are those of the new chart, so
    // this has to follow the renaming. Bill number, dates and party come from the voucher's first
    // line.
    c.add(
        "outstandings",
        d.run_sql(
            "insert into outstandings (bill_no, bill_dt, party_act, ori_cr_amt, cr_amt, v_type, due_dt, vno) "
            "select f.pur_bill_no, f.bill_dt, f.pur_act, t.total, t.total, 'PR', f.due_dt, t.vno from "
            "(select vno, sum(case when recact in (16, 17, 18, 20, 21, 23, 98, 101) then amount "
            "else -amount end) as total, min(code) as first from daybok where v_type = 'PR' group by vno) t "
            "join daybok f on f.code = t.first order by t.vno"));
}

// Runs last, because each counter is one above the highest number actually stored; an empty table
// gives 1.
void set_running_numbers(Db& d, Transferred& out)
{
    d.run_sql(
        "update sequences set cash_bill_no = (select coalesce(max(cash_no), 0) + 1 from bills), "
        "credit_bill_no = (select coalesce(max(credit_no), 0) + 1 from bills), "
        "counter_bill_no = (select coalesce(max(counter_no), 0) + 1 from bills), "
        "debit_note_no = (select coalesce(max(debit_no), 0) + 1 from bills), "
        "bills_code = (select coalesce(max(code), 0) + 1 from bills), "
        "inv_code = (select coalesce(max(code), 0) + 1 from inventory), "
        "cr_note_no = (select coalesce(max(cr_note_no), 0) + 1 from inventory)");
    raise_row_keys(d);
    // An old supplier code of 0 became 60 through the shift in old_stock_rows; here it returns to
    // 0, meaning no supplier.
    d.run_sql("update inventory set supcode = 0 where supcode = 60");
    // Bill lines are copied with doctor code 0, so that row has to exist. An existing row 0 is
    // left alone, as the city's from copy_masters is.
    for (const char* t : {"doctors", "city"})
        d.run_sql(QString("insert into %1 (code, name) select 0, '-' where not exists (select 1 from %1 "
                          "where code = 0)")
                      .arg(t));
    // The year of the older file's last bill (else of its last stock-in).
    QDate last = d.scalar("select max(" + D("inv_date") + ") from pg_temp.old_bills").toDate();
    // The maximum is null when no bill carries a date.
    if (!last.isValid())
        last = d.scalar("select max(" + D("vdate") + ") from pg_temp.old_inventory").toDate();
    if (last.isValid()) {
        std::tie(out.dt1, out.dt2) = financial_year_of(last);
        d.run_sql("update super set dt1 = ?, dt2 = ?", {out.dt1, out.dt2});
    } else {
        // With no date in either table the year already set stays in force and is read back, so
        // the caller still learns which year applies.
        const auto year = d.rows("select dt1, dt2 from super limit 1");
        if (!year.empty()) {
            out.dt1 = year[0].value("dt1").toDate();
            out.dt2 = year[0].value("dt2").toDate();
        }
    }
    // The high class (2) takes the first tax type.
    d.run_sql("update inventory set tax_type = 1 where " + vat_class_sql("tax_rate") + " = 2");
    // Settles the counter again, as the purchase vouchers came in with their old numbers after the
    // bills were renumbered. It ends above all three tables: highest numbers of 800 in bills, 900
    // in daybok and 500 in stock give 902.
    long long v = number(d, "select coalesce(max(vno), 0) from bills");
    const long long in_books = number(d, "select coalesce(max(vno), 0) from daybok");
    if (in_books > v)
        v = in_books + 1;
    const long long in_stock = number(d, "select coalesce(max(vno), 0) from inventory");
    if (in_stock > v)
        v = in_stock + 1;
    d.run_sql("update sequences set vno = ?", {v + 1});
}

}  // namespace

const OldFileNeeds& transfer_needs()
{
    // These names are the ones the SQL above uses on the pg_temp.old_ tables, so a statement that
    // starts to read another old column needs it added here. The ordering column staging_row is
    // used there too but is not listed.
    static const OldFileNeeds needs = {
        {"category", {"code", "name"}},
        {"ledger_acts",
         {"code", "name", "type", "kst", "cst", "opbal", "op_dt", "addr1", "addr2", "city", "state", "pin",
          "ph", "licence1", "licence2", "contact"}},
        {"manufacturers",
         {"man_code", "man_name", "shortname", "man_addr1", "man_addr2", "man_state", "man_pin", "man_phone",
          "man_contact", "man_lis1", "man_lis2"}},
        {"medicines",
         {"mcode", "mname", "packing", "manufacturer", "discontinue", "stock_level", "order_level",
          "category"}},
        {"inventory", {"counter", "bar_code",    "op",          "prno",        "mcode",     "sup_code",
                       "vdate",   "pur_bill_no", "pur_bill_dt", "del_note_no", "pur_sqty",  "pur_fqty",
                       "exp_dt",  "batch",       "a_sqty",      "pur_rate",    "unit_rate", "mrp",
                       "ch_vat",  "extra1",      "cr_name",     "row_amt"}},
        {"doctors", {"doctors"}},
        {"bills", {"count",        "inv_no_cash", "inv_no_counter", "inv_no_credit",
                   "inv_no_debit", "inv_date",    "time",           "cuscode",
                   "ad1",          "ad2",         "medcode",        "batch",
                   "exp_dt",       "sqty",        "rate",           "mrp",
                   "vat_tax",      "vno",         "sales_boy",      "invt_ref",
                   "doctor"}},
        {"daybok",
         {"vouctype", "vno", "date", "recact", "payact", "amount", "bill_dt", "billno", "due_dt",
          "narration"}},
    };
    return needs;
}

Transferred transfer_old_data_file(Db& db)
{
    Transferred out;
    run_tool(db, [&](Db& d) {
        // Cleared inside the body, so counts from an earlier run of it cannot add up with this
        // one's.
        out = {};
        // The emptying has no words of its own; a failure here is reported under the first copying
        // step.
        step("PRODUCT CATEGORY", [&] { empty_data_file(d); });
        // The older file's rows as it holds them: written past every
        // trigger, by the data file's owner.
        write_past_triggers(d, [&] {
            // The order is fixed: stock takes its product codes from the masters, and the bill
            // lines join to the stock.
            copy_masters(d, out.changes);
            copy_old_stock(d, out.changes);
            copy_accounts_and_bills(d, out);
            step("VOUCHER", [&] {
                // The bills get their voucher numbers and amounts first, then the purchase
                // vouchers are added, and the counters come last because they read the highest
                // numbers in all of these.
                renumber_vouchers(d);
                recompute_bill_vat_split(d);
                import_purchase_vouchers(d, out.changes);
                set_running_numbers(d, out);
            });
        });
        // `a_sqty` stays as the older file holds it.
        step("VOUCHER", [&] {
            // Called after write_past_triggers has returned but still inside run_tool, so the rows
            // and the figures worked out from them are committed together.
            restore_kept_figures(d,
                                 {KeptScope::landed_costs | KeptScope::bill_lines | KeptScope::product_stock |
                                      KeptScope::monthly_sales | KeptScope::kept_summaries,
                                  {},
                                  {}});
        });
    });
    return out;
}

}  // namespace tarvo
