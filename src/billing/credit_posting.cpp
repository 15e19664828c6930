#include "credit_posting.h"

#include "figures.h"
#include "line_pricing.h"
#include "members.h"

#include <QStringList>

namespace tarvo::billing {

namespace {

struct ClassSums {
    Money gross, vat;
};

// "{2,12,4}" and "{27.00,1.35,15.00}", each bound as one array.
std::pair<QString, QString> arrays(const std::vector<PostingRow>& rows)
{
    QStringList accounts, amounts;
    for (const PostingRow& r : rows) {
        accounts << QString::number(r.payact);
        amounts << r.amount.fmt2();
    }
    return {"{" + accounts.join(',') + "}", "{" + amounts.join(',') + "}"};
}

}  // namespace

CreditPosting credit_bill_posting(Db& db, long vno)
{
    CreditPosting p;
    p.vno = vno;
    // Drafts carry neither number: voucher 0 is no bill.
    if (vno <= 0)
        return p;
    ClassSums low, high, exempt;
    const std::vector<QVariantMap> lines = db.rows(
        "select sqty, rate, disc, tax_rate, credit_no, cuscode, inv_date from bills "
        "where vno = ? and op = 3 and credit_no <> 0 order by code",
        {qlonglong(vno)});
    for (const QVariantMap& l : lines) {
        p.found = true;
        p.bill_no = as_long(l.value("credit_no"));
        p.customer = long(l.value("cuscode").toString().trimmed().toLongLong());
        p.vdate = l.value("inv_date").toDate();
        // Priced as the item grid shows the line: its amount at two places,
        // its VAT at four.
        const SaleLineAmounts a = price_sale_line(
            as_long(l.value("sqty")), Money::from_variant(l.value("rate")),
            Money::from_variant(l.value("disc")), Money::from_variant(l.value("tax_rate")));
        switch (a.vat_class) {
            case VatClass::low:
                low.gross += a.amount.round2();
                low.vat += a.vat4;
                break;
            case VatClass::high:
                high.gross += a.amount.round2();
                high.vat += a.vat12;
                break;
            case VatClass::exempt:
                exempt.gross += a.amount.round2();
                break;
            case VatClass::none:
                break;
        }
    }
    const auto add = [&p](int account, Money amount) {
        if (amount > Money{})
            p.rows.push_back({account, amount});
    };
    for (const auto& [c, sums] : {std::pair{VatClass::low, low}, std::pair{VatClass::high, high}}) {
        const Money gross = sums.gross.round2();
        const Money vat = sums.vat.round2();
        add(sale_account(c), gross - vat);
        add(output_vat_account(c), vat);
    }
    add(sale_account(VatClass::exempt), exempt.gross.round2());
    return p;
}

CreditPosting post_credit_bill(Db& db, long vno)
{
    const CreditPosting p = credit_bill_posting(db, vno);
    if (!p.found)
        return p;
    const auto [accounts, amounts] = arrays(p.rows);
    // The deletion and the new rows in one statement: the data file's
    // receivable then follows the bill in one step and keeps the
    // settlements made against it.
    db.run_sql(
        "with gone as (delete from daybok where vno = ? and v_type = 'SR') "
        "insert into daybok (vno, vdate, recact, payact, amount, v_type, bill_no, c_act) "
        "select ?, ?, ?, r.payact, r.amount, 'SR', ?, ? "
        "from unnest(?::int[], ?::numeric[]) with ordinality as r(payact, amount, n) order by r.n",
        {qlonglong(vno), qlonglong(vno), p.vdate, qlonglong(p.customer), QString::number(p.bill_no),
         qlonglong(p.customer), accounts, amounts});
    return p;
}

void post_saved_credit_bill(Db& db, const SaleBillMember&, const SavedBill& bill)
{
    post_credit_bill(db, bill.vno);
}

}  // namespace tarvo::billing
