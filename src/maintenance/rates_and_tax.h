// "Change Rates and Tax": bulk changes of the stock's sale rates, tax rates
// and the data file's tax regime. Every change is one bound statement in one
// transaction; the screen first says how many stock rows it will change.
#pragma once

#include "core/db.h"
#include "core/money.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tarvo {

// The manufacturers by name, with their codes (`Combo2` after "ALL").
std::vector<std::pair<long long, QString>> manufacturers_by_name(Db& db);

// `inventory.ori_tax`, each stock row's tax rate as it was when the screen
// first opened: kept once per data file (`super.ori_tax_kept`), in one
// transaction that waits for the rows at most a short while. Rows written
// later keep it null. False when it could not be kept now (rows in use
// elsewhere); the screen opens all the same.
bool keep_original_tax_rates(Db& db);

// The rate change's choice of rows: a manufacturer (none: "ALL"), and with
// "ALL" a VAT class ("ALL", "4.00", "5.00", "12.5", "13.5"; empty: none
// chosen, which reads as 0).
struct RateChange {
    std::optional<long long> man_code;
    QString vat_class;
    Money percent;  // of the MRP, taken off the sale rate
};
int rows_for_rate_change(Db& db, const RateChange& change);
// `s_rate1` less `mrp` × percent / 100, to two decimals, on the rows with a
// sale rate. Returns the rows changed; throws DbError (nothing changed).
int change_rates(Db& db, const RateChange& change);

// The tax change: every stock row of `present` % gets `next` % and
// `mrp` = `mrp_in` / (1 + next / 100) (0 % too: the MRP with tax).
int rows_of_tax_rate(Db& db, Money present);
int change_tax_rate(Db& db, Money present, Money next);

// "Restore Original Values": the saved tax rates back, on the rows that have
// one; prices stay as they are.
int rows_to_restore(Db& db);
int restore_original_tax_rates(Db& db);

enum class TaxRules { changed, bad_tin, other_state, not_possible };
// "Set software to new Karantaka Rules": the firm's TIN of 11 characters
// beginning "29"; the data file then works under regime 222.
TaxRules set_karnataka_rules(Db& db);
// "Set software to new Maharashtra Rules": no regime of the program is
// Maharashtra's, so after the TIN checks nothing is written.
TaxRules set_maharashtra_rules(Db& db);

}  // namespace tarvo
