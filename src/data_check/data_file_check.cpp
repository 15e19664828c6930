#include "data_file_check.h"

#include "core/credit_postings.h"
#include "core/day_postings.h"
#include "core/kept_summaries.h"
#include "core/key_sequences.h"
#include "core/saved_lines.h"
#include "core/vat_shares.h"

#include <QStringList>

namespace tarvo::check {

namespace {

// A check is a query of the offending rows, each giving one `detail` text.
struct Check {
    QString kind;
    QString sql;
};

// A kind of numbered document: where its number stands and which running
// number of `sequences` issues it. Fixed names only, never typed.
struct Numbered {
    const char* label;
    const char* table;
    const char* date;
    const char* party;
    int op;
    const char* number;
    const char* counter;
    // A number missing from the kind's own documents is still accounted for
    // where this finds it (`g` the number): a counter bill converted into a
    // cash bill keeps its counter number in `link`, negated.
    const char* found_elsewhere = nullptr;
};

const Numbered numbered[] = {
    {"cash bill", "bills", "inv_date", "cuscode || '/' || cust_name", 2, "cash_no", "cash_bill_no"},
    {"counter bill", "bills", "inv_date", "cuscode || '/' || cust_name", 1, "counter_no", "counter_bill_no",
     "exists (select 1 from bills c where c.op = 2 and c.cash_no > 0 and c.link = -g)"},
    {"credit bill", "bills", "inv_date", "cuscode", 3, "credit_no", "credit_bill_no"},
    {"debit note", "bills", "inv_date", "cuscode", 10, "debit_no", "debit_note_no"},
    {"credit note", "inventory", "vdate", "supcode || '/' || cust_name", 2, "cr_note_no", "cr_note_no"},
};

void add_number_checks(std::vector<Check>& checks)
{
    for (const Numbered& n : numbered) {
        const QString where = QString("op = %1 and %2 > 0").arg(n.op).arg(n.number);
        checks.push_back(
            {kind::number_on_two_documents,
             QString("select '%1 ' || %2 || ': ' || count(distinct (vno, %3, %4)) || ' documents' "
                     "from %5 where %6 group by %2 having count(distinct (vno, %3, %4)) > 1")
                 .arg(n.label, n.number, n.date, n.party, n.table, where)});
        checks.push_back(
            {kind::number_gap,
             QString("select '%1 ' || g from generate_series(1, (select %2 from sequences) - 1) g "
                     "where not exists (select 1 from %3 where op = %4 and %5 = g)%6")
                 .arg(n.label, n.counter, n.table)
                 .arg(n.op)
                 .arg(n.number)
                 .arg(n.found_elsewhere ? QString(" and not ") + n.found_elsewhere : QString())});
        checks.push_back(
            {kind::number_past_counter,
             QString("select distinct '%1 ' || %2 from %3 where %4 and %2 >= (select %5 from sequences)")
                 .arg(n.label, n.number, n.table, where, n.counter)});
    }
}

// What a voucher number stands for, one text a document. The day book's
// credit-bill rows are the bill's; its purchase rows and the debit notes
// of the purchase's returns panel are the purchase's, whose lines name it.
const char* const documents = R"sql(
    select vno, 'bill ' || op || '/' || (cash_no + counter_no + credit_no + debit_no) as doc
      from bills where vno > 0 and cash_no + counter_no + credit_no + debit_no > 0
    union
    select vno, case when op = 2 then 'return ' || cr_note_no
                     when op = 4 then 'delivery note ' || supcode || '/' || del_note_no
                     else 'stock ' || op || '/' || supcode || '/' || pur_bill_no end
      from inventory where vno > 0 and (op <> 2 or cr_note_no > 0)
    union
    select vno, case when c_act > 0 then 'bill 3/' || trim(bill_no) else 'voucher ' || v_type end
      from daybok where vno > 0 and v_type not in ('PR', 'DN')
)sql";

// A day's automatic voucher of a kind against what the one rule
// (core/day_postings.h) says the day's documents post, one text of rows
// "debit>credit:amount" a day; `%1` picks the voucher's rows. A day is
// right when its rows are those of one view.
const char* const day_voucher_rows = R"sql(,
due as (
    select accounted_only, day,
           string_agg(recact || '>' || payact || ':' || amount::numeric(15, 2), ' '
                      order by recact, payact, amount::numeric(15, 2)) as rows
      from day_postings where amount is not null group by accounted_only, day),
posted as (
    select vdate as day,
           string_agg(recact || '>' || payact || ':' || amount, ' ' order by recact, payact, amount) as rows
      from daybok where %1 group by vdate)
select 'day ' || p.day || ': ' || p.rows || ' posted, ' || coalesce(f.rows, 'nothing') || ' due'
  from posted p
  left join due f on f.day = p.day and not f.accounted_only
  left join due a on a.day = p.day and a.accounted_only
 where p.rows is distinct from f.rows and p.rows is distinct from a.rows
)sql";

QString day_voucher_check(int kind, const QString& rows)
{
    return day_postings_with(QString("kind = %1").arg(kind)) + QString(day_voucher_rows).arg(rows);
}

// Each kept summary `which` takes: the kept rows that differ from what
// its rows give, both ways, under its own kind.
template <class Which>
void add_kept_summary_checks(std::vector<Check>& checks, Which which)
{
    for (const KeptSummary& k : kept_summaries)
        if (which(k))
            checks.push_back({k.fault, kept_summary_differences(k) + k.detail});
}

std::vector<Check> all_checks()
{
    std::vector<Check> c;
    add_number_checks(c);
    c.push_back({kind::vno_on_two_documents,
                 QString("with docs as (%1) select vno || ': ' || string_agg(doc, ', ' order by doc) "
                         "from docs group by vno having count(*) > 1")
                     .arg(documents)});
    c.push_back(
        {kind::vno_past_counter,
         "select distinct t || ' ' || vno from ("
         " select 'bills' as t, vno from bills union all select 'inventory', vno from inventory"
         " union all select 'daybok', vno from daybok union all select 'outstandings', vno from outstandings"
         ") v where vno >= (select vno from sequences)"});

    c.push_back({kind::stock_below_zero,
                 "select 'batch ' || code || ': ' || a_sqty from inventory where a_sqty < 0"});
    // The kept figures against what their rows give, by the data file's own
    // definitions (050_triggers_stock.sql).
    c.push_back(
        {kind::batch_stock,
         "select 'batch ' || i.code || ': ' || coalesce(i.a_sqty, 0) || ' in stock, ' || d.units || ' due' "
         "from inventory i join batch_stock_due() d on d.code = i.code "
         "where coalesce(i.a_sqty, 0) <> d.units"});
    c.push_back({kind::product_stock,
                 "select 'product ' || m.mcode || ': ' || coalesce(m.cur_stk, 0) || ' in stock, batches ' || "
                 "d.units from medicines m join product_stock_due() d on d.mcode = m.mcode "
                 "where coalesce(m.cur_stk, 0) <> d.units"});
    c.push_back(
        {kind::monthly_sales,
         "select 'product ' || coalesce(a.mcode, b.mcode) || ' month ' || coalesce(a.month_year, "
         "b.month_year) "
         "|| ': ' || coalesce(a.s_qty, 0) || ' kept, ' || coalesce(b.units, 0) || ' sold' "
         // A month may be kept in parts (avg_sale_add), summed here.
         "from (select mcode, month_year, sum(s_qty) as s_qty from avg_sale group by mcode, month_year) a "
         "full join monthly_sales_due(null, null) b"
         " on b.mcode = a.mcode and b.month_year = a.month_year "
         "where coalesce(a.s_qty, 0) <> coalesce(b.units, 0) "
         // A new year carries the closing year's last months of sales, whose
         // bills stay in the closing year's data file.
         "and not (b.mcode is null and coalesce(public.month_of_key(a.month_year) "
         "         < (select date_trunc('month', min(dt1))::date from super), false))"});

    // A batch carried from the year before keeps its own costs (inventory_costs_due).
    c.push_back({kind::landed_cost,
                 "select 'batch ' || i.code || ': ' || concat_ws('/', coalesce(i.l_cost_no_tax, 0), "
                 "coalesce(i.l_cost_tax, 0), coalesce(i.l_cost, 0), coalesce(i.l_cost_shm, 0)) || ' kept, ' || "
                 "concat_ws('/', d.l_cost_no_tax, d.l_cost_tax, d.l_cost, d.l_cost_shm) || ' due' "
                 "from inventory i cross join lateral inventory_costs_due(i) d "
                 "where (i.l_cost_no_tax, i.l_cost_tax, i.l_cost, i.l_cost_shm) is distinct from "
                 "(d.l_cost_no_tax, d.l_cost_tax, d.l_cost, d.l_cost_shm) order by i.code"});

    // The kept summaries of the sale lines, each a kept row that differs
    // from what its lines give or a row due that is not kept, each side
    // listed; those of other rows with the books.
    add_kept_summary_checks(c, [](const KeptSummary& k) { return QLatin1String(k.rows) == "bills"; });

    // A voucher line typed with 0, which the voucher screens post, is no fault.
    c.push_back({kind::daybook_row,
                 "select 'row ' || code || ' (' || v_type || ' ' || vno || ')' from daybok "
                 "where recact = payact or coalesce(recact, 0) <= 0 or coalesce(payact, 0) <= 0 "
                 "or coalesce(amount, 0) < 0 "
                 "or (coalesce(amount, 0) = 0 and v_type not in ('RV', 'PV', 'CE', 'JV', 'CN', 'DN'))"});
    add_kept_summary_checks(c, [](const KeptSummary& k) { return QLatin1String(k.rows) != "bills"; });
    // Each row debits and credits one amount, so a voucher balances while
    // every row names both its accounts.
    c.push_back({kind::voucher_unbalanced,
                 "select v_type || ' ' || vno || ': ' || debit || ' debited, ' || credit || ' credited' from ("
                 " select vno, min(v_type) as v_type,"
                 "        coalesce(sum(amount) filter (where coalesce(recact, 0) > 0), 0) as debit,"
                 "        coalesce(sum(amount) filter (where coalesce(payact, 0) > 0), 0) as credit"
                 "   from daybok group by vno) v where debit <> credit"});
    // The credit bill's posting: what its SAVE posts by the one rule
    // (core/credit_postings.h), each row debiting the customer.
    c.push_back(
        {kind::credit_bill_posting,
         credit_postings_with("true") +
             ", due as (select vno, string_agg(customer || '>' || payact || ':' || amount, ' ' order by payact)"
             "                 as rows from credit_postings where payact is not null group by vno),"
             "posted as (select vno, string_agg(recact || '>' || payact || ':' || amount, ' '"
             "                                  order by payact) as rows"
             "             from daybok where v_type = 'SR' and c_act > 0 group by vno),"
             "bills as (select distinct vno from credit_postings) "
             "select 'voucher ' || b.vno || ': ' || coalesce(p.rows, 'nothing') || ' posted, ' ||"
             "       coalesce(d.rows, 'nothing') || ' due'"
             "  from bills b left join due d on d.vno = b.vno left join posted p on p.vno = b.vno"
             " where d.rows is distinct from p.rows "
             "union all "
             "select 'voucher ' || p.vno || ': credit-bill rows without a credit bill' from posted p"
             " where not exists (select 1 from bills b where b.vno = p.vno)"});
    c.push_back({kind::day_sales_voucher,
                 day_voucher_check(day_sales_kind, QString("v_type = 'SR' and p_act = %1 and c_act = 0").arg(day_voucher_mark))});
    c.push_back({kind::day_returns_voucher, day_voucher_check(day_returns_kind, QString("v_type = 'CN' and cn_act = %1").arg(day_voucher_mark))});
    c.push_back(
        {kind::purchase_posting,
         "select 'voucher ' || o.vno || ': open ' || o.ori_cr_amt || ', day book ' || d.net "
         "from outstandings o join ("
         " select vno, pur_act, sum(case when payact = pur_act then amount when recact = pur_act then -amount"
         "                          else 0 end) as net"
         "   from daybok where v_type in ('PR', 'DN') group by vno, pur_act) d"
         " on d.vno = o.vno and d.pur_act = o.party_act "
         "where o.v_type = 'PR' and o.adj_no = 0 and o.ori_cr_amt <> d.net"});

    // A VAT debit note's one outstandings row (the settlement of a bill or
    // an advance) is what its head rows debit the supplier.
    c.push_back(
        {kind::debit_note_posting,
         "select 'voucher ' || n.vno || ': ' || n.net || ' posted, ' || o.amount || ' in its outstandings row' "
         "from (select vno, sum(case when recact = dn_act then amount when payact = dn_act then -amount"
         "                           else 0 end) as net"
         "        from daybok where v_type = 'DN' and vat_dn = 1 group by vno) n "
         "join (select vno, sum(coalesce(ori_dr_amt, 0)) as amount from outstandings where v_type = 'DN'"
         "       group by vno) o on o.vno = n.vno "
         "where o.amount <> n.net"});

    // Rows carried from the previous year stand without the day book that
    // opened them, and were settled there; an advance held for the vouchers
    // settled against it (its serial negated) outlives its line.
    c.push_back({kind::open_row_without_daybook,
                 "select o.v_type || ' ' || o.vno || ' of ' || o.party_act from outstandings o "
                 "where o.adj_no = 0 and coalesce(o.old_vno, 0) = 0 and coalesce(o.sl_no, 0) >= 0 "
                 "and not exists (select 1 from daybok d where d.vno = o.vno)"});
    // A settlement lowers the open row the data file's own rule picks (the
    // same party's, else the voucher's first): a credit bill saved again for
    // another customer keeps the receipts made against it.
    c.push_back(
        {kind::open_row_amount,
         "select o.v_type || ' ' || o.vno || ' of ' || o.party_act || ': ' || o.open || ' open, ' || o.due || ' due' "
         "from (select t.vno, t.party_act, min(t.v_type) as v_type,"
         "             sum(d.initial - d.settled) as due,"
         "             sum(coalesce(t.dr_amt, 0) + coalesce(t.cr_amt, 0)) as open"
         "        from outstandings t join open_amounts_due() d on d.code = t.code"
         "       where not d.carried group by t.vno, t.party_act) o "
         "where o.open <> o.due"});
    c.push_back(
        {kind::receivable,
         "select 'voucher ' || o.vno || ': ' || o.ori_dr_amt || ' open, ' || coalesce(d.net, 0) || ' posted' "
         "from outstandings o left join ("
         " select vno, sum(public.credit_sale_debit(recact, payact, c_act, amount)) as net"
         "   from daybok where v_type = 'SR' and c_act > 0 group by vno) d on d.vno = o.vno "
         "where o.v_type = 'SR' and o.adj_no = 0 and coalesce(o.old_vno, 0) = 0 "
         "and d.vno is not null and o.ori_dr_amt <> d.net"});

    // The receivable follows the bill's rows (060_triggers_outstandings.sql):
    // a credit bill posted without one is a sale nobody is asked to pay.
    c.push_back(
        {kind::receivable_gone,
         "select 'voucher ' || d.vno || ' of ' || d.party || ': ' || d.net || ' posted' "
         "from (select vno, max(c_act) as party,"
         "             sum(public.credit_sale_debit(recact, payact, c_act, amount)) as net"
         "        from daybok where v_type = 'SR' and c_act > 0 group by vno) d "
         "where not exists (select 1 from outstandings o where o.vno = d.vno and o.v_type = 'SR' and o.adj_no = 0)"});

    // A settlement is the open-item side of a voucher line: the line's
    // day-book row stands beside it.
    c.push_back({kind::settlement_without_daybook,
                 "select s.v_type || ' ' || s.vno || ' line ' || s.sl_no || ' of ' || s.party_act || ' names ' || "
                 "s.adj_no from outstandings s where s.adj_no <> 0 and not exists (select 1 from daybok d "
                 "where d.vno = s.vno and d.sl_no = s.sl_no)"});
    // A party's ledger, opening included, against his open items. What
    // stands on account counts beside the items: a line posted on account
    // (a day-book row of his with no open row or settlement of his line),
    // and the part of his opening not carried bill by bill (the opening less
    // what his carried bills held open at the year's start, their
    // settlements of this year added back).
    c.push_back(
        {kind::ledger_not_open_items,
         "with party as (select a.code, coalesce(a.opbal, 0) + coalesce(a.un_opbal, 0) as opening"
         "                 from ledger_acts a join ledger_grps g on g.code = a.type where g.parent in (23, 24)),"
         "moved as (select x.act, sum(x.amount) as amount, sum(x.amount) filter (where not x.itemised) as loose"
         "            from (select p.code as act, case when d.recact = p.code then d.amount else -d.amount end"
         "                         as amount,"
         "                         exists (select 1 from outstandings o where o.vno = d.vno and o.sl_no = d.sl_no"
         "                                 and o.party_act = p.code) as itemised"
         "                    from party p join daybok d on d.recact = p.code or d.payact = p.code"
         "                   where d.recact <> d.payact) x group by x.act),"
         "items as (select o.party_act as act, sum(coalesce(o.dr_amt, 0) - coalesce(o.cr_amt, 0)) as open,"
         "                 sum(case when not d.carried then 0"
         "                          when d.debit"
         "                          then coalesce(o.dr_amt, 0) - coalesce(o.cr_amt, 0) + d.settled"
         "                          else coalesce(o.dr_amt, 0) - coalesce(o.cr_amt, 0) - d.settled end)"
         "                   as carried"
         "            from outstandings o join open_amounts_due() d on d.code = o.code"
         "           group by o.party_act),"
         "figured as (select p.code, p.opening + coalesce(m.amount, 0) as ledger,"
         "                   coalesce(i.open, 0) + coalesce(m.loose, 0) + p.opening - coalesce(i.carried, 0)"
         "                     as items,"
         "                   coalesce(i.open, 0) as open"
         "              from party p left join moved m on m.act = p.code left join items i on i.act = p.code) "
         "select 'party ' || code || ': ledger ' || ledger || ', open items ' || open || "
         "       case when items <> open then ' and ' || (items - open) || ' on account' else '' end "
         "from figured where ledger <> items"});

    c.push_back({kind::settlement_without_open_row,
                 "select s.v_type || ' ' || s.vno || ' of ' || s.party_act || ' names ' || s.adj_no "
                 "from outstandings s where s.adj_no <> 0 and outstandings_open_row(s.adj_no, s.party_act) is null"});
    // A carried row keeps the open amount of the previous year whatever its
    // initial amount says.
    c.push_back({kind::open_amount_out_of_range,
                 "select v_type || ' ' || vno || ' of ' || party_act || ': ' || (dr_amt + cr_amt) || ' open of ' ||"
                 "       (ori_dr_amt + ori_cr_amt) from outstandings "
                 "where adj_no = 0 and (dr_amt < 0 or cr_amt < 0 or (coalesce(old_vno, 0) = 0 "
                 "and (dr_amt > greatest(ori_dr_amt, 0) or cr_amt > greatest(ori_cr_amt, 0))))"});
    // What a day's returns voucher credits a customer is settled against
    // the bills the returns were taken on, and the rest is his advance
    // under the voucher.
    c.push_back(
        {kind::returns_not_taken_off,
         "with credited as (select vno, payact as party, sum(amount) as amount from daybok"
         "                   where v_type = 'CN' and cn_act = " + QString::number(day_voucher_mark) +
         " and payact <> 1 group by vno, payact),"
         "taken as (select vno, party_act as party,"
         "                 sum(case when adj_no <> 0 then coalesce(cr_amt, 0) else coalesce(ori_cr_amt, 0) end)"
         "                   as amount"
         "            from outstandings where v_type = 'CN' group by vno, party_act) "
         "select 'voucher ' || c.vno || ' of ' || c.party || ': ' || c.amount || ' credited, ' ||"
         "       coalesce(t.amount, 0) || ' taken off' "
         "from credited c left join taken t on t.vno = c.vno and t.party = c.party "
         "where c.amount <> coalesce(t.amount, 0)"});

    // A saved line held by a user is a modification in progress while his
    // drafts of it stand beside it (a bill's in his slot under its number,
    // a credit note's under its voucher or returns key) or a session of his
    // other than the checker's own is live, and is not listed: the checker
    // runs while the shop works. Held with neither, nobody will ever SAVE or
    // cancel it.
    c.push_back({kind::saved_line_held,
                 "with live as (select distinct a.usename from pg_stat_activity a "
                 "               where a.datname = current_database() and a.pid <> pg_backend_pid() "
                 "                 and coalesce(a.application_name, '') <> 'pg_dump') "
                 "select 'bill line ' || b.code || ' held by ' || b.modify from bills b "
                 "where b.cash_no + b.counter_no + b.credit_no + b.debit_no > 0 and b.modify <> 0 "
                 "and not exists (select 1 from bills d where d.modify = b.modify and d.instance = b.instance "
                 "                and d.op = b.op and d.cash_no = 0 and d.counter_no = 0 and d.credit_no = 0 "
                 "                and d.debit_no = 0 "
                 "                and d.saved_bill = b.cash_no + b.counter_no + b.credit_no + b.debit_no) "
                 "and not exists (select 1 from live where live.usename = tarvo_user_role(b.modify)) "
                 "union all "
                 "select 'return line ' || r.code || ' held by ' || r.modify from inventory r "
                 "where r.op = 2 and r.cr_note_no > 0 and r.modify <> 0 "
                 "and not exists (select 1 from inventory d where d.modify = r.modify and d.saved_entry <> 0 "
                 "                and d.saved_entry in (r.vno, r.bills_code)) "
                 "and not exists (select 1 from live where live.usename = tarvo_user_role(r.modify))"});
    c.push_back({kind::number_on_part,
                 "select 'voucher ' || vno || ' of bill lines' from bills where vno > 0 group by vno "
                 "having bool_or(cash_no + counter_no + credit_no + debit_no = 0) "
                 "and bool_or(cash_no + counter_no + credit_no + debit_no > 0) "
                 "union all "
                 "select 'voucher ' || vno || ' of return lines' from inventory where vno > 0 and op = 2 "
                 "group by vno "
                 "having bool_or(cr_note_no = 0) and bool_or(cr_note_no > 0)"});

    // Every line of a sale or a debit note takes its units from a batch of
    // the stock, whose count it lowers.
    c.push_back({kind::line_without_batch,
                 "select 'bill line ' || b.code || ' names batch ' || b.invt_ref from bills b "
                 "where not exists (select 1 from inventory i where i.code = b.invt_ref)"});
    // ... of its own product: the data file refuses another product's
    // batch, but a file written before it did may hold such lines.
    c.push_back({kind::line_of_other_product,
                 "select 'bill line ' || b.code || ' of product ' || b.mcode || ' names batch ' || i.code || "
                 "' of product ' || i.mcode from bills b join inventory i on i.code = b.invt_ref "
                 "where i.mcode is distinct from b.mcode order by b.code"});
    // A saved line's share of its bill's VAT is what its SAVE wrote: the
    // bill's VAT of each class rounded once, spread over its lines.
    c.push_back({kind::line_vat_share,
                 "select 'bill line ' || b.code || ': ' || coalesce(b.vat_share::text, '-') || ' kept, ' || "
                 "v.share || ' due' from bills b join (" +
                     line_vat_shares(saved_bill_line("b"), line_document) +
                     ") v on v.code = b.code where b.vat_share is distinct from v.share order by b.code"});
    return c;
}

}  // namespace

std::vector<Problem> check_data_file(Db& db)
{
    static const std::vector<Check> checks = all_checks();
    std::vector<Problem> problems;
    for (const Check& c : checks)
        for (const QVariantMap& row : db.rows(c.sql)) problems.push_back({c.kind, row.first().toString()});
    for (const KeySequence& k : key_sequences(db))
        if (k.out_of_step())
            problems.push_back({kind::key_sequence, k.sequence + (k.at_maximum ? QString(" at its maximum") :
                                                           QString(" gives %1 next").arg(k.next)) +
                                                        QString(", the largest key of %1 is %2").arg(k.table).arg(k.largest)});
    return problems;
}

QString describe(const std::vector<Problem>& problems)
{
    QStringList lines;
    for (const Problem& p : problems) lines << p.kind + ": " + p.detail;
    return lines.join('\n');
}

}  // namespace tarvo::check
