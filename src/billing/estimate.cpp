/*
 * Feeds an estimate line step by step: typed text gives products, a product's mcode gives its
 * batches, a batch's code gives its prices, and these with a quantity give the amount and the grid
 * cells. Each list entry carries the key the next query needs.
 */
#include "estimate.h"

#include "core/master_pattern.h"

namespace tarvo::billing {

std::vector<ListEntry> estimate_products(Db& db, const QString& typed)
{
    std::vector<ListEntry> out;
    // Too short a text returns an empty list without a query; spaces count as characters.
    if (typed.size() < estimate_min_chars)
        return out;
    Recordset rs =
        db.open_query("select mcode, mname, packing from medicines where upper(mname) like ? order by mname",
                      {masters::like_pattern(typed, masters::Match::prefix)});
    for (; !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname") + " > " + rs.text("packing"), long(rs.integer("mcode"))});
    return out;
}

std::vector<ListEntry> estimate_batches(Db& db, long mcode)
{
    std::vector<ListEntry> out;
    // The code settles the order of batches with equal expiry. In PostgreSQL a descending sort
    // puts a null exp_dt first.
    Recordset rs = db.open_query(
        "select code, batch from inventory where mcode = ? order by exp_dt desc, code", {qlonglong(mcode)});
    for (; !rs.eof(); rs.move_next()) out.push_back({rs.text("batch"), long(rs.integer("code"))});
    return out;
}

std::optional<BatchPrices> estimate_prices(Db& db, long inv_code)
{
    Recordset rs =
        db.open_query("select rate, mrp_in, tax_rate from inventory where code = ?", {qlonglong(inv_code)});
    // No row is told apart from a row whose prices are zero.
    if (rs.eof())
        return std::nullopt;
    return BatchPrices{Money::from_variant(rs.value("rate")), Money::from_variant(rs.value("mrp_in")),
                       Money::from_variant(rs.value("tax_rate"))};
}

Money estimate_amount(Money qty, Money rate, Money tax_rate)
{
    // Quantity 10 at rate 12.50 with VAT 5: goods 125, times 105, divided by 100, gives 131.25.
    const Money goods = qty * rate;
    return goods * (Money::whole(100) + tax_rate) / Money::whole(100);
}

QStringList estimate_cells(const QString& product, const QString& batch, Money rate, const QString& qty,
                           Money amount, Money mrp, Money tax_rate)
{
    // The order must match estimate_headings. The empty strings hold the expiry and discount
    // columns in place, and padding brings both lists to 20.
    QStringList cells{product,       batch,      QString(), rate.fmt4(),    qty,
                      amount.fmt2(), mrp.fmt2(), QString(), tax_rate.fmt2()};
    while (cells.size() < 20) cells << QString();
    return cells;
}

const QStringList& estimate_headings()
{
    static const QStringList h = [] {
        QStringList l{
            "Product / Packing", "Batch", "Expiry", "Rate", "Qty", "Amount", "M.R.P", "Disc.", "VAT"};
        while (l.size() < 20) l << QString();
        return l;
    }();
    return h;
}

}  // namespace tarvo::billing
