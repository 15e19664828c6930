// The account panel `g`: the particulars of the account chosen in the
// account box (address, phone, credit limit, closing balance …), shown
// under the box's right edge while the box has the focus.
#pragma once

#include <QStringList>

class QTableWidget;
class QWidget;

namespace tarvo::vouchers {

class AccountPanel {
public:
    explicit AccountPanel(QWidget* host);

    QTableWidget* g;

    // The rows of the account just chosen, placed under the right edge of
    // `account_box`; shown at once only while that box has the focus.
    void show_rows(const QStringList& rows, const QWidget* account_box);
    // No account: no rows, nothing shown.
    void clear();
    // The account box entered (true) or left: the rows show while it has
    // the focus.
    void account_box_focused(bool in);
    void hide();
};

}  // namespace tarvo::vouchers
