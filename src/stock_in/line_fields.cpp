/*
 * Holds the rules between the entry fields of a stock-in line: what may be accepted, what one
 * field makes of another, and what is stored. Nothing here touches the screen; functions take the
 * field texts and answer with a check result, questions, a new text or a FieldUpdates list for the
 * caller to apply. check_before_add builds on validate_line_fields, and stock_line_from_fields
 * turns the accepted texts into values. The settings in StockInMember choose between variants of a
 * rule, so one change can reach several kinds of entry.
 */
#include "line_fields.h"

#include "core/dates.h"
#include "core/vat_classes.h"
#include "figures.h"

namespace tarvo::stock_in {

namespace {

const Money hundred = Money::whole(100);

// One decimal, as the margin labels and the list's P.PRO compare.
QString one_decimal(const QString& text)
{
    return fixed(val(text), 1);
}

}  // namespace

// The number that opens an entry is the value stored for it, read by leading_number. Entries must
// stay in this order, because other code turns a number into a position by subtracting 1.
const QStringList& tax_type_items()
{
    static const QStringList items = {"1. TRP ON P.QTY", "2. TRP ON P.QTY + F.QTY", "3. MRP ON P.QTY",
                                      "4. MRP ON P.QTY + F.QTY"};
    return items;
}

const QStringList& stock_type_items()
{
    static const QStringList items = {"1. SALABLE",    "2. EXTRA1",      "3. EXTRA2",
                                      "4. EXTRA3",     "5. EXTRA4",      "6. SHORT SUPPLIED",
                                      "7. BROKEN",     "8. EXPIRED",     "9. DISCONTINUED",
                                      "10. DEFECTIVE", "11. NON MOVING", "12. OTHER NON SALABLE"};
    return items;
}

// Reads the number at the start of a list entry, so "10. DEFECTIVE" gives 10. take_up_line also
// uses it on grid cells that hold the bare number.
int leading_number(const QString& item_text)
{
    return static_cast<int>(val(item_text).round0().units() / Money::scale);
}

std::optional<QString> FieldUpdates::text_of(Ctl c) const
{
    std::optional<QString> found;
    // The search runs to the end on purpose: when a control was set twice, the later text is the
    // one that counts.
    for (const auto& [ctl, text] : texts)
        if (ctl == c)
            found = text;
    return found;
}

// ---- Checks ----

LineCheck validate_line_fields(const LineFields& f, Ctl inclusive_mrp_focus)
{
    // The checks stop at the first failure, so their order decides which message the user sees
    // when several fields are wrong.
    if (f.batch.trimmed().isEmpty())
        return LineCheck::fail("INVALID BATCH NO.", Ctl::txt_batch, Ctl::txt_batch);
    if (!parse_expiry(f.expiry).isValid())
        return LineCheck::fail("INVALID EXPIRY.", Ctl::tex_exp);
    // Quantities are whole packs: a decimal or negative quantity would put a
    // stock the batch never had into the data file.
    if (!is_whole_quantity(f.qty))
        return LineCheck::fail("INVALID QUANTITY.", Ctl::txt_p_qty);
    if (!is_whole_quantity(f.fqty))
        return LineCheck::fail("INVALID QUANTITY.", Ctl::txt_p_fqty);
    // Both texts are known to be whole quantities by now, so toInt can be used. Only the sum must
    // reach 1: a line of 0 charged and 1 free passes.
    if (f.qty.trimmed().toInt() + f.fqty.trimmed().toInt() < 1)
        return LineCheck::fail("INVALID QUANTITY.", Ctl::txt_p_qty);
    const Money mrp = val(f.mrp);
    const Money mrp_in = val(f.mrp_in);
    if (mrp <= Money{})
        return LineCheck::fail("INVALID MRP.", Ctl::txt_mrp, Ctl::txt_mrp);
    // The MRP for tax may equal the inclusive MRP, as it does when no tax is contained in it, but
    // may not exceed it.
    if (mrp_in <= Money{} || mrp > mrp_in)
        return LineCheck::fail("INVALID INCLUSIVE MRP.", inclusive_mrp_focus, Ctl::txt_mrp_in);
    if (val(f.s_rate1) <= Money{})
        return LineCheck::fail("INVALID SALE RATE.", Ctl::txt_s_rate1, Ctl::txt_s_rate1);
    // A negative rate, tax or discount would turn the line's amounts and the
    // batch's landed cost upside down.
    const std::pair<const QString*, Ctl> not_negative[] = {{&f.p_rate, Ctl::txt_p_rate},
                                                           {&f.p_tax, Ctl::txt_p_tax},
                                                           {&f.disc, Ctl::txt_disc},
                                                           {&f.schm_percent, Ctl::txt_schm_percent},
                                                           {&f.tax_rate, Ctl::txt_tax_rate}};
    // Zero passes for all five; only a value below zero is refused.
    for (const auto& [text, ctl] : not_negative)
        if (val(*text) < Money{})
            return LineCheck::fail("INVALID DATA", ctl);
    if (f.tax_type_index < 0)
        return LineCheck::fail("INVALID SELECTION", Ctl::combo_inv_type);
    if (f.stock_type_index < 0)
        return LineCheck::fail("INVALID SELECTION", Ctl::combo_stock_type);
    // Asks only whether a rack is set, so a rack code of 0 is accepted.
    if (!f.rack_code)
        return LineCheck::fail("INVALID SELECTION", Ctl::combo_rak);
    return LineCheck::pass();
}

namespace {
// Gives a reference into the header fields, so h must live as long as the result is used. Controls
// other than tex1 and tex lead to the line date.
const QString& date_text(const HeaderFields& h, Ctl c)
{
    switch (c) {
        case Ctl::tex1:
            return h.bill_date;
        case Ctl::tex:
            return h.input_date;
        default:
            return h.line_date;
    }
}
}  // namespace

LineCheck check_before_add(const StockInMember& m, const HeaderFields& h, const LineFields& f)
{
    // Members without a party have no supplier to choose and skip this check.
    if (m.party != PartyKind::none && !h.supplier_chosen)
        return LineCheck::fail("INVALID SUPPLIER NAME", Ctl::combo_accounts);
    // Each member lists the dates it needs, and the first invalid one in that list is reported.
    for (Ctl c : m.add_date_checks)
        if (!parse_short_date(date_text(h, c)).isValid())
            return LineCheck::fail("INVALID DATE", c);
    if (f.mcode == 0)
        return LineCheck::fail("INVALID PRODUCT", Ctl::txt_product, Ctl::txt_product);
    // Runs after supplier, dates and product, so a field error is reported only once those are in
    // order.
    const LineCheck fields = validate_line_fields(f, m.inclusive_mrp_focus);
    if (!fields.ok)
        return fields;
    // A line without its entry date cannot be written: back to the date, no word.
    if (m.adding.line_date_checked_after_fields && !parse_short_date(h.line_date).isValid())
        return LineCheck::fail(QString(), Ctl::tex2);
    return LineCheck::pass();
}

LineCheck check_before_modify(const StockInMember& m, const HeaderFields& h, const LineFields& f)
{
    if (f.mcode == 0)
        return LineCheck::fail("INVALID PRODUCT", Ctl::txt_product, Ctl::txt_product);
    if (m.parts.line_date && !parse_short_date(h.line_date).isValid())
        return LineCheck::fail("INVALID DATE", Ctl::tex2);
    // The label that counts depends on the member: margin on cost or margin on the sale rate. It
    // is read as it stands on the screen, so it must be up to date before this is called.
    const QString& margin = m.variation_margin == MarginLabel::profit ? f.profit : f.profit_sale;
    // Selling exactly at cost, a margin of 0, is still accepted.
    if (val(margin) < Money{})
        return LineCheck::fail("WARNING : NEGATIVE PROFIT MARGINS. PRODUCT WILL NOT BE ACCEPTED.",
                               Ctl::txt_p_rate);
    return LineCheck::pass();
}

// Returns the questions in the order they are to be asked, margin before tax rate. An empty result
// means that the line agrees with the earlier purchase.
std::vector<Question> variation_questions(const StockInMember& m, const LineFields& f,
                                          const EarlierPurchaseFigures& earlier, bool for_modify)
{
    std::vector<Question> out;
    const bool on_profit = m.variation_margin == MarginLabel::profit;
    const QString& label = on_profit ? f.profit : f.profit_sale;
    const QString& listed = on_profit ? earlier.p_pro : earlier.s_pro;
    // The list shows P.PRO with one decimal and S.PRO with two, the labels
    // one or more: both sides are compared at one decimal, so that the same
    // rates and pack never count as a variation.
    if (m.margins.asks_variation && one_decimal(listed) != one_decimal(label)) {
        if (for_modify)
            out.push_back({"WANRING : DIFFERENCE IN PROFIT MARGINS. PRESENT MARGINE " + label + " PROCEED?",
                           mb_yes_no + mb_question + mb_default2, "TARVO WARNING", Ctl::none});
        else
            out.push_back(
                {"WARNING : VARIATIONS IN PROFIT MARGINS.PROCEED? PRESENT MARGINE " + f.profit_sale + " % ",
                 mb_yes_no + mb_question + mb_default2, "TARVO WARING", Ctl::txt_p_rate});
    }
    // Compared as numbers, so "5" and "5.00" count as the same rate.
    if (val(f.tax_rate) != val(earlier.vat)) {
        if (for_modify)
            out.push_back({"DIFFERENCE IN PREVIOUS AND PRESENT TAX RATES. PROCEED?",
                           mb_yes_no + mb_critical + mb_default2, " TARVO : INCOSISTENT DATA",
                           Ctl::txt_tax_rate});
        else
            out.push_back({"EARLIER TAX RATE AND PRESENT TAX RATE DIFFERS. PROCEED?",
                           mb_yes_no + mb_critical + mb_default2, " TARVO INCOSISTENT DATA",
                           Ctl::txt_tax_rate});
    }
    return out;
}

// ---- Stored values ----

int purchase_rate_places(const StockInMember& m)
{
    // fill_from_fields and row storage both take their places from here, so the rate shown and the
    // rate stored are cut alike.
    return m.fields.rate_follows == RateFollows::mrp_for_tax ? 4 : 2;
}

// Does no checking of its own: unreadable quantities become 0, a missing type or rack becomes 0,
// and an invalid date is passed on. The checks have to come first.
StockLine stock_line_from_fields(const LineFields& f, int rate_places)
{
    StockLine l;
    l.mcode = f.mcode;
    l.batch = f.batch.trimmed();
    l.exp_dt = parse_expiry(f.expiry);
    l.p_sqty = f.qty.trimmed().toInt();
    l.p_fqty = f.fqty.trimmed().toInt();
    // The pack is rounded to a whole number of units before it is stored.
    l.packing = static_cast<int>(val(f.pack).round0().units() / Money::scale);
    // Each box to the places its grid column shows, so that what is stored
    // is what the amounts are computed from: two for the purchase rate
    // (four where it follows the MRP), taxes and discounts
    // ("#########0.00", halves away from zero), four for the sale rate and
    // MRPs (as every box is read).
    l.p_rate = rate_places >= 4 ? val(f.p_rate) : val(f.p_rate).round2();
    l.rate = val(f.s_rate1);
    l.mrp = val(f.mrp);
    l.mrp_in = val(f.mrp_in);
    l.incl = f.inclusive ? 1 : 0;
    l.p_tax = val(f.p_tax).round2();
    l.disc = val(f.disc).round2();
    l.schm_disc = val(f.schm_percent).round2();
    l.tax_rate = val(f.tax_rate).round2();
    // The bounds test keeps a position of -1, or one past the list, from reading outside it; both
    // give 0, which is no entry's number.
    l.tax_type = f.tax_type_index >= 0 && f.tax_type_index < tax_type_items().size()
                     ? leading_number(tax_type_items()[f.tax_type_index])
                     : 0;
    l.stk_status = f.stock_type_index >= 0 && f.stock_type_index < stock_type_items().size()
                       ? leading_number(stock_type_items()[f.stock_type_index])
                       : 0;
    l.rak_id = f.rack_code.value_or(0);
    l.line_date = parse_short_date(f.line_date);
    l.note = f.note.trimmed();
    l.checked = f.checked ? 1 : 0;
    return l;
}

SaleAccounts sale_accounts_for_rate(Money tax_rate)
{
    const VatClass c = vat_class_as_typed(tax_rate);
    // A rate that belongs to no VAT class leaves both accounts empty.
    if (c == VatClass::none)
        return {};
    // The exempt class has no output-VAT account: the row keeps its own.
    const int tax_act = output_vat_account(c);
    return {tax_act ? std::optional<int>(tax_act) : std::nullopt, sale_account(c)};
}

// ---- Calculations while typing ----

namespace {

// Regime 2, which any number but 0 and 1 stands for.
bool newest_regime(int vat_scheme)
{
    return vat_scheme != 0 && vat_scheme != 1;
}

}  // namespace

std::optional<QString> step_vat_class(const StockInMember& m, int vat_scheme, const QString& now)
{
    // A member with a fixed regime of 0 or more overrides the regime passed in; a negative setting
    // means that the caller's is used.
    if (m.vat_step_regime >= 0)
        vat_scheme = m.vat_step_regime;
    // Exempt, low, high and round again, at the regime's rates.
    switch (vat_class_as_typed(val(now))) {
        case VatClass::exempt:
            return regime_rate(VatClass::low, vat_scheme).fmt2();
        case VatClass::low: {
            const Money high = regime_rate(VatClass::high, vat_scheme);
            // Only the way the text is written differs here; both branches carry the same high
            // rate.
            return newest_regime(vat_scheme) && m.fields.vat_step_writes_14_plain ? plain(high) : high.fmt2();
        }
        case VatClass::high:
            return regime_rate(VatClass::exempt, vat_scheme).fmt2();
        case VatClass::none:
            break;
    }
    // A rate outside the three classes has no next step, and the empty result tells the caller so.
    return std::nullopt;
}

namespace {

// The VAT classes whose VAT the derivation takes out of an inclusive MRP.
bool derives_rate(const StockInMember& m, int vat_scheme, Money r)
{
    const VatClass c = vat_class_as_typed(r);
    // Exempt rates and rates of no class are never derived here; derive_mrp_for_tax deals with a
    // zero rate before asking.
    if (c != VatClass::low && c != VatClass::high)
        return false;
    if (m.fields.derives_every_class)
        return true;
    // Regime 0 takes its own low rate, the later ones every low rate; the
    // high class its regime's own rate, or on some members regime 1's under 2.
    if (c == VatClass::low)
        return vat_scheme != 0 || r == regime_rate(VatClass::low, 0);
    // An exact match is required: a high-class rate of another regime is turned down, apart from
    // the one exception in the second half of the condition.
    return r == regime_rate(VatClass::high, vat_scheme) ||
           (m.fields.derives_13_5_under_2 && newest_regime(vat_scheme) &&
            r == regime_rate(VatClass::high, 1));
}

QString unit_rate_of(const QString& mrp_text, const QString& pack_text)
{
    const Money pack = val(pack_text);
    // A missing, zero or negative pack gives a plain zero rate instead of a division.
    if (pack <= Money{})
        return "0.00";
    return (Fraction::of_money(val(mrp_text)) / Fraction::of_money(pack)).fixed(4);
}

}  // namespace

// Taking 5 per cent out of an inclusive MRP of 105 gives 100.0000, and a pack of 10 then makes the
// sale rate 10.0000. This holds for rates that derives_rate accepts.
FieldUpdates derive_mrp_for_tax(const StockInMember& m, int vat_scheme, bool lock_ptax, const LineFields& f)
{
    FieldUpdates u;
    const Money rate = val(f.tax_rate);
    const Fraction mrp_in = Fraction::of_money(val(f.mrp_in));
    std::optional<QString> mrp;
    // Without tax in it the MRP is the MRP typed, shown as money is.
    if (!f.inclusive)
        mrp = mrp_in.fixed(2);
    else if (rate.is_zero())
        mrp = mrp_in.fixed(4);
    else if (derives_rate(m, vat_scheme, rate))
        mrp = (mrp_in / (Fraction(1) + Fraction::percent(rate))).fixed(4);
    // When the rate is not one to derive from, the MRP for tax and the sale rate are both left out
    // of the updates, so what was typed there remains.
    if (mrp) {
        u.set(Ctl::txt_mrp, *mrp);
        // Worked out from the rounded MRP text, so the sale rate always matches the MRP on the
        // screen.
        u.set(Ctl::txt_s_rate1, unit_rate_of(*mrp, f.pack));
    }
    // Independent of the MRP: with the lock on, the purchase tax takes the text of the VAT rate
    // even if no MRP was derived.
    if (lock_ptax)
        u.set(Ctl::txt_p_tax, f.tax_rate);
    return u;
}

std::optional<int> tax_type_after_vat_change(const StockInMember& m, const QString& vat, int saved_index)
{
    if (!m.fields.tax_type_follows_vat)
        return std::nullopt;
    // Position 0 is "1. TRP ON P.QTY". Other rates go back to the position the caller saved, so a
    // change to the high class and back loses nothing.
    if (vat_class_as_typed(val(vat)) == VatClass::high)
        return 0;
    return saved_index;
}

// An empty optional in the result means no new text for the label. The purchase discount enters
// only on the discount path; the other path works from the full purchase rate.
Margins compute_margins(const StockInMember& m, MarginChange change, const LineFields& f)
{
    const Fraction pack = Fraction::of_money(val(f.pack));
    const Fraction p_rate = Fraction::of_money(val(f.p_rate));
    const Fraction s_rate = Fraction::of_money(val(f.s_rate1));
    const Fraction hundred_f = Fraction::of_money(hundred);
    const QString invalid = "INVALID PARAMETER";
    const bool on_discount = change == MarginChange::discount ||
                             (change == MarginChange::purchase_rate && m.fields.rate_change_uses_discount);

    Margins out;
    // Checked before both paths, since each divides by the pack.
    if (pack.is_zero())
        return {std::nullopt, invalid};
    if (on_discount) {
        // A rate of 100 less 10 per cent over a pack of 10 costs 9 a unit; sold at 12, that is a
        // margin of 25.00 per cent of the sale rate. The margin on cost is not worked out on this
        // path.
        const Fraction cost = (p_rate - p_rate * Fraction::percent(val(f.disc))) / pack;
        if (s_rate.is_zero())
            return {std::nullopt, invalid};
        return {std::nullopt, (hundred_f * (s_rate - cost) / s_rate).fixed(2)};
    }
    const Fraction cost = p_rate / pack;
    const Fraction margin = s_rate - cost;
    // With the pack not zero, this also rules out a zero purchase rate, which the second formula
    // below divides by.
    if (cost.is_zero())
        return {std::nullopt, invalid};
    // Both formulas give the same ratio, and only the number of decimals differs. A cost of 10 and
    // a sale rate of 12 make 20 per cent.
    if (change == MarginChange::sale_rate)
        out.profit = (hundred_f * margin / cost).fixed(m.profit_decimals_on_sale_rate);
    else
        out.profit = (hundred_f * margin * pack / p_rate).fixed(1);
    // The margin on cost is still valid here, at -100 per cent, so it is returned while the other
    // label shows the error text.
    if (s_rate.is_zero()) {
        out.profit_sale = invalid;
        return out;
    }
    out.profit_sale = (hundred_f * margin / s_rate).fixed(1);
    return out;
}

QString text1_from_sale_rate(const LineFields& f)
{
    const Fraction r = Fraction::of_money(val(f.s_rate1));
    // The price of a whole pack with VAT: 12 a unit at 5 per cent and a pack of 10 gives 126.00.
    return (r * (Fraction(1) + Fraction::percent(val(f.tax_rate))) * Fraction::of_money(val(f.pack)))
        .fixed(2);
}

// The reverse of text1_from_sale_rate: 126 / 1.05 / 10 gives 12.0000.
std::optional<QString> sale_rate_from_text1(const LineFields& f)
{
    const Fraction pack = Fraction::of_money(val(f.pack));
    const Fraction divisor = Fraction(1) + Fraction::percent(val(f.tax_rate));
    // The second divisor is zero at a tax rate of -100, so both are tested before dividing.
    if (pack.is_zero() || divisor.is_zero())
        return std::nullopt;
    return (Fraction::of_money(val(f.text1)) / divisor / pack).fixed(4);
}

FieldUpdates sale_rate_key(QChar key, const LineFields& f)
{
    FieldUpdates u;
    // The number typed in the sale rate box is read as a percentage here, not as a rate.
    const Fraction n = Fraction::percent(val(f.s_rate1));
    const Fraction pack = Fraction::of_money(val(f.pack));
    QString rate = fixed(val(f.s_rate1), 4);
    if (!pack.is_zero()) {
        // Minus marks up the unit cost: rate 100, pack 10 and a typed 20 give 12.0000. Plus marks
        // down the unit MRP: MRP 150, pack 10 and a typed 20 also give 12.0000. Another key, or a
        // zero pack, just writes the typed number with four decimals.
        if (key == '-')
            rate = (Fraction::of_money(val(f.p_rate)) / pack * (Fraction(1) + n)).fixed(4);
        else if (key == '+')
            rate = (Fraction::of_money(val(f.mrp)) / pack * (Fraction(1) - n)).fixed(4);
    }
    u.set(Ctl::txt_s_rate1, rate);
    // Text1 must follow the new rate, so it is computed from a copy of the fields that already
    // holds it.
    LineFields after = f;
    after.s_rate1 = rate;
    u.set(Ctl::Text1, text1_from_sale_rate(after));
    return u;
}

std::optional<QString> mrp_from_purchase_tax(const LineFields& f)
{
    // Text that is not a number gives no result, which is different from a result of zero; an
    // inclusive MRP of 105 with a purchase tax of 5 gives 100.0000.
    if (!is_number(f.mrp_in) || !is_number(f.p_tax))
        return std::nullopt;
    return (Fraction::of_money(val(f.mrp_in)) / (Fraction(1) + Fraction::percent(val(f.p_tax)))).fixed(4);
}

// Restates the scheme amount per pack as a percentage of the sale rate: a rate of 100 with scheme
// 5 and a sale rate of 12 gives 41.67.
QString scheme_on_sale_rate(const LineFields& f)
{
    const Money s_rate = val(f.s_rate1);
    // The sale rate is the divisor, so an empty or zero one is answered first.
    if (s_rate.is_zero())
        return "0.00";
    const Money v = (Fraction::of_money(val(f.p_rate)) * Fraction::of_money(val(f.schm_percent)) /
                     Fraction::of_money(s_rate))
                        .money_away();
    return fixed(v, 2);
}

// ---- Clearing and filling ----

FieldUpdates clear_line_fields(const StockInMember& m, bool keep_disc)
{
    FieldUpdates u;
    u.set(Ctl::txt_batch, "");
    u.set(Ctl::tex_exp, "");
    u.set(Ctl::txt_p_rate, "0.00");
    if (!m.fields.clear_keeps_tax)
        u.set(Ctl::txt_p_tax, "0.00");
    // The discount survives for either reason: the caller asked for it, or the member keeps its
    // tax fields when clearing.
    if (!keep_disc && !m.fields.clear_keeps_tax)
        u.set(Ctl::txt_disc, "0.00");
    u.set(Ctl::txt_p_qty, "0");
    u.set(Ctl::txt_p_fqty, "0");
    u.set(Ctl::txt_mrp, "0.00");
    u.set(Ctl::txt_mrp_in, "0.00");
    u.set(Ctl::txt_s_rate1, "0.00");
    if (!m.fields.clear_keeps_tax)
        u.set(Ctl::txt_tax_rate, "0");
    u.set(Ctl::txt_product, "");
    // Code 0 stands for no product, and check_before_add refuses a line that has it.
    u.product_tag = 0;
    u.set(Ctl::txt_pack, "");
    u.hide_prev_purchases = true;
    u.clear_batches = true;
    u.rack_none = true;
    return u;
}

FieldUpdates fill_from_earlier_batch(const StockInMember& m, const EarlierBatch& b)
{
    // The order of the writes matters where they run the field rules: the
    // MRPs first, then the rates, then the VAT class, then the scheme.
    FieldUpdates u;
    if (m.choice.fill_takes_batch) {
        u.set(Ctl::txt_batch, b.batch);
        u.set(Ctl::tex_exp, fmt_expiry(b.exp_dt));
    }
    u.set(Ctl::txt_mrp, fixed(b.mrp, 2));
    u.set(Ctl::txt_mrp_in, fixed(b.mrp_in, 2));
    // Some members take over the earlier sale rate as the new purchase rate, cut to the same two
    // places.
    u.set(Ctl::txt_p_rate, fixed(m.choice.fill_rate_from_sale_rate ? b.rate : b.p_rate, 2));
    // The sale side (credit note, opening stock) writes the sale rate with
    // the rate, before the VAT class moves them; the purchase writes it last.
    const bool sale_side = m.history == HistoryKind::margins;
    const QString sale_rate = fixed(b.rate, m.batch_fill_sale_rate_decimals);
    if (sale_side)
        u.set(Ctl::txt_s_rate1, sale_rate);
    u.set(Ctl::txt_p_tax, fixed(b.p_tax, 2));
    if (m.choice.fill_sets_disc)
        u.set(Ctl::txt_disc, fixed(b.disc, 2));
    u.set(Ctl::txt_tax_rate, fixed(b.tax_rate, 2));
    u.set(Ctl::txt_schm_percent, fixed(b.schm_disc, 2));
    // The counterpart of the write above: one of the two runs, never both, so the sale rate is set
    // once.
    if (!sale_side)
        u.set(Ctl::txt_s_rate1, sale_rate);
    u.rack_code = b.rack_id;
    u.rack_last_if_missing = !sale_side;
    u.inclusive = b.incl == 1;
    // Leaving here keeps both type positions unset, so the caller gets no new selection for them.
    if (!m.choice.fill_sets_types)
        return u;
    // Finds the entry whose leading number matches. A stored stock type of 0 or 13 matches none of
    // the twelve and selects position 11, the last.
    auto position = [](const QStringList& items, int number) {
        for (int i = 0; i < items.size(); ++i)
            if (leading_number(items[i]) == number)
                return i;
        return int(items.size()) - 1;  // stepping through the list ends on its last entry
    };
    u.tax_type_index = position(tax_type_items(), b.tax_type);
    u.stock_type_index = position(stock_type_items(), b.stk_status);
    return u;
}

// ---- Keys ----

bool dropped_by_key_filter(QChar c)
{
    // Tells the caller which characters to swallow; it changes nothing itself.
    return c == '*' || c == '\\' || c == '#';
}

// An apostrophe becomes a backquote and other characters pass unchanged, so the length of the
// typed text stays the same.
QChar product_field_char(QChar c)
{
    return c == '\'' ? QChar('`') : c;
}

}  // namespace tarvo::stock_in
