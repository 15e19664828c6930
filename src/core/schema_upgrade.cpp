#include "schema_upgrade.h"

#include "datafile.h"

#include <QRegularExpression>
#include <map>
#include <string>
#include <vector>

namespace tarvo {

namespace {

// How long a needed change waits for its table before the log-on gives up
// and says the network is busy.
constexpr int upgrade_lock_timeout_ms = 2000;

const QString lock_not_available = QStringLiteral("55P03");

// Runs one step in a savepoint of its own, so that a failure undoes only
// that step and the transaction goes on. Returns whether the step
// succeeded. A step that could not have its table in time is not passed
// over: its DbError (55P03) leaves the savepoint undone and goes to the
// caller.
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
        } catch (const DbError& e) {
            db_.rollback_to(sp);
            try {
                db_.release(sp);
            } catch (const DbError&) {
            }
            if (e.sqlstate() == lock_not_available)
                throw;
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
    // The sequence is set only when its next number is another.
    steps.run([&](Db& db) {
        const QVariant next = db.scalar(
            "select case when is_called then last_value + 1 else last_value end from doctors_code_seq");
        if (next.toLongLong() != running_max + 1)
            db.scalar("select setval('doctors_code_seq', ?, false)", {running_max + 1});
    });
}

struct RenamedAccount {
    int code;
    const char* name;
};

// Under tax regime 1 the purchase and input-VAT accounts carry that
// regime's rates; account 22 is an input-VAT account (group 21).
void name_regime_one_accounts(GuardedSteps& steps)
{
    static const RenamedAccount names[] = {
        {19, "PURCHASES 4%"}, {22, "I/P VAT 4 %"},     {16, "PURCHASES 5%"},
        {20, "I/P VAT 5%"},   {17, "PURCHASES 13.5%"}, {21, "I/P VAT 13.5%"},
    };
    for (const RenamedAccount& a : names) {
        const QString name = QString::fromUtf8(a.name);
        if (a.code == 22)
            steps.sql(
                "update ledger_acts set name = ?, type = 21 where code = ? "
                "and (name is distinct from ? or type is distinct from 21)",
                {name, a.code, name});
        else
            steps.sql("update ledger_acts set name = ? where code = ? and name is distinct from ?",
                      {name, a.code, name});
    }
}

// The data file's group role when the connected role may act as it, else
// an empty text (a data file without its roles yet).
QString group_to_act_as(Db& db)
{
    try {
        const QString group = data_file_group_role(db);
        const bool member = db.scalar(
                                  "select case when to_regrole(?) is null then false "
                                  "else pg_has_role(current_user, ?::name, 'MEMBER') end",
                                  {group, group})
                                .toBool();
        return member ? group : QString();
    } catch (const DbError&) {
        return {};
    }
}

// The statements' forms, each compiled once.
const QRegularExpression& pattern(const char* text)
{
    static std::map<std::string, QRegularExpression> made;
    auto it = made.find(text);
    if (it == made.end())
        it = made.emplace(text, QRegularExpression(text, QRegularExpression::CaseInsensitiveOption)).first;
    return it->second;
}

// The statement with its blanks made single and its trailing semicolon gone.
QString plain(const QString& statement)
{
    QString s = statement.simplified();
    while (s.endsWith(';')) s.chop(1);
    return s.trimmed();
}

QString sorted_columns(const QString& list)
{
    QStringList cols;
    for (const QString& c : list.split(',', Qt::SkipEmptyParts)) cols << c.trimmed().toLower();
    cols.sort();
    return cols.join(',');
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

SchemaFacts read_schema_facts(Db& db, const QStringList& statements)
{
    QStringList tables;
    for (const QString& st : statements) {
        const auto m =
            pattern(
                "^(?:CREATE TABLE|ALTER TABLE|CREATE (?:UNIQUE )?INDEX (?:IF NOT EXISTS )?\\w+ ON) "
                "(\\w+)")
                .match(plain(st));
        if (m.hasMatch() && !tables.contains(m.captured(1).toLower()))
            tables << m.captured(1).toLower();
    }
    SchemaFacts f;
    const auto rows = db.rows(
        "with t as (select c.oid, c.relname::text as name, pg_get_userbyid(c.relowner)::text as owner "
        "           from pg_class c where c.relnamespace = 'public'::regnamespace "
        "             and c.relkind in ('r', 'p') and c.relname = any(string_to_array(?, ','))) "
        "select 't' as k, t.name as a, t.owner as b from t "
        "union all select 'c', t.name, a.attname::text from t join pg_attribute a on a.attrelid = t.oid "
        "  where a.attnum > 0 and not a.attisdropped "
        "union all select 'k', t.name, k.conname::text from t join pg_constraint k on k.conrelid = t.oid "
        "union all select 'i', t.name, i.relname::text from t join pg_index x on x.indrelid = t.oid "
        "  join pg_class i on i.oid = x.indexrelid "
        "union all select case when x.indisprimary then 'p' else 'u' end, t.name, "
        "  (select string_agg(a.attname::text, ',' order by a.attname) from pg_attribute a "
        "    where a.attrelid = t.oid and a.attnum = any(x.indkey)) "
        "  from t join pg_index x on x.indrelid = t.oid where x.indisunique",
        {tables.join(',')});
    for (const QVariantMap& r : rows) {
        const QString k = r.value("k").toString();
        const QString a = r.value("a").toString();
        const QString b = r.value("b").toString();
        if (k == "t") {
            f.tables.insert(a);
            f.owners.insert(a, b);
        } else if (k == "c") {
            f.columns.insert(a + "." + b);
        } else if (k == "k") {
            f.constraints.insert(a + "." + b);
        } else if (k == "i") {
            f.indexes.insert(b);
        } else {
            if (k == "p")
                f.keyed.insert(a);
            f.unique_sets.insert(a + ":" + b);
        }
    }
    return f;
}

bool statement_needed(const QString& statement, const SchemaFacts& f, const QString& own_role)
{
    const QString s = plain(statement);
    QRegularExpressionMatch m;
    auto is = [&](const char* re) {
        m = pattern(re).match(s);
        return m.hasMatch();
    };
    auto name = [&](int i) { return m.captured(i).toLower(); };
    if (is("^CREATE TABLE (\\w+)"))
        return !f.tables.contains(name(1));
    if (is("^CREATE (?:UNIQUE )?INDEX (?:IF NOT EXISTS )?(\\w+) ON (\\w+)"))
        return f.tables.contains(name(2)) && !f.indexes.contains(name(1));
    if (!is("^ALTER TABLE (\\w+) "))
        return true;
    const QString table = name(1);
    if (!f.tables.contains(table))
        return false;  // a table it would fail on
    if (is("^ALTER TABLE \\w+ ADD COLUMN (\\w+)"))
        return !f.columns.contains(table + "." + name(1));
    if (is("^ALTER TABLE \\w+ DROP CONSTRAINT (\\w+)"))
        return f.constraints.contains(table + "." + name(1));
    if (is("^ALTER TABLE \\w+ ADD CONSTRAINT (\\w+)"))
        return !f.constraints.contains(table + "." + name(1));
    if (is("^ALTER TABLE \\w+ ADD PRIMARY KEY"))
        return !f.keyed.contains(table);
    if (is("^ALTER TABLE \\w+ ADD UNIQUE \\(([^)]*)\\)"))
        return !f.unique_sets.contains(table + ":" + sorted_columns(m.captured(1)));
    if (is("^ALTER TABLE \\w+ OWNER TO (\\S+)")) {
        const QString to =
            m.captured(1).compare("CURRENT_ROLE", Qt::CaseInsensitive) == 0 ? own_role : m.captured(1);
        return f.owners.value(table) != to;
    }
    return true;
}

const char* const bill_sums_file = "450_bill_sums.sql";
const char* const voucher_effects_file = "460_voucher_effects.sql";
const char* const product_month_sums_file = "470_product_month_sums.sql";

QStringList upgrade_structure_statements()
{
    // What a data file made before these tables and columns existed lacks,
    // in the types this program's schema gives them: order numbers and
    // average sales are whole numbers, the credit discount has two decimals.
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
        // Handed to the data file's group (the upgrade runs as the group)
        // rather than to the logged-on user's own role: an owner change to
        // one user would take the table's rights away from every other user.
        "ALTER TABLE req_ord_tbl OWNER TO CURRENT_ROLE",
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
        // The bill screens' product choice finds a group's products by it.
        "CREATE INDEX medicines_med_group ON medicines (med_group)",
        // Modify finds a saved bill's returns by it.
        "CREATE INDEX inventory_bills_code ON inventory (bills_code)",
        // Vouchers taken from an older data file.
        "ALTER TABLE daybok ADD COLUMN old_vno integer default 0",
        "ALTER TABLE daybok ADD COLUMN adj1 integer default 0",
        "ALTER TABLE daybok ADD COLUMN adj1_vtype text default '-'",
        "ALTER TABLE daybok ADD COLUMN adj_vno integer default 0",
        "CREATE INDEX daybok_old_vno ON daybok (old_vno)",
        // The day queries of the sales conversion and the daily vouchers.
        "CREATE INDEX bills_cash_day ON bills (inv_date, cash_no) WHERE cash_no > 0",
        "CREATE INDEX bills_counter_day ON bills (inv_date, counter_no) WHERE counter_no <> 0",
        "CREATE INDEX inventory_cr_note_day ON inventory (vdate, cr_note_no) WHERE cr_note_no > 0",
        // The bill finder's credit list of a name, by its accounts.
        "CREATE INDEX bills_credit_party ON bills (cuscode, credit_no) WHERE credit_no > 0",
        // The bills of a period, every kind at once (the sold item list).
        "CREATE INDEX bills_inv_date ON bills (inv_date)",
        // What every day-book row promises from now on; rows written
        // before are left as they stand (the data-file checker lists them).
        "ALTER TABLE daybok ADD CONSTRAINT daybok_amount_not_negative CHECK (amount >= 0) NOT VALID",
        "ALTER TABLE daybok ADD CONSTRAINT daybok_two_accounts CHECK (recact <> payact) NOT VALID",
        // Bills whose stock another data file transferred into this one.
        "CREATE TABLE received_transfers (source_file character varying(63) NOT NULL, op smallint NOT NULL, "
        "bill_no integer NOT NULL, received timestamp DEFAULT now(), PRIMARY KEY (source_file, op, bill_no))",
        // Whether an order's quantities are packs or loose units.
        "ALTER TABLE order_tbl ADD COLUMN loose smallint default 0;",
        // The draft lines of a saved bill under modification, beside its
        // saved lines.
        "ALTER TABLE bills ADD COLUMN saved_bill integer default 0",
        "ALTER TABLE bills ADD COLUMN saved_units integer default 0",
        // The draft lines of a saved stock-in entry under modification.
        "ALTER TABLE inventory ADD COLUMN saved_entry integer default 0",
        "ALTER TABLE inventory ADD COLUMN saved_row integer default 0",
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
    QString timeout_before;
    try {
        timeout_before = conn.scalar("select current_setting('lock_timeout')").toString();
        conn.scalar("select set_config('lock_timeout', ?, true)", {QString::number(upgrade_lock_timeout_ms)});
    } catch (const DbError&) {
        if (own_transaction)
            conn.rollback();
        return;
    }

    GuardedSteps steps(conn);
    try {
        // What the upgrade makes belongs to the data file's group, so that
        // the next user may use it and this one may be deleted.
        const QString group = group_to_act_as(conn);
        QString own_role;
        steps.run([&](Db& db) {
            own_role = db.scalar("select current_user").toString();
            if (!group.isEmpty()) {
                db.run_sql("set local role " + quote_data_file_role(group));
                own_role = group;
            }
        });

        const QStringList statements = upgrade_structure_statements();
        SchemaFacts facts;
        const bool read = steps.run([&](Db& db) { facts = read_schema_facts(db, statements); });
        for (const QString& statement : statements) {
            if (read && !statement_needed(statement, facts, own_role))
                continue;
            // A table made now is read again for the statements after it.
            if (steps.sql(statement) && read && pattern("^CREATE TABLE ").match(plain(statement)).hasMatch())
                steps.run([&](Db& db) { facts = read_schema_facts(db, statements); });
        }

        // Each bill's kept sums, made and filled from the lines in one step
        // with their triggers, for a data file made before them.
        steps.run([&](Db& db) {
            if (db.scalar("select to_regclass('public.bill_sums') is null").toBool())
                db.run_sql(schema_file_text(bill_sums_file));
        });
        // Each voucher's kept effect on each account, likewise from the
        // day book.
        steps.run([&](Db& db) {
            if (db.scalar("select to_regclass('public.voucher_effects') is null").toBool())
                db.run_sql(schema_file_text(voucher_effects_file));
        });
        // Each product's months of sales likewise, after the bills' sums
        // (whose line value they use).
        steps.run([&](Db& db) {
            if (db.scalar("select to_regclass('public.product_month_sums') is null").toBool())
                db.run_sql(schema_file_text(product_month_sums_file));
        });
        keep_row_zero(steps, "doctors");
        if (vat_scheme == 1)
            name_regime_one_accounts(steps);
        keep_row_zero(steps, "city");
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
        if (!group.isEmpty())
            steps.sql("reset role");
    } catch (const DbError& busy) {
        // Only a table in use elsewhere comes here: nothing is kept.
        if (own_transaction) {
            conn.rollback();
        } else {
            try {
                conn.run_sql("reset role");
                conn.scalar("select set_config('lock_timeout', ?, true)", {timeout_before});
            } catch (const DbError&) {
            }
        }
        throw;
    }

    if (own_transaction) {
        try {
            conn.commit();
        } catch (const DbError&) {
            conn.rollback();
        }
    } else {
        try {
            conn.scalar("select set_config('lock_timeout', ?, true)", {timeout_before});
        } catch (const DbError&) {
        }
    }
}

}  // namespace tarvo
