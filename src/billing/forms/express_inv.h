// "TARVO Express Edit ( Inventory Input )": corrects the batch number,
// expiry month and VAT rate of the stock row it is opened on while a bill
// is written. The bill fills the fields before showing it modally.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

class express_inv : public QDialog {
    Q_OBJECT
public:
    express_inv(SharedState& state, long stock_row, QWidget* parent = nullptr);

    long stock_row() const { return stock_row_; }

    QLineEdit* Text1;       // "Batch"
    QLineEdit* Text2;       // "Expiry", "MM/yy"
    QLineEdit* Text3;       // "Vat R"
    QLabel* Label1;         // the row's landed cost with tax
    QPushButton* Command1;  // "&Modify"
    QPushButton* Command2;  // "&Cancel"

public slots:
    void Command1_Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SharedState& state_;
    long stock_row_;
};

}  // namespace tarvo::billing
