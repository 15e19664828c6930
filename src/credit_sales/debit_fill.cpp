/*
 * Turns a supplier's expiring stock into lines of a debit-note draft. fill_debit_note settles the
 * suppliers and then the month, has fill_rows read the batches of one supplier after another, and
 * passes the collected rows one by one to write_fill_line, which prices a row and hands it to the
 * sale-bill engine. The kind of fill changes only the SQL fragments for quantity and packing and
 * the choice of suppliers. A failed write ends the loop, and the outcome then carries both the
 * written lines and the rows left over.
 */
#include "debit_fill.h"

#include "billing/figures.h"
#include "billing/line_pricing.h"
#include "billing/members.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "core/msgbox.h"

#include <algorithm>

namespace tarvo::credit_sales {

namespace {

using billing::as_long;
using billing::EntryBox;
using billing::EntryField;

const QString tarvo_title = "TARVO";

// The quantity a row gives, by the kind; the stock rows' units and packings
// are whole numbers, so the divisions are whole.
QString quantity_sql(FillKind kind, bool loose_only)
{
    // Whole packs by the product master's packing: 25 units at packing 10 give (25 / 10) * 10 =
    // 20, and 7 units give 0, which fill_rows drops.
    if (kind == FillKind::returnable_packs)
        return "(i.a_sqty / md.packing) * md.packing";
    // The remainder by the stock row's own packing, not the master's: 25 units at packing 10 give
    // 25 - 20 = 5.
    if (kind == FillKind::all_suppliers && loose_only)
        return "i.a_sqty - (i.a_sqty / i.packing) * i.packing";
    return "i.a_sqty";
}

// Without a packing there are no whole packs to divide by.
QString packing_condition(FillKind kind, bool loose_only)
{
    // Must test the same packing column that quantity_sql divides by for this kind; a zero would
    // otherwise stop the whole query with a division error.
    if (kind == FillKind::returnable_packs)
        return "and md.packing > 0 ";
    if (kind == FillKind::all_suppliers && loose_only)
        return "and i.packing > 0 ";
    return {};
}

// Ascending code order decides the order of the lines in an all-suppliers fill.
std::vector<long> supplier_codes_by_code(Db& db)
{
    std::vector<long> codes;
    for (const billing::ListEntry& e : billing::supplier_accounts(db)) codes.push_back(e.code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

EntryBox check_data_box(const QString& reason)
{
    return {check_data_text(reason), mb_ok, {}};
}

}  // namespace

std::optional<QDate> fill_limit(const QString& typed)
{
    const QDate d = parse_expiry(typed.trimmed());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::vector<FillRow> fill_rows(Db& db, FillKind kind, bool loose_only, long supplier, const QDate& limit)
{
    // The first day of the following month, compared with "<", takes in every day of the limit's
    // month: for 05/26 the bound is 1 June 2026, so a batch dated 31 May still counts.
    const QDate after_limit = QDate(limit.year(), limit.month(), 1).addMonths(1);
    // The inner select names the computed quantity so that the outer one can filter on it. The
    // supplier and the date bound must be given in the order of their two question marks.
    const QString sql =
        QString(
            "select * from (select i.mcode, i.code, %1 as qty, i.batch, i.exp_dt, i.mrp_in, i.l_cost_no_tax, "
            "i.tax_rate, md.mname, md.packing as master_packing from inventory i "
            "join medicines md on md.mcode = i.mcode "
            "where i.supcode = ? and i.a_sqty > 0 and i.exp_dt < ? %2) r "
            "where r.qty >= 1 order by r.exp_dt, r.code")
            .arg(quantity_sql(kind, loose_only), packing_condition(kind, loose_only));
    std::vector<FillRow> out;
    for (Recordset rs = db.open_query(sql, {qlonglong(supplier), after_limit}); !rs.eof(); rs.move_next()) {
        FillRow r;
        r.mcode = as_long(rs["mcode"]);
        r.inv_code = as_long(rs["code"]);
        r.product = (rs.text("mname") + ">>" + rs.text("master_packing")).toUpper();
        r.qty = as_long(rs["qty"]);
        r.batch = rs.text("batch");
        r.exp_dt = rs["exp_dt"].toDate();
        r.mrp_in = Money::from_variant(rs["mrp_in"]);
        r.rate = Money::from_variant(rs["l_cost_no_tax"]);
        r.tax_rate = Money::from_variant(rs["tax_rate"]);
        out.push_back(std::move(r));
    }
    return out;
}

EntryBox no_supplier_chosen_box()
{
    return {"INVALID SELECTION", mb_information, tarvo_title};
}

EntryBox no_free_slot_box()
{
    return {"NONE OF THE ID IS FREE", mb_ok, {}};
}

billing::LineWrite write_fill_line(Db& db, const FillRow& row, int slot, int user_id, int retry_limit,
                                   billing::BillLine* shown, const QDate& bill_date)
{
    billing::BatchRow batch;
    // The batch carries the quantity to be returned as its stock, so for whole packs or loose
    // units a_sqty is less than the stock row holds.
    batch.code = row.inv_code;
    batch.a_sqty = row.qty;
    batch.batch = row.batch;
    batch.exp_dt = row.exp_dt;
    batch.mrp_in = row.mrp_in;
    batch.rate = row.rate;
    batch.tax_rate = row.tax_rate;
    billing::SaleEntry e;
    e.slot = slot;
    e.batch = batch;
    e.mcode = row.mcode;
    e.product = row.product;
    e.qty = row.qty;
    e.rate = row.rate;
    // The note's date as a hand-added line has it, so that the draft counts
    // on its day in the stock as on a date until SAVE stamps the date and
    // party; no discount, no sales boy.
    e.bill_date = bill_date;
    billing::SalePlan plan;
    // The rate is rounded before pricing, so the amounts and the plan rest on the same two-place
    // figure, while the batch keeps the rate as read.
    plan.tax_rate = row.tax_rate.round2();
    plan.amounts = billing::price_sale_line(row.qty, row.rate, Money{}, plan.tax_rate);
    const billing::LineWrite w =
        billing::write_sale_line(db, billing::debit_note_member(), e, plan, user_id, retry_limit);
    if (w.ok && shown) {
        *shown = billing::sale_bill_line(e, plan, w.code);
        shown->class_places = 2;
    }
    return w;
}

FillOutcome fill_debit_note(Db& db, const FillRequest& r)
{
    FillOutcome o;
    std::vector<long> suppliers;
    if (r.kind == FillKind::all_suppliers) {
        // The supplier list is settled before the month is read, so with no supplier accounts the
        // box appears even when the month is unreadable too.
        suppliers = supplier_codes_by_code(db);
        if (suppliers.empty()) {
            o.box = EntryBox{"NO SUPPLIER ACCOUNTS FOUND.", mb_information, tarvo_title};
            return o;
        }
    } else {
        suppliers = {r.supplier};
    }
    const std::optional<QDate> limit = fill_limit(r.limit_text);
    if (!limit) {
        o.limit_refused = true;
        return o;
    }

    // All rows are read before the first write, so the drafts written below cannot change what the
    // fill selects. The order is by supplier, then expiry, then stock row.
    std::vector<FillRow> rows;
    for (long s : suppliers) {
        std::vector<FillRow> of_supplier = fill_rows(db, r.kind, r.loose_only, s, *limit);
        rows.insert(rows.end(), of_supplier.begin(), of_supplier.end());
    }
    if (rows.empty()) {
        if (r.kind != FillKind::all_suppliers)
            o.box = EntryBox{"NO RECORDS FOUND", mb_information, tarvo_title};
        return o;
    }

    int failures = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        billing::BillLine shown;
        // Each line gets what earlier lines left of the budget: after two failed tries in all, the
        // next line may use retry_limit_line_add - 2.
        const billing::LineWrite w = write_fill_line(db, rows[i], r.slot, r.user_id,
                                                     retry_limit_line_add - failures, &shown, r.bill_date);
        failures += w.failed_tries;
        if (!w.ok) {
            // The failing row itself counts as unwritten: if the row at index 3 of 5 fails, rows 0
            // to 2 are in written and rows 3 and 4 here.
            o.unwritten.assign(rows.begin() + std::ptrdiff_t(i), rows.end());
            o.box = check_data_box(w.reason);
            o.focus = EntryField::Combo_prod;
            return o;
        }
        o.written.push_back(std::move(shown));
    }
    return o;
}

}  // namespace tarvo::credit_sales
