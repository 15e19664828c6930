// Agewise Product Details: the products in stock for more than 30 days and
// not billed for 30 days or more, by age band; their stock on a click in
// "Qty"; the export of the list; F11 prints the labels of the current
// product's batches in stock. A window of its own, built when it opens.
// Thin over stock_reports/agewise.h and bar_labels.h.
#pragma once

#include "screen_kit/master_form.h"
#include "stock_reports/agewise.h"

#include <functional>

class QAction;
class QMenuBar;
class QTableWidget;

namespace tarvo::stock_reports {

class prod_age : public masters::MasterForm {
    Q_OBJECT
public:
    // `today`: the day the ages count to.
    explicit prod_age(SharedState& state, const QDate& today = QDate::currentDate(), QWidget* parent = nullptr);

    QMenuBar* menu_bar;
    QAction* mnu_xls_export;
    QTableWidget* Grid1;

    // Where "Export To Excel" writes (a file dialog unless a test sets it).
    std::function<QString()> export_path;

    void Form_Activate() override;

public slots:
    void Grid1_Click(int row, int column);
    void Grid1_HeaderClick(int column);
    void mnu_xls_export_Click();
    void Grid1_F11();

protected:
    bool form_key(QWidget* control, int key) override;

private:
    void fill_stocks(const std::vector<int>& rows);
};

}  // namespace tarvo::stock_reports
