/*
 * Makes the next year's data file from the closing one and checks the two against each other.
 * roll_over opens a read-only snapshot of the closing file, reads its users' password verifiers
 * and hands create_data_file a callback, fill_next_year, which copies and adjusts the rows in an
 * order later steps rely on: products before stock, stock before the counters, super before its
 * new dates. The callback ends with compare_years, and a difference leaves it as an exception.
 * Failures reach the caller as fields of RollOverResult, which the words functions turn into text.
 * compare_years also stands alone, for balances and bills carried later.
 */
#include "year_end.h"

#include "core/datafile.h"
#include "core/program_log.h"
#include "core/stock_figures.h"
#include "core/vat_classes.h"
#include "kept_figures.h"
#include "table_copy.h"
#include "year_carry.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace tarvo {

namespace {

// The tables the roll-over copies whole, in its order: those before the
// stock, then those after it.
const QStringList& masters_before_stock()
{
    // compare_masters walks these same two lists, so a table added to either is both copied and
    // checked.
    static const QStringList t{"city", "cust_med", "cust_options", "manufactures", "medicines", "doctors", "generic"};
    return t;
}
const QStringList& masters_after_stock()
{
    static const QStringList t{"ledger_acts", "ledger_grps", "order_tbl", "narrations", "prod_cat", "protect",
                               "rak",         "random_tbl",  "reg_cust",  "reps",       "req_ord_tbl", "sup_det"};
    return t;
}

// The new data file disagrees with the closing one: nothing is kept.
struct NewFileDiffers {
    QStringList differences;
};

// month_year keys of January, February and March of `year`.
QVariantList last_quarter_keys(int year)
{
    // A key is the month times 10000 plus the year: for 2010 the three are 12010, 22010 and 32010.
    return {10000 + year, 20000 + year, 30000 + year};
}

// Carries the batches that still have saved units and turns them into opening stock. The steps
// build on each other: units are put right first, then p_sqty is taken from them, and the
// products' stock figure is restored last.
void copy_stock(Db& from, Db& to, bool new_tax_rules)
{
    // Written past the triggers (the new data file's owner writes it), which
    // would move the units of a row whose op changes and recompute its
    // costs: the carried rows keep their units and landed costs as they were.
    write_past_triggers(to, [&] {
        // A bill held open for modification, or one being made, has taken
        // its drafts' units already but sold nothing: the new year starts
        // from the stock as saved.
        copy_table(from, to, {"inventory", batch_units_as_saved("inventory") + " > 0", {}, true});
        // The rows were copied with a_sqty as it stands, drafts already taken off. The difference
        // is read from the closing file and added to the copy: a batch showing 7 with 10 as saved
        // gets 3 back. This must come before the update below, which sets p_sqty from a_sqty. Only
        // batches that some bill row refers to can differ this way, hence the exists.
        for (const QVariantMap& r :
             from.rows("select i.code, " + batch_units_as_saved("i") + " - coalesce(i.a_sqty, 0) as drafts "
                       "from inventory i where exists (select 1 from bills d where d.invt_ref = i.code)"))
            if (r.value("drafts").toLongLong() != 0)
                to.run_sql("update inventory set a_sqty = coalesce(a_sqty, 0) + ? where code = ?",
                           {r.value("drafts"), r.value("code")});
        // What is left of a purchase, return or opening row is opening stock
        // of its remaining units, at its landed cost; delivery notes stay as
        // they are.
        to.run_sql(
            "update inventory set p_rate = l_cost_no_tax, disc = 0, p_fqty = 0, p_sqty = a_sqty, op = 1 "
            "where op < 4");
        // Not limited to op below 4: delivery notes lose their mark too.
        to.run_sql("update inventory set modify = 0 where modify <> 0");
        // The high class's rates of the earlier regimes go to regime 2's,
        // the rate before tax worked out again from the MRP.
        if (new_tax_rules) {
            // With a high rate of 14 the divisor is 1.14, so an MRP of 114.00 for a packing of 10
            // gives 114 / 1.14 / 10 = 10.00 a unit. A packing of 0 would divide by zero; such a
            // row keeps its rate and only its tax_rate changes.
            const Money high = regime_rate(VatClass::high, 2);
            to.run_sql("update inventory set rate = case when packing > 0 then mrp_in / ?::numeric / packing "
                       "else rate end, tax_rate = ? where tax_rate in (?, ?)",
                       {(Money::whole(1) + Money::whole(1).percent(high)).fmt2(), high.to_variant(),
                        regime_rate(VatClass::high, 0).to_variant(), regime_rate(VatClass::high, 1).to_variant()});
        }
    });
    // With the triggers passed by, nothing has kept the products' stock figure in step with these
    // batches. It is restored once all unit changes are done; compare_stock later fails the new
    // file if cur_stk and the batches disagree.
    restore_kept_figures(to, {KeptScope::product_stock, {}, {}});
}

// Needs the stock already copied, since two of the counters are derived from it.
void set_sequences(Db& from, Db& to)
{
    // Every counter starts at 1; stock-in keys and voucher numbers go on
    // after the carried stock rows'.
    QStringList ones;
    // One "1" for each column of the new file's own table, so a counter added to the schema starts
    // at 1 without a change here.
    for (int i = 0, n = int(table_columns(to, "sequences").size()); i < n; ++i) ones << "1";
    QStringList columns;
    for (const QString& c : table_columns(to, "sequences")) columns << quote_identifier(c);
    to.run_sql("delete from sequences");
    // The new table gets as many rows as the closing one has, all of them ones; the closing
    // counters' values are not read.
    const long long rows = from.scalar("select count(*) from sequences").toLongLong();
    for (long long i = 0; i < rows; ++i)
        to.run_sql("insert into sequences (" + columns.join(", ") + ") values (" + ones.join(", ") + ")");
    // With a highest carried code of 512 the next is 513; with no stock at all both counters come
    // out as 1. compare_stock relies on this: codes above the last carried one belong to the new
    // year.
    to.run_sql(
        "update sequences set inv_code = coalesce((select max(code) from inventory), 0) + 1, "
        "vno = coalesce((select max(vno) from inventory), 0) + 1");
    raise_row_keys(to);
}

// The verifiers of the closing data file's users' roles, by user: the
// server's superuser reads them from the catalog of the maintenance
// database (no user reads another's, and nobody reads them in a data file).
std::map<int, QString> closing_verifiers(const DataFileServer& server, const QString& closing)
{
    // A user whose role has no password is left out of the map, and copy_verifiers then writes
    // nothing for that user.
    std::map<int, QString> out;
    Db su = Db::open(server.superuser);
    for (const QVariantMap& r : su.rows(
             "select a.rolname::text as name, a.rolpassword as verifier from pg_catalog.pg_authid a "
             "join pg_catalog.pg_auth_members m on m.member = a.oid "
             "join pg_catalog.pg_roles g on g.oid = m.roleid where g.rolname = ? and a.rolpassword is not null",
             {data_file_role_name("users", closing)})) {
        // At most nine digits, so the number always fits an int.
        static const QRegularExpression user("^user([0-9]{1,9})@");
        const QRegularExpressionMatch m = user.match(r.value("name").toString());
        if (!m.hasMatch())
            continue;
        const int userid = m.captured(1).toInt();
        // The role name is built again from the number and must match exactly. A role with
        // "user007" parses as 7 but is rebuilt with "user7", so it is passed over rather than
        // taken for user 7.
        if (data_file_role_name("user" + QString::number(userid), closing) == r.value("name").toString())
            out[userid] = r.value("verifier").toString();
    }
    return out;
}

// The users keep their passwords in the new year.
void copy_verifiers(const std::map<int, QString>& verifiers, Db& to)
{
    // Goes by the users rows of the new file, so it must run after that table is copied. A
    // verifier already there for a user is replaced.
    for (const QVariantMap& u : to.rows("select userid from users where userid > 0")) {
        const auto v = verifiers.find(u.value("userid").toInt());
        if (v != verifiers.end())
            to.run_sql("insert into user_verifiers (userid, verifier) values (?, ?) "
                       "on conflict (userid) do update set verifier = excluded.verifier",
                       {v->first, v->second});
    }
}

// Runs inside create_data_file, on the new file's open connection. It neither commits nor rolls
// back: leaving by an exception is what tells the caller not to keep the file.
void fill_next_year(Db& from, Db& to, const RollOver& roll, const std::map<int, QString>& verifiers,
                    const RollOverStatus& status)
{
    auto say = [&](const QString& text, int column = -1) {
        if (status)
            status(text, column);
    };
    auto copy_whole = [&](const QString& table) {
        say("COPYING " + table.toUpper());
        copy_table(from, to, {table, {}, {}, true});
    };
    // No work stands between these lines: `to` is already open when this runs. They move the
    // screen on, and 0 and 2 are the grid columns they fill.
    say("DATABASE CREATED SUCCUSFULLY", 0);
    say("CONNECTING TO NEW DATABASE");
    say("CONNECTED SUCCUSFULLY TO NEW DATABASE");
    say("DEFINING VARIABLES");
    say("VARIABLES DEFINED SUCCUSFULLY", 2);
    say("CREATING TABLES");

    // The year is that of the closing date: a year ending 31 March 2010 gives 2010, whose January
    // to March are its last three months.
    const int closing_year = from.scalar("select dt2 from super limit 1").toDate().year();
    say("COPYING AVG_SALE");
    copy_table(from, to, {"avg_sale", "month_year in (?, ?, ?)", last_quarter_keys(closing_year), true});
    for (const QString& t : masters_before_stock()) copy_whole(t);
    say("COPYING INVENTORY");
    // After medicines, whose copy would otherwise bring the closing file's cur_stk back over the
    // figure restored for the carried batches.
    copy_stock(from, to, roll.new_tax_rules);
    for (const QString& t : masters_after_stock()) copy_whole(t);
    say("SETTING SEQUENCES");
    set_sequences(from, to);
    // Brings the closing year's dates with it; they are replaced further down, so super must not
    // be copied again after that.
    copy_whole("super");
    // Only once ledger_acts and super are in place: the account names set here would be lost under
    // a later copy of the accounts.
    if (roll.new_tax_rules)
        take_new_tax_rules(to);
    copy_whole("users");
    copy_verifiers(verifiers, to);
    // made_from is how the new year later finds the file to carry balances and bills from, even
    // when a restored copy with the same dates lies beside it.
    to.run_sql("update super set dt1 = ?, dt2 = ?, made_from = ?",
               {roll.next.dt1, roll.next.dt2, from.params().database});

    say("CHECKING NEW FILE");
    // Balances and open bills are left out: they are carried later, with the user logged on to the
    // new year, and would all show as differences now.
    const QStringList differences = compare_years(from, to, year_stock | year_masters | year_sales);
    if (!differences.isEmpty())
        throw NewFileDiffers{differences};
}

// Padded with a zero, so 2009 gives 09 and not 9; the file name depends on two digits for each
// year.
QString two_digits(int year)
{
    return QString::number(year % 100).rightJustified(2, '0');
}

// ---- compare_years ----

QStringList without(QStringList columns, const QStringList& left_out)
{
    for (const QString& c : left_out) columns.removeAll(c);
    return columns;
}

// A digest starts with its row count, ended by a colon; only this part is fit to show the user.
QString rows_of(const QString& digest)
{
    return digest.section(':', 0, 0);
}

// Compares digests over the columns both files have, so a table yields one line however many of
// its rows differ. Equal row counts in that line mean the contents differ, not the number of rows.
void compare_masters(Db& previous, Db& next, QStringList& out)
{
    QStringList tables = masters_before_stock() + masters_after_stock();
    tables << "users";
    for (const QString& t : tables) {
        QStringList columns = common_columns(previous, next, t);
        QString where;
        // Worked out anew for the carried batches, so it may rightly differ from the closing
        // file's; compare_stock checks it against the new file's own batches.
        if (t == "medicines")
            columns = without(columns, {"cur_stk"});
        // Accounts 3, 8, 17 and 21 are left out of the name check only; their other columns are
        // still compared with the rest of the table.
        if (t == "ledger_acts") {
            // Carried balances and the 14 % accounts' names are the new
            // year's own; the names of the others are compared below.
            columns = without(columns, {"opbal", "name"});
            const QString a = table_digest(previous, t, {"code", "name"}, "code not in (3, 8, 17, 21)");
            const QString b = table_digest(next, t, {"code", "name"}, "code not in (3, 8, 17, 21)");
            if (a != b)
                out << "LEDGER ACCOUNT NAMES DIFFER.";
        }
        const QString a = table_digest(previous, t, columns);
        const QString b = table_digest(next, t, columns);
        if (a != b)
            out << QString("TABLE %1 DIFFERS: %2 ROWS BEFORE, %3 NOW.").arg(t.toUpper(), rows_of(a), rows_of(b));
    }
}

// What must be the same for a batch in both years. The costs are kept as one text and compared as
// such, so a change in any written digit counts.
struct Batch {
    long long mcode = 0;
    long long units = 0;
    QString costs;
};

// Keyed by the batch's code and so in code order, which compare_stock uses to find the highest
// one. The query must give code, mcode, units and costs.
std::map<long long, Batch> batches(Db& db, const QString& sql, const QVariantList& params = {})
{
    std::map<long long, Batch> out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next())
        out[rs.integer("code")] = {rs.integer("mcode"), rs.integer("units"), rs.text("costs")};
    return out;
}

void compare_stock(Db& previous, Db& next, QStringList& out)
{
    // Both queries build their text from this one expression; a column added or moved here changes
    // both sides alike.
    const QString costs = "concat_ws(' ', l_cost_no_tax, l_cost_tax, l_cost, l_cost_shm) as costs";
    const auto before =
        batches(previous, "select code, mcode, " + batch_units_as_saved("inventory") + " as units, " + costs +
                              " from inventory where " + batch_units_as_saved("inventory") + " > 0");
    // New batches get codes above this one, so "code <= last" leaves the new year's purchases out
    // of the comparison. With nothing carried it is 0.
    const long long last = before.empty() ? 0 : before.rbegin()->first;
    // What the new year sold from a carried batch is added back.
    const auto after = batches(next,
                               "select i.code, i.mcode, i.a_sqty + coalesce((select sum(b.sqty) from bills b "
                               "where b.invt_ref = i.code), 0) as units, " +
                                   costs + " from inventory i where i.code <= ?",
                               {last});
    // One line a batch at most, the first test that fails. Units compare after sales are added
    // back: 10 carried, 4 sold and 6 left gives 6 + 4 = 10, no difference.
    for (const auto& [code, b] : before) {
        const auto a = after.find(code);
        if (a == after.end())
            out << QString("STOCK ROW %1 NOT CARRIED.").arg(code);
        else if (a->second.mcode != b.mcode || a->second.units != b.units)
            out << QString("STOCK ROW %1: %2 UNITS BEFORE, %3 NOW.").arg(code).arg(b.units).arg(a->second.units);
        else if (a->second.costs != b.costs)
            out << QString("STOCK ROW %1: COSTS %2 BEFORE, %3 NOW.").arg(code).arg(b.costs, a->second.costs);
    }
    // A code within the carried range that had no saved units in the closing year, such as a batch
    // sold out there.
    for (const auto& [code, a] : after)
        if (!before.count(code))
            out << QString("STOCK ROW %1 IS NOT A CARRIED ROW.").arg(code);
    // Here a_sqty counts as it stands, without sales added back, because cur_stk falls with it.
    // "is distinct from" also reports a null cur_stk, and a product with no batches must show 0.
    for (const QVariantMap& r : next.rows(
             "select m.mcode, m.cur_stk, coalesce(s.units, 0) as units from medicines m left join "
             "(select mcode, sum(a_sqty) as units from inventory group by mcode) s on s.mcode = m.mcode "
             "where m.cur_stk is distinct from coalesce(s.units, 0)"))
        out << QString("PRODUCT %1: CUR_STK %2, ITS BATCHES HOLD %3.")
                   .arg(r.value("mcode").toString(), r.value("cur_stk").toString(), r.value("units").toString());
}

void compare_sales(Db& previous, Db& next, QStringList& out)
{
    const int closing_year = previous.scalar("select dt2 from super limit 1").toDate().year();
    const QVariantList keys = last_quarter_keys(closing_year);
    const QStringList columns = common_columns(previous, next, "avg_sale");
    if (table_digest(previous, "avg_sale", columns, "month_year in (?, ?, ?)", keys) !=
        table_digest(next, "avg_sale", columns, "month_year in (?, ?, ?)", keys))
        out << "MONTHLY SALES OF JANUARY TO MARCH DIFFER.";
    const QDate start = next.scalar("select dt1 from super limit 1").toDate();
    // For a year starting 1 April 2010, a row of December 2009 counts as left over, one of
    // February 2010 does not, and April onwards is the new year's own. A key that gives no month
    // is null in the comparison and is counted as left over too.
    const long long earlier =
        next.scalar(
                "select count(*) from avg_sale where coalesce(public.month_of_key(month_year) < ?, true) "
                "and month_year not in (?, ?, ?)",
                QVariantList{QDate(start.year(), start.month(), 1)} + keys)
            .toLongLong();
    if (earlier > 0)
        out << QString("%1 ROWS OF MONTHLY SALES BEFORE THE YEAR.").arg(earlier);
}

// Works out what each opening balance should be from the closing year alone, then compares. It
// holds only once the balances have been carried.
void compare_balances(Db& previous, Db& next, QStringList& out)
{
    const std::map<int, Money> closing = closing_balances(previous);
    const QDate start = next.scalar("select dt1 from super limit 1").toDate();
    // An account without an opening date counts as not carried, so its balance is not checked.
    const auto accounts = next.rows(
        "select a.code, a.name, a.opbal::text as opbal, coalesce(a.op_dt < ?, false) as carried, "
        "a.type in (select code from ledger_grps where upper(p_type) in ('EXPENSE', 'INCOME')) as cleared "
        "from ledger_acts a where a.code > 0 order by a.code",
        {start});
    // Debit is positive. With income closing at -500, expenses at 300 and a stock gain of 50, the
    // result is -50 - 500 + 300 = -250, a profit of 250. The year end is the day before the new
    // year's start.
    Money result = -stock_gain_of_year(previous, start.addDays(-1));
    // A pass of its own: account 100 may come before some income or expense account in code order,
    // and its expected balance needs the complete result.
    for (const QVariantMap& a : accounts) {
        const auto c = closing.find(a.value("code").toInt());
        if (a.value("cleared").toBool() && a.value("carried").toBool() && c != closing.end())
            result += c->second;
    }
    // Takes in accounts that were not carried as well, so that the last loop reports only those
    // absent from the new file altogether.
    std::set<int> seen;
    for (const QVariantMap& a : accounts) {
        const int code = a.value("code").toInt();
        seen.insert(code);
        if (!a.value("carried").toBool())
            continue;
        const auto c = closing.find(code);
        if (c == closing.end()) {
            out << QString("ACCOUNT %1 (%2) IS NOT IN THE PREVIOUS YEAR.").arg(code).arg(a.value("name").toString());
            continue;
        }
        // An income or expense account opens at zero; account 100 opens at its own closing balance
        // plus the result, so 40 with a result of -250 gives -210; the others open as they closed.
        Money expected = c->second;
        if (a.value("cleared").toBool())
            expected = Money{};
        else if (code == profit_and_loss_account)
            expected += result;
        const Money opening = Money::from_variant(a.value("opbal"));
        if (opening != expected)
            out << QString("ACCOUNT %1 (%2) OPENS WITH %3, CLOSED WITH %4.")
                       .arg(code)
                       .arg(a.value("name").toString(), opening.fmt2(), expected.fmt2());
    }
    for (const auto& [code, balance] : closing)
        if (code > 0 && !seen.count(code))
            out << QString("ACCOUNT %1 OF THE PREVIOUS YEAR IS MISSING.").arg(code);
}

// Makes one line of text for each bill, the same words for both years, so that equal bills are
// equal strings. Amounts go through Money to be written alike whatever the query's text looked
// like.
QStringList open_bills(Db& db, const QString& sql, const QVariantList& params = {})
{
    QStringList out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next())
        out << QString("VOUCHER %1 PARTY %2 BILL %3 OF %4 %5: %6 DR, %7 CR, %8 OPEN")
                   .arg(rs.text("vno"), rs.text("party_act"), rs.text("bill_no"),
                        rs.value("bill_dt").toDate().toString("dd/MM/yy"), rs.text("v_type"),
                        Money::from_variant(rs.value("ori_dr")).fmt2(),
                        Money::from_variant(rs.value("ori_cr")).fmt2(), Money::from_variant(rs.value("open")).fmt2());
    // set_difference in compare_bills needs both lists sorted in the same order.
    out.sort();
    return out;
}

// Matches bills by their whole line, so a changed amount shows twice: the old line as not carried,
// the new one as not open before.
void compare_bills(Db& previous, Db& next, QStringList& out)
{
    const QDate start = next.scalar("select dt1 from super limit 1").toDate();
    const QString amounts =
        "party_act, bill_no, bill_dt, v_type, ori_dr_amt::text as ori_dr, ori_cr_amt::text as ori_cr, ";
    // The closing year's voucher number is vno here and old_vno in the new file, where the carried
    // bill has a number of its own. A bill carried with 1000 open and 400 settled since shows 600
    // + 400 = 1000 and still matches.
    const QStringList before = open_bills(previous,
                                          "select vno, " + amounts +
                                              "(coalesce(dr_amt, 0) + coalesce(cr_amt, 0))::text as open "
                                              "from outstandings where v_type <> 'CN' and (cr_amt > 0 or dr_amt > 0) "
                                              "and adj_no = 0");
    // What the new year settled against a carried bill is added back.
    const QStringList after = open_bills(next,
                                         "select old_vno as vno, " + amounts +
                                             "(coalesce(dr_amt, 0) + coalesce(cr_amt, 0) + "
                                             "outstandings_settled(vno, party_act))::text as open "
                                             "from outstandings where old_vno > 0 and bill_dt < ? and adj_no = 0",
                                         {start});
    // Repeated lines count one by one: a bill carried twice leaves one line over and is reported
    // as extra.
    std::vector<QString> missing, extra;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(missing));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(extra));
    for (const QString& m : missing) out << "OPEN BILL NOT CARRIED: " + m + ".";
    for (const QString& e : extra) out << "CARRIED BILL NOT OPEN BEFORE: " + e + ".";
}

}  // namespace

// Digits go wherever they stand in the name, not only at its end: "shop2a0910" becomes
// "shopa1011". A name with no year in it simply gains one.
NextYear next_year_of(const QString& closing, const QDate& dt1, const QDate& dt2)
{
    NextYear n;
    n.dt1 = dt1.addYears(1);
    n.dt2 = dt2.addYears(1);
    for (QChar c : closing)
        if (!(c >= '0' && c <= '9'))
            n.name += c;
    n.name += two_digits(n.dt1.year()) + two_digits(n.dt2.year());
    return n;
}

bool data_file_exists(Db& db, const QString& name)
{
    // The list of databases is shared by the whole server, so `db` may be connected to any of
    // them. No row gives an invalid value, meaning the name is free.
    return db.scalar("select 1 from pg_database where datname = ?", {name}).isValid();
}

// Begins and commits nothing itself; inside fill_next_year it is part of the new file's one
// transaction.
void take_new_tax_rules(Db& db)
{
    db.scalar("select public.tarvo_take_new_tax_rules()");
    for (const RegimeAccountName& a : regime_account_names())
        if (a.at_new_tax_rules)
            db.run_sql("update ledger_acts set name = ? where code = ?", {regime_name(a, 2), a.code});
}

// Database failures come back in the result rather than as exceptions. `created` is what decides
// success: failed_at holds the last status line even when all went well.
RollOverResult roll_over(const DataFileServer& server, const ConnParams& closing, const RollOver& roll,
                         const RollOverStatus& status)
{
    RollOverResult r;
    // Each status line is kept: a failure names the step it was at.
    const RollOverStatus shown = [&r, &status](const QString& text, int column) {
        r.failed_at = text;
        if (status)
            status(text, column);
    };
    try {
        ConnParams p = closing;
        p.read_only = true;
        Db from = Db::open(p);
        // Copying and checking must see the same rows: without one snapshot, a bill saved in
        // between by another workstation would show as a difference.
        begin_snapshot(from);
        const auto firm = from.rows("select co_name, package1 from super limit 1");
        if (firm.empty())
            throw DbError("02000", "the closing data file has no firm's row (super)");
        DataFileInfo info;
        info.co_name = firm[0].value("co_name").toString();
        info.dt1 = roll.next.dt1;
        info.dt2 = roll.next.dt2;
        info.package1 = roll.new_tax_rules ? 222 : firm[0].value("package1").toInt();
        shown("CREATING DATABASE", -1);
        // Read before the new database is begun, so a failure here leaves nothing to drop.
        const std::map<int, QString> verifiers = closing_verifiers(server, p.database);
        create_data_file(
            server, roll.next.name, info, [&](Db& to) { fill_next_year(from, to, roll, verifiers, shown); },
            [&] { shown("FINISHING NEW FILE", -1); });
        // Set before the rollback, so that a connection lost while ending the read is not reported
        // as a failed roll-over.
        r.created = true;
        from.rollback();
    } catch (const NewFileDiffers& d) {
        // `created` stays false and `error` empty; the differences alone tell what happened.
        r.differences = d.differences;
    } catch (const DataFileMadeUnfinished& e) {
        r.created = true;
        r.unfinished = e.message();
        r.unfinished_step = e.step();
        r.server_lost = e.server_lost();
    } catch (const DbError& e) {
        // The closing file's read may end with the server once the new
        // file stands: made is made.
        if (!r.created) {
            log_passed_over("the year-end roll-over", e);
            r.error = e.message();
            r.error_state = e.sqlstate();
            r.outcome_unknown = e.sqlstate() == commit_unknown_state;
            r.server_lost = e.connection_lost();
        }
    }
    return r;
}

QString roll_over_failure_words(const RollOverResult& r)
{
    // The order of the tests matters: differences come without an error text, and a lost server
    // needs its own advice whatever the state code says.
    if (!r.differences.isEmpty()) {
        // At most ten lines are shown: 13 differences give ten and "… AND 3 MORE."
        QString words = "THE NEW FILE DOES NOT AGREE WITH THIS ONE:\n" + r.differences.mid(0, 10).join('\n');
        if (r.differences.size() > 10)
            words += QString("\n… AND %1 MORE.").arg(r.differences.size() - 10);
        return words;
    }
    const QString at = r.failed_at.isEmpty() ? QString() : " AT \"" + r.failed_at + "\"";
    if (r.server_lost)
        return "THE DATA SERVER COULD NOT BE REACHED" + at +
               ". THE NEW FILE IS NOT KEPT: START THE PROGRAM AGAIN ON THE SERVER'S COMPUTER, WHICH CLEARS "
               "WHAT WAS BEGUN, THEN CREATE THE NEW FILE AGAIN.";
    // The program's own words are preferred when it has any for this error; only the general
    // sentence names the step. The state code follows either one.
    const QString own = program_words(DbError(r.error_state, r.error));
    const QString code = r.error_state.isEmpty() ? QString() : " [" + r.error_state + "]";
    return (own.isEmpty() ? "THE DATA SERVER REFUSED IT" + at : own) + code + ". THE NEW FILE IS NOT KEPT.";
}

QString roll_over_unfinished_words(const RollOverResult& r)
{
    return r.unfinished;
}

// `parts` is a sum of YearParts bits: the roll-over's own check passes 1 + 2 + 4 = 7, the default
// is all 31. Lines come out in the fixed order below, whichever parts are asked for.
QStringList compare_years(Db& previous, Db& next, int parts)
{
    QStringList out;
    if (parts & year_stock)
        compare_stock(previous, next, out);
    if (parts & year_masters)
        compare_masters(previous, next, out);
    if (parts & year_sales)
        compare_sales(previous, next, out);
    if (parts & year_balances)
        compare_balances(previous, next, out);
    if (parts & year_bills)
        compare_bills(previous, next, out);
    return out;
}

}  // namespace tarvo
