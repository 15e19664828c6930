/*
 * Builds the common SQL opening that sums credit bill lines per VAT class and turns the sums into
 * day-book rows.
 */
#include "credit_postings.h"

#include "vat_classes.h"

namespace tarvo {

QString credit_postings_with(const QString& lines)
{
    // The texts go in with one arg call, so a percent mark inside the condition is not taken for a
    // placeholder. A class with gross 112.00 and VAT 12.00 gives rows of 100.00 and 12.00; the
    // left join keeps a bill without rows.
    return QString(R"sql(with credit_line as (
    select b.vno, b.code, b.credit_no, b.cuscode, b.inv_date, %1 as c, b.row_amt, b.vat4_amt + b.vat12_amt as vat
      from public.bills b
     where b.op = 3 and b.credit_no <> 0 and (%2)),
credit_bill as (
    select distinct on (vno) vno, inv_date as vdate, credit_no as bill_no,
           coalesce(%5, 0) as customer
      from credit_line order by vno, code),
credit_class as (
    select vno, c, round(sum(row_amt), 2) as gross, round(sum(vat), 2) as vat
      from credit_line where c is not null group by vno, c),
credit_row as (
    select k.vno, k.c, x.n, x.payact, x.amount
      from credit_class k
     cross join lateral (values (1, %3, k.gross - k.vat), (2, %4, k.vat)) as x(n, payact, amount)
     where x.payact > 0 and x.amount > 0),
credit_postings as (
    select b.vno, b.vdate, b.customer, b.bill_no, r.c, r.n, r.payact, r.amount
      from credit_bill b left join credit_row r on r.vno = b.vno)
)sql")
        .arg(vat_class_sql("b.tax_rate"), lines, sale_account_sql("k.c"), output_vat_account_sql("k.c"),
             customer_code_sql("cuscode"));
}

}  // namespace tarvo
