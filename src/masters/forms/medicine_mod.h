// "Product - Modify Regular" and "Product - Modify Discontinued": one
// design over the regular and the discontinued products; SAVE changes the
// chosen product, DELETE removes it while nothing names it.
#pragma once

#include "screen_kit/master_form.h"
#include "masters/products.h"

#include <memory>

namespace tarvo::masters {

struct ProductChoices;

// What sets the two product modify forms apart.
struct ProductModifyVariant {
    QString form_name;
    QString caption;
    bool discontinued = false;
    KeyFilter filter = KeyFilter::product;
};

class medicine_mod : public MasterForm {
    Q_OBJECT
public:
    explicit medicine_mod(SharedState& state, QWidget* parent = nullptr);
    // With the choices the desk's product forms share.
    medicine_mod(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent = nullptr);

    QComboBox* Combo1;  // the product to change
    QLineEdit* Text1;   // name
    QComboBox* Combo3;  // manufacturer
    QComboBox* Combo4;  // category
    QLineEdit* Text2;   // qty in box
    QLineEdit* txt_pack;
    QComboBox* Combo5;  // rack
    QLineEdit* txt_min_stk;
    QLineEdit* txt_ord_level;
    QLineEdit* tex;  // date of creation
    QComboBox* Combo_group;
    QCheckBox* Chk_counter;
    QCheckBox* Check2;      // discount applicable
    QCheckBox* Check1;      // discontinue this product
    QPushButton* Command1;  // SAVE
    QPushButton* Command4;  // DELETE
    QTableWidget* g1;
    QTableWidget* g2;
    QLabel* Labhlp;

    void Form_Load();
    void Form_Deactivate() override;

public slots:
    void Combo1_Click();
    void Text1_Change();
    void Combo_group_Click();
    void Command1_Click();
    void Command4_Click();

protected:
    medicine_mod(SharedState& state, const ProductModifyVariant& variant,
                 std::shared_ptr<ProductChoices> choices, QWidget* parent);

private:
    ProductInput read_fields() const;
    ProductModifyVariant variant_;
    std::shared_ptr<ProductChoices> choices_;
};

class medicine_mod1 : public medicine_mod {
    Q_OBJECT
public:
    explicit medicine_mod1(SharedState& state, QWidget* parent = nullptr);
    medicine_mod1(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent = nullptr);
};

}  // namespace tarvo::masters
