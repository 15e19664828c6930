// Product-wise sales of a period read the period's whole months from each
// product's kept months of sales and the days at its edges from the lines.
// Over a small generated year and the bills the program itself saves,
// modifies and deletes lines of (two products of one name at 1,00,000 and
// 12 crore, on the year's first and last days and mid-month), every page
// is the one the same template prints from the lines added up one by one.
#include "small_year.h"
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/billing_fixture.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "credit_sales/credit_bill.h"
#include "datagen/generator.h"
#include "report/layout.h"
#include "report/query.h"
#include "stock_reports/stock_plans.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

using namespace tarvo::billing;
using namespace tarvo::report;

constexpr int clerk = 2;
constexpr long syrup = 900001;     // 1,00,000 a unit
constexpr long syrup_15 = 900002;  // the other of the name, 12 crore a unit

class ProductMonthSales : public tarvo::test::DataFileTest {
protected:
    ProductMonthSales()
    {
        gen::Sizes s = tarvo::test::small_generated_year(400, 11);
        const gen::Summary sum = gen::generate_year(db(), s);
        first_ = sum.dt1;
        last_ = sum.dt2;
        mid_ = QDate(first_.year(), first_.month(), 15).addMonths(4);

        billing::test::add_product(db(), {.mcode = syrup, .name = "D'SOUZA'S SYRUP", .packing = 10});
        billing::test::add_product(db(), {.mcode = syrup_15, .name = "D'SOUZA'S SYRUP", .packing = 15});
        billing::test::add_batch(db(), {.code = syrup,
                                        .mcode = syrup,
                                        .batch = "S1",
                                        .exp_dt = last_.addYears(2),
                                        .units = 500,
                                        .rate = "100000",
                                        .vdate = first_});
        billing::test::add_batch(db(), {.code = syrup_15,
                                        .mcode = syrup_15,
                                        .batch = "S2",
                                        .exp_dt = last_.addYears(2),
                                        .units = 500,
                                        .rate = "120000000",
                                        .vdate = first_});
        db().run_sql("insert into city (code, name) values (9004, 'KOCHI')");
        db().run_sql(
            "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
            "(90501, 'D''SOUZA MEDICALS', 'MG ROAD', '-', '98470', 9004)");
    }

    // ADD of `qty` units of a product into the slot on `day`, as the screen writes it.
    long add(const SaleBillMember& m, BillSlots& bill, int slot, long mcode, long qty, const QDate& day)
    {
        const ProductChoice c = choose_product(db(), m, mcode, day, false, day);
        EXPECT_FALSE(c.batches.empty());
        if (c.batches.empty())
            return 0;
        SaleEntry e;
        e.slot = slot;
        e.batch = c.batches.front();
        e.mcode = mcode;
        e.product = "D'SOUZA'S SYRUP>>" + c.packing;
        e.qty = qty;
        e.rate = e.batch->rate;
        e.packing = mcode == syrup ? 10 : 15;
        e.bill_date = day;
        e.bill_no = bill.mark(slot).bill_no;
        const SalePlan plan = plan_sale_line(m, e);
        const LineWrite w = write_sale_line(db(), m, e, plan, clerk);
        EXPECT_TRUE(w.ok);
        if (!w.ok)
            return 0;
        bill.append(sale_bill_line(e, plan, w.code));
        return w.code;
    }

    // SAVE of the slot for D'Souza Medicals on `day`; a saved slot is emptied.
    long save(const SaleBillMember& m, BillSlots& bill, int slot, const QDate& day)
    {
        const SaveRequest r = billing::test::slot_save_request(bill, slot, clerk, 90501, "D'SOUZA MEDICALS", day);
        const SaveOutcome o = save_bill(db(), m, r);
        EXPECT_TRUE(o.ok);
        if (!o.ok)
            return 0;
        for (long code : bill.codes(slot)) bill.remove(code);
        empty_saved_slot(bill, slot, day);
        return o.bill.bill_no;
    }

    // The saved bill opened again into `slot`: its own lines, as they stand.
    std::vector<long> reopen(const SaleBillMember& m, BillSlots& bill, long number, int slot)
    {
        const ClaimOutcome c = claim_saved_bill(db(), m, number, clerk, slot);
        EXPECT_EQ(c.kind, ClaimOutcome::claimed);
        take_claimed_bill(bill, slot, c.bill);
        return bill.codes(slot);
    }

    // The template laid out over the lines the plan selects: grouped by the
    // data file, or every line read and added up in the program.
    struct Laid {
        QString text;
        int records = 0;
        bool months = false;  // read the kept months
    };
    Laid lay(const StockPlan& p, bool grouped)
    {
        const Template t =
            load_template(tarvo::test::source_dir() + "/reports/" + template_relative_path(p.run));
        std::map<QString, NodePtr> formulas = t.formulas;
        for (const auto& [name, text] : p.run.formulas)
            formulas[name] = parse_formula(text.isEmpty() ? QString("''") : text);
        const BuiltQuery q =
            build_query(t, read_catalog(db(), t), formulas, parse_formula(p.run.selection), nullptr, grouped);
        LayoutInput in;
        in.tmpl = &t;
        in.data = fetch(db(), q);
        in.formulas = formulas;
        const Document doc = lay_out(std::move(in));
        return {doc.plain_text(), doc.records, q.sql.contains("product_month_sums")};
    }

    QDate first_, last_, mid_;
};

TEST_F(ProductMonthSales, EveryPeriodsPagesAreTheLinesAddedUp)
{
    const SaleBillMember& cash = cashbill_member();
    const SaleBillMember& counter = counter_member();
    const SaleBillMember& credit = credit_sales::credit_bill_member();
    BillSlots bill;

    // The year's first day: a cash bill of both products of the name.
    add(cash, bill, 1, syrup, 1, first_);
    add(cash, bill, 1, syrup_15, 3, first_);
    const long first_bill = save(cash, bill, 1, first_);
    // Mid-month: a counter bill and a credit bill; a line being entered stays out.
    add(counter, bill, 2, syrup, 2, mid_);
    const long counter_bill = save(counter, bill, 2, mid_);
    add(credit, bill, 3, syrup_15, 1, mid_);
    add(credit, bill, 3, syrup, 4, mid_);
    save(credit, bill, 3, mid_);
    add(cash, bill, 4, syrup, 7, mid_);
    // The year's last day: a cash bill of both.
    add(cash, bill, 5, syrup, 5, last_);
    add(cash, bill, 5, syrup_15, 1, last_);
    const long last_bill = save(cash, bill, 5, last_);
    // The first day's bill modified: two units of the other added, its
    // first line deleted; the last day's bill loses a line.
    std::vector<long> own = reopen(cash, bill, first_bill, 6);
    ASSERT_EQ(own.size(), 2u);
    add(cash, bill, 6, syrup_15, 2, first_);
    EXPECT_TRUE(delete_sale_line(db(), cash, bill, 6, own.front(), clerk).done);
    bill.remove(own.front());
    save(cash, bill, 6, first_);
    own = reopen(cash, bill, last_bill, 7);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(delete_sale_line(db(), cash, bill, 7, own.back(), clerk).done);
    bill.remove(own.back());
    save(cash, bill, 7, last_);
    // The counter bill moved to the next month's first day: its line leaves
    // one month's row for the other's.
    const QDate next_month = QDate(mid_.year(), mid_.month(), 1).addMonths(1);
    ASSERT_EQ(reopen(counter, bill, counter_bill, 8).size(), 1u);
    bill.mark(8).date = fmt_short_date(next_month);
    save(counter, bill, 8, next_month);
    EXPECT_EQ(db().scalar("select count(*) from bills where counter_no = ? and inv_date = ?",
                          {qlonglong(counter_bill), next_month})
                  .toInt(),
              1);

    const QDate month(mid_.year(), mid_.month(), 1);
    struct Period {
        const char* what;
        QDate from, to;
        bool months;  // a whole month inside: read from the kept months
    };
    const Period periods[] = {
        {"the whole year", first_, last_, true},
        {"one month", month, month.addMonths(1).addDays(-1), true},
        {"mid-month to mid-month", mid_, mid_.addMonths(3).addDays(-1), true},
        {"one day", mid_, mid_, false},
        {"from the year's first day to mid-month", first_, mid_, true},
        {"from mid-month to the year's last day", mid_, last_, true},
        {"the last day", last_, last_, false},
        {"the next month's first day", next_month, next_month, false},
        {"the next month", next_month, next_month.addMonths(1).addDays(-1), true},
    };
    for (const Period& period : periods) {
        for (int type = 0; type < 4; ++type) {
            ProductSalesCriteria c;
            c.sale_type = sale_type_of(type);
            c.doctor = {true, true, " ALL", -1};
            c.customer = {true, true, " ALL", -1};
            c.from_text = fmt_short_date(period.from);
            c.to_text = fmt_short_date(period.to);
            const StockPlan p = plan_product_sales(c);
            ASSERT_FALSE(p.refusal);
            const Laid read = lay(p, true);
            const Laid lines = lay(p, false);
            const std::string trace = std::string(period.what) + ", " + sale_type_texts()[type].toStdString();
            EXPECT_EQ(read.months, period.months) << trace;
            EXPECT_EQ(read.text, lines.text) << trace;
            EXPECT_EQ(read.records, lines.records) << trace;
            if (c.sale_type == SaleType::all) {
                EXPECT_GT(lines.records, 0) << trace;
            }
        }
    }

    // The figures of the two of one name over the year, as the lines have them.
    ProductSalesCriteria c;
    c.sale_type = SaleType::all;
    c.doctor = {true, true, " ALL", -1};
    c.customer = {true, true, " ALL", -1};
    c.from_text = fmt_short_date(first_);
    c.to_text = fmt_short_date(last_);
    const QStringList text = lay(plan_product_sales(c), true).text.split('\n');
    EXPECT_EQ(text.count("D'SOUZA'S SYRUP"), 2) << text.join('\n').toStdString();
    // 2 + 4 + 5 units of 1,00,000; 3 + 2 + 1 of 12 crore.
    for (long mcode : {syrup, syrup_15}) {
        const QString value = db().scalar(
                                      "select to_char(sum(row_amt - round(vat4_amt + vat12_amt, 2)), "
                                      "'FM9999999999990.00') from bills where mcode = ? and cash_no + "
                                      "credit_no + counter_no > 0",
                                      {qlonglong(mcode)})
                                  .toString();
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << "\n" << text.join('\n').toStdString();
    }
    EXPECT_TRUE(text.contains("11")) << text.join('\n').toStdString();
    EXPECT_TRUE(text.contains("6")) << text.join('\n').toStdString();
}

// A selection the kept months cannot answer reads the lines: a doctor or a
// customer chosen, a product named.
TEST_F(ProductMonthSales, ADoctorOrCustomerReadsTheLines)
{
    ProductSalesCriteria c;
    c.sale_type = SaleType::all;
    c.doctor = {true, true, " ALL", -1};
    c.customer = {true, true, " ALL", -1};
    c.from_text = fmt_short_date(first_);
    c.to_text = fmt_short_date(last_);
    EXPECT_TRUE(lay(plan_product_sales(c), true).months);
    ProductSalesCriteria doctor = c;
    doctor.doctor = {true, false, "DR. O'NEIL", 0};
    ProductSalesCriteria customer = c;
    customer.customer = {true, false, "D'SOUZA MEDICALS", 90501};
    for (const ProductSalesCriteria& x : {doctor, customer}) {
        const StockPlan p = plan_product_sales(x);
        const Laid read = lay(p, true);
        EXPECT_FALSE(read.months) << p.run.selection.toStdString();
        EXPECT_EQ(read.text, lay(p, false).text) << p.run.selection.toStdString();
    }
}

}  // namespace
}  // namespace tarvo::stock_reports
