// The class summary g4 of the stock-in entry screen: the entry's lines
// summed by VAT class, one row a class, as the member's regime names them.
// It shows what the stock_in library works out (class_totals.h) and hands
// its cells to "Copy to accounts".
#pragma once

#include "stock_in/accounts_panel.h"
#include "stock_in/class_totals.h"
#include "stock_in/members.h"

class QTableWidget;
class QWidget;

namespace tarvo::stock_in {

class ClassSummaryView {
public:
    // Builds g4 on `screen` at its design place.
    ClassSummaryView(const StockInMember& m, QWidget* screen);

    QTableWidget* g4;

    // The class captions of the regime in force. Captions and figures show
    // with every column in the grid's width, beside the accounts panel.
    void set_captions(int vat_scheme);
    void show(const SummaryCells& cells);
    // The figures gone, the captions kept (a new entry).
    void clear();
    SummaryTexts texts() const;

private:
    const StockInMember& m_;
};

}  // namespace tarvo::stock_in
