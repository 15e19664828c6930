#include "voucher_ledger.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/work_tables.h"

namespace tarvo::vouchers {

namespace {

// One statement reads the opening balance and every voucher touching the
// account in the period (its net to the account over all its rows, those
// dated outside the period too; the option and the voucher type choose only
// which vouchers are listed), writes them to
// `ledger_prt` (the opening row, a row per voucher and a narration row
// after each voucher that has one) and returns them with the running
// balance, so the screen and the work table cannot differ.
const char* const ledger_sql = R"sql(
with p as (
    select ?::integer as act, ?::date as d0, ?::date as d1, ?::integer as opt, ?::text as op_type,
           ?::boolean as by_type, ?::numeric as opening, nullif(?::text, '') as vt
),
op as (select p.opening as amount from p),
v as (
    select d.vno,
           max(d.vdate) filter (where d.shown) as vd,
           max(d.bill_no) filter (where d.shown) as bn,
           max(d.chqno) filter (where d.shown) as chn,
           max(d.v_type) filter (where d.shown) as vt,
           coalesce(max(d.narration) filter (where d.shown), '-') as vnar,
           max(d.rec_no) filter (where d.shown) as recno,
           max(d.pur_bill_no) filter (where d.shown) as p_bill,
           sum(d.dr - d.cr) as net
      from (select d.vno, d.vdate, d.bill_no, d.chqno, d.v_type, d.narration, d.rec_no, d.pur_bill_no,
                   case when d.recact = p.act then d.amount else 0 end as dr,
                   case when d.payact = p.act then d.amount else 0 end as cr,
                   d.vdate >= p.d0 and (p.d1 is null or d.vdate <= p.d1)
                   and (p.opt < 0 or d.unact = p.opt) and (p.vt is null or d.v_type = p.vt) as shown
              from daybok d, p
             where (d.recact = p.act or d.payact = p.act)
               and d.vno in (select x.vno from daybok x, p
                              where (x.recact = p.act or x.payact = p.act)
                                and x.vdate >= p.d0 and (p.d1 is null or x.vdate <= p.d1))) d
     group by d.vno
    having bool_or(d.shown)
),
r as (
    select v.*,
           (select amount from op)
             + sum(v.net) over (order by case when (select by_type from p) then v.vt end, v.vd, v.vno) as run
      from v
),
ins as (
    insert into ledger_prt (vdate, v_type, vno, rec_amt, pay_amt, run_total, bill_no, chqno, narration)
    select p.d0::text, p.op_type, 0, case when op.amount > 0 then op.amount else 0 end,
           case when op.amount > 0 then 0 else op.amount end, 0, '-', '-', '-'
      from p, op
    union all
    select r.vd::text, r.vt, r.vno, case when r.net >= 0 then r.net else 0 end,
           case when r.net >= 0 then 0 else r.net end, r.run, coalesce(r.bn, '-'), coalesce(r.chn, '-'), '-'
      from r
    union all
    select '-', 'n', r.vno, 0, 0, 0, '-', '-', r.vnar
      from r where r.vnar <> '-'
)
select op.amount as opening, r.vno, r.vd, r.bn, r.chn, r.vt, r.vnar, r.recno, r.p_bill, r.net, r.run
  from op left join r on true
 order by case when (select by_type from p) then r.vt end, r.vd, r.vno
)sql";

// An account of an older data file may have no unaccounted opening (null):
// "All" then opens with its accounted one, as the trial balance does. The
// opening comes back as text: every digit of 1,00,000 kept.
const char* const openings_sql = R"sql(
with p as (select ?::integer[] as acts, ?::date as d0, ?::integer as opt),
m as (
    select x.act, sum(x.amount) as amount
      from (select d.recact as act, d.amount from daybok d, p
             where d.recact = any(p.acts) and d.vdate < p.d0 and (p.opt < 0 or d.unact = p.opt)
            union all
            select d.payact, -d.amount from daybok d, p
             where d.payact = any(p.acts) and d.vdate < p.d0 and (p.opt < 0 or d.unact = p.opt)) x
     group by x.act
)
select a.act,
       (coalesce((select case p.opt when -1 then coalesce(l.opbal, 0) + coalesce(l.un_opbal, 0)
                                   when 0 then l.opbal
                                   else l.un_opbal end
                   from ledger_acts l where l.code = a.act), 0) + coalesce(m.amount, 0))::text as opening
  from p cross join unnest(p.acts) as a(act) left join m on m.act = a.act
)sql";

QStringList empty_cells()
{
    QStringList cells;
    for (int c = 0; c < ledger_columns; ++c) cells << QString();
    return cells;
}

}  // namespace

int unact_filter(LedgerOption option)
{
    return option == LedgerOption::all ? -1 : option == LedgerOption::accounted ? 0 : 1;
}

QString opening_balances_select()
{
    return openings_sql;
}

QVariantList opening_balance_params(const std::vector<long>& accounts, const QDate& first_day,
                                    LedgerOption option)
{
    QStringList codes;
    for (long a : accounts) codes << QString::number(a);
    return {"{" + codes.join(',') + "}", first_day, unact_filter(option)};
}

std::map<long, Money> opening_balances(Db& db, const std::vector<long>& accounts, const QDate& first_day,
                                       LedgerOption option)
{
    std::map<long, Money> out;
    for (Recordset rs = db.open_query(openings_sql, opening_balance_params(accounts, first_day, option));
         !rs.eof(); rs.move_next())
        out[long(rs.integer("act"))] = Money::from_variant(rs["opening"]);
    return out;
}

Money opening_balance(Db& db, long account, const QDate& first_day, LedgerOption option)
{
    const auto all = opening_balances(db, {account}, first_day, option);
    const auto it = all.find(account);
    return it == all.end() ? Money{} : it->second;
}

LedgerRequest month_ledger_request(long account, LedgerOption option, const QDate& year_start, int index)
{
    LedgerRequest r;
    r.account = account;
    r.option = option;
    r.from = year_start.addMonths(index - 1);
    r.until = year_start.addMonths(index).addDays(-1);
    r.totals_date = r.until;
    // The work table keeps its own opening type; only the screen marks the
    // opening as of the period.
    r.screen_opening = "A Op Bal";
    r.keeps_scroll = true;
    return r;
}

LedgerRequest day_ledger_request(long account, LedgerOption option, const QDate& day)
{
    LedgerRequest r;
    r.account = account;
    r.option = option;
    r.from = day;
    r.until = day;
    r.totals_date = day;
    r.screen_opening = "A Op Bal";
    r.blank_row = false;
    r.by_type = true;
    return r;
}

QString closing_balance_text(Money balance)
{
    if (balance.is_zero())
        return "Closing Balance : 0.00";
    const Money shown = balance < Money{} ? -balance : balance;
    return "Closing Balance : " + shown.fmt2() + (balance > Money{} ? "  Dr." : "  Cr.");
}

QString ledger_period_from(const QDate& from)
{
    return fmt_formula_date(from);
}

QString ledger_period_to(const QDate& until)
{
    return fmt_formula_date(until.addDays(1));
}

LedgerView fill_voucher_ledger(Db& db, const LedgerRequest& req)
{
    LedgerView view;
    const int opt = unact_filter(req.option);
    // The work table is made and filled, and the lines read, in one
    // transaction: a failure leaves neither half a table nor a view.
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        view = LedgerView{};
        const Money opening = opening_balance(d, req.account, req.from, req.option);
        recreate_work_table(d, "ledger_prt", LedgerPrtLayout::screen);
        Recordset rs = d.open_query(
            ledger_sql, {qlonglong(req.account), req.from,
                         req.until.isValid() ? QVariant(req.until) : QVariant(QMetaType(QMetaType::QDate)),
                         opt, req.table_opening, req.by_type, opening.to_variant(), req.v_type});
        if (rs.eof())
            return;

        LedgerLine first{LedgerLineKind::opening, empty_cells()};
        first.cells[lcol_date] = fmt_short_date(req.from);
        first.cells[lcol_type] = req.screen_opening;
        if (opening > Money{}) {
            first.cells[lcol_debit] = opening.fmt2();
            view.debit_total = opening;
        } else {
            first.cells[lcol_credit] = (-opening).fmt2();
            view.credit_total = -opening;
        }
        view.lines.push_back(first);

        Money running = opening;
        for (; !rs.eof(); rs.move_next()) {
            if (rs["vno"].isNull())
                break;  // no voucher: the opening's row alone
            const Money net = Money::from_variant(rs["net"]);
            running = Money::from_variant(rs["run"]);
            const QString type = rs.text("vt");
            LedgerLine l{LedgerLineKind::voucher, empty_cells()};
            l.cells[lcol_date] = fmt_short_date(rs["vd"].toDate());
            l.cells[lcol_type] = type;
            if (net > Money{}) {
                l.cells[lcol_debit] = net.fmt2();
                view.debit_total += net;
            } else {
                l.cells[lcol_credit] = (-net).fmt2();
                view.credit_total -= net;
            }
            l.cells[lcol_running] = running.fmt2();
            l.cells[lcol_bill] = req.bill_column == LedgerBillColumn::voucher_bill ? rs.text("bn")
                                 : type == "RV"                                    ? rs.text("recno")
                                 : type == "PR"                                    ? rs.text("p_bill")
                                                                                   : rs.text("bn");
            l.cells[lcol_cheque] = rs.text("chn");
            l.cells[lcol_vno] = rs.text("vno");
            l.cells[lcol_narration] = rs.text("vnar");
            view.lines.push_back(l);
            ++view.vouchers;
        }
        if (req.blank_row) {
            LedgerLine blank{LedgerLineKind::blank, empty_cells()};
            blank.cells[lcol_date] = " ";
            view.lines.push_back(blank);
        }
        LedgerLine totals{LedgerLineKind::totals, empty_cells()};
        totals.cells[lcol_date] = fmt_short_date(req.totals_date);
        totals.cells[lcol_type] = "Totals";
        totals.cells[lcol_debit] = view.debit_total.fmt2();
        totals.cells[lcol_credit] = view.credit_total.fmt2();
        totals.cells[lcol_running] = running.fmt2();
        view.lines.push_back(totals);
        view.closing = running;
        view.closing_text = closing_balance_text(running);
        view.ok = true;
    });
    if (!tx.ok) {
        view = LedgerView{};
        view.failure = tx.sqlstate;
    }
    return view;
}

}  // namespace tarvo::vouchers
