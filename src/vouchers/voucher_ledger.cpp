#include "voucher_ledger.h"

#include "core/cursor.h"
#include "core/dates.h"
#include "core/db.h"
#include "core/work_tables.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvo::vouchers {

namespace {

// One statement reads the opening balance and every voucher touching the
// account in the period (its net to the account over its rows of the
// period, whatever their option: the opening holds those dated before it;
// the option and the voucher type choose only which vouchers are listed),
// writes them to `ledger_prt` (the opening row, a row per voucher and a
// narration row after each voucher that has one) and returns them with the
// running balance, so the screen and the work table cannot differ.
// The values are inlined (`not materialized`) so that the server plans the
// account's rows by the account's own counts; read through a kept row of
// values it guessed a hundred rows and looked up each voucher's rows by its
// number, every row of the account read twice.
const char* const ledger_sql = R"sql(
with p as not materialized (
    select ?::integer as act, ?::date as d0, ?::date as d1, ?::integer as opt, ?::text as op_type,
           ?::boolean as by_type, ?::numeric as opening, nullif(?::text, '') as vt
),
b as (
    select d.vno, d.vdate, d.bill_no, d.chqno, d.v_type, d.narration, d.rec_no, d.pur_bill_no, d.unact,
           case when d.recact = p.act then d.amount else 0 end
             - case when d.payact = p.act then d.amount else 0 end as amount
      from daybok d, p
     where (d.recact = p.act or d.payact = p.act)
       and d.vdate >= p.d0 and (p.d1 is null or d.vdate <= p.d1)
),
v as (
    select d.vno,
           max(d.vdate) filter (where d.shown) as vd,
           max(d.bill_no) filter (where d.shown) as bn,
           max(d.chqno) filter (where d.shown) as chn,
           max(d.v_type) filter (where d.shown) as vt,
           coalesce(max(d.narration) filter (where d.shown), '-') as vnar,
           max(d.rec_no) filter (where d.shown) as recno,
           max(d.pur_bill_no) filter (where d.shown) as p_bill,
           sum(d.amount) as net
      from (select b.vno, b.vdate, b.bill_no, b.chqno, b.v_type, b.narration, b.rec_no, b.pur_bill_no, b.amount,
                   (p.opt < 0 or b.unact = p.opt) and (p.vt is null or b.v_type = p.vt) as shown
              from b, p) d
     group by d.vno
    having bool_or(d.shown)
),
r as (
    select v.*,
           p.opening + sum(v.net) over (order by case when p.by_type then v.vt end, v.vd, v.vno) as run
      from v, p
),
ins as (
    insert into ledger_prt (vdate, v_type, vno, rec_amt, pay_amt, run_total, bill_no, chqno, narration)
    select p.d0::text, p.op_type, 0, case when p.opening > 0 then p.opening else 0 end,
           case when p.opening > 0 then 0 else p.opening end, 0, '-', '-', '-'
      from p
    union all
    select r.vd::text, r.vt, r.vno, case when r.net >= 0 then r.net else 0 end,
           case when r.net >= 0 then 0 else r.net end, r.run, coalesce(r.bn, '-'), coalesce(r.chn, '-'), '-'
      from r
    union all
    select '-', 'n', r.vno, 0, 0, 0, '-', '-', r.vnar
      from r where r.vnar <> '-'
)
select r.vno, r.vd::text, r.bn, r.chn, r.vt, r.vnar, r.recno, r.p_bill, r.net::text, r.run::text
  from p left join r on true
 order by case when p.by_type then r.vt end, r.vd, r.vno
)sql";

// The columns of a line as the statement returns them, read as one result
// in the server's texts (amounts exact): through the driver, a result a row
// and a variant a value, the reading took as long as the statement (the
// busiest account's zoom, two seconds of it). No voucher: the opening's row
// alone, its number null.
enum LineField {
    lf_vno,
    lf_date,
    lf_bill,
    lf_cheque,
    lf_type,
    lf_narration,
    lf_receipt,
    lf_pur_bill,
    lf_net,
    lf_run
};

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
    cells.resize(ledger_line_cells);
    return cells;
}

// The texts of a column that lines repeat (a date, a type, "-"), each
// made once and shared. A column of texts that do not repeat (a bill
// number) stops adding them past a few thousand, each then its own.
class SharedTexts {
public:
    // The text shown for `t`: `t` itself, or what `shown` makes of it.
    template <class Shown>
    QString get(std::string_view t, Shown shown)
    {
        if (const auto it = held_.find(t); it != held_.end())
            return it->second;
        QString made = shown(QString::fromUtf8(t.data(), qsizetype(t.size())));
        if (held_.size() < limit)
            held_.emplace(std::string(t), made);
        return made;
    }
    QString get(std::string_view t)
    {
        return get(t, [](QString s) { return s; });
    }

private:
    static constexpr size_t limit = 4096;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> held_;
};

}  // namespace

int unact_filter(LedgerOption option)
{
    return option == LedgerOption::all ? -1 : option == LedgerOption::accounted ? 0 : 1;
}

namespace {

// The values of `openings_sql`: the accounts as one array, the day, the option.
QVariantList opening_balance_params(const std::vector<long>& accounts, const QDate& first_day,
                                    LedgerOption option)
{
    QStringList codes;
    for (long a : accounts) codes << QString::number(a);
    return {"{" + codes.join(',') + "}", first_day, unact_filter(option)};
}

}  // namespace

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
        const CursorReader::Piece rs = CursorReader::whole(
            d, ledger_sql,
            {qlonglong(req.account), req.from,
             req.until.isValid() ? QVariant(req.until) : QVariant(QMetaType(QMetaType::QDate)), opt,
             req.table_opening, req.by_type, opening.to_variant(), req.v_type});
        if (rs.rows() == 0)
            return;
        const auto text = [&rs](int row, LineField f) {
            const std::string_view t = rs.text(row, f);
            return QString::fromUtf8(t.data(), qsizetype(t.size()));
        };
        SharedTexts dates, types, bills, cheques, narrations;
        const auto short_date = [](const QString& day) {
            return fmt_short_date(QDate::fromString(day, Qt::ISODate));
        };
        view.lines.reserve(size_t(rs.rows()) + 3);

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
        for (int row = 0; row < rs.rows(); ++row) {
            if (rs.is_null(row, lf_vno))
                break;  // no voucher: the opening's row alone
            const Money net = Money::from_text(text(row, lf_net));
            running = Money::from_text(text(row, lf_run));
            const QString type = types.get(rs.text(row, lf_type));
            LedgerLine l{LedgerLineKind::voucher, empty_cells()};
            l.cells[lcol_date] = dates.get(rs.text(row, lf_date), short_date);
            l.cells[lcol_type] = type;
            if (net > Money{}) {
                l.cells[lcol_debit] = net.fmt2();
                view.debit_total += net;
            } else {
                l.cells[lcol_credit] = (-net).fmt2();
                view.credit_total -= net;
            }
            l.cells[lcol_running] = running.fmt2();
            const LineField bill = req.bill_column == LedgerBillColumn::voucher_bill ? lf_bill
                                   : type == "RV"                                    ? lf_receipt
                                   : type == "PR"                                    ? lf_pur_bill
                                                                                     : lf_bill;
            l.cells[lcol_bill] = bills.get(rs.text(row, bill));
            l.cells[lcol_cheque] = cheques.get(rs.text(row, lf_cheque));
            l.cells[lcol_vno] = text(row, lf_vno);
            l.cells[lcol_narration] = narrations.get(rs.text(row, lf_narration));
            view.lines.push_back(std::move(l));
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
