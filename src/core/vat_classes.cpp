/*
 * Answers which VAT class a rate belongs to, and which rates, accounts, captions and SQL follow
 * from the class, all from the rows `vat_classes()` returns. A rate is matched to a row by
 * `vat_class_as_typed`, and the other lookups find a row by its class or number. The SQL builders
 * walk the same rows, so a statement built from them agrees with the C++ answers. The table can be
 * swapped through one file-wide pointer; text already built keeps the rates it was built with.
 */
#include "vat_classes.h"

#include "chart_of_accounts.h"

#include <QStringList>
#include <utility>

namespace tarvo {

namespace {
const std::vector<VatClassRow>* replaced_table = nullptr;
}

// Replacements nest: each remembers the table in force before it and puts that back, so they must
// end in the reverse order of their making. The pointer is shared by the whole program and has no
// lock.
VatTableReplaced::VatTableReplaced(std::vector<VatClassRow> rows) : rows_(std::move(rows)), before_(replaced_table)
{
    replaced_table = &rows_;
}

VatTableReplaced::~VatTableReplaced() { replaced_table = before_; }

const std::vector<VatClassRow>& vat_classes()
{
    // The reference leads into the replacement's own rows, so it must not be kept beyond that
    // object's life.
    if (replaced_table)
        return *replaced_table;
    static const std::vector<VatClassRow> rows = {
        {VatClass::low, 1, {Money::whole(4), Money::whole(5), Money::whole(5)},
         act_sales_low, act_sales_disc_low, act_output_vat_low, act_purchase_low, act_input_vat_low, {}},
        {VatClass::high, 2, {Money::from_units(125000), Money::from_units(135000), Money::whole(14)},
         act_sales_high, act_sales_disc_high, act_output_vat_high, act_purchase_high, act_input_vat_high, {}},
        {VatClass::exempt, 3, {Money{}, Money{}, Money{}}, act_sales_exempt, act_sales_disc_exempt, 0, act_purchase_exempt, 0, {}},
    };
    return rows;
}

namespace {

// Null for `VatClass::none`, which has no row; the account functions turn that into 0.
const VatClassRow* row_of(VatClass c)
{
    for (const VatClassRow& r : vat_classes())
        if (r.vat_class == c)
            return &r;
    return nullptr;
}

// Every rate a line of the class may be stored at: its rate under each
// regime, then its earlier rates.
std::vector<Money> class_rates(const VatClassRow& r)
{
    std::vector<Money> rates(r.regime_rates.begin(), r.regime_rates.end());
    rates.insert(rates.end(), r.earlier_rates.begin(), r.earlier_rates.end());
    return rates;
}

// "4.00, 5.00": the class's rates once each, as SQL numbers.
QString rate_list(const VatClassRow& r)
{
    QStringList rates;
    for (const Money& m : class_rates(r))
        if (!rates.contains(m.fmt2()))
            rates << m.fmt2();
    return rates.join(", ");
}

// `account` picks the column to read. A class whose account is 0 gets no branch and so falls to
// `otherwise`, as a null number does: for the output VAT the branches are 1 and 2, and exempt (3)
// takes the else.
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
    // 4.001 becomes 4.00 here and is of the low class, while `vat_class_as_typed` alone finds none
    // for it.
    return vat_class_as_typed(tax_rate.round2());
}

VatClass vat_class_as_typed(Money rate)
{
    // The first row that holds the rate wins, so a rate must not stand in two classes. Zero is
    // matched as the exempt class's rate, not as a missing one.
    for (const VatClassRow& r : vat_classes())
        for (const Money& m : class_rates(r))
            if (m == rate)
                return r.vat_class;
    return VatClass::none;
}

Money regime_rate(VatClass c, int vat_scheme)
{
    const VatClassRow* r = row_of(c);
    if (!r)
        return {};
    // The last regime stands in for a scheme out of range: -1 or 7 gives index 2, so the high
    // class answers 14.
    const int last = int(r->regime_rates.size()) - 1;
    return r->regime_rates[std::size_t(vat_scheme >= 0 && vat_scheme < last ? vat_scheme : last)];
}

int sale_account(VatClass c)
{
    const VatClassRow* r = row_of(c);
    return r ? r->sale_act : 0;
}

int sale_discount_account(VatClass c)
{
    const VatClassRow* r = row_of(c);
    return r ? r->sale_disc_act : 0;
}

int output_vat_account(VatClass c)
{
    const VatClassRow* r = row_of(c);
    return r ? r->output_vat_act : 0;
}

int purchase_account(VatClass c)
{
    const VatClassRow* r = row_of(c);
    return r ? r->purchase_act : 0;
}

int input_vat_account(VatClass c)
{
    const VatClassRow* r = row_of(c);
    return r ? r->input_vat_act : 0;
}

QString rate_caption(VatClass c, int vat_scheme)
{
    // "12.50" to "12.5", "14.00" to "14": the zeros after the point go.
    QString s = regime_rate(c, vat_scheme).fmt2();
    // The loop stops at the point, so zeros before it survive: "10.00" becomes "10." and then
    // "10", and "0.00" becomes "0".
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

QString delivered_rate_caption(VatClass c)
{
    QString s = rate_caption(c, 0);
    return s.contains('.') ? s : s + ".0";
}

VatClass vat_class_numbered(int number)
{
    for (const VatClassRow& r : vat_classes())
        if (r.number == number)
            return r.vat_class;
    return VatClass::none;
}

int vat_scheme_of_package(int package1)
{
    return package1 == 22 ? 1 : package1 == 222 ? 2 : 0;
}

// The patterns hold no rate; `regime_name` fills it in at each call, so this list, built once,
// still follows a replaced VAT table.
const std::vector<RegimeAccountName>& regime_account_names()
{
    // "%1": the rate of the account's class under the regime (the
    // interstate rate for the accounts of no class).
    static const std::vector<RegimeAccountName> names = {
        {act_sales_low, VatClass::low, "VAT SALES %1%", "VAT SALES %1%", false, false},
        {act_sales_high, VatClass::high, "VAT SALES %1%", "Vat Sales %1%", false, true},
        {act_sales_disc_low, VatClass::low, "DIS ON %1%", "DIS ON %1%", false, false},
        {act_sales_disc_high, VatClass::high, "DIS ON %1%", "DIS ON %1%", false, true},
        {act_output_vat_low, VatClass::low, "O/P VAT %1%", "O/P VAT %1%", false, false},
        {act_output_vat_high, VatClass::high, "O/P VAT %1%", "O/P VAT %1%", false, false},
        {act_purchase_low, VatClass::low, "PURCHASES %1%", "PURCHASES %1%", true, false},
        {act_purchase_high, VatClass::high, "PURCHASES %1%", "Purcases %1%", true, true},
        {act_purchase_interstate, VatClass::none, "PURCHASES %1%", nullptr, true, false},
        {act_input_vat_low, VatClass::low, "I/P VAT %1%", "I/P VAT %1%", true, false},
        {act_input_vat_high, VatClass::high, "I/P VAT %1%", "I/P VAT %1%", true, true},
        {act_purchase_cst, VatClass::none, "I/P VAT %1 %", nullptr, true, false},
    };
    return names;
}

QString regime_name(const RegimeAccountName& a, int vat_scheme)
{
    // Regime 0 and a null pattern both end in the null string, which tells the caller to keep the
    // delivered name.
    const char* pattern = vat_scheme == 1 ? a.regime1 : vat_scheme == 2 ? a.regime2 : nullptr;
    if (!pattern)
        return {};
    return QString::fromLatin1(pattern).arg(a.rate_of == VatClass::none ? interstate_rate_caption
                                                                        : rate_caption(a.rate_of, vat_scheme));
}

QString customer_code_sql(const QString& code)
{
    // The pattern is tested before the cast, so text that is no number gives null instead of
    // failing the statement. Any 18 digits fit a bigint; 19 might not.
    return QString(R"(case when %1 ~ '^\s*[0-9]{1,18}\s*$' then trim(%1)::bigint end)").arg(code);
}

// The low class's branch reads "when round(rate, 2) in (4.00, 5.00) then 1". With no else, a null
// or unknown rate gives null. Earlier rates are in the list, so old lines keep their class.
QString vat_class_sql(const QString& rate)
{
    QString s = "case";
    for (const VatClassRow& r : vat_classes())
        s += QString(" when round(%1, 2) in (%2) then %3").arg(rate, rate_list(r)).arg(r.number);
    return s + " end";
}

QString vat_conversion_rates_sql()
{
    // Earlier rates are not taken here, unlike in `vat_class_sql`, and a rate that is the same
    // under both regimes is written once.
    QStringList rates;
    for (const VatClass c : {VatClass::low, VatClass::high})
        for (const int regime : {0, 1})
            if (!rates.contains(regime_rate(c, regime).fmt2()))
                rates << regime_rate(c, regime).fmt2();
    return "{" + rates.join(",") + "}";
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
