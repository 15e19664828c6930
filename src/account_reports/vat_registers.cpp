#include "vat_registers.h"

#include "core/copy_binary.h"
#include "core/cursor.h"
#include "core/dates.h"
#include "core/db.h"
#include "core/vat_classes.h"
#include "core/work_tables.h"
#include "report/formula.h"
#include "report/printing.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <optional>
#include <set>
#include <stdexcept>

namespace tarvo::account_reports {

namespace {

// ---------------------------------------------------------------- registers

// One amount of a line: the `amount` of the voucher's first day-book row
// (lowest `code`) that debits (`recact`) or credits (`payact`) the account.
// A column looked up twice takes the later lookup's row when it exists.
struct Lookup {
    const char* column;
    int account;
    bool debit;
    bool negated;
    const char* mrp = nullptr;  // also this MRP total of the same row, into mrp_4 or mrp_12
};

struct RegisterMember {
    VatRegister which;
    int main_grp;
    const char* v_type;
    bool only_ca_sale_0 = false;
    // Over the voucher `v`: the line's heading columns and its party, whose
    // rows against accounts above 100 are the "other" amounts. The sales
    // register's lines are made in the program (`fill_sales_register`),
    // which spells its own.
    const char* b_type = nullptr;
    const char* act = nullptr;
    const char* party = nullptr;     // over the voucher's heading columns (`v`)
    const char* headings = nullptr;  // the heading columns the line's expressions read, besides the date
    const char* b_no = nullptr;
    const char* b1_dt = nullptr;      // null: the column's default
    bool by_bill_number = false;      // lines by the numeric bill number, else by date
    bool party_rows_of_type = false;  // the party lookups keep to the voucher type
    bool other_dr_negated = false;
    bool other_cr_negated = false;
    std::vector<Lookup> lookups;
};

constexpr bool dr = true;
constexpr bool cr = false;
constexpr bool neg = true;

// A bill number's value: its leading number, 0 for none. A number of digits
// alone, as the program numbers its bills, is read as it is (half the cost
// of the general pattern, in the sales register of a year).
const char* const bill_value =
    "case when v.bill_no <> '' and btrim(v.bill_no, '0123456789') = '' then v.bill_no::numeric "
    "else coalesce(substring(btrim(v.bill_no) from '^[+-]?[0-9]+(?:[.][0-9]+)?')::numeric, 0) end";

const std::vector<RegisterMember>& register_members()
{
    static const std::vector<RegisterMember> members = {
        {.which = VatRegister::purchases,
         .main_grp = 1,
         .v_type = "PR",
         .b_type = "'Purchase Register'",
         .act = "v.pur_act",
         .party = "v.pur_act",
         .headings = "pur_bill_no, bill_dt, pur_act",
         .b_no = "left(v.pur_bill_no, 25)",
         .b1_dt = "coalesce(v.bill_dt, current_date)",
         .party_rows_of_type = true,
         .other_dr_negated = true,
         .lookups = {{"sal_4", 16, dr, false, "mrp_tot_4"},
                     {"vat_4", 20, dr, false},
                     {"sal_12", 17, dr, false, "mrp_tot_12"},
                     {"vat_12", 21, dr, false},
                     {"sal_0", 18, dr, false},
                     {"is_pur", 19, dr, false},
                     {"cst_pur", 22, dr, false},
                     {"round", 23, dr, false},
                     {"round", 23, cr, neg}}},
        {.which = VatRegister::purchase_returns,
         .main_grp = 2,
         .v_type = "DN",
         .b_type = "'Purchase Return Register'",
         .act = "v.dn_act",
         .party = "v.dn_act",
         .headings = "pur_bill_no, dn_act",
         .b_no = "left(v.pur_bill_no, 25)",
         .party_rows_of_type = true,
         .other_cr_negated = true,
         .lookups = {{"sal_4", 16, cr, false, "mrp_tot_4"},
                     {"vat_4", 20, cr, false},
                     {"sal_12", 17, cr, false, "mrp_tot_12"},
                     {"vat_12", 21, cr, false},
                     {"sal_0", 18, cr, false},
                     {"is_pur", 19, cr, false},
                     {"cst_pur", 22, cr, false},
                     {"non_vat_rtn", 26, cr, false},
                     {"round", 23, cr, false},
                     {"round", 23, dr, neg}}},
        {.which = VatRegister::sales,
         .main_grp = 3,
         .v_type = "SR",
         .only_ca_sale_0 = true,
         .other_cr_negated = true,
         .lookups = {{"sal_4", 2, cr, false, "mrp_tot_4"},
                     {"dis_4", 7, dr, neg},
                     {"vat_4", 12, cr, false},
                     {"is_pur", 6, cr, false},
                     {"dis_4", 11, dr, neg},
                     {"cst_pur", 14, cr, false},
                     {"sal_12", 3, cr, false, "mrp_tot_12"},
                     {"dis_12", 8, dr, neg},
                     {"vat_12", 13, cr, false},
                     {"sal_0", 4, cr, false},
                     {"dis_0", 9, dr, neg},
                     {"round", 24, cr, false},
                     {"round", 24, dr, neg}}},
        {.which = VatRegister::sales_returns,
         .main_grp = 4,
         .v_type = "CN",
         .only_ca_sale_0 = true,
         .b_type = "'Sales Return Register'",
         .act = "v.cn_act",
         .party = "v.cn_act",
         .headings = "bill_no, cn_act",
         .b_no = "v.bill_value::text",
         .by_bill_number = true,
         .other_dr_negated = true,
         .lookups = {{"sal_4", 2, dr, false, "mrp_tot_4"},
                     {"dis_4", 7, cr, false},
                     {"vat_4", 12, dr, false},
                     {"sal_12", 3, dr, false, "mrp_tot_12"},
                     {"dis_12", 8, cr, false},
                     {"vat_12", 13, dr, false},
                     {"sal_0", 4, dr, false},
                     {"dis_0", 9, cr, false},
                     {"non_vat_rtn", 27, dr, false},
                     {"round", 24, dr, false},
                     {"round", 24, cr, neg}}},
    };
    return members;
}

// The statement of one register and its bound values. Every voucher of the
// period is one line, whatever its rows hold in their other columns.
//
// A voucher is listed when one of its rows is of the register's type, its
// `unact` as asked, (for the sales and their returns) its `ca_sale` 0, and
// in the period: a "chosen" row. Its heading columns are the greatest of
// its chosen rows'. Its amounts are looked up among all its rows of the
// register's type, of whatever date, and its party rows (the party against
// an account above 100) among every row of the voucher unless the register
// keeps them to its type. A lookup takes the row of the lowest `code` among
// those it matches: the least of the pairs (code, amount), codes being
// unique.
//
// The rows of the register's type are read once, in voucher order, and
// grouped once: the chosen rows give the heading, every row its lookups,
// and a voucher without a chosen row is dropped (`having`); a row of no
// voucher number is no voucher's, whichever way they are read. When the data
// file holds many rows outside the period (a month of a year's file), the
// rows read are those of the vouchers with a chosen row, found by the
// date: a second reading of the day book, and the rows then grouped out of
// voucher order. The earlier statement
// grouped the chosen rows, then read every row of their vouchers again and
// grouped those: a year's rows read and grouped twice.
//
// The party rows need the voucher's party, known only once its rows are
// grouped. Each row names its own party (the voucher's expression over the
// row); where the voucher's rows all name one, it is the voucher's, and its
// party rows are looked up with the rest. A voucher whose rows name
// different parties (or none) has its party rows looked up afterwards among
// its own rows. The party rows of other types (a sale's rows are all of its
// type, in a file the program wrote) are looked up in the rows of those
// types of the listed vouchers.
// A line's column of look-ups: the look-ups it takes, later ones first,
// the first found (not null) giving its figure, else 0; each its amount
// (negated or not) or its MRP total. The columns in the register's order,
// each MRP total after its sales.
struct ColumnTake {
    size_t lookup;
    bool mrp;
    bool negated;
};
struct RegisterColumn {
    QString name;
    std::vector<ColumnTake> takes;
};

std::vector<RegisterColumn> register_columns(const RegisterMember& m)
{
    std::vector<QString> names;  // in first-seen order
    std::map<QString, std::vector<ColumnTake>> takes;
    for (size_t i = 0; i < m.lookups.size(); ++i) {
        const Lookup& l = m.lookups[i];
        if (!takes.count(l.column))
            names.push_back(l.column);
        auto& t = takes[l.column];
        t.insert(t.begin(), {i, false, l.negated});
        if (l.mrp) {
            auto& mrp = takes[QString(l.mrp).replace("mrp_tot_", "mrp_")];
            mrp.insert(mrp.begin(), {i, true, false});
        }
    }
    std::vector<RegisterColumn> out;
    for (const QString& c : names) {
        out.push_back({c, takes[c]});
        const QString mrp = c == "sal_4" ? "mrp_4" : c == "sal_12" ? "mrp_12" : QString();
        if (!mrp.isEmpty() && takes.count(mrp))
            out.push_back({mrp, takes[mrp]});
    }
    return out;
}

struct RegisterStatement {
    QString sql;
    QVariantList params;
};

// `by_date`: the vouchers are found by the period's dates.
RegisterStatement register_statement(const RegisterMember& m, const VatPeriod& period, bool unaccounted,
                                     bool by_date)
{
    // The lookups, each as a column of its voucher. A lookup with its MRP
    // total keeps the row's three figures, taken apart where they are
    // written: one figure of the grouping, not two.
    QStringList picks;
    for (size_t i = 0; i < m.lookups.size(); ++i) {
        const Lookup& l = m.lookups[i];
        const QString cond = QString("d.%1 = %2").arg(l.debit ? "recact" : "payact").arg(l.account);
        picks << (l.mrp ? QString("min(array[d.code::numeric, d.amount, d.%1]) filter (where %2) as l%3")
                              .arg(l.mrp, cond)
                              .arg(i)
                        : QString("(min(array[d.code::numeric, d.amount]) filter (where %1))[2] as l%2")
                              .arg(cond)
                              .arg(i));
    }
    QStringList insert_columns, select_values;
    for (const RegisterColumn& c : register_columns(m)) {
        insert_columns << c.name;
        QStringList values;
        for (const ColumnTake& t : c.takes) {
            const QString v = QString("v.l%1").arg(t.lookup);
            values << (t.mrp                         ? v + "[3]"
                       : m.lookups[t.lookup].mrp ? (t.negated ? "-" : "") + v + "[2]"
                                                 : (t.negated ? "-" : "") + v);
        }
        select_values << "coalesce(" + values.join(", ") + ", 0)";
    }
    QStringList heading_columns, heading_maxes;
    for (const QString& c : QString(m.headings).split(", ")) {
        heading_columns << "d." + c;
        heading_maxes << QString("max(d.%1) filter (where d.chosen) as %1").arg(c);
    }
    // A row's own party, the voucher's expression over the row.
    const QString row_party = QString(m.party).replace("v.", "d.");
    // The lines are written in the order the date-wise layouts print them
    // (the register's heading, then its number; these registers have one
    // heading), and the registers in theirs: the report then finds a
    // year's lines in order where it sorted them.
    QString sql = R"sql(
with g as (
    select d.vno, max(d.vdate) filter (where d.chosen) as vd, {heading_maxes},
           {picks},
           min(d.party) = max(d.party) and count(d.party) = count(*) as one_party,
           min(array[d.code::numeric, d.amount]) filter (where d.recact = d.party and d.payact > 100) as od,
           min(array[d.code::numeric, d.amount]) filter (where d.payact = d.party and d.recact > 100) as oc
      from (select d.vno, d.code, d.recact, d.payact, d.amount, d.mrp_tot_4, d.mrp_tot_12, d.vdate, {heading_columns},
                   d.unact = $unact {ca_sale} and d.vdate >= $d0 and d.vdate < $d1 as chosen,
                   {row_party} as party
              from daybok d
             where d.v_type = $vt and d.vno is not null{in_bounds}) d
     group by d.vno
    having bool_or(d.chosen)
),
v as (select v.*, {bill_value} as bill_value, {party} as party from g v){other_cte}
insert into sal_reg (main_grp, b_type, act, b_no, b_dt{b1_column}, sl_no, {columns}, other_dr, other_cr, cr_amt)
select $grp::smallint, {b_type} as b_type, {act}, {b_no}, v.vd{b1_value},
       row_number() over (order by {order}, v.vno) as sl_no,
       {values},
       coalesce({dr_sign}case when v.one_party then ({od})[2] else (
           select (min(array[d.code::numeric, d.amount]) filter (where d.recact = v.party and d.payact > 100))[2]
             from daybok d where d.vno = v.vno{type_rows}) end, 0),
       coalesce({cr_sign}case when v.one_party then ({oc})[2] else (
           select (min(array[d.code::numeric, d.amount]) filter (where d.payact = v.party and d.recact > 100))[2]
             from daybok d where d.vno = v.vno{type_rows}) end, 0),
       0
  from v{other_join}
 order by sl_no
)sql";
    const QString chosen_rows =
        QString("c.v_type = $vt and c.unact = $unact %1 and c.vdate >= $d0 and c.vdate < $d1")
            .arg(m.only_ca_sale_0 ? "and c.ca_sale = 0" : "");
    // The party rows of the voucher's other types (a register that keeps
    // them to its type has none): looked up among those rows by the party
    // the voucher's own rows gave.
    const bool other_types = !m.party_rows_of_type;
    const std::pair<const char*, QString> parts[] = {
        {"{in_bounds}",
         by_date ? " and d.vno in (select c.vno from daybok c where " + chosen_rows + ")" : ""},
        {"{heading_maxes}", heading_maxes.join(", ")},
        {"{heading_columns}", heading_columns.join(", ")},
        {"{picks}", picks.join(",\n           ")},
        {"{row_party}", row_party},
        {"{ca_sale}", m.only_ca_sale_0 ? "and d.ca_sale = 0" : ""},
        {"{bill_value}", m.by_bill_number ? bill_value : "0"},
        {"{party}", m.party},
        {"{other_cte}",
         other_types
             ? ",\nx as (select d.vno, "
               "min(array[d.code::numeric, d.amount]) filter (where d.recact = v.party and d.payact > 100) "
               "as od, "
               "min(array[d.code::numeric, d.amount]) filter (where d.payact = v.party and d.recact > 100) "
               "as oc "
               "from daybok d join v on v.vno = d.vno where d.v_type is distinct from $vt group by d.vno)"
             : ""},
        {"{other_join}", other_types ? " left join x on x.vno = v.vno" : ""},
        {"{od}", other_types ? "least(v.od, x.od)" : "v.od"},
        {"{oc}", other_types ? "least(v.oc, x.oc)" : "v.oc"},
        {"{b1_column}", m.b1_dt ? ", b1_dt" : ""},
        {"{columns}", insert_columns.join(", ")},
        {"{b_type}", m.b_type},
        {"{act}", m.act},
        {"{b_no}", m.b_no},
        {"{b1_value}", m.b1_dt ? QString(", ") + m.b1_dt : QString()},
        {"{order}", m.by_bill_number ? "v.bill_value" : "v.vd"},
        {"{values}", select_values.join(",\n       ")},
        {"{dr_sign}", m.other_dr_negated ? "-" : ""},
        {"{cr_sign}", m.other_cr_negated ? "-" : ""},
        {"{type_rows}", m.party_rows_of_type ? " and d.v_type = $vt" : ""},
    };
    for (const auto& [token, text] : parts) sql.replace(token, text);

    // The values are bound where they stand, so the server plans for them.
    RegisterStatement st;
    const std::pair<const char*, QVariant> bound[] = {
        {"$vt", QString(m.v_type)}, {"$unact", unaccounted ? 1 : 0},
        {"$d0", period.from},       {"$d1", period.to.addDays(1)},
        {"$grp", m.main_grp},
    };
    for (qsizetype at = sql.indexOf('$'); at >= 0; at = sql.indexOf('$', at)) {
        bool found = false;
        for (const auto& [name, value] : bound) {
            const QLatin1StringView n(name);
            if (QStringView(sql).mid(at, n.size()) == n &&
                (at + n.size() == sql.size() || !sql.at(at + n.size()).isLetterOrNumber())) {
                sql.replace(at, n.size(), "?");
                st.params << value;
                found = true;
                break;
            }
        }
        if (!found)
            throw std::logic_error("a register statement names an unknown value");
        ++at;
    }
    st.sql = sql;
    return st;
}

// ---------------------------------------------------------------- the sales register

// The sales register's lines are made here from its rows, as the
// register's statement makes the others'. The statement took 0.8 s of the
// year's registers: grouping some 160,000 rows into 50,000 vouchers with a
// dozen look-ups each, numbering them and writing them; read, looked up
// and written back they take about 0.5 s of the server's (the rows' reading
// 0.28 s, the COPY 0.15 s, the other types' rows 0.06 s). The lines are
// those the statement makes (above): a voucher's heading from its chosen
// rows, each look-up the row of the lowest code among all its rows of the
// type, its party rows among all its rows, and its "CN" settlements.
//
// The rows come in voucher order; a line's bill number is its value, as
// the statement's `bill_value` gives it (`bill_number_value`).
const char* const sales_rows_sql = R"sql(
select d.vno, d.code, d.recact, d.payact, d.amount, case when %2 then d.mrp_tot_4 end as mrp_tot_4,
       case when %3 then d.mrp_tot_12 end as mrp_tot_12, d.vdate - ?::date as day,
       d.bill_no, d.p_act, d.c_act,
       d.unact = ? and d.ca_sale = 0 and d.vdate >= ? and d.vdate < ? as chosen
  from daybok d
 where d.v_type = 'SR' and d.vno is not null%1
 order by d.vno
)sql";

// An amount of the day book (two decimals at most) in hundredths.
std::int64_t hundredths(std::string_view t)
{
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    std::int64_t v = 0;
    int decimals = -1;
    for (char c : t) {
        if (c == '.') {
            decimals = 0;
            continue;
        }
        v = v * 10 + (c - '0');
        if (decimals >= 0 && ++decimals > 2)
            throw DbError("22003", "an amount of more than two decimals");
    }
    for (int d = std::max(decimals, 0); d < 2; ++d) v *= 10;
    return negative ? -v : v;
}

// A bill number's value as the register's statement writes it: the
// leading number of the text trimmed of spaces (a sign, digits, and a point
// with digits), as the server writes that numeric: no "+", no leading
// zeros, the decimals as given, and no sign on a zero; 0 for none.
std::string bill_number_value(std::string_view bill)
{
    while (!bill.empty() && bill.front() == ' ') bill.remove_prefix(1);
    size_t at = 0;
    bool negative = false;
    if (at < bill.size() && (bill[at] == '+' || bill[at] == '-'))
        negative = bill[at++] == '-';
    const size_t whole_from = at;
    while (at < bill.size() && bill[at] >= '0' && bill[at] <= '9') ++at;
    std::string_view whole = bill.substr(whole_from, at - whole_from);
    if (whole.empty())
        return "0";
    std::string_view fraction;
    if (at + 1 < bill.size() && bill[at] == '.' && bill[at + 1] >= '0' && bill[at + 1] <= '9') {
        const size_t fraction_from = ++at;
        while (at < bill.size() && bill[at] >= '0' && bill[at] <= '9') ++at;
        fraction = bill.substr(fraction_from, at - fraction_from);
    }
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string_view::npos;
    std::string out = negative && !zero ? "-" : "";
    out += whole;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

// Two numerics as the server writes them, compared by their values.
int compare_numeric(std::string_view a, std::string_view b)
{
    const bool na = !a.empty() && a.front() == '-', nb = !b.empty() && b.front() == '-';
    if (na != nb)
        return na ? -1 : 1;
    if (na) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    const auto whole = [](std::string_view t) { return t.substr(0, std::min(t.find('.'), t.size())); };
    const auto fraction = [](std::string_view t) {
        const size_t point = t.find('.');
        return point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    };
    int c = 0;
    const std::string_view wa = whole(a), wb = whole(b);
    if (wa.size() != wb.size())
        c = wa.size() < wb.size() ? -1 : 1;
    else if (int w = wa.compare(wb); w != 0)
        c = w < 0 ? -1 : 1;
    else {
        const std::string_view fa = fraction(a), fb = fraction(b);
        for (size_t i = 0; c == 0 && i < std::max(fa.size(), fb.size()); ++i) {
            const char x = i < fa.size() ? fa[i] : '0', y = i < fb.size() ? fb[i] : '0';
            c = x < y ? -1 : x > y ? 1 : 0;
        }
    }
    return na ? -c : c;
}

// A look-up's row: the lowest code matching, its amount and MRP total.
struct Pick {
    bool found = false;
    std::int32_t code = 0;
    bool amount_null = true, mrp_null = true;
    std::int64_t amount = 0, mrp = 0;

    // Whether a row of code `c` is the lowest yet, and so taken.
    bool lower(std::int32_t c)
    {
        if (found && c >= code)
            return false;
        found = true;
        code = c;
        return true;
    }

    // A row of the party's.
    void offer(std::int32_t c, bool null, std::int64_t a)
    {
        if (!lower(c))
            return;
        amount_null = null;
        amount = a;
    }

    void take(std::int32_t c, const CursorReader::Piece& p, int i, int amount_column, int mrp_column)
    {
        if (!lower(c))
            return;
        amount_null = p.is_null(i, amount_column);
        amount = amount_null ? 0 : hundredths(p.text(i, amount_column));
        mrp_null = mrp_column < 0 || p.is_null(i, mrp_column);
        mrp = mrp_null ? 0 : hundredths(p.text(i, mrp_column));
    }
};

struct SalesLine {
    std::int32_t vno = 0;
    std::int32_t day = 0;  // of its last chosen row
    std::optional<std::int32_t> p_act, c_act;
    std::string bill_value = "0";
    Pick od, oc;  // its party's rows against accounts above 100
    std::int32_t party() const { return c_act && *c_act > 0 ? *c_act : 1; }

    // A row of the voucher (an account of none given as INT32_MIN): the
    // party's debits and credits against an account above 100.
    void party_row(std::int32_t code, std::int32_t recact, std::int32_t payact, bool amount_null,
                   std::int64_t amount)
    {
        if (recact == party() && payact > 100)
            od.offer(code, amount_null, amount);
        if (payact == party() && recact > 100)
            oc.offer(code, amount_null, amount);
    }
};

void fill_sales_register(Db& db, const RegisterMember& m, const VatPeriod& period, bool unaccounted,
                         bool by_date)
{
    const std::vector<RegisterColumn> columns = register_columns(m);

    const int unact = unaccounted ? 1 : 0;
    const QDate d1 = period.to.addDays(1);
    const QString in_bounds = by_date ? " and d.vno in (select c.vno from daybok c where c.v_type = 'SR' and "
                                        "c.unact = ? and c.ca_sale = 0 and c.vdate >= ? and c.vdate < ?)"
                                      : "";
    QVariantList params{period.from, unact, period.from, d1};
    if (by_date)
        params << unact << period.from << d1;

    std::deque<SalesLine> lines;
    // Each line's look-up columns in the register's order, a line after another.
    std::deque<std::int64_t> figures;
    {
        enum { vno, code, recact, payact, amount, mrp4, mrp12, day, bill_no, p_act, c_act, chosen };
        std::vector<Pick> picks(m.lookups.size());
        // The voucher's rows for its party's, known once all are read.
        struct PartyRow {
            std::int32_t code, recact, payact;
            bool amount_null;
            std::int64_t amount;
        };
        std::vector<PartyRow> party_rows;
        SalesLine open;
        bool has_open = false, open_chosen = false;
        std::string best_bill;
        bool has_bill = false;
        const auto end_voucher = [&] {
            if (!has_open || !open_chosen)
                return;
            if (has_bill)
                open.bill_value = bill_number_value(best_bill);
            for (const RegisterColumn& column : columns) {
                std::int64_t v = 0;
                for (const ColumnTake& t : column.takes) {
                    const Pick& pk = picks[t.lookup];
                    if (t.mrp ? pk.mrp_null : pk.amount_null)
                        continue;
                    v = t.mrp ? pk.mrp : t.negated ? -pk.amount : pk.amount;
                    break;
                }
                figures.push_back(v);
            }
            for (const PartyRow& r : party_rows)
                open.party_row(r.code, r.recact, r.payact, r.amount_null, r.amount);
            lines.push_back(std::move(open));
        };
        // A row's MRP totals are read only where a look-up takes them.
        QStringList mrp_rows[2];
        for (const Lookup& l : m.lookups)
            if (l.mrp)
                mrp_rows[std::string_view(l.mrp) == "mrp_tot_4" ? 0 : 1]
                    << QString("d.%1 = %2").arg(l.debit ? "recact" : "payact").arg(l.account);
        for (QStringList& c : mrp_rows)
            if (c.isEmpty())
                c << "false";
        CursorReader reader(
            db, QString(sales_rows_sql).arg(in_bounds, mrp_rows[0].join(" or "), mrp_rows[1].join(" or ")),
            params);
        reader.each_piece(8192, [&](const CursorReader::Piece& p) {
            for (int i = 0; i < p.rows(); ++i) {
                const std::int32_t v = std::int32_t(p.whole(i, vno));
                if (!has_open || v != open.vno) {
                    end_voucher();
                    open = SalesLine{};
                    open.vno = v;
                    has_open = true;
                    open_chosen = has_bill = false;
                    std::fill(picks.begin(), picks.end(), Pick{});
                    party_rows.clear();
                }
                const std::int32_t c = std::int32_t(p.whole(i, code));
                const bool has_rec = !p.is_null(i, recact), has_pay = !p.is_null(i, payact);
                const std::int32_t rec = std::int32_t(p.whole(i, recact)),
                                   pay = std::int32_t(p.whole(i, payact));
                for (size_t k = 0; k < m.lookups.size(); ++k) {
                    const Lookup& l = m.lookups[k];
                    if (l.debit ? (has_rec && rec == l.account) : (has_pay && pay == l.account))
                        picks[k].take(c, p, i, amount,
                                      !l.mrp                                   ? -1
                                      : std::string_view(l.mrp) == "mrp_tot_4" ? mrp4
                                                                               : mrp12);
                }
                const bool amount_null = p.is_null(i, amount);
                party_rows.push_back({c, has_rec ? rec : INT32_MIN, has_pay ? pay : INT32_MIN, amount_null,
                                      amount_null ? 0 : hundredths(p.text(i, amount))});
                if (p.is_null(i, chosen) || p.text(i, chosen) != "t")
                    continue;
                const std::int32_t d = std::int32_t(p.whole(i, day));
                open.day = open_chosen ? std::max(open.day, d) : d;
                for (auto [column, kept] : {std::pair{p_act, &open.p_act}, std::pair{c_act, &open.c_act}})
                    if (!p.is_null(i, column))
                        *kept = std::max(kept->value_or(INT32_MIN), std::int32_t(p.whole(i, column)));
                open_chosen = true;
                // The greatest bill number by its bytes, the server's order
                // under the collation the program's server is made with
                // (C.UTF-8).
                if (!p.is_null(i, bill_no) && (!has_bill || p.text(i, bill_no) > best_bill)) {
                    best_bill = p.text(i, bill_no);
                    has_bill = true;
                }
            }
            return true;
        });
        end_voucher();
        reader.finish();
    }
    if (lines.empty())
        return;

    // The party rows of the vouchers' other types, and their settlements.
    std::string listed = "{";
    for (const SalesLine& l : lines) listed += std::to_string(l.vno) + ',';
    listed.back() = '}';
    const QString vnos = QString::fromLatin1(listed);
    const auto line_of = [&](std::int32_t v) {
        return std::lower_bound(lines.begin(), lines.end(), v,
                                [](const SalesLine& l, std::int32_t x) { return l.vno < x; });
    };
    for (const QVariantMap& r : db.rows("select d.vno, d.code, d.recact, d.payact, d.amount "
                                        "from daybok d join unnest(?::integer[]) v(vno) on v.vno = d.vno "
                                        "where d.v_type is distinct from 'SR'",
                                        {vnos})) {
        const auto account = [&](const char* column) {
            return r[column].isNull() ? INT32_MIN : std::int32_t(r[column].toLongLong());
        };
        const bool amount_null = r["amount"].isNull();
        line_of(std::int32_t(r["vno"].toLongLong()))
            ->party_row(std::int32_t(r["code"].toLongLong()), account("recact"), account("payact"),
                        amount_null, amount_null ? 0 : hundredths(r["amount"].toString().toStdString()));
    }
    // The settlements of the vouchers' range of numbers: looked for by the
    // 50,000 sales of a year, the server spent longer weighing the list
    // than reading every bill's.
    std::map<std::int32_t, std::string> settled;
    for (const QVariantMap& r :
         db.rows("select o.adj_no, sum(o.cr_amt)::text as cr_amt from outstandings o "
                 "where o.v_type = 'CN' and o.adj_no between ? and ? group by o.adj_no",
                 {lines.front().vno, lines.back().vno}))
        if (!r["cr_amt"].isNull())
            settled[std::int32_t(r["adj_no"].toLongLong())] = r["cr_amt"].toString().toStdString();

    // Numbered by the bill number's value, then the voucher; written cash
    // sales first, each side in its numbers.
    // Each value's nearest double orders them where the doubles differ (the
    // rounding keeps their order); equal doubles are compared digit by digit.
    std::vector<size_t> order(lines.size());
    std::vector<double> near(lines.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        const std::string& v = lines[i].bill_value;
        std::from_chars(v.data(), v.data() + v.size(), near[i]);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (near[a] != near[b])
            return near[a] < near[b];
        const int c = compare_numeric(lines[a].bill_value, lines[b].bill_value);
        return c != 0 ? c < 0 : lines[a].vno < lines[b].vno;
    });
    std::vector<std::int32_t> numbers(lines.size());
    for (size_t n = 0; n < order.size(); ++n) numbers[order[n]] = std::int32_t(n + 1);
    std::stable_partition(order.begin(), order.end(),
                          [&](size_t i) { return !(lines[i].c_act && *lines[i].c_act > 0); });

    QStringList names{"main_grp", "b_type", "act", "b_no", "b_dt", "sl_no"};
    for (const RegisterColumn& c : columns) names << c.name;
    names << "other_dr"
          << "other_cr"
          << "cr_amt";
    const QString copy = "copy pg_temp.sal_reg (" + names.join(", ") + ") from stdin (format binary)";
    const std::int32_t first_day = BinaryRows::days_from_2000(period.from);
    BinaryRows rows;
    for (size_t i : order) {
        const SalesLine& l = lines[i];
        const bool credit = l.c_act && *l.c_act > 0;
        rows.begin_row(int(names.size()));
        rows.small(std::int16_t(m.main_grp));
        rows.text(credit ? "Sales Register ( Credit )" : "Sales Register ( Cash )");
        if (credit)
            rows.whole(*l.c_act);
        else if (l.p_act)
            rows.whole(*l.p_act);
        else
            rows.null();
        rows.text(l.bill_value);
        rows.day(first_day + l.day);
        rows.whole(numbers[i]);
        for (size_t f = 0; f < columns.size(); ++f) rows.decimal(figures[i * columns.size() + f], 2);
        rows.decimal(l.od.amount_null ? 0 : (m.other_dr_negated ? -l.od.amount : l.od.amount), 2);
        rows.decimal(l.oc.amount_null ? 0 : (m.other_cr_negated ? -l.oc.amount : l.oc.amount), 2);
        const auto s = settled.find(l.vno);
        if (s == settled.end())
            rows.decimal(0, 2);
        else
            rows.decimal_text(s->second);
        if (rows.size() >= (1 << 20))
            rows.send(db, copy);
    }
    rows.send(db, copy);
}

// ---------------------------------------------------------------- summary

enum class Split { none, cash, credit };
// What the all member does with a figure: leaves it out, counts every
// line, or only the lines with `ca_sale` 0.
enum class AllMember { not_passed, every, ca_sale_0 };

// A condition on a voucher's fixed account: its credited (`recact`) or
// debited (`payact`) account is, or is not, `act`.
struct AccountCondition {
    enum Side { recact, payact } side;
    bool equal;
    long long act;

    QString sql() const
    {
        return QString("%1 %2 %3").arg(side == payact ? "payact" : "recact", equal ? "=" : "<>").arg(act);
    }
};

struct Figure {
    const char* name;
    const char* column;
    const char* v_type;
    std::optional<AccountCondition> account;
    Split split;
    bool accounted_ca_sale_0;  // the accounted member takes only `ca_sale` 0 (it always takes `unact` 0)
    AllMember all;
    bool all_any_account = false;  // the all member takes every account
};

constexpr Split cash = Split::cash;
constexpr Split credit = Split::credit;
constexpr Split none = Split::none;
constexpr AllMember not_passed = AllMember::not_passed;
constexpr AllMember every = AllMember::every;
constexpr AllMember ca0 = AllMember::ca_sale_0;

// The voucher's debited (`payact`) or credited (`recact`) account is `act`.
AccountCondition payact(long long act) { return {AccountCondition::payact, true, act}; }
AccountCondition recact(long long act) { return {AccountCondition::recact, true, act}; }
// The voucher's debited account is not `act`.
AccountCondition not_payact(long long act) { return {AccountCondition::payact, false, act}; }

// Each class's accounts come from the VAT table: a sale is paid to the
// sales account, its discount received from the discount account, and so
// on; a return runs the other way.
const std::vector<Figure>& figures()
{
    static const std::vector<Figure> f = {
        {"iss_cash", "amount", "SR", payact(act_sales_interstate), cash, false, not_passed},
        {"iss_credit", "amount", "SR", payact(act_sales_interstate), credit, false, not_passed},
        {"sal_4_cash", "amount", "SR", payact(sale_account(VatClass::low)), cash, true, ca0},
        {"sal_4_credit", "amount", "SR", payact(sale_account(VatClass::low)), credit, true, ca0},
        {"sal_12_cash", "amount", "SR", payact(sale_account(VatClass::high)), cash, true, ca0},
        {"sal_12_credit", "amount", "SR", payact(sale_account(VatClass::high)), credit, true, ca0},
        {"sal_0_cash", "amount", "SR", payact(sale_account(VatClass::exempt)), cash, true, ca0},
        {"sal_0_credit", "amount", "SR", payact(sale_account(VatClass::exempt)), credit, true, every},
        {"iss_dis_cash", "amount", "SR", recact(act_sales_disc_interstate), cash, false, not_passed},
        {"iss_dis_credit", "amount", "SR", recact(act_sales_disc_interstate), credit, false, not_passed},
        {"dis_4_cash", "amount", "SR", recact(sale_discount_account(VatClass::low)), cash, true, every},
        {"dis_4_credit", "amount", "SR", recact(sale_discount_account(VatClass::low)), credit, true, every},
        {"dis_12_cash", "amount", "SR", recact(sale_discount_account(VatClass::high)), cash, true, every},
        {"dis_12_credit", "amount", "SR", recact(sale_discount_account(VatClass::high)), credit, true, every},
        {"dis_0_cash", "amount", "SR", recact(sale_discount_account(VatClass::exempt)), cash, true, ca0},
        {"dis_0_credit", "amount", "SR", recact(sale_discount_account(VatClass::exempt)), credit, true, ca0},
        {"tco4_cash", "mrp_tot_4", "SR", {}, cash, true, ca0},
        {"tco4_credit", "mrp_tot_4", "SR", {}, credit, true, ca0},
        {"tco12_cash", "mrp_tot_12", "SR", not_payact(act_sales_interstate), cash, false, ca0, true},
        {"tco12_credit", "mrp_tot_12", "SR", not_payact(act_sales_interstate), credit, false, ca0, true},
        {"is_cash_cst", "amount", "SR", payact(act_cst_on_sales), cash, false, not_passed},
        {"is_cr_cst", "amount", "SR", payact(act_cst_on_sales), credit, false, not_passed},
        {"vat_4_cash", "amount", "SR", payact(output_vat_account(VatClass::low)), cash, true, ca0},
        {"vat_4_credit", "amount", "SR", payact(output_vat_account(VatClass::low)), credit, true, ca0},
        {"vat_12_cash", "amount", "SR", payact(output_vat_account(VatClass::high)), cash, true, ca0},
        {"vat_12_credit", "amount", "SR", payact(output_vat_account(VatClass::high)), credit, true, ca0},
        {"sal_R_4", "amount", "CN", recact(sale_account(VatClass::low)), none, true, ca0},
        {"sal_R_12", "amount", "CN", recact(sale_account(VatClass::high)), none, true, ca0},
        {"sal_R_0", "amount", "CN", recact(sale_account(VatClass::exempt)), none, true, ca0},
        {"sal_R_nonvat", "amount", "CN", recact(act_non_vat_return_sales), none, true, ca0},
        {"tpo_r_4", "mrp_tot_4", "CN", {}, none, true, ca0},
        {"tpo_r_12", "mrp_tot_12", "CN", {}, none, true, ca0},
        {"vat_R_4", "amount", "CN", recact(output_vat_account(VatClass::low)), none, true, ca0},
        {"vat_R_12", "amount", "CN", recact(output_vat_account(VatClass::high)), none, true, ca0},
        {"pur_4", "amount", "PR", recact(purchase_account(VatClass::low)), none, true, ca0},
        {"pur_12", "amount", "PR", recact(purchase_account(VatClass::high)), none, true, ca0},
        {"pur_0", "amount", "PR", recact(purchase_account(VatClass::exempt)), none, true, ca0},
        {"pur_is", "amount", "PR", recact(act_purchase_interstate), none, true, ca0},
        {"pur_mrp_4", "mrp_tot_4", "PR", recact(purchase_account(VatClass::low)), none, true, ca0},
        {"pur_vat_4", "amount", "PR", recact(input_vat_account(VatClass::low)), none, true, ca0},
        {"pur_vat_12", "amount", "PR", recact(input_vat_account(VatClass::high)), none, true, ca0},
        {"pur_cst", "amount", "PR", recact(act_purchase_cst), none, true, ca0},
        {"pur_r_4", "amount", "DN", payact(purchase_account(VatClass::low)), none, true, ca0},
        {"pur_r_12", "amount", "DN", payact(purchase_account(VatClass::high)), none, true, ca0},
        {"non_vat_r", "amount", "DN", payact(act_non_vat_return_purchase), none, true, ca0},
        {"pur_r_te", "amount", "DN", payact(purchase_account(VatClass::exempt)), none, true, ca0},
        {"is_r", "amount", "DN", payact(act_purchase_interstate), none, true, ca0},
        {"pur_r_4_vat", "amount", "DN", payact(input_vat_account(VatClass::low)), none, true, ca0},
        {"pur_r_12_vat", "amount", "DN", payact(input_vat_account(VatClass::high)), none, true, ca0},
        {"is_r_cst", "amount", "DN", payact(act_purchase_cst), none, true, ca0},
    };
    return f;
}

// The condition a member puts on the fixed account of a figure, if any.
std::optional<AccountCondition> member_account(const Figure& f, bool all_vouchers)
{
    return all_vouchers && f.all_any_account ? std::nullopt : f.account;
}

// A figure's conditions for a member, joined by "and"; empty when the
// member does not pass the figure.
QString figure_conditions(const Figure& f, bool all_vouchers)
{
    if (all_vouchers && f.all == AllMember::not_passed)
        return QString();
    QStringList c{QString("v_type = '%1'").arg(f.v_type)};
    if (const std::optional<AccountCondition> account = member_account(f, all_vouchers))
        c << account->sql();
    if (f.split == Split::cash)
        c << "p_act > 0";
    else if (f.split == Split::credit)
        c << "c_act > 0";
    if (all_vouchers ? f.all == AllMember::ca_sale_0 : f.accounted_ca_sale_0)
        c << "ca_sale = 0";
    if (!all_vouchers)
        c << "unact = 0";
    return c.join(" and ");
}

// The first and last cash and credit bill numbers of the period, read in
// one pass over the period's lines: the answer whenever the lines at the
// ends of the numbers do not settle it.
const char* const bill_ranges_accounted =
    "select coalesce(min(cash_no) filter (where cash_no > 0), 0) as ca_start_no, "
    "coalesce(max(cash_no) filter (where cash_no > 0), 0) as ca_end_no, "
    "coalesce(min(credit_no) filter (where credit_no > 0), 0) as cr_start_no, "
    "coalesce(max(credit_no) filter (where credit_no > 0), 0) as cr_end_no "
    "from bills where un_acc = 0 and inv_date >= ? and inv_date < ?";
const char* const bill_ranges_all =
    "select coalesce(min(cash_no) filter (where cash_no > 0), 0) as ca_start_no, "
    "coalesce(max(cash_no) filter (where cash_no > 0), 0) as ca_end_no, "
    "coalesce(min(credit_no) filter (where ca_sale = 0 and credit_no > 0), 0) as cr_start_no, "
    "coalesce(max(credit_no) filter (where ca_sale = 0 and credit_no > 0), 0) as cr_end_no "
    "from bills where inv_date >= ? and inv_date < ?";

const char* const range_names[] = {"ca_start_no", "ca_end_no", "cr_start_no", "cr_end_no"};

}  // namespace

std::vector<std::pair<QString, QString>> vat_bill_ranges(Db& db, const VatPeriod& p, bool all_vouchers,
                                                         int walk)
{
    // Each end is first looked for among the `walk` lines nearest it in the
    // numbers' own index (a year's file asked for its year finds it in the
    // first line): the least (greatest) number among them whose line counts
    // is the first (last) number, the lines being read in the numbers'
    // order. Where none of them counts and there are more, the period's
    // lines are read whole (a file of several years asked for a month),
    // once for the four ends. A line counts as the one pass counts it.
    const char* const period = "inv_date >= ? and inv_date < ?";
    const QString cash_counts = all_vouchers ? QString(period) : QString("un_acc = 0 and ") + period;
    const QString credit_counts = QString(all_vouchers ? "ca_sale = 0 and " : "un_acc = 0 and ") + period;
    QStringList ends;
    QVariantList params;
    for (int i = 0; i < 4; ++i) {
        const bool cash = i < 2, first = i % 2 == 0;
        ends << QString("(select %1(e.n) filter (where e.counts) as n, count(*) as lines "
                        "from (select %2 as n, %3 as counts from bills where %2 > 0 order by %2 %4 limit ?) e) e%5")
                    .arg(first ? "min" : "max", cash ? "cash_no" : "credit_no", cash ? cash_counts : credit_counts,
                         first ? "" : "desc")
                    .arg(i);
        params << p.from << p.to.addDays(1) << walk;
    }
    const QVariantMap found =
        db.rows("select e0.n as n0, e0.lines as l0, e1.n as n1, e1.lines as l1, e2.n as n2, e2.lines as l2, "
                "e3.n as n3, e3.lines as l3 from " +
                    ends.join(", "),
                params)
            .at(0);
    std::vector<std::pair<QString, QString>> out;
    for (int i = 0; i < 4; ++i) {
        const QVariant n = found.value(QString("n%1").arg(i));
        if (!n.isNull())
            out.push_back({range_names[i], n.toString()});
        else if (found.value(QString("l%1").arg(i)).toLongLong() < walk)
            out.push_back({range_names[i], "0"});  // no line of the kind counts
        else
            break;
    }
    if (out.size() == std::size(range_names))
        return out;
    out.clear();
    const auto whole = db.rows(all_vouchers ? bill_ranges_all : bill_ranges_accounted, {p.from, p.to.addDays(1)});
    for (const char* name : range_names) out.push_back({name, whole.at(0).value(name).toString()});
    return out;
}

void fill_vat_registers(Db& db, VatRegister which, const VatPeriod& p, bool unaccounted, long by_date_from)
{
    recreate_work_table(db, "sal_reg");
    // The period's rows are grouped into vouchers in voucher order, one
    // voucher at a time, not hashed. A year's 50 000 sales with a dozen
    // lookups of their first rows each make a hash table of some 50 MB,
    // which the server builds whenever its memory for a query allows (a
    // server given more than its default): the first such statement on a
    // connection, whose server process must first take that memory, took
    // 2.5 to 2.8 s against 1.1 s in order, and no later one was faster
    // hashed. The setting is the fill's own, set back after its statements.
    const QString hashing = set_for_transaction(db, "enable_hashagg", "off");
    // The day book's rows outside the period, counted up to `by_date_from`
    // through the date index alone, from its ends: a year's file and its
    // year have none, a month of it some hundred thousand. In a year's file
    // with one voucher dated after the year, the year's registers took
    // 1.46 s with their vouchers found by the date, against 1.16 s with
    // every row of their types read (1.12 s without that voucher). Each
    // part reads the index alone, in the plan the server keeps for any
    // period too (from a session's sixth register on).
    const bool by_date =
        db.scalar("select count(*) >= ? from ("
                  "(select 1 from daybok where vdate < ? order by vdate limit ?) "
                  "union all (select 1 from daybok where vdate >= ? order by vdate desc limit ?) "
                  "union all (select 1 from daybok where vdate is null limit ?) limit ?) o",
                  {qlonglong(by_date_from), p.from, qlonglong(by_date_from), p.to.addDays(1),
                   qlonglong(by_date_from), qlonglong(by_date_from), qlonglong(by_date_from)})
            .toBool();
    for (const RegisterMember& m : register_members()) {
        if (which != VatRegister::all && which != m.which)
            continue;
        if (m.which == VatRegister::sales) {
            fill_sales_register(db, m, p, unaccounted, by_date);
            continue;
        }
        const RegisterStatement st = register_statement(m, p, unaccounted, by_date);
        db.run_sql(st.sql, st.params);
    }
    set_for_transaction(db, "enable_hashagg", hashing);
}

std::vector<std::pair<QString, QString>> vat_summary_figures(Db& db, const VatPeriod& p, bool all_vouchers)
{
    QStringList sums;
    std::vector<const Figure*> passed;
    for (const Figure& f : figures()) {
        const QString c = figure_conditions(f, all_vouchers);
        if (c.isEmpty())
            continue;
        sums << QString("coalesce(sum(%1) filter (where %2), 0)::text as f%3")
                    .arg(f.column, c)
                    .arg(sums.size());
        passed.push_back(&f);
    }
    std::vector<std::pair<QString, QString>> out;
    const QVariantList period{p.from, p.to.addDays(1)};
    // The period's rows are summed once by every column a figure looks at
    // (a few thousand groups for a year of some 200 000 rows), and each
    // figure sums its groups: the same sums as over the rows, without some
    // fifty conditions tried on every row. The sides are kept as 1 or 0,
    // which the figures' "p_act > 0" and "c_act > 0" read as they read the
    // accounts.
    // The figures compare the accounts only with the fixed accounts they
    // name, by "=" and "<>": every other account (a party's) answers them
    // alike, and is grouped as one, so that the groups stay as few as the
    // fixed accounts whatever the number of parties (a year's rows fell into
    // 2,860 groups, four times the year's into 11,410).
    QString account_keys[2];
    std::set<long long> accounts[2];
    for (const Figure* f : passed)
        if (const std::optional<AccountCondition> a = member_account(*f, all_vouchers))
            accounts[a->side == AccountCondition::payact].insert(a->act);
    for (int side = 0; side < 2; ++side) {
        const QString column = side ? "payact" : "recact";
        QStringList listed;
        for (long long a : accounts[side]) listed << QString::number(a);
        const long long other = accounts[side].empty() ? -1 : std::min(-1LL, *accounts[side].begin() - 1);
        account_keys[side] = listed.isEmpty()
                                 ? QString("case when %1 is not null then %2 end").arg(column).arg(other)
                                 : QString("case when %1 in (%2) then %1 when %1 is not null then %3 end")
                                       .arg(column, listed.join(", "))
                                       .arg(other);
    }
    const auto row = db.rows(
        "select " + sums.join(", ") + " from (select v_type, " + account_keys[0] + " as recact, " +
            account_keys[1] + " as payact, unact, ca_sale, "
            "case when p_act > 0 then 1 else 0 end as p_act, case when c_act > 0 then 1 else 0 end as c_act, "
            "sum(amount) as amount, sum(mrp_tot_4) as mrp_tot_4, sum(mrp_tot_12) as mrp_tot_12 "
            "from daybok where vdate >= ? and vdate < ? group by 1, 2, 3, 4, 5, 6, 7) daybok",
        period);
    for (size_t i = 0; i < passed.size(); ++i)
        out.push_back({passed[i]->name, row.at(0).value(QString("f%1").arg(i)).toString()});
    return out;
}

QString vat_register_template(VatFormat format, bool vat_format)
{
    static const char* const bases[] = {"reg_dat_det", "reg_dat_sum", "reg_par_det", "reg_par_sum"};
    const int i = format == VatFormat::covering_sheet ? 0 : int(format);
    return QString(vat_format ? "VAT_" : "") + bases[i];
}

std::vector<std::pair<QString, QString>> vat_caption_formulas(int vat_scheme)
{
    if (vat_scheme != 1 && vat_scheme != 2) {
        // The goods and their VAT at the class's rate as delivered, the
        // same heads for every register; the interstate columns by name.
        const QString low = rate_caption(VatClass::low, 0);
        const QString high = rate_caption(VatClass::high, 0);
        return {
            {"sal_4", QString("'Goods %1%'").arg(low)},
            {"vat_4", QString("'VAT %1%'").arg(low)},
            {"sal_12", QString("'Goods %1%'").arg(high)},
            {"vat_12", QString("'VAT %1%'").arg(high)},
            {"pur_is", "'Inter-State'"},
            {"cst", "'CST'"},
        };
    }
    // Each caption names the register's own side of the class, at the rate
    // the class has under the regime (the interstate purchases at theirs).
    auto by_register = [](const QString& rate) {
        return QString(
                   "if {sal_reg.main_grp}=1 then 'Pur %1%' else if {sal_reg.main_grp}=2 then 'Pur R %1%' else if "
                   "{sal_reg.main_grp}=3 then 'Sale %1%' else if {sal_reg.main_grp}=4 then 'Sale R %1%'")
            .arg(rate);
    };
    auto vat_by_register = [](const QString& rate) {
        return QString(
                   "if {sal_reg.main_grp}=1 then 'I.VAT %1' else if {sal_reg.main_grp}=2 then 'I.VAT %1R' else if "
                   "{sal_reg.main_grp}=3 then 'O.VAT %1' else if {sal_reg.main_grp}=4 then 'O.VAT %1R'")
            .arg(rate);
    };
    const QString low = rate_caption(VatClass::low, vat_scheme);
    const QString high = rate_caption(VatClass::high, vat_scheme);
    return {
        {"sal_4", by_register(low)},
        {"vat_4", vat_by_register(low)},
        {"sal_12", by_register(high)},
        {"vat_12", vat_by_register(high)},
        {"pur_is", by_register(interstate_rate_caption)},
        {"cst", vat_by_register(interstate_rate_caption)},
    };
}

VatPlan plan_vat_report(SharedState& state, const VatRequest& r)
{
    VatPlan plan;
    VatPeriod p{parse_short_date(r.from_text), parse_short_date(r.to_text)};
    if (!p.from.isValid()) {
        plan.focus = "tex1";
        return plan;
    }
    if (!p.to.isValid()) {
        plan.focus = "tex2";
        return plan;
    }
    state.rpt_date_from = fmt_formula_date(p.from);
    state.rpt_date_to = fmt_formula_date(p.to.addDays(1));
    state.rpt_path.clear();
    state.rpt_title.clear();
    state.rpt_selection.clear();

    // The page goes on the printer that prints the job: the inkjet printer
    // of the options for the screen layout, else the default one.
    const bool screen = r.display == Display::screen;
    ready_printer(state, r.display == Display::draft_print);
    if (screen) {
        if (!state.cust_opt_rec.inkjet_printer.trimmed().isEmpty())
            state.printer_name = state.cust_opt_rec.inkjet_printer.trimmed();
        // The registers' ten figure columns stand on A4 turned sideways, in
        // the report's own type; the covering sheet stays upright.
        const bool sideways = r.format != VatFormat::covering_sheet;
        set_paper_form(state, sideways ? PaperForm{paper_a4.height, paper_a4.width} : paper_a4);
        plan.run.printer = state.printer_name;
    } else {
        set_paper_form_8x12(state);
    }
    plan.run.printer_ready = true;
    plan.run.folder = "acc_rpts";
    set_output(plan.run, r.display, 114);
    // Draft Print, too, opens the preview.
    plan.run.output = ReportOutput::preview;

    if (r.format == VatFormat::covering_sheet) {
        plan.run.base_name = "vat_summary";
        plan.run.formulas = {
            {"hd1", report::formula_text("VAT SUMMARY FROM " + r.from_text + " TO " + r.to_text)}};
        try {
            for (auto& f : vat_summary_figures(state.conn, p, r.unaccounted)) plan.run.formulas.push_back(f);
            // Cash before credit, each from its first to its last number.
            for (auto& f : vat_bill_ranges(state.conn, p, r.unaccounted)) plan.run.formulas.push_back(f);
        } catch (const DbError& e) {
            plan.busy = true;
            plan.failure = e.sqlstate();
        }
        return plan;
    }

    const int index = r.register_index;
    if (index < 0 || index > 4) {
        plan.focus = "Combo1";
        return plan;
    }
    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& db) {
        fill_vat_registers(db, VatRegister(index), p, r.unaccounted);
    });
    if (!tx.ok) {
        plan.busy = true;
        plan.failure = tx.sqlstate;
        return plan;
    }
    plan.run.base_name = vat_register_template(r.format, r.vat_format && !r.unaccounted);
    plan.run.formulas = vat_caption_formulas(state.vat_scheme);
    plan.run.formulas.push_back({"d1", report::formula_text(r.from_text)});
    plan.run.formulas.push_back({"d2", report::formula_text(r.to_text)});
    return plan;
}

ReportResult print_vat_report(SharedState& state, const VatRequest& r, const VatPlan& plan)
{
    const bool sheet = r.format == VatFormat::covering_sheet;
    state.rpt_window_options.has_group_tree = !sheet;
    return run_report(state, plan.run);
}

}  // namespace tarvo::account_reports
