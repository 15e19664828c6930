// "Regular Customers's Products": one regular customer's monthly products
// beside an open bill. A click puts a product with its quantity into the
// bill that opened the list while that bill is the one activated last;
// "C&opy" hands all of them to that bill at once.
#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

class SaleBillForm;

class frm_reg_prods : public QWidget {
    Q_OBJECT
public:
    // The one open list, none when it is not open.
    static frm_reg_prods* open_form();
    // Opens the list (or finds the open one), placed beside the bills, for
    // `bill`: the open list serves the bill that asked for it last.
    static frm_reg_prods* show_list(SharedState& state, QWidget* parent, SaleBillForm* bill);
    // Unloads the open list.
    static void unload();

    QComboBox* Combo1;
    QTableWidget* g1;
    QPushButton* Command1;  // "C&opy"

    // The customer chosen, 0 for none.
    long chosen_customer() const;
    // The bill the list serves; null once that bill is gone.
    SaleBillForm* bill() const { return bill_; }

public slots:
    void Combo1_Click();
    void g1_Click(int row);
    void Command1_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    frm_reg_prods(SharedState& state, QWidget* parent);
    void Form_Load();
    SharedState& state_;
    QPointer<SaleBillForm> bill_;
};

}  // namespace tarvo::billing
