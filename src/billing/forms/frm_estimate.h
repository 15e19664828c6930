// "Estiamte": prices a list of products for a customer with VAT, without
// writing anything. The cash bill's "&ESTIMATE" opens it modally.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

class frm_estimate : public QDialog {
    Q_OBJECT
public:
    explicit frm_estimate(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo1;  // product: typed part of a name, then the products found
    QComboBox* Combo2;  // the product's batches
    QLineEdit* Text2;   // "Rate"
    QLineEdit* Text3;   // "MRP"
    QLineEdit* Text4;   // "TAX"
    QLineEdit* Text1;   // the quantity
    QTableWidget* g1;   // the estimate lines
    QLabel* Label2;     // the total

public slots:
    void Combo1_Change(const QString& text);
    void Combo1_Enter();
    void Combo2_Click();
    void Text1_Enter();
    void remove_line();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_total();
    SharedState& state_;
    int list_filled_ = 0;  // -1 once the list is filled for the text typed
};

}  // namespace tarvo::billing
