// The Sales screen: the sale lines of one type over a range in one of ten
// groupings, each grouping with its own list; the product lists search as
// the user types. Thin over stock_reports/stock_plans.h and sales_lists.h.
#pragma once

#include "stock_screens.h"

#include <QHash>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvo::stock_reports {

class sales : public StockScreenForm {
    Q_OBJECT
public:
    explicit sales(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo_sal;
    QGroupBox* Frame2;
    QRadioButton* Opt_sum;
    QRadioButton* Opt_det;
    QLineEdit* tex1;
    QLineEdit* tex2;
    QGroupBox* Frame1;
    QRadioButton* Opt_bil;
    QRadioButton* Opt_day;
    QRadioButton* Opt_cat;
    QRadioButton* Opt_man;
    QRadioButton* Opt_prod;
    QRadioButton* Opt_bat;
    QRadioButton* Opt_doc;
    QRadioButton* Opt_cus;
    QRadioButton* Opt_SB;
    QRadioButton* Opt_usr;
    QComboBox* Combo_cat;
    QComboBox* Combo_man;
    QComboBox* Combo_prod_1;
    QComboBox* Combo_prod;
    QComboBox* combo_doc;
    QComboBox* Combo_cus;
    QComboBox* Combo_SB;
    QComboBox* Combo_usr;
    QPushButton* Command1;

    // -1 from the live search's refill of a product list until the next key.
    int list_refilled = 0;

    void Form_Activate() override;

public slots:
    void Command1_Click();

protected:
    bool form_key(QWidget* control, int key) override;

private:
    void grouping_clicked(SalesGrouping g);
    void search(QComboBox* list, const QString& typed, int from_letters);
    SalesGrouping grouping() const;

    QHash<QRadioButton*, SalesGrouping> groupings_;
    QHash<int, QComboBox*> lists_;  // by grouping
};

}  // namespace tarvo::stock_reports
