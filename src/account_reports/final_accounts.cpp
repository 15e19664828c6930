#include "final_accounts.h"

#include "core/db.h"
#include "core/dates.h"
#include "core/stock_figures.h"
#include "core/work_tables.h"
#include "report/formula.h"
#include "report/printing.h"

#include <map>

namespace tarvo::account_reports {

namespace {

// One row of the member table: what tells the six sides apart.
struct SideMember {
    SideKind kind;
    const char* first_type;  // groups listed first, then the second kind
    const char* second_type;
    int eff_pl_act;  // -1: any
    bool debit;      // balances above 0 (else below)
    const char* grand_caption;
    const char* total_caption;
    const char* result_caption;
    bool result_when_positive;  // the balancing figure stands here when D > 0 (else when D < 0)
    bool trading_result;        // D over the trading groups (else over all)
};

const SideMember members[] = {
    {SideKind::trading_income, "Income", "Expense", 1, false, "TOTAL INCOME ( DIRECT )", "TOTAL ( DIRECT )",
     "GROSS LOSS", false, true},
    {SideKind::trading_expense, "Expense", "Income", 1, true, "TOTAL EXPENSE ( DIRECT )", "TOTAL ( DIRECT )",
     "GROSS PROFIT", true, true},
    {SideKind::pl_expense, "Expense", "Income", 0, true, "TOTAL EXPENSE ( INDIRECT )", "TOTAL", "NET PROFIT",
     true, false},
    {SideKind::pl_income, "Income", "Expense", 0, false, "TOTAL INCOME ( INDIRECT )", "TOTAL", "NET LOSS",
     false, false},
    {SideKind::liabilities, "Liabilities", "Asset", -1, false, "TOTAL LIABILITIES", "TOTAL", "NET PROFIT",
     true, false},
    {SideKind::assets, "Liabilities", "Asset", -1, true, "TOTAL ASSETS", "TOTAL", "NET LOSS", false, false},
};

const SideMember& member(SideKind k)
{
    return members[int(k)];
}

struct Group {
    long code;
    QString name;
    QString p_type;
    int eff_pl_act;
};

struct Account {
    long code;
    QString name;
    QString town;
    long group;
    Money balance;
};

// Everything a statement needs, read once: the groups by name and every
// account's balance as on the date. An account whose town has no row keeps
// a blank town, so it is listed and counted alike.
struct Ledger {
    std::vector<Group> groups;
    std::map<long, std::vector<Account>> accounts;  // by group, by name
    Money opening_sum;
    // The stock, which no account holds: the opening-stock rows at cost
    // and the stock as on the date at landed cost.
    Money opening_stock;
    Money closing_stock;
};

Ledger read_ledger(Db& db, const QDate& as_on)
{
    Ledger l;
    for (Recordset rs =
             db.open_query("select code, name, p_type, eff_pl_act from ledger_grps order by name, code");
         !rs.eof(); rs.move_next())
        l.groups.push_back(
            {long(rs.integer("code")), rs.text("name"), rs.text("p_type"), int(rs.integer("eff_pl_act"))});
    for (Recordset rs = db.open_query(
             "with m as (select x.act, sum(x.amount) as amount "
             "from (select recact as act, amount from daybok where vdate < ? "
             "union all select payact, -amount from daybok where vdate < ?) x group by x.act) "
             "select a.code, a.name, coalesce(c.name, '') as town, a.type, coalesce(a.opbal, 0) as opbal, "
             "coalesce(a.opbal, 0) + coalesce(m.amount, 0) as balance "
             "from ledger_acts a left join city c on c.code = a.city left join m on m.act = a.code "
             "order by a.name, a.code",
             {as_on.addDays(1), as_on.addDays(1)});
         !rs.eof(); rs.move_next()) {
        l.accounts[long(rs.integer("type"))].push_back({long(rs.integer("code")), rs.text("name").toUpper(),
                                                        rs.text("town").toUpper(), long(rs.integer("type")),
                                                        Money::from_variant(rs["balance"])});
        l.opening_sum += Money::from_variant(rs["opbal"]);
    }
    l.opening_stock = opening_stock_value(db, as_on);
    l.closing_stock = closing_stock_value(db, as_on);
    return l;
}

const char* const opening_stock_caption = "OPENING STOCK";
const char* const closing_stock_caption = "CLOSING STOCK";

// D: what the income groups earned less what the expense groups cost
// (income balances are credits, so negative), with the stock the year
// added: the closing stock less the opening stock.
Money result(const Ledger& l, bool trading_only)
{
    Money expense, income;
    for (const Group& g : l.groups) {
        if (trading_only && g.eff_pl_act != 1)
            continue;
        const QString type = g.p_type.toUpper();
        if (type != "EXPENSE" && type != "INCOME")
            continue;
        const auto it = l.accounts.find(g.code);
        if (it == l.accounts.end())
            continue;
        for (const Account& a : it->second) (type == "EXPENSE" ? expense : income) += a.balance;
    }
    return -income - expense + l.closing_stock - l.opening_stock;
}

StatementRow amount_row(const QString& name, Money amount, bool counts)
{
    StatementRow r;
    r.name = name;
    r.amount = amount;
    r.counts = counts;
    return r;
}

// One side: its groups of both kinds with their accounts on this side, the
// side's total and its footer. `carried` rows (a brought-forward figure,
// the opening stock) stand first and `closing` rows (the closing stock)
// after the groups; `trading_total` is added to a profit and loss side's
// total.
StatementSide fill_side(const Ledger& l, SideKind kind, std::vector<StatementRow> carried,
                        Money trading_total, Money difference, const std::vector<StatementRow>& closing = {})
{
    const SideMember& m = member(kind);
    StatementSide side;
    side.kind = kind;
    side.rows = std::move(carried);
    bool lists_complete = true;
    for (const char* type : {m.first_type, m.second_type}) {
        int ordinal = 0;
        bool any = false;
        for (const Group& g : l.groups) {
            if (g.p_type != type || (m.eff_pl_act >= 0 && g.eff_pl_act != m.eff_pl_act))
                continue;
            any = true;
            ++ordinal;  // groups left out still take their number
            const auto it = l.accounts.find(g.code);
            if (it == l.accounts.end())
                continue;
            StatementRow heading;
            heading.marker = "+";
            heading.name = g.name.toUpper();
            heading.ordinal = ordinal;
            std::vector<StatementRow> accounts;
            Money total;
            for (const Account& a : it->second) {
                if (m.debit ? a.balance <= Money{} : a.balance >= Money{})
                    continue;
                StatementRow r;
                r.name = a.name;
                r.town = a.town;
                r.amount = (m.debit ? a.balance : -a.balance).round2();
                r.ordinal = ordinal;
                r.code = a.code;
                total += *r.amount;
                accounts.push_back(r);
            }
            if (accounts.empty())
                continue;
            side.rows.push_back(heading);
            side.rows.insert(side.rows.end(), accounts.begin(), accounts.end());
            StatementRow sum = amount_row("TOTAL FOR " + g.name.toUpper(), total, true);
            sum.marker = "*";
            side.rows.push_back(sum);
        }
        if (!any) {
            lists_complete = false;
            break;  // the second kind is listed only after a first
        }
    }
    side.rows.insert(side.rows.end(), closing.begin(), closing.end());

    if (lists_complete) {
        const bool diff_here = (kind == SideKind::liabilities && difference > Money{}) ||
                               (kind == SideKind::assets && difference < Money{});
        if (diff_here)
            side.footer[0] =
                amount_row("DIFF IN OPENING BALANCE", difference < Money{} ? -difference : difference, true);
        const Money d = result(l, m.trading_result);
        if (m.result_when_positive ? d > Money{} : d < Money{})
            side.footer[1] = amount_row(m.result_caption, m.result_when_positive ? d : -d, true);
    }

    Money grand;
    for (const StatementRow& r : side.rows)
        if (r.counts && r.amount)
            grand += *r.amount;
    StatementRow total = amount_row(m.grand_caption, grand, false);
    total.marker = "**";
    side.rows.push_back(total);

    Money all = grand + trading_total;
    for (int i = 0; i < 2; ++i)
        if (side.footer[size_t(i)].amount)
            all += *side.footer[size_t(i)].amount;
    side.footer[2] = amount_row(m.total_caption, all, false);
    return side;
}

Money footer_total(const StatementSide& s)
{
    return s.footer[2].amount.value_or(Money{});
}

}  // namespace

Statement fill_trading(Db& db, const QDate& as_on)
{
    const Ledger l = read_ledger(db, as_on);
    Statement s;
    s.as_on = as_on;
    // The trading sides carry their gross result into the profit and loss
    // sides, whose totals then take the trading totals in.
    // The opening stock stands first on the debit side, the closing stock
    // last on the credit side.
    std::vector<StatementRow> opening_stock, closing_stock;
    if (!l.opening_stock.is_zero())
        opening_stock.push_back(amount_row(opening_stock_caption, l.opening_stock, true));
    if (!l.closing_stock.is_zero())
        closing_stock.push_back(amount_row(closing_stock_caption, l.closing_stock, true));
    const StatementSide income = fill_side(l, SideKind::trading_income, {}, {}, {}, closing_stock);
    const StatementSide expense = fill_side(l, SideKind::trading_expense, opening_stock, {}, {});
    std::vector<StatementRow> loss_carried, profit_carried;
    if (income.footer[1].amount)
        loss_carried.push_back(amount_row("GROSS LOSS BROUGHT FORWARD", *income.footer[1].amount, true));
    if (expense.footer[1].amount)
        profit_carried.push_back(amount_row("GROSS PROFIT BROUGHT FORWARD", *expense.footer[1].amount, true));
    const StatementSide pl_expense =
        fill_side(l, SideKind::pl_expense, loss_carried, footer_total(expense), {});
    const StatementSide pl_income =
        fill_side(l, SideKind::pl_income, profit_carried, footer_total(income), {});
    s.sides = {expense, income, pl_expense, pl_income};
    return s;
}

Statement fill_balance_sheet(Db& db, const QDate& as_on)
{
    const Ledger l = read_ledger(db, as_on);
    Statement s;
    s.as_on = as_on;
    // The opening stock is an opening debit that no account holds: the
    // accounts' openings fall short of agreeing by it (a new year's profit
    // and loss account opens with the closing stock of the year before).
    const Money difference = l.opening_sum + l.opening_stock;
    s.opening_difference = difference;
    std::vector<StatementRow> closing_stock;
    if (!l.closing_stock.is_zero())
        closing_stock.push_back(amount_row(closing_stock_caption, l.closing_stock, true));
    s.sides = {fill_side(l, SideKind::liabilities, {}, {}, difference),
               fill_side(l, SideKind::assets, {}, {}, difference, closing_stock)};
    return s;
}

void toggle_group(StatementSide& side, int row)
{
    if (row < 0 || row >= int(side.rows.size()))
        return;
    StatementRow& heading = side.rows[size_t(row)];
    if (heading.marker != "+" && heading.marker != "-")
        return;
    const bool hide = heading.marker == "+";
    heading.marker = hide ? "-" : "+";
    for (size_t r = size_t(row) + 1; r < side.rows.size() && side.rows[r].ordinal != 0; ++r)
        side.rows[r].hidden = hide;
}

QString wrong_opening_text(Money difference)
{
    return "INCORRECT OPENING BALANCE. VERIFY OPENING BALANCES OF ACCOUNTS. DIFF :=" + difference.fmt2();
}

namespace {

struct Line {
    int left_grp = 0, right_grp = 0, grid_id = 0;
    QString left_name, left_city, right_name, right_city;
    Money left_amount, right_amount;
};

// A hidden group prints its total line alone.
std::vector<const StatementRow*> printable(const StatementSide& s)
{
    std::vector<const StatementRow*> out;
    for (const StatementRow& r : s.rows)
        if (!r.hidden && r.marker != "-")
            out.push_back(&r);
    return out;
}

// Group numbers count over the whole printout; a total carries the
// negative of its group's.
void put(Line& line, const StatementRow& r, int& groups, bool left)
{
    int grp = 0;
    if (r.marker == "+")
        grp = ++groups;
    else if (r.marker == "*")
        grp = -groups;
    (left ? line.left_grp : line.right_grp) = grp;
    (left ? line.left_name : line.right_name) = r.name.toUpper();
    (left ? line.left_city : line.right_city) = r.town.toUpper();
    (left ? line.left_amount : line.right_amount) = r.amount.value_or(Money{});
}

}  // namespace

StatementPrint print_statement(SharedState& state, const Statement& s, bool balance_sheet,
                               const QString& as_on_text)
{
    StatementPrint out;
    // Body then footer of each section, the lines numbered in that order.
    std::vector<Line> lines;
    int left_groups = 0, right_groups = 0;
    for (size_t section = 0; section + 1 < s.sides.size(); section += 2) {
        const auto left = printable(s.sides[section]);
        const auto right = printable(s.sides[section + 1]);
        const size_t first = lines.size();
        lines.resize(first + std::max(left.size(), right.size()));
        for (size_t i = 0; i < left.size(); ++i) put(lines[first + i], *left[i], left_groups, true);
        for (size_t i = 0; i < right.size(); ++i) put(lines[first + i], *right[i], right_groups, false);
        for (size_t f = 0; f < 3; ++f) {
            Line line;
            line.grid_id = 1;
            int none = 0;
            put(line, s.sides[section].footer[f], none, true);
            put(line, s.sides[section + 1].footer[f], none, false);
            lines.push_back(line);
        }
    }

    const QString table = balance_sheet ? "bal_sheet" : "trading";
    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& db) {
        recreate_work_table(db, table);
        const QString insert = "insert into " + table +
                               " (sl_no, left_grp, left_name, left_city, left_amount, right_grp, right_name, "
                               "right_city, right_amount, grid_id) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            db.run_sql(insert,
                       {int(i + 1), l.left_grp, l.left_name, l.left_city, l.left_amount.to_variant(),
                        l.right_grp, l.right_name, l.right_city, l.right_amount.to_variant(), l.grid_id});
        }
    });
    if (!tx.ok) {
        out.busy = true;
        out.failure = tx.sqlstate;
        return out;
    }

    ReportRun run;
    run.folder = "annual_rpts";
    run.base_name = balance_sheet ? "balance" : "profit";
    set_output(run, Display::draft_preview, 114);
    run.paper = set_paper_form_14x12;
    run.formulas = {
        {"hd1", report::formula_text("From  " + fmt_short_date(state.fin_yr_start) + "  To  " + as_on_text)}};
    state.rpt_window_options.has_group_tree = false;
    out.result = run_report(state, run);
    return out;
}

}  // namespace tarvo::account_reports
