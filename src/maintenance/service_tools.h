// The service window's tools on the data file logged on to: free SQL, and
// the repairs of masters, ledger accounts, credit bills and the day book.
// Each runs set-based in one transaction (run_tool), its values bound, and
// returns what it changed; a failure throws DbError and changes nothing.
#pragma once

#include "kept_figures.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo {

// "execute": the super user's own statement, in a transaction, with the
// server's words on failure.
struct Executed {
    bool ok = false;
    int rows = 0;       // rows the statement affected (or returned)
    QString error;      // the server's words
};
Executed execute_statement(Db& db, const QString& statement);

// "Replace From Medicines": every "*" taken out of the products' names.
Changes strip_stars_from_names(Db& db);

// "Discont Med": a product without any stock row is discontinued; one with
// stock rows keeps its mark.
Changes discontinue_unstocked(Db& db);

// The catalog diagnosis: who the server says is connected, how many tables
// the data file has, and the connection's parameters (never its password).
struct Diagnosis {
    QString server_user;
    int tables = 0;
    QStringList parameters;  // "NAME = value"
};
Diagnosis catalog_diagnosis(Db& db);

// The data file's tables, by name (`Combo1`).
QStringList data_file_tables(Db& db);

// "Replace": in `table`'s text column `field` (named exactly as the table
// names it), every `find` replaced by `put`. A table or field the data file
// does not have changes nothing.
Changes replace_in_field(Db& db, const QString& table, const QString& field, const QString& find,
                         const QString& put);

// The day-book key repair: of the rows sharing a code the first keeps it,
// the others get the codes after the highest.
struct Renumbered {
    int rows = 0;
    Changes changes;
};
Renumbered repair_daybook_keys(Db& db);

// "Fill Reg Cust From Led Acts": the regular customers made anew from the
// customer accounts (group 24).
Changes fill_reg_cust_from_accounts(Db& db);

// The opening-stock packing repair: an opening-stock row whose packing is
// not its product's takes the product's, and rate = mrp ÷ packing (a packing
// of 0 leaves the rate).
Renumbered repair_opening_packing(Db& db);

// The stock-code renumbering: every stock row, in code order, from `first`
// on; the bill lines follow their batches, no stock moves, and
// `sequences.inv_code` is raised to the highest code.
struct StockRenumbered {
    int rows = 0;
    long long inv_code = 0;
    Changes changes;
};
StockRenumbered renumber_stock_codes(Db& db, long long first);

// The city clean-up: of the cities sharing a code the first stays, and
// `city_code_seq` goes on after the highest code.
struct CitiesCleaned {
    long long next_code = 1;
    Changes changes;
};
CitiesCleaned clean_up_cities(Db& db);

// "Rectify credit bills for cuscode": credit bills below 580 without a
// customer take the account named as the bill's customer (in capitals), on
// the bill and on its sales voucher. Bills whose customer has no account
// are listed.
struct CustomersRectified {
    QList<long long> not_found;  // credit bill numbers
    Changes changes;
};
CustomersRectified rectify_credit_bill_customers(Db& db);
inline constexpr int rectified_credit_bills_below = 580;

// The day-book account check: a credited account (`payact`) the ledger
// lacks is made, named by its code, under group 23; a debited one
// (`recact`) is only reported.
struct AccountsChecked {
    QList<long long> made;        // payact codes
    QList<long long> recact_missing;
    Changes changes;
};
AccountsChecked check_daybook_accounts(Db& db);

// The VAT conversion: each product's stock rows take its packing, its
// highest purchase tax of 4, 5, 12.5 or 13.5 % (with the MRP without tax
// from the MRP with it), and rate = mrp ÷ packing. Units on the shelf stay.
Changes convert_vat(Db& db);

}  // namespace tarvo
