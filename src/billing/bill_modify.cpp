#include "bill_modify.h"

#include "bill_save.h"
#include "core/dates.h"
#include "core/msgbox.h"
#include "figures.h"
#include "held_lines.h"
#include "sale_bill_data.h"

#include <QStringList>
#include <stdexcept>

namespace tarvo::billing {

namespace {

// The bill is gone or held elsewhere: nothing was claimed.
struct NotClaimable {};
struct CarriesCreditNotes {};

BillLine claimed_line(const QVariantMap& r, int slot)
{
    BillLine l;
    l.product = r.value("mname").toString() + ">>" + r.value("packing").toString();
    l.batch = r.value("batch").toString();
    l.exp_dt = r.value("exp_dt").toDate();
    l.rate = Money::from_variant(r.value("rate"));
    l.qty = as_long(r.value("sqty"));
    l.mrp_in = Money::from_variant(r.value("mrp_in"));
    l.disc = Money::from_variant(r.value("disc"));
    l.tax_rate = Money::from_variant(r.value("tax_rate"));
    // The amount is worked out afresh; the class columns show what was stored.
    l.amounts = price_sale_line(l.qty, l.rate, l.disc, l.tax_rate);
    SaleLineAmounts& a = l.amounts;
    a.sale4 = Money::from_variant(r.value("sale4_amt"));
    a.sale12 = Money::from_variant(r.value("sale12_amt"));
    a.sale0 = Money::from_variant(r.value("sale0_amt"));
    a.dis4 = Money::from_variant(r.value("disc_4"));
    a.dis12 = Money::from_variant(r.value("disc_12"));
    a.dis0 = Money::from_variant(r.value("disc_0"));
    a.vat4 = Money::from_variant(r.value("vat4_amt"));
    a.vat12 = Money::from_variant(r.value("vat12_amt"));
    l.class_places = 4;
    l.code = as_long(r.value("code"));
    l.slot = slot;
    l.sales_boy = static_cast<int>(as_long(r.value("sales_boy")));
    return l;
}

}  // namespace

ModifyStart plan_modify(const BillSlots& bill, const QString& txt_mod_no)
{
    ModifyStart s;
    s.slot = bill.first_free_slot();
    if (s.slot == 0) {
        s.kind = ModifyStart::none_free;
        s.box = EntryBox{"NONE OF THE ID IS FREE", mb_ok, {}};
        return s;
    }
    s.number = whole(val(txt_mod_no));
    if (s.number == 0) {
        s.kind = ModifyStart::no_number;
        return s;
    }
    for (int slot = 1; slot <= slot_count; ++slot)
        if (bill.mark(slot).bill_no == s.number) {
            s.kind = ModifyStart::already_open;
            s.box = EntryBox{"BILL OPENED FOR MODIFICATION IN ID NO " + QString::number(slot), mb_information,
                             "TARVO"};
            return s;
        }
    return s;
}

int copy_saved_lines(Db& t, const SaleBillMember& m, long number, int user, int slot)
{
    const QString column = number_column(m);
    // Every column of the saved line but its key, numbers and marks, so
    // that SAVE has the line as it was saved when nothing changed it. The
    // keys, from the lines' sequence, follow the saved lines' order.
    return t.run_sql(
        "with s as materialized (select o.code, nextval('public.bills_code_seq') as n from (select b.code "
        "from bills b where " +
            saved_lines_condition(m, "b") +
            " order by b.code) o) "
            "insert into bills select (jsonb_populate_record(b, jsonb_build_object('code', s.n, '" +
            column +
            "', 0, 'vno', 0, 'saved_bill', b." + column +
            ", 'saved_units', b.sqty))).* "
            "from s join bills b on b.code = s.code order by s.n",
        held_params({m.op, user, slot, number}));
}

int copy_saved_returns(Db& t, int user, int slot, long returns_key)
{
    if (returns_key <= 0)
        return 0;
    // Every column of the saved return but its key, numbers and marks; the
    // keys follow the saved rows' order. A modification that has its drafts
    // already keeps them: the returns deleted from it stay deleted.
    return t.run_sql(
        "with s as materialized (select o.code, nextval('public.inventory_code_seq') as n from (select i.code "
        "from inventory i where i.bills_code = ? and coalesce(i.saved_entry, 0) = 0 and not exists (select 1 "
        "from inventory d where " + held_returns_condition("d") + ") order by i.code) o) "
        "insert into inventory select (jsonb_populate_record(i, jsonb_build_object('code', s.n, "
        "'vno', 0, 'cr_note_no', 0, 'bills_code', 0, 'unsaved', 0, 'modify', ?::int, 'instance', ?::int, "
        "'saved_entry', ?::int, 'saved_row', i.code, 'a_sqty', 0))).* "
        "from s join inventory i on i.code = s.code order by s.n",
        QVariantList{qlonglong(returns_key)} + held_returns_params(user, slot, returns_key) +
            held_returns_params(user, slot, returns_key));
}

ClaimOutcome claim_saved_bill(Db& db, const SaleBillMember& m, long number, int user, int slot,
                              bool form_has_lines)
{
    const QString column = number_column(m);
    ClaimOutcome o;
    ClaimedBill bill;
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& t) {
            bill = ClaimedBill{};
            // A second workstation waits here for the first one's commit and
            // then reads the rows as that one left them: held.
            const std::vector<QVariantMap> rows = t.rows(
                "select b.* from bills b where b." + column + " = ? and b.op = ? order by b.code for update of b",
                {qlonglong(number), m.op});
            if (rows.empty())
                throw NotClaimable{};
            for (const QVariantMap& r : rows)
                if (as_long(r.value("modify")) != 0)
                    throw NotClaimable{};
            const QVariantMap& first = rows.front();
            bill.bill_no = number;
            bill.vno = as_long(first.value("vno"));
            if (form_has_lines && as_long(t.scalar("select count(*) from inventory where bills_code = ?",
                                                   {qlonglong(bill.vno + 1)})) > 0)
                throw CarriesCreditNotes{};
            bill.inv_date = first.value("inv_date").toDate();
            bill.party = saved_party(first);
            const int claimed = t.run_sql("update bills set instance = ?, modify = ? where " + column +
                                              " = ? and op = ? and modify = 0",
                                          {slot, user, qlonglong(number), m.op});
            if (claimed != int(rows.size()))
                throw NotClaimable{};
            // The drafts below add to each product's kept sums one product
            // after another: their products are locked first, by code, as a
            // SAVE locks them (billing/bill_save.cpp), so that two such
            // writers never take them in opposite orders.
            t.scalar("select count(*) from (select 1 from medicines where mcode in (select mcode from bills "
                     "where " + saved_lines_condition(m) + ") order by mcode for no key update) s",
                     held_params({m.op, user, slot, number}));
            // The slot shows drafts of the saved lines; the saved lines stay
            // as saved until SAVE.
            if (copy_saved_lines(t, m, number, user, slot) != claimed)
                throw NotClaimable{};
            // Its returns likewise: the return grid shows drafts of them.
            copy_saved_returns(t, user, slot, bill.vno + 1);
            for (const QVariantMap& r :
                 t.rows("select b.*, md.mname, md.packing from bills b left join medicines md on md.mcode = "
                        "b.mcode where " +
                            held_condition(m, "b") + " order by b.code",
                        held_params({m.op, user, slot, number})))
                bill.lines.push_back(claimed_line(r, slot));
        });
        if (!tx.ok) {
            o.kind = ClaimOutcome::failed;
            o.box = EntryBox{"DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_critical, "TARVO"};
            return o;
        }
    } catch (const NotClaimable&) {
        o.kind = ClaimOutcome::not_found;
        o.box = EntryBox{"NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER.", mb_ok, {}};
        return o;
    } catch (const CarriesCreditNotes&) {
        o.kind = ClaimOutcome::has_credit_notes;
        o.box = EntryBox{"THIS HAS CREDIT NOTES AND SHOULD BE OPENED IN EMPTY BILLS.", mb_critical, "TARVO"};
        return o;
    }
    o.kind = ClaimOutcome::claimed;
    o.bill = std::move(bill);
    return o;
}

bool cancel_modification(Db& db, const SaleBillMember& m, long number, int user, int slot)
{
    const QVariantList held = held_params({m.op, user, slot, number});
    return run_in_transaction(db, retry_limit_bill_edit,
                              [&](Db& t) {
                                  // The returns' drafts go while the bill still
                                  // says whose they are.
                                  const QVariant vno = t.scalar(
                                      "select vno from bills where " + saved_lines_condition(m) + " limit 1", held);
                                  if (vno.isValid())
                                      t.run_sql("delete from inventory where " + held_returns_condition(),
                                                held_returns_params(user, slot, as_long(vno) + 1));
                                  t.run_sql("delete from bills where " + held_condition(m), held);
                                  t.run_sql("update bills set modify = 0 where " + saved_lines_condition(m),
                                            held);
                              })
        .ok;
}

void take_claimed_bill(BillSlots& bill, int slot, const ClaimedBill& claimed)
{
    for (const BillLine& l : claimed.lines) bill.append(l);
    bill.party(slot) = claimed.party;
    SlotMark& mark = bill.mark(slot);
    mark.modified = true;
    mark.bill_no = claimed.bill_no;
    mark.vno = claimed.vno;
    mark.date = fmt_short_date(claimed.inv_date);
    bill.cur_bill_no = claimed.bill_no;
}

BillReturns saved_bill_returns(Db& db, long vno)
{
    BillReturns r;
    r.lines = load_saved_returns(db, vno + 1);
    if (!r.lines.empty())
        r.cr_note_no =
            as_long(db.scalar("select cr_note_no from inventory where bills_code = ? order by code limit 1",
                              {qlonglong(vno + 1)}));
    return r;
}

}  // namespace tarvo::billing
