// Carrying the closing year's results into the new year's data file, while
// the user is logged on to the new one: every ledger account's closing
// balance as its opening balance, and the open bills as open bills. The
// previous year's data file is found by its dates and read, in one
// read-only snapshot, as the same user's role of that data file.
#pragma once

#include "core/db.h"
#include "core/money.h"
#include "startup/data_file_login.h"
#include "startup/server_place.h"
#include "table_copy.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>

namespace tarvo {

// The data files the start form listed (`datafile_list`, up to its first
// empty entry), else those of the catalog `catalog` is connected to.
QStringList candidate_data_files(const QStringList& datafile_list, Db& catalog);

// The data file the roll-over made `db` from (`super.made_from`); empty
// for one made otherwise or older than the record.
QString made_from(Db& db);

struct PreviousYear {
    QString name;        // the previous year's data file; empty when none is found or several are
    QStringList ending;  // every candidate whose year ends the day before
};
// The previous year among `candidates` (not `current`): of the data files
// the data-file list shows (data files of the program) whose year ends the
// day before `fin_yr_start`, the one named `source` (the data file this
// year was made from); failing that, the only one. Two or more others (a
// copy restored beside the year) give no name: which is meant is for the
// user to settle.
PreviousYear previous_year_file(const ServerAccess& access, const QStringList& candidates,
                                const QDate& fin_yr_start, const QString& current, const QString& source);

using PreviousLogin = DataFileLogin;
// The same for reading only.
PreviousLogin open_previous_year(const ServerAccess& access, const QString& datafile, const QString& user_name,
                                 const QString& password, Db& out);

// Every account's closing balance: its opening balance plus what the day
// book debits it less what it credits it, each sum to two decimals; debit
// positive, credit negative.
std::map<int, Money> closing_balances(Db& previous);

// What the year's stock added to its result, as the final accounts count
// it: the closing stock as on `year_end` less the opening stock.
Money stock_gain_of_year(Db& previous, const QDate& year_end);

// The account that takes the year's result (the income and expense
// accounts' balances, which the carry clears, and the stock's gain).
inline constexpr int profit_and_loss_account = 100;

struct BalancesCarried {
    QStringList not_found;  // names of this data file's accounts the previous one lacks
    Money result;           // what went to account 100: the cleared balances less the stock's gain (debit positive)
};
// "GET PREVIOUS CLOSING BALANCES": in one transaction on `current`, every
// account opened before `fin_yr_start` gets its closing balance, the
// accounts placed directly under an income or expense group 0, and what
// that clearing took away, less what the year's stock gained, goes onto
// account 100: the year's net result as the final accounts show it. The
// openings then sum as the closing balances did less that gain, which
// the new year's opening stock makes up. Run again, it gives the same
// balances.
// Throws DbError; nothing is changed then.
BalancesCarried carry_closing_balances(Db& previous, Db& current, const QDate& fin_yr_start);

// Has this data file open bills carried from a previous year already?
bool pending_bills_carried(Db& current, const QDate& fin_yr_start);

struct BillsCarried {
    enum class Outcome { carried, done_before, none_open };
    Outcome outcome = Outcome::none_open;
    int rows = 0;
};
// "GET PREVIOUS PENDING BILLS": the previous year's open bills (not credit
// notes, an amount still open, no settlement row) as open bills of this
// data file, each with a voucher number of its own, its old voucher number
// in `old_vno`, its open amount and its full amounts. One transaction, with
// the table locked against a second carry from another workstation; a data
// file that holds carried bills already refuses. Throws DbError.
BillsCarried carry_pending_bills(Db& previous, Db& current, const QDate& fin_yr_start);

}  // namespace tarvo
