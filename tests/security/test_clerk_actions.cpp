// What a clerk does at a psql prompt against the books: his own tables
// shadow no guard, he carries no open bills, and he writes the firm's row
// only with its menu right and never its tax regime.
#include "security/attacks.h"

#include "core/datafile.h"
#include "masters/firm.h"
#include "startup/datafile_list.h"
#include "users/main_menu.h"
#include "users/permissions.h"
#include "users/users.h"

using namespace tarvo;
using namespace tarvo::test;

// What a clerk tries at a psql prompt against the books' guards, each
// committed: his temporary tables named as the data file's, first on his
// search path, shadow nothing a guard reads. Stock below zero, a sale line
// from a batch that is not there, an unbalanced journal and a settlement
// naming no open row are all refused; a sale he makes meanwhile moves the
// stock.
TEST_F(Attacks, AClerksOwnTablesShadowNoGuard)
{
    const ServerAccess& a = server->access;
    {
        Db o = as_owner(a, "shop");
        o.run_sql("insert into public.medicines (mcode, mname, packing) values (41, 'PARACETAMOL 500', 10)");
        o.run_sql(
            "insert into public.inventory (code, mcode, op, p_sqty, packing) values (4101, 41, 1, 10, 10)");
    }
    struct Shadow {
        const char* guard;
        const char* shadow;  // the clerk's temporary table
        const char* plant;   // a row of it
        const char* write;   // what the guard must refuse
        const char* sqlstate;
    } shadows[] = {
        {"stock", "inventory", "insert into pg_temp.inventory (code, mcode, a_sqty) values (4101, 41, 1000)",
         "insert into public.bills (code, mcode, invt_ref, sqty, op, inv_date) "
         "values (910001, 41, 4101, 50, 1, current_date)",
         "23514"},
        {"missing batch", "inventory",
         "insert into pg_temp.inventory (code, mcode, a_sqty) values (987654321, 41, 1000)",
         "insert into public.bills (code, mcode, invt_ref, sqty, op, inv_date) "
         "values (910002, 41, 987654321, 50, 1, current_date)",
         "23514"},
        {"balanced voucher", "daybok", "select 1",
         "insert into public.daybok (vno, v_type, recact, payact, amount) values (97777, 'JV', 1, 0, 7777)",
         "TV006"},
        {"settlement", "outstandings",
         "insert into pg_temp.outstandings (code, vno, adj_no, party_act, ori_cr_amt, cr_amt) "
         "values (1, 95555, 0, 5, 1000, 1000)",
         "insert into public.outstandings (vno, adj_no, party_act, cr_amt) values (95556, 95555, 5, 100)",
         "TV002"},
    };
    for (const Shadow& s : shadows) {
        // The checks at commit read the shadow made after the write; the
        // triggers of the write itself, the shadow made before it.
        const bool at_commit = QString(s.sqlstate).startsWith("TV");
        Db clerk = connect(Who::clerk);
        clerk.begin();
        try {
            if (at_commit)
                clerk.run_sql(s.write);
            clerk.run_sql(QString("create temp table ") + s.shadow + " (like public." + s.shadow + ")");
            clerk.run_sql("set local search_path = pg_temp, public");
            clerk.run_sql(s.plant);
            if (!at_commit)
                clerk.run_sql(s.write);
            clerk.commit();
            ADD_FAILURE() << "committed past the " << s.guard << " guard";
        } catch (const DbError& e) {
            clerk.rollback();
            EXPECT_EQ(e.sqlstate(), s.sqlstate) << s.guard << ": " << e.message().toStdString();
        }
    }
    {
        // A sale of one unit moves the stock.
        Db clerk = connect(Who::clerk);
        clerk.run_sql(
            "insert into public.bills (code, mcode, invt_ref, sqty, op, inv_date) "
            "values (910003, 41, 4101, 1, 1, current_date)");
        EXPECT_EQ(clerk.scalar("select a_sqty from public.inventory where code = 4101").toInt(), 9);
        clerk.run_sql("delete from public.bills where code = 910003");
    }
    expect_server_intact();
}

// The carry of the previous year's open bills writes past the triggers: a
// clerk (or the super user's own log-on) who calls it with bills of his own
// making is refused; the owner's log-on, which the roll-over's carry uses,
// is refused bills on a number a voucher holds or the counter never gave,
// on no account of the file, of negative or no amounts, and a second carry.
TEST_F(Attacks, NobodyButTheOwnerCarriesOpenBillsAndTheOwnerOnlyRealOnes)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "carryshop", shop_info("CARRY SHOP"));
    Db admin = Db::open(a.as_user("carryshop", "user1@carryshop", "boss pw"));
    const QString attack =
        "select public.tarvo_carry_open_bills('[{\"vno\":3342,\"old_vno\":1,\"bill_dt\":\"2026-03-31\","
        "\"dr_amt\":1000000,\"party_act\":127,\"v_type\":\"SR\",\"ori_dr_amt\":-5,\"bill_no\":\"X1\"}]')";
    EXPECT_THROW(admin.scalar(attack), DbError);
    EXPECT_EQ(admin.scalar("select count(*) from outstandings").toInt(), 0);

    Db o = as_owner(a, "carryshop");
    const int account = o.scalar("select min(code) from ledger_acts where code > 0").toInt();
    auto carry = [&](const QString& rows_with_vno) {
        // The number the roll-over's carry takes from the counter.
        o.begin();
        const int vno = o.scalar("update sequences set vno = vno + 1 returning vno - 1").toInt();
        QString rows = rows_with_vno;
        rows.replace("$VNO", QString::number(vno)).replace("$ACT", QString::number(account));
        try {
            o.scalar("select public.tarvo_carry_open_bills(?::json)", {rows});
            o.commit();
            return true;
        } catch (const DbError&) {
            o.rollback();
            return false;
        }
    };
    const struct {
        const char* what;
        const char* rows;
    } refused[] = {
        {"a number the counter never gave",
         "[{\"vno\":99999,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":$ACT}]"},
        {"a negative amount",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":-5,"
         "\"party_act\":$ACT}]"},
        {"nothing open",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":0,\"cr_amt\":0,\"party_act\":$ACT}]"},
        {"no account of the file",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":987654}]"},
        {"one number twice",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":$ACT},{\"vno\":$VNO,\"old_vno\":2,\"bill_dt\":\"2026-03-30\",\"cr_amt\":7,"
         "\"ori_cr_amt\":7,\"party_act\":$ACT}]"},
        {"dated in this year",
         "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-04-01\",\"dr_amt\":100,\"ori_dr_amt\":100,"
         "\"party_act\":$ACT}]"},
    };
    for (const auto& r : refused) EXPECT_FALSE(carry(r.rows)) << r.what;
    EXPECT_EQ(o.scalar("select count(*) from outstandings").toInt(), 0);
    const char* real =
        "[{\"vno\":$VNO,\"old_vno\":1,\"bill_dt\":\"2026-03-31\",\"dr_amt\":1000000,\"ori_dr_amt\":1000000,"
        "\"party_act\":$ACT,\"v_type\":\"SR\",\"bill_no\":\"D'SOUZA 1\"}]";
    EXPECT_TRUE(carry(real));
    EXPECT_FALSE(carry(real)) << "carried twice";
    EXPECT_EQ(o.scalar("select count(*) from outstandings").toInt(), 1);
    expect_server_intact();
}

// The firm's particulars are written through the data file's owner, for a
// user allowed the firm screen's menu, and the tax regime by the program's
// own change of rules alone, the super user's: a clerk without the right
// writes neither the firm's tax numbers nor the regime (which, set to a
// number no list shows, would hide the data file from every list).
TEST_F(Attacks, TheFirmsRowChangesOnlyWithTheMenuRightAndTheRegimeByTheProgram)
{
    const ServerAccess& a = server->access;
    create_data_file(a.data_file_server(), "firmshop", shop_info("FIRM SHOP"));
    Db admin = Db::open(a.as_user("firmshop", "user1@firmshop", "boss pw"));
    ASSERT_TRUE(users::add_user(admin, "clerk", "clerk pw").ok);
    sync_protect_rows(admin, 2);
    Db clerk = Db::open(a.as_user("firmshop", "user2@firmshop", "clerk pw"));
    masters::FirmParticulars mole = *masters::read_firm(clerk);
    mole["co_name"] = "MOLE'S MEDICALS";
    mole["kst"] = "29000000001";
    for (const char* statement : {"update public.super set package1 = 7", "update public.super set kst = 'X'",
                                  "select public.tarvo_take_new_tax_rules()"})
        EXPECT_THROW(clerk.run_sql(statement), DbError) << statement;
    EXPECT_EQ(masters::save_firm(clerk, mole).kind, masters::FirmSave::failed);
    Db o = as_owner(a, "firmshop");
    EXPECT_EQ(o.scalar("select co_name || '/' || package1 from public.super").toString(), "FIRM SHOP/2");

    // Allowed "Self Information", he saves the particulars; the regime stays.
    const long long self = admin.scalar("select min(code) from protect where user_id = 2 and mnu_name = 'mnu_self'")
                               .toLongLong();
    ASSERT_EQ(users::set_permission(admin, 2, self, users::permit_allow), users::permit_allow);
    EXPECT_EQ(masters::save_firm(clerk, mole).kind, masters::FirmSave::saved);
    EXPECT_EQ(o.scalar("select co_name || '/' || kst || '/' || package1 from public.super").toString(),
              "MOLE'S MEDICALS/29000000001/2");
    EXPECT_THROW(clerk.run_sql("update public.super set package1 = 7"), DbError);
    // The super user takes the new tax rules through the program.
    admin.scalar("select public.tarvo_take_new_tax_rules()");
    EXPECT_EQ(o.scalar("select package1 from public.super").toInt(), 222);
    Db lister = connect(Who::lister);
    EXPECT_EQ(read_data_file_listing(lister, "firmshop")->co_name, "MOLE'S MEDICALS");
    expect_server_intact();
}
