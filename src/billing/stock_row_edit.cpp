/*
 * Fills the stock-row editor from an inventory row and writes the corrected batch, expiry and VAT
 * rate back. The save checks the three fields in order and stops at the first bad one, returning
 * its message and the field to focus; the update runs only once all have passed. The save does not
 * test the right to edit, which is a separate call.
 */
#include "stock_row_edit.h"

#include "core/dates.h"
#include "core/helpers.h"
#include "core/msgbox.h"
#include "core/vat_classes.h"
#include "figures.h"

namespace tarvo::billing {

namespace {
const QString invalid_title = "TARVO : INVALID DATA";

StockRowOutcome refused(const QString& prompt, StockRowField focus)
{
    return StockRowOutcome{false, EntryBox{prompt, mb_information, invalid_title}, focus, {}};
}
}  // namespace

bool stock_row_edit_allowed(bool super_user, const SwitchReader& switch_on)
{
    // An empty reader counts as no right and is not called.
    return super_user || (switch_on && switch_on("all_modify_pur"));
}

std::optional<StockRowFields> stock_row_fields(Db& db, long inv_code)
{
    Recordset rs = db.open_query("select l_cost_tax, batch, exp_dt, tax_rate from inventory where code = ?",
                                 {qlonglong(inv_code)});
    if (rs.eof())
        return std::nullopt;
    return StockRowFields{Money::from_variant(rs.value("l_cost_tax")).fmt2(), rs.text("batch"),
                          fmt_expiry(rs.value("exp_dt").toDate()),
                          Money::from_variant(rs.value("tax_rate")).fmt2()};
}

bool vat_rate_accepted(Money rate, int vat_scheme)
{
    const VatClass c = vat_class_as_typed(rate);
    if (c == VatClass::none)
        return false;
    // A rate no earlier regime has (14) belongs to scheme 2 alone.
    const bool newest_only = rate != regime_rate(c, 0) && rate != regime_rate(c, 1);
    // A rate that regime 0 or 1 also gives the class passes under any scheme.
    return !newest_only || vat_scheme == 2;
}

StockRowOutcome modify_stock_row(Db& db, long inv_code, const StockRowInput& in, int vat_scheme)
{
    if (in.batch.trimmed().isEmpty())
        return refused("INVALID BATCH", StockRowField::Text1);
    // The expiry is a month: the first of it is stored.
    const QDate exp = parse_expiry(in.expiry);
    if (!exp.isValid())
        return refused("INVALID DATE", StockRowField::Text2);
    const Money vat = val(in.vat);
    if (!vat_rate_accepted(vat, vat_scheme))
        return refused("INVALID VAT RATE", StockRowField::Text3);
    StockRowOutcome out;
    out.batch = clean_text(in.batch).trimmed();
    // Set afresh by each run of the transaction body, so a retry leaves the last run's count.
    int changed = 0;
    const TxOutcome tx = run_in_transaction(db, retry_limit_stock_modify, [&](Db& d) {
        changed = d.run_sql("update inventory set batch = ?, exp_dt = ?, tax_rate = ? where code = ?",
                            {out.batch, exp, vat.to_variant(), qlonglong(inv_code)});
    });
    // A commit that matched no row, say because the code is gone, gives changed 0 and is reported
    // as not updated.
    out.written = tx.ok && changed == 1;
    out.box = out.written ? EntryBox{"UPDATED", mb_information, "TARVO : INFORMATION"}
                          : EntryBox{"ERROR NOT UPDATED", mb_information, "TARVO : REGRET"};
    return out;
}

}  // namespace tarvo::billing
