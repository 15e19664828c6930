// Rows of saved bills and notes for the report tests, written straight into
// the data file as the bill screens leave them after SAVE.
#pragma once

#include "core/db.h"

#include <QDate>
#include <QString>

namespace tarvo::test {

struct BillLine {
    int op = 2;      // 1 counter, 2 cash, 3 credit, 10 debit note
    int number = 0;  // goes into the number column of the op
    int mcode = 1;
    QString batch = "B1";
    QDate exp = QDate(2010, 6, 1);
    int sqty = 1;
    QString rate = "1.00";
    QString disc = "0";
    QString tax_rate = "5";
    QString cust_name = "-";
    QString cuscode = "0";
    QString doc_name = "-";
    QDate date = QDate(2009, 5, 4);
};

// Firm, manufacturer, products, a customer and a supplier.
void add_masters(Db& db);
// Inserts one line with its VAT-class amounts computed as the bill screens
// compute them; returns the line's row amount.
QString add_bill_line(Db& db, const BillLine& line);
// The cash bill of the tests: bill 17 with a 5 %, a 13.5 % and an exempt
// line, between bills 16 and 18 of other products.
void add_cash_bills(Db& db);

}  // namespace tarvo::test
