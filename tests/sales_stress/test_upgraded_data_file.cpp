// A data file the release before this one made, brought to this version by
// the program's start on the server's workstation, works whole: its
// structure is a new data file's, its server-side code this version's, the
// checker finds nothing, and a sale, a receipt and the day's vouchers are
// made on it as its users make them.
#include "cash_sale.h"
#include "core/datafile.h"
#include "core/schema_upgrade.h"
#include "credit_sales/daily_vouchers.h"
#include "data_check/data_file_check.h"
#include "datagen/generator.h"
#include "startup/logon.h"
#include "startup/startup_fixture.h"
#include "support/source_dir.h"
#include "vouchers/members.h"
#include "vouchers/voucher_lines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

using namespace tarvo;
using namespace tarvo::test;

namespace {

// What makes two data files' structures alike: every column with its type
// and default, every constraint and index, by name (the order of a table's
// columns is the order they came in, and may differ).
QStringList structure_of(Db& db)
{
    QStringList out;
    for (const char* sql :
         {"select c.table_name || '.' || c.column_name || ' ' || c.data_type || ' ' || "
          "coalesce(c.character_maximum_length::text, '') || ' ' || coalesce(c.numeric_precision::text, '') || "
          "',' || coalesce(c.numeric_scale::text, '') || ' ' || c.is_nullable || ' ' || "
          "coalesce(c.column_default, '') as x from information_schema.columns c where c.table_schema = 'public'",
          "select 'constraint ' || conrelid::regclass::text || ' ' || conname || ' ' || "
          "pg_get_constraintdef(oid) as x from pg_constraint where connamespace = 'public'::regnamespace",
          "select 'index ' || indexrelid::regclass::text || ' ' || pg_get_indexdef(indexrelid) as x "
          "from pg_index i join pg_class c on c.oid = i.indrelid where c.relnamespace = 'public'::regnamespace"})
        for (const QVariantMap& r : db.rows(sql)) out << r.value("x").toString();
    out.sort();
    return out;
}

// The server-side code as written: every function with its text and
// settings, every trigger and view.
QStringList code_of(Db& db)
{
    QStringList out;
    for (const char* sql :
         {"select p.oid::regprocedure::text || ' ' || md5(p.prosrc) || ' ' || p.prosecdef::text || ' ' || "
          "coalesce(array_to_string(p.proconfig, ','), '') as x from pg_proc p "
          "where p.pronamespace = 'public'::regnamespace and not exists (select 1 from pg_depend e "
          "where e.objid = p.oid and e.deptype = 'e')",
          "select 'trigger ' || pg_get_triggerdef(t.oid) as x from pg_trigger t join pg_class c on c.oid = t.tgrelid "
          "where not t.tgisinternal and c.relnamespace = 'public'::regnamespace",
          "select 'view ' || c.relname || ' ' || pg_get_viewdef(c.oid) as x from pg_class c "
          "where c.relkind = 'v' and c.relnamespace = 'public'::regnamespace"})
        for (const QVariantMap& r : db.rows(sql)) out << r.value("x").toString();
    out.sort();
    return out;
}

}  // namespace

// The data file is made from the schema files that release shipped
// (previous_release_sql), as its making ran them, and a year written into
// it through its triggers; the program's start then makes it this
// version's own.
TEST(PreviousRelease, ADataFileItMadeWorksWholeAfterTheStart)
{
    const QString name = QString("t_prev_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->bounded(1000000));
    Db admin = Db::open(server_params());
    admin.run_sql("create database " + quote_identifier(name) + " template template0");
    auto drop = qScopeGuard([&] {
        admin.run_sql("drop database if exists " + quote_identifier(name) + " with (force)");
        drop_data_file_roles(admin, name);
    });
    {
        Db old = Db::open(server_params(name));
        old.begin();
        old.run_sql("set local search_path = public, pg_catalog");
        const QDir fixture(source_dir() + "/tests/sales_stress/previous_release_sql");
        const QStringList files = fixture.entryList({"*.sql"}, QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 23);
        for (const QString& f : files) {
            QFile text(fixture.filePath(f));
            ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << f.toStdString();
            old.run_sql(QString::fromUtf8(text.readAll()));
        }
        old.commit();
        ASSERT_FALSE(old.scalar("select to_regclass('public.tarvo_schema') is not null").toBool());
        old.run_sql("set search_path = public, pg_catalog");
        old.run_sql("update super set co_name = 'D''SOUZA MEDICALS'");
        gen::Sizes s;
        s.products = 120;
        s.manufacturers = 6;
        s.suppliers = 4;
        s.customers = 6;
        s.bills = 30;
        s.lines_per_bill = 5;
        s.credit_bills_per_customer = 5;
        s.sale_bills = 60;
        s.returns_per_thousand_bills = 100;
        s.seed = 11;
        s.purchases_until = QDate::currentDate();
        gen::generate_year(old, s);
    }

    // The program's start on the server's workstation.
    Securing how;
    how.make_verifier = [](const QString& clear) { return make_verifier(clear); };
    secure_data_file(harness_server(), name, how);

    Db owner = Db::open(harness_server().owner(name));
    owner.run_sql("set search_path = public, pg_catalog");
    EXPECT_EQ(owner.scalar("select step from tarvo_schema").toInt(), latest_structure_step());
    EXPECT_EQ(owner.scalar("select code_digest from tarvo_schema").toString(), code_fingerprint());
    {
        TestDataFile fresh;
        EXPECT_EQ(structure_of(owner), structure_of(fresh.db()));
        EXPECT_EQ(code_of(owner), code_of(fresh.db()));
    }
    std::vector<check::Problem> problems = check::check_data_file(owner);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();

    // Its users log on as the start form logs them on.
    {
        Db su = Db::open(server_params(name));
        TestUsers users(su, "prev");
        users.add(1, "boss", "boss pw");
        users.add(2, "clerk", "clerk pw");
    }
    ProgramFolder folder;
    ScriptedMsgBox msg;
    SharedState state;
    state.msg = &msg;
    folder.point(state, name);
    const GoResult go = log_on(state, harness_access(), name, "prev_clerk", "clerk pw");
    ASSERT_EQ(go.outcome, GoOutcome::ok) << go.detail.toStdString();
    const QDate today = QDate::currentDate();

    // A cash bill of two units of a product in stock.
    {
        const auto in_stock = state.conn.rows(
            "select m.mcode, m.mname, m.packing from medicines m join inventory i on i.mcode = m.mcode "
            "where i.a_sqty >= 2 and i.exp_dt > ? order by m.mcode limit 1",
            {today});
        ASSERT_EQ(in_stock.size(), 1u);
        billing::SaveParty party;
        for (QString* box : {&party.adr1, &party.adr2, &party.phone, &party.city, &party.doc_adr}) *box = "-";
        ASSERT_TRUE(sell_on_a_cash_bill(state.conn, billing::bill_limits(state), in_stock.front(), 2, 2, party).ok);
    }

    // A receipt against a credit bill still open.
    {
        const auto open = state.conn.rows(
            "select o.vno, o.bill_no, o.party_act from outstandings o where o.v_type = 'SR' and o.adj_no = 0 "
            "and o.dr_amt >= 1 order by o.vno limit 1");
        ASSERT_EQ(open.size(), 1u);
        vouchers::VoucherLine l;
        l.vdate = today;
        l.account = open[0].value("party_act").toLongLong();
        l.cash = 1;
        l.account_credited = true;
        l.category = vouchers::Category::against_ref;
        l.bill_vno = open[0].value("vno").toLongLong();
        l.bill_text = open[0].value("bill_no").toString();
        l.amount = Money::whole(1);
        const vouchers::AddOutcome added = vouchers::add_voucher_line(state.conn, vouchers::receipt_member(), 0, 1, l);
        EXPECT_EQ(added.result, vouchers::AddResult::added) << added.prompt.toStdString();
    }

    // The day's cash-sales and customer-return vouchers.
    const credit_sales::VoucherRun run = credit_sales::create_day_vouchers(state.conn, today, today, false);
    EXPECT_TRUE(run.ok) << run.message.toStdString();

    problems = check::check_data_file(owner);
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    state.conn.close();
}
