/*
 * Changes lines already on a bill by working out a repriced copy, writing it to the `bills` row
 * and only then replacing the line in memory. A failed write leaves the line in memory as it was
 * and comes back as a box, with `not_held` set when the slot must be read again. The commands over
 * a whole slot run one transaction per line, so a failure midway undoes nothing already written.
 */
#include "line_revision.h"

#include "core/datafile.h"
#include "core/msgbox.h"
#include "figures.h"
#include "held_lines.h"

#include <limits>

namespace tarvo::billing {

namespace {

EntryBox check_data(const TxOutcome& tx)
{
    return {check_data_text(tx.message), mb_ok, {}};
}

// The units left in the batch a line is sold from, read after the rollback.
long units_left(Db& db, long bill_code)
{
    return as_long(
        db.scalar("select i.a_sqty from inventory i join bills b on b.invt_ref = i.code where b.code = ?",
                  {qlonglong(bill_code)}));
}

}  // namespace

BillLine repriced(const BillLine& line, long qty, Money disc)
{
    BillLine l = line;
    l.qty = qty;
    l.disc = stored_percent(disc);
    // Priced from `l.disc`, not the argument, so that the amounts agree with the percentage stored
    // beside them.
    l.amounts = price_sale_line(qty, l.rate, l.disc, l.tax_rate);
    l.class_places = 4;
    return l;
}

TxOutcome write_line_amounts(Db& db, const SaleBillMember& m, const BillSlots& bill, const BillLine& line,
                             int user_id, int retry_limit)
{
    const SaleLineAmounts& a = line.amounts;
    const QVariantList held = held_params(holder_of(m, bill, line.slot, user_id));
    return run_in_transaction(db, retry_limit, [&](Db& t) {
        // The held condition ends the statement, so its parameters must come last in the list.
        // `row_amt` takes the amount at two decimals; the class columns get theirs unrounded.
        const int written = t.run_sql(
            "update bills set sqty = ?, disc = ?, disc_4 = ?, disc_12 = ?, disc_0 = ?, vat4_amt = ?, "
            "vat12_amt = ?, "
            "sale4_amt = ?, sale12_amt = ?, sale0_amt = ?, row_amt = ? where code = ? and " +
                held_condition(m),
            QVariantList{qlonglong(line.qty), line.disc.to_variant(), a.dis4.to_variant(),
                         a.dis12.to_variant(), a.dis0.to_variant(), a.vat4.to_variant(), a.vat12.to_variant(),
                         a.sale4.to_variant(), a.sale12.to_variant(), a.sale0.to_variant(),
                         a.amount.round2().to_variant(), qlonglong(line.code)} +
                held);
        // No row matched the key and the held condition together; throwing makes the transaction
        // fail instead of committing nothing as a success.
        if (written != 1)
            throw DbError(sqlstate_line_not_held, "the line is no longer held");
    });
}

// ---- Quantity keys ----

StepOutcome step_quantity(Db& db, const SaleBillMember& m, BillSlots& bill, long code, int step, int user_id)
{
    StepOutcome o;
    BillLine* line = bill.line(code);
    // An unknown line or a step below the floor returns with `done` false and no box.
    if (!line || line->qty + step < m.revision.quantity_floor)
        return o;
    const BillLine next = repriced(*line, line->qty + step, line->disc);
    const TxOutcome tx = write_line_amounts(db, m, bill, next, user_id, retry_limit_bill_edit);
    if (tx.ok) {
        *line = next;
        o.done = true;
        return o;
    }
    if (tx.sqlstate == sqlstate_line_not_held) {
        o.not_held = true;
        o.box = line_not_held_box();
        return o;
    }
    o.short_of_stock = tx.sqlstate == sqlstate_stock_below_zero;
    if (o.short_of_stock)
        o.box = stock_shortage_box(line->batch, units_left(db, code));
    else
        o.box = check_data(tx);
    return o;
}

Revision plan_revision(long old_qty, const QString& answer, bool answered)
{
    Revision r;
    if (!answered)
        return r;
    const std::optional<Money> n = Money::parse(answer);
    if (!n)
        return r;
    // Rounded before the range is tested: 2.5 becomes 2, and 0.5 becomes 0, which asks for
    // deletion.
    const long qty = whole_even(*n);
    if (qty < 0 || qty > std::numeric_limits<std::int16_t>::max())
        return r;
    if (qty == 0) {
        r.kind = Revision::delete_line;
        return r;
    }
    r.kind = Revision::steps;
    // From 5, an answer of 8 gives three steps of +1 and 2 gives three of -1; 5 itself gives a
    // count of 0.
    r.step = qty >= old_qty ? 1 : -1;
    r.count = int(qty >= old_qty ? qty - old_qty : old_qty - qty);
    return r;
}

// ---- The whole slot ----

SlotChange discount_slot(Db& db, const SaleBillMember& m, BillSlots& bill, int slot, Money d, int user_id)
{
    for (long code : bill.codes(slot)) {
        BillLine* line = bill.line(code);
        const BillLine next = repriced(*line, line->qty, d);
        const TxOutcome tx = write_line_amounts(db, m, bill, next, user_id, retry_limit_bill_edit);
        // Tested before `ok`, since a line no longer held also fails and would otherwise get the
        // general box.
        if (tx.sqlstate == sqlstate_line_not_held)
            return {false, line_not_held_box(), true};
        if (!tx.ok)
            return {false, check_data(tx)};
        *line = next;
    }
    return {};
}

long half_of(long qty)
{
    // The added 0.01 lifts an odd half off the tie: 5 gives 2.51 and so 3, where 2.5 would round
    // to 2; 4 gives 2.01 and stays 2.
    return whole_even(Money::whole(qty) / Money::whole(2) + Money::from_units(Money::scale / 100));
}

SlotChange halve_slot(Db& db, const SaleBillMember& m, BillSlots& bill, int slot, int user_id,
                      const std::function<void()>& line_done)
{
    int failed = 0;
    for (long code : bill.codes(slot)) {
        BillLine* line = bill.line(code);
        const BillLine next = repriced(*line, half_of(line->qty), line->disc);
        // Each line gets only what the earlier ones left of the shared budget.
        const TxOutcome tx = write_line_amounts(db, m, bill, next, user_id, retry_limit_line_add - failed);
        if (tx.sqlstate == sqlstate_line_not_held)
            return {false, line_not_held_box(), true};
        // The last try of a written line succeeded and is not counted: one written at its third
        // try uses up two.
        failed += tx.ok ? tx.tries - 1 : tx.tries;
        if (!tx.ok)
            return {false, check_data(tx)};
        *line = next;
        if (line_done)
            line_done();
    }
    return {};
}

}  // namespace tarvo::billing
