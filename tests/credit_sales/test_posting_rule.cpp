// One rule of what a saved bill posts, read by SAVE, the generator and the
// checker alike, and one of what a day's cash bills and returns post, read
// by Create Vouchers, the generator and the checker: credit and cash bills
// of every edge the rules meet (a line of 0.26 at 5 %, a rate of no class, a
// line cut to no units, returns on cash and credit bills, a day the tax
// regime changes, lines brought in by the transfer from an older data file)
// saved through SAVE, the day's vouchers made, and the whole checker finds
// nothing.
#include "billing/bill_save.h"
#include "billing/line_entry.h"
#include "billing/line_revision.h"
#include "billing/modify_fixture.h"
#include "billing/sale_bill_data.h"
#include "credit_sales/credit_bill.h"
#include "credit_sales/daily_vouchers.h"
#include "data_check/data_file_check.h"
#include "maintenance/old_data_transfer.h"
#include "maintenance/old_file_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::credit_sales {
namespace {

using namespace tarvo::test;
using billing::SaleBillMember;

constexpr int clerk = 5;
constexpr long customer = 130;  // RAMESH, the older file's account 70
const QDate year_end_day(2012, 3, 10);

// An older data file of a shop's last year: one product in four batches of
// opening stock, at 13.5, 5, 7 (a rate of no class) and 0 %, and a credit
// bill of one unit at 0.4537 and 13.5 % (VAT 0.0613 as the program prices
// it, 0.0612 if the product were rounded once) that the older file never
// posted; `more_bills` are further lines of its bills.
void last_year_file(CannedReader& old, const QStringList& more_bills = {})
{
    old.set("category", "code,name");
    old.set("ledger_Acts",
            "CODE,name,Type,kst,cst,opbal,op_dt,addr1,addr2,CITY,state,pin,ph,licence1,licence2,contact",
            {"70,\"RAMESH\",24,,,0,,\"M.G. Road\",,\"KOCHI\",,,,,,"});
    old.set("MANUFACTURERS",
            "man_code,man_name,shortname,man_addr1,man_addr2,man_state,man_pin,man_phone,man_contact,man_"
            "lis1,man_lis2",
            {"1,\"DR. REDDY'S\",\"DRL\",,,,,,,,"});
    old.set("MEDICINES", "mcode,mname,packing,manufacturer,discontinue,stock_level,order_level,category",
            {"1,\"PAN 40\",\"10's\",1,0,,,0"});
    const QString opening =
        "%1,1,1,0,1,0,\"2011-04-01 00:00:00\",,,,100,0,\"2013-01-01 00:00:00\",\"%2\",%3,"
        "0.2,%4,%5,%6,,,0";
    old.set("inventory",
            "counter,bar_code,op,prno,mcode,sup_code,vDate,pur_bill_no,pur_bill_dt,del_note_no,pur_sqty,"
            "pur_fqty,exp_Dt,batch,a_sqty,pur_rate,unit_rate,mrp,ch_vat,extra1,cr_name,row_amt",
            {opening.arg(1).arg("H1").arg(99).arg("0.4537", "0.55", "13.5"),
             opening.arg(2).arg("L1").arg(100).arg("0.26", "0.30", "5"),
             opening.arg(3).arg("N1").arg(100).arg("2", "2.50", "7"),
             opening.arg(4).arg("E1").arg(100).arg("7.5", "7.50", "0"),
             opening.arg(5).arg("L0").arg(100).arg("0.26", "0.30", "4"),
             opening.arg(6).arg("H0").arg(100).arg("0.4537", "0.55", "14")});
    old.set("doctors", "Doctors");
    old.set(
        "bills",
        "count,inv_no_Cash,inv_no_Counter,inv_no_credit,inv_no_debit,inv_date,Time,cuscode,ad1,ad2,medcode,"
        "batch,exp_Dt,sqty,rate,mrp,vat_tax,vno,sales_boy,invt_ref,doctor",
        QStringList{"1,0,0,1,0,\"2012-02-10 00:00:00\",,\"ramesh\",,,1,\"H1\",,1,0.4537,0.55,13.5,0,0,1,"} +
            more_bills);
    old.set("daybok", "vouctype,vno,Date,recact,payact,amount,bill_dt,billno,due_dt,narration");
}

struct Line {
    const char* batch;  // H1 13.5 %, L1 5 %, N1 7 %, E1 0 %; L0 4 %, H0 14 % (the rates of another regime)
    long qty;
    const char* rate;
    const char* disc = "0";
    bool cut_to_nothing = false;  // "-" on the item grid down to no units (the credit bill's floor)
};

struct Bill {
    const char* what;
    bool credit;
    std::vector<Line> lines;
    bool with_return = false;  // a return of one unit of L1 at 0.26 taken on the bill
};

class PostingRule : public OldFileTest {
protected:
    virtual QStringList more_bills() const { return {}; }

    void SetUp() override
    {
        last_year_file(old, more_bills());
        stage(transfer_needs());
        transfer_old_data_file(db());
    }

    billing::BatchRow batch(const QString& name)
    {
        const QVariantMap r = db().rows(
                                      "select code, batch, exp_dt, mrp_in, rate, tax_rate, p_rate, a_sqty "
                                      "from inventory where batch = ? and op = 1",
                                      {name})
                                  .front();
        billing::BatchRow b;
        b.code = r["code"].toLongLong();
        b.batch = r["batch"].toString();
        b.exp_dt = r["exp_dt"].toDate();
        b.mrp_in = Money::from_variant(r["mrp_in"]);
        b.rate = Money::from_variant(r["rate"]);
        b.tax_rate = Money::from_variant(r["tax_rate"]);
        b.p_rate = Money::from_variant(r["p_rate"]);
        b.a_sqty = r["a_sqty"].toLongLong();
        return b;
    }

    // The line as ADD writes it into slot 1.
    long add(const SaleBillMember& m, const Line& l)
    {
        billing::SaleEntry e;
        e.slot = 1;
        e.batch = batch(l.batch);
        e.mcode = 1;
        e.product = "PAN 40>>10";
        e.qty = l.qty;
        e.rate = Money::from_text(l.rate);
        e.disc = Money::from_text(l.disc);
        e.packing = 10;
        e.bill_date = year_end_day;
        const billing::LineWrite w =
            billing::write_sale_line(db(), m, e, billing::plan_sale_line(m, e), clerk);
        EXPECT_TRUE(w.ok) << l.batch;
        return w.code;
    }

    long take_return()
    {
        billing::ReturnEntry r;
        r.mcode = 1;
        r.product = "PAN 40>>10";
        r.qty = 1;
        r.batch = "L1";
        r.exp_text = "01/13";
        r.mrp = Money::from_text("0.30");
        r.unit_rate = r.rate = Money::from_text("0.26");
        r.tax_rate = Money::whole(5);
        r.packing = 10;
        r.bill_date = year_end_day;
        const billing::LineWrite w = billing::write_return_line(db(), r, clerk);
        EXPECT_TRUE(w.ok);
        return w.code;
    }

    // The older file's credit bill opened and saved again, as the shop
    // would carry it on: its SAVE posts it.
    bool carry_on_old_credit_bill()
    {
        const SaleBillMember& credit = credit_bill_member();
        const long old_vno = db().scalar("select vno from bills where credit_no = 1").toLongLong();
        billing::SaveRequest again = request(
            true, billing::test::open_for_modification(db(), credit, 1, clerk, 1), {}, QDate(2012, 2, 10));
        again.modified = true;
        again.bill_no = 1;
        again.vno = old_vno;
        return billing::save_bill(db(), credit, again).ok;
    }

    static billing::SaveRequest request(bool credit, std::vector<long> lines, std::vector<long> returns,
                                        const QDate& day)
    {
        billing::SaveRequest r;
        r.slot = 1;
        r.line_codes = std::move(lines);
        r.return_codes = std::move(returns);
        r.user_id = clerk;
        billing::SaveParty p;
        p.customer_chosen = credit;
        p.cuscode = credit ? customer : 0;
        p.customer_text = credit ? "RAMESH" : "ANNE D'SOUZA";
        r.stamp = billing::stamp_values(p, day);
        return r;
    }
};

TEST_F(PostingRule, EveryBillSavedPostsWhatTheCheckerExpects)
{
    ASSERT_TRUE(carry_on_old_credit_bill());
    const SaleBillMember& credit = credit_bill_member();

    const Bill bills[] = {
        {"a credit bill of 0.26 at 5 %, a rate of no class and a line cut to nothing",
         true,
         {{"L1", 1, "0.26"}, {"N1", 2, "2"}, {"E1", 1, "7.5", "0", true}, {"H1", 3, "0.4537", "10"}}},
        {"a credit bill of two lines of 0.26 at 5 %", true, {{"L1", 1, "0.26"}, {"L1", 1, "0.26"}}},
        {"a credit bill of a rate of no class alone", true, {{"N1", 1, "2"}}},
        {"a credit bill of a line of the older file's price", true, {{"H1", 1, "0.4537"}}},
        {"a cash bill of 0.26 at 5 % with a return", false, {{"L1", 1, "0.26"}, {"N1", 1, "2"}}, true},
        {"a cash bill at every class",
         false,
         {{"H1", 2, "0.4537"}, {"L1", 3, "0.26", "5"}, {"E1", 1, "7.5"}}},
        {"a cash bill of the day's other regime, 4 and 14 %, with a return",
         false,
         {{"L0", 3, "0.26"}, {"H0", 1, "0.4537", "2.5"}, {"L1", 1, "0.26"}},
         true},
        {"a credit bill with a return, which credits the customer", true, {{"H1", 2, "0.4537"}}, true},
    };
    for (const Bill& b : bills) {
        SCOPED_TRACE(b.what);
        const SaleBillMember& m = b.credit ? credit : billing::cashbill_member();
        std::vector<long> lines;
        for (const Line& l : b.lines) lines.push_back(add(m, l));
        billing::BillSlots shown;
        billing::take_drafts(shown, billing::load_drafts(db(), m, clerk));
        for (size_t i = 0; i < b.lines.size(); ++i)
            for (long q = b.lines[i].cut_to_nothing ? b.lines[i].qty : 0; q > 0; --q)
                ASSERT_TRUE(billing::step_quantity(db(), m, shown, lines[i], -1, clerk).done);
        const std::vector<long> returns =
            b.with_return ? std::vector<long>{take_return()} : std::vector<long>{};
        ASSERT_TRUE(billing::save_bill(db(), m, request(b.credit, lines, returns, year_end_day)).ok);
    }
    ASSERT_TRUE(create_day_vouchers(db(), year_end_day, year_end_day, false).ok);

    EXPECT_GT(
        db().scalar("select count(*) from daybok where v_type = 'SR' and c_act = ?", {qlonglong(customer)})
            .toInt(),
        0);
    EXPECT_GT(db().scalar("select count(*) from daybok where v_type = 'CN' and cn_act = 99 and payact = ?",
                          {qlonglong(customer)})
                  .toInt(),
              0);
    const std::vector<check::Problem> problems = check::check_data_file(db());
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
}

// Cash bills of the older file, one with a line of -1 unit and one of no
// units, which the older program let through: the day's VAT is rounded
// after each bill's addition, 0.05 then 0.05 - 0.015 = 0.035 rounded 0.04
// (not 0.05 - 0.02 of each bill rounded), and the checker expects what
// Create Vouchers writes.
class OlderCashBills : public PostingRule {
protected:
    QStringList more_bills() const override
    {
        const QString line = "%1,%2,0,0,0,\"2012-02-11 00:00:00\",,,,,1,\"%3\",,%4,%5,0.30,%6,0,0,%7,";
        return {line.arg(2).arg(1).arg("L1").arg(1).arg("1.00").arg(5).arg(2),
                line.arg(3).arg(2).arg("L1").arg(-1).arg("0.30").arg(5).arg(2),
                line.arg(4).arg(2).arg("E1").arg(0).arg("7.5").arg(0).arg(4)};
    }
};

TEST_F(OlderCashBills, DayVatRoundsAfterEachBillAndTheCheckerAgrees)
{
    ASSERT_TRUE(carry_on_old_credit_bill());
    const QDate day(2012, 2, 11);
    ASSERT_TRUE(create_day_vouchers(db(), day, day, false).ok);
    QStringList rows;
    for (const QVariantMap& r : db().rows(
             "select recact, payact, amount from daybok where v_type = 'SR' and vdate = ? order by code", {day}))
        rows << r.value("recact").toString() + " " + r.value("payact").toString() + " " +
                    Money::from_variant(r.value("amount")).fmt2();
    EXPECT_EQ(rows, (QStringList{"1 2 0.69", "1 12 0.04"}));
    const std::vector<check::Problem> problems = check::check_data_file(db());
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
}

}  // namespace
}  // namespace tarvo::credit_sales
