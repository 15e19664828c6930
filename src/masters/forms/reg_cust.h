// Regular customers: "Regular Customer - Add New" (`reg_cust`) and
// "Regular Customer -  Modify" (`reg_cust_mod`). Both hold the customer's
// boxes, a city, the products the customer takes each month in `g1` and
// similar names in `g2`; nothing is written until SAVE.
#pragma once

#include "screen_kit/master_form.h"
#include "masters/reg_customers.h"

class QGridLayout;
class QVBoxLayout;
class QGroupBox;

namespace tarvo::masters {

// What the two forms share; `form` says which of them it is.
class RegCustFormBase : public MasterForm {
    Q_OBJECT
public:
    RegCustFormBase(SharedState& state, RegCustForm form, const QString& name, const QString& caption,
                    QWidget* parent);

    QLineEdit* txt_name;
    QLineEdit* txt_adrs1;
    QLineEdit* txt_adrs2;
    QComboBox* Combo_city;
    QLineEdit* Txt_pin;
    QLineEdit* Txt_ph;
    QLineEdit* Txt_email;
    QLineEdit* txt_id;
    QLineEdit* txt_tag;
    QComboBox* Combo_med;
    QLineEdit* txt_qty;
    QLineEdit* Tex2;  // day of the month
    QPushButton* cmd_add;
    QPushButton* cmd_save;
    QTableWidget* g2;  // similar customer names
    QTableWidget* g1;  // the customer's products
    QLabel* Labhlp;

    // The product rows as the grid shows them.
    const std::vector<CustProduct>& products() const { return products_; }

    // A double click on a product row, and Space or Delete while the grid
    // has the focus: the add form takes the row out, the modify form marks it.
    virtual void g1_DblClick() = 0;

protected:
    // The product grid is reached by Tab and takes Space and Delete.
    bool form_key(QWidget* control, int key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    RegCustInput input() const;
    void redraw_products();
    void clear_boxes();
    void fill_similar(const std::optional<QStringList>& names);
    // Fills a choice list; tells `none` when it stays empty. False then.
    bool fill_choice(QComboBox* list, const std::vector<ListEntry>& entries, const QString& none, int style,
                     const QString& title);
    static QString today_day();

    RegCustForm form_;
    std::vector<CustProduct> products_;
    QVBoxLayout* left_;
    QGridLayout* fields_;
    QGroupBox* product_frame_;
    QGridLayout* product_fields_;

private:
    QLineEdit* customer_box(const QString& control, const QString& column);
};

class reg_cust : public RegCustFormBase {
    Q_OBJECT
public:
    explicit reg_cust(SharedState& state, QWidget* parent = nullptr);

    QComboBox* combo1;  // doctors, read by nothing

    void Form_Load();

public slots:
    void txt_name_Change();
    void cmd_add_Click();
    // A row added by mistake goes again.
    void g1_DblClick() override;
    void cmd_save_Click();
};

class reg_cust_mod : public RegCustFormBase {
    Q_OBJECT
public:
    explicit reg_cust_mod(SharedState& state, QWidget* parent = nullptr);

    QComboBox* Combo_name;  // the customer to change
    QPushButton* cmd_delete;

    void Form_Load();

public slots:
    void Combo_name_Click();
    void txt_name_Change();
    void cmd_add_Click();
    void g1_DblClick() override;
    void cmd_save_Click();
    void cmd_delete_Click();

private:
    void empty_form();
};

}  // namespace tarvo::masters
