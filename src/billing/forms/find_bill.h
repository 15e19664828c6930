// "Find Bill": saved cash, counter and credit bills by regular customer or a
// typed part of the patient's name, narrowed by a product. From a listed
// bill the user opens it for modification in its own bill form or copies
// its products and party into the bill form that opened the finder.
#pragma once

#include "billing/bill_finder.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

class SaleBillForm;

class find_bill : public QDialog {
    Q_OBJECT
public:
    explicit find_bill(SharedState& state, QWidget* parent = nullptr);

    // The supervisor's password, asked through the bill form that opened
    // the finder (true when it was given); the desk's bill form by name.
    std::function<bool()> ask_supervisor;
    std::function<SaleBillForm*(const QString& form_name)> bill_form;
    // The bill form that opened the finder: "Copy to Bill" fills it.
    QPointer<SaleBillForm> copy_target;

    // Set by the bill form that opens the finder: of the three modify
    // commands only its own stays, and that one only while its Modify is
    // enabled.
    void offer_modify_for(FinderList own, bool modify_enabled);

    FinderList chosen_list() const { return chosen_list_; }
    QTableWidget* list(FinderList l) const;

    QComboBox* combo_cust;
    QLabel* Label1;  // the hint
    QLabel* Label5;  // "Addr1"
    QLineEdit* Text1;
    QPushButton* Command1;  // "List &Products"
    QComboBox* Combo_prod;
    QPushButton* Command2;  // "&Find"
    QTableWidget* g1;       // cash bills
    QTableWidget* g3;       // counter bills
    QTableWidget* g4;       // credit bills
    QTableWidget* g2;       // the lines of the bill clicked
    QMenuBar* menu_bar;
    QMenu* mnu_copy;  // "Copy Bill"
    QAction* mnu_copy_cash;
    QAction* mnu_mod_cash;
    QAction* mnu_mod_credit;
    QAction* mnu_mod_counter;

public slots:
    void Form_Load();
    void combo_cust_Change();
    void combo_cust_Click();
    void Command1_Click();
    void Command2_Click();
    void list_Click(FinderList l);
    void mnu_mod_Click(FinderList l);
    void mnu_copy_cash_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void list_MouseDown(FinderList l, Qt::MouseButton button, const QPoint& at);
    void empty_list(QTableWidget* t);
    // Enter: the next shown box of the focus order.
    void next_field(QWidget* from);
    long current_bill(FinderList l) const;  // 0: no bill row is current
    void fill_list(QTableWidget* t, const std::vector<FoundBill>& bills, bool more);
    bool more_row_current(FinderList l) const;
    // "more…": the list's next bills in place of its last row.
    void list_more(FinderList l);

    SharedState& state_;
    FinderList chosen_list_ = FinderList::none;
    FinderQuery last_query_;  // the search the lists show, for "more…"
    std::vector<QWidget*> focus_order_;
};

}  // namespace tarvo::billing
