/*
 * Finds and mends disagreements in the stock rows and the figures kept from them. The checks count
 * or list and write nothing, while the repairs do their work inside run_tool and hand back the
 * changes gathered there. Two repairs write stock rows past the triggers through
 * write_stock_past_triggers, which must then restore the dependent figures itself, in the same
 * transaction. Renumbering, return totals, credit bill posting and voucher correction write
 * through ordinary statements or the caller's posting step.
 */
#include "stock_repairs.h"

#include "core/kept_summaries.h"
#include "core/money.h"
#include "core/vat_classes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvo {

namespace {

// Sorted first, because std::unique drops only neighbouring repeats: 7, 3, 7 becomes 3, 7. Callers
// may therefore pass rows in any order and still get ascending codes.
QList<long long> distinct_codes(const std::vector<QVariantMap>& rows, const QString& column)
{
    QList<long long> out;
    for (const QVariantMap& r : rows) out << r.value(column).toLongLong();
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Rows of `inventory` written past its triggers by the owner's repair
// `repair` (tarvo_repair_stock, returning their products), then the costs,
// bill lines and stock of their products.
Changes write_stock_past_triggers(Db& d, const QString& repair, int kept_parts)
{
    Changes c;
    // The function returns one product code per row written, so the size of this result is the
    // number of stock rows changed, while the products are fewer when several batches of one
    // product were written.
    const std::vector<QVariantMap> written =
        d.rows("select r.mcode from public.tarvo_repair_stock(?) as r(mcode)", {repair});
    c.add("inventory", long(written.size()));
    const QList<long long> products = distinct_codes(written, "mcode");
    // Without a written row there is nothing to restore, and the call must be skipped: an empty
    // product list is what mend_kept_summaries passes to restore the summaries without naming
    // products. The summaries are added to whatever parts the caller asks for.
    if (!products.isEmpty())
        c.also(restore_kept_figures(d, {kept_parts | KeptScope::kept_summaries, products, {}}));
    return c;
}

}  // namespace

long long highest_stock_code(Db& db)
{
    return run_count(db, "select coalesce(max(code), 0) from inventory");
}

QList<long long> suppliers_without_account(Db& db)
{
    QList<long long> out;
    run_tool(db, [&](Db& d) {
        // A null supplier code is treated like 0 and left out. The query needs no order of its
        // own, since distinct_codes sorts the result.
        out = distinct_codes(d.rows("select distinct i.supcode from inventory i where coalesce(i.supcode, 0) <> 0 and "
                                    "not exists (select 1 from ledger_acts a where a.code = i.supcode)"),
                             "supcode");
    });
    return out;
}

int count_stock_disagreements(Db& db)
{
    // The units are summed per product before the join, so a product counts once however many
    // batches it has. "is distinct from" makes a null `cur_stk` beside a sum of 12 count as a
    // disagreement, where "<>" would pass over it.
    return int(run_count(db, "select count(*) from (select mcode, sum(a_sqty) as units from inventory group by mcode) s "
                             "left join medicines m on m.mcode = s.mcode where m.mcode is null "
                             "or m.cur_stk is distinct from s.units"));
}

int count_kept_summary_drifts(Db& db)
{
    long long n = 0;
    for (const KeptSummary& k : kept_summaries) n += run_count(db, kept_summary_drift_count(k));
    return int(n);
}

Changes mend_kept_summaries(Db& db)
{
    Changes c;
    run_tool(db, [&](Db& d) { c = restore_kept_figures(d, {KeptScope::kept_summaries, {}, {}}); });
    return c;
}

int count_batches_off_bills(Db& db)
{
    // A null `a_sqty` is compared as 0, so it agrees with a batch that is due no units.
    return int(run_count(db, "select count(*) from inventory i join batch_stock_due() d on d.code = i.code "
                             "where coalesce(i.a_sqty, 0) <> d.units"));
}

Changes set_reference_rows_purchases(Db& db)
{
    Changes c;
    run_tool(db, [&](Db& d) {
        c = write_stock_past_triggers(d, "purchase_reference_rows", KeptScope::landed_costs | KeptScope::bill_lines);
    });
    return c;
}

Changes set_inventory_packing(Db& db)
{
    Changes c;
    run_tool(db, [&](Db& d) {
        // Unlike the reference-row repair, this one asks for the product stock to be restored as
        // well as the costs and bill lines.
        c = write_stock_past_triggers(d, "batch_packing",
                                      KeptScope::landed_costs | KeptScope::bill_lines | KeptScope::product_stock);
    });
    return c;
}

StockRenumbered renumber_duplicate_stock_codes(Db& db)
{
    StockRenumbered out;
    run_tool(db, [&](Db& d) {
        out = {};
        // Read before the update, so that the new codes start above every code in use and cannot
        // meet one that a row keeps.
        const long long top = d.scalar("select coalesce(max(code), 0) from inventory").toLongLong();
        // Rows sharing a code can only be told apart by their `ctid`, which therefore picks the
        // row to change. With codes 5, 5, 5, 8, 8 the highest is 8: one 5 and one 8 stay, the
        // other two 5s become 9 and 10, and the other 8 becomes 11.
        out.rows = d.run_sql(
            "update inventory i set code = ? + m.k from (select row_id, row_number() over (order by code, row_id) "
            "as k from (select ctid as row_id, code, row_number() over (partition by code order by ctid) as nth "
            "from inventory) s where s.nth > 1) m where i.ctid = m.row_id",
            {top});
        out.changes.add("inventory", out.rows);
        // In the example above this gives 8 + 3 + 2 = 13. It is written even when no duplicate was
        // found, and then comes to the highest code plus 2.
        out.inv_code = top + out.rows + 2;
        out.changes.add("sequences", d.run_sql("update sequences set inv_code = ?", {out.inv_code}));
    });
    return out;
}

ReturnTotals fill_return_row_totals(Db& db)
{
    ReturnTotals out;
    run_tool(db, [&](Db& d) {
        out = {};
        QJsonArray figured;
        // The rows stay locked until the transaction ends, so their rates and quantities cannot
        // change between the reading here and the update below. The decimals travel as text to
        // keep their exact digits.
        for (Recordset rs = d.open_query("select code, p_sqty, p_rate::text as p_rate, disc::text as disc, "
                                         "tax_rate::text as tax_rate, tax_act from inventory "
                                         "where op = 2 and cr_note_no > 0 order by code for update");
             !rs.eof(); rs.move_next()) {
            const Money rate = Money::from_variant(rs.value("tax_rate"));
            const VatClass vat_class = vat_class_of(rate);
            if (vat_class == VatClass::none)
                continue;
            ++out.rows;
            // The sign of the quantity is dropped. For 10 units at 20.00 with 5 % discount and 4 %
            // tax, gross is 200.00, net 190.00 and tax 7.60. The class's purchase column takes the
            // gross before discount, its tax column 7.60, and the row total is 197.60.
            const Money gross = Money::from_variant(rs.value("p_rate")) * std::abs(rs.integer("p_sqty"));
            const Money net = gross - gross.percent(Money::from_variant(rs.value("disc")));
            const Money vat = net.percent(rate);
            const Money none;
            figured.append(QJsonObject{
                {"code", rs.integer("code")},
                {"vat4_pur", (vat_class == VatClass::low ? gross : none).fmt4()},
                {"vat12_pur", (vat_class == VatClass::high ? gross : none).fmt4()},
                {"te_pur", (vat_class == VatClass::exempt ? gross : none).fmt4()},
                {"vat4_amt", (vat_class == VatClass::low ? vat : none).fmt4()},
                {"vat12_amt", (vat_class == VatClass::high ? vat : none).fmt4()},
                {"row_amt", (net + vat).fmt2()},
                // A class without an output-VAT account leaves the row's own.
                {"tax_act", output_vat_account(vat_class) ? output_vat_account(vat_class) : rs.integer("tax_act")},
                {"sale_act", sale_account(vat_class)}});
        }
        if (figured.isEmpty())
            return;
        // All figured rows go over as one bound JSON value. The row comparison leaves out rows
        // that already hold these figures, nulls included, so the count of changes can be lower
        // than `rows`, which counts the rows figured.
        out.changes.add(
            "inventory",
            d.run_sql("update inventory i set vat4_pur = x.vat4_pur, vat12_pur = x.vat12_pur, te_pur = x.te_pur, "
                      "vat4_amt = x.vat4_amt, vat12_amt = x.vat12_amt, row_amt = x.row_amt, tax_act = x.tax_act, "
                      "sale_act = x.sale_act from json_to_recordset(?::json) as x(code bigint, vat4_pur numeric, "
                      "vat12_pur numeric, te_pur numeric, vat4_amt numeric, vat12_amt numeric, row_amt numeric, "
                      "tax_act integer, sale_act integer) where i.code = x.code and "
                      "(i.vat4_pur, i.vat12_pur, i.te_pur, i.vat4_amt, i.vat12_amt, i.row_amt, i.tax_act, i.sale_act) "
                      "is distinct from (x.vat4_pur, x.vat12_pur, x.te_pur, x.vat4_amt, x.vat12_amt, x.row_amt, "
                      "x.tax_act, x.sale_act)",
                      {QString::fromUtf8(QJsonDocument(figured).toJson(QJsonDocument::Compact))}));
    });
    return out;
}

CreditBillsPosted post_unposted_credit_bills(Db& db, const CreditBillPosting& post)
{
    CreditBillsPosted out;
    run_tool(db, [&](Db& d) {
        out = {};
        // The bill lines are grouped so that a credit bill of several lines is posted once, under
        // its highest voucher number; a bill whose highest number is 0 or null is left out. The
        // list is complete before the first posting writes to `daybok`.
        const auto unposted = d.rows(
            "select max(b.vno) as vno from bills b where b.credit_no > 0 and b.op = 3 group by b.credit_no "
            "having max(b.vno) > 0 "
            "and not exists (select 1 from daybok x where x.v_type = 'SR' and x.vno = max(b.vno)) "
            "order by b.credit_no");
        // The posting step returns nothing, so the day-book rows it adds are found by counting
        // before and after: 1200 and then 1206 rows report 6.
        const long long before = d.scalar("select count(*) from daybok").toLongLong();
        for (const QVariantMap& r : unposted) post(d, r.value("vno").toLongLong());
        out.bills = int(unposted.size());
        out.changes.add("daybok", d.scalar("select count(*) from daybok").toLongLong() - before);
    });
    return out;
}

Changes delete_duplicate_purchase_lines(Db& db)
{
    Changes c;
    run_tool(db, [&](Db& d) {
        c = {};
        // One side after the other: the credit side counts what the debit
        // side left.
        for (const char* side : {"recact", "payact"})
            c.add("daybok", d.run_sql(QString("delete from daybok where code in (select min(code) from daybok "
                                              "where %1 between 16 and 23 and vno in (select vno from daybok "
                                              "where v_type = 'PR') group by vno, %1 having count(*) > 1)")
                                          .arg(side)));
    });
    return c;
}

}  // namespace tarvo
