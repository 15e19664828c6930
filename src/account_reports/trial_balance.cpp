#include "trial_balance.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/work_tables.h"
#include "report/formula.h"
#include "report/printing.h"

namespace tarvo::account_reports {

namespace {

// Every day-book row debits `recact` and credits `payact`, whatever its type
// or unaccounted mark; the opening is `opbal` and the movement before From.
// The rows are summed once by their two accounts (a few thousand pairs for
// a year of some 200,000 rows), and each account's sides are the sums of
// its pairs: one pass over the day book, where taking every row once for
// each side read and summed the year twice. Each sum takes only its own
// rows (`filter`): adding a zero for every other row cost a tenth of the
// pass. A row after To counts in neither.
const char* const trial_sql = R"sql(
with p as (select ?::date as d0, ?::date as d1, ?::boolean as own_group),
pairs as (
    select d.recact, d.payact,
           coalesce(sum(d.amount) filter (where d.vdate < p.d0), 0) as before,
           coalesce(sum(d.amount) filter (where d.vdate >= p.d0), 0) as moved
      from daybok d, p
     where d.vdate < p.d1
     group by d.recact, d.payact
),
m as (
    select x.act, sum(x.before) as before, sum(x.debit) as debit, sum(x.credit) as credit
      from (select recact as act, before, moved as debit, 0 as credit from pairs
            union all
            select payact, -before, 0, moved from pairs) x
     group by x.act
)
insert into trial_bal (code, type, op_bal, credit, debit)
select a.code, case when p.own_group then a.type else g.parent end,
       coalesce(a.opbal, 0) + coalesce(m.before, 0), coalesce(m.credit, 0), coalesce(m.debit, 0)
  from ledger_acts a
  left join ledger_grps g on g.code = a.type
  left join m on m.act = a.code, p
 where p.own_group or g.code is not null
)sql";

struct SelectionRow {
    const char* selection;
    const char* ending;
};

const SelectionRow selections[] = {
    {"", ", For ALL Accounts."},
    {"({trial_bal.op_bal}<>0 or {trial_bal.debit}<>0 or {trial_bal.credit}<>0)",
     ", For  ALL Accounts With Transactions In The Specified Period."},
    {"({@clbaldisdr}<>0 or {@clbalamt_dis}<>0)", ", For Accounts With Closing Balance Not Equal To Zero."},
    {"({trial_bal.op_bal}+{trial_bal.debit}-{trial_bal.credit}>0)",
     ", For Accounts With Debit Closing Balance."},
    {"({trial_bal.op_bal}+{trial_bal.debit}-{trial_bal.credit}<0)",
     ", For Accounts With Credit Closing Balance."},
};

}  // namespace

TrialFill fill_trial_balance(SharedState& state, const TrialBalanceRequest& r)
{
    TrialFill out;
    QDate dates[2];
    const QString* texts[2] = {&r.from_text, &r.to_text};
    const char* boxes[2] = {"tex1", "tex2"};
    for (int i = 0; i < 2; ++i) {
        switch (check_report_date(*texts[i], state.fin_yr_start, state.fin_yr_end)) {
            case DateCheck::not_a_date:
                out.refusal = Refusal{"INVALID DATE", invalid_title, mb_information, boxes[i]};
                return out;
            case DateCheck::outside_year:
                out.refusal = Refusal{outside_year_text, invalid_title, mb_information, boxes[i]};
                return out;
            case DateCheck::ok:
                dates[i] = parse_short_date(*texts[i]);
                break;
        }
    }
    const bool own_group = r.format == TrialFormat::sub_groupwise;
    const QString accounts = own_group
                                 ? "select count(*) from ledger_acts"
                                 : "select count(*) from ledger_acts a join ledger_grps g on g.code = a.type";
    if (state.conn.scalar(accounts).toLongLong() == 0) {
        out.refusal = Refusal{no_accounts_text, invalid_title, mb_information, QString()};
        return out;
    }

    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& db) {
        recreate_work_table(db, "trial_bal");
        db.run_sql(trial_sql, {dates[0], dates[1].addDays(1), own_group});
    });
    if (!tx.ok) {
        out.busy = true;
        out.failure = tx.sqlstate;
        return out;
    }

    const SelectionRow& s = selections[int(r.selection)];
    out.title = "Trial Balance For The Period " + r.from_text + " - " + r.to_text + s.ending;
    state.rpt_title = report::formula_text(out.title);
    out.run.folder = "annual_rpts";
    out.run.base_name = "trialbal";
    set_output(out.run, r.display, 114);
    out.run.paper = set_paper_form_10x12;
    out.run.formulas = {{"hd", report::formula_text(QString())}, {"hd1", state.rpt_title}};
    out.run.selection = s.selection;
    return out;
}

}  // namespace tarvo::account_reports
