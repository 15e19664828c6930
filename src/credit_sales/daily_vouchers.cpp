#include "daily_vouchers.h"

#include "billing/figures.h"
#include "core/chart_of_accounts.h"
#include "core/dates.h"
#include "core/day_postings.h"

#include <QStringList>
#include <algorithm>
#include <map>

namespace tarvo::credit_sales {

namespace {

// The day's voucher of the kind as the one rule gives it.
DayVoucher day_voucher(Db& db, const QDate& day, int kind, bool accounted_only)
{
    DayVoucher v;
    for (const QVariantMap& r :
         db.rows(day_postings_with("day = ?::date and kind = ? and accounted_only = ?") +
                     " select lo, hi, recact, payact, amount from day_postings order by party, c, n",
                 {day, kind, accounted_only})) {
        v.found = true;
        v.lowest = billing::as_long(r.value("lo"));
        v.highest = billing::as_long(r.value("hi"));
        if (!r.value("amount").isNull())
            v.rows.push_back({billing::as_long(r.value("recact")), billing::as_long(r.value("payact")),
                              Money::from_variant(r.value("amount"))});
    }
    return v;
}

// The day cannot be done as asked: nothing of it is written.
struct DayRefused {
    QString reason;
};

// The returns voucher's credit to each customer comes off the credit bills
// the returns were taken on, bill by bill in voucher order, each up to its
// return and its open amount: a settlement of the bill by the voucher. What
// no bill of the customer has open is his advance under the voucher. So
// the open amounts say what the day book says. An advance the voucher's
// earlier run left is rewritten in place, keeping what later vouchers
// settled against it; one that would go below that stops the day.
void settle_returns(Db& t, const QDate& day, long long vno)
{
    std::map<long, Money> advances;
    const std::vector<QVariantMap> credited =
        t.rows("select payact, sum(amount) as amount from daybok where vno = ? and v_type = 'CN' "
               "and payact <> ? group by payact order by payact",
               {vno, qlonglong(act_cash)});
    for (const QVariantMap& c : credited) {
        const long party = billing::as_long(c.value("payact"));
        Money left = Money::from_variant(c.value("amount"));
        const std::vector<QVariantMap> bills = t.rows(
            "select b.vno, round(sum(i.row_amt), 2) as returned from inventory i "
            "join lateral (select x.vno from bills x where x.vno = i.bills_code - 1 and x.vno > 0 "
            "and x.credit_no > 0 and trim(x.cuscode) = ? limit 1) b on true "
            "where i.vdate = ? and i.cr_note_no > 0 group by b.vno order by b.vno",
            {QString::number(party), day});
        for (const QVariantMap& b : bills) {
            if (left <= Money{})
                break;
            const long long bill_vno = b.value("vno").toLongLong();
            // The bill's open row is locked before its amount is read.
            const std::vector<QVariantMap> open = t.rows(
                "select bill_no, dr_amt from outstandings where code = outstandings_open_row(?, ?) for update",
                {bill_vno, qlonglong(party)});
            if (open.empty())
                continue;
            const Money take = std::min({left, Money::from_variant(b.value("returned")),
                                         Money::from_variant(open.front().value("dr_amt"))});
            if (take <= Money{})
                continue;
            t.run_sql("insert into outstandings (vno, v_type, party_act, bill_no, due_dt, cr_amt, ori_cr_amt, "
                      "adj_no) values (?, 'CN', ?, ?, ?, ?, ?, ?)",
                      {vno, qlonglong(party), open.front().value("bill_no"), day, take.to_variant(),
                       take.to_variant(), bill_vno});
            left -= take;
        }
        if (left > Money{})
            advances[party] = left;
    }
    // The earlier run's advances: each party's rewritten to what is due now.
    for (const QVariantMap& a :
         t.rows("select o.code, o.party_act, (select coalesce(sum(coalesce(s.dr_amt, 0) + coalesce(s.cr_amt, 0)), 0) "
                "from outstandings s where s.adj_no = o.vno and outstandings_open_row(s.adj_no, s.party_act) = "
                "o.code) as settled from outstandings o where o.vno = ? and o.adj_no = 0 and o.v_type = 'CN' "
                "order by o.code for update",
                {vno})) {
        const long party = billing::as_long(a.value("party_act"));
        const Money due = advances.count(party) ? advances[party] : Money{};
        advances.erase(party);
        const Money settled = Money::from_variant(a.value("settled"));
        if (due < settled)
            throw DayRefused{"THE RETURNS ADVANCE OF ACCOUNT " + QString::number(party) + " IS SETTLED BY " +
                             settled.fmt2() + " IN OTHER VOUCHERS, MORE THAN THE " + due.fmt2() +
                             " NOW DUE."};
        if (due.is_zero())
            t.run_sql("delete from outstandings where code = ?", {a.value("code")});
        else
            t.run_sql("update outstandings set ori_cr_amt = ?, bill_dt = ?, due_dt = ? where code = ?",
                      {due.to_variant(), day, day, a.value("code")});
    }
    for (const auto& [party, due] : advances)
        t.run_sql("insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, due_dt, cr_amt, "
                  "ori_cr_amt) values (?, 'CN', ?, 'ADVANCE', ?, ?, ?, ?)",
                  {vno, qlonglong(party), day, day, due.to_variant(), due.to_variant()});
}

// The day's voucher of the kind written anew inside the caller's
// transaction: under the number of the day's earlier automatic voucher of
// the kind (so that what later vouchers settled against it still names
// it), or a fresh one. Its earlier rows and its own settlements go first;
// a second earlier voucher of the day (an older program's run) goes whole.
void write_voucher(Db& t, const QDate& day, const QString& v_type, const DayVoucher& v)
{
    // The day's automatic rows of the kind: a sales row is any but a credit
    // bill's (an older program marked none), a returns row carries the mark.
    const bool sales = v_type == "SR";
    const QString marker = sales ? "p_act" : "cn_act";
    const QString mine =
        sales ? "v_type = ? and c_act = 0 and vdate = ?" : QString("v_type = ? and cn_act = %1 and vdate = ?").arg(day_voucher_mark);
    const QVariantList mine_params{v_type, day};
    // The day's rows first (through the index of the days), then their
    // lowest number: asked for min(vno) alone, the server walks the day book
    // by number from its first voucher, and the day's vouchers are its last.
    const QVariant earlier = t.scalar(
        "with day_rows as materialized (select vno from daybok where " + mine + ") select min(vno) from day_rows",
        mine_params);
    long long vno = earlier.isNull() ? 0 : earlier.toLongLong();
    if (v_type == "CN") {
        // Its settlements give the bills their amounts back; the advances of
        // the others go with them.
        t.run_sql("delete from outstandings where v_type = 'CN' and adj_no <> 0 and vno in (select vno from "
                  "daybok where " +
                      mine + ")",
                  mine_params);
        t.run_sql("delete from outstandings where v_type = 'CN' and vno <> ? and vno in (select vno from daybok "
                  "where " +
                      mine + ")",
                  QVariantList{vno} + mine_params);
    }
    t.run_sql("delete from daybok where " + mine, mine_params);
    if (!v.found) {
        if (vno != 0 && v_type == "CN")
            settle_returns(t, day, vno);
        return;
    }
    if (vno == 0)
        vno = take_doc_number(t, "vno");
    QStringList rec, pay, amounts;
    for (const DayVoucherRow& r : v.rows) {
        rec << QString::number(r.recact);
        pay << QString::number(r.payact);
        amounts << r.amount.fmt2();
    }
    t.run_sql("insert into daybok (vno, vdate, recact, payact, amount, bill_no, pur_bill_no, v_type, " + marker +
                  ") select ?, ?, r.recact, r.payact, r.amount, ?, ?, ?, ? "
                  "from unnest(?::int[], ?::int[], ?::numeric[]) with ordinality as r(recact, payact, amount, n) "
                  "order by r.n",
              {vno, day, QString::number(v.lowest), QString::number(v.highest), v_type, day_voucher_mark,
               "{" + rec.join(',') + "}", "{" + pay.join(',') + "}", "{" + amounts.join(',') + "}"});
    if (v_type == "CN")
        settle_returns(t, day, vno);
}

}  // namespace

DayVoucher day_sales_voucher(Db& db, const QDate& day, bool accounted_only)
{
    return day_voucher(db, day, day_sales_kind, accounted_only);
}

DayVoucher day_returns_voucher(Db& db, const QDate& day)
{
    return day_voucher(db, day, day_returns_kind, false);
}

VoucherRun create_day_vouchers(Db& db, const QDate& from, const QDate& to, bool accounted_only)
{
    VoucherRun run;
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        QString refusal;
        const TxOutcome out = run_in_transaction(db, retry_limit_bill_save, [&](Db& t) {
            refusal.clear();
            t.scalar("select public.tarvo_take_turn('day_vouchers', ?::integer)", {int(day.toJulianDay())});
            try {
                write_voucher(t, day, "SR", day_sales_voucher(t, day, accounted_only));
                write_voucher(t, day, "CN", day_returns_voucher(t, day));
            } catch (const DayRefused& r) {
                refusal = r.reason;
                throw DbError("TV007", r.reason);
            }
        });
        if (out.ok) {
            ++run.days_done;
            continue;
        }
        const QString reason = !refusal.isEmpty() ? refusal : "DATA CAN NOT BE UPDATED. TRY AGAIN.";
        if (run.ok) {
            run.ok = false;
            run.failed_day = day;
            run.message = out.message;
        }
        run.failed_days.push_back({day, reason});
    }
    return run;
}

QString day_not_done_text(const FailedDay& f)
{
    return "VOUCHER NOT CREATED FOR " + fmt_short_date(f.day) + ". " + f.reason;
}

}  // namespace tarvo::credit_sales
