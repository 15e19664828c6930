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
#include "core/cursor.h"
#include "core/dates.h"
#include "measure.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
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

// Reads every value of every row of a select and keeps none: the least a
// report's reading of the same rows costs. Returns the rows read.
long read_through(Db& db, const QString& sql, const QVariantList& params = {})
{
    long n = 0;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next()) {
        for (int i = 0; i < rs.columns(); ++i) benchmark::DoNotOptimize(rs.value(i));
        ++n;
    }
    return n;
}

// Reads every value of every row of a select as a report reads its rows:
// in pieces of a cursor, each value the server's text. Returns the rows read.
long read_in_pieces(Db& db, const QString& sql, const QVariantList& params = {})
{
    long n = 0;
    CursorReader reader(db, sql, params);
    for (;;) {
        const CursorReader::Piece piece = reader.next(4096);
        if (piece.rows() == 0)
            break;
        for (int r = 0; r < piece.rows(); ++r)
            for (int c = 0; c < piece.columns(); ++c) benchmark::DoNotOptimize(piece.text(r, c));
        n += piece.rows();
    }
    reader.finish();
    return n;
}

// The floor of a book: the plain select of the day book's rows of the year
// it prints, in its order, read as its report reads them (the report reads
// its work table in pieces; a floor read value by value through a
// `Recordset` measured the data access, not the rows).
void book_floor(Db& db, const QString& accounts, const QVariantList& values)
{
    QVariantList params = values + values;
    params << env().summary.dt1 << env().summary.dt2;
    if (read_in_pieces(db,
                       "select vdate, vno, v_type, recact, payact, amount, narration from daybok "
                       "where (recact " + accounts + " or payact " + accounts + ") "
                       "and vdate between ? and ? order by vdate, vno, code",
                       params) == 0)
        throw std::runtime_error("no day book rows in the year");
}

// The plain aggregate over the same rows: the day book's rows of the
// accounts, each on its own side, grouped by account and voucher (a book's
// line a voucher), in the order the books print them. And the same over
// the effects the data file keeps of each voucher on each account, which
// the books read.
void book_aggregate_floor(Db& db, const QString& accounts, const QVariantList& values)
{
    const QVariantList year{env().summary.dt1, env().summary.dt2};
    if (read_in_pieces(db,
                       "select x.act, x.vno, min(x.vdate) as vd, max(x.v_type), sum(x.amount), count(*) "
                       "from (select recact as act, vno, vdate, v_type, amount from daybok "
                       "where recact " + accounts + " and vdate between ? and ? "
                       "union all select payact, vno, vdate, v_type, -amount from daybok "
                       "where payact " + accounts + " and vdate between ? and ?) x "
                       "group by x.act, x.vno order by x.act, vd, x.vno",
                       values + year + values + year) == 0)
        throw std::runtime_error("no day book rows in the year");
}

void book_kept_floor(Db& db, const QString& accounts, const QVariantList& values)
{
    if (read_in_pieces(db,
                       "select e.act, e.vno, min(e.vdate) as vd, max(e.v_type), sum(e.cents), sum(e.lines) "
                       "from voucher_effects e where e.act " + accounts + " and e.vdate between ? and ? "
                       "group by e.act, e.vno order by e.act, vd, e.vno",
                       values + QVariantList{env().summary.dt1, env().summary.dt2}) == 0)
        throw std::runtime_error("no kept effects in the year");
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
    // The year's cash book and ledgers as their screens ask for them.
    const auto cash_book = [] {
        CashBookRequest r;
        r.account = AccountEntry{"CASH", 1};
        r.from_text = year_from();
        r.to_text = year_to();
        return r;
    };
    const auto ledgers = [](Db& db, LedgerChoice choice) {
        LedgerPrintRequest r;
        r.choice = choice;
        if (choice == LedgerChoice::single_account)
            r.account = AccountEntry{"BUSY", busiest_account(db)};
        else
            r.listed = ledger_print_accounts(db);
        r.from_text = year_from();
        r.to_text = year_to();
        return r;
    };
    add_measured({"books/cash_book_year", Floor::select, 30, [cash_book](Db&, long) {
                      SharedState& s = workstation();
                      lay_out(s, checked(fill_cash_book(s, cash_book())).run);
                  }});
    add_measured({"books/ledger_print_busy", Floor::select, 30, [ledgers](Db& db, long) {
                      SharedState& s = workstation();
                      lay_out(s, checked(fill_ledger_print(s, ledgers(db, LedgerChoice::single_account))).run);
                  }});
    add_measured({"books/cash_book_year_floor", Floor::select, 30,
                  [](Db& db, long) { book_floor(db, "= ?", {1}); }});
    add_measured({"books/ledger_print_busy_floor", Floor::select, 30,
                  [](Db& db, long) { book_floor(db, "= ?", {qlonglong(busiest_account(db))}); }});
    add_measured({"books/ledger_print_all_year", Floor::select, 5, [ledgers](Db&, long) {
                      SharedState& s = workstation();
                      lay_out(s, checked(fill_ledger_print(s, ledgers(s.conn, LedgerChoice::all_accounts))).run);
                  }});
    add_measured({"books/ledger_print_all_year_floor", Floor::select, 5,
                  [](Db& db, long) { book_floor(db, "<> ?", {0}); }});
    using BookFloor = void (*)(Db&, const QString&, const QVariantList&);
    for (const auto& [kind, floor] : {std::pair<std::string, BookFloor>{"aggregate", book_aggregate_floor},
                                      std::pair<std::string, BookFloor>{"kept", book_kept_floor}}) {
        add_measured({"books/cash_book_year_" + kind + "_floor", Floor::select, 30,
                      [floor](Db& db, long) { floor(db, "= ?", {1}); }});
        add_measured({"books/ledger_print_busy_" + kind + "_floor", Floor::select, 30,
                      [floor](Db& db, long) { floor(db, "= ?", {qlonglong(busiest_account(db))}); }});
        add_measured({"books/ledger_print_all_year_" + kind + "_floor", Floor::select, 5,
                      [floor](Db& db, long) { floor(db, "<> ?", {0}); }});
    }
    // The work tables' fills alone (the server's part of the books above),
    // each in its own transaction as the screens run them.
    add_measured({"books/cash_book_year_fill", Floor::select, 30, [cash_book](Db&, long) {
                      SharedState& s = workstation();
                      checked(fill_cash_book(s, cash_book()));
                  }});
    add_measured({"books/ledger_print_busy_fill", Floor::select, 30, [ledgers](Db& db, long) {
                      SharedState& s = workstation();
                      checked(fill_ledger_print(s, ledgers(db, LedgerChoice::single_account)));
                  }});
    add_measured({"books/ledger_print_all_year_fill", Floor::select, 5, [ledgers](Db&, long) {
                      SharedState& s = workstation();
                      checked(fill_ledger_print(s, ledgers(s.conn, LedgerChoice::all_accounts)));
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
    // The payable bills party by party, as the list selects them.
    add_measured({"books/payables_all_floor", Floor::select, 30, [](Db& db, long) {
                      if (read_through(db,
                                       "select o.party_act, l.name, o.bill_no, o.bill_dt, o.vno, "
                                       "o.ori_cr_amt - o.cr_amt from outstandings o "
                                       "join ledger_acts l on l.code = o.party_act "
                                       "where o.ori_cr_amt > 0 and o.adj_no = 0 and o.cr_amt > 0 "
                                       "order by l.name, o.bill_dt, o.vno") == 0)
                          throw std::runtime_error("nothing payable");
                  }});
    add_measured({"books/receivables_all_floor", Floor::select, 30, [](Db& db, long) {
                      if (read_through(db,
                                       "select o.party_act, l.name, o.bill_no, o.bill_dt, o.dr_amt - o.cr_amt "
                                       "from outstandings o join ledger_acts l on l.code = o.party_act "
                                       "where o.dr_amt <> o.cr_amt order by l.name, o.bill_dt, o.code") == 0)
                          throw std::runtime_error("nothing outstanding");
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

    // The year's VAT register planned (its work table filled) and, unless
    // only the fill is measured, laid out.
    const auto vat_register = [](bool vat_format, bool laid_out) {
        SharedState& s = workstation();
        VatRequest r;
        r.from_text = year_from();
        r.to_text = year_to();
        r.register_index = 0;
        r.vat_format = vat_format;
        const VatPlan p = plan_vat_report(s, r);
        if (p.busy || !p.focus.isEmpty())
            throw std::runtime_error("no VAT register: " +
                                     (p.busy ? "SQLSTATE " + p.failure : "field " + p.focus).toStdString());
        if (laid_out)
            lay_out(s, p.run);
    };
    add_measured({"vat/register_all_year", Floor::select, 30,
                  [vat_register](Db&, long) { vat_register(false, true); }});
    add_measured({"vat/register_vat_format_year", Floor::select, 10,
                  [vat_register](Db&, long) { vat_register(true, true); }});
    add_measured({"vat/register_all_year_fill", Floor::select, 30,
                  [vat_register](Db&, long) { vat_register(false, false); }});
    // What the register prints: a line per voucher of its four types in the
    // year (the sales and their returns with `ca_sale` 0), the voucher's
    // day-book rows summed by the fixed account they debit or credit, with
    // the party's name, read in pieces as a report reads its rows.
    // On the workstation's connection, which the register reads on.
    add_measured({"vat/register_all_year_floor", Floor::select, 30, [](Db&, long) {
                      if (read_in_pieces(
                              workstation().conn,
                              "select v.v_type, v.vno, v.vd, v.bill_no, l.name, v.s_dr, v.s_cr, v.m4, v.m12 "
                              "from (select d.v_type, d.vno, max(d.vdate) as vd, max(d.bill_no) as bill_no, "
                              "max(greatest(d.pur_act, d.dn_act, d.c_act, d.cn_act)) as party, "
                              "sum(d.amount) filter (where d.recact <= 27) as s_dr, "
                              "sum(d.amount) filter (where d.payact <= 27) as s_cr, "
                              "sum(d.mrp_tot_4) as m4, sum(d.mrp_tot_12) as m12 from daybok d "
                              "where d.unact = 0 and d.v_type in ('PR', 'DN', 'SR', 'CN') "
                              "and (d.v_type in ('PR', 'DN') or d.ca_sale = 0) "
                              "and d.vdate >= ? and d.vdate < ? group by d.v_type, d.vno) v "
                              "left join ledger_acts l on l.code = v.party order by v.v_type, v.vd, v.vno",
                              {env().summary.dt1, env().summary.dt2.addDays(1)}) == 0)
                          throw std::runtime_error("no vouchers in the year");
                  }});
    // The day book's rows of the year summed by voucher type.
    add_measured({"vat/summary_year_floor", Floor::select, 30, [](Db& db, long) {
                      if (read_through(db,
                                       "select v_type, sum(amount), sum(mrp_tot_4), sum(mrp_tot_12) from daybok "
                                       "where vdate between ? and ? group by v_type",
                                       {env().summary.dt1, env().summary.dt2}) == 0)
                          throw std::runtime_error("no day book rows in the year");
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
    // Ledgers filled before the measure written to a PDF file: in a
    // temporary folder, or in TARVO_BENCH_PDF_DIR when it is set, so that
    // the files two programs write can be compared afterwards.
    const auto write_pdf = [](const BookFill& fill, const QString& name) {
        ReportRun run = fill.run;
        run.output = ReportOutput::pdf;
        const QString kept = qEnvironmentVariable("TARVO_BENCH_PDF_DIR");
        run.pdf_path = kept.isEmpty() ? pdf_dir.filePath(name) : QDir(kept).filePath(name);
        const ReportResult r = run_report(workstation(), run);
        if (!r.ok)
            throw std::runtime_error("the ledgers were not written: " + r.error.toStdString());
        return r;
    };
    add_measured({"report/pdf_100_pages", Floor::select, 10,
                  [write_pdf](Db&, long) { write_pdf(every_account, "ledgers.pdf"); },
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
    // Full pages without the year's minute: the busiest account's ledger of
    // the year's first hundred days, some 200 pages of a line per voucher,
    // read from its work table, laid out and written. Its pages are counted
    // once.
    static BookFill busy_days;
    add_measured({"report/pdf_full_pages_200", Floor::select, 10,
                  [write_pdf](Db&, long) {
                      const ReportResult r = write_pdf(busy_days, "busy_days.pdf");
                      static bool told = false;
                      if (!told)
                          std::fprintf(stderr, "report/pdf_full_pages_200: %d pages\n", r.pages);
                      told = true;
                  },
                  [](Db& db, long) {
                      SharedState& s = workstation();
                      LedgerPrintRequest r;
                      r.choice = LedgerChoice::single_account;
                      r.account = AccountEntry{"BUSY", busiest_account(db)};
                      r.from_text = year_from();
                      r.to_text = fmt_short_date(env().summary.dt1.addDays(99));
                      busy_days = checked(fill_ledger_print(s, r));
                  }});
    // The ledgers of every account of the year, written whole: its pages
    // are counted once, so that the time per 1,000 pages can be worked out.
    static BookFill year_ledgers;
    add_measured({"report/pdf_ledgers_all_year", Floor::select, 3,
                  [write_pdf](Db&, long) {
                      const ReportResult r = write_pdf(year_ledgers, "year.pdf");
                      static bool told = false;
                      if (!told)
                          std::fprintf(stderr, "report/pdf_ledgers_all_year: %d pages\n", r.pages);
                      told = true;
                  },
                  [](Db&, long) {
                      SharedState& s = workstation();
                      LedgerPrintRequest r;
                      r.choice = LedgerChoice::all_accounts;
                      r.listed = ledger_print_accounts(s.conn);
                      r.from_text = year_from();
                      r.to_text = year_to();
                      year_ledgers = checked(fill_ledger_print(s, r));
                  }});
}

}  // namespace tarvo::bench
