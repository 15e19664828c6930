#include "core/datafile.h"
#include "core/saved_lines.h"
#include "core/stock_figures.h"
#include "core/work_tables.h"
#include "support/sessions.h"
#include "support/test_db.h"
#include "test_schema_support.h"

#include <QSet>
#include <functional>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class SchemaTest : public DataFileTest {
protected:
    QSet<QString> columns_of(const QString& table)
    {
        QSet<QString> out;
        for (const QVariantMap& r : db().rows("select column_name::text as c from information_schema.columns "
                                              "where table_schema = 'public' and table_name = ?",
                                              {table}))
            out.insert(r.value("c").toString());
        return out;
    }
};

struct TableColumns {
    const char* table;
    const char* columns;  // blank-separated
};

// The columns the screens, reports and service tools name, table by table.
const TableColumns kTables[] = {
    {"sequences",
     "bills_code inv_code cash_bill_no counter_bill_no credit_bill_no debit_note_no cr_note_no vno"},
    {"super",
     "co_name kst cst addr1 addr2 city pin phone fax e_mail lis1 lis2 wish jurisdiction dt1 dt2 package1 "
     "vat14"},
    {"users", "userid user1 password discount"},
    {"protect", "code mnu_name user_id permit control_num mnu_caption level"},
    {"cust_options",
     "cr_inv_copies ca_inv_copies dc_copies db_no_copies cash_printer cr_printer dc_printer db_printer "
     "inkjet_printer "
     "cash_paper cr_paper dc_paper db_paper bill_format dc_format db_format ask_paper_bef_print "
     "disp_pre_sale_rate "
     "ret_typ_inv disp_low_profit_msg sort_batch conv_qty low_profit unit_rate auto_back back_int cash_dos "
     "def_bar_code max_items per_order p_name lock_ptax cr_disc kle_gkk"},
    {"medicines",
     "mcode mname packing man category med_group rack_id box min_stk ord_level item_cre counter_sal "
     "disc_not_app "
     "discontinue cur_stk avg_sale avg_pur exp_app old_code link ext2"},
    {"manufactures",
     "man_code man_name man_addr1 man_addr2 man_city man_state man_pin man_phone man_contact man_lis1 "
     "man_lis2 "
     "shortname e_mail fax"},
    {"prod_cat", "prod_cat_code prod_cat_name prod_cat_tag"},
    {"generic", "gcode gname dosage notes"},
    {"rak", "code name tag"},
    {"city", "code name std tag"},
    {"doctors", "code name address phone speciality"},
    {"reg_cust", "code name addr1 addr2 city pin phone email id tag"},
    {"cust_med", "code reg_cust_code mcode qty day"},
    {"random_tbl", "code name city doctor"},
    {"narrations", "vtype count memo"},
    {"ledger_grps", "code name d_type p_type parent eff_pl_act"},
    {"ledger_acts",
     "code name type op_dt tin cst addr1 addr2 city state pin ph fax e_mail licence1 licence2 contact disc "
     "opbal "
     "clos_bal un_opbal un_clos_bal credit_lmt_days credit_lmt_amt stop_billing"},
    {"bills",
     "code op cash_no counter_no credit_no debit_no vno inv_date mcode batch exp_dt invt_ref sqty rate "
     "mrp_in disc "
     "tax_rate sale_act tax_act sale4_amt sale12_amt sale0_amt disc_4 disc_12 disc_0 vat4_amt vat12_amt "
     "row_amt "
     "modify instance userid sales_boy cuscode cust_name cust_adr1 cust_adr2 cust_ph cust_city doc_code "
     "doc_name "
     "doc_adr transfer eff_sal_price_no_tax eff_sal_price_tax l_cost_no_tax l_cost_tax mrp tax_type incl "
     "unsaved "
     "stk_status del_boy time_stamp checked convert tag link tax_col_on un_acc cur_user inv_type inv_no_cash "
     "inv_no_credit ca_sale"},
    {"inventory",
     "code op unsaved modify userid vno vdate supcode pur_bill_no pur_bill_dt del_note_no del_note_dt "
     "cr_note_no "
     "cust_name bills_code mcode batch exp_dt packing p_sqty p_fqty a_sqty p_rate rate mrp mrp_in incl disc "
     "schm_disc p_tax tax_rate tax_type stk_status rak_id sale_act tax_act un_act out_state ord_no vat4_pur "
     "vat12_pur te_pur vat4_amt vat12_amt row_amt tag checked l_cost_tax l_cost_no_tax time_stamp link "
     "old_vno "
     "instance tax_col_on bar_code tarvo_code cur_user l_cost l_cost_shm cuscode s_rate1"},
    {"daybok",
     "code vno sl_no vdate v_type recact payact amount narration pur_bill_no bill_no bill_dt due_dt rec_no "
     "chqno "
     "chq_dt post unact jv_cr jv_act dn_act vat_dn mrp_tot_4 mrp_tot_12 lr_no lr_date pur_act out_state "
     "c_act "
     "p_act cn_act modify userid ca_sale vouctype"},
    {"outstandings",
     "code vno sl_no v_type party_act bill_no bill_dt due_dt dr_amt cr_amt ori_dr_amt ori_cr_amt adj_no "
     "dn_act "
     "unact dis_amt info_credits not_to_list type narration old_vno"},
    {"order_tbl",
     "code ord_no mcode man_code supcode qty fqty ord_date schm_disc avg_sal ord_exe cur_stk lms sup_qty1 "
     "sup_fqty1 ord_can"},
    {"req_ord_tbl", "mcode ord_qty pro_date fqty schm_disc ord_no ord_no_ad code1"},
    {"avg_sale", "month_year s_qty mcode"},
    {"sup_det", "sup_code man_code tag"},
    {"reps", ""},
};

}  // namespace

TEST_F(SchemaTest, EveryTableHasTheColumnsTheProgramNames)
{
    for (const TableColumns& t : kTables) {
        const QSet<QString> have = columns_of(t.table);
        EXPECT_FALSE(have.isEmpty()) << "missing table " << t.table;
        for (const QString& c : QString(t.columns).split(' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(have.contains(c)) << t.table << "." << c.toStdString();
    }
}

TEST_F(SchemaTest, PositionalColumnsStandWhereTheCopiesAndInsertsExpectThem)
{
    struct Position {
        const char* table;
        int ordinal;
        const char* column;
    };
    const Position positions[] = {
        {"inventory", 1, "code"},
        {"inventory", 15, "a_sqty"},
        {"inventory", 31, "l_cost_tax"},
        {"inventory", 52, "packing"},
        {"inventory", 55, "cur_user"},
        {"bills", 1, "code"},
        {"bills", 20, "op"},
        {"bills", 40, "eff_sal_price_no_tax"},
        {"bills", 56, "cust_adr2"},
        {"req_ord_tbl", 2, "mcode"},
        {"req_ord_tbl", 3, "ord_qty"},
        {"req_ord_tbl", 6, "pro_date"},
        {"avg_sale", 1, "month_year"},
        {"avg_sale", 3, "s_qty"},
        {"avg_sale", 4, "mcode"},
        {"reg_cust", 1, "name"},
        {"ledger_acts", 16, "contact"},
    };
    for (const Position& p : positions)
        EXPECT_EQ(db().scalar("select column_name::text from information_schema.columns "
                              "where table_schema = 'public' and table_name = ? and ordinal_position = ?",
                              {p.table, p.ordinal})
                      .toString(),
                  p.column)
            << p.table << " position " << p.ordinal;

    // The bill screens' order request, by position, as they write it.
    db().run_sql("INSERT INTO REQ_ORD_TBL VALUES(0,7,0,20,3,'2009-03-02',20090302,4,2,3,0,10)");
    const auto r = db().rows("select mcode, ord_qty, fqty, pro_date, ord_no_ad, code1 from req_ord_tbl");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value("mcode").toInt(), 7);
    EXPECT_EQ(r[0].value("pro_date").toDate(), QDate(2009, 3, 2));
    EXPECT_EQ(r[0].value("ord_qty").toInt() + r[0].value("fqty").toInt(), 0);  // pending
    EXPECT_GT(r[0].value("code1").toInt(), 0);
}

TEST_F(SchemaTest, NamesInAnyCaseAndUnsetColumnsTakeTheDefaults)
{
    db().run_sql("insert into DAYBOK (vNo, V_TYPE, recAct, payAct, amount) values (1, 'JV', 101, 1, 10)");
    const auto r = db().rows(
        "select narration, chqno, pur_bill_no, unact, c_act, p_act, ca_sale, sl_no, code "
        "from daybok");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value("narration").toString(), "-");
    EXPECT_EQ(r[0].value("chqno").toString(), "-");
    EXPECT_EQ(r[0].value("pur_bill_no").toString(), "-");
    for (const char* c : {"unact", "c_act", "p_act", "ca_sale", "sl_no"})
        EXPECT_EQ(r[0].value(c).toInt(), 0) << c;
    EXPECT_GT(r[0].value("code").toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from ledger_Acts where CODE = 1").toInt(), 1);
}

TEST_F(SchemaTest, FixedRowsAndSingleRows)
{
    struct Row {
        const char* sql;
        const char* expected;
    };
    const Row rows[] = {
        {"select name from city where code = 0", "-"},
        {"select name from doctors where code = 0", "-"},
        {"select name from rak where code = 0", "DEFAULT"},
        {"select man_name from manufactures where man_code = 0", "UNDEFINED"},
        {"select count(*)::text from super", "1"},
        {"select count(*)::text from sequences", "1"},
        {"select count(*)::text from cust_options", "1"},
        {"select package1::text from super", "2"},
        {"select user1 from users where userid = 1", "admin"},
        {"select (password is null)::text from users where userid = 1", "true"},
        {"select (bills_code = 0 and inv_code = 0 and vno = 1 and cash_bill_no = 1)::text from sequences",
         "true"},
        {"select max_items::text from cust_options", "8"},
        {"select memo from narrations where vtype = 'RV' and count = 1", "CASH RECEIVED"},
        {"select memo from narrations where vtype = 'PV' and count = 21", "AMOUNT PAID"},
    };
    for (const Row& r : rows) EXPECT_EQ(db().scalar(r.sql).toString(), r.expected) << r.sql;
}

TEST_F(SchemaTest, SerialsComeFromTheNamedSequencesAndNewHighestPlusOneKeysStartAboveTheChart)
{
    db().run_sql("insert into city (name) values ('KOCHI')");
    db().run_sql("insert into doctors (name) values ('DR A')");
    EXPECT_EQ(db().scalar("select code from city where name = 'KOCHI'").toInt(),
              db().scalar("select last_value from city_code_seq").toInt());
    EXPECT_EQ(db().scalar("select code from doctors where name = 'DR A'").toInt(),
              db().scalar("select last_value from doctors_code_seq").toInt());
    // A user's first group and account come after every protected code.
    EXPECT_EQ(db().scalar("select coalesce(max(code),0) + 1 from ledger_grps").toInt(), 101);
    EXPECT_EQ(db().scalar("select coalesce(max(code),0) + 1 from ledger_acts").toInt(), 102);
    EXPECT_EQ(db().scalar("select coalesce(max(mcode),0) + 1 from medicines").toInt(), 1);
    // Highest-plus-one keys are unique: the second of two equal keys fails
    // in a way the save's retry recognises.
    db().run_sql("insert into medicines (mcode, mname) values (1, 'A')");
    try {
        db().run_sql("insert into medicines (mcode, mname) values (1, 'B')");
        FAIL() << "duplicate product code accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.transient());
    }
}

// A change or delete of a city or doctor by its code reaches one row, and a
// customer lists a product once.
TEST_F(SchemaTest, CityAndDoctorCodesAndACustomersProductsAreKeys)
{
    db().run_sql("insert into cust_med (reg_cust_code, mcode) values (200, 7), (201, 7), (200, 8)");
    for (const char* duplicate :
         {"insert into city (code, name) values (0, 'X')", "insert into doctors (code, name) values (0, 'X')",
          "insert into cust_med (reg_cust_code, mcode) values (200, 7)"}) {
        db().begin();
        try {
            db().run_sql(duplicate);
            ADD_FAILURE() << duplicate << " accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlstate(), "23505") << duplicate;
        }
        db().rollback();
    }
}

TEST_F(SchemaTest, ChartOfAccountsHoldsEveryCodeTheProgramNames)
{
    for (const char* type : {"Asset", "Liabilities", "Expense", "Income"})
        EXPECT_EQ(db().scalar("select p_type from ledger_grps where name = ?", {type}).toString(), type);
    for (int code : {21, 23, 24, 25, 26, 27, 28, 29, 30, 36, 37, 38})
        EXPECT_TRUE(db().scalar("select 1 from ledger_grps where code = ?", {code}).isValid()) << code;
    // The roots the program tests hold their own code, so their accounts are
    // found by `parent`.
    for (int code : {23, 24, 25, 26, 27, 28, 29, 30, 37, 38})
        EXPECT_EQ(db().scalar("select parent from ledger_grps where code = ?", {code}).toInt(), code) << code;
    for (int code : {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 101})
        EXPECT_TRUE(db().scalar("select 1 from ledger_acts where code = ?", {code}).isValid()) << code;
    // Every account stands in a group, every group under a group or a primary
    // type, and p_type is always one of the four.
    EXPECT_EQ(db().scalar("select count(*) from ledger_acts a where not exists "
                          "(select 1 from ledger_grps g where g.code = a.type)")
                  .toInt(),
              0);
    EXPECT_EQ(db().scalar("select count(*) from ledger_grps g where g.d_type <> 'Primary' and not exists "
                          "(select 1 from ledger_grps p where p.name = g.d_type)")
                  .toInt(),
              0);
    EXPECT_EQ(db().scalar("select count(*) from ledger_grps "
                          "where p_type not in ('Asset', 'Liabilities', 'Expense', 'Income')")
                  .toInt(),
              0);
    // A supplier group made under the creditors' root copies its parent and
    // its accounts are suppliers.
    db().run_sql(
        "insert into ledger_grps (code, name, d_type, p_type, parent) "
        "values (101, 'Local Suppliers', 'Sundry Creditors', 'Liabilities', 23)");
    db().run_sql("insert into ledger_acts (code, name, type) values (102, 'ABC PHARMA', 101)");
    EXPECT_EQ(db().scalar("select count(*) from ledger_acts a join ledger_grps g on g.code = a.type "
                          "where g.parent = 23")
                  .toInt(),
              1);
    EXPECT_EQ(db().scalar("select coalesce(sum(opbal), 0) from ledger_acts").toInt(), 0);
}

TEST_F(SchemaTest, CatalogViewsListOurTablesAndTriggers)
{
    const auto tables = db().rows("select table_name from all_tables");
    QSet<QString> names;
    for (const QVariantMap& r : tables) names.insert(r.value("table_name").toString());
    EXPECT_TRUE(names.contains("inventory"));
    EXPECT_TRUE(names.contains("ledger_acts"));
    EXPECT_FALSE(names.contains("pg_class"));

    const auto triggers =
        db().rows("select table_name,trigger_name from all_triggers where upper(owner)=upper('public')");
    QSet<QString> trigger_names;
    for (const QVariantMap& r : triggers)
        trigger_names.insert(r.value("table_name").toString() + "." + r.value("trigger_name").toString());
    EXPECT_TRUE(trigger_names.contains("bills.bills_avg"));
    for (const char* table : {"inventory", "outstandings", "daybok"})
        EXPECT_TRUE(std::any_of(trigger_names.begin(), trigger_names.end(), [&](const QString& n) {
            return n.startsWith(QString(table) + ".");
        })) << table;

    // What the service tools do with the list, trigger by trigger.
    for (const QVariantMap& r : triggers)
        db().run_sql("alter table " + r.value("table_name").toString() + " DISABLE TRIGGER " +
                     r.value("trigger_name").toString());
    EXPECT_EQ(db().scalar("select count(*) from all_triggers where status = 'ENABLED'").toInt(), 0);
    db().run_sql("drop trigger bills_avg on bills");
    EXPECT_FALSE(db().scalar("select 1 from all_triggers where trigger_name = 'bills_avg'").isValid());
}

TEST_F(SchemaTest, WorkTableIsMadeAnewEachRunAndLedgerPrtHasThreeLayouts)
{
    // A first run on a data file that never had the table goes on.
    recreate_work_table(db(), "daybok_prt");
    db().run_sql("insert into daybok_prt (vno) values (1)");
    recreate_work_table(db(), "daybok_prt");
    db().run_sql("insert into daybok_prt (vno) values (2)");
    const auto rows = db().rows("select vno, narration, pg_no, sl_no from daybok_prt");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("vno").toInt(), 2);
    EXPECT_EQ(rows[0].value("narration").toString(), " ");
    EXPECT_EQ(rows[0].value("pg_no").toInt(), 1);
    EXPECT_EQ(rows[0].value("sl_no").toInt(), 1);

    struct Layout {
        LedgerPrtLayout layout;
        const char* vdate_type;
        const char* act_type;  // empty: no such column
        bool running_totals;
    };
    const Layout layouts[] = {
        {LedgerPrtLayout::day_book, "date", "character varying", true},
        {LedgerPrtLayout::printing, "date", "integer", false},
        {LedgerPrtLayout::screen, "character varying", "", false},
    };
    auto type_of = [&](const char* column) {
        return db()
            .scalar(
                "select data_type::text from information_schema.columns "
                "where table_name = 'ledger_prt' and column_name = ?",
                {column})
            .toString();
    };
    for (const Layout& l : layouts) {
        recreate_work_table(db(), "ledger_prt", l.layout);
        EXPECT_EQ(type_of("vdate"), l.vdate_type);
        EXPECT_EQ(type_of("act"), l.act_type);
        EXPECT_EQ(!type_of("run_dr").isEmpty(), l.running_totals);
    }

    // Every work table is made by its statement.
    for (const QString& t : work_table_names())
        EXPECT_NO_THROW(recreate_work_table(db(), t)) << t.toStdString();
    EXPECT_THROW(work_table_ddl("inventory"), DbError);
}

TEST_F(SchemaTest, WorkTableIsEachWorkstationsOwnAndShadowsAnOlderFilesTable)
{
    // An older data file kept one table for every workstation.
    db().run_sql("create table trial_bal (code integer)");
    db().run_sql("insert into trial_bal (code) values (99)");

    Db other = file.open_another();
    other.begin();
    recreate_work_table(other, "trial_bal");
    other.run_sql("insert into trial_bal (code) values (2)");  // held, uncommitted
    recreate_work_table(db(), "trial_bal");                     // does not wait for it
    db().run_sql("insert into trial_bal (code) values (1)");
    EXPECT_EQ(db().scalar("select string_agg(code::text, ',') from trial_bal").toString(), "1");
    EXPECT_EQ(other.scalar("select string_agg(code::text, ',') from trial_bal").toString(), "2");
    other.commit();
    EXPECT_EQ(db().scalar("select count(*) from public.trial_bal").toInt(), 1) << "shadowed, never dropped";
    EXPECT_EQ(db().scalar("select count(*) from trial_bal").toInt(), 1);
}

TEST(DataFileMaking, CreatedFileHasTheFirmRowAndUsersWorkWithoutBeingSuperusers)
{
    UserDataFile made(2, 2);
    Db admin = made.admin_db();
    const auto super = admin.rows("select co_name, dt1, dt2, package1 from super");
    ASSERT_EQ(super.size(), 1u);
    EXPECT_EQ(super[0].value("co_name").toString(), "MEDICALS");
    EXPECT_EQ(super[0].value("dt1").toDate(), QDate(2009, 4, 1));
    EXPECT_EQ(super[0].value("dt2").toDate(), QDate(2010, 3, 31));
    EXPECT_EQ(admin.scalar("select op_dt from ledger_acts where code = 1").toDate(), QDate(2009, 4, 1));
    const auto role = admin.rows(
        "select rolsuper, rolcreaterole, rolcreatedb, rolcanlogin, "
        "pg_has_role(rolname, ?::name, 'MEMBER') as grouped from pg_roles where rolname = ?",
        {data_file_group_role(admin), made.role()});
    ASSERT_EQ(role.size(), 1u);
    EXPECT_FALSE(role[0].value("rolsuper").toBool());
    EXPECT_FALSE(role[0].value("rolcreaterole").toBool());
    EXPECT_FALSE(role[0].value("rolcreatedb").toBool());
    EXPECT_TRUE(role[0].value("rolcanlogin").toBool());
    EXPECT_TRUE(role[0].value("grouped").toBool());

    Db user = made.user_db(0);
    // Reads and writes every table, its serials and its triggers' tables.
    user.run_sql("insert into medicines (mcode, mname, packing) values (1, 'PARA', 10)");
    user.run_sql("insert into inventory (code, mcode, op, p_sqty, packing) values (1, 1, 3, 2, 10)");
    user.run_sql("insert into city (name) values ('KOCHI')");
    user.run_sql("insert into daybok (vno, v_type, recact, payact, amount) values (1, 'JV', 1, 2, 5)");
    EXPECT_EQ(user.scalar("select cur_stk from medicines where mcode = 1").toInt(), 20);
    EXPECT_EQ(user.scalar("select userid from daybok").toInt(), made.userid(0));
    // The tables are the owner's: a user changes none of them.
    for (const char* refused : {"alter table inventory disable trigger all", "reindex table inventory",
                                "create or replace view test as select mcode, a_sqty from inventory"})
        EXPECT_THROW(user.run_sql(refused), DbError) << refused;

    // A work table made by one user is dropped by the next.
    recreate_work_table(user, "trial_bal");
    Db second = made.user_db(1);
    EXPECT_NO_THROW(recreate_work_table(second, "trial_bal"));

    // A changed password: the old one no longer opens the role.
    admin.run_sql("insert into user_verifiers (verifier, userid) values (?, ?) "
                  "on conflict (userid) do update set verifier = excluded.verifier",
                  {make_verifier("New Pass'word"), made.userid(1)});
    sync_user_roles(admin);
    ConnParams p = server_params(made.name());
    p.user = made.role(1);
    p.password = "New Pass'word";
    EXPECT_NO_THROW(Db::open(p));
    second.close();
    EXPECT_THROW(made.user_db(1), DbError);
}

TEST(DataFileMaking, RegimeNamesCopiesOfAMadeFileAndAFailedMakeLeavesNothing)
{
    struct Account {
        int code;
        const char* name;
        int type;
    };
    struct Regime {
        int package1;
        std::vector<Account> accounts;
    };
    const Regime regimes[] = {
        {2, {{16, "PURCHASES 4%", 32}, {22, "CST ON PURCHASES", 22}, {3, "VAT SALES 12.5%", 31}}},
        {22, {{16, "PURCHASES 5%", 32}, {22, "I/P VAT 4 %", 21}, {3, "VAT SALES 13.5%", 31}}},
        {222, {{17, "Purcases 14%", 32}, {3, "Vat Sales 14%", 31}, {21, "I/P VAT 14%", 21}}},
    };
    Db admin = Db::open(server_params("postgres"));
    for (const Regime& regime : regimes) {
        UserDataFile made(regime.package1, 0);
        {
            Db db = made.admin_db();
            EXPECT_EQ(db.scalar("select package1 from super").toInt(), regime.package1);
            for (const Account& a : regime.accounts) {
                const auto r = db.rows("select name, type from ledger_acts where code = ?", {a.code});
                ASSERT_EQ(r.size(), 1u);
                EXPECT_EQ(r[0].value("name").toString(), a.name) << regime.package1;
                EXPECT_EQ(r[0].value("type").toInt(), a.type) << regime.package1 << " " << a.code;
            }
        }
        if (regime.package1 != 2)
            continue;
        // A made file serves as the template that new data files are copied
        // from (as "edbret" does): the copy is a complete data file.
        const QString copy = made.name() + "_copy";
        admin.run_sql("create database " + quote_identifier(copy) + " template " +
                      quote_identifier(made.name()));
        {
            Db db = Db::open(server_params(copy));
            EXPECT_EQ(db.scalar("select co_name from super").toString(), "MEDICALS");
            db.run_sql("insert into inventory (code, op, p_sqty, packing) values (1, 3, 1, 10)");
            EXPECT_EQ(db.scalar("select a_sqty from inventory").toInt(), 10);
        }
        admin.run_sql("drop database " + quote_identifier(copy) + " with (force)");
    }

    EXPECT_THROW(create_data_file(harness_server(), "Bad Name; drop", DataFileInfo{}), DbError);
    EXPECT_FALSE(admin.scalar("select 1 from pg_database where datname = 'Bad Name; drop'").isValid());
    EXPECT_EQ(schema_fingerprint(), schema_fingerprint());
    EXPECT_FALSE(schema_fingerprint().isEmpty());
}

// Another program starts on the server while a data file is being made and
// its maker finishes meanwhile: the leftovers it drops never include that
// file. The maker is held just before its last statements (a session of the
// server keeps the database's comment), so the starting program meets it
// still marked unfinished, with its maker connected, and then finishing.
TEST(DataFileMaking, AFileFinishedWhileAnotherProgramStartsIsKept)
{
    const QString name = QString("t_making_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->bounded(1000000));
    Db watcher = Db::open(server_params("postgres"));
    DataFileInfo info;
    info.co_name = "D'SOUZA MEDICALS";
    info.dt1 = QDate(2025, 4, 1);
    info.dt2 = QDate(2026, 3, 31);
    // The maker's fill waits for the holder's advisory lock, taken on a
    // connection of its own named after the file; its last statements run
    // on the file's own connection.
    const QString pause_name = "fill of " + name;
    const auto held_fill = [&](Db&) {
        Db pause = Db::open(server_params("postgres"));
        pause.scalar("select pg_catalog.set_config('application_name', ?, false)", {pause_name});
        pause.scalar("select pg_advisory_lock_shared(hashtext(?))", {name});
    };
    const auto advisory = [&](const char* what) {
        return [&name, what](Db& own) { own.scalar(QString("select %1(hashtext(?))").arg(what), {name}); };
    };
    const auto nothing = [] { return Db(); };
    EXPECT_TRUE(run_steps(
        watcher,
        {on("holder", server_params("postgres")),
         {.name = "maker",
          .open = nothing,
          .waits_where = "a.datname = ? or a.application_name = ?",
          .waits_values = {name, pause_name}},
         {.name = "starting",
          .open = nothing,
          .waits_where = "a.query ilike ?",
          .waits_values = {"drop database%" + name + "%"}}},
        {
            {"holder", advisory("pg_advisory_lock")},
            {"maker", [&](Db&) { create_data_file(harness_server(), name, info, held_fill); },
             blocks("holder")},
            // The holder keeps the database's comment, which the maker's
            // last statements write, and lets the fill go on.
            {"holder", "begin"},
            {"holder", "comment on database " + quote_identifier(name) + " is 'held'"},
            {"holder", advisory("pg_advisory_unlock")},
            {"maker", StillBlocked{"holder"}},
            // The starting program decides while the file is marked
            // unfinished with its maker connected: done, or its drop waits.
            {"starting", [](Db&) { drop_unfinished_data_files(harness_server()); }, returns_or_blocks()},
            {"holder", "rollback"},
        }));
    EXPECT_TRUE(watcher.scalar("select 1 from pg_database where datname = ?", {name}).isValid())
        << "the finished data file was dropped";
    watcher.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
    drop_data_file_roles(watcher, name);
}

// The rights on the server's parameter are one row of the server's, which
// the making of every data file and the drop of every data file's roles
// change. One data file is made the program's own over one maintenance
// database and held (its own row of the server's list of databases is
// changed by a transaction left open, so tests beside it are not held)
// after it gave its owner that right; the roles of another are dropped
// over another maintenance database: the drop waits its turn and then
// drops them all the same.
TEST(DataFileMaking, ADropOfItsRolesWaitsForAnotherDatabasesSetUp)
{
    UserDataFile kept(2, 0), dropped(2, 0);
    Db watcher = Db::open(server_params("postgres"));
    const QString kept_owner = quote_data_file_role(data_file_role_name("owner", kept.name()));
    watcher.run_sql("revoke set on parameter session_replication_role from " + kept_owner);
    watcher.run_sql("alter database " + quote_identifier(kept.name()) + " owner to current_user");
    watcher.run_sql("drop database " + quote_identifier(dropped.name()) + " with (force)");
    const QString owner = data_file_role_name("owner", dropped.name());
    ASSERT_TRUE(watcher.scalar("select 1 from pg_roles where rolname = ?", {owner}).isValid());

    DataFileServer other = harness_server();
    other.superuser = server_params("template1");
    EXPECT_TRUE(
        run_steps(watcher,
                  {on("holder", server_params("postgres")),
                   {.name = "securing",
                    .open = [] { return Db(); },
                    .waits_where = "a.datname = ? and a.query ilike ?",
                    .waits_values = {"template1", "alter database%"}},
                   on("dropping", server_params("postgres"))},
                  {
                      {"holder", "begin"},
                      {"holder", "alter database " + quote_identifier(kept.name()) + " connection limit -1"},
                      {"securing", [&](Db&) { secure_data_file(other, kept.name()); }, blocks("holder")},
                      {"dropping", [&](Db& own) { drop_data_file_roles(own, dropped.name()); }, blocks()},
                      {"holder", "rollback"},
                  }));
    EXPECT_FALSE(watcher.scalar("select 1 from pg_roles where rolname = ?", {owner}).isValid())
        << "the drop met the other change and left the owner's role";
}

// The readers of the saved lines, and of the drafts, are answered from the
// partial indexes whose predicate is the saved-line rule: a predicate drifted from the program's
// `saved_bill_line` or the data file's `bills_line_saved` leaves the server
// no proof that the index holds the lines asked for, and it reads others.
TEST_F(SchemaTest, TheSavedLineReadersUseTheirPartialIndexes)
{
    db().begin();
    // A new data file's few rows are read whole unless that is ruled out.
    db().run_sql("set local enable_seqscan = off");
    // A bitmap scan shows its index's predicate among the conditions it
    // would check again on a page too large to list row by row.
    db().run_sql("set local enable_bitmapscan = off");
    db().run_sql("set local plan_cache_mode = force_generic_plan");
    const auto plan = [this](const QString& sql) {
        QStringList lines;
        for (const QVariantMap& r : db().rows("explain " + sql)) lines << r.first().toString();
        return lines.join("\n");
    };
    struct Case {
        const char* reader;
        QString sql;
        const char* index;
    };
    const Case cases[] = {
        {"the age-wise list's last bill of a product",
         "select max(b.inv_date) from bills b where b.mcode = 7 and " + saved_bill_line("b"),
         "bills_saved_product_day"},
        {"a product billed after a day, as the data file asks",
         "select exists (select 1 from bills b where b.mcode = 7 and b.inv_date > '2026-03-01' and "
         "public.bills_line_saved(b))",
         "bills_saved_product_day"},
        {"a patient's set held by a saved line, by a doctor", "execute held_by_doctor(row('-', '', '', '', '', 3))",
         "bills_saved_patient"},
        {"a patient's set held by a saved line, without a doctor",
         "execute held_without_doctor(row('O''NEIL', '', '', '', '', null))", "bills_saved_patient"},
        {"the drafts a batch's units as saved add",
         "select " + batch_units_as_saved("i") + " from inventory i where i.code = 7", "bills_drafts"},
        {"the drafts the stock as on a day gives back, its lines read by day",
         QString(stock_as_on_rows(LaterUnits::by_day)).replace("?", "'2026-03-01'::date"), "bills_drafts"},
        {"the drafts the stock as on a day gives back, its lines read by batch",
         QString(stock_as_on_rows(LaterUnits::by_batch)).replace("?", "'2026-03-01'::date"), "bills_drafts"},
    };
    // As `bill_patients_held` asks it, the set a bound value.
    db().run_sql(
        "prepare held_by_doctor(public.bill_patients) as select exists (select from public.bills b "
        "where public.bills_line_saved(b) and public.bill_patients_texts_of(b, $1) and b.doc_code = ($1).doc_code)");
    db().run_sql(
        "prepare held_without_doctor(public.bill_patients) as select exists (select from public.bills b "
        "where public.bills_line_saved(b) and public.bill_patients_texts_of(b, $1) and b.doc_code is null)");
    // The index alone answers the rule: a plan that reads it beside another
    // index (their predicates together covering the rule) or checks the
    // rule again on the rows read was given no proof by the index.
    for (const Case& c : cases) {
        const QString shown = plan(c.sql);
        EXPECT_TRUE(shown.contains(c.index)) << c.reader << ":\n" << shown.toStdString();
        EXPECT_FALSE(shown.contains("cash_no")) << c.reader << ":\n" << shown.toStdString();
    }
    db().rollback();
    db().run_sql("deallocate all");
}
