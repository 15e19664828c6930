// "Credit Note" (F7): goods a customer brings back, lines `op` 2 as the
// user's drafts until SAVE numbers the note. The stock-in entry screen with
// what only this member has: the items taken from a saved bill into the
// line fields, and the customers of earlier returns.
#pragma once

#include "credit_note_opening/returns_data.h"
#include "stock_in/forms/stock_in_entry.h"

#include <QPushButton>
#include <vector>

class QTableWidget;

namespace tarvo::credit_note_opening {

class cr_note : public stock_in::StockInEntryForm {
    Q_OBJECT
public:
    explicit cr_note(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr);

    // The engine's controls under this screen's names.
    QPushButton* const Command1;  // "Prev(&1)"
    QComboBox* const Combo1;      // the saved credit notes
    QPushButton* const Command2;  // "&SAVE"
    QPushButton* const Command3;  // "&PRINT"
    // Its own.
    QPushButton* Command4;  // "Fill"
    QPushButton* Command5;  // "Ref Ca Bill No"
    QPushButton* Command6;  // "Cr"
    QTableWidget* fg1;      // the listed bill's lines

public slots:
    void Command1_Click() { pre_bills_Click(); }
    void Command2_Click() { cmd_save_Click(); }
    void Command3_Click() { cmd_print_Click(); }
    void Command4_Click();
    void Command5_Click() { list_bill(BillKind::cash); }
    void Command6_Click() { list_bill(BillKind::credit); }
    // The picker's row choice (Enter or a double click).
    void fg1_pick(int row);

protected:
    bool hide_own_list() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void list_bill(BillKind kind);
    std::vector<PickerRow> picked_from_;  // the rows fg1 shows
};

}  // namespace tarvo::credit_note_opening
