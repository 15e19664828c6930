// "Find Debit Note": a supplier's saved debit notes, newest first, narrowed
// to one product's share when one is chosen, and the lines of the note
// clicked. A look-up only; "&FIND" of the debit note shows it modally.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::credit_sales {

class find_debit : public QDialog {
    Q_OBJECT
public:
    explicit find_debit(SharedState& state, QWidget* parent = nullptr);

    QLabel* Label1;
    QComboBox* combo_cust;
    QComboBox* Combo_prod;
    QPushButton* Command2;  // "&Find"
    QPushButton* Command1;  // "List &Products"
    QLabel* Label2;
    QTableWidget* g1;  // the notes found
    QTableWidget* g2;  // the lines of the note clicked

public slots:
    void Form_Load();
    void combo_cust_Click();
    void Command1_Click();
    void Command2_Click();
    void g1_Click(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SharedState& state_;
};

}  // namespace tarvo::credit_sales
