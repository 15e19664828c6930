#include "schema_upgrade.h"

#include "datafile.h"

#include <vector>

namespace tarvo {

namespace {

// Runs one step in a savepoint of its own, so that a failure undoes only
// that step and the transaction goes on. Returns whether the step succeeded.
class GuardedSteps {
public:
    explicit GuardedSteps(Db& db) : db_(db) {}

    template <class Step>
    bool run(Step&& step)
    {
        const QString sp = QString("tarvo_upgrade_%1").arg(count_++);
        try {
            db_.savepoint(sp);
        } catch (const DbError&) {
            return false;
        }
        try {
            step(db_);
            db_.release(sp);
            return true;
        } catch (const DbError&) {
            db_.rollback_to(sp);
            try {
                db_.release(sp);
            } catch (const DbError&) {
            }
            return false;
        }
    }

    bool sql(const QString& text, const QVariantList& params = {})
    {
        return run([&](Db& db) { db.run_sql(text, params); });
    }

private:
    Db& db_;
    int count_ = 0;
};

// A row 0 named "-" in `city` or `doctors`. When the look-up itself fails the
// insert is tried all the same.
void keep_row_zero(GuardedSteps& steps, const QString& table)
{
    bool found = false;
    steps.run([&](Db& db) { found = db.scalar("select 1 from " + table + " where code = 0").isValid(); });
    if (!found)
        steps.sql("insert into " + table + " (code, name) values (0, '-')");
}

// Gives every doctor code but the first of its kind a new number above the
// highest, in code order, then restarts the code sequence just past the
// highest. With fewer than two doctors nothing is done.
void repair_doctor_codes(GuardedSteps& steps)
{
    long long running_max = 0;  // stays 0 when the maximum cannot be read
    steps.run(
        [&](Db& db) { running_max = db.scalar("select max(code) as m_code from doctors").toLongLong(); });

    std::vector<long long> codes;
    const bool listed = steps.run([&](Db& db) {
        for (const QVariantMap& r : db.rows("select code from doctors order by code"))
            codes.push_back(r.value("code").toLongLong());
    });
    if (!listed || codes.size() < 2)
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
    steps.sql("select setval('doctors_code_seq', ?, false)", {running_max + 1});
}

// A key that data files made before it lack, added only when the catalog
// does not list it. `repair` first removes the rows the key would refuse,
// in the same step: rows that still break it leave the file as it was.
void add_missing_key(GuardedSteps& steps, const QString& table, const QString& key, const QString& definition,
                     const QString& repair = QString())
{
    bool present = true;  // a look-up that fails adds nothing
    steps.run([&](Db& db) {
        present = db.scalar("select 1 from pg_constraint where conrelid = to_regclass(?) and conname = ?",
                            {table, key})
                      .isValid();
    });
    if (present)
        return;
    steps.run([&](Db& db) {
        if (!repair.isEmpty())
            db.run_sql(repair);
        db.run_sql("alter table " + table + " add constraint " + key + " " + definition);
    });
}

}  // namespace

QStringList upgrade_structure_statements()
{
    // Oracle-style types of the original list are written as PostgreSQL
    // types: `number(p,s)` as numeric(p,s), `long` as integer (order numbers
    // and average sales are whole numbers).
    return {
        "CREATE TABLE protect (code         serial,mnu_name     character varying(50)  default '-',"
        "user_id      integer  default 0,permit       smallint  default 0,control_num  smallint  default 0,"
        "mnu_caption  character varying(50)  default '-',level        smallint  default 0)",
        "ALTER TABLE super ADD COLUMN vat14 smallint default 0;",
        "ALTER TABLE inventory ADD COLUMN ord_no integer default 0;",
        "ALTER TABLE order_tbl ADD COLUMN cur_stk integer default 0;",
        "ALTER TABLE order_tbl ADD COLUMN lms integer default 0;",
        "ALTER TABLE order_tbl ADD COLUMN sup_qty1 integer default 0;",
        "ALTER TABLE order_tbl ADD COLUMN sup_fqty1 integer default 0;",
        "ALTER TABLE order_tbl ADD COLUMN ord_can smallint default 0;",
        "ALTER TABLE req_ord_tbl ADD COLUMN ord_no_ad integer default 0;",
        "ALTER TABLE order_tbl ADD COLUMN ord_no integer default 0;",
        "ALTER TABLE order_tbl ADD COLUMN avg_sal integer default 0;",
        "CREATE TABLE random_tbl( code serial, name character varying(50) NOT NULL DEFAULT '-',"
        "city character varying(25) NOT NULL DEFAULT '-')",
        "ALTER TABLE random_tbl add column doctor character varying(100) default '-'",
        "ALTER TABLE req_ord_tbl add column ord_no integer default 0",
        "ALTER TABLE req_ord_tbl add column fqty integer default 0",
        "ALTER TABLE req_ord_tbl add column schm_disc numeric(10,2) default 0",
        // Handed to the users' group rather than to the logged-on user's own
        // role: an owner change to one user would take the table's rights
        // away from every other user, since no user is a superuser.
        "ALTER TABLE req_ord_tbl OWNER TO " + quote_identifier(data_file_group_role()),
        "ALTER TABLE req_ord_tbl add column code1 serial",
        "ALTER TABLE cust_options ADD COLUMN cash_dos integer default 0;",
        "ALTER TABLE cust_options ADD COLUMN def_bar_code integer default 0;",
        "ALTER TABLE cust_options ADD COLUMN max_items integer default 8;",
        "ALTER TABLE cust_options ADD COLUMN per_order integer default 0;",
        "ALTER TABLE cust_options ADD COLUMN p_name smallint default 0;",
        "ALTER TABLE cust_options ADD COLUMN lock_ptax smallint default 0;",
        "ALTER TABLE cust_options ADD COLUMN cr_disc numeric(10,2) default 0;",
        "ALTER TABLE cust_options ADD COLUMN kle_gkk smallint default 0;",
        "ALTER TABLE bills ADD COLUMN transfer smallint default 0;",
        "alter table bills drop constraint samt_check1",
        "alter table bills drop constraint samt_check2",
        "alter table bills drop constraint samt_check3",
    };
}

void upgrade_schema(Db& conn, [[maybe_unused]] const QString& user_name, int vat_scheme)
{
    const bool own_transaction = !conn.in_transaction();
    if (own_transaction) {
        try {
            conn.begin();
        } catch (const DbError&) {
            return;
        }
    }

    GuardedSteps steps(conn);
    for (const QString& statement : upgrade_structure_statements()) steps.sql(statement);

    keep_row_zero(steps, "doctors");
    if (vat_scheme == 1) {
        steps.sql("update ledger_acts set name='PURCHASES 4%' WHERE CODE=19");
        steps.sql("update ledger_acts set name='I/P VAT 4 %' , type=21 WHERE CODE=22");
        steps.sql("update ledger_acts set name='PURCHASES 5%' WHERE CODE=16");
        steps.sql("update ledger_acts set name='I/P VAT 5%' WHERE CODE=20");
        steps.sql("update ledger_acts set name='PURCHASES 13.5%' WHERE CODE=17");
        steps.sql("update ledger_acts set name='I/P VAT 13.5%' WHERE CODE=21");
    }
    keep_row_zero(steps, "city");
    repair_doctor_codes(steps);
    add_missing_key(steps, "city", "city_pkey", "primary key (code)");
    add_missing_key(steps, "doctors", "doctors_pkey", "primary key (code)");
    // A product listed twice for one customer keeps its first row.
    add_missing_key(steps, "cust_med", "cust_med_product", "unique (reg_cust_code, mcode)",
                    "delete from cust_med c using cust_med k"
                    " where k.reg_cust_code = c.reg_cust_code and k.mcode = c.mcode and k.code < c.code");

    if (own_transaction) {
        try {
            conn.commit();
        } catch (const DbError&) {
            conn.rollback();
        }
    }
}

}  // namespace tarvo
