#include "schema_upgrade.h"

#include "chart_of_accounts.h"
#include "data_file_parts.h"
#include "datafile.h"
#include "kept_summaries.h"
#include "saved_lines.h"
#include "vat_shares.h"
#include "vat_classes.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

namespace {

const QString lock_not_available = QStringLiteral("55P03");

// Runs the statements of the upgrade in the owner's transaction, one after
// another. The upgrade is done whole or not at all: a statement that fails
// throws UpgradeStopped, naming it, and the caller's transaction (with
// every step before it) is rolled back; a change that could not have its
// table in time throws its DbError (55P03) as it came.
class GuardedSteps {
public:
    explicit GuardedSteps(Db& db) : db_(db) {}

    template <class Step>
    void run(const QString& what, Step&& step)
    {
        try {
            step(db_);
        } catch (const UpgradeStopped&) {
            throw;
        } catch (const DbError& e) {
            if (e.sqlstate() == lock_not_available || e.connection_lost())
                throw;
            throw UpgradeStopped(e.sqlstate(), what + ": " + e.message());
        }
    }

    // The rows the statement changed.
    int sql(const QString& text, const QVariantList& params = {})
    {
        int rows = 0;
        run(text, [&](Db& db) { rows = db.run_sql(text, params); });
        return rows;
    }

    // What the upgrade changed, for the program's log once it stands.
    void note(const QString& what) { changes_ << what; }
    const QStringList& changes() const { return changes_; }

private:
    Db& db_;
    QStringList changes_;
};

// A row 0 named "-" in `city` or `doctors`.
void keep_row_zero(GuardedSteps& steps, const QString& table)
{
    if (steps.sql("insert into " + table + " (code, name) select 0, '-' where not exists (select 1 from " +
                  table + " where code = 0)") > 0)
        steps.note("row 0 of " + table + " added");
}

// Gives every doctor code but the first of its kind a new number above the
// highest, in code order, then restarts the code sequence just past the
// highest. With fewer than two doctors nothing is done.
void repair_doctor_codes(GuardedSteps& steps)
{
    long long running_max = 0;
    std::vector<long long> codes;
    steps.run("the doctors' codes", [&](Db& db) {
        running_max = db.scalar("select max(code) as m_code from doctors").toLongLong();
        for (const QVariantMap& r : db.rows("select code from doctors order by code"))
            codes.push_back(r.value("code").toLongLong());
    });
    if (codes.size() < 2)
        return;

    long long last_distinct = codes.front();
    for (std::size_t i = 1; i < codes.size(); ++i) {
        if (codes[i] == last_distinct) {
            // One row of that code takes the new number.
            steps.sql(
                "update doctors set code = ? where ctid = (select ctid from doctors where code = ? limit 1)",
                {running_max + 1, codes[i]});
            ++running_max;
        } else {
            last_distinct = codes[i];
        }
    }
    // The sequence is set only when its next number is another.
    steps.run("the doctors' code sequence", [&](Db& db) {
        const QVariant next = db.scalar(
            "select case when is_called then last_value + 1 else last_value end from doctors_code_seq");
        if (next.toLongLong() != running_max + 1)
            db.scalar("select setval('doctors_code_seq', ?, false)", {running_max + 1});
    });
}

// Under tax regime 1 the purchase and input-VAT accounts carry that
// regime's rates; account 22 is an input-VAT account (core/vat_classes.h).
void name_regime_one_accounts(GuardedSteps& steps)
{
    for (const RegimeAccountName& a : regime_account_names()) {
        if (!a.purchase_side)
            continue;
        const QString name = regime_name(a, 1);
        const int renamed =
            a.code == act_purchase_cst
                ? steps.sql("update ledger_acts set name = ?, type = ? where code = ? "
                            "and (name is distinct from ? or type is distinct from ?)",
                            {name, regime1_cst_group, a.code, name, regime1_cst_group})
                : steps.sql("update ledger_acts set name = ? where code = ? and name is distinct from ?",
                            {name, a.code, name});
        if (renamed > 0)
            steps.note(QString("account %1 named %2").arg(a.code).arg(name));
    }
}

// A key that data files made before it lack, added only when the catalog
// does not list it. `repair` first removes the rows the key would refuse;
// rows that still break it stop the upgrade.
void add_missing_key(GuardedSteps& steps, const QString& table, const QString& key, const QString& definition,
                     const QString& repair = QString())
{
    bool present = true;
    steps.run("the look-up of the key " + key, [&](Db& db) {
        present = db.scalar("select 1 from pg_constraint where conrelid = to_regclass(?) and conname = ?",
                            {table, key})
                      .isValid();
    });
    if (present)
        return;
    steps.run("the key " + key + " of " + table, [&](Db& db) {
        if (!repair.isEmpty())
            db.run_sql(repair);
        db.run_sql("alter table " + table + " add constraint " + key + " " + definition);
    });
}

}  // namespace

namespace {

// A column a data file of an earlier version may lack: the table, the
// column and its type with its default, as this program's schema gives it.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* type;
};

// Step 1: what every data file made before the numbered steps lacks,
// whatever its age; each statement changes only what is not there yet.
void structure_of_earlier_versions(GuardedSteps& steps)
{
    // Tables of their own.
    steps.sql("CREATE TABLE IF NOT EXISTS protect (code serial, mnu_name character varying(50) default '-', "
              "user_id integer default 0, permit smallint default 0, control_num smallint default 0, "
              "mnu_caption character varying(50) default '-', level smallint default 0)");
    steps.sql("CREATE TABLE IF NOT EXISTS random_tbl (code serial, name character varying(50) NOT NULL "
              "DEFAULT '-', city character varying(25) NOT NULL DEFAULT '-')");
    // Bills whose stock another data file transferred into this one.
    steps.sql("CREATE TABLE IF NOT EXISTS received_transfers (source_file character varying(63) NOT NULL, "
              "op smallint NOT NULL, bill_no integer NOT NULL, received timestamp DEFAULT now(), "
              "PRIMARY KEY (source_file, op, bill_no))");
    // The users' verifiers, which only the owner reads.
    steps.sql("CREATE TABLE IF NOT EXISTS user_verifiers (userid integer PRIMARY KEY, verifier text NOT NULL)");

    // Each batch's tax rate as it was when the bulk rate change first
    // opened: a data file whose change made the column then kept the rates.
    bool rates_kept = false;
    steps.run("the look-up of the kept tax rates", [&](Db& db) {
        rates_kept = db.scalar("select 1 from pg_attribute where attrelid = to_regclass('public.inventory') "
                               "and attname = 'ori_tax' and not attisdropped")
                         .isValid() &&
                     !db.scalar("select 1 from pg_attribute where attrelid = to_regclass('public.super') "
                                "and attname = 'ori_tax_kept' and not attisdropped")
                          .isValid();
    });

    // What data files made before these columns lack, in the types this
    // program's schema gives them: order numbers and average sales are
    // whole numbers, the credit discount has two decimals.
    static const AddedColumn columns[] = {
        {"super", "vat14", "smallint default 0"},
        {"inventory", "ord_no", "integer default 0"},
        {"order_tbl", "cur_stk", "integer default 0"},
        {"order_tbl", "lms", "integer default 0"},
        {"order_tbl", "sup_qty1", "integer default 0"},
        {"order_tbl", "sup_fqty1", "integer default 0"},
        {"order_tbl", "ord_can", "smallint default 0"},
        {"req_ord_tbl", "ord_no_ad", "integer default 0"},
        {"order_tbl", "ord_no", "integer default 0"},
        {"order_tbl", "avg_sal", "integer default 0"},
        {"random_tbl", "doctor", "character varying(100) default '-'"},
        {"req_ord_tbl", "ord_no", "integer default 0"},
        {"req_ord_tbl", "fqty", "integer default 0"},
        {"req_ord_tbl", "schm_disc", "numeric(10,2) default 0"},
        {"req_ord_tbl", "code1", "serial"},
        {"cust_options", "cash_dos", "integer default 0"},
        {"cust_options", "def_bar_code", "integer default 0"},
        {"cust_options", "max_items", "integer default 8"},
        {"cust_options", "per_order", "integer default 0"},
        {"cust_options", "p_name", "smallint default 0"},
        {"cust_options", "lock_ptax", "smallint default 0"},
        {"cust_options", "cr_disc", "numeric(10,2) default 0"},
        {"cust_options", "kle_gkk", "smallint default 0"},
        {"bills", "transfer", "smallint default 0"},
        // Vouchers taken from an older data file.
        {"daybok", "old_vno", "integer default 0"},
        {"daybok", "adj1", "integer default 0"},
        {"daybok", "adj1_vtype", "text default '-'"},
        {"daybok", "adj_vno", "integer default 0"},
        // Whether an order's quantities are packs or loose units.
        {"order_tbl", "loose", "smallint default 0"},
        // The draft lines of a saved bill under modification, beside its
        // saved lines; and of a saved stock-in entry.
        {"bills", "saved_bill", "integer default 0"},
        {"bills", "saved_units", "integer default 0"},
        {"inventory", "saved_entry", "integer default 0"},
        {"inventory", "saved_row", "integer default 0"},
        {"inventory", "ori_tax", "numeric(15,2) default null"},
        {"super", "ori_tax_kept", "smallint default 0"},
    };
    for (const AddedColumn& c : columns)
        steps.sql(QString("ALTER TABLE IF EXISTS %1 ADD COLUMN IF NOT EXISTS %2 %3").arg(c.table, c.column, c.type));
    if (rates_kept)
        steps.sql("update super set ori_tax_kept = 1");

    // Checks of an earlier version that refused what the screens write.
    for (const char* check : {"samt_check1", "samt_check2", "samt_check3"})
        steps.sql(QString("ALTER TABLE IF EXISTS bills DROP CONSTRAINT IF EXISTS %1").arg(check));
    // What every day-book row promises from now on; rows written before
    // are left as they stand (the data-file checker lists them).
    add_missing_key(steps, "daybok", "daybok_amount_not_negative", "check (amount >= 0) not valid");
    add_missing_key(steps, "daybok", "daybok_two_accounts", "check (recact <> payact) not valid");

    static const char* const indexes[] = {
        // The bill screens' product choice finds a group's products by it.
        "medicines_med_group ON medicines (med_group)",
        // Modify finds a saved bill's returns by it.
        "inventory_bills_code ON inventory (bills_code)",
        "daybok_old_vno ON daybok (old_vno)",
        // The day queries of the sales conversion and the daily vouchers.
        "bills_cash_day ON bills (inv_date, cash_no) WHERE cash_no > 0",
        "bills_counter_day ON bills (inv_date, counter_no) WHERE counter_no <> 0",
        "inventory_cr_note_day ON inventory (vdate, cr_note_no) WHERE cr_note_no > 0",
        // The bill finder's credit list of a name, by its accounts.
        "bills_credit_party ON bills (cuscode, credit_no) WHERE credit_no > 0",
        // The bills of a period, every kind at once (the sold item list).
        "bills_inv_date ON bills (inv_date)",
    };
    for (const char* index : indexes) steps.sql(QString("CREATE INDEX IF NOT EXISTS ") + index);

    // The keys of the masters' codes, once the rows hold one code each.
    repair_doctor_codes(steps);
    add_missing_key(steps, "city", "city_pkey", "primary key (code)");
    add_missing_key(steps, "doctors", "doctors_pkey", "primary key (code)");
    // A product listed twice for one customer keeps its first row.
    add_missing_key(steps, "cust_med", "cust_med_product", "unique (reg_cust_code, mcode)",
                    "delete from cust_med c using cust_med k"
                    " where k.reg_cust_code = c.reg_cust_code and k.mcode = c.mcode and k.code < c.code");
    // A supplier-manufacturer pair linked twice keeps one row.
    add_missing_key(steps, "sup_det", "sup_det_pair", "unique (sup_code, man_code)",
                    "delete from sup_det d using sup_det k"
                    " where k.sup_code = d.sup_code and k.man_code = d.man_code and k.ctid < d.ctid");
}

// The kept summaries a step makes (their entries name it), each from its
// structure file when the data file lacks its table; the caller fills each
// once the code that keeps it is in.
void make_kept_summaries(GuardedSteps& steps, int step, std::vector<const KeptSummary*>& made)
{
    for (const KeptSummary& k : kept_summaries) {
        if (k.step != step)
            continue;
        steps.run(QString("the kept summary ") + k.table, [&](Db& db) {
            if (db.scalar("select to_regclass(?) is null", {QString("public.") + k.table}).toBool()) {
                db.run_sql(schema_file_text(k.file));
                made.push_back(&k);
            }
        });
    }
}

// The monthly sales count saved lines only: an earlier version counted
// the units a draft took (a new bill's line, or what a draft of a saved
// bill under modification had above its saved line's), which come out.
void drafts_out_of_monthly_sales(GuardedSteps& steps)
{
    steps.sql("update avg_sale a set s_qty = coalesce(a.s_qty, 0) - d.units "
              "from (select mcode, extract(month from inv_date)::integer * 10000 "
              "             + extract(year from inv_date)::integer as month_year, "
              "             sum(case when coalesce(saved_units, 0) <> 0 "
              "                      then greatest(coalesce(sqty, 0) - saved_units, 0) "
              "                      else coalesce(sqty, 0) end) as units "
              "        from bills where op in (1, 2, 3) and inv_date is not null "
              "         and not (cash_no > 0 or counter_no > 0 or credit_no > 0) group by 1, 2) d "
              "where a.mcode = d.mcode and a.month_year = d.month_year and d.units <> 0");
}

// Step 3: when "Release Locked Data" last freed each user's marks.
void released_marks(GuardedSteps& steps)
{
    steps.sql("CREATE TABLE IF NOT EXISTS released_marks (userid integer PRIMARY KEY, "
              "released_at timestamp with time zone NOT NULL)");
}

// The keys of bill lines and stock rows from sequences of their own
// (sql/010_masters.sql), going on past the counters' row's figures and the
// keys the tables hold.
void row_key_sequences(GuardedSteps& steps)
{
    static const char* const keys[][3] = {{"bills_code_seq", "bills_code", "bills"},
                                          {"inventory_code_seq", "inv_code", "inventory"}};
    for (const auto& k : keys) {
        steps.sql(QString("CREATE SEQUENCE IF NOT EXISTS %1 AS integer MINVALUE 0 START 1").arg(k[0]));
        steps.sql(QString("select setval('%1', greatest(v, 1), v > 0) from (select greatest("
                          "(select coalesce(max(%2), 0) from sequences), "
                          "(select coalesce(max(code), 0) from %3)) as v) s")
                      .arg(k[0], k[1], k[2]));
    }
}

// Step 5: the kept summaries count saved lines only. An earlier version
// kept the drafts too, under the keys of no sale number (a day's row of
// drafts in the bills' sums, a product's month of drafts): those rows are
// written anew from the saved lines of their keys (a saved debit note's
// carry no sale number either), with the arithmetic of the summaries' code
// (sql/code/450_bill_sums.sql, 470_product_month_sums.sql), which is
// installed after the steps.
void drafts_out_of_kept_summaries(GuardedSteps& steps)
{
    const QString no_sale_number = "not coalesce(%1cash_no > 0 or %1credit_no > 0 or %1counter_no > 0, false)";
    const QString value = "round(round(%1, 4)::numeric * b.sqty::bigint::numeric, 4)";
    steps.sql("delete from bill_sums where " + no_sale_number.arg(QString()));
    steps.sql("insert into bill_sums (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines, "
              "sale, sale_lines, cost, cost_lines) "
              "select b.inv_date, b.op, b.cash_no, b.credit_no, b.counter_no, count(*), "
              "coalesce(sum(b.sqty::bigint), 0), count(b.sqty), coalesce(sum(" +
              value.arg("b.eff_sal_price_no_tax") + "), 0), count(" + value.arg("b.eff_sal_price_no_tax") +
              "), coalesce(sum(" + value.arg("b.l_cost_no_tax") + "), 0), count(" +
              value.arg("b.l_cost_no_tax") +
              ") from bills b join medicines m on m.mcode = b.mcode where " + no_sale_number.arg("b.") +
              " and b.debit_no > 0 group by b.inv_date, b.op, b.cash_no, b.credit_no, b.counter_no");
    steps.sql("delete from product_month_sums where not (cash or credit or counter)");
    steps.sql("insert into product_month_sums (month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines, "
              "sale, sale_lines) "
              "select b.inv_date - extract(day from b.inv_date)::integer + 1, b.mcode, b.op, false, false, "
              "false, count(*), coalesce(sum(b.sqty::bigint), 0), count(b.sqty), coalesce(sum(" +
              value.arg("b.eff_sal_price_no_tax") + "), 0), count(" + value.arg("b.eff_sal_price_no_tax") +
              ") from bills b where b.inv_date is not null and " + no_sale_number.arg("b.") +
              " and b.debit_no > 0 group by 1, 2, 3");
}

// Step 6: the patients of the saved bills (a kept summary, made after
// the step's own statements, of which it has none).
void saved_bills_patients(GuardedSteps&) {}

// Step 7: the opening stock's rows by day (sql/500_opening_stock_index.sql).
void opening_stock_index(GuardedSteps& steps)
{
    steps.sql("CREATE INDEX IF NOT EXISTS inventory_opening_day ON inventory (vdate) WHERE op = 1");
}

// Step 8: the stock reports' sums and days read from indexes alone
// (sql/510_report_covering_indexes.sql).
void report_covering_indexes(GuardedSteps& steps)
{
    steps.sql("CREATE INDEX IF NOT EXISTS bills_day_units ON bills (inv_date) INCLUDE (invt_ref, sqty, saved_units)");
    steps.sql("CREATE INDEX IF NOT EXISTS inventory_product_supplier ON inventory (mcode, supcode) "
              "INCLUDE (p_sqty, p_fqty)");
    steps.sql("CREATE INDEX IF NOT EXISTS bills_saved_product_day ON bills (mcode, inv_date) WHERE " +
              saved_bill_line());
}

// Step 9: whether a saved line still holds a patient's set, found at the
// set's first line (sql/490_bill_patients.sql): the index of the name
// alone made the walk-in name's question read every walk-in line.
void saved_patient_sets(GuardedSteps& steps)
{
    steps.sql("DROP INDEX IF EXISTS bills_saved_name");
    steps.sql("CREATE INDEX IF NOT EXISTS bills_saved_patient ON bills ((coalesce(cust_name, '')), "
              "(coalesce(cust_adr2, '')), (coalesce(cust_ph, '')), (coalesce(cust_city, '')), "
              "(coalesce(doc_adr, '')), doc_code) WHERE " +
              saved_bill_line());
}

// Step 10: the data file refuses a bill line sold from another product's
// batch (sql/code/055_line_batches.sql). What a file holds of such lines
// from before stays as it is, the sale as it was recorded: the log says
// how many there are, the checker lists them.
void lines_of_other_products(GuardedSteps& steps)
{
    long long found = 0;
    steps.run("the count of the lines sold from another product's batch", [&](Db& db) {
        found = db.scalar("select count(*) from bills b join inventory i on i.code = b.invt_ref "
                          "where i.mcode is distinct from b.mcode")
                    .toLongLong();
    });
    steps.note(QString("%1 bill lines found sold from another product's batch, kept as they are").arg(found));
}

// Step 11: the bills' sums and the products' months hold each line's sale
// value as booked, the amount it was saved with less its VAT, and its cost,
// each to the paisa (sql/code/450_bill_sums.sql), where they held its
// effective price times its units to four places. The rows a data file
// kept so are written anew once the code is in: the step has no
// statements of its own, and makes nothing a backup would show.
void sales_as_booked(GuardedSteps&) {}

// Step 12: each line carries its share of its document's rounded VAT
// (sql/520_bill_vat_shares.sql, core/vat_shares.h), and its sale value in
// the bills' sums and the products' months is its amount less that share,
// so that a bill's, a day's and a period's sales are the books'. A saved
// line is given its share of its bill; a line not yet saved its own VAT
// rounded, as the data file gives one until its SAVE. Worked out from the
// lines alone, so a backup's lines restored come out as the file's own.
// Written past the bills' triggers: the shares move no figure they keep but
// the sale values, whose summaries are written anew once the code is in.
void lines_share_their_bills_vat(GuardedSteps& steps)
{
    steps.sql("ALTER TABLE bills ADD COLUMN IF NOT EXISTS vat_share numeric(15,2)");
    steps.sql("ALTER TABLE bills DISABLE TRIGGER USER");
    steps.sql("update bills t set vat_share = v.share from (" +
              line_vat_shares(saved_bill_line("b"), line_document) +
              ") v where v.code = t.code and t.vat_share is distinct from v.share");
    steps.sql("update bills set vat_share = round(coalesce(vat4_amt, 0) + coalesce(vat12_amt, 0), 2) "
              "where vat_share is null");
    steps.sql("ALTER TABLE bills ENABLE TRIGGER USER");
}

// Step 13: an account's rows of the day book found by the account and the
// day (sql/020_documents.sql) in place of each account's index alone: the
// period's rows of an account were found as the account's rows of every day
// beside the period's rows of every account.
void day_book_accounts_by_day(GuardedSteps& steps)
{
    steps.sql("DROP INDEX IF EXISTS daybok_recact");
    steps.sql("DROP INDEX IF EXISTS daybok_payact");
    steps.sql("CREATE INDEX IF NOT EXISTS daybok_recact_day ON daybok (recact, vdate)");
    steps.sql("CREATE INDEX IF NOT EXISTS daybok_payact_day ON daybok (payact, vdate)");
}

// Step 14: the drafts among the bill lines found by their batch
// (sql/530_bill_drafts.sql): the stock as on a day read every line of the
// year to find them.
void bill_drafts_index(GuardedSteps& steps)
{
    steps.sql("CREATE INDEX IF NOT EXISTS bills_drafts ON bills (invt_ref) INCLUDE (inv_date, sqty, saved_units) "
              "WHERE NOT COALESCE(cash_no > 0 OR counter_no > 0 OR credit_no > 0 OR debit_no > 0, false)");
}

// Step 15: a product's month of sales, in the monthly units (`avg_sale`)
// and in the kept sums (`product_month_sums`), may be kept in more than
// one row, one part each (sql/code/050_triggers_stock.sql,
// 470_product_month_sums.sql): the rows there are each part 0.
void kept_months_in_parts(GuardedSteps& steps)
{
    steps.sql("ALTER TABLE avg_sale ADD COLUMN IF NOT EXISTS part smallint NOT NULL DEFAULT 0");
    steps.sql("DROP INDEX IF EXISTS avg_sale_product");
    steps.sql("CREATE UNIQUE INDEX avg_sale_product ON avg_sale (mcode, month_year, part)");
    steps.sql("ALTER TABLE product_month_sums ADD COLUMN IF NOT EXISTS part smallint NOT NULL DEFAULT 0");
    steps.sql(
        "ALTER TABLE product_month_sums DROP CONSTRAINT product_month_sums_key, ADD CONSTRAINT "
        "product_month_sums_key UNIQUE NULLS NOT DISTINCT (month, mcode, op, cash, credit, counter, part)");
}

// Step 16: each connection's mark of its last transaction that wrote
// (sql/540_commit_marks.sql), by which a COMMIT whose answer was lost is
// asked after.
void commit_marks(GuardedSteps& steps)
{
    steps.sql("CREATE TABLE IF NOT EXISTS commit_marks (holder text NOT NULL, conn uuid NOT NULL, "
              "mark uuid NOT NULL, made timestamp with time zone NOT NULL, PRIMARY KEY (holder, conn))");
}

// The columns of each table that hold a key a sequence gives (its own key
// or another table's), in the program's schema: bigint since step 17.
struct KeyColumns {
    const char* table;
    std::vector<const char*> columns;
    // The key column filled from a sequence of its own, or null.
    const char* serial = nullptr;
};

const std::vector<KeyColumns>& key_columns()
{
    static const std::vector<KeyColumns> tables = {
        {"bills", {"code", "invt_ref", "doc_code"}},
        {"inventory", {"code", "saved_row"}},
        {"sequences", {"bills_code", "inv_code"}},
        {"daybok", {"code"}, "code"},
        {"outstandings", {"code"}, "code"},
        {"protect", {"code"}, "code"},
        {"generic", {"gcode"}, "gcode"},
        {"medicines", {"med_group"}},
        {"city", {"code"}, "code"},
        {"ledger_acts", {"city"}},
        {"manufactures", {"man_city"}},
        {"reg_cust", {"city"}},
        {"doctors", {"code"}, "code"},
        {"bill_patients", {"doc_code"}},
        {"cust_med", {"code"}, "code"},
        {"random_tbl", {"code"}, "code"},
        {"req_ord_tbl", {"code1"}, "code1"},
    };
    return tables;
}

// Step 17: every key sequence a user's role takes keys from, and every
// column that holds its keys, bigint (sql/010_masters.sql,
// 020_documents.sql, 490_bill_patients.sql): a clerk's nextval alone ran
// an integer sequence to its end in hours, and stopped every insert of its
// table. Each table is written anew once, all its columns in one statement;
// a table whose columns are bigint already is left alone. The program's
// triggers and views on those columns go first (the server changes no
// column's type under them) and come back with the code, which the
// securing installs anew after this step.
void keys_past_integer(GuardedSteps& steps)
{
    for (const KeyColumns& k : key_columns()) {
        QStringList narrow;
        steps.run(QString("the look-up of the key columns of ") + k.table, [&](Db& db) {
            for (const char* column : k.columns)
                if (db.scalar("select 1 from pg_attribute where attrelid = to_regclass(?) and attname = ? "
                              "and atttypid = 'integer'::regtype and not attisdropped",
                              {QString("public.") + k.table, column})
                        .isValid())
                    narrow << column;
        });
        if (narrow.isEmpty())
            continue;
        // What the server keeps on those columns: the program's triggers
        // and views (another's stop the step, named by the server).
        QStringList drops;
        steps.run(QString("the look-up of the code on the key columns of ") + k.table, [&](Db& db) {
            for (const QVariantMap& r : db.rows(
                     "select distinct 'drop trigger ' || quote_ident(t.tgname) || ' on ' || t.tgrelid::regclass "
                     "as d from pg_trigger t join pg_depend d on d.classid = 'pg_trigger'::regclass "
                     "and d.objid = t.oid join pg_attribute a on a.attrelid = d.refobjid "
                     "and a.attnum = d.refobjsubid where d.refobjid = to_regclass(?) and not t.tgisinternal "
                     "and a.attname = any (string_to_array(?, ',')) "
                     "union select distinct 'drop view ' || w.ev_class::regclass from pg_rewrite w "
                     "join pg_depend d on d.classid = 'pg_rewrite'::regclass and d.objid = w.oid "
                     "join pg_attribute a on a.attrelid = d.refobjid and a.attnum = d.refobjsubid "
                     "join pg_class v on v.oid = w.ev_class "
                     "where d.refobjid = to_regclass(?) and w.ev_class <> d.refobjid "
                     "and v.relnamespace = 'public'::regnamespace and v.relname = any (string_to_array(?, ',')) "
                     "and a.attname = any (string_to_array(?, ',')) order by 1",
                     {QString("public.") + k.table, narrow.join(','), QString("public.") + k.table,
                      data_file_parts::program_view_names().join(','), narrow.join(',')}))
                drops << r.value("d").toString();
        });
        for (const QString& d : drops) steps.sql(d);
        QStringList changes;
        for (const QString& column : narrow) changes << "alter column " + column + " type bigint";
        steps.sql(QString("alter table ") + k.table + " " + changes.join(", "));
        steps.note(QString("%1 (%2) widened to bigint").arg(k.table, narrow.join(", ")));
    }
    // The sequences: the row keys' and each serial column's, the one its
    // column owns or its default takes from.
    QStringList sequences{"public.bills_code_seq", "public.inventory_code_seq"};
    for (const KeyColumns& k : key_columns())
        if (k.serial)
            steps.run(QString("the sequence of ") + k.table, [&](Db& db) {
                for (const QVariantMap& r : db.rows(
                         "select distinct s.oid::regclass::text as seq from pg_attribute a "
                         "join pg_depend d on d.refclassid = 'pg_class'::regclass "
                         "and ((d.classid = 'pg_class'::regclass and d.refobjid = a.attrelid "
                         "and d.refobjsubid = a.attnum and d.deptype in ('a', 'i')) "
                         "or (d.classid = 'pg_attrdef'::regclass and d.objid = (select f.oid from pg_attrdef f "
                         "where f.adrelid = a.attrelid and f.adnum = a.attnum))) "
                         "join pg_class s on s.oid = case when d.classid = 'pg_class'::regclass then d.objid "
                         "else d.refobjid end and s.relkind = 'S' "
                         "where a.attrelid = to_regclass(?) and a.attname = ? and not a.attisdropped",
                         {QString("public.") + k.table, k.serial}))
                    if (!sequences.contains(r.value("seq").toString()))
                        sequences << r.value("seq").toString();
            });
    for (const QString& seq : sequences) {
        bool narrow = false;
        steps.run("the look-up of the sequence " + seq, [&](Db& db) {
            narrow = db.scalar("select 1 from pg_sequence where seqrelid = to_regclass(?) "
                               "and seqtypid = 'integer'::regtype",
                               {seq})
                         .isValid();
        });
        if (narrow) {
            steps.sql("alter sequence " + seq + " as bigint");
            steps.note(seq + " widened to bigint");
        }
    }
}

// Step 18: a batch's lines by day, with the units they took
// (sql/020_documents.sql), so that the stock as on a day can read each
// batch's lines after the day next to each other; it serves every reading
// of a batch's lines the index of the batch alone served, and takes its
// place, so that a line still writes one entry for its batch.
void batch_days_index(GuardedSteps& steps)
{
    steps.sql("CREATE INDEX IF NOT EXISTS bills_batch_days ON bills (invt_ref, inv_date) INCLUDE (sqty, saved_units)");
    steps.sql("DROP INDEX IF EXISTS bills_invt_ref");
}

struct StructureStep {
    int number;
    void (*take)(GuardedSteps&);
    // The kept summaries whose arithmetic the step changed (their tables
    // named): written anew from their rows once the code is in.
    std::vector<std::string_view> written_anew = {};
};

// The structure's steps in their order. A new step goes at the end with
// the next number, and what it makes goes into the schema files too, so
// that a data file made new and one brought up step by step are alike. A
// step makes the kept summaries that name it after its own statements.
const std::vector<StructureStep>& structure_steps()
{
    static const std::vector<StructureStep> steps = {
        {1, structure_of_earlier_versions},
        {2, drafts_out_of_monthly_sales},
        {3, released_marks},
        {4, row_key_sequences},
        {5, drafts_out_of_kept_summaries},
        {6, saved_bills_patients},
        {7, opening_stock_index},
        {8, report_covering_indexes},
        {9, saved_patient_sets},
        {10, lines_of_other_products},
        {11, sales_as_booked, {bill_sums_summary.table, product_month_sums_summary.table}},
        {12, lines_share_their_bills_vat, {bill_sums_summary.table, product_month_sums_summary.table}},
        {13, day_book_accounts_by_day},
        {14, bill_drafts_index},
        {15, kept_months_in_parts},
        {16, commit_marks},
        {17, keys_past_integer},
        {18, batch_days_index},
    };
    return steps;
}

}  // namespace

int latest_structure_step()
{
    return structure_steps().back().number;
}

UpgradeStopped::UpgradeStopped(const QString& sqlstate, const QString& what)
    : DbError(sqlstate, "the upgrade of the data file stopped at " + what)
{
}

std::vector<const KeptSummary*> upgrade_structure(Db& owner, int vat_scheme, QStringList* changed)
{
    std::vector<const KeptSummary*> made;
    owner.run_sql("set local search_path = public, pg_catalog");
    const int taken = owner.scalar("select step from public.tarvo_schema limit 1").toInt();
    if (taken > latest_structure_step())
        throw NewerDataFile(owner.scalar("select current_database()::text").toString(), taken);
    GuardedSteps steps(owner);
    std::vector<const KeptSummary*> anew;
    for (const StructureStep& step : structure_steps())
        if (step.number > taken) {
            step.take(steps);
            steps.note(QString("structure step %1 taken").arg(step.number));
            make_kept_summaries(steps, step.number, made);
            for (std::string_view table : step.written_anew) {
                const KeptSummary& k = kept_summary(table);
                if (std::find(anew.begin(), anew.end(), &k) == anew.end())
                    anew.push_back(&k);
            }
        }
    if (taken < latest_structure_step())
        owner.run_sql("update public.tarvo_schema set step = ?", {latest_structure_step()});
    // The rows the screens rely on, whatever the step: a restore brings
    // rows of any age into the latest structure. A data file without its
    // firm's row is one a restore has emptied for the backup's rows: they
    // are repaired once those are in.
    bool has_firm = false;
    steps.run("the look-up of the firm's row",
              [&](Db& db) { has_firm = db.scalar("select exists (select 1 from public.super)").toBool(); });
    if (has_firm) {
        keep_row_zero(steps, "doctors");
        keep_row_zero(steps, "city");
        if (vat_scheme == 1)
            name_regime_one_accounts(steps);
    }
    for (const KeptSummary* k : made) steps.note(QString("kept summary ") + k->table + " made");
    // A summary made by a step is written whole anyway.
    for (const KeptSummary* k : anew)
        if (std::find(made.begin(), made.end(), k) == made.end()) {
            steps.note(QString("kept summary ") + k->table + " to be written anew");
            made.push_back(k);
        }
    if (changed)
        *changed = steps.changes();
    return made;
}

}  // namespace tarvo
