/*
 * Builds the opening `with recursive` part of a query that turns bill and credit note lines into
 * daily postings; the caller's own select must follow it and read `day_postings`. Lines are summed
 * per document, then per day, kind, party and VAT class, and each class is split into a net and a
 * VAT row. Each line goes in twice, under `accounted_only` false and true, so a reader picks one
 * of the two or counts everything double. `which` goes into the SQL as it stands, as a condition
 * on the columns of `day_line`.
 */
#include "day_postings.h"

#include "vat_classes.h"

namespace tarvo {

// While no document's VAT is below 0, the sum of each document's VAT
// rounded is what rounding after each addition gives, and a day is summed
// at once; a party and class of a day with a document below 0 (a line of
// fewer than no units brought in from an older file) is run through
// document by document (`day_running`), as its halves may fall the other
// way.
QString day_postings_with(const QString& which)
{
    // Bill lines not `counted` still widen `lo` and `hi`, and the last left join keeps a day
    // without postings as one row of nulls. One document below 0 marks its whole group `uneven`:
    // VAT of 1.00 then -0.005 runs to round(0.995) = 1.00, where rounding each gives 0.99. A class
    // of gross 112 with VAT 12 makes rows of 100 and 12, from party to account for sales and
    // swapped for returns. Both rows fall away when the net is not above 0. A return without a
    // customer found goes to party 1, as bills do.
    return QString(R"sql(with recursive day_line as (
    select * from (
        select b.inv_date as day, %2 as kind, v.accounted_only, b.cash_no as no, 1::bigint as party,
               (not v.accounted_only or exists (select 1 from public.inventory i
                                                 where i.code = b.invt_ref and i.un_act = 0)) as counted,
               b.tax_rate, b.row_amt, b.vat4_amt, b.vat12_amt
          from public.bills b cross join (values (false), (true)) as v(accounted_only)
         where b.cash_no > 0
        union all
        select i.vdate, %3, v.accounted_only, i.cr_note_no,
               coalesce(nullif(%7, 0), 1),
               true, i.tax_rate, i.row_amt, i.vat4_amt, i.vat12_amt
          from public.inventory i cross join (values (false), (true)) as v(accounted_only)
          left join lateral (select b.cuscode from public.bills b
                              where b.vno = i.bills_code - 1 and b.vno > 0 and b.credit_no > 0
                              order by b.code limit 1) c on true
         where i.cr_note_no > 0) x
     where (%1)),
day_vouchers as (
    select accounted_only, day, kind, min(no) as lo, max(no) as hi from day_line group by 1, 2, 3),
day_doc as (
    select accounted_only, day, kind, party, no, c, coalesce(sum(row_amt), 0) as gross,
           coalesce(sum(case c when 1 then vat4_amt when 2 then vat12_amt end), 0) as vat
      from (select l.*, %4 as c from day_line l where l.counted) k
     where c is not null group by 1, 2, 3, 4, 5, 6),
day_doc_seq as (
    select d.*, row_number() over w as k, bool_or(d.vat < 0) over w_all as uneven
      from day_doc d
    window w_all as (partition by accounted_only, day, kind, party, c),
           w as (w_all order by no)),
day_running as (
    select accounted_only, day, kind, party, c, k, round(vat, 2) as vat
      from day_doc_seq where uneven and k = 1
    union all
    select s.accounted_only, s.day, s.kind, s.party, s.c, s.k, round(r.vat + s.vat, 2)
      from day_running r join day_doc_seq s
        on s.uneven and s.accounted_only = r.accounted_only and s.day = r.day and s.kind = r.kind
       and s.party = r.party and s.c = r.c and s.k = r.k + 1),
day_class as (
    select s.accounted_only, s.day, s.kind, s.party, s.c, round(sum(s.gross), 2) as gross,
           case when bool_or(s.uneven)
                then (select r.vat from day_running r
                       where r.accounted_only = s.accounted_only and r.day = s.day and r.kind = s.kind
                         and r.party = s.party and r.c = s.c order by r.k desc limit 1)
                else sum(round(s.vat, 2)) end as vat
      from day_doc_seq s group by 1, 2, 3, 4, 5),
day_row as (
    select k.accounted_only, k.day, k.kind, k.party, k.c, x.n,
           case when k.kind = %2 then k.party else x.account end as recact,
           case when k.kind = %2 then x.account else k.party end as payact, x.amount
      from day_class k
     cross join lateral (values (1, %5, k.gross - k.vat), (2, %6, k.vat)) as x(n, account, amount)
     where x.account > 0 and k.gross - k.vat > 0),
day_postings as (
    select v.accounted_only, v.day, v.kind, v.lo, v.hi, r.party, r.c, r.n, r.recact, r.payact, r.amount
      from day_vouchers v
      left join day_row r on r.accounted_only = v.accounted_only and r.day = v.day and r.kind = v.kind)
)sql")
        .arg(which, QString::number(day_sales_kind), QString::number(day_returns_kind),
             vat_class_sql("l.tax_rate"), sale_account_sql("k.c"), output_vat_account_sql("k.c"),
             customer_code_sql("c.cuscode"));
}

}  // namespace tarvo
