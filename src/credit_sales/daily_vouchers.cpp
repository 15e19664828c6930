#include "daily_vouchers.h"

#include "billing/figures.h"
#include "billing/line_pricing.h"
#include "core/dates.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <map>

namespace tarvo::credit_sales {

namespace {

using billing::VatClass;

constexpr long cash_account = 1;
// The advisory-lock class of a day's automatic vouchers; the day's Julian
// number is the second key.
constexpr int day_voucher_lock = 0x5352;

const std::array<VatClass, 3> voucher_classes = {VatClass::low, VatClass::high, VatClass::exempt};

struct VoucherClassSums {
    Money gross, vat;
};
using DocSums = std::array<VoucherClassSums, 3>;

int class_index(VatClass c)
{
    return c == VatClass::low ? 0 : c == VatClass::high ? 1 : 2;
}

// Adds one document's lines, grouped by VAT rate, to its class sums.
void add_line_group(DocSums& doc, const QVariantMap& r)
{
    const VatClass c = billing::vat_class_of(Money::from_variant(r.value("tax_rate")));
    if (c == VatClass::none)
        return;
    VoucherClassSums& s = doc[class_index(c)];
    s.gross += Money::from_variant(r.value("gross"));
    if (c == VatClass::low)
        s.vat += Money::from_variant(r.value("v4"));
    else if (c == VatClass::high)
        s.vat += Money::from_variant(r.value("v12"));
}

// The class rows of one party from its documents in number order: the gross
// plainly summed, the VAT rounded to two places after each document's
// addition. `sales` debits the party and credits sales and VAT; otherwise
// the reverse.
void add_party_rows(std::vector<DayVoucherRow>& rows, long party, const std::vector<DocSums>& docs, bool sales)
{
    const auto add = [&](long account, Money amount) {
        rows.push_back(sales ? DayVoucherRow{party, account, amount} : DayVoucherRow{account, party, amount});
    };
    for (VatClass c : voucher_classes) {
        Money gross, vat;
        for (const DocSums& d : docs) {
            gross += d[class_index(c)].gross;
            vat = (vat + d[class_index(c)].vat).round2();
        }
        gross = gross.round2();
        if (c == VatClass::exempt) {
            if (gross > Money{})
                add(billing::sale_account(c), gross);
        } else if (gross - vat > Money{}) {
            add(billing::sale_account(c), gross - vat);
            add(billing::output_vat_account(c), vat);
        }
    }
}

// The rows of the day's documents, grouped by party (cash first) and then by
// document number.
void add_rows(DayVoucher& v, const std::vector<QVariantMap>& groups, bool sales)
{
    std::map<long, std::map<long, DocSums>> by_party;
    for (const QVariantMap& r : groups) {
        const long party = long(r.value("party").toString().trimmed().toLongLong());
        add_line_group(by_party[party > 0 ? party : cash_account][billing::as_long(r.value("doc"))], r);
    }
    const auto party_rows = [&](long party, const std::map<long, DocSums>& docs) {
        std::vector<DocSums> ordered;
        for (const auto& [no, sums] : docs)
            ordered.push_back(sums);
        add_party_rows(v.rows, party, ordered, sales);
    };
    if (const auto cash = by_party.find(cash_account); cash != by_party.end())
        party_rows(cash_account, cash->second);
    for (const auto& [party, docs] : by_party)
        if (party != cash_account)
            party_rows(party, docs);
}

void read_range(DayVoucher& v, Db& db, const QString& sql, const QDate& day)
{
    const std::vector<QVariantMap> found = db.rows(sql, {day});
    const QVariantMap r = found.empty() ? QVariantMap{} : found.front();
    v.found = !r.value("minno").isNull();
    v.lowest = billing::as_long(r.value("minno"));
    v.highest = billing::as_long(r.value("maxno"));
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
               {vno, qlonglong(cash_account)});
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
        sales ? "v_type = ? and c_act = 0 and vdate = ?" : "v_type = ? and cn_act = 99 and vdate = ?";
    const QVariantList mine_params{v_type, day};
    const QVariant earlier = t.scalar("select min(vno) from daybok where " + mine, mine_params);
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
              {vno, day, QString::number(v.lowest), QString::number(v.highest), v_type, auto_voucher_mark,
               "{" + rec.join(',') + "}", "{" + pay.join(',') + "}", "{" + amounts.join(',') + "}"});
    if (v_type == "CN")
        settle_returns(t, day, vno);
}

}  // namespace

DayVoucher day_sales_voucher(Db& db, const QDate& day, bool accounted_only)
{
    DayVoucher v;
    read_range(v, db, "select min(cash_no) as minno, max(cash_no) as maxno from bills where inv_date = ? and cash_no > 0",
               day);
    if (!v.found)
        return v;
    // The batch's table is qualified throughout: both tables have `tax_rate`.
    add_rows(v,
             db.rows("select b.cash_no as doc, b.tax_rate, sum(b.row_amt) as gross, sum(b.vat4_amt) as v4, "
                     "sum(b.vat12_amt) as v12, '0' as party from bills b "
                     "where b.inv_date = ? and b.cash_no > 0 and (not ? or exists (select 1 from inventory i "
                     "where i.code = b.invt_ref and i.un_act = 0)) "
                     "group by b.cash_no, b.tax_rate order by b.cash_no",
                     {day, accounted_only}),
             true);
    return v;
}

DayVoucher day_returns_voucher(Db& db, const QDate& day)
{
    DayVoucher v;
    read_range(v, db,
               "select min(cr_note_no) as minno, max(cr_note_no) as maxno from inventory "
               "where vdate = ? and cr_note_no > 0",
               day);
    if (!v.found)
        return v;
    // A return saved with a credit bill carries that bill's voucher number
    // plus one as its `bills_code`.
    add_rows(v,
             db.rows("select i.cr_note_no as doc, i.tax_rate, sum(i.row_amt) as gross, sum(i.vat4_amt) as v4, "
                     "sum(i.vat12_amt) as v12, coalesce(c.cuscode, '0') as party from inventory i "
                     "left join lateral (select b.cuscode from bills b where b.vno = i.bills_code - 1 "
                     "and b.vno > 0 and b.credit_no > 0 limit 1) c on true "
                     "where i.vdate = ? and i.cr_note_no > 0 "
                     "group by i.cr_note_no, i.tax_rate, c.cuscode order by i.cr_note_no",
                     {day}),
             false);
    return v;
}

VoucherRun create_day_vouchers(Db& db, const QDate& from, const QDate& to, bool accounted_only)
{
    VoucherRun run;
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        QString refusal;
        const TxOutcome out = run_in_transaction(db, retry_limit_bill_save, [&](Db& t) {
            refusal.clear();
            t.scalar("select pg_advisory_xact_lock(?, ?)", {day_voucher_lock, int(day.toJulianDay())});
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
