#include "voucher_lines.h"

#include "core/dates.h"
#include "core/msgbox.h"

#include <QRegularExpression>
#include <algorithm>

namespace tarvo::vouchers {

namespace {

// Our own SQLSTATE of a settlement that would take a bill's open amount
// below zero (sql/code/060_triggers_outstandings.sql).
const QString sqlstate_overdrawn = "TV001";

bool is_date(const QString& text)
{
    return parse_short_date(text).isValid();
}

LineCheck fails(Ctl focus)
{
    LineCheck c;
    c.ok = false;
    c.date_passed = true;
    c.focus = focus;
    return c;
}

}  // namespace

const char* const settled_against =
    "exists (select 1 from outstandings s where s.adj_no = o.vno and s.adj_no <> 0 "
    "and outstandings_open_row(s.adj_no, s.party_act) = o.code)";

QVariant date_param(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

Money leading_number(const QString& text)
{
    static const QRegularExpression re(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)))");
    const auto m = re.match(text);
    return m.hasMatch() ? Money::parse(m.captured(1)).value_or(Money{}) : Money{};
}

bool is_number_text(const QString& text)
{
    static const QRegularExpression re(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)\s*$)");
    return re.match(text).hasMatch();
}

LineCheck check_line(const VoucherMember& m, const LineEntry& e, const QDate& fin_yr_start,
                     const QDate& fin_yr_end, bool against_balance)
{
    const QDate vdate = parse_short_date(e.date_text);
    if (!vdate.isValid() || !in_period(vdate, fin_yr_start, fin_yr_end)) {
        LineCheck c;
        c.ok = false;
        c.focus = Ctl::tex;
        c.message = "INVALID DATE";
        c.title = "TARVO INVALID DATA";
        c.style = mb_ok + mb_critical;
        return c;
    }
    const bool against_ref = e.category == int(Category::against_ref);
    if (e.account <= 0)
        return fails(Ctl::combo_accounts);
    if (e.category < 0)
        return fails(Ctl::lis_cat);
    if (e.cash <= 0)
        return fails(Ctl::combo_cash);
    if (m.same_account_focus != Ctl::none && e.cash == e.account)
        return fails(m.same_account_focus);
    if (against_ref && e.bill_text.trimmed().isEmpty())
        return fails(Ctl::combo_bills);
    if (e.due_shown && !is_date(e.due_text))
        return fails(Ctl::tex1);
    if (e.cheque_shown && e.chq_no.trimmed().isEmpty())
        return fails(Ctl::txt_chq_no);
    if (e.cheque_shown && !is_date(e.chq_date_text))
        return fails(Ctl::tex_chq);
    if (e.due_shown && parse_short_date(e.due_text) < vdate)
        return fails(Ctl::tex1);
    const Money amount = leading_number(e.amount_text);
    const bool amount_ok = m.amount_rule == AmountRule::above_zero
                               ? amount > Money{}
                               : is_number_text(e.amount_text) && amount >= Money{};
    if (!amount_ok)
        return fails(Ctl::txt_rec_amt);
    // A cheque number left in a hidden box is saved with the line, so it
    // needs its date too.
    if (!e.chq_no.trimmed().isEmpty() && !is_date(e.chq_date_text))
        return fails(Ctl::tex_chq);
    if (against_balance && against_ref && amount.round2() > leading_number(e.balance_text))
        return fails(Ctl::txt_rec_amt);
    if (!e.rec_no.trimmed().isEmpty() && !is_number_text(e.rec_no))
        return fails(Ctl::txt_rec_no);
    LineCheck ok;
    ok.date_passed = true;
    return ok;
}

VoucherLine line_from_entry(const LineEntry& e)
{
    VoucherLine l;
    l.vdate = parse_short_date(e.date_text);
    l.account = e.account;
    l.cash = e.cash;
    l.account_credited = e.account_credited;
    l.category = Category(std::clamp(e.category, 0, 2));
    l.bill_text = e.bill_text.trimmed();
    l.bill_vno = l.category == Category::against_ref ? e.bill_vno : 0;
    if (l.category == Category::advance)
        l.due_dt = parse_short_date(e.due_text);
    l.amount = leading_number(e.amount_text).round2();
    l.rec_no = long(leading_number(e.rec_no).units() / Money::scale);
    l.chq_no = e.chq_no.trimmed();
    if (!l.chq_no.isEmpty())
        l.chq_dt = parse_short_date(e.chq_date_text);
    l.post = e.post;
    l.unaccounted = e.unaccounted;
    l.narration = e.narration.trimmed();
    return l;
}

// ---------------------------------------------------------------- grid

GridRow grid_row(const VoucherLine& l, int sl_no, const QString& cash_name, const QString& account_name,
                 const QString& ref_code, bool second_only)
{
    GridRow r;
    for (int c = 0; c < line_columns; ++c) r << QString();
    // The cash or bank account first, on its side, then the line's account.
    const QString cash_side = l.account_credited ? "Dr - " : "Cr - ";
    const QString account_side = l.account_credited ? "Cr - " : "Dr - ";
    r[col_accounts] = second_only ? cash_name : cash_side + cash_name + "\n" + account_side + account_name;
    r[col_cash] = QString::number(l.cash);
    r[col_bill] = l.bill_text;
    r[col_ref] = ref_code;
    r[col_rec_no] = QString::number(l.rec_no);
    if (!l.chq_no.isEmpty()) {
        r[col_chq_no] = l.chq_no;
        r[col_chq_dt] = fmt_short_date(l.chq_dt);
    }
    r[col_amount] = l.amount.fmt2();
    r[col_posting] = l.post ? "POST" : "CURRENT";
    r[col_accounted] = l.unaccounted ? "YES" : "NO";
    if (!l.narration.isEmpty() && l.narration != "-")
        r[col_narration] = l.narration;
    r[col_serial] = QString::number(sl_no);
    r[col_account] = QString::number(l.account);
    return r;
}

QString total_text(const VoucherMember& m, const std::vector<GridRow>& rows)
{
    Money total;
    for (const GridRow& r : rows) total += Money::from_text(r[col_amount]);
    return m.total_prefix + total.fmt2();
}

RestoredLine restore_from_row(const GridRow& row)
{
    RestoredLine r;
    r.rec_no = row[col_rec_no];
    r.chq_no = row[col_chq_no];
    if (is_date(row[col_chq_dt]))
        r.chq_date = row[col_chq_dt];
    r.amount = row[col_amount];
    r.post = row[col_posting] == "POST";
    r.unaccounted = row[col_accounted] == "YES";
    r.cash = row[col_cash].toLong();
    r.account = row[col_account].toLong();
    r.narration = row[col_narration];
    return r;
}

// ---------------------------------------------------------------- ADD

namespace {

// How a line's settlement takes its amount: exactly as typed (ADD), or up
// to what the bill has open (the automatic adjustment).
enum class Settle { exact, up_to_open };

// The voucher number of 0 that `sequences` can hold is no number to write:
// the line stops (not a passing conflict, so not tried again).
const QString sqlstate_no_number = "22023";

AddOutcome add_line(Db& db, const VoucherMember& m, long vno, int next_serial, const VoucherLine& line,
                    Settle settle)
{
    AddOutcome out;
    // Fixed column names: the line writes the side its account stands on (a
    // credited party's cr_amt) and settles the other (the bill's dr_amt).
    const QString line_side = line.account_credited ? "cr" : "dr";
    const QString open_side = line.account_credited ? "dr" : "cr";
    // Only a line whose side is its own records that side and its account.
    const bool per_line = m.party_side == PartySide::per_line;
    const TxOutcome tx = run_in_transaction(db, retry_limit_voucher_line, [&](Db& t) {
        out = AddOutcome{};
        Money amount = line.amount;
        if (line.settles()) {
            // The bill's open row is locked before the number is taken:
            // what it holds now is what this line may settle.
            const Money open = Money::from_variant(t.scalar(
                QString("select %1_amt from outstandings where code = outstandings_open_row(?, ?) for update")
                    .arg(open_side),
                {qlonglong(line.bill_vno), qlonglong(line.account)}));
            if (settle == Settle::up_to_open) {
                amount = std::min(amount, open);
                if (amount <= Money{}) {
                    out.result = AddResult::nothing_open;
                    return;
                }
            } else if (amount > open) {
                out.result = AddResult::balance_changed;
                return;
            }
        }
        long v = vno;
        if (v == 0) {
            v = long(take_doc_number(t, "vno"));
            if (v == 0)
                throw DbError(sqlstate_no_number, "the voucher number counter holds 0");
        } else {
            // Another workstation may be adding to the same voucher: one at a
            // time, each past the other's serials. A number just taken is
            // nobody else's until it commits.
            t.scalar("select public.tarvo_take_turn('voucher_lines', ?::integer)", {qlonglong(v)});
        }
        t.note_written("THE LAST VOUCHER");

        QDate due;
        if (line.settles())
            due = line.vdate;
        else if (line.category == Category::advance)
            due = line.due_dt;
        // The serial: the screen's next one, or one past the voucher's highest
        // when another workstation has written beyond it.
        const int sl_no =
            t.scalar(
                 "insert into daybok (vno, sl_no, vdate, v_type, recact, payact, amount, pur_bill_no, "
                 "rec_no, "
                 "chqno, chq_dt, post, unact, narration, due_dt, jv_cr, jv_act) "
                 "select ?::integer, greatest(?::integer, coalesce(max(d.sl_no), 0) + 1), ?::date, ?::text, "
                 "?::integer, ?::integer, ?::numeric, ?::text, ?::text, ?::text, ?::date, ?::smallint, "
                 "?::smallint, ?::text, ?::date, ?::smallint, ?::integer from daybok d where d.vno = ? "
                 "returning sl_no",
                 {qlonglong(v), next_serial, line.vdate, m.v_type, qlonglong(line.recact()),
                  qlonglong(line.payact()), amount.to_variant(), line.bill_text, QString::number(line.rec_no),
                  line.chq_no.isEmpty() ? QString("-") : line.chq_no,
                  date_param(line.chq_no.isEmpty() ? QDate() : line.chq_dt), line.post ? 1 : 0,
                  line.unaccounted ? 1 : 0, line.narration.isEmpty() ? QString("-") : line.narration,
                  date_param(due), per_line && line.account_credited ? 1 : 0,
                  qlonglong(per_line ? line.account : 0), qlonglong(v)})
                .toInt();

        const qlonglong dn_act = m.posting.writes_dn_act ? qlonglong(line.account) : 0;
        // The settlement choice decides what else the line writes: a bill
        // chosen from the list is settled, an advance is a new open row, a
        // line on account writes nothing more (whatever the bill's text).
        if (line.settles()) {
            t.run_sql(
                QString("insert into outstandings (vno, sl_no, v_type, party_act, bill_no, due_dt, %1_amt, "
                        "ori_%1_amt, adj_no, unact, dn_act) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(line_side),
                {qlonglong(v), sl_no, m.v_type, qlonglong(line.account), line.bill_text, line.vdate,
                 amount.to_variant(), amount.to_variant(), qlonglong(line.bill_vno), line.unaccounted ? 1 : 0,
                 dn_act});
        } else if (line.category == Category::advance) {
            t.run_sql(
                QString("insert into outstandings (vno, sl_no, v_type, party_act, bill_no, bill_dt, due_dt, "
                        "%1_amt, ori_%1_amt, unact, dn_act) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(line_side),
                {qlonglong(v), sl_no, m.v_type, qlonglong(line.account), QString("ADVANCE"), line.vdate,
                 date_param(line.due_dt), amount.to_variant(), amount.to_variant(), line.unaccounted ? 1 : 0,
                 dn_act});
        }
        out.result = AddResult::added;
        out.vno = v;
        out.sl_no = sl_no;
        out.amount = amount;
    });
    if (tx.ok)
        return out;
    if (tx.sqlstate == sqlstate_overdrawn) {
        out = AddOutcome{};
        out.result = AddResult::balance_changed;
        return out;
    }
    out = AddOutcome{};
    out.result = AddResult::failed;
    out.prompt = "UNKNOWN ERROR. RETRY.";
    out.title = "TARVO SYSTEM ERROR";
    out.style = mb_ok + mb_critical;
    return out;
}

}  // namespace

AddOutcome add_voucher_line(Db& db, const VoucherMember& m, long vno, int next_serial,
                            const VoucherLine& entered)
{
    // Where only parties take bills (the contra's cash and bank accounts
    // take none), any other account's line is on account, whatever the
    // list was left showing: an advance there would be a payable of a bank.
    VoucherLine line = entered;
    if (m.lines.category_by_group && line.category != Category::on_account &&
        !account_takes_bills(db, line.account)) {
        line.category = Category::on_account;
        line.bill_vno = 0;
        line.bill_text = m.categories.value(int(Category::on_account), line.bill_text);
    }
    AddOutcome out = add_line(db, m, vno, next_serial, line, Settle::exact);
    if (out.result == AddResult::balance_changed) {
        out.figures = read_bill_figures(db, line.account_credited, line.bill_vno, line.account);
        out.prompt = "BILL BALANCE CHANGED ON OTHER COMPUTER.";
        out.title = "TARVO";
        out.style = mb_ok + mb_exclamation;
        out.focus = Ctl::txt_rec_amt;
    }
    return out;
}

// ---------------------------------------------------------------- Del

DeleteResult delete_voucher_line(Db& db, long vno, int sl_no)
{
    DeleteResult result = DeleteResult::failed;
    const TxOutcome tx = run_in_transaction(db, retry_limit_voucher_line, [&](Db& t) {
        // The line's open row is locked first: a settlement made against it
        // elsewhere either came before or waits for the Del. One that came
        // while the lock was awaited is seen only by a statement begun after
        // it, so the settlements are looked for in a statement of their own.
        t.rows("select o.code from outstandings o where o.vno = ? and o.sl_no = ? and o.sl_no > 0 and "
               "o.adj_no = 0 for update",
               {qlonglong(vno), sl_no});
        if (t.scalar(QString("select count(*) from outstandings o where o.vno = ? and o.sl_no = ? and "
                             "o.sl_no > 0 and o.adj_no = 0 and %1")
                         .arg(settled_against),
                     {qlonglong(vno), sl_no})
                .toLongLong() > 0) {
            result = DeleteResult::referenced;
            return;
        }
        const bool found =
            t.run_sql("delete from daybok where vno = ? and sl_no = ?", {qlonglong(vno), sl_no}) > 0;
        t.run_sql("delete from outstandings where vno = ? and sl_no = ?", {qlonglong(vno), sl_no});
        result = found ? DeleteResult::deleted : DeleteResult::vanished;
    });
    if (!tx.ok)
        return DeleteResult::failed;
    return result;
}

bool voucher_holds_rows(Db& db, long vno)
{
    return db.scalar("select 1 from outstandings where vno = ? and adj_no = 0 and sl_no < 0 limit 1",
                     {qlonglong(vno)})
        .isValid();
}

// ---------------------------------------------------------------- loading

std::optional<LoadedVoucher> load_voucher(Db& db, const VoucherMember& m, long vno)
{
    // Column 3 of every line: the first settlement or advance row of the voucher.
    const QVariant first_ref =
        db.scalar("select code from outstandings where vno = ? order by code limit 1", {qlonglong(vno)});
    const QString ref = first_ref.isValid() ? first_ref.toString() : QString("0");
    Recordset rs = db.open_query(
        "select d.sl_no, d.vdate, d.recact, d.payact, d.amount, d.pur_bill_no, d.rec_no, d.chqno, d.chq_dt, "
        "d.post, "
        "d.unact, d.narration, d.jv_cr, d.jv_act, coalesce(r.name, '') as rec_name, coalesce(p.name, '') as "
        "pay_name "
        "from daybok d left join ledger_acts r on r.code = d.recact left join ledger_acts p on p.code = "
        "d.payact "
        "where d.v_type = ? and d.vno = ? and (d.vat_dn = 0 or not ?) order by d.sl_no, d.code",
        {m.v_type, qlonglong(vno), m.loading.opens_plain_only});
    if (rs.eof())
        return std::nullopt;
    LoadedVoucher v;
    v.vdate = rs["vdate"].toDate();
    for (; !rs.eof(); rs.move_next()) {
        VoucherLine l;
        // A journal line names its own account and side; the other members
        // stand on their fixed side.
        const bool per_line = m.party_side == PartySide::per_line;
        const long recact = rs.integer("recact");
        const long payact = rs.integer("payact");
        l.account_credited = per_line ? rs.integer("jv_cr") == 1 : m.party_side == PartySide::credited;
        l.account = l.account_credited ? payact : recact;
        l.cash = l.account_credited ? recact : payact;
        l.bill_text = rs.text("pur_bill_no");
        l.rec_no = long(leading_number(rs.text("rec_no")).units() / Money::scale);
        const QString chq = rs.text("chqno");
        if (!chq.isEmpty() && chq != "-") {
            l.chq_no = chq;
            l.chq_dt = rs["chq_dt"].toDate();
        }
        l.amount = Money::from_variant(rs["amount"]);
        l.post = rs.integer("post") != 0;
        l.unaccounted = rs.integer("unact") == 1;
        l.narration = rs.text("narration");
        const QString rec_name = rs.text("rec_name").toUpper();
        const QString pay_name = rs.text("pay_name").toUpper();
        const int sl_no = int(rs.integer("sl_no"));
        v.rows.push_back(grid_row(l, sl_no, l.account_credited ? rec_name : pay_name,
                                  l.account_credited ? pay_name : rec_name, ref,
                                  m.lines.grid_names_second_only));
        v.last_serial = sl_no;
    }
    return v;
}

// ---------------------------------------------------------------- automatic adjustment

AutoAdjustOutcome auto_adjust(Db& db, const VoucherMember& m, long vno, int serial, const VoucherLine& base,
                              const std::vector<OpenBill>& bills, Money amount)
{
    AutoAdjustOutcome out;
    out.vno = vno;
    out.last_serial = serial;
    out.remaining = amount;
    for (const OpenBill& bill : bills) {
        if (out.remaining <= Money{})
            break;
        VoucherLine line = base;
        line.category = Category::against_ref;
        line.bill_vno = bill.vno;
        line.bill_text = bill.bill_no.trimmed();
        line.amount = out.remaining;
        const AddOutcome added = add_line(db, m, out.vno, out.last_serial + 1, line, Settle::up_to_open);
        if (added.result == AddResult::nothing_open)
            continue;
        if (added.result != AddResult::added) {
            out.failed = true;
            out.prompt = "UNKNOWN ERROR. RETRY.";
            out.title = "TARVO SYSTEM ERROR";
            out.style = mb_ok + mb_critical;
            break;
        }
        line.amount = added.amount;
        out.vno = added.vno;
        out.last_serial = added.sl_no;
        out.remaining -= added.amount;
        out.lines.push_back({line, added.sl_no});
    }
    return out;
}

}  // namespace tarvo::vouchers
