// The stock report screens: current shelf stock (`stk_cur`), stock as on a
// date (`stk_as_on`), expired stock (`stk_non_sal`), the stock statement
// for the bank (`stk_bnk`), the opening stock (`op_stk_rpt`), the
// short-supplied stock (`shrt_sup`), the products not sold
// (`prod_not_sold`) and the profit analysis (`profits`). Thin over stock_reports/stock_plans.h and
// stock_runs.h, on the report screen frame.
#pragma once

#include "report/forms/report_screen_form.h"
#include "stock_reports/stock_plans.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvo::stock_reports {

// A stock report screen: SHOW runs a plan and puts the focus on the field
// a refusal names.
class StockScreenForm : public ReportScreenForm {
    Q_OBJECT
protected:
    using ReportScreenForm::ReportScreenForm;
    void show_plan(const StockPlan& plan);
};

// What the current stock and the stock as on a date share: the format,
// the grouping depth and the advanced criteria (value basis, threshold).
class ShelfStockForm : public StockScreenForm {
    Q_OBJECT
public:
    QGroupBox* Frame1;
    QRadioButton* opt1;
    QRadioButton* opt2;
    QRadioButton* opt3;
    QRadioButton* Opt4;
    QRadioButton* Opt5;
    QGroupBox* Frame3;
    QRadioButton* optPP;
    QRadioButton* optPPB;
    QPushButton* Command2;
    QGroupBox* Frame4;
    QCheckBox* chk_val;
    QGroupBox* Frame2;
    QRadioButton* chk_lcost;
    QRadioButton* Chk_lcost_tax;
    QRadioButton* Chk_mrp;
    QRadioButton* Chk_Srate;
    QCheckBox* stk_cri;
    QGroupBox* Frame5;
    QRadioButton* Optqty;
    QRadioButton* Optval;
    QListWidget* List1;
    QLineEdit* Text1;
    QPushButton* Command1;

public slots:
    void Command2_Click();
    virtual void chk_val_Click() = 0;
    virtual void stk_cri_Click() = 0;
    virtual void Command1_Click() = 0;

protected:
    // `advanced_width`: the window's width (layout units) once "Advanced"
    // shows the criteria; `select_threshold`: Text1 selects its text on focus.
    ShelfStockForm(SharedState& state, const QString& name, const QString& caption, int advanced_width,
                   bool select_threshold, QWidget* parent);
    // Lays the frames out, `dates` (the screen's own date box) on top and
    // the screen's `extra` controls below the grouping.
    void lay_out(QWidget* dates, std::initializer_list<QWidget*> extra);
    StockCriteria read_criteria() const;
    // SHOW after the plan: Landed Cost ticked where the plan assumed it.
    void show_shelf_plan(const StockPlan& plan);
    static void clear_options(std::initializer_list<QRadioButton*> options);

private:
    int advanced_width_;
};

class stk_cur : public ShelfStockForm {
    Q_OBJECT
public:
    explicit stk_cur(SharedState& state, QWidget* parent = nullptr);

    QCheckBox* chk_tree;
    QCheckBox* In_pur;
    QLineEdit* tex1;
    QLineEdit* tex2;

public slots:
    void chk_val_Click() override;
    void stk_cri_Click() override;
    void In_pur_Click();
    void Command1_Click() override;
};

class stk_as_on : public ShelfStockForm {
    Q_OBJECT
public:
    explicit stk_as_on(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;

public slots:
    void chk_val_Click() override;
    void stk_cri_Click() override;
    void Command1_Click() override;
};

class stk_non_sal : public StockScreenForm {
    Q_OBJECT
public:
    explicit stk_non_sal(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QGroupBox* Frame2;
    QRadioButton* chk_lcost;
    QRadioButton* Chk_lcost_tax;
    QRadioButton* Chk_mrp;
    QRadioButton* Chk_Srate;
    QGroupBox* Frame1;
    QRadioButton* opt1;
    QRadioButton* opt2;
    QRadioButton* opt3;
    QRadioButton* Opt4;
    QRadioButton* Opt5;
    QRadioButton* Opt6;
    QPushButton* Command3;

public slots:
    void Command3_Click();
};

class stk_bnk : public StockScreenForm {
    Q_OBJECT
public:
    explicit stk_bnk(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QLineEdit* Text1;
    QGroupBox* Frame3;
    QRadioButton* optM;
    QRadioButton* optPM;
    QPushButton* Command1;

public slots:
    void Command1_Click();
};

class op_stk_rpt : public StockScreenForm {
    Q_OBJECT
public:
    explicit op_stk_rpt(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QLineEdit* tex2;
    QGroupBox* Frame1;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QPushButton* Command1;

public slots:
    void Command1_Click();
};

// No menu, command or other screen opens it: the screen and its report are
// kept whole for a menu to take up.
class prod_not_sold : public StockScreenForm {
    Q_OBJECT
public:
    explicit prod_not_sold(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QGroupBox* Frame1;
    QRadioButton* opt_alp;
    QRadioButton* opt_sup;
    QRadioButton* Opt_man;
    QGroupBox* Frame3;
    QRadioButton* optdet;
    QRadioButton* opt_sum;
    QGroupBox* Frame2;
    QRadioButton* Chk_Srate;
    QRadioButton* Chk_mrp;
    QRadioButton* Chk_lcost_tax;
    QRadioButton* chk_lcost;
    QPushButton* Command1;

public slots:
    void Command1_Click();
};

class profits : public StockScreenForm {
    Q_OBJECT
public:
    explicit profits(SharedState& state, QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QRadioButton* Opt1;
    QRadioButton* opt2;
    QRadioButton* opt3;
    QRadioButton* Opt4;
    QRadioButton* Opt7;
    QLineEdit* tex1;
    QLineEdit* tex2;
    QPushButton* Command3;

public slots:
    void Command3_Click();
};

// No menu, command or other screen opens it: the screen and its report are
// kept whole for a menu to take up.
class prod_sal : public StockScreenForm {
    Q_OBJECT
public:
    explicit prod_sal(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo_sal;
    QComboBox* Combo_prod;
    QComboBox* combo_doc;
    QComboBox* Combo_cus;
    QGroupBox* Frame1;
    QRadioButton* Opt_det;
    QRadioButton* Opt_bat;
    QRadioButton* Opt_sum;
    QRadioButton* Opt_cat;
    QLineEdit* tex1;
    QLineEdit* tex2;
    QPushButton* Command1;

public slots:
    void Command1_Click();
};

class shrt_sup : public StockScreenForm {
    Q_OBJECT
public:
    explicit shrt_sup(SharedState& state, QWidget* parent = nullptr);

    QGroupBox* Frame3;
    QRadioButton* optSup;
    QRadioButton* optProd;
    QPushButton* Command1;

public slots:
    void Command1_Click();
};

}  // namespace tarvo::stock_reports
