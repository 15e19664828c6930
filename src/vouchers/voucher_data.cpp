/*
 * Reads from the data file what the voucher screens show: account lists, standard narrations, the
 * panel beside an account, open bills and the figures of one bill. Nothing here writes or keeps
 * state between calls; the member record and the arguments decide what is read. The account lists
 * all pass through read_list. For bills, list_open_bills supplies the vno that read_bill_figures
 * looks up, and both calls need the same party_credited or they read opposite sides.
 */
#include "voucher_data.h"

#include "core/db.h"

namespace tarvo::vouchers {

// The query must return columns called code and name. Names are put in upper case only here, after
// sorting, so the order is that of the names as stored.
std::vector<ListEntry> read_list(Db& db, const QString& sql, const QVariantList& params)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next())
        out.push_back({long(rs.integer("code")), rs.text("name").toUpper()});
    return out;
}

std::vector<ListEntry> list_user_accounts(Db& db)
{
    return read_list(db, "select code, name from ledger_acts where code > 100 order by name, code");
}

// Sets no lower bound on the code, so fixed accounts under these roots are listed too, unlike in
// list_other_cash.
std::vector<ListEntry> list_cash_and_bank(Db& db)
{
    return read_list(db,
                     "select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                     "where g.parent in (25, 26, 37, 38) order by a.name, a.code");
}

// Both cash and bank choices give the same rows here; a caller that wants the other cash accounts
// after them reads list_other_cash as well.
std::vector<ListEntry> list_accounts(Db& db, AccountList which)
{
    switch (which) {
        case AccountList::user_accounts:
            return list_user_accounts(db);
        case AccountList::cash_and_bank:
        case AccountList::cash_and_bank_only:
            return list_cash_and_bank(db);
        case AccountList::other_cash:
            return list_other_cash(db);
        // Leaves the switch for the query of the whole chart below. A new AccountList value
        // without a case of its own would end there too.
        case AccountList::every_account:
            break;
    }
    return read_list(db, "select code, name from ledger_acts order by name, code");
}

// The bound on the code leaves out the system accounts even where their group lies under one of
// these roots.
std::vector<ListEntry> list_other_cash(Db& db)
{
    return read_list(db,
                     "select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                     "where a.code > ? and g.parent in (27, 28, 29, 30) order by a.name, a.code",
                     {qlonglong(system_account_max)});
}

// The member's two counts pick the rows. The first memo that is not empty is kept for each, and a
// count without a row leaves its text empty.
Narrations load_narrations(Db& db, const VoucherMember& m)
{
    Narrations n;
    Recordset rs =
        db.open_query("select count, memo from narrations where vtype = ? order by count", {m.v_type});
    for (; !rs.eof(); rs.move_next()) {
        const int count = int(rs.integer("count"));
        if (count == m.cash_narration_count && n.cash.isEmpty())
            n.cash = rs.text("memo");
        else if (count == m.other_narration_count && n.other.isEmpty())
            n.other = rs.text("memo");
    }
    return n;
}

// A piece of a select list that needs ledger_acts under the alias a. Openings plus amounts
// received less amounts paid: 500 opening, 200 received and 900 paid give -200, a credit balance.
// The coalesce around each sum matters because a sum over no rows is null and would make the whole
// balance null.
const char* const closing_balance_column =
    "coalesce(a.opbal, 0) + coalesce(a.un_opbal, 0) + coalesce((select sum(d.amount) from daybok d where d.recact = a.code), 0) "
    "- coalesce((select sum(d.amount) from daybok d where d.payact = a.code), 0) as clos_bal";

// Decided by the parent of the account's group. An account that is not found gives an invalid
// value and so counts as no party.
bool account_takes_bills(Db& db, long account)
{
    const QVariant parent =
        db.scalar("select g.parent from ledger_acts a join ledger_grps g on g.code = a.type where a.code = ?",
                  {qlonglong(account)});
    const long root = parent.toLongLong();
    return parent.isValid() && (root == group_suppliers || root == group_customers);
}

// The flag party is set even when nothing else is read; readable turns true only once the row is
// found. The join to city is an inner one, so an account without a matching city row gives no rows
// for the panel.
PartyPanel read_party_panel(Db& db, long account, bool any_account)
{
    PartyPanel p;
    p.party = account_takes_bills(db, account);
    if (!p.party && !any_account)
        return p;
    Recordset rs = db.open_query(
        QString("select a.addr1, a.addr2, a.ph, a.contact, a.disc, a.stop_billing, a.credit_lmt_amt, %1, "
                "c.name as city_name from ledger_acts a join city c on c.code = a.city where a.code = ?")
            .arg(closing_balance_column),
        {qlonglong(account)});
    if (rs.eof())
        return p;
    p.readable = true;
    const Money closing = Money::from_variant(rs["clos_bal"]);
    p.rows << rs.text("addr1").toUpper() << rs.text("addr2").toUpper()
           << "Phone No : " + rs.text("ph").toUpper() << "Contact Name : " + rs.text("contact").toUpper()
           << "Discount : " + rs.text("disc");
    // This row is there only for stopped accounts and shifts those after it: the credit limit
    // stands at index 5 without it and at 6 with it.
    if (rs.integer("stop_billing") == 1)
        p.rows << "WARNING : BILLING STOPPED";
    // A closing balance of exactly 0 is labelled Cr.
    p.rows << "Credit Limit : " + Money::from_variant(rs["credit_lmt_amt"]).fmt2() +
                  (closing <= Money{} ? " Closing Balance = Cr: " : " Closing Balance = Dr: ") +
                  closing.fmt2();
    p.rows << "City : " + rs.text("city_name").toUpper();
    return p;
}

// Goes by the account's own group, not by the parent that account_takes_bills looks at.
NumberFields number_fields_of(Db& db, long account)
{
    const QVariant group = db.scalar("select type from ledger_acts where code = ?", {qlonglong(account)});
    switch (group.toLongLong()) {
        case group_cash:
            return NumberFields::receipt_number;
        case 26:
        case 36:
        case 37:
            return NumberFields::with_cheque;
        default:
            return NumberFields::none;
    }
}

// Lists rows with something still open and adj_no 0, which leaves out rows that settle another
// bill. With the due date as cutoff, a bill due 15 April is missing from a voucher of 10 April;
// with the bill date it is listed if dated by then. Ordering by number value applies only to the
// due date listing, among bills due the same day: "9" comes before "10" and "ADVANCE" after both,
// where plain text would put "10" first.
std::vector<OpenBill> list_open_bills(Db& db, const VoucherMember& m, bool party_credited, long party,
                                      const QDate& vdate)
{
    std::vector<OpenBill> out;
    if (!vdate.isValid())
        return out;
    // The open side is the one the line does not write: a credited party's
    // receivables (dr_amt), a debited party's payables (cr_amt).
    const QString open_side = party_credited ? "dr" : "cr";
    // The cast is reached only for a number, so "ADVANCE" cannot fail it.
    static const QString by_number_value =
        "case when bill_no ~ '^[0-9]+([.][0-9]+)?$' then 0 else 1 end, "
        "case when bill_no ~ '^[0-9]+([.][0-9]+)?$' then bill_no::numeric end, ";
    // Each text takes exactly the values it names: a placeholder left
    // without its value is a warning on every listing.
    const QString sql =
        m.bill_cutoff == BillCutoff::bill_date
            ? QString(
                  "select vno, bill_no, %1_amt as open from outstandings where %1_amt > 0 and adj_no = 0 "
                  "and party_act = ? and bill_dt <= ? order by bill_dt, code")
                  .arg(open_side)
            : QString(
                  "select vno, bill_no, %1_amt as open from outstandings where %1_amt > 0 and adj_no = 0 "
                  "and party_act = ? and due_dt <= ? order by due_dt, %2bill_no, code")
                  .arg(open_side, m.bills.by_number_value ? by_number_value : QString());
    // Kept prepared: the list is read each time the settlement choice is left.
    for (const QVariantMap& r : db.rows(sql, {qlonglong(party), vdate}))
        out.push_back({long(r.value("vno").toLongLong()), r.value("bill_no").toString(),
                       Money::from_variant(r.value("open"))});
    return out;
}

Money total_open(const std::vector<OpenBill>& bills)
{
    Money total;
    for (const OpenBill& b : bills) total += b.open;
    return total;
}

// Looks the row up through outstandings_open_row by voucher number and party, and gives nullopt
// when there is none. The side follows list_open_bills: debit columns for a credited party, credit
// columns otherwise.
std::optional<BillFigures> read_bill_figures(Db& db, bool party_credited, long bill_vno, long party)
{
    const auto rows = db.rows(
        "select dr_amt, cr_amt, ori_dr_amt, ori_cr_amt, dis_amt, due_dt, unact from outstandings "
        "where code = outstandings_open_row(?, ?)",
        {qlonglong(bill_vno), qlonglong(party)});
    if (rows.empty())
        return std::nullopt;
    const QVariantMap& r = rows.front();
    BillFigures f;
    f.balance = Money::from_variant(r.value(party_credited ? "dr_amt" : "cr_amt"));
    f.original = Money::from_variant(r.value(party_credited ? "ori_dr_amt" : "ori_cr_amt"));
    // Derived from the two amounts: an original of 1000.00 with 650.00 still open gives 350.00
    // settled.
    f.settled = f.original - f.balance;
    f.discount = Money::from_variant(r.value("dis_amt"));
    f.due = r.value("due_dt").toDate();
    f.unaccounted = r.value("unact").toInt() == 1;
    return f;
}

// The count is signed: for a voucher of 11 April, a bill due 1 April gives 10 and one due 21 April
// gives -10. If either date is invalid there is no figure, which differs from 0, due that very
// day.
std::optional<int> days_overdue(const QDate& due, const QDate& vdate)
{
    if (!due.isValid() || !vdate.isValid())
        return std::nullopt;
    return int(due.daysTo(vdate));
}

}  // namespace tarvo::vouchers
