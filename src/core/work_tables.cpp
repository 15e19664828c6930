#include "work_tables.h"

#include "datafile.h"

#include <map>

namespace tarvo {

namespace {

// The columns each report creates its table with. Types and defaults are the
// reports' own; `number(p,s)` is written numeric(p,s) and `default now`
// default now(). Every amount holds what the day book holds
// (numeric(15,2)): a sales account passes ten crore in a busy year. The
// stock tables keep rates and costs to four places as `inventory` does, so
// a batch is valued at its full cost and only the line's value is rounded.
const std::map<QString, QString>& fixed_ddl()
{
    static const std::map<QString, QString> ddl = {
        {"daybok_prt",
         "create table daybok_prt (vdate date default now(), v_type varchar(10) default '-', "
         "vno integer default 0, rec_amt numeric(15,2) default 0, pay_amt numeric(15,2) default 0, "
         "run_total numeric(15,2) default 0, bill_no varchar(25) default '-', chqno varchar(25) default '-', "
         "narration varchar(250) default ' ', act varchar(100) default '-', typ varchar(50) default '-', "
         "pg_no integer default 1, sl_no serial, trans_act integer default 0, rec_no varchar(15) default "
         "'-', "
         "is_sum smallint default 0, bal_cf numeric(15,4) default 0, day_tot_dr numeric(15,4) default 0, "
         "day_tot_cr numeric(15,4) default 0)"},
        {"ledger_op", "create table ledger_op (act integer default 0, opbal numeric(15,2) default 0)"},
        {"trial_bal",
         // A year's figures of a busy account pass a crore: room as the
         // day book's own amounts have.
         "create table trial_bal (code integer default 0, type integer default 0, op_bal numeric(15,2) "
         "default 0, "
         "credit numeric(15,2) default 0, debit numeric(15,2) default 0)"},
        {"trading",
         "create table trading (sl_no integer default 0, left_grp integer default 0, left_tot integer "
         "default 0, "
         "left_tot1 numeric(15,2) default 0, right_tot1 numeric(15,2) default 0, right_grp integer default "
         "0, "
         "right_tot integer default 0, co_name varchar(100), hd1 varchar(100), left_name varchar(100), "
         "left_city varchar(100), left_amount numeric(15,2) default 0, right_name varchar(100), "
         "right_city varchar(100), right_amount numeric(15,2) default 0, grid_id smallint default 0, "
         "link smallint default 1, g3g4 varchar(1))"},
        {"bal_sheet",
         "create table bal_sheet (sl_no integer default 0, left_grp integer default 0, left_tot integer "
         "default 0, "
         "left_tot1 numeric(15,2) default 0, right_tot1 numeric(15,2) default 0, right_grp integer default "
         "0, "
         "right_tot integer default 0, co_name varchar(100), hd1 varchar(100), left_name varchar(100), "
         "left_city varchar(100), left_amount numeric(15,2) default 0, right_name varchar(100), "
         "right_city varchar(100), right_amount numeric(15,2) default 0, grid_id smallint default 0, "
         "link smallint default 1, g3g4 varchar(1))"},
        {"sal_reg",
         "create table sal_reg (main_grp smallint default 0, sal_4 numeric(15,2) default 0, "
         "dis_4 numeric(15,2) default 0, vat_4 numeric(15,2) default 0, mrp_4 numeric(15,2) default 0, "
         "sal_12 numeric(15,2) default 0, dis_12 numeric(15,2) default 0, vat_12 numeric(15,2) default 0, "
         "mrp_12 numeric(15,2) default 0, is_pur numeric(15,2) default 0, cst_pur numeric(15,2) default 0, "
         "sal_0 numeric(15,2) default 0, dis_0 numeric(15,2) default 0, other_cr numeric(15,2) default 0, "
         "other_dr numeric(15,2) default 0, non_vat_rtn numeric(15,2) default 0, round numeric(15,2) default "
         "0, "
         "act integer default 0, b_no varchar(25) default '0', b_dt date default now(), "
         "b_type varchar(50) default '-', sl_no integer default 0, cr_amt numeric(15,2) default 0, "
         "b1_dt date default now())"},
        {"stk_rpt",
         "create table stk_rpt (code integer default 0, mcode integer default 0, exp_dt date default now(), "
         "p_rate numeric(15,4) default 0, sqty integer default 0, supcode integer default 0, "
         "batch varchar(25) default '-', mrp_in numeric(15,4) default 0, l_cost_tax numeric(15,4) default 0, "
         "l_cost_no_tax numeric(15,4) default 0, s_rate numeric(15,4) default 0)"},
        {"bnk_stk_rpt",
         "create table bnk_stk_rpt (code integer default 0, mcode integer default 0, sqty integer default 0, "
         "l_cost_no_tax numeric(15,4) default 0)"},
        {"cash_col",
         "create table cash_col (op integer default 0, bill_cr_no integer default 0, bill_dt date default "
         "now(), "
         "v_sal_4 numeric(15,4) default 0, v_sal_12 numeric(15,4) default 0, te_sal numeric(15,4) default 0, "
         "vat_4 numeric(15,4) default 0, vat_12 numeric(15,4) default 0, amount numeric(15,2) default 0, "
         "link smallint default 1)"},
        // The labels and the sold item list print their rows in the order
        // they went in: `sl_no` numbers them so, and their templates sort
        // by it (a table read without an order comes as its pages hold the
        // rows, and a short row goes into room an earlier page kept).
        {"bar_printing",
         "create table bar_printing (code bigint, prod_name character varying(50), prod_pac smallint, "
         "exp character varying(5), sl_no serial)"},
        // A printed purchase's lines: each line's value as the entry screen
        // works it out (scheme, discount and tax), and the M.R.P. of the
        // packs it brings in (free ones too) in its VAT class.
        {"pur_prt",
         "create table pur_prt (code bigint primary key, value numeric(15,2) default 0, "
         "mrp_low numeric(15,2) default 0, mrp_high numeric(15,2) default 0)"},
        {"kalmir",
         "create table kalmir (man_name character varying(100) default '-', mname character varying(100) "
         "default '-', "
         "packing integer default 0, s_qty integer default 0, cur_stk integer default 0, "
         "sname character varying(50) default '-', ph_no character varying(50) default '-', link integer "
         "default 1, sl_no serial)"},
    };
    return ddl;
}

// The first nine columns are common to the three layouts of ledger_prt.
QString ledger_prt_ddl(LedgerPrtLayout layout)
{
    const QString money_columns =
        "vno integer default 0, rec_amt numeric(15,2) default 0, pay_amt numeric(15,2) default 0, "
        "run_total numeric(15,2) default 0, bill_no varchar(25) default '-', chqno varchar(25) default '-', ";
    switch (layout) {
        case LedgerPrtLayout::screen:
            return "create table ledger_prt (vdate varchar(10) default '-', v_type varchar(10) default "
                   "'-', " +
                   money_columns + "narration varchar(250) default '-')";
        case LedgerPrtLayout::printing:
            return "create table ledger_prt (vdate date default now(), v_type varchar(10) default '-', " +
                   money_columns +
                   "narration varchar(250) default ' ', act integer default 0, typ varchar(50) default '-', "
                   "pg_no integer default 1, sl_no integer default 0, trans_act integer default 0, "
                   "rec_no varchar(15) default '-', is_sum smallint default 0)";
        case LedgerPrtLayout::day_book:
            break;
    }
    return "create table ledger_prt (vdate date default now(), v_type varchar(10) default '-', " +
           money_columns +
           "narration varchar(250) default ' ', act varchar(100) default '-', typ varchar(50) default '-', "
           "pg_no integer default 1, sl_no integer default 0, trans_act integer default 0, "
           "rec_no varchar(15) default '-', is_sum smallint default 0, run_dr numeric(15,2) default 0, "
           "run_cr numeric(15,4) default 0)";
}

}  // namespace

QStringList work_table_names()
{
    QStringList names{"ledger_prt"};
    for (const auto& [name, ddl] : fixed_ddl()) names << name;
    names.sort();
    return names;
}

QString work_table_ddl(const QString& table, LedgerPrtLayout layout)
{
    if (table == "ledger_prt")
        return ledger_prt_ddl(layout);
    const auto it = fixed_ddl().find(table);
    if (it == fixed_ddl().end())
        throw DbError("22023", "not a report work table: " + table);
    return it->second;
}

void recreate_work_table(Db& db, const QString& table, LedgerPrtLayout layout)
{
    QString ddl = work_table_ddl(table, layout);  // the name is one of ours from here on
    ddl.replace(0, QString("create table").size(), "create temporary table");
    db.run_sql("drop table if exists pg_temp." + table);
    db.run_sql(ddl);
}

bool is_numeric_overflow(const QString& sqlstate)
{
    return sqlstate == "22003";
}

QString work_table_failure_text(const QString& sqlstate, const QString& busy_text)
{
    return is_numeric_overflow(sqlstate) ? amount_too_large_text : busy_text;
}

void drop_private_work_table(Db& db, const QString& table)
{
    work_table_ddl(table);  // refuses a name that is not a work table's
    db.run_sql("drop table if exists pg_temp." + table);
}

}  // namespace tarvo
