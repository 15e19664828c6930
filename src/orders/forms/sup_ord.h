// "Order Management": a purchase order for one supplier, proposed from the
// products of its manufacturers that are short or sell fast, its quantities
// computed and edited, saved, reopened, tracked line by line and printed.
// Thin over orders/order_data.h and orders/order_sheet.h.
#pragma once

#include "core/user_switches.h"
#include "order_grid_model.h"
#include "orders/order_data.h"
#include "report/forms/report_screen_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tarvo::orders {

class sup_ord : public ReportScreenForm {
    Q_OBJECT
public:
    explicit sup_ord(SharedState& state, RightReader rights = {}, QWidget* parent = nullptr);

    QComboBox* combo_sup;
    QComboBox* Combo1;
    QLineEdit* tex1;
    QListWidget* List1;
    QPushButton* Command1;
    QCheckBox* Check3;
    QCheckBox* Check4;
    QPushButton* Command10;
    QPushButton* Command11;
    QGroupBox* Frame2;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QLineEdit* tex2;
    QLineEdit* tex3;
    QPushButton* Command8;
    QCheckBox* Check5;
    QGroupBox* Frame1;
    QCheckBox* Check6;
    QLineEdit* Text1;
    QPushButton* Command12;
    QPushButton* Command9;
    QWidget* Picture2;
    QPushButton* Command4;
    QPushButton* Command7;
    QGroupBox* Frame3;
    QCheckBox* Check8;
    QCheckBox* Check7;
    QPushButton* Command2;
    QPushButton* Command3;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QPushButton* Command5;
    QPushButton* Command6;
    QTableView* fg1;
    OrderGridModel* model;

    long long current_order_no = 0;

    void Form_Activate() override;

public slots:
    void Command1_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Check3_MouseUp(bool was_ticked);
    void Check5_MouseUp(bool was_ticked);
    void Check7_Click();
    void Command5_Click();
    void Command2_Click();
    void Command4_Click();
    void Combo1_KeyPress();
    void Command6_Click();
    void Command7_Click();
    void Command3_Click();
    void fg1_Click(const QModelIndex& index);
    void fg1_KeyDown_F11();

protected:
    bool form_key(QWidget* control, int key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fg1_CellChange(int row, int col);
    std::optional<long long> supplier();
    bool supplier_chosen();
    // The period of "&L M S", "C M S" or "Dt Range"; none (told) for a bad range.
    std::optional<SalesPeriod> period();
    void show_rows(OrderSheet rows, bool append = false);
    void apply_hidden();
    void focus_first_ord();
    void commit_edit();
    void say(const QString& text, int style = 0, const QString& title = order_text::title);
    bool has_data_rows() const;

    RightReader rights_;
};

}  // namespace tarvo::orders
