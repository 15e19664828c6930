/*
 * Builds SQL text and a JSON parameter for writing customer return rows; nothing here runs a
 * statement. The insert and the update both check their column names, then take the same select,
 * which joins each source row to its computed amounts. The column list and the select's values are
 * matched by position alone, so the caller's columns come first and `worked_out` follows in its
 * own order. A single row can be supplied by pairing `json_row_source` with a parameter from
 * `row_json`.
 */
#include "return_rows.h"

#include "db.h"
#include "vat_classes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace tarvo::return_rows {

namespace {

// What the writer works out, in the order it writes them.
const QStringList worked_out = {"op",        "vat4_pur", "vat12_pur", "te_pur", "vat4_amt",
                                "vat12_amt", "row_amt",  "sale_act",  "tax_act"};

// Gives the number the SQL cases compare with `f.c`, so C++ and SQL pick classes from the same
// table; 0 when the table has no such class.
int number_of(VatClass c)
{
    for (const VatClassRow& r : vat_classes())
        if (r.vat_class == c)
            return r.number;
    return 0;
}

void check_columns(const QStringList& columns)
{
    // The names are joined into the statement unquoted, so each must be a plain identifier.
    // PostgreSQL folds unquoted names to lower case, hence "OP" is refused just as "op" is.
    for (const QString& c : columns)
        if (!is_safe_identifier(c) || worked_out.contains(c.toLower()))
            throw std::logic_error("a return row's writer is given the column " + c.toStdString());
}

// The worked-out values of the source row `r`, as the columns of `a`; a
// figure the source leaves null counts as the table's default, 0.
// `kept_sale` and `kept_tax` are the accounts a class without one leaves.
QString amounts_of_row(Amounts amounts, const QString& kept_sale, const QString& kept_tax)
{
    if (amounts == Amounts::as_brought_in)
        return "select 0 as vat4_pur, 0 as vat12_pur, 0 as te_pur, 0 as vat4_amt, 0 as vat12_amt, "
               "r.row_amt::numeric(15, 2) as row_amt, 0 as sale_act, 0 as tax_act";
    // Units -3 at rate 10 with 5 per cent off give `pur` 30 and `net` 28.5; at 12 per cent tax, if
    // that rate has a class, `vat` is 3.42 and `row_amt` 31.92. A null class matches no case and
    // yields 0.
    const auto in_class = [](VatClass c, const char* value) {
        return QString("case f.c when %1 then f.%2 else 0 end").arg(number_of(c)).arg(value);
    };
    // Each product to four places as it is formed, as Money::percent does.
    return QString(
               "select %1 as vat4_pur, %2 as vat12_pur, %3 as te_pur, %4 as vat4_amt, %5 as vat12_amt, "
               "case when f.c is null then 0 else round(f.net + f.vat, 2) end as row_amt, "
               "%6 as sale_act, %7 as tax_act "
               "from (select g.c, g.a, g.pur, g.net, case when g.c is null then 0 "
               "             else round(round(g.net * g.p_tax, 4) * 0.01, 4) end as vat "
               "        from (select %8 as c, %9 as a, h.pur, h.p_tax, "
               "                     h.pur - round(round(h.pur * h.disc, 4) * 0.01, 4) as net "
               "                from (select abs(coalesce(r.p_sqty::integer, 0)) "
               "                               * coalesce(r.p_rate::numeric(15, 4), 0) as pur, "
               "                             coalesce(r.disc::numeric(10, 2), 0) as disc, "
               "                             coalesce(r.p_tax::numeric(10, 2), 0) as p_tax, "
               "                             coalesce(r.tax_rate::numeric(10, 2), 0) as tax_rate) h) g) f")
        .arg(in_class(VatClass::low, "pur"), in_class(VatClass::high, "pur"),
             in_class(VatClass::exempt, "pur"), in_class(VatClass::low, "vat"),
             in_class(VatClass::high, "vat"), sale_account_sql("f.a", kept_sale),
             output_vat_account_sql("f.a", kept_tax), vat_class_sql("h.p_tax"), vat_class_sql("h.tax_rate"));
}

// The lateral select reads `r` and returns exactly one row, so the join neither drops nor repeats
// source rows.
QString selected(const QStringList& columns, const QString& source, Amounts amounts, const QString& kept_sale,
                 const QString& kept_tax)
{
    QStringList values;
    for (const QString& c : columns) values << "r." + c;
    // This 2 is the value for `op`, the first name in `worked_out`, which is why the loop below
    // starts at 1.
    values << "2";
    for (qsizetype i = 1; i < worked_out.size(); ++i) values << "a." + worked_out[i];
    return "select " + values.join(", ") + " from (" + source + ") r cross join lateral (" +
           amounts_of_row(amounts, kept_sale, kept_tax) + ") a";
}

}  // namespace

QString insert_statement(const QStringList& columns, const QString& source, Amounts amounts,
                         const QString& order_by, const QString& tail)
{
    check_columns(columns);
    if (!order_by.isEmpty() && !is_safe_identifier(order_by))
        throw std::logic_error("a return row's writer is ordered by " + order_by.toStdString());
    // A new row's own accounts are the table's default, 0.
    QString s = "insert into public.inventory (" + (columns + worked_out).join(", ") + ") " +
                selected(columns, source, amounts, "0", "0");
    // Qualified with `r.` because a name such as `row_amt` can exist in both the source and the
    // computed amounts.
    if (!order_by.isEmpty())
        s += " order by r." + order_by;
    if (!tail.isEmpty())
        s += " " + tail;
    return s;
}

// The old `i.sale_act` and `i.tax_act` are passed as fallbacks, since PostgreSQL reads the row's
// values from before the update. A source with no row would set the listed columns to null, and
// one with several rows makes the statement fail.
QString update_statement(const QStringList& columns, const QString& source)
{
    check_columns(columns);
    return "update public.inventory i set (" + (columns + worked_out).join(", ") + ") = (" +
           selected(columns, source, Amounts::priced, "i.sale_act", "i.tax_act") + ")";
}

QString json_row_source(const QString& json, const QString& from)
{
    // The null base record makes a key absent from the JSON come out as a null column, which the
    // pricing then counts as 0. `from` is pasted directly before the function, so it must bring
    // its own trailing comma.
    return "select j.* from " + from + "jsonb_populate_record(null::public.inventory, " + json + ") j";
}

QString row_json(const QStringList& columns, const QVariantList& values)
{
    QJsonObject o;
    // Stops at the shorter list, so a column without a value gets no key.
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        const QVariant& v = values[i];
        QJsonValue j;
        // Tested before the types, because a null variant can still carry a type such as QDate.
        if (v.isNull() || !v.isValid())
            j = QJsonValue::Null;
        else if (v.typeId() == QMetaType::QDate)
            j = v.toDate().toString(Qt::ISODate);
        else if (v.typeId() == QMetaType::QDateTime)
            j = v.toDateTime().toString(Qt::ISODateWithMs);
        else if (v.typeId() == QMetaType::Bool)
            j = v.toBool() ? 1 : 0;
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                 v.typeId() == QMetaType::Long || v.typeId() == QMetaType::Short ||
                 v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong)
            j = v.toLongLong();
        else
            j = v.toString();  // numbers as exact text, as Money binds them
        o.insert(columns[i], j);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace tarvo::return_rows
