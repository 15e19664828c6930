// What the credit-bill tests share: the billing tests' masters and drafts,
// a regular customer in a city, and user 5 with a scratch folder and a
// financial year around today.
#pragma once

#include "billing/billing_fixture.h"
#include "billing/figures.h"
#include "credit_sales/credit_bill.h"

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

    QTemporaryDir scratch;
};

}  // namespace tarvo::credit_sales::test
