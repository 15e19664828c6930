// What the credit-bill tests share: the billing tests' masters and drafts,
// a regular customer in a city, and user 5 with a scratch folder and a
// financial year around today.
#pragma once

#include "billing/bill_save.h"
#include "billing/billing_fixture.h"
#include "billing/modify_fixture.h"
#include "billing/figures.h"
#include "billing/line_revision.h"
#include "billing/sale_bill_data.h"
#include "credit_sales/credit_bill.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace tarvo::credit_sales::test {

using namespace tarvo::billing::test;
using billing::as_long;

class CreditBillTest : public tarvo::test::DataFileTest {
protected:
    CreditBillTest()
    {
        state.cur_user_id = 5;
        state.user_name = "COUNTER2";
        state.user_temp_dir = scratch.path();
        state.fin_yr_start = QDate::currentDate().addYears(-1);
        state.fin_yr_end = QDate::currentDate().addYears(1);
        state.user_discount = 5;
        db().run_sql("insert into city (code, name) values (4, 'KOCHI')");
        db().run_sql(
            "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
            "(501, 'ABRAHAM JOSE', 'MG ROAD', 'NEAR PARK', '98470', 4)");
        add_group_products(db());
    }

    const billing::SaleBillMember& credit() { return credit_bill_member(); }
    long number(const QString& sql, const QVariantList& params = {})
    {
        return as_long(db().scalar(sql, params));
    }

    // A credit line of product 7 in a slot, as ADD leaves it; `d` gives the
    // rest (user 5 unless it says otherwise).
    long credit_line(int slot, int qty, const char* rate, const char* disc, const char* vat,
                     billing::test::Draft d = {})
    {
        d.op = 3;
        d.slot = slot;
        if (d.mcode == 0)
            d.mcode = 7;
        d.qty = qty;
        d.rate = rate;
        d.disc = disc;
        d.tax_rate = vat;
        return write_draft(db(), d);
    }

    // SAVE of the slot for ABRAHAM JOSE (account 501) on 15 June 2025.
    static billing::SaveRequest credit_request(int slot, std::vector<long> lines,
                                               std::vector<long> returns = {}, int user = 5)
    {
        billing::SaveRequest r;
        r.slot = slot;
        r.line_codes = std::move(lines);
        r.return_codes = std::move(returns);
        r.user_id = user;
        billing::SaveParty p;
        p.customer_chosen = true;
        p.cuscode = 501;
        p.customer_text = "ABRAHAM JOSE ";
        r.stamp = billing::stamp_values(p, QDate(2025, 6, 15));
        return r;
    }

    // A line of user 5's modification given `qty` units by the item grid's
    // revision: its amounts worked out again and written as the grid writes
    // them.
    void set_units(long code, int qty)
    {
        billing::BillSlots shown;
        billing::take_drafts(shown, billing::load_drafts(db(), credit(), 5));
        const billing::BillLine* line = shown.line(code);
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(billing::write_line_amounts(db(), credit(), shown,
                                                billing::repriced(*line, qty, line->disc), 5,
                                                retry_limit_bill_edit)
                        .ok);
    }

    // The contents of a file of the user's scratch folder.
    QString slot_file(const QString& name)
    {
        QFile f(scratch.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Every day-book row refused from now on, as a closed book would be.
    void refuse_day_book()
    {
        db().run_sql(
            "create function refuse_day_book() returns trigger language plpgsql as "
            "$$ begin raise exception 'day book closed'; end $$");
        db().run_sql(
            "create trigger refuse_day_book before insert on daybok for each row execute function "
            "refuse_day_book()");
    }

    // The "SR" rows of a voucher in the order written: "501>2 27.00, …".
    QString day_book(long vno)
    {
        QStringList rows;
        for (const QVariantMap& r : db().rows(
                 "select recact, payact, amount from daybok where vno = ? and v_type = 'SR' order by code",
                 {qlonglong(vno)}))
            rows << QString("%1>%2 %3")
                        .arg(r["recact"].toString(), r["payact"].toString(),
                             Money::from_variant(r["amount"]).fmt2());
        return rows.join(", ");
    }

    QTemporaryDir scratch;
};

}  // namespace tarvo::credit_sales::test
