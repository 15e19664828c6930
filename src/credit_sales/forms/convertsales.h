// "Convert To Cash Sales": a day's counter bills listed and converted into
// cash bills, a range of cash bills printed, and the day book's daily
// cash-sales and customer-return vouchers created. In the accounted-only
// view only the frame "Daybok Updations" shows.
#pragma once

#include <QDate>
#include <QWidget>

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
}

namespace tarvo::credit_sales {

class convertsales : public QWidget {
    Q_OBJECT
public:
    explicit convertsales(SharedState& state, QWidget* parent = nullptr);

    QFrame* Picture1 = nullptr;
    QLineEdit* tex = nullptr;
    QPushButton* Command1 = nullptr;
    QTableWidget* g1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text6 = nullptr;
    QLineEdit* Text5 = nullptr;
    QPushButton* Command3 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLineEdit* tex1 = nullptr;
    QLineEdit* tex2 = nullptr;
    QPushButton* Command4 = nullptr;

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void grid_f8();
    QLineEdit* box(const QString& name);

    SharedState& state_;
    // The day SHOW listed in g1: the conversion is of its bills, whatever
    // the date box says by then.
    QDate listed_day_;
};

}  // namespace tarvo::credit_sales
