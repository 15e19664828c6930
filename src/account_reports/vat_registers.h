// The VAT registers ("VAT Reports", `sal_reg`): the purchase, purchase
// return, sales and sales return vouchers of a period, one line per voucher
// with its amounts split by VAT class, filled into the work table `sal_reg`
// by one statement per register and printed through the register templates
// of `acc_rpts`; and the VAT summary (covering sheet), whose figures are
// sums over the day book handed to `acc_rpts/vat_summary` as formulas.
//
// The four registers are rows of one member table and the summary's figures
// rows of another, so a register or a figure differs from its neighbours by
// data, never by code.
#pragma once

#include "books.h"

namespace tarvo::account_reports {

// `Combo1`: ALL, then the four registers in their order (their `main_grp`).
enum class VatRegister { all, purchases, purchase_returns, sales, sales_returns };

// "Report &Format": Opt1 … opt5.
enum class VatFormat { billwise, monthwise, partywise, party_summary, covering_sheet };

struct VatPeriod {
    QDate from, to;  // both days included
};

// How many of the day book's rows outside the period make the registers
// find their vouchers by the period's dates: with fewer, every row of a
// register's type is read and the vouchers without a row of the period are
// dropped as they are grouped (the same lines, up to that many more rows
// read, and no second reading of the day book to find the vouchers).
inline constexpr long registers_by_date_from = 10000;

// Makes `sal_reg` anew and fills the chosen register (all four for ALL),
// inside the caller's transaction; `unaccounted` picks the vouchers with
// `unact` 1 instead of 0. Throws DbError.
void fill_vat_registers(Db& db, VatRegister which, const VatPeriod& p, bool unaccounted,
                        long by_date_from = registers_by_date_from);

// The summary's figures by formula name, as their sums' text ("250.00"),
// in the member's order; a figure the member does not pass is absent.
// `all_vouchers`: the member run when "Unaccounted Invoices" is ticked,
// which counts accounted and unaccounted vouchers alike.
std::vector<std::pair<QString, QString>> vat_summary_figures(Db& db, const VatPeriod& p, bool all_vouchers);

// The summary's first and last cash and credit bill numbers of the period
// ("ca_start_no", "ca_end_no", "cr_start_no", "cr_end_no"; "0" where none),
// of the member's bills. `walk`: how many lines at each end of the numbers
// are read before the period's lines are read whole.
std::vector<std::pair<QString, QString>> vat_bill_ranges(Db& db, const VatPeriod& p, bool all_vouchers,
                                                         int walk = 100);

struct VatRequest {
    QString from_text, to_text;  // as typed, "dd/MM/yy"
    int register_index = -1;     // Combo1's index, -1 when nothing is chosen
    VatFormat format = VatFormat::billwise;
    Display display = Display::draft_preview;
    bool vat_format = false;   // Check1 "Print Report In VAT Format"
    bool unaccounted = false;  // Check2 "Unaccounted Invoices"
};

struct VatPlan {
    QString focus;      // a box to go back to, with no message ("tex1", "tex2", "Combo1")
    bool busy = false;  // `sal_reg` could not be made or filled: nothing printed
    QString failure;    // the SQLSTATE of that failure
    ReportRun run;
};

// SHOW after the question about unaccounted purchases: checks the dates and
// the register, sets the report period, fills `sal_reg` in one transaction
// (a register run) or gathers the figures (the covering sheet), readies the
// printer and its paper and plans the print. A4 goes on the printer that
// prints the "Screen / Inkjet / Laser Print" job (the options' inkjet
// printer, else the default one).
VatPlan plan_vat_report(SharedState& state, const VatRequest& r);

// Runs a plan: a register with the preview's group tree on, the covering
// sheet with it off, which the reports after it find so.
ReportResult print_vat_report(SharedState& state, const VatRequest& r, const VatPlan& plan);

// The template of a register run, e.g. "VAT_reg_par_det" (the "_S" of the
// screen layout comes with the run).
QString vat_register_template(VatFormat format, bool vat_format);

// The caption formulas of the tax regime, the rates from the VAT table
// (under regime 0 the goods and VAT heads at the classes' delivered rates).
std::vector<std::pair<QString, QString>> vat_caption_formulas(int vat_scheme);

}  // namespace tarvo::account_reports
