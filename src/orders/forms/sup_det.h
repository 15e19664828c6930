// "Supplier Detail": which manufacturers a supplier carries, listed both
// ways, added with a note, deleted by a double click. Thin over
// orders/supplier_links.h.
#pragma once

#include "orders/supplier_links.h"
#include "report/forms/report_screen_form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::orders {

class sup_det : public ReportScreenForm {
    Q_OBJECT
public:
    explicit sup_det(SharedState& state, QWidget* parent = nullptr);

    QComboBox* combo_sup;
    QComboBox* Combo_man;
    QTableWidget* g1;
    QTableWidget* g2;
    QLineEdit* txt_tag;
    QPushButton* cmd_save;

    void Form_Activate() override;

public slots:
    void combo_sup_Click();
    void Combo_man_Click();
    void cmd_save_Click();
    void g1_DblClick();
    void g2_DblClick();

private:
    void show_links(QTableWidget* grid, const LinkList& list);
};

}  // namespace tarvo::orders
