#include "agewise.h"

#include "core/db.h"
#include "core/saved_lines.h"
#include "core/text_order.h"

namespace tarvo::stock_reports {

int AgeRow::band_column() const
{
    if (days < 0)
        return 7;
    return days > 89 ? 6 : days > 59 ? 5 : 4;
}

QStringList AgeRow::cells() const
{
    QStringList c{"", mname, QString::number(packing), "", "", "", "", "", QString::number(mcode), man_name,
                  QString::number(man_code)};
    c[band_column()] = days < 0 ? QString("N.S") : QString::number(days);
    return c;
}

QStringList agewise_headings()
{
    return {"", "Product", "Packing", "Qty", "30 - 59", "60 - 89", "> 90 Days", "N.S", "mcode", "Man", "mancode"};
}

std::vector<AgeRow> agewise_list(Db& db, const QDate& today)
{
    // A product is in the list when a stock-in row of it came on a supplier
    // bill dated before the 30 days: its rows are asked for, not gathered
    // (taking the greatest name of each product's every stock-in row cost
    // more than the rest of the statement). The products billed after the
    // cut are left out first, and only those kept have their last bill
    // looked up; both are answered from the index of the saved lines by
    // product and day (bills_saved_product_day) without a page of the bills,
    // which on a large year are more pages than the server keeps in memory.
    std::vector<AgeRow> out;
    const QDate cut = today.addDays(-30);
    const auto rows = db.rows(
        "select m.mcode, m.mname, m.packing as pack, f.man_code as manc, f.man_name as mann, "
        "(select max(b.inv_date) from bills b where b.mcode = m.mcode and " +
            saved_bill_line("b") +
            ") as last_bill "
            "from medicines m join manufactures f on f.man_code = m.man "
            "where exists (select 1 from inventory i where i.mcode = m.mcode and i.pur_bill_dt < ?) "
            "and not exists (select 1 from bills b where b.mcode = m.mcode and b.inv_date > ? and " +
            saved_bill_line("b") +
            ") "
            "order by " +
            text_order_sql("m.mname") + ", m.mcode",
        {cut, cut});
    for (const QVariantMap& r : rows) {
        AgeRow a;
        a.mcode = r.value("mcode").toLongLong();
        a.mname = r.value("mname").toString();
        a.packing = r.value("pack").toLongLong();
        a.man_code = r.value("manc").toLongLong();
        a.man_name = r.value("mann").toString();
        const QVariant last = r.value("last_bill");
        if (!last.isNull())
            a.days = int(last.toDate().daysTo(today));
        out.push_back(a);
    }
    return out;
}

std::vector<std::pair<long, long long>> product_stocks(Db& db, const std::vector<long>& mcodes)
{
    QStringList codes;
    for (long m : mcodes) codes << QString::number(m);
    std::vector<std::pair<long, long long>> out;
    for (const QVariantMap& r : db.rows("select mcode, coalesce(sum(a_sqty), 0) as a_sqty from inventory where "
                                        "mcode = any (string_to_array(?, ',')::integer[]) group by mcode",
                                        {codes.join(',')}))
        out.emplace_back(long(r.value("mcode").toLongLong()), r.value("a_sqty").toLongLong());
    return out;
}

QString list_csv(const QStringList& headings, const std::vector<QStringList>& rows)
{
    const auto line = [](const QStringList& cells) {
        QStringList out;
        for (QString c : cells) {
            if (c.contains(',') || c.contains('"') || c.contains('\n')) {
                c.replace("\"", "\"\"");
                c = "\"" + c + "\"";
            }
            out << c;
        }
        return out.join(',') + "\r\n";
    };
    QString text = line(headings);
    for (const QStringList& r : rows) text += line(r);
    return text;
}

}  // namespace tarvo::stock_reports
