#include "daily_vouchers.h"

#include "billing/figures.h"
#include "billing/line_pricing.h"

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

// The returns voucher's credit to each customer comes off the credit bills
// the returns were taken on, bill by bill in voucher order, each up to its
// return and its open amount: a settlement of the bill by the voucher. What
// no bill of the customer has open is his advance under the voucher. So
// the open amounts say what the day book says.
void settle_returns(Db& t, const QDate& day, long long vno)
{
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
            t.run_sql("insert into outstandings (vno, v_type, party_act, bill_no, bill_dt, due_dt, cr_amt, "
                      "ori_cr_amt) values (?, 'CN', ?, 'ADVANCE', ?, ?, ?, ?)",
                      {vno, qlonglong(party), day, day, left.to_variant(), left.to_variant()});
    }
}

// Deletes the day's earlier automatic voucher of the kind and writes the new
// one under a fresh voucher number, inside the caller's transaction.
void write_voucher(Db& t, const QDate& day, const QString& v_type, const DayVoucher& v)
{
    if (!v.found)
        return;
    const long long vno = take_doc_number(t, "vno");
    QStringList rec, pay, amounts;
    for (const DayVoucherRow& r : v.rows) {
        rec << QString::number(r.recact);
        pay << QString::number(r.payact);
        amounts << r.amount.fmt2();
    }
    const QString marker = v_type == "SR" ? "p_act" : "cn_act";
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
        const auto voucher = [&](const QString& v_type, const QString& deletion) {
            return run_in_transaction(db, retry_limit_bill_save, [&](Db& t) {
                t.scalar("select pg_advisory_xact_lock(?, ?)", {day_voucher_lock, int(day.toJulianDay())});
                // The earlier returns voucher's settlements give the bills
                // their amounts back; its advances go with it.
                if (v_type == "CN")
                    t.run_sql("delete from outstandings where v_type = 'CN' and vno in (select vno from daybok "
                              "where cn_act = 99 and v_type = 'CN' and vdate = ?)",
                              {day});
                t.run_sql(deletion, {day});
                write_voucher(t, day, v_type,
                              v_type == "SR" ? day_sales_voucher(t, day, accounted_only) : day_returns_voucher(t, day));
            });
        };
        for (const auto& [v_type, deletion] :
             {std::pair<QString, QString>{"SR", "delete from daybok where c_act = 0 and v_type = 'SR' and vdate = ?"},
              std::pair<QString, QString>{"CN", "delete from daybok where cn_act = 99 and v_type = 'CN' and vdate = ?"}}) {
            const TxOutcome out = voucher(v_type, deletion);
            if (!out.ok) {
                run.ok = false;
                run.failed_day = day;
                run.message = out.message;
                return run;
            }
        }
        ++run.days_done;
    }
    return run;
}

}  // namespace tarvo::credit_sales
