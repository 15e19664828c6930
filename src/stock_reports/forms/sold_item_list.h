// Sold Item List: the products sold in a period with what sold and what is
// left, under a stock criterion, by manufacturer or by main supplier; the
// suppliers of the product in the current row; the print. Thin over
// stock_reports/sold_items.h, on the report screen frame.
#pragma once

#include "report/forms/report_screen_form.h"
#include "stock_reports/sold_items.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvo::stock_reports {

class sold_item_list : public ReportScreenForm {
    Q_OBJECT
public:
    explicit sold_item_list(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QLineEdit* tex;
    QGroupBox* Frame2;
    QRadioButton* Option3;
    QRadioButton* Option2;
    QRadioButton* Option4;
    QRadioButton* Option5;
    QRadioButton* Option6;
    QGroupBox* Frame1;
    QRadioButton* Option1;
    QRadioButton* Option7;
    QGroupBox* Frame3;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QPushButton* Command1;
    QPushButton* Command2;
    QTableWidget* g1;
    QTableWidget* g2;
    QLabel* Label3;

    // The rows on the list, as SHOW left them.
    const std::vector<SoldItemRow>& rows() const { return rows_; }

public slots:
    void Command1_Click();
    void Command2_Click();
    void g1_Click();
    void option_Click();

private:
    SoldCriterion criterion() const;
    SoldGrouping grouping() const;
    void empty_list();
    std::vector<SoldItemRow> rows_;
    bool tall_rows_ = false;
};

}  // namespace tarvo::stock_reports
