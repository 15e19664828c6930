#include "line_entry.h"

#include "core/dates.h"
#include "core/datafile.h"
#include "core/msgbox.h"
#include "core/program_log.h"
#include "core/return_rows.h"
#include "core/shared_state.h"
#include "figures.h"
#include "held_lines.h"
#include "sale_bill_data.h"

namespace tarvo::billing {

namespace {

const QString tarvo_title = "TARVO";

// A stock refusal says what the batch still holds, read after the rollback.
EntryBox short_of_stock(Db& db, const QString& batch, long inv_code)
{
    return stock_shortage_box(
        batch, as_long(db.scalar("select a_sqty from inventory where code = ?", {qlonglong(inv_code)})));
}

// The row a write joins to is no longer the user's: nothing is written.
struct JoinedRowGone {};

// One row and its key from the key's sequence in one statement, in one
// transaction: no workstation waits for another's key, and the counters'
// row is not touched (only a SAVE takes it, for the document numbers).
// `joins_held_row`: the statement writes nothing when the row it copies from
// is gone, which is then no fault of the data file.
LineWrite write_keyed_row(Db& db, int retry_limit, const QString& sql, const QVariantList& params,
                          TxOutcome& tx, bool joins_held_row = false)
{
    LineWrite w;
    tx = run_in_transaction(db, retry_limit, [&](Db& t) {
        const QVariant code = t.scalar(sql, params);
        if (!code.isValid() && joins_held_row)
            throw JoinedRowGone{};
        if (!code.isValid())
            throw DbError("02000", "the sequences row is missing");
        w.code = as_long(code);
    });
    w.ok = tx.ok;
    return w;
}

}  // namespace

EntryBox stock_shortage_box(const QString& batch, long units)
{
    return {"NOT ENOUGH STOCK IN BATCH " + batch + ". UNITS IN STOCK: " + QString::number(units),
            mb_exclamation, tarvo_title};
}

// ---- Discount ----

std::optional<EntryBox> check_discount_range(Money d)
{
    if (d > Money::whole(99) || d < Money{})
        return EntryBox{"INVALID DISCOUNT", mb_ok, {}};
    return std::nullopt;
}

BillLimits bill_limits(const SharedState& s, bool discount_unlocked)
{
    BillLimits l;
    l.fin_yr_start = s.fin_yr_start;
    l.fin_yr_end = s.fin_yr_end;
    if (s.opt_kle_gkk == 1)
        l.earliest_date = s.def_bill_date;
    l.super_user = s.is_super_user();
    l.user_discount = Money::from_double(s.user_discount);
    l.discount_unlocked = discount_unlocked;
    l.patient_required = s.opt_p_name == 1;
    return l;
}

std::optional<EntryBox> check_discount_limit(const BillLimits& l, Money d)
{
    if (!l.super_user && !l.discount_unlocked && d > l.user_discount)
        return EntryBox{"NO PERMISSION", mb_critical, tarvo_title};
    return std::nullopt;
}

// ---- ADD ----

AddDecision decide_add(const SaleBillMember& m, const BillLimits& l, const QDate& bill_date,
                       const QString& sqty, const QString& disc, int mod_mode)
{
    AddDecision d;
    if (!in_period(bill_date, l.fin_yr_start, l.fin_yr_end)) {
        d.box = EntryBox{"INVALID DATE", mb_ok, {}};
        d.focus = EntryField::tex;
        return d;
    }
    if (m.adding.earliest_date_rule && l.earliest_date.isValid() && bill_date < l.earliest_date) {
        d.box = EntryBox{
            "INVALID DATE. Date should be on or after " + fmt_short_date(l.earliest_date), mb_ok, {}};
        d.focus = EntryField::tex;
        return d;
    }
    // The line takes the whole number the box shows once it is left, also
    // when ADD is pressed from inside it.
    d.qty = whole_even(val(sqty));
    // A member that takes no customer return refuses every quantity below 1.
    if (d.qty == 0 || (d.qty < 0 && !m.returns.typed_on_bill)) {
        d.box = EntryBox{"INVALID QUANTITY", mb_ok, {}};
        d.focus = EntryField::txt_sqty;
        return d;
    }
    const Money discount = stored_percent(val(disc));
    if (const std::optional<EntryBox> box = check_discount_range(discount)) {
        d.box = box;
        d.focus = EntryField::txt_disc;
        return d;
    }
    if (d.qty > 0) {
        if (const std::optional<EntryBox> box = check_discount_limit(l, discount)) {
            d.box = box;
            d.focus = EntryField::txt_disc;
            d.empty_discount = true;
            return d;
        }
        d.road = AddDecision::sale;
        return d;
    }
    d.road = mod_mode == 0 && m.returns.typed_on_bill ? AddDecision::customer_return : AddDecision::nothing;
    return d;
}

bool items_notice(int shown_lines, int opt_max_items)
{
    // A data file without the option set (0) has no limit to notice.
    return opt_max_items > 0 && shown_lines > opt_max_items - 1;
}

// ---- Sale line ----

SalePlan plan_sale_line(const SaleBillMember& m, const SaleEntry& e)
{
    SalePlan p;
    if (e.slot < 1)
        p.stop = EntryField::txt_id;
    else if (!e.batch)
        p.stop = EntryField::product;
    else if (e.batch->a_sqty < e.qty)
        p.stop = EntryField::txt_sqty;
    else if (e.mcode == 0)
        p.stop = EntryField::product;
    else if (e.qty < 1)
        p.stop = EntryField::txt_sqty;
    else if (e.rate < Money{})
        p.stop = EntryField::txt_rate;
    if (p.stop != EntryField::none)
        return p;

    const bool rate_zero = e.rate.is_zero();
    // The batch list holds no batch expired before the bill month, so this
    // asks exactly for one that expires in it.
    if (m.adding.checks_expiry_and_price && !rate_zero && e.batch->exp_dt <= e.bill_date)
        p.questions.push_back({"CURRENT MONTH EXPIRY. PROCEED?",
                               mb_yes_no + mb_question + mb_default2,
                               tarvo_title,
                               EntryField::Combo_prod,
                               {}});
    if (rate_zero)
        p.questions.push_back(
            {"SALE RATE IS ZERO. PROCEED?", mb_yes_no + mb_default2, tarvo_title, EntryField::txt_rate, {}});

    p.tax_rate = e.batch->tax_rate.round2();
    const Money disc = stored_percent(e.disc);
    p.amounts = price_sale_line(e.qty, e.rate, disc, p.tax_rate);
    // Selling at the unit purchase rate already asks; without a packing
    // there is no unit purchase rate to hold the price against.
    if (m.adding.checks_expiry_and_price && e.packing != 0) {
        const Money unit_cost = e.batch->p_rate / Money::whole(e.packing);
        if (unit_cost >= e.rate - e.rate.percent(disc))
            p.low_price = EntryQuestion{"LOW PRICE", mb_yes_no + mb_default2, tarvo_title,
                                        EntryField::Combo_prod, "LOW_MARGINE"};
    }
    return p;
}

// A sale line's ADD commits without waiting for the disk's flush (its
// transaction's own setting, written into its one statement): the batch
// and product rows it writes are given up as soon as the COMMIT is written,
// where the other counters' ADDs and SAVEs of the same product waited out
// the flush. The line is a draft: the SAVE's own flush (bill_save.cpp)
// puts it on disk with everything written before it. A server that fails
// before that flush (a crash, an immediate stop, the machine's power; a
// clean stop writes its log out first) takes the line back together with
// the units it took, and the SAVE, which counts the slot's lines, refuses
// the bill (the lines are no longer the user's) rather than saving it short.

LineWrite write_sale_line(Db& db, const SaleBillMember& m, const SaleEntry& e, const SalePlan& plan,
                          int user_id, int retry_limit)
{
    const SaleLineAmounts& a = plan.amounts;
    const QDate exp_dt(e.batch->exp_dt.year(), e.batch->exp_dt.month(), 1);
    const bool joins_bill = e.bill_no != 0;
    // A line added to a saved bill under modification is a draft of it,
    // dated as the bill, while the user holds the bill's saved lines in the
    // slot; its numbers and stamp come at SAVE.
    const QString bill_row = joins_bill ? "s as (select b." + number_column(m) +
                                              " as bill_no, b.inv_date from bills b where " +
                                              saved_lines_condition(m, "b") + " order by b.code limit 1), "
                                        : QString();
    const QString stamp_columns = joins_bill ? QStringLiteral(", saved_bill") : QString();
    const QString stamp_values = joins_bill ? QStringLiteral(", s.bill_no") : QString();
    QVariantList params;
    if (joins_bill)
        params += held_params({m.op, user_id, e.slot, e.bill_no});
    params += QVariantList{e.bill_date,
                           qlonglong(e.mcode),
                           e.batch->batch,
                           exp_dt,
                           qlonglong(e.qty),
                           e.rate.to_variant(),
                           stored_percent(e.disc).to_variant(),
                           e.batch->mrp_in.round2().to_variant(),
                           qlonglong(e.batch->code),
                           output_vat_account(a.vat_class),
                           plan.tax_rate.to_variant(),
                           sale_account(a.vat_class),
                           m.op,
                           user_id,
                           e.sales_boy,
                           user_id,
                           a.dis4.to_variant(),
                           a.dis12.to_variant(),
                           a.dis0.to_variant(),
                           a.vat4.to_variant(),
                           a.vat12.to_variant(),
                           e.slot,
                           a.sale4.to_variant(),
                           a.sale12.to_variant(),
                           a.sale0.to_variant(),
                           a.amount.round2().to_variant()};
    TxOutcome tx;
    LineWrite w;
    try {
        w = write_keyed_row(
            db, retry_limit,
            "with " + bill_row +
                "k as (select nextval('public.bills_code_seq') as bills_code, " +
                commit_without_flush() + ") "
                "insert into bills (code, inv_date, mcode, batch, exp_dt, sqty, rate, disc, mrp_in, invt_ref, "
                "tax_act, tax_rate, sale_act, op, modify, sales_boy, userid, disc_4, disc_12, disc_0, vat4_amt, "
                "vat12_amt, instance, sale4_amt, sale12_amt, sale0_amt, row_amt" +
                stamp_columns + ") select k.bills_code, " +
                (joins_bill ? "coalesce(s.inv_date, ?::date)" : "?") +
                ", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?" + stamp_values +
                " from k" + (joins_bill ? ", s" : "") + " returning code",
            params, tx, joins_bill);
    } catch (const JoinedRowGone&) {
        w.not_held = true;
        w.refusal = line_not_held_box();
        return w;
    }
    w.failed_tries = tx.ok ? tx.tries - 1 : tx.tries;
    if (tx.ok)
        return w;
    w.reason = tx.message;
    w.short_of_stock = tx.sqlstate == sqlstate_stock_below_zero;
    if (w.short_of_stock)
        w.refusal = short_of_stock(db, e.batch->batch, e.batch->code);
    else
        w.refusal = EntryBox{check_data_text(tx.message), mb_ok, {}};
    return w;
}

BillLine sale_bill_line(const SaleEntry& e, const SalePlan& plan, long code)
{
    BillLine l;
    l.product = e.product;
    l.batch = e.batch->batch;
    l.exp_dt = e.batch->exp_dt;
    l.rate = e.rate;
    l.qty = e.qty;
    l.mrp_in = e.batch->mrp_in;
    l.disc = stored_percent(e.disc);
    l.tax_rate = plan.tax_rate;
    l.amounts = plan.amounts;
    l.code = code;
    l.slot = e.slot;
    l.sales_boy = e.sales_boy;
    l.class_places = 4;
    return l;
}

// ---- Customer return ----

ReturnCheck check_return_line(const ReturnEntry& e)
{
    ReturnCheck c;
    const auto refuse = [&c](EntryField f, const QString& prompt) {
        c.stop = f;
        if (!prompt.isEmpty())
            c.box = EntryBox{prompt, mb_ok, {}};
        return c;
    };
    if (e.batch.trimmed().isEmpty())
        return refuse(EntryField::txt_batch, {});
    if (!parse_expiry(e.exp_text).isValid())
        return refuse(EntryField::tex_exp, "INVALID EXP DATE");
    if (e.mrp.is_zero())
        return refuse(EntryField::txt_mrp, "INVALID RATE");
    if (e.unit_rate.is_zero())
        return refuse(EntryField::txt_s_rate, "INVALID RATE");
    if (e.rate.is_zero())
        return refuse(EntryField::txt_rate, "INVALID RATE");
    if (e.mcode == 0)
        return refuse(EntryField::Combo_prod, "INVALID PRODUCT");
    return c;
}

LineWrite write_return_line(Db& db, const ReturnEntry& e, int user_id)
{
    // An MRP with VAT in it is stored without, as the stock rows keep it.
    const Money mrp = e.incl && e.tax_rate > Money{}
                          ? e.mrp / (Money::whole(1) + e.tax_rate.percent(Money::whole(1)))
                          : e.mrp;
    // A pending return: the user's (unsaved 2), priced by the return
    // writer at the rate and VAT typed.
    const std::pair<const char*, QVariant> given[] = {
        {"code", QVariant()},  // the running key, taken in the statement
        {"unsaved", 2},
        {"modify", user_id},
        {"userid", user_id},
        {"vdate", e.bill_date},
        {"pur_bill_dt", e.bill_date},
        {"mcode", qlonglong(e.mcode)},
        {"batch", e.batch.trimmed()},
        {"exp_dt", parse_expiry(e.exp_text)},
        {"p_sqty", qlonglong(e.qty)},
        {"packing", e.packing},
        {"p_rate", e.rate.to_variant()},
        {"rate", e.rate.to_variant()},
        {"mrp_in", e.mrp.to_variant()},
        {"mrp", mrp.to_variant()},
        {"incl", e.incl ? 1 : 0},
        {"disc", stored_percent(e.disc).to_variant()},
        {"p_tax", e.tax_rate.to_variant()},
        {"tax_rate", e.tax_rate.to_variant()},
        {"tax_type", 1},
        {"stk_status", 1},
    };
    QStringList columns;
    QVariantList values;
    for (const auto& [column, value] : given) {
        columns << column;
        values << value;
    }
    const QString row = return_rows::row_json(columns, values);
    TxOutcome tx;
    LineWrite w = write_keyed_row(
        db, retry_limit_stock_add,
        "with k as (select nextval('public.inventory_code_seq') as inv_code) " +
            return_rows::insert_statement(
                columns,
                return_rows::json_row_source("?::jsonb || jsonb_build_object('code', k.inv_code)", "k, "),
                return_rows::Amounts::priced, {}, "returning code"),
        {row}, tx);
    if (!tx.ok)
        w.refusal = EntryBox{"DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_critical, "TARVO "};
    return w;
}

ReturnLine return_grid_line(const ReturnEntry& e, long code)
{
    ReturnLine r;
    r.product = e.product;
    r.batch = e.batch;
    r.exp_dt = parse_expiry(e.exp_text);
    r.qty = e.qty;
    r.rate = e.rate;
    r.mrp_in = e.mrp;
    r.disc = stored_percent(e.disc);
    r.tax_rate = e.tax_rate;
    r.amount = price_sale_line(e.qty, e.rate, r.disc, e.tax_rate).amount.round2();
    r.code = code;
    r.incl = e.incl;
    r.packing = e.packing;
    return r;
}

// ---- Rate fields ----

std::optional<Money> unit_rate_from_mrp(Money packing, Money mrp, bool inclusive, Money tax_rate)
{
    if (packing.is_zero() || mrp.is_zero())
        return std::nullopt;
    Money factor = Money::whole(1);
    if (inclusive) {
        if (vat_class_of(tax_rate) == VatClass::none)
            return Money{};
        factor = Money::whole(1) + tax_rate.percent(Money::whole(1));
    }
    return mrp / (packing * factor);
}

Money unit_rate_of_pack_price(Money pack_price, Money tax_rate, int packing)
{
    const Money before_vat = pack_price / (Money::whole(1) + tax_rate.percent(Money::whole(1)));
    return packing == 0 ? before_vat : before_vat / Money::whole(packing);
}

std::optional<KnownBatch> find_batch(Db& db, long mcode, const QString& batch)
{
    const std::vector<QVariantMap> rows = db.rows(
        "select incl, mrp_in, rate, tax_rate, exp_dt from inventory where mcode = ? and upper(batch) = ? "
        "order by op, code limit 1",
        {qlonglong(mcode), batch.trimmed().toUpper()});
    if (rows.empty())
        return std::nullopt;
    const QVariantMap& r = rows.front();
    return KnownBatch{as_long(r.value("incl")) == 1, Money::from_variant(r.value("mrp_in")),
                      Money::from_variant(r.value("rate")), Money::from_variant(r.value("tax_rate")),
                      r.value("exp_dt").toDate()};
}

EntryBox write_batch_rate(Db& db, bool may_write, long inv_code, Money rate)
{
    if (!may_write)
        return {"NO PERMISSION", mb_critical, tarvo_title};
    if (inv_code == 0)
        return {"NOTHING TO UPDATE", mb_ok, {}};
    try {
        db.run_sql("update inventory set rate = ? where code = ?", {rate.to_variant(), qlonglong(inv_code)});
    } catch (const DbError& passed) {
        log_passed_over("a line's update", passed);
        return {"NOT UPDATED", mb_ok, {}};
    }
    return {"UPDATED", mb_ok, {}};
}

EntryBox write_min_stock(Db& db, long mcode, long min_stk)
{
    try {
        db.run_sql("update medicines set min_stk = ? where mcode = ?",
                   {qlonglong(min_stk), qlonglong(mcode)});
    } catch (const DbError& passed) {
        log_passed_over("a line's update", passed);
        return {"ERROR NOT UPDATED", mb_ok, {}};
    }
    return {"UPDATED", mb_ok, {}};
}

}  // namespace tarvo::billing
