// "Opening Stock" (Ctrl+F7): the stock a company holds when it starts on the
// data file, lines `op` 1, final once added. The stock-in entry screen
// without a document; instead "&Open" brings back a product's opening
// stock for checking and correction, and "&New" clears the grid for the
// next product. It stands at the top left of the desk, never maximised.
#pragma once

#include "stock_in/forms/stock_in_entry.h"

#include <QPushButton>

namespace tarvo::credit_note_opening {

class opening : public stock_in::StockInEntryForm {
    Q_OBJECT
public:
    explicit opening(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr);

    QPushButton* Command1;  // "&Open"
    QPushButton* Command2;  // "&New"

public slots:
    void Command1_Click();
    void Command2_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

}  // namespace tarvo::credit_note_opening
