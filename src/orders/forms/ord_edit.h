// "Items Added While Billing": the order requests raised on the bill
// screens, given quantities in place, numbered as one request order,
// reopened, deleted and printed. A modal window. Thin over
// orders/order_requests.h.
#pragma once

#include "orders/order_requests.h"
#include "report/forms/report_screen_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::orders {

class ord_edit : public ReportScreenForm {
    Q_OBJECT
public:
    explicit ord_edit(SharedState& state, QWidget* parent = nullptr);

    QTableWidget* g1;
    QLineEdit* Text1;
    QPushButton* Command3;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command4;
    QComboBox* Combo1;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QLineEdit* Text3;

    int req_order_no = 0;
    int order_opened = 0;  // -1 after "&OPEN"

public slots:
    void Command3_Click();
    void Command1_Click();
    void Command2_Click();
    void Command4_Click();
    void g1_RowColChange();

protected:
    bool form_key(QWidget* control, int key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_requests(const std::vector<RequestRow>& rows);
    std::vector<RequestRow> grid_rows() const;
    bool editable(int col) const { return col == req_qty || col == req_fqty || col == req_disc; }
    // Text3's keys: the arrows move it, putting the typed text into the cell it leaves.
    bool Text3_KeyDown(int key);
    void put_editor_text();
    void Text3_LostFocus();
};

}  // namespace tarvo::orders
