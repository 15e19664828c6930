#include "bill_finder.h"

#include "core/dates.h"
#include "core/master_pattern.h"
#include "core/shared_state.h"
#include "figures.h"
#include "hand_over.h"

#include <stdexcept>

namespace tarvo::billing {

namespace {

std::vector<ListEntry> entries(Db& db, const QString& sql, bool capitals)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query(sql); !rs.eof(); rs.move_next()) {
        const QString text = rs.text("name");
        out.push_back({capitals ? text.toUpper() : text, as_long(rs["code"])});
    }
    return out;
}

// Typed text as a bound value: an empty box is the empty text, which every
// name holds, never a null.
QVariant typed_value(const QString& text)
{
    const QString t = text.toUpper();
    return t.isNull() ? QVariant(QStringLiteral("")) : QVariant(t);
}

// Filters of one list, in their order, and their bound values.
struct Filters {
    QString sql;
    QVariantList params;
    void add(const QString& text, const QVariant& value)
    {
        sql += text;
        params << value;
    }
};

// One list: bills grouped by their number, the user and the account joined.
std::vector<FoundBill> list_bills(Db& db, FinderList list, bool by_typed_name, const Filters& f)
{
    const QString column = finder_number_column(list);
    const QString sql =
        "select g.n, g.inv_date, g.amt, coalesce(u.user1, '') as user_name, "
        "upper(coalesce(" +
        QString(by_typed_name ? "g.name" : "l.name") +
        ", '')) as pname "
        "from (select " +
        column +
        " as n, max(inv_date) as inv_date, "
        "sum(sale4_amt + sale12_amt + sale0_amt + vat4_amt + vat12_amt - disc_4 - disc_12 - disc_0) as amt, "
        "max(userid) as user_id, max(cust_name) as name, max(cuscode) as cuscode from bills where " +
        column + " > 0" + f.sql + " group by " + column +
        ") g left join users u on u.userid = g.user_id "
        "left join ledger_acts l on l.code::text = g.cuscode "
        "order by g.n desc";
    std::vector<FoundBill> out;
    for (Recordset rs = db.open_query(sql, f.params); !rs.eof(); rs.move_next()) {
        FoundBill b;
        b.number = as_long(rs["n"]);
        b.date = rs["inv_date"].toDate();
        b.amount = Money::from_variant(rs["amt"]);
        b.user = rs.text("user_name");
        b.name = rs.text("pname");
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace

QString finder_number_column(FinderList list)
{
    switch (list) {
        case FinderList::cash:
            return "cash_no";
        case FinderList::counter:
            return "counter_no";
        case FinderList::credit:
            return "credit_no";
        case FinderList::none:
            break;
    }
    throw std::invalid_argument("no bill list");
}

FinderList finder_list_of(const SaleBillMember& m)
{
    if (m.bill_no_column == "cash_no")
        return FinderList::cash;
    if (m.bill_no_column == "counter_no")
        return FinderList::counter;
    if (m.bill_no_column == "credit_no")
        return FinderList::credit;
    return FinderList::none;
}

std::vector<ListEntry> finder_customers(Db& db)
{
    return entries(db, "select name, code from reg_cust order by name, code", false);
}

std::vector<ListEntry> finder_products(Db& db)
{
    return entries(
        db,
        "select mname || '>>' || packing as name, mcode as code from medicines where discontinue = 0 "
        "order by mname, mcode",
        true);
}

const QStringList& found_bill_headings()
{
    static const QStringList h = {"B No", "B Dt", "B / P Amt", "User", "P. Name"};
    return h;
}

const QStringList& bill_line_headings()
{
    static const QStringList h = {"Product", "Batch", "Qty", "Disc", "Rate", "M.R.P"};
    return h;
}

QString finder_amount(Money m)
{
    QString t = m.fmt2();
    if (t.startsWith("0."))
        t.remove(0, 1);
    else if (t.startsWith("-0."))
        t.remove(1, 1);
    return t;
}

QStringList found_bill_cells(const FoundBill& b)
{
    return {QString::number(b.number), fmt_short_date(b.date), finder_amount(b.amount), b.user, b.name};
}

FinderResult find_bills(Db& db, const FinderQuery& q)
{
    FinderResult r;
    const bool by_name = !q.customer.has_value();
    Filters common;
    if (q.customer)
        common.add(" and cuscode = ?", QString::number(*q.customer));
    Filters typed;  // the cash and counter lists of a name search
    if (by_name) {
        // A pattern taken literally rather than strpos, so that the trigram
        // index on the names serves the year's bills.
        typed.add(" and upper(cust_name) like ?", masters::like_pattern(q.name, masters::Match::contains));
        if (!q.address.trimmed().isEmpty())
            typed.add(" and upper(cust_adr2) like ?", masters::like_pattern(q.address, masters::Match::contains));
    }
    const auto with_product = [&q](Filters f) {
        if (q.product)
            f.add(" and mcode = ?", qlonglong(*q.product));
        return f;
    };
    // A failure shows the message; a name search with a product then ends.
    const auto run = [&](FinderList list, std::vector<FoundBill>& into, const Filters& f) {
        try {
            into = list_bills(db, list, by_name && list != FinderList::credit, f);
            return true;
        } catch (const DbError&) {
            ++r.failures;
            return !(by_name && q.product);
        }
    };
    const Filters cash_counter = with_product(by_name ? typed : common);
    if (!run(FinderList::cash, r.cash, cash_counter) || !run(FinderList::counter, r.counter, cash_counter))
        return r;

    Filters credit = common;
    if (by_name) {
        QStringList codes;
        try {
            for (Recordset rs = db.open_query(
                     "select code from ledger_acts where strpos(upper(name), ?) > 0 order by code limit ?",
                     {typed_value(q.name), finder_account_limit});
                 !rs.eof(); rs.move_next())
                codes << QString::number(as_long(rs["code"]));
        } catch (const DbError&) {
            return r;
        }
        if (codes.isEmpty())
            return r;
        credit.add(" and cuscode = any(?::text[])", "{" + codes.join(',') + "}");
    }
    run(FinderList::credit, r.credit, with_product(credit));
    return r;
}

std::vector<QStringList> bill_lines(Db& db, FinderList list, long number)
{
    const QString sql =
        "select md.mname, md.packing, b.batch, b.sqty, b.disc, b.rate, b.mrp_in from bills b "
        "left join medicines md on md.mcode = b.mcode where b." +
        finder_number_column(list) + " = ? order by b.code";
    std::vector<QStringList> out;
    for (Recordset rs = db.open_query(sql, {qlonglong(number)}); !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname") + " >> " + rs.text("packing"), rs.text("batch"),
                       QString::number(as_long(rs["sqty"])), Money::from_variant(rs["disc"]).fmt2(),
                       Money::from_variant(rs["rate"]).fmt4(), Money::from_variant(rs["mrp_in"]).fmt2()});
    return out;
}

std::optional<CopiedBill> copy_bill(Db& db, FinderList list, long number)
{
    const QString sql =
        "select mcode, sum(sqty) as sqty, max(trim(cuscode)) as ccode, max(doc_code) as dcode, max(cust_name) as "
        "cadr1, max(cust_adr2) as cadr2, max(doc_name) as dname, max(cust_city) as ccity from bills where " +
        finder_number_column(list) + " = ? group by mcode order by min(code) limit ?";
    CopiedBill c;
    for (Recordset rs = db.open_query(sql, {qlonglong(number), bill_rows_limit}); !rs.eof(); rs.move_next()) {
        if (c.rows.empty()) {
            c.ccode = as_long(rs["ccode"]);
            c.dcode = as_long(rs["dcode"]);
            c.cadr1 = rs.text("cadr1");
            c.cadr2 = rs.text("cadr2");
            c.ccity = rs.text("ccity");
            c.dname = rs.text("dname");
        }
        c.rows.push_back({{bill_row_mcode, qlonglong(as_long(rs["mcode"]))},
                          {bill_row_qty, qlonglong(as_long(rs["sqty"]))}});
    }
    if (c.rows.empty())
        return std::nullopt;
    return c;
}

}  // namespace tarvo::billing
