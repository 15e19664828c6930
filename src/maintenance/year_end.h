// The year-end roll-over: the next financial year's data file made from the
// closing one, whole or not at all. It holds the program's own schema, the
// closing year's masters, settings, users and permissions, its stock still
// on the shelves as opening stock and the last three months of sales; its
// day book, bills and outstandings start empty. The closing data file is
// read in one read-only snapshot and never written.
#pragma once

#include "core/datafile.h"
#include "core/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo {

struct NextYear {
    QString name;  // the closing name without its digits, then the new years' two digits each
    QDate dt1;
    QDate dt2;
};

// shop0910 of 1 April 2009 to 31 March 2010 gives shop1011, 1 April 2010 to
// 31 March 2011.
NextYear next_year_of(const QString& closing, const QDate& dt1, const QDate& dt2);

// Is there a database of this name on the server `db` is connected to?
bool data_file_exists(Db& db, const QString& name);

struct RollOver {
    NextYear next;
    // "CHANGE TO NEW KARNATAKA TAX RULES 5, 14 AND 0": the carried stock of
    // 12.5 and 13.5 % goes to 14 % and the data file to tax regime 222.
    bool new_tax_rules = false;
};

// A status line for the screen, and the grid column a finished stage fills
// (-1: none).
using RollOverStatus = std::function<void(const QString& status, int grid_column)>;

struct RollOverResult {
    bool created = false;
    // What the check of the new data file found unequal (nothing was made).
    QStringList differences;
    QString error;  // the server's words on any other failure (for the log window)
    QString error_state;  // its SQLSTATE
    // The status line the roll-over had shown last as it failed.
    QString failed_at;
    // Made (the server answered its COMMIT), but a last step (the record
    // of its code, its users' roles) was not done: the next start on the
    // server's computer finishes it. Why, which step, and whether the
    // server could not be reached.
    QString unfinished;
    QString unfinished_step;
    bool server_lost = false;
    // The answer to the COMMIT that makes it was lost: made or not, the
    // next start on the server's computer keeps or drops it as it is.
    bool outcome_unknown = false;
};

// Makes `roll.next.name` as the program makes every data file (through
// `server`: the server's superuser makes the database and roles, the new
// data file's owner's log-on writes it) from the closing data file, read
// through a read-only connection opened with `closing` (the logged-on
// user's). One transaction on the new data file: the rows are copied and
// set, the new file checked against the closing one (compare_years: stock,
// masters, sales), and only then committed; on any failure or difference
// the new database is dropped. The new file's users keep their passwords
// (the verifiers of their roles of the closing data file).
RollOverResult roll_over(const DataFileServer& server, const ConnParams& closing, const RollOver& roll,
                         const RollOverStatus& status = {});

// What the user reads of a roll-over that made nothing, under "NEW FILE NOT
// CREATED.": the differences found, or the step it was at and what to do,
// in the program's words (never the server's, which may be empty or quote
// a statement).
QString roll_over_failure_words(const RollOverResult& r);
// What the user reads of a roll-over that made the file but not its last
// steps: the step, why, and that the next start finishes it, once.
QString roll_over_unfinished_words(const RollOverResult& r);

// Tax regime 222 ("5, 14 AND 0") and the names of its 14 % accounts: the
// roll-over with its box ticked, and the bulk rate change's Karnataka rules.
void take_new_tax_rules(Db& db);

// What compare_years looks at.
enum YearParts {
    year_stock = 1,     // batch by batch: code, units (less what the new year sold), costs; cur_stk
    year_masters = 2,   // the tables copied whole, row for row
    year_sales = 4,     // avg_sale of the closing year's last three months
    year_balances = 8,  // opening balances = closing balances; the year's result on account 100
    year_bills = 16,    // each open bill carried once, with its amounts
    year_all = 31,
};

// The differences between a closing year and the next year's data file, one
// line each; empty when the new year carries the old one as it should.
QStringList compare_years(Db& previous, Db& next, int parts = year_all);

}  // namespace tarvo
