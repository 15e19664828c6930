// The books of account on the generated year, each from its work table to
// the laid-out document: the trial balance of the year, the cash book of the
// year, ledger printing and the ledger zoom of the busiest account, every
// payable and receivable bill party by party, the trading and profit and
// loss account and the balance sheet of the year, the VAT registers of the
// year (all four, bill by bill) and the VAT summary of each member, and a
// ledger print of a hundred suppliers, one to a page, written to a PDF file.
#include "account_reports/final_accounts.h"
#include "account_reports/ledger_table.h"
#include "account_reports/ledger_zoom.h"
#include "account_reports/outstanding_lists.h"
#include "account_reports/trial_balance.h"
#include "account_reports/vat_registers.h"
#include "bench_suites.h"
#include "core/dates.h"
#include "measure.h"

#include <QTemporaryDir>
#include <stdexcept>

namespace tarvo::bench {

namespace {

using namespace tarvo::account_reports;

SharedState& workstation()
{
    Workstation& w = kept_until_tear_down<Workstation>();
    w.state.fin_yr_start = env().summary.dt1;
    w.state.fin_yr_end = env().summary.dt2;
    w.state.app_path = TARVO_SOURCE_DIR;
    return w.state;
}

// The document is laid out; no window is shown.
ReportResult lay_out(SharedState& state, ReportRun run)
{
    run.output = ReportOutput::preview;
    PreviewOpener kept = set_preview_opener([](SharedState&, const PreviewRequest&) { return true; });
    ReportResult r = run_report(state, run);
    set_preview_opener(std::move(kept));
    if (!r.ok)
        throw std::runtime_error("the report failed: " + r.error.toStdString());
    return r;
}

long busiest_account(Db& db)
{
    static long code = 0;
    if (!code)
        code = long(db.scalar("select act from (select recact as act from daybok union all "
                              "select payact from daybok) x group by act order by count(*) desc limit 1")
                        .toLongLong());
    return code;
}

QString year_from()
{
    return fmt_short_date(env().summary.dt1);
}

QString year_to()
{
    return fmt_short_date(env().summary.dt2);
}

BookFill checked(BookFill f)
{
    if (f.refusal || f.busy)
        throw std::runtime_error("the book was not filled");
    return f;
}

}  // namespace

void register_account_reports()
{
    add_measured({"books/trial_balance_year", Floor::select, 30, [](Db&, long) {
                      SharedState& s = workstation();
                      TrialBalanceRequest r;
                      r.from_text = year_from();
                      r.to_text = year_to();
                      const TrialFill f = fill_trial_balance(s, r);
                      if (f.refusal || f.busy)
                          throw std::runtime_error("no trial balance");
                      lay_out(s, f.run);
                  }});
    add_measured({"books/cash_book_year", Floor::select, 30, [](Db&, long) {
                      SharedState& s = workstation();
                      CashBookRequest r;
                      r.account = AccountEntry{"CASH", 1};
                      r.from_text = year_from();
                      r.to_text = year_to();
                      lay_out(s, checked(fill_cash_book(s, r)).run);
                  }});
    add_measured({"books/ledger_print_busy", Floor::select, 30, [](Db& db, long) {
                      SharedState& s = workstation();
                      LedgerPrintRequest r;
                      r.choice = LedgerChoice::single_account;
                      r.account = AccountEntry{"BUSY", busiest_account(db)};
                      r.from_text = year_from();
                      r.to_text = year_to();
                      lay_out(s, checked(fill_ledger_print(s, r)).run);
                  }});
    add_measured({"books/ledger_zoom_busy", Floor::select, 30, [](Db& db, long) {
                      SharedState& s = workstation();
                      const vouchers::LedgerView v =
                          show_zoom(s, zoom_request(busiest_account(db), LedgerOption::all, env().summary.dt1,
                                                    env().summary.dt2, "ALL"));
                      if (!v.ok || v.vouchers == 0)
                          throw std::runtime_error("an empty ledger");
                  }});

    add_measured({"books/payables_all", Floor::select, 30, [](Db&, long) {
                      SharedState& s = workstation();
                      PayablesRequest r;
                      r.due_text = year_to();
                      r.party_wise = true;
                      lay_out(s, plan_payables(s, r).run);
                  }});
    add_measured({"books/receivables_all", Floor::select, 30, [](Db&, long) {
                      SharedState& s = workstation();
                      ReceivablesRequest r;
                      r.by_bill_date = false;
                      r.summary = false;
                      lay_out(s, plan_receivables(s, r).run);
                  }});

    for (const bool balance_sheet : {false, true})
        add_measured({balance_sheet ? "final/balance_sheet_year" : "final/trading_pl_year", Floor::select, 30,
                      [balance_sheet](Db&, long) {
                          SharedState& s = workstation();
                          const QDate as_on = env().summary.dt2;
                          const Statement st =
                              balance_sheet ? fill_balance_sheet(s.conn, as_on) : fill_trading(s.conn, as_on);
                          PreviewOpener kept =
                              set_preview_opener([](SharedState&, const PreviewRequest&) { return true; });
                          const StatementPrint p = print_statement(s, st, balance_sheet, year_to());
                          set_preview_opener(std::move(kept));
                          if (p.busy || !p.result.ok)
                              throw std::runtime_error("the statement was not printed");
                      }});

    add_measured({"vat/register_all_year", Floor::select, 30, [](Db&, long) {
                      SharedState& s = workstation();
                      VatRequest r;
                      r.from_text = year_from();
                      r.to_text = year_to();
                      r.register_index = 0;
                      const VatPlan p = plan_vat_report(s, r);
                      if (p.busy || !p.focus.isEmpty())
                          throw std::runtime_error("no VAT register");
                      lay_out(s, p.run);
                  }});
    for (const bool all_vouchers : {false, true})
        add_measured({all_vouchers ? "vat/summary_year_all" : "vat/summary_year", Floor::select, 30,
                      [all_vouchers](Db&, long) {
                          SharedState& s = workstation();
                          VatRequest r;
                          r.from_text = year_from();
                          r.to_text = year_to();
                          r.format = VatFormat::covering_sheet;
                          r.unaccounted = all_vouchers;
                          const VatPlan p = plan_vat_report(s, r);
                          if (p.busy)
                              throw std::runtime_error("no VAT summary");
                          lay_out(s, p.run);
                      }});

    static BookFill every_account;
    static QTemporaryDir pdf_dir;
    add_measured({"report/pdf_100_pages", Floor::select, 10,
                  [](Db&, long) {
                      SharedState& s = workstation();
                      ReportRun run = every_account.run;
                      run.output = ReportOutput::pdf;
                      run.pdf_path = pdf_dir.filePath("ledgers.pdf");
                      const ReportResult r = run_report(s, run);
                      if (!r.ok)
                          throw std::runtime_error("the ledgers were not written: " + r.error.toStdString());
                  },
                  [](Db&, long) {
                      SharedState& s = workstation();
                      LedgerPrintRequest r;
                      r.choice = LedgerChoice::all_accounts;
                      r.one_per_page = true;
                      // A hundred suppliers, a page each: their purchases and payments.
                      for (const AccountEntry& a : accounts_of_group(s.conn, 23)) {
                          if (r.listed.size() == 100)
                              break;
                          r.listed.push_back(a);
                      }
                      r.from_text = year_from();
                      r.to_text = year_to();
                      every_account = checked(fill_ledger_print(s, r));
                  }});
}

}  // namespace tarvo::bench
