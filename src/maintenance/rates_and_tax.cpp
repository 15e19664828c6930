/*
 * Counts and changes stock rows in bulk, and checks the firm's TIN before the tax regime may
 * change. rows_for_rate_change and change_rates take their condition from the same rate_rows, so
 * the count shown beforehand and the update choose rows alike. The bulk updates of `inventory` go
 * through in_one_transaction, which turns a failed outcome into a DbError, so a returned count
 * means the change stands.
 */
#include "rates_and_tax.h"

#include "year_end.h"

namespace tarvo {

namespace {

// The rows a rate change reaches: its condition and values.
std::pair<QString, QVariantList> rate_rows(const RateChange& c)
{
    // A manufacturer takes precedence: `vat_class` is then not looked at, and rows of every tax
    // rate are reached.
    if (c.man_code)
        return {"s_rate1 > 0 and mcode in (select mcode from medicines where man = ?)", {*c.man_code}};
    // Without a manufacturer, "ALL" still leaves out the rows taxed at 0.
    if (c.vat_class == "ALL")
        return {"s_rate1 > 0 and tax_rate <> 0", {}};
    return {"s_rate1 > 0 and tax_rate = ?", {Money::from_text(c.vat_class).to_variant()}};
}

int in_one_transaction(Db& db, const QString& sql, const QVariantList& params)
{
    int changed = 0;
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) { changed = d.run_sql(sql, params); });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    return changed;
}

std::optional<TaxRules> tin_refusal(Db& db, bool karnataka)
{
    // The length is taken before any trimming, so blanks count towards the 11; a null `kst` reads
    // as empty and is refused as a bad TIN.
    const QString kst = db.scalar("select kst from super limit 1").toString();
    if (kst.size() != 11)
        return TaxRules::bad_tin;
    const bool in_karnataka = karnataka ? kst.startsWith("29") : kst.trimmed().startsWith("29");
    if (in_karnataka != karnataka)
        return TaxRules::other_state;
    return std::nullopt;
}

}  // namespace

std::vector<std::pair<long long, QString>> manufacturers_by_name(Db& db)
{
    std::vector<std::pair<long long, QString>> out;
    for (Recordset rs = db.open_query("select man_code, man_name from manufactures order by man_name, man_code");
         !rs.eof(); rs.move_next())
        out.emplace_back(rs.integer("man_code"), rs.text("man_name"));
    return out;
}

bool keep_original_tax_rates(Db& db)
{
    if (db.scalar("select ori_tax_kept = 1 from super limit 1").toBool())
        return true;
    // Kept by the data file's owner, through its function, past the triggers.
    const TxOutcome kept = run_in_transaction(db, retry_limit_once,
                                              [](Db& t) { t.scalar("select public.tarvo_keep_original_tax_rates()"); });
    return kept.ok;
}

int rows_for_rate_change(Db& db, const RateChange& change)
{
    const auto [where, params] = rate_rows(change);
    return db.scalar("select count(*) from inventory where " + where, params).toInt();
}

int change_rates(Db& db, const RateChange& change)
{
    const auto [where, params] = rate_rows(change);
    // With `mrp` 50, `s_rate1` 48 and 10 percent, 5.0000 comes off and 43.00 is left; a second run
    // takes off another 5. The percent is bound first because its placeholder stands before those
    // of the condition.
    return in_one_transaction(db,
                              "update inventory set s_rate1 = round(s_rate1 - round(mrp * ? / 100, 4), 2) where " +
                                  where,
                              QVariantList{change.percent.to_variant()} + params);
}

int rows_of_tax_rate(Db& db, Money present)
{
    return db.scalar("select count(*) from inventory where tax_rate = ?", {present.to_variant()}).toInt();
}

int change_tax_rate(Db& db, Money present, Money next)
{
    // For `mrp_in` 105 and a next rate of 5, `mrp` becomes 105 / 1.05 = 100. The cast keeps the
    // division in numerics, as an integer 5 / 100 would give 0.
    return in_one_transaction(db, "update inventory set mrp = mrp_in / (1 + ?::numeric / 100), tax_rate = ? where tax_rate = ?",
                              {next.to_variant(), next.to_variant(), present.to_variant()});
}

int rows_to_restore(Db& db)
{
    // "is distinct from" also counts a row whose tax rate is null, which a plain <> would miss.
    // Once restored, a row no longer matches.
    return db.scalar("select count(*) from inventory where ori_tax is not null and tax_rate is distinct from ori_tax")
        .toInt();
}

int restore_original_tax_rates(Db& db)
{
    return in_one_transaction(
        db, "update inventory set tax_rate = ori_tax where ori_tax is not null and tax_rate is distinct from ori_tax",
        {});
}

TaxRules set_karnataka_rules(Db& db)
{
    if (const auto refused = tin_refusal(db, true))
        return *refused;
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [](Db& d) { take_new_tax_rules(d); });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    return TaxRules::changed;
}

TaxRules set_maharashtra_rules(Db& db)
{
    if (const auto refused = tin_refusal(db, false))
        return *refused;
    return TaxRules::not_possible;
}

}  // namespace tarvo
