#include "bill_finder.h"

#include "core/dates.h"
#include "core/master_pattern.h"
#include "core/program_log.h"
#include "core/shared_state.h"
#include "figures.h"
#include "handed_rows.h"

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

// Filters of one list, in their order, and their bound values; they name
// only these columns of the bill lines.
const QString filter_columns = "cust_name, cust_adr2, cuscode, mcode";
struct Filters {
    QString sql;
    QVariantList params;
    void add(const QString& text, const QVariant& value)
    {
        sql += text;
        params << value;
    }
};

// Lines of a list the finder reads from the newest before it turns to the
// names' trigram index; the cash bills' typed letters further back (read as
// they come and left as soon as the page is full, so that a common name
// costs a few hundred lines and a rare one this many), as their names are
// looked up in the index of every bill's names, where a name of every
// twentieth bill takes as long as reading the year. The counter bills have
// an index of their own names.
constexpr int finder_recent_lines = 4000;
constexpr int finder_cash_name_lines = 16000;

// The numbers of the newest `wanted` bills of a list below `below` (0: from
// the newest) that the filters match. A name that many bills carry is found
// among the newest lines, read backwards by the number's index; the older
// bills are looked up by the trigram index on the names, which serves the
// rare names (a search through every line of the year by the number's
// index would take seconds for a name no bill of the list has, and the
// trigram index as long for a name of every twentieth bill). `by_name`: the
// filters hold typed letters of a name; `window`: lines read from the newest.
std::vector<long> newest_bill_numbers(Db& db, const QString& column, const Filters& f, bool by_name, int window,
                                      int wanted, long below)
{
    QVariantList range;
    QString page;
    if (below > 0) {
        page = " and " + column + " < ?";
        range << qlonglong(below);
    }
    std::vector<long> numbers;
    if (by_name) {
        // Typed letters are matched on the newest lines read backwards by
        // the number's index, as they come, until enough bills are found
        // (the subquery keeps its order and takes no filter): left to itself
        // the server joins the names' trigram index (every line of the year
        // holding the letters, some sixty thousand for a common name) to the
        // numbers', a hundred times the work.
        QVariantList p = QVariantList(range) << window;
        p += f.params;
        p << wanted;
        for (Recordset rs = db.open_query("select " + column + " as n from (select " + column + ", " +
                                              filter_columns + " from bills where " + column + " > 0" + page +
                                              " order by " + column + " desc limit ?) w where true" + f.sql +
                                              " group by " + column + " order by " + column + " desc limit ?",
                                          p);
             !rs.eof(); rs.move_next())
            numbers.push_back(as_long(rs["n"]));
        if (int(numbers.size()) >= wanted)
            return numbers;
    }
    // The oldest number among the list's newest lines, and whether older ones exist.
    const QVariantMap recent = db.rows("select min(n) as floor, count(*) as lines from (select " + column +
                                           " as n from bills where " + column + " > 0" + page + " order by " +
                                           column + " desc limit ?) w",
                                       QVariantList(range) << window)
                                   .at(0);
    const long floor = as_long(recent.value("floor"));
    const bool older = recent.value("lines").toLongLong() == window;

    if (!by_name && floor > 0) {
        // An account's or a product's lines are the server's to find by
        // their own indexes.
        QVariantList p = QVariantList(range) << qlonglong(floor);
        p += f.params;
        p << wanted;
        for (Recordset rs = db.open_query("select " + column + " as n from bills where " + column + " > 0" +
                                              page + " and " + column + " >= ?" + f.sql + " group by " + column +
                                              " order by " + column + " desc limit ?",
                                          p);
             !rs.eof(); rs.move_next())
            numbers.push_back(as_long(rs["n"]));
    }
    if (older && int(numbers.size()) < wanted) {
        // Materialised, so that the server finds the matches first and never
        // walks the year by the number for them. The window of a name ended
        // within a bill, whose other lines come again from here.
        const bool floor_found = by_name && !numbers.empty() && numbers.back() == floor;
        QVariantList p{qlonglong(floor)};
        p += f.params;
        p << int(wanted - numbers.size()) + (floor_found ? 1 : 0);
        for (Recordset rs =
                 db.open_query("with m as materialized (select " + column + " as n from bills where " +
                                   column + " > 0 and " + column + (by_name ? " <= ?" : " < ?") + f.sql +
                                   ") select n from m group by n order by n desc limit ?",
                               p);
             !rs.eof(); rs.move_next()) {
            const long n = as_long(rs["n"]);
            if (!(floor_found && n == floor))
                numbers.push_back(n);
        }
    }
    if (int(numbers.size()) > wanted)
        numbers.resize(size_t(wanted));
    return numbers;
}

// One list: bills grouped by their number, the user and the account joined;
// the newest `limit` below the number `below` (0: from the newest), and one
// more to tell whether there are more. Only the page's bills are summed: their
// lines are read by the numbers' index first and the filters applied to them
// (a fence the server does not see through), since left to itself it joins
// the numbers' index with the names' trigram index, every line of the year
// holding the letters (sixty thousand for a common name, 20–60 ms), to sum
// the hundred-odd lines of fifty bills.
std::vector<FoundBill> list_bills(Db& db, FinderList list, bool by_typed_name, const Filters& f, int limit,
                                  long below, bool& more)
{
    const QString column = finder_number_column(list);
    const int window = by_typed_name && list == FinderList::cash ? finder_cash_name_lines : finder_recent_lines;
    std::vector<long> numbers = newest_bill_numbers(db, column, f, by_typed_name, window, limit + 1, below);
    more = int(numbers.size()) > limit;
    if (more)
        numbers.resize(size_t(limit));
    if (numbers.empty())
        return {};
    QStringList listed;
    for (long n : numbers) listed << QString::number(n);
    QVariantList params{"{" + listed.join(',') + "}"};
    params += f.params;
    const QString sql =
        "select g.n, g.inv_date, g.amt, coalesce(u.user1, '') as user_name, "
        "upper(coalesce(" +
        QString(by_typed_name ? "g.name" : "l.name") +
        ", '')) as pname "
        "from (select " +
        column +
        " as n, max(inv_date) as inv_date, "
        "sum(sale4_amt + sale12_amt + sale0_amt + vat4_amt + vat12_amt - disc_4 - disc_12 - disc_0) as amt, "
        "max(userid) as user_id, max(cust_name) as name, max(cuscode) as cuscode from (select " +
        column + ", inv_date, sale4_amt, sale12_amt, sale0_amt, vat4_amt, vat12_amt, disc_4, disc_12, disc_0, " +
        "userid, " + filter_columns + " from bills where " + column + " = any(?::bigint[]) offset 0) b where true" +
        f.sql + " group by " + column + ") g left join users u on u.userid = g.user_id "
        "left join ledger_acts l on l.code::text = g.cuscode "
        "order by g.n desc";
    std::vector<FoundBill> out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next()) {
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

namespace {

// The filters of one list of a search. The credit list of a name search
// takes the bills of the accounts whose name holds the text (`accounts`).
Filters list_filters(const FinderQuery& q, FinderList list, const QStringList& accounts)
{
    const bool by_name = !q.customer.has_value();
    Filters f;
    if (!by_name) {
        f.add(" and cuscode = ?", QString::number(*q.customer));
    } else if (list != FinderList::credit) {
        // A pattern taken literally rather than strpos, so that the trigram
        // index on the names serves the year's bills.
        f.add(" and upper(cust_name) like ?", masters::like_pattern(q.name, masters::Match::contains));
        if (!q.address.trimmed().isEmpty())
            f.add(" and upper(cust_adr2) like ?", masters::like_pattern(q.address, masters::Match::contains));
    } else {
        f.add(" and cuscode = any(?::text[])", "{" + accounts.join(',') + "}");
    }
    if (q.product)
        f.add(" and mcode = ?", qlonglong(*q.product));
    return f;
}

// The accounts of a name search's credit list: the first of those whose name
// holds the text (throws DbError).
QStringList name_accounts(Db& db, const FinderQuery& q)
{
    QStringList codes;
    for (Recordset rs = db.open_query(
             "select code from ledger_acts where strpos(upper(name), ?) > 0 order by code limit ?",
             {typed_value(q.name), finder_account_limit});
         !rs.eof(); rs.move_next())
        codes << QString::number(as_long(rs["code"]));
    return codes;
}

}  // namespace

FinderResult find_bills(Db& db, const FinderQuery& q)
{
    FinderResult r;
    const bool by_name = !q.customer.has_value();
    const int limit = q.limit > 0 ? q.limit : finder_bill_limit;
    // A failure shows the message; a name search with a product then ends.
    const auto run = [&](FinderList list, std::vector<FoundBill>& into, bool& more,
                         const QStringList& accounts) {
        try {
            into = list_bills(db, list, by_name && list != FinderList::credit,
                              list_filters(q, list, accounts), limit, 0, more);
            return true;
        } catch (const DbError& passed) {
            log_passed_over("a bill finder's search", passed);
            ++r.failures;
            return !(by_name && q.product);
        }
    };
    if (!run(FinderList::cash, r.cash, r.cash_more, {}) ||
        !run(FinderList::counter, r.counter, r.counter_more, {}))
        return r;

    QStringList accounts;
    if (by_name) {
        try {
            accounts = name_accounts(db, q);
        } catch (const DbError& passed) {
            log_passed_over("a bill finder's accounts", passed);
            return r;
        }
        if (accounts.isEmpty())
            return r;
    }
    run(FinderList::credit, r.credit, r.credit_more, accounts);
    return r;
}

FoundPage find_more_bills(Db& db, const FinderQuery& q, FinderList list, long below)
{
    FoundPage p;
    const bool by_name = !q.customer.has_value();
    try {
        QStringList accounts;
        if (by_name && list == FinderList::credit) {
            accounts = name_accounts(db, q);
            if (accounts.isEmpty())
                return p;
        }
        p.bills = list_bills(db, list, by_name && list != FinderList::credit, list_filters(q, list, accounts),
                             q.limit > 0 ? q.limit : finder_bill_limit, below, p.more);
    } catch (const DbError& passed) {
        log_passed_over("a bill finder's product", passed);
        p.failed = true;
    }
    return p;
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
        c.rows.push_back({as_long(rs["mcode"]), QString::number(as_long(rs["sqty"]))});
    }
    if (c.rows.empty())
        return std::nullopt;
    return c;
}

}  // namespace tarvo::billing
