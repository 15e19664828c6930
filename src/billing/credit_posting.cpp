#include "credit_posting.h"

#include "figures.h"

#include "core/credit_postings.h"

#include <QStringList>

namespace tarvo::billing {

namespace {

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
    for (const QVariantMap& r :
         db.rows(credit_postings_with("b.vno = ?") + "select * from credit_postings order by c, n",
                 {qlonglong(vno)})) {
        p.found = true;
        p.bill_no = as_long(r.value("bill_no"));
        p.customer = as_long(r.value("customer"));
        p.vdate = r.value("vdate").toDate();
        if (!r.value("payact").isNull())
            p.rows.push_back({r.value("payact").toInt(), Money::from_variant(r.value("amount"))});
    }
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
