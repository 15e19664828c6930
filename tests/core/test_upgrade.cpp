#include "core/data_file_parts.h"
#include "core/datafile.h"
#include "core/program_log.h"
#include "core/schema_upgrade.h"
#include "core/stock_figures.h"
#include "support/test_db.h"
#include "test_schema_support.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class UpgradeTest : public DataFileTest {
protected:
    // What the program's securing changes of the structure and the rows of
    // a data file made before the numbered steps (as the data file's owner).
    void upgrade(int vat_scheme)
    {
        const bool own = !db().in_transaction();
        if (own)
            db().begin();
        db().run_sql("update tarvo_schema set step = 0");
        upgrade_structure(db(), vat_scheme);
        if (own)
            db().commit();
    }

    // A data file left at structure step `step` secured as the program
    // secures it: it comes to the latest step.
    void secure_from_step(int step)
    {
        db().run_sql("update tarvo_schema set step = ?", {step});
        secure_data_file(harness_server(), db().params().database);
        EXPECT_EQ(db().scalar("select step from tarvo_schema").toInt(), latest_structure_step());
    }

    // A kept summary the upgrade made: its rows as `shown` (a select ending
    // in "from ") gives them are `made`, the table is the data file owner's,
    // and after `change` its triggers keep what its rows give, `after`.
    void expect_kept_summary(const KeptSummary& k, const QString& shown, const QString& made, const QString& change,
                             const QString& after)
    {
        EXPECT_EQ(db().scalar(shown + k.table).toString(), made);
        EXPECT_EQ(db().scalar("select pg_get_userbyid(relowner)::text from pg_class where relname = ?",
                              {QString(k.table)})
                      .toString(),
                  data_file_role_name("owner", file.name()));
        db().run_sql(change);
        EXPECT_EQ(db().scalar(shown + k.table).toString(),
                  db().scalar(shown + k.of_rows + "()").toString());
        EXPECT_EQ(db().scalar(shown + k.table).toString(), after);
    }

    // Everything the upgrade may touch: the columns with their types and
    // defaults, the constraints, and the rows it repairs.
    QStringList snapshot()
    {
        QStringList out;
        for (const QVariantMap& r :
             db().rows("select table_name || '.' || column_name || ' ' || data_type || ' ' || "
                       "coalesce(numeric_precision::text, '') || ',' || coalesce(numeric_scale::text, '') || "
                       "' ' || "
                       "coalesce(column_default, '') as c from information_schema.columns "
                       "where table_schema = 'public' order by table_name, ordinal_position"))
            out << r.value("c").toString();
        for (const QVariantMap& r :
             db().rows("select conrelid::regclass::text || ' ' || conname as c "
                       "from pg_constraint where connamespace = 'public'::regnamespace "
                       "order by 1"))
            out << r.value("c").toString();
        for (const QVariantMap& r : db().rows("select relname::text || ' ' || pg_get_userbyid(relowner) as c "
                                              "from pg_class where relnamespace = 'public'::regnamespace "
                                              "order by 1"))
            out << r.value("c").toString();
        for (const char* sql :
             {"select code || ' ' || name as c from city order by code",
              "select code || ' ' || name as c from doctors order by code",
              "select code || ' ' || name || ' ' || type as c from ledger_acts order by code"})
            for (const QVariantMap& r : db().rows(sql)) out << r.value("c").toString();
        return out;
    }
    bool has_key(const char* table, const char* key)
    {
        return db()
            .scalar("select 1 from pg_constraint where conrelid = to_regclass(?) and conname = ?",
                    {table, key})
            .isValid();
    }
    QList<int> doctor_codes()
    {
        QList<int> out;
        for (const QVariantMap& r : db().rows("select code from doctors order by code"))
            out << r.value("code").toInt();
        return out;
    }
};

}  // namespace

// A data file made new holds every step's structure: the steps taken again
// on it change nothing, and so does a second run.
TEST_F(UpgradeTest, CurrentDataFileIsLeftAsItIsAndSoIsASecondRun)
{
    // As create_data_file leaves it: the tables belong to the data file's owner role.
    secure_data_file(harness_server(), db().params().database);
    EXPECT_EQ(db().scalar("select step from tarvo_schema").toInt(), latest_structure_step());
    const QStringList before = snapshot();
    for (int vat_scheme : {0, 2}) {
        upgrade(vat_scheme);
        EXPECT_EQ(snapshot(), before) << "vat_scheme " << vat_scheme;
        EXPECT_EQ(db().scalar("select step from tarvo_schema").toInt(), latest_structure_step());
    }
    EXPECT_FALSE(db().in_transaction());
}

// A data file takes the steps after the one it records, once: a data file
// of this version meets none of them, whatever it lacks.
TEST_F(UpgradeTest, OnlyTheStepsAfterTheDataFilesOwnRun)
{
    db().run_sql("alter table bills drop column transfer");
    const auto has_transfer = [&] {
        return db()
            .scalar("select 1 from information_schema.columns where table_name = 'bills' "
                    "and column_name = 'transfer'")
            .isValid();
    };
    db().begin();
    EXPECT_TRUE(upgrade_structure(db(), 0).empty());
    db().commit();
    EXPECT_FALSE(has_transfer()) << "a data file of this version took a step again";
    db().run_sql("update tarvo_schema set step = 0");
    db().begin();
    upgrade_structure(db(), 0);
    db().commit();
    EXPECT_TRUE(has_transfer());
    EXPECT_EQ(db().scalar("select step from tarvo_schema").toInt(), latest_structure_step());
}

TEST_F(UpgradeTest, DuplicateDoctorCodesGetNewNumbersAndTheSequenceRestartsPastThem)
{
    // A data file made before the key on the doctors' codes.
    db().run_sql("alter table doctors drop constraint doctors_pkey");
    db().run_sql("insert into doctors (code, name) values (5, 'A'), (5, 'B'), (5, 'C'), (7, 'D')");
    upgrade(0);
    EXPECT_EQ(doctor_codes(), (QList<int>{0, 5, 7, 8, 9}));
    EXPECT_TRUE(has_key("doctors", "doctors_pkey"));
    EXPECT_EQ(db().scalar("select nextval('doctors_code_seq')").toInt(), 10);

    // A second run renumbers nothing, and restarts the sequence again.
    upgrade(0);
    EXPECT_EQ(doctor_codes(), (QList<int>{0, 5, 7, 8, 9}));
    EXPECT_EQ(db().scalar("select nextval('doctors_code_seq')").toInt(), 10);
}

TEST_F(UpgradeTest, OnlyTheDoctorRowZeroLeavesTheSequenceAlone)
{
    db().run_sql("select setval('doctors_code_seq', 40)");
    upgrade(0);
    EXPECT_EQ(doctor_codes(), (QList<int>{0}));
    EXPECT_EQ(db().scalar("select nextval('doctors_code_seq')").toInt(), 41);
}

TEST_F(UpgradeTest, RowZeroOfCitiesAndDoctorsComesBack)
{
    db().run_sql("delete from city where code = 0");
    db().run_sql("delete from doctors where code = 0");
    upgrade(0);
    EXPECT_EQ(db().scalar("select name from city where code = 0").toString(), "-");
    EXPECT_EQ(db().scalar("select name from doctors where code = 0").toString(), "-");
}

// A data file made before the keys on the codes of cities and doctors and
// on a customer's products gains them once the rows they would refuse are
// repaired. A city code that is still doubled stops the upgrade: nothing of
// it is kept (no step recorded, no key, no column, no row repaired), the
// data file's listing says why, and the next securing tries again.
TEST_F(UpgradeTest, AnUpgradeWhoseKeyCannotBeMadeKeepsNothingAndSaysWhy)
{
    const char* const keys[][2] = {
        {"city", "city_pkey"}, {"doctors", "doctors_pkey"}, {"cust_med", "cust_med_product"}};
    for (const auto& [table, key] : keys)
        db().run_sql(QString("alter table %1 drop constraint %2").arg(table, key));
    db().run_sql("alter table bills drop column transfer");
    db().run_sql("insert into city (code, name) values (9, 'KOCHI'), (9, 'ALUVA')");
    db().run_sql("insert into doctors (code, name) values (5, 'A'), (5, 'B')");
    db().run_sql(
        "insert into cust_med (code, reg_cust_code, mcode, qty) "
        "values (1, 200, 7, 2), (2, 200, 7, 3), (3, 200, 8, 1), (4, 201, 7, 1)");
    db().run_sql("update tarvo_schema set step = 0");
    const auto listing = [&] {
        return db()
            .scalar("select shobj_description(oid, 'pg_database') from pg_database "
                    "where datname = current_database()")
            .toString();
    };

    try {
        secure_data_file(harness_server(), file.name());
        ADD_FAILURE() << "the upgrade went on past a key it could not make";
    } catch (const UpgradeStopped& e) {
        EXPECT_TRUE(e.message().contains("city_pkey")) << e.message().toStdString();
    }
    EXPECT_EQ(db().scalar("select step from tarvo_schema").toInt(), 0);
    for (const auto& [table, key] : keys) EXPECT_FALSE(has_key(table, key)) << key;
    EXPECT_FALSE(db().scalar("select 1 from information_schema.columns where table_name = 'bills' "
                             "and column_name = 'transfer'")
                     .isValid());
    EXPECT_EQ(doctor_codes(), (QList<int>{0, 5, 5}));
    EXPECT_EQ(db().scalar("select count(*) from cust_med").toInt(), 4);
    const QString said = listing();
    EXPECT_TRUE(said.contains("city_pkey") && said.contains("\"attention\"")) << said.toStdString();

    db().run_sql("delete from city where name = 'ALUVA'");
    secure_data_file(harness_server(), file.name());
    EXPECT_EQ(db().scalar("select step from tarvo_schema").toInt(), latest_structure_step());
    EXPECT_FALSE(listing().contains("attention")) << listing().toStdString();
    for (const auto& [table, key] : keys) EXPECT_TRUE(has_key(table, key)) << key;
    EXPECT_EQ(doctor_codes(), (QList<int>{0, 5, 6}));
    EXPECT_EQ(
        db().scalar("select string_agg(code || ':' || qty, ',' order by code) from cust_med").toString(),
        "1:2,3:1,4:1");
    for (const char* duplicate :
         {"insert into city (code, name) values (9, 'X')", "insert into doctors (code, name) values (6, 'X')",
          "insert into cust_med (reg_cust_code, mcode) values (200, 8)"}) {
        db().begin();
        EXPECT_THROW(db().run_sql(duplicate), DbError) << duplicate;
        db().rollback();
    }
}

// A data file made before the day book guarded its rows, with a row that
// breaks each guard: the log-on adds the guards all the same, leaves the old
// rows as they are, and refuses such rows from then on.
TEST_F(UpgradeTest, OldDayBookGainsItsRowChecksWithoutLosingItsOldRows)
{
    for (const char* key : {"daybok_amount_not_negative", "daybok_two_accounts"})
        db().run_sql(QString("alter table daybok drop constraint %1").arg(key));
    db().run_sql("insert into daybok (vno, v_type, recact, payact, amount) values "
                 "(7, 'JV', 150, 1, 12.50), (7, 'JV', 1, 150, -12.50), (8, 'JV', 150, 150, 40)");

    upgrade(0);
    for (const char* key : {"daybok_amount_not_negative", "daybok_two_accounts"})
        EXPECT_TRUE(has_key("daybok", key)) << key;
    EXPECT_EQ(db().scalar("select count(*) from daybok").toInt(), 3);
    for (const char* bad : {"insert into daybok (vno, v_type, recact, payact, amount) values (9, 'JV', 150, 1, -1)",
                            "insert into daybok (vno, v_type, recact, payact, amount) values (9, 'JV', 1, 1, 1)"}) {
        db().begin();
        EXPECT_THROW(db().run_sql(bad), DbError) << bad;
        db().rollback();
    }
}

TEST_F(UpgradeTest, TaxRegimeOneRenamesThePurchaseAndInputVatAccounts)
{
    struct Account {
        int code;
        const char* name;
        int type;
    };
    const Account renamed[] = {
        {19, "PURCHASES 4%", 32}, {22, "I/P VAT 4 %", 21},     {16, "PURCHASES 5%", 32},
        {20, "I/P VAT 5%", 21},   {17, "PURCHASES 13.5%", 32}, {21, "I/P VAT 13.5%", 21},
    };
    upgrade(1);
    for (const Account& a : renamed) {
        const auto r = db().rows("select name, type from ledger_acts where code = ?", {a.code});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].value("name").toString(), a.name);
        EXPECT_EQ(r[0].value("type").toInt(), a.type) << a.code;
    }
    EXPECT_EQ(db().scalar("select name from ledger_acts where code = 18").toString(), "TAX FREE PURCHASES");
}

TEST_F(UpgradeTest, OldDataFileGainsTheMissingTablesColumnsAndLosesTheChecks)
{
    // A data file made before these tables and columns existed.
    for (const char* sql : {
             "drop table protect",
             "drop table random_tbl",
             "alter table super drop column vat14",
             "alter table inventory drop column ord_no",
             "alter table order_tbl drop column cur_stk, drop column lms, drop column sup_qty1, "
             "drop column sup_fqty1, drop column ord_can, drop column ord_no, drop column avg_sal",
             "alter table req_ord_tbl drop column ord_no_ad, drop column ord_no, drop column fqty, "
             "drop column schm_disc, drop column code1",
             "alter table cust_options drop column cash_dos, drop column def_bar_code, drop column "
             "max_items, "
             "drop column per_order, drop column p_name, drop column lock_ptax, drop column cr_disc, "
             "drop column kle_gkk",
             "alter table bills drop column transfer",
             "alter table daybok drop column old_vno, drop column adj1, drop column adj1_vtype, drop column adj_vno",
             "alter table bills add constraint samt_check1 check (sale4_amt >= 0)",
             "alter table bills add constraint samt_check2 check (sale12_amt >= 0)",
             "alter table bills add constraint samt_check3 check (sale0_amt >= 0)",
         })
        db().run_sql(sql);

    upgrade(0);

    struct Column {
        const char* table;
        const char* column;
        const char* type;
        const char* default_value;
    };
    const Column columns[] = {
        {"protect", "mnu_name", "character varying", "'-'::character varying"},
        {"protect", "permit", "smallint", "0"},
        {"random_tbl", "doctor", "character varying", "'-'::character varying"},
        {"super", "vat14", "smallint", "0"},
        {"inventory", "ord_no", "integer", "0"},
        {"order_tbl", "ord_no", "integer", "0"},
        {"order_tbl", "avg_sal", "integer", "0"},
        {"order_tbl", "ord_can", "smallint", "0"},
        {"req_ord_tbl", "schm_disc", "numeric", "0"},
        {"cust_options", "max_items", "integer", "8"},
        {"cust_options", "cr_disc", "numeric", "0"},
        {"bills", "transfer", "smallint", "0"},
        {"daybok", "old_vno", "integer", "0"},
        {"daybok", "adj1_vtype", "text", "'-'::text"},
        {"daybok", "adj_vno", "integer", "0"},
    };
    for (const Column& c : columns) {
        const auto r = db().rows(
            "select data_type::text as t, column_default::text as d from "
            "information_schema.columns where table_name = ? and column_name = ?",
            {c.table, c.column});
        ASSERT_EQ(r.size(), 1u) << c.table << "." << c.column;
        EXPECT_EQ(r[0].value("t").toString(), c.type) << c.table << "." << c.column;
        EXPECT_EQ(r[0].value("d").toString(), c.default_value) << c.table << "." << c.column;
    }
    EXPECT_TRUE(db().scalar("select 1 from information_schema.columns where table_name = 'req_ord_tbl' "
                            "and column_name = 'code1' and column_default like 'nextval%'")
                    .isValid());
    EXPECT_FALSE(db().scalar("select 1 from pg_constraint where conname like 'samt_check%'").isValid());
    // The screens' statements work on the upgraded file.
    db().run_sql("insert into protect (mnu_name, user_id) values ('mnu_led_act_add', 2)");
    EXPECT_EQ(db().scalar("select permit from protect").toInt(), 0);
    db().run_sql("insert into bills (code, sale4_amt) values (1, -5)");
}

// A data file made before each bill's sums were kept gets them, filled from
// its lines and the data file owner's, when the program makes it its own;
// from then on its triggers keep them.
TEST_F(UpgradeTest, AnOlderDataFileGetsEachBillsKeptSums)
{
    // A file from before the bills' sums has no products' months either.
    db().run_sql("drop function bills_product_months() cascade");
    db().run_sql("drop function product_month_sums_add(bills, integer)");
    db().run_sql("drop table product_month_sums");
    db().run_sql("drop function product_month_sums_refill()");
    db().run_sql("drop function product_month_sums_of_lines()");
    db().run_sql("drop function first_of_month(date)");
    db().run_sql("drop function bills_sums() cascade");
    db().run_sql("drop function bill_sums_add(bills, integer)");
    db().run_sql("drop table bill_sums");
    db().run_sql("drop function bill_sums_refill()");
    db().run_sql("drop function bill_sums_of_lines()");
    db().run_sql("drop function bill_line_value(numeric, integer)");
    db().run_sql("drop function bill_line_sale(numeric, numeric)");
    db().run_sql("insert into medicines (mcode, mname) values (1, 'D''SOUZA SYRUP')");
    db().run_sql("insert into inventory (code, mcode, op, p_sqty, packing, batch) values (1, 1, 3, 100, 10, 'B1')");
    db().run_sql("insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt) "
                 "values (1, 2, 4, '2026-04-01', 1, 1, 2, 100000, 200000, 200000), "
                 "(2, 2, 4, '2026-04-01', 1, 1, 3, 0.0833, 0.2499, 0.25)");
    db().run_sql("update tarvo_schema set step = 0");
    secure_data_file(harness_server(), db().params().database);
    expect_kept_summary(bill_sums_summary,
                        "select string_agg(concat_ws(' ', inv_date, op, cash_no, lines, sqty, sale), '; ') from ",
                        "2026-04-01 2 4 2 5 200000.2500", "delete from bills where code = 1",
                        "2026-04-01 2 4 1 3 0.2500");
}

// A data file made before each voucher's effects were kept gets them, filled
// from its day book and the data file owner's, when the program makes it its
// own; from then on the day book's triggers keep them.
TEST_F(UpgradeTest, AnOlderDataFileGetsEachVouchersKeptEffects)
{
    db().run_sql("drop function daybok_effects() cascade");
    db().run_sql("drop function voucher_effects_refill()");
    db().run_sql("drop function voucher_effects_add(daybok, integer)");
    db().run_sql("drop function voucher_effect_add(integer, daybok, bigint, integer)");
    db().run_sql("drop table voucher_effects");
    db().run_sql("drop function voucher_effects_of_daybok()");
    db().run_sql("insert into ledger_acts (code, name, type) values (161, 'D''SOUZA DRUGS', 23)");
    db().run_sql(
        "insert into daybok (vno, vdate, v_type, recact, payact, amount, pur_bill_no) values "
        "(7, '2026-04-01', 'PR', 16, 161, 100000, 'D''S-1'), (7, '2026-04-01', 'PR', 20, 161, 0.75, "
        "'D''S-1')");
    db().run_sql("update tarvo_schema set step = 0");
    secure_data_file(harness_server(), db().params().database);
    expect_kept_summary(voucher_effects_summary,
                        "select string_agg(concat_ws(' ', act, vno, v_type, lines, cents), '; ' order by act) from ",
                        "16 7 PR 1 10000000; 20 7 PR 1 75; 161 7 PR 2 -10000075",
                        "delete from daybok where recact = 20", "16 7 PR 1 10000000; 161 7 PR 1 -10000000");
}

// A data file made before each product's months of sales were kept gets
// them, filled from its lines and the data file owner's; from then on its
// triggers keep them.
TEST_F(UpgradeTest, AnOlderDataFileGetsEachProductsKeptMonths)
{
    db().run_sql("drop function bills_product_months() cascade");
    db().run_sql("drop function product_month_sums_add(bills, integer)");
    db().run_sql("drop table product_month_sums");
    db().run_sql("drop function product_month_sums_refill()");
    db().run_sql("drop function product_month_sums_of_lines()");
    db().run_sql("drop function first_of_month(date)");
    // Its bills' sums were made before their line value was a function of
    // its own (the sums themselves are not looked at here).
    db().run_sql(
        "create or replace function bill_sums_add(l bills, sign integer) returns void "
        "language sql as 'select'");
    db().run_sql("drop function bill_line_value(numeric, integer)");
    db().run_sql("drop function bill_line_sale(numeric, numeric)");
    db().run_sql("insert into medicines (mcode, mname) values (1, 'D''SOUZA SYRUP')");
    db().run_sql(
        "insert into inventory (code, mcode, op, p_sqty, packing, batch) values (1, 1, 3, 100, 10, 'B1')");
    db().run_sql(
        "insert into bills (code, op, cash_no, inv_date, mcode, invt_ref, sqty, rate, sale0_amt, row_amt) values "
        "(1, 2, 4, '2026-04-01', 1, 1, 2, 100000, 200000, 200000), "
        "(2, 2, 5, '2026-04-30', 1, 1, 3, 0.0833, 0.2499, 0.25)");
    db().run_sql("update tarvo_schema set step = 0");
    secure_data_file(harness_server(), db().params().database);
    expect_kept_summary(product_month_sums_summary,
                        "select string_agg(concat_ws(' ', month, mcode, op, cash, lines, sqty, sale), '; ') from ",
                        "2026-04-01 1 2 t 2 5 200000.2500", "delete from bills where code = 1",
                        "2026-04-01 1 2 t 1 3 0.2500");
}

TEST_F(UpgradeTest, RunsInsideTheCallersTransactionAndLeavesItUsable)
{
    db().begin();
    db().run_sql("delete from city where code = 0");
    upgrade(0);
    EXPECT_TRUE(db().in_transaction());
    EXPECT_EQ(db().scalar("select count(*) from city where code = 0").toInt(), 1);
    db().rollback();
}

// A program user changes no table and repairs no row: what is missing is
// made, and the rows the screens rely on repaired, by the data file's owner
// when the program makes the file its own (at the server's start).
TEST(UpgradeAsUser, TheOwnerUpgradesAMadeDataFileForItsUsers)
{
    UserDataFile made(22, 2);
    {
        Db admin = made.admin_db();
        admin.run_sql("alter table doctors drop constraint doctors_pkey");
        admin.run_sql("insert into doctors (code, name) values (3, 'A'), (3, 'B')");
        admin.run_sql("drop table random_tbl");
        admin.run_sql("update tarvo_schema set step = 0");  // as a data file made before the steps
        admin.run_sql("update ledger_acts set name = 'PURCHASES' where code = 16");
        admin.run_sql("delete from city where code = 0");
    }
    Db user = made.user_db();
    QTemporaryDir dir;
    const QString log = dir.filePath("tarvo.log");
    write_log_to(log);
    {
        Db admin = made.admin_db();
        secure_data_file(harness_server(), admin.params().database);
    }
    write_log_to({});
    // Each change the upgrade made is in the program's log.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(f.readAll());
    const QStringList changes{"structure step 1 taken",
                              QString("structure step %1 taken").arg(latest_structure_step()),
                              "account 16 named PURCHASES 5%", "row 0 of city added"};
    for (const QString& line : changes)
        EXPECT_TRUE(logged.contains("upgrade of " + made.name() + " " + line))
            << qPrintable(line + "\n" + logged);
    EXPECT_EQ(user.scalar("select string_agg(code::text, ',' order by code) from doctors").toString(),
              "0,3,4");
    EXPECT_EQ(user.scalar("select name from ledger_acts where code = 16").toString(), "PURCHASES 5%");
    EXPECT_EQ(user.scalar("select name from city where code = 0").toString(), "-");
    EXPECT_TRUE(user.scalar("select 1 from pg_constraint where conname = 'doctors_pkey'").isValid());
    const QString owner = data_file_role_name("owner", made.name());
    EXPECT_EQ(user.scalar("select pg_get_userbyid(relowner)::text from pg_class where relname = 'random_tbl'")
                  .toString(),
              owner);
    EXPECT_EQ(
        user.scalar("select pg_get_userbyid(relowner)::text from pg_class where relname = 'req_ord_tbl'")
            .toString(),
        owner);
    Db second = made.user_db(1);
    second.run_sql("insert into random_tbl (name) values ('RAMU')");
    second.run_sql("insert into req_ord_tbl (mcode) values (1)");
    user.close();
    second.close();
    Db admin = made.admin_db();
    admin.run_sql("delete from users where userid = ?", {made.userid(0)});
    EXPECT_EQ(sync_user_roles(admin), 0);
    EXPECT_FALSE(role_exists(admin, made.role(0))) << "the first user's role went with his row";
}

// The monthly sales of an earlier version counted the units its drafts
// took: a new bill's line of 3 and a saved line of 5 revised to 7 under
// modification beside a saved line of 10 and that saved 5. The upgrade
// takes the drafts' units out; the saved lines' stay.
TEST_F(UpgradeTest, TheMonthlySalesLoseWhatTheDraftsTook)
{
    db().run_sql("alter table bills disable trigger user");
    db().run_sql(
        "insert into bills (code, op, cash_no, counter_no, saved_bill, saved_units, mcode, sqty, inv_date) values "
        "(1, 2, 17, 0, 0, 0, 7, 10, '2026-03-05'), (2, 1, 0, 4, 0, 0, 7, 5, '2026-03-06'), "
        "(3, 2, 0, 0, 0, 0, 7, 3, '2026-03-31'), (4, 1, 0, 0, 4, 5, 7, 7, '2026-03-06')");
    db().run_sql("alter table bills enable trigger user");
    db().run_sql("insert into avg_sale (month_year, p_qty, s_qty, mcode) values (32026, 0, 20, 7), (42026, 0, 1, 7)");
    db().begin();
    db().run_sql("update tarvo_schema set step = 1");
    upgrade_structure(db(), 0);
    db().commit();
    EXPECT_EQ(db().scalar("select string_agg(month_year || ':' || s_qty, ' ' order by month_year) from avg_sale")
                  .toString(),
              "32026:15 42026:1");
}

// The kept summaries of an earlier version kept the drafts too, under the
// keys of no sale number, where a saved debit note's lines are kept as
// well: a saved cash line, a new bill's draft and a draft copy of a saved
// line of one day and product, and a saved debit note beside a debit
// note's draft. The upgrade leaves the saved lines' figures only.
TEST_F(UpgradeTest, TheKeptSummariesLoseTheDrafts)
{
    db().run_sql("insert into medicines (mcode, mname) values (7, 'D''SOUZA SYRUP')");
    db().run_sql("alter table bills disable trigger user");
    db().run_sql(
        "insert into bills (code, op, cash_no, debit_no, saved_bill, saved_units, mcode, sqty, "
        "eff_sal_price_no_tax, row_amt, l_cost_no_tax, inv_date) values "
        "(1, 2, 17, 0, 0, 0, 7, 10, 12.5, 125, 10, '2026-03-05'), "
        "(2, 2, 0, 0, 0, 0, 7, 3, 12.5, 37.5, 10, '2026-03-05'), "
        "(3, 2, 0, 0, 17, 10, 7, 12, 12.5, 150, 10, '2026-03-05'), "
        "(4, 10, 0, 6, 0, 0, 7, 2, 9, 18, 9, '2026-03-05'), (5, 10, 0, 0, 0, 0, 7, 1, 9, 9, 9, '2026-03-05')");
    db().run_sql("alter table bills enable trigger user");
    // As the earlier version kept them: every line, drafts too.
    db().run_sql("delete from bill_sums");
    db().run_sql(
        "insert into bill_sums (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines, sale, "
        "sale_lines, cost, cost_lines) select inv_date, op, cash_no, credit_no, counter_no, count(*), sum(sqty), "
        "count(*), sum(eff_sal_price_no_tax * sqty), count(*), sum(l_cost_no_tax * sqty), count(*) from bills "
        "group by 1, 2, 3, 4, 5");
    db().run_sql("delete from product_month_sums");
    db().run_sql(
        "insert into product_month_sums (month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines, sale, "
        "sale_lines) select '2026-03-01', mcode, op, cash_no > 0, credit_no > 0, counter_no > 0, count(*), "
        "sum(sqty), count(*), sum(eff_sal_price_no_tax * sqty), count(*) from bills group by 2, 3, 4, 5, 6");
    db().begin();
    db().run_sql("update tarvo_schema set step = 4");
    upgrade_structure(db(), 0);
    db().commit();
    EXPECT_EQ(kept_summary_drift(db(), bill_sums_summary), "");
    EXPECT_EQ(kept_summary_drift(db(), product_month_sums_summary), "");
    EXPECT_EQ(db().scalar("select string_agg(concat_ws(' ', op, cash_no, lines, sqty, sale), '; ' order by op) "
                          "from bill_sums")
                  .toString(),
              "2 17 1 10 125.0000; 10 0 1 2 18.0000");
}

// A data file of step 6 has no index of the opening stock's rows: the
// upgrade makes it as a new data file has it, and the opening stock is
// summed as before (an opening row of 1,00,000 units' worth at 12.5 beside
// a purchase row and an opening row after the day).
TEST_F(UpgradeTest, AnOlderDataFileGetsTheOpeningStocksIndex)
{
    const QString made = "select indexdef from pg_indexes where indexname = 'inventory_opening_day'";
    const QString as_new = db().scalar(made).toString();
    ASSERT_FALSE(as_new.isEmpty());
    db().run_sql("drop index inventory_opening_day");
    db().run_sql("insert into medicines (mcode, mname, packing) values (7, 'O''NEIL''S TABS', 10)");
    db().run_sql("alter table inventory disable trigger user");
    db().run_sql("insert into inventory (code, op, mcode, p_sqty, p_fqty, packing, l_cost_no_tax, vdate) values "
                 "(1, 1, 7, 8000, 0, 10, 12.5, '2026-04-01'), (2, 3, 7, 10, 0, 10, 2, '2026-04-02'), "
                 "(3, 1, 7, 10, 0, 10, 2, '2026-05-01')");
    db().run_sql("alter table inventory enable trigger user");
    EXPECT_EQ(opening_stock_value(db(), QDate(2026, 4, 30)).fmt2(), "100000.00");
    db().begin();
    db().run_sql("update tarvo_schema set step = 6");
    upgrade_structure(db(), 0);
    db().commit();
    EXPECT_EQ(db().scalar(made).toString(), as_new);
    EXPECT_EQ(opening_stock_value(db(), QDate(2026, 4, 30)).fmt2(), "100000.00");
}

// A data file of step 7 has none of the indexes the stock reports read
// their sums and days from: the upgrade makes them as a new data file has
// them, and the stock as on a day sums as before (a batch of 2,000 units
// left, of which 5,000 were sold after the day and 1,500 on a line under
// modification that held 500 already: 8,000 units at 12.5, 1,00,000; a
// line before the day counts not).
TEST_F(UpgradeTest, AnOlderDataFileGetsTheStockReportsCoveringIndexes)
{
    const QString made = "select string_agg(indexdef, '; ' order by indexname) from pg_indexes "
                         "where indexname in ('bills_day_units', 'inventory_product_supplier', "
                         "'bills_saved_product_day')";
    const QString as_new = db().scalar(made).toString();
    ASSERT_EQ(as_new.count("CREATE INDEX"), 3);
    for (const char* index : {"bills_day_units", "inventory_product_supplier", "bills_saved_product_day"})
        db().run_sql(QString("drop index ") + index);
    db().run_sql("insert into medicines (mcode, mname, packing) values (7, 'O''NEIL''S TABS', 10)");
    db().run_sql("alter table inventory disable trigger user");
    db().run_sql("alter table bills disable trigger user");
    db().run_sql("insert into inventory (code, op, mcode, supcode, p_sqty, p_fqty, a_sqty, packing, l_cost_no_tax, "
                 "vdate) values (1, 3, 7, 102, 9000, 0, 2000, 10, 12.5, '2026-04-02')");
    db().run_sql("insert into bills (code, op, mcode, invt_ref, sqty, saved_units, cash_no, inv_date) values "
                 "(1, 1, 7, 1, 1000, 0, 1, '2026-04-15'), (2, 1, 7, 1, 5000, 0, 2, '2026-05-01'), "
                 "(3, 1, 7, 1, 1500, 500, 3, '2026-05-02')");
    db().run_sql("alter table bills enable trigger user");
    db().run_sql("alter table inventory enable trigger user");
    EXPECT_EQ(closing_stock_value(db(), QDate(2026, 4, 30)).fmt2(), "100000.00");
    db().begin();
    db().run_sql("update tarvo_schema set step = 7");
    upgrade_structure(db(), 0);
    db().commit();
    EXPECT_EQ(db().scalar(made).toString().toStdString(), as_new.toStdString());
    EXPECT_EQ(closing_stock_value(db(), QDate(2026, 4, 30)).fmt2(), "100000.00");
}

// A data file of step 8 was written before a bill line's batch had to be
// its own product's: of three lines, two sold from another product's
// batch. The upgrade says how many it found and leaves every line as it
// was; the data file refuses such a line from then on.
TEST_F(UpgradeTest, AnOlderDataFilesLinesOfAnotherProductsBatchAreCountedAndKept)
{
    db().run_sql("insert into medicines (mcode, mname, packing) values (7, 'PREGALAFORTE 300MG TAB', 10), "
                 "(8, 'O''NEIL''S PANTO 40', 10)");
    db().run_sql("insert into inventory (code, op, mcode, p_sqty, packing) values (1, 3, 7, 10, 10), "
                 "(2, 3, 8, 10, 10)");
    db().run_sql("alter table bills disable trigger user");
    db().run_sql("insert into bills (code, op, cash_no, mcode, invt_ref, sqty, rate, inv_date) values "
                 "(1, 2, 1, 7, 1, 2, 18.9487, '2026-04-15'), (2, 2, 2, 7, 2, 2, 18.9487, '2026-04-15'), "
                 "(3, 2, 3, 8, 1, 1, 591.2, '2026-04-16')");
    db().run_sql("alter table bills enable trigger user");
    const QString lines = "select string_agg(concat_ws(' ', code, mcode, invt_ref, sqty, rate), '; ' order by code) "
                          "from bills";
    const QString before = db().scalar(lines).toString();
    db().begin();
    db().run_sql("update tarvo_schema set step = 8");
    QStringList changed;
    upgrade_structure(db(), 0, &changed);
    db().commit();
    EXPECT_TRUE(changed.contains("2 bill lines found sold from another product's batch, kept as they are"))
        << changed.join('\n').toStdString();
    EXPECT_EQ(db().scalar(lines).toString(), before);
    try {
        db().run_sql("insert into bills (code, op, mcode, invt_ref, sqty) values (4, 2, 8, 1, 1)");
        ADD_FAILURE() << "a new line took another product's batch";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "TV012");
    }
}

// A data file of step 10 kept each sale line's value as its effective
// price times its units and its cost to four places: a cash line of 3 at
// 14.7548 with 4 % VAT (44.2644 + 1.7706, charged 46.04) and 10.3333 a
// unit, and a counter line of one unit of 12 crore. Made the program's
// own, its bills' sums and products' months are written anew from the
// lines, each line's amount less its VAT and its cost to the paisa: what
// the kept sums' code gives the same lines, and what every report prints.
TEST_F(UpgradeTest, AnOlderDataFilesKeptSalesBecomeTheBookedAmounts)
{
    db().run_sql("insert into medicines (mcode, mname) values (7, 'O''NEIL''S SYRUP')");
    db().run_sql("alter table bills disable trigger user");
    db().run_sql(
        "insert into bills (code, op, cash_no, counter_no, mcode, sqty, rate, sale4_amt, sale0_amt, vat4_amt, "
        "row_amt, eff_sal_price_no_tax, l_cost_no_tax, inv_date) values "
        "(1, 2, 17, 0, 7, 3, 14.7548, 44.2644, 0, 1.7706, 46.04, 14.7548, 10.3333, '2026-03-05'), "
        "(2, 1, 0, 4, 7, 1, 120000000, 0, 120000000, 0, 120000000, 120000000, 99999999.9999, '2026-03-06')");
    db().run_sql("alter table bills enable trigger user");
    // As the version before kept them.
    db().run_sql("delete from bill_sums");
    db().run_sql(
        "insert into bill_sums (inv_date, op, cash_no, credit_no, counter_no, lines, sqty, sqty_lines, sale, "
        "sale_lines, cost, cost_lines) select inv_date, op, cash_no, credit_no, counter_no, count(*), sum(sqty), "
        "count(*), sum(round(eff_sal_price_no_tax * sqty, 4)), count(*), sum(round(l_cost_no_tax * sqty, 4)), "
        "count(*) from bills group by 1, 2, 3, 4, 5");
    db().run_sql("delete from product_month_sums");
    db().run_sql(
        "insert into product_month_sums (month, mcode, op, cash, credit, counter, lines, sqty, sqty_lines, sale, "
        "sale_lines) select '2026-03-01', mcode, op, cash_no > 0, credit_no > 0, counter_no > 0, count(*), "
        "sum(sqty), count(*), sum(round(eff_sal_price_no_tax * sqty, 4)), count(*) from bills "
        "group by 2, 3, 4, 5, 6");
    const QString bills = "select string_agg(concat_ws(' ', op, cash_no + counter_no, sqty, sale, cost), '; ' "
                          "order by op) from bill_sums";
    const QString months = "select string_agg(concat_ws(' ', month, op, sale), '; ' order by op) "
                           "from product_month_sums";
    ASSERT_EQ(db().scalar(bills).toString(), "1 4 1 120000000.0000 99999999.9999; 2 17 3 44.2644 30.9999");
    secure_from_step(10);
    EXPECT_EQ(kept_summary_drift(db(), bill_sums_summary), "");
    EXPECT_EQ(kept_summary_drift(db(), product_month_sums_summary), "");
    EXPECT_EQ(db().scalar(bills).toString(), "1 4 1 120000000.0000 100000000.00; 2 17 3 44.2700 31.00");
    EXPECT_EQ(db().scalar(months).toString(), "2026-03-01 1 120000000.0000; 2026-03-01 2 44.2700");
}

// A data file of step 11 kept no line's share of its bill's VAT: cash bill
// 17 of three lines of 4 % VAT, each 30.00 and 1.2345 VAT (1.23 each
// rounded, 3.70 the bill's), and one of 12 crore without VAT; a draft of
// another bill beside it. Made the program's own, each saved line carries
// its VAT rounded and the line of the most VAT (the last of those) the
// bill's remainder, the draft its own VAT rounded, and the bill's kept sale
// value is what its print says: 93.69 less 3.70, and the 12 crore.
TEST_F(UpgradeTest, AnOlderDataFilesLinesTakeTheirShareOfTheirBillsVat)
{
    db().run_sql("insert into medicines (mcode, mname) values (7, 'O''NEIL''S SYRUP')");
    db().run_sql("alter table bills disable trigger user");
    db().run_sql(
        "insert into bills (code, op, cash_no, mcode, sqty, rate, tax_rate, sale4_amt, sale0_amt, vat4_amt, "
        "row_amt, inv_date) values "
        "(1, 2, 17, 7, 1, 30, 4, 30, 0, 1.2345, 31.23, '2026-03-05'), "
        "(2, 2, 17, 7, 1, 30, 4, 30, 0, 1.2345, 31.23, '2026-03-05'), "
        "(3, 2, 17, 7, 1, 30, 4, 30, 0, 1.2345, 31.23, '2026-03-05'), "
        "(4, 2, 17, 7, 1, 120000000, 0, 0, 120000000, 0, 120000000, '2026-03-05'), "
        "(5, 2, 0, 7, 1, 30, 4, 30, 0, 1.2345, 31.23, '2026-03-06')");
    db().run_sql("alter table bills enable trigger user");
    // The data file's code of that step named no share.
    db().run_sql("drop trigger bills_to_product_months_change on bills");
    db().run_sql("drop trigger bills_before_change on bills");
    db().run_sql("alter table bills drop column vat_share");
    secure_from_step(11);
    EXPECT_EQ(db().scalar("select string_agg(code || ':' || vat_share, ' ' order by code) from bills").toString(),
              "1:1.23 2:1.23 3:1.24 4:0.00 5:1.23");
    EXPECT_EQ(kept_summary_drift(db(), bill_sums_summary), "");
    EXPECT_EQ(kept_summary_drift(db(), product_month_sums_summary), "");
    EXPECT_EQ(db().scalar("select sale::text from bill_sums where cash_no = 17").toString(), "120000089.9900");
}

// A data file of step 12 found an account's rows of the day book by the
// account alone (an index of each side's account): the upgrade puts the
// indexes of the account and the day in their place, as a new data file
// has them, and none of the account alone is left.
TEST_F(UpgradeTest, AnOlderDataFileFindsAnAccountsDayBookRowsByTheDay)
{
    const QString made = "select string_agg(indexname || ': ' || indexdef, '; ' order by indexname) from pg_indexes "
                         "where tablename = 'daybok' and indexdef ~ '\\((recact|payact)'";
    const QString as_new = db().scalar(made).toString();
    EXPECT_EQ(as_new.count("CREATE INDEX"), 2) << as_new.toStdString();
    EXPECT_TRUE(as_new.contains("(recact, vdate)")) << as_new.toStdString();
    EXPECT_TRUE(as_new.contains("(payact, vdate)")) << as_new.toStdString();
    // As step 12 left a data file.
    db().run_sql("drop index daybok_recact_day");
    db().run_sql("drop index daybok_payact_day");
    db().run_sql("create index daybok_recact on daybok (recact)");
    db().run_sql("create index daybok_payact on daybok (payact)");
    secure_from_step(12);
    EXPECT_EQ(db().scalar(made).toString().toStdString(), as_new.toStdString());
}

// A data file of step 13 found the drafts among the bill lines by reading
// every line: the upgrade makes their index as a new data file has it.
TEST_F(UpgradeTest, AnOlderDataFileFindsTheDraftLinesByTheirIndex)
{
    const QString made =
        "select coalesce(string_agg(indexdef, '; '), '') from pg_indexes where indexname = 'bills_drafts'";
    const QString as_new = db().scalar(made).toString();
    EXPECT_TRUE(as_new.contains("(invt_ref) INCLUDE (inv_date, sqty, saved_units) WHERE")) << as_new.toStdString();
    // As step 13 left a data file.
    db().run_sql("drop index bills_drafts");
    secure_from_step(13);
    EXPECT_EQ(db().scalar(made).toString().toStdString(), as_new.toStdString());
}

// A copy the server made of a data file this version made its own (as the
// bench copies a generated year) keeps its source's kept figures: they were
// checked when the source was secured, and the copy's securing does not
// check them again; a bill's sums row planted in the source past its
// triggers stays in the copy. A copy of a file whose code somebody changed
// since (a function of the superuser's) has every kept figure checked: the
// planted row goes, with the function; so it does in a copy secured as a
// file of unknown making.
TEST(CopiedDataFile, TheKeptFiguresOfACopyOfACurrentFileAreItsSources)
{
    struct Case {
        const char* what;
        const char* changed_code;  // run in the source before it is copied
        bool secured_as_copy;
        bool planted_row_stays;
    };
    const Case cases[] = {
        {"a copy of a current file", "", true, true},
        {"a copy of a file whose code changed",
         "create function public.tally(integer) returns integer language sql as 'select $1 * 2'", true,
         false},
        {"a copy secured as no copy", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataFile source;
        secure_data_file(harness_server(), source.name());
        source.db().run_sql("set session_replication_role = replica");
        source.db().run_sql(
            "insert into bill_sums (inv_date, op, cash_no, credit_no, counter_no, lines, sale) "
            "values ('2026-03-05', 2, 17, 0, 0, 1, 120000000)");
        source.db().run_sql("reset session_replication_role");
        if (*c.changed_code)
            source.db().run_sql(c.changed_code);
        ASSERT_NE(kept_summary_drift(source.db(), bill_sums_summary), "");
        source.db().close();

        const QString copy = source.name() + "_copy";
        Db admin = Db::open(server_params());
        admin.run_sql("create database " + quote_identifier(copy) + " template " +
                      quote_identifier(source.name()) + " strategy file_copy");
        const auto dropped = qScopeGuard([&] {
            admin.run_sql("drop database if exists " + quote_identifier(copy) + " with (force)");
            drop_data_file_roles(admin, copy);
        });
        Securing copied;
        if (c.secured_as_copy)
            copied.copy_of = source.name();
        secure_data_file(harness_server(), copy, copied);
        Db in_copy = Db::open(server_params(copy));
        EXPECT_EQ(kept_summary_drift(in_copy, bill_sums_summary).isEmpty(), !c.planted_row_stays);
        EXPECT_FALSE(in_copy.scalar("select to_regprocedure('public.tally(integer)') is not null").toBool());
        EXPECT_EQ(
            in_copy
                .scalar("select pg_catalog.pg_get_userbyid(d.datdba)::text from pg_catalog.pg_database d "
                        "where d.datname = current_database()")
                .toString(),
            data_file_role_name("owner", copy));
    }
}

// A data file of step 16 held its keys and the columns naming them as
// integer, and its key sequences were integer: a bill line of key
// 2,147,483,000 from batch 2,147,482,000, a doctor, a city, a group of its
// own. Made the program's own, every such column and sequence is bigint as
// in a new data file, the rows keep their keys, the sequences stand where
// they stood, and a bill line's key goes past 2,147,483,647.
TEST_F(UpgradeTest, AnOlderDataFilesKeysGoPastTheIntegersEnd)
{
    const QString narrow =
        "select coalesce(string_agg(c.relname || '.' || a.attname, ' ' order by c.relname, a.attname), '') "
        "from pg_attribute a join pg_class c on c.oid = a.attrelid where c.relnamespace = 'public'::regnamespace "
        "and c.relkind = 'r' and a.atttypid = 'integer'::regtype and (c.relname, a.attname) in (('bills', 'code'), "
        "('bills', 'invt_ref'), ('bills', 'doc_code'), ('inventory', 'code'), ('inventory', 'saved_row'), "
        "('sequences', 'bills_code'), ('sequences', 'inv_code'), ('daybok', 'code'), ('outstandings', 'code'), "
        "('protect', 'code'), ('generic', 'gcode'), ('medicines', 'med_group'), ('city', 'code'), "
        "('ledger_acts', 'city'), ('manufactures', 'man_city'), ('reg_cust', 'city'), ('doctors', 'code'), "
        "('bill_patients', 'doc_code'), ('cust_med', 'code'), ('random_tbl', 'code'), ('req_ord_tbl', 'code1'))";
    const QString narrow_sequences = "select count(*) from pg_sequences where schemaname = 'public' "
                                     "and data_type = 'integer'::regtype";
    secure_data_file(harness_server(), db().params().database);
    ASSERT_EQ(db().scalar(narrow).toString(), "");
    ASSERT_EQ(db().scalar(narrow_sequences).toInt(), 0);
    const QStringList as_new = snapshot();

    // As step 16 left a data file: its code on the narrow columns (a
    // trigger of a line's batch among them).
    db().begin();
    data_file_parts::drop_code(db(), true);
    for (const char* sql :
         {"alter table bills alter code type integer, alter invt_ref type integer, alter doc_code type integer",
          "alter table inventory alter code type integer, alter saved_row type integer",
          "alter table sequences alter bills_code type integer, alter inv_code type integer",
          "alter table daybok alter code type integer", "alter table outstandings alter code type integer",
          "alter table protect alter code type integer", "alter table generic alter gcode type integer",
          "alter table medicines alter med_group type integer", "alter table city alter code type integer",
          "alter table ledger_acts alter city type integer", "alter table manufactures alter man_city type integer",
          "alter table reg_cust alter city type integer", "alter table doctors alter code type integer",
          "alter table bill_patients alter doc_code type integer", "alter table cust_med alter code type integer",
          "alter table random_tbl alter code type integer", "alter table req_ord_tbl alter code1 type integer"})
        db().run_sql(sql);
    for (const QVariantMap& r : db().rows("select schemaname || '.' || sequencename as s from pg_sequences "
                                          "where schemaname = 'public'"))
        db().run_sql("alter sequence " + r.value("s").toString() + " as integer");
    data_file_parts::install_code(db());
    db().commit();
    ASSERT_NE(db().scalar(narrow).toString(), "");
    ASSERT_TRUE(db().scalar("select 1 from pg_trigger where tgname = 'bills_stock_change'").isValid());
    db().run_sql("insert into generic (gname) values ('ANALGESICS')");
    db().run_sql("insert into city (name) values ('KOCHI')");
    db().run_sql("insert into doctors (name) values ('DR. D''SOUZA')");
    db().run_sql("insert into medicines (mcode, mname, med_group) select 7, 'O''NEIL''S SYRUP', max(gcode) "
                 "from generic");
    db().run_sql("insert into inventory (code, mcode, batch, p_sqty, packing, op) "
                 "values (2147482000, 7, 'B1', 100, 1, 1)");
    db().run_sql("insert into bills (code, op, mcode, invt_ref, sqty, doc_code) select 2147483000, 2, 7, "
                 "2147482000, 3, max(code) from doctors");
    db().run_sql("select setval('bills_code_seq', 2147483000), setval('inventory_code_seq', 2147482000)");
    const QString rows =
        "select concat_ws(' ', (select string_agg(concat_ws(':', code, invt_ref, doc_code, sqty), ',') from bills), "
        "(select string_agg(concat_ws(':', code, mcode, p_sqty), ',') from inventory), "
        "(select string_agg(concat_ws(':', gcode, gname), ',') from generic), "
        "(select string_agg(concat_ws(':', code, name), ',' order by code) from city), "
        "(select string_agg(concat_ws(':', code, name), ',' order by code) from doctors), "
        "(select string_agg(concat_ws(':', mcode, med_group), ',') from medicines), "
        "(select last_value from bills_code_seq), (select last_value from inventory_code_seq), "
        "(select last_value from doctors_code_seq))";
    const QString before = db().scalar(rows).toString();

    secure_from_step(16);
    EXPECT_EQ(db().scalar(narrow).toString(), "");
    EXPECT_EQ(db().scalar(narrow_sequences).toInt(), 0);
    EXPECT_EQ(db().scalar(rows).toString(), before);
    EXPECT_EQ(before.toStdString(),
              "2147483000:2147482000:1:3 2147482000:7:100 1:ANALGESICS 0:-,1:KOCHI 0:-,1:DR. D'SOUZA 7:1 "
              "2147483000 2147482000 1");
    db().run_sql("delete from city where code > 0");
    db().run_sql("delete from doctors where code > 0");
    const QStringList after = snapshot();
    for (const QString& x : after)
        EXPECT_TRUE(as_new.contains(x)) << "not in a new data file: " << x.toStdString();
    for (const QString& x : as_new)
        EXPECT_TRUE(after.contains(x)) << "not in the upgraded data file: " << x.toStdString();
    db().run_sql("select setval('bills_code_seq', 2147483646)");
    EXPECT_EQ(db().scalar("select string_agg(nextval('bills_code_seq')::text, ' ') from generate_series(1, 3)")
                  .toString(),
              "2147483647 2147483648 2147483649");
}

// A data file of step 16 with a view of the shop's own on a doctor's key:
// the server cannot widen the key under it, and the view is the shop's to
// keep. Securing stops, the server naming the view, and leaves the data file as it
// was: the view with its rows, the key integer, the step 16, the code in
// place.
TEST_F(UpgradeTest, AShopsViewOnAKeyStopsItsWideningNamed)
{
    secure_data_file(harness_server(), db().params().database);
    db().begin();
    data_file_parts::drop_code(db(), true);
    db().run_sql("alter table doctors alter code type integer");
    data_file_parts::install_code(db());
    db().commit();
    db().run_sql("insert into doctors (name) values ('DR. D''SOUZA')");
    db().run_sql("create view shop_doctors as select code, name from doctors");
    db().run_sql("update tarvo_schema set step = 16");
    const int functions = db().scalar("select count(*) from pg_proc where pronamespace = 'public'::regnamespace").toInt();
    try {
        secure_data_file(harness_server(), db().params().database);
        ADD_FAILURE() << "the data file was secured";
    } catch (const UpgradeStopped& e) {
        EXPECT_TRUE(e.message().contains("view shop_doctors depends on column \"code\"")) << e.message().toStdString();
    }
    EXPECT_EQ(db().scalar("select step from tarvo_schema").toInt(), 16);
    EXPECT_EQ(db().scalar("select string_agg(code || ':' || name, ',' order by code) from shop_doctors")
                  .toString()
                  .toStdString(),
              "0:-,1:DR. D'SOUZA");
    EXPECT_EQ(db().scalar("select atttypid::regtype::text from pg_attribute where attrelid = 'doctors'::regclass "
                          "and attname = 'code'")
                  .toString(),
              "integer");
    EXPECT_EQ(db().scalar("select count(*) from pg_proc where pronamespace = 'public'::regnamespace").toInt(),
              functions);
}
