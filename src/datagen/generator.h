// A realistic pharmacy year for an empty data file: the shop's own masters
// (racks, categories, product groups, doctors, ready names, and its expense,
// income, bank and petty-cash accounts), manufacturers, products, suppliers,
// regular customers, a year of saved purchases with their day-book rows and
// open supplier bills, saved cash, counter and credit bills sold from them
// (the credit bills posted, the older half of them settled by receipts),
// customer returns on cash bills and on credit notes, and each day's
// vouchers of the cash bills and returns. Everything is written by set-based
// statements from bound parameters (only which batch serves each sale line
// is worked out here, in the order of the days), so a full year loads in a
// minute or two, and
// every pseudo-random choice is a hash of (seed, purpose, row number): the
// same seed gives the same data whatever plan the server picks.
#pragma once

#include "core/db.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo::gen {

struct Sizes {
    int products = 20000;
    int manufacturers = 400;
    int suppliers = 150;
    int customers = 300;
    int bills = 6000;         // purchase bills over the financial year
    int lines_per_bill = 10;  // on average; a bill has 1 to 2n-1 lines
    // Credit bills of 1 to 5 lines over the year; the older half settled by receipts.
    int credit_bills_per_customer = 165;
    int sale_bills = 280000;  // saved cash and counter bills of 1 to 5 lines
    // Customer returns per thousand bills: two thirds on cash bills, a third
    // on credit notes.
    int returns_per_thousand_bills = 15;
    long long seed = 1;       // 0 or more
    // The sales through the data file's triggers, row by row, rather than
    // with the triggers off and what they keep written set-based (the same
    // data, in a fraction of the time).
    bool through_triggers = false;
    // The purchases and sales are spread up to this day (invalid: the
    // year's last), so that a data file of the running year holds none after
    // today.
    QDate purchases_until;

    // Every count multiplied by `factor` (at least 1 of each, 0 stays 0), for
    // quick runs of the benchmarks and the demo data file.
    Sizes scaled(double factor) const;
    // Empty when the sizes can be generated, else what is wrong.
    QString problem() const;
};

struct Step {
    QString name;
    long long rows = 0;
    double seconds = 0;
};

struct Summary {
    QDate dt1, dt2;          // the data file's financial year
    QDate last_purchase_day;  // the day the purchases were spread up to
    long long products = 0, manufacturers = 0, suppliers = 0, customers = 0;
    long long bills = 0, lines = 0, daybook_rows = 0;
    long first_vno = 0, last_vno = 0;        // the purchases' voucher numbers
    long long credit_bills = 0, receipts = 0;
    // The sale bills' voucher numbers (and those their returns claimed), in
    // the order of their days.
    long first_sale_vno = 0, last_sale_vno = 0;
    long first_receipt_vno = 0, last_receipt_vno = 0;  // the receipts'
    long first_inv_code = 0, last_inv_code = 0;
    long first_supplier = 0, first_customer = 0;  // ledger account codes
    long long sale_bills = 0;   // cash and counter bills saved
    long long sale_lines = 0;   // of every sale bill, credit bills too
    long long bill_returns = 0, credit_notes = 0;  // returns on cash bills, credit notes
    // Each day's cash-sales and customer-return vouchers, numbered after
    // everything else, as "Create Vouchers" run over the year numbers them.
    long long day_vouchers = 0;
    long first_bills_code = 0, last_bills_code = 0;
    std::vector<Step> steps;
    double seconds = 0;
};

// Fills the data file `db` is connected to (as its owner or a superuser).
// The file must hold no products, stock rows or regular customers yet.
// Everything is written in one transaction: on failure nothing stays.
// Afterwards the written tables are analysed so that the planner knows
// their sizes. Throws DbError, or std::invalid_argument for bad sizes or a
// data file that is not empty.
Summary generate_year(Db& db, const Sizes& sizes);

// A digest of the generated tables' contents (md5 over every row in key
// order), to compare two data files made with the same seed.
QString content_digest(Db& db);

}  // namespace tarvo::gen
