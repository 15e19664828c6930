#include "vat_classes.h"

#include <QStringList>

namespace tarvo {

const std::vector<VatClassRow>& vat_classes()
{
    static const std::vector<VatClassRow> rows = {
        {VatClass::low, 1, {Money::whole(4), Money::whole(5), Money::whole(5)}, 2, 12},
        {VatClass::high, 2, {Money::from_units(125000), Money::from_units(135000), Money::whole(14)}, 3, 13},
        {VatClass::exempt, 3, {Money{}, Money{}, Money{}}, 4, 0},
    };
    return rows;
}

namespace {

const VatClassRow* row_of(VatClass c)
{
    for (const VatClassRow& r : vat_classes())
        if (r.vat_class == c)
            return &r;
    return nullptr;
}

// "4.00, 5.00": the class's rates once each, as SQL numbers.
QString rate_list(const VatClassRow& r)
{
    QStringList rates;
    for (const Money& m : r.regime_rates)
        if (!rates.contains(m.fmt2()))
            rates << m.fmt2();
    return rates.join(", ");
}

QString account_sql(const QString& number, const QString& otherwise, int VatClassRow::*account)
{
    QString s = "case " + number;
    for (const VatClassRow& r : vat_classes())
        if (r.*account != 0)
            s += QString(" when %1 then %2").arg(r.number).arg(r.*account);
    return s + " else " + otherwise + " end";
}

}  // namespace

VatClass vat_class_of(Money tax_rate)
{
    return vat_class_as_typed(tax_rate.round2());
}

VatClass vat_class_as_typed(Money rate)
{
    for (const VatClassRow& r : vat_classes())
        for (const Money& m : r.regime_rates)
            if (m == rate)
                return r.vat_class;
    return VatClass::none;
}

Money regime_rate(VatClass c, int vat_scheme)
{
    const VatClassRow* r = row_of(c);
    if (!r)
        return {};
    const int last = int(r->regime_rates.size()) - 1;
    return r->regime_rates[std::size_t(vat_scheme >= 0 && vat_scheme < last ? vat_scheme : last)];
}

int sale_account(VatClass c)
{
    const VatClassRow* r = row_of(c);
    return r ? r->sale_act : 0;
}

int output_vat_account(VatClass c)
{
    const VatClassRow* r = row_of(c);
    return r ? r->output_vat_act : 0;
}

QString vat_class_sql(const QString& rate)
{
    QString s = "case";
    for (const VatClassRow& r : vat_classes())
        s += QString(" when round(%1, 2) in (%2) then %3").arg(rate, rate_list(r)).arg(r.number);
    return s + " end";
}

QString sale_account_sql(const QString& number, const QString& otherwise)
{
    return account_sql(number, otherwise, &VatClassRow::sale_act);
}

QString output_vat_account_sql(const QString& number, const QString& otherwise)
{
    return account_sql(number, otherwise, &VatClassRow::output_vat_act);
}

}  // namespace tarvo
