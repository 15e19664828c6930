/*
 * Builds the SQL that spreads each document's rounded VAT of a class over its lines, to the last
 * paisa.
 */
#include "vat_shares.h"

#include "vat_classes.h"

namespace tarvo {

QString vat_shares_of(const QString& lines)
{
    // Three lines of 1.004 sum to 3.01 but round to 1.00 each: `rest` is 0.01, and the line ranked
    // first carries 1.01.
    return QString(R"sql(select s.code, round(s.vat, 2) + case when s.k = 1 then s.rest else 0 end as share from (
    select l.code, l.vat, round(sum(l.vat) over d, 2) - sum(round(l.vat, 2)) over d as rest,
           row_number() over (d order by abs(l.vat) desc, l.code desc) as k
      from ()sql") +
           lines + QString(R"sql() l
    window d as (partition by l.doc, l.c)) s)sql");
}

QString line_vat_shares(const QString& lines, const QString& document)
{
    // Lines of no class have a null `c` and are shared out as one group.
    return vat_shares_of(QString("select b.code, row(%2) as doc, %3 as c, "
                                 "coalesce(b.vat4_amt, 0) + coalesce(b.vat12_amt, 0) as vat "
                                 "from public.bills b where %1")
                             .arg(lines, document, vat_class_sql("b.tax_rate")));
}

}  // namespace tarvo
