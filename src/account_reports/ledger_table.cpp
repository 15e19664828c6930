#include "ledger_table.h"

#include "ledger_summary.h"

#include "core/dates.h"
#include "core/db.h"
#include "report/formula.h"
#include "report/printing.h"

namespace tarvo::account_reports {

namespace {

// The accounts of a run with their openings, and the period and option of
// its rows; the day after the last day bounds the period. The values are
// inlined where they are read (`not materialized`): kept as a row, they
// left the server to guess the period's rows blind (an eighth of them for
// every account).
const char* const accounts_cte = R"sql(
o as (select u.act, u.opening
        from unnest(?::integer[], ?::numeric[]) as u(act, opening)),
p as not materialized (
    select ?::date as d0, ?::date as d1, ?::integer as opt, ?::text[] as types, ?::integer as first_sl),
b as not materialized (
    select o.act, o.opening, true as debit, d.code, d.vdate, d.v_type, d.vno, d.amount, d.recact,
           d.payact, d.pur_bill_no, d.bill_no, d.chqno, d.narration, d.rec_no
      from o join daybok d on d.recact = o.act, p
     where d.vdate >= p.d0 and d.vdate < p.d1 and (p.opt < 0 or d.unact = p.opt)
    union all
    select o.act, o.opening, false, d.code, d.vdate, d.v_type, d.vno, d.amount, d.recact,
           d.payact, d.pur_bill_no, d.bill_no, d.chqno, d.narration, d.rec_no
      from o join daybok d on d.payact = o.act and d.recact <> o.act, p
     where d.vdate >= p.d0 and d.vdate < p.d1 and (p.opt < 0 or d.unact = p.opt)
)
)sql";

// The rows of the ticked types, one work-table row each, numbered per
// account (a narration takes a number of its own) with the running balance
// from the account's opening; a row's number is where the numbers taken up
// to it end, less its own, so that one pass in the account's order gives
// the numbers and the balance. It returns, per account, the numbers its
// rows took and what they moved it by, where the summary rows go on from,
// and the debits and credits they hold added up.
const char* const detail_sql = R"sql(
d as (
    select b.act, b.opening, b.code, b.vdate, b.v_type, b.vno, b.amount, b.recact, b.payact,
           coalesce(b.pur_bill_no, '-') as pur_bill_no, coalesce(b.chqno, '-') as chqno, b.narration,
           coalesce(b.rec_no, '-') as rec_no, b.debit,
           case when b.narration is not null and b.narration <> '-' then 1 else 0 end as narr
      from b, p
     where b.v_type = any(p.types)
),
w as (
    select d.*,
           p.first_sl + sum(1 + d.narr) over w - 1 - d.narr as sl,
           d.opening + sum(case when d.debit then d.amount else -d.amount end) over w as run
      from d, p
    window w as (partition by d.act order by d.vdate, d.vno, d.code rows unbounded preceding)
),
ins as (
    insert into ledger_prt (sl_no, vdate, v_type, vno, rec_amt, pay_amt, run_total, trans_act, bill_no, chqno,
                            narration, rec_no %1)
    select w.sl, w.vdate, w.v_type, w.vno,
           case when w.debit then w.amount else 0 end, case when w.debit then 0 else abs(w.amount) end,
           w.run, case when w.debit then w.payact else w.recact end,
           left(w.pur_bill_no, 25), left(w.chqno, 25),
           case when w.narr = 1 then left(w.narration, 250) else ' ' end, left(w.rec_no, 15) %2
      from w
)
select w.act, count(*) + sum(w.narr) as slots, sum(case when w.debit then w.amount else -w.amount end) as moved,
       sum(case when w.debit then w.amount else abs(w.amount) end) as touched
  from w
 group by w.act
)sql";

// The book by day from `ledger_prt`: the opening, the rows moving the
// account (receipts before payments, each in its order), and a day-total row
// after each day that has a row, its totals counting the balance brought
// forward on its side. One sorting of the rows gives all of it: the running
// balance is the opening and everything before the row, and a day's balance
// brought forward is the running balance at its day-total row less what the
// day itself moved.
const char* const daybok_prt_sql = R"sql(
with o as (select ?::numeric as opening),
days as (select distinct vdate from ledger_prt),
u as (
    select l.vdate, 0 as kind, 0 as sl, 'OP'::varchar as v_type, l.vno, 0::numeric as rec, 0::numeric as pay,
           l.bill_no, l.chqno, l.narration, l.act, l.typ, l.pg_no, l.trans_act, l.rec_no
      from ledger_prt l
     where l.v_type = 'OP'
    union all
    select l.vdate, case when l.rec_amt > 0 then 1 else 2 end, l.sl_no, l.v_type, l.vno,
           case when l.rec_amt > 0 then l.rec_amt else 0 end, case when l.rec_amt > 0 then 0 else l.pay_amt end,
           l.bill_no, l.chqno, l.narration, l.act, l.typ, l.pg_no, l.trans_act, l.rec_no
      from ledger_prt l
     where l.v_type <> 'OP' and (l.rec_amt > 0 or l.pay_amt > 0)
    union all
    select days.vdate, 3, 0, 'DT', 0, 0, 0, '-', '-', ' ', '-', '-', 1, 0, '-'
      from days
),
w as (
    select u.*, row_number() over b as n, sum(u.rec - u.pay) over b as moved,
           sum(u.rec) over d as day_rec, sum(u.pay) over d as day_pay
      from u
    window b as (order by u.vdate, u.kind, u.sl rows unbounded preceding), d as (partition by u.vdate)
),
t as (
    select w.*, o.opening, o.opening + w.moved - w.day_rec + w.day_pay as bf
      from w, o
)
insert into daybok_prt (sl_no, vdate, v_type, vno, rec_amt, pay_amt, run_total, bill_no, chqno, narration, act,
                        typ, pg_no, trans_act, rec_no, day_tot_dr, day_tot_cr, bal_cf)
select t.n, t.vdate, t.v_type, t.vno,
       case t.kind when 0 then greatest(t.opening, 0) when 3 then 0 else t.rec end,
       case t.kind when 0 then greatest(-t.opening, 0) when 3 then 0 else t.pay end,
       case t.kind when 0 then t.opening when 3 then 0 else t.opening + t.moved end,
       t.bill_no, t.chqno, t.narration, t.act, t.typ, t.pg_no, t.trans_act, t.rec_no,
       case when t.kind = 3 then greatest(t.bf, 0) + t.day_rec else 0 end,
       case when t.kind = 3 then greatest(-t.bf, 0) + t.day_pay else 0 end,
       case when t.kind = 3 then greatest(t.bf, 0) + t.day_rec - greatest(-t.bf, 0) - t.day_pay else 0 end
  from t
)sql";

QString int_array(const std::vector<long>& values)
{
    QStringList t;
    for (long v : values) t << QString::number(v);
    return "{" + t.join(',') + "}";
}

QString text_array(const QStringList& values)
{
    // Voucher types are two letters of our own box table.
    return "{" + values.join(',') + "}";
}

QString money_array(const std::vector<Money>& values)
{
    QStringList t;
    for (Money m : values) t << m.to_variant().toString();
    return "{" + t.join(',') + "}";
}

// The period as the shared report state keeps it, and the run's dates.
struct Period {
    QDate from, to;
};

std::optional<Refusal> check_dates(const QString& from_text, const QString& to_text, Period& p,
                                   const QDate* fin_start, const QDate* fin_end)
{
    const QString* texts[2] = {&from_text, &to_text};
    QDate* dates[2] = {&p.from, &p.to};
    const char* boxes[2] = {"tex1", "tex2"};
    for (int i = 0; i < 2; ++i) {
        *dates[i] = parse_short_date(*texts[i]);
        if (!dates[i]->isValid())
            return Refusal{"INVALID DATE", invalid_title, mb_information, boxes[i]};
        if (fin_start && (*dates[i] < *fin_start || *dates[i] > *fin_end))
            return Refusal{outside_year_text, invalid_title, mb_information, boxes[i]};
    }
    return std::nullopt;
}

void set_report_period(SharedState& state, const Period& p)
{
    state.rpt_date_from = fmt_formula_date(p.from);
    state.rpt_date_to = fmt_formula_date(p.to.addDays(1));
}

// The opening-balance formulas: the side's formula with the plain amount,
// or `opbal_0` for none.
void opening_formulas(ReportRun& run, Money opening)
{
    if (opening > Money{})
        run.formulas.push_back({"opbal_dr", plain_number(opening)});
    else if (opening < Money{})
        run.formulas.push_back({"opbal_cr", plain_number(-opening)});
    else
        run.formulas.push_back({"opbal_0", "0.00"});
}

std::vector<AccountEntry> entries(Db& db, const QString& sql, const QVariantList& params = {})
{
    std::vector<AccountEntry> out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), long(rs.integer("code"))});
    return out;
}

}  // namespace

// The two members, as the differences between the book and ledger printing.
const LedgerTableMember& cash_book_member()
{
    static const LedgerTableMember m{.boxes_read = 8,
                                     .layout = LedgerPrtLayout::day_book,
                                     .opening_row = true,
                                     .writes_act = false,
                                     .first_detail_sl_no = 3,
                                     .empty_detail_row = false,
                                     .summary_after_details = true,
                                     .summary_bill = SummaryBill::sales_bill_else_zero};
    return m;
}

const LedgerTableMember& ledger_print_member()
{
    static const LedgerTableMember m{.boxes_read = 9,
                                     .layout = LedgerPrtLayout::printing,
                                     .opening_row = false,
                                     .writes_act = true,
                                     .first_detail_sl_no = 1,
                                     .empty_detail_row = true,
                                     .summary_after_details = false,
                                     .summary_bill = SummaryBill::by_voucher_type};
    return m;
}

LedgerTableResult fill_ledger_table(Db& db, const LedgerTableMember& m, const LedgerTableRequest& r)
{
    LedgerTableResult out;
    std::vector<long> accounts;
    for (long a : r.accounts)
        if (std::find(accounts.begin(), accounts.end(), a) == accounts.end())
            accounts.push_back(a);

    const std::vector<VoucherBox>& boxes = m.boxes_read > 8 ? ledger_print_boxes() : cash_book_boxes();
    QStringList ticked, unticked;
    for (int i = 0; i < m.boxes_read && i < int(boxes.size()); ++i) {
        const bool on = i < int(r.ticked.size()) ? r.ticked[size_t(i)] : boxes[size_t(i)].ticked;
        (on ? ticked : unticked) << boxes[size_t(i)].v_type;
    }

    // The connection keeps the statements it runs (`run_sql`), and after a
    // kept statement's fifth run the server may plan it once for any values.
    // The fills read the period's rows with its days in view; planned for
    // any period, the detail rows of every account were read account by
    // account through both of its indexes (12 s instead of a fraction of
    // one), from the sixth print of a session on. Planning each run costs a
    // few milliseconds.
    db.run_sql("set local plan_cache_mode = force_custom_plan");

    out.openings = vouchers::opening_balances(db, accounts, r.from, r.option);
    std::vector<Money> openings;
    for (long a : accounts) openings.push_back(out.openings[a]);

    recreate_work_table(db, "ledger_prt", m.layout);
    if (!m.opening_row)
        recreate_work_table(db, "ledger_op");

    const QVariantList params{int_array(accounts),
                              money_array(openings),
                              r.from,
                              r.to.addDays(1),
                              vouchers::unact_filter(r.option),
                              text_array(ticked),
                              m.first_detail_sl_no};
    const QString with = QString("with ") + accounts_cte + ",";

    if (m.opening_row) {
        const Money op = openings.empty() ? Money{} : openings.front();
        db.run_sql(
            "insert into ledger_prt (sl_no, vdate, v_type, rec_amt, pay_amt, run_total) values (1, ?, 'OP', "
            "?, ?, ?)",
            {r.from, (op >= Money{} ? op : Money{}).to_variant(), (op >= Money{} ? Money{} : op).to_variant(),
             op.to_variant()});
    }

    // Per account: what its rows hold, debits and credits added up.
    std::map<long, Money> touched;
    SummaryRun summary{.accounts = accounts,
                       .openings = &out.openings,
                       .from = r.from,
                       .to = r.to,
                       .option = vouchers::unact_filter(r.option),
                       .types = unticked,
                       .member = &m,
                       .details = {}};
    std::set<long> with_details;
    if (!ticked.isEmpty()) {
        for (const QVariantMap& row :
             db.rows(with + QString(detail_sql).arg(m.writes_act ? ", act" : "", m.writes_act ? ", w.act" : ""),
                     params)) {
            const long a = row.value("act").toLongLong();
            with_details.insert(a);
            summary.details[a] = {row.value("slots").toLongLong(), Money::from_variant(row.value("moved"))};
            touched[a] += Money::from_variant(row.value("touched"));
        }
    }

    std::set<long> summarised;
    if (!unticked.isEmpty()) {
        for (const auto& [a, held] : fill_summary_rows(db, summary)) {
            summarised.insert(a);
            touched[a] += held;
        }
        for (long a : accounts)
            if (!summarised.count(a))
                out.without_summary.insert(a);
    }

    // An account of no row of a kind asked for keeps a row holding only
    // the account, one for each kind.
    const bool empty_detail_rows = !ticked.isEmpty() && m.empty_detail_row;
    const bool empty_summary_rows = !unticked.isEmpty() && r.empty_summary_row && m.writes_act;
    // Left out when pruned: an account that opens at 0 and whose rows
    // (some) move nothing, its empty rows included; the sums are the
    // statements' own, so the year's rows are not read again.
    std::vector<long> kept, empty_rows, pruned_with_rows;
    std::set<long> pruned;
    for (long a : accounts) {
        const bool own_rows = with_details.count(a) || summarised.count(a);
        if (r.prune && (own_rows || empty_detail_rows || empty_summary_rows) && out.openings[a].is_zero() &&
            touched[a].is_zero()) {
            pruned.insert(a);
            if (own_rows)
                pruned_with_rows.push_back(a);
            continue;
        }
        kept.push_back(a);
        if (empty_detail_rows && !with_details.count(a))
            empty_rows.push_back(a);
    }
    if (empty_summary_rows)
        for (long a : out.without_summary)
            if (!pruned.count(a))
                empty_rows.push_back(a);
    if (!empty_rows.empty())
        db.run_sql("insert into ledger_prt (act) select * from unnest(?::integer[])", {int_array(empty_rows)});
    if (!pruned_with_rows.empty())
        db.run_sql("delete from ledger_prt where act = any(?::integer[])", {int_array(pruned_with_rows)});
    if (!m.opening_row) {
        std::vector<Money> kept_openings;
        for (long a : kept) kept_openings.push_back(out.openings[a]);
        db.run_sql("insert into ledger_op (act, opbal) select * from unnest(?::integer[], ?::numeric[])",
                   {int_array(kept), money_array(kept_openings)});
    }
    return out;
}

void fill_daybok_prt(Db& db, Money opening)
{
    recreate_work_table(db, "daybok_prt");
    db.run_sql(daybok_prt_sql, {opening.to_variant()});
}

// ---------------------------------------------------------------- the book

std::vector<AccountEntry> cash_bank_accounts(Db& db)
{
    return entries(db,
                   "select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                   "where g.parent in (25, 26, 37, 38) order by a.name, a.code");
}

BookFill fill_cash_book(SharedState& state, const CashBookRequest& r)
{
    BookFill out;
    if (!r.account) {
        out.refusal = Refusal{"INVALID SELECTION", invalid_title, mb_information, "Combo1"};
        return out;
    }
    Period p;
    if (auto refusal = check_dates(r.from_text, r.to_text, p, nullptr, nullptr)) {
        out.refusal = refusal;
        return out;
    }
    set_report_period(state, p);

    LedgerTableRequest t;
    t.accounts = {r.account->code};
    t.from = p.from;
    t.to = p.to;
    t.option = r.option;
    t.ticked = r.ticked;
    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& db) {
        const LedgerTableResult filled = fill_ledger_table(db, cash_book_member(), t);
        out.opening = filled.openings.at(r.account->code);
        out.no_summary = !filled.without_summary.empty();
        fill_daybok_prt(db, out.opening);
    });
    if (!tx.ok) {
        out.busy = true;
        out.failure = tx.sqlstate;
        return out;
    }

    const QString title =
        "Daybook Of " + r.account->name.trimmed() + " From " + r.from_text + " To " + r.to_text;
    state.rpt_title = report::formula_text(title);
    out.run.folder = "acc_rpts";
    out.run.base_name = "daybok";
    set_output(out.run, r.display, 109);
    out.run.paper = r.display == Display::screen ? set_paper_form_a4 : set_paper_form_10x12;
    out.run.formulas = {{"hd1", state.rpt_title}};
    opening_formulas(out.run, out.opening);
    return out;
}

// ---------------------------------------------------------------- printing

std::vector<AccountEntry> ledger_print_accounts(Db& db)
{
    std::vector<AccountEntry> out =
        entries(db,
                "select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                "where g.parent not in (25, 26, 37, 38) order by a.name, a.code");
    if (!out.empty()) {
        const AccountEntry pl{"P & L Act", 100};
        out.insert(
            std::upper_bound(out.begin(), out.end(), pl,
                             [](const AccountEntry& a, const AccountEntry& b) { return a.name < b.name; }),
            pl);
    }
    return out;
}

std::vector<AccountEntry> ledger_print_groups(Db& db)
{
    return entries(
        db,
        "select g.code, g.name from ledger_grps g "
        "where g.code in (select distinct parent from ledger_grps where parent not in (25, 26, 37, 38)) "
        "order by g.name, g.code");
}

std::vector<AccountEntry> accounts_of_group(Db& db, long group)
{
    return entries(db,
                   "select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                   "where g.parent = ? order by a.name, a.code",
                   {qlonglong(group)});
}

BookFill fill_ledger_print(SharedState& state, const LedgerPrintRequest& r)
{
    BookFill out;
    if (r.choice == LedgerChoice::single_account && !r.account) {
        out.refusal = Refusal{"INVALID SELECTION.", "TARVO", mb_information, "Combo1"};
        return out;
    }
    if (r.choice == LedgerChoice::single_group && !r.group) {
        out.refusal = Refusal{"INVALID SELECTION.", "TARVO", mb_information, "Combo2"};
        return out;
    }
    Period p;
    if (auto refusal = check_dates(r.from_text, r.to_text, p, &state.fin_yr_start, &state.fin_yr_end)) {
        out.refusal = refusal;
        return out;
    }
    set_report_period(state, p);

    LedgerTableRequest t;
    t.from = p.from;
    t.to = p.to;
    t.option = r.option;
    t.ticked = r.ticked;
    t.empty_summary_row = r.choice != LedgerChoice::single_account;
    t.prune = true;
    QString heading_name = r.account_text;
    switch (r.choice) {
        case LedgerChoice::single_account:
            t.accounts = {r.account->code};
            break;
        case LedgerChoice::single_group: {
            const std::vector<AccountEntry> accounts = accounts_of_group(state.conn, r.group->code);
            if (accounts.empty()) {
                out.refusal = Refusal{no_group_accounts_text, "TARVO", mb_information, "Combo2"};
                return out;
            }
            for (const AccountEntry& a : accounts) t.accounts.push_back(a.code);
            break;
        }
        case LedgerChoice::all_accounts:
            // The list is walked to its end, so its text is the last account's.
            for (const AccountEntry& a : r.listed) t.accounts.push_back(a.code);
            if (!r.listed.empty())
                heading_name = r.listed.back().name;
            break;
    }

    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& db) {
        const LedgerTableResult filled = fill_ledger_table(db, ledger_print_member(), t);
        if (!t.accounts.empty())
            out.opening = filled.openings.at(t.accounts.front());
        out.no_summary = r.choice == LedgerChoice::single_account && !filled.without_summary.empty();
        // The report of several accounts joins the rows to their openings.
        // A temporary table has no counts until it is analysed: planned on
        // a guess of a tenth of a year's rows, the join sorted both tables
        // where a hash of the openings serves. Only the account is counted:
        // it is all the join reads, and the other columns' counts cost
        // their time for nothing. A sample of some 3,000 rows serves the
        // join's choice as well as the usual 30,000, at a third of the time.
        if (r.choice != LedgerChoice::single_account) {
            db.run_sql("alter table pg_temp.ledger_prt alter column act set statistics 10");
            db.run_sql("analyze pg_temp.ledger_prt (act)");
            db.run_sql("analyze pg_temp.ledger_op (act)");
        }
    });
    if (!tx.ok) {
        out.busy = true;
        out.failure = tx.sqlstate;
        return out;
    }

    const QString title = "Ledger Of " + heading_name.trimmed() + " From " + r.from_text + " To " + r.to_text;
    state.rpt_title = report::formula_text(title);
    out.run.folder = "acc_rpts";
    set_output(out.run, r.display, 109);
    out.run.formulas = {{"hd1", state.rpt_title}};
    if (r.choice == LedgerChoice::single_account) {
        out.run.base_name = "ledger_prt_standard";
        out.run.paper = set_paper_form_10x12;
        opening_formulas(out.run, out.opening);
    } else {
        out.run.base_name = r.one_per_page ? "ledger_prt_standard_grp" : "ledger_prt_standard_grp_cont";
        out.run.paper = r.display == Display::screen ? set_paper_form_a4 : set_paper_form_10x12;
        out.run.formulas.push_back({"op_dt", report::formula_date(p.from)});
        out.run.formulas.push_back({"to_dt", report::formula_date(p.to)});
    }
    return out;
}

ReportResult print_book(SharedState& state, const BookFill& fill)
{
    state.rpt_window_options.has_group_tree = true;
    state.rpt_window_options.can_drill_down = true;
    ReportResult r = run_report(state, fill.run);
    state.rpt_window_options.can_drill_down = false;
    return r;
}

}  // namespace tarvo::account_reports
