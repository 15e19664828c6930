// "Product - Add New": one new product per SAVE; the form stays open,
// emptied for the next one.
#pragma once

#include "screen_kit/master_form.h"
#include "masters/products.h"

#include <memory>

namespace tarvo::masters {

struct ProductChoices;

class medicine : public MasterForm {
    Q_OBJECT
public:
    explicit medicine(SharedState& state, QWidget* parent = nullptr);
    // With the choices the desk's product forms share.
    medicine(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent = nullptr);

    QLineEdit* Text1;     // product name
    QComboBox* Combo2;    // manufacturer
    QComboBox* Combo3;    // category
    QLineEdit* Text2;     // qty in box
    QLineEdit* txt_pack;  // packing
    QComboBox* Combo4;    // rack
    QLineEdit* min_stk;
    QLineEdit* ord_level;
    QLineEdit* tex;  // date of creation
    QComboBox* Combo_group;
    QCheckBox* Chk_counter;  // ban counter sale
    QCheckBox* Check2;       // discount applicable
    QPushButton* Command1;   // SAVE
    QTableWidget* g1;        // similar product names
    QTableWidget* g2;        // products in the selected group
    QLabel* LabHlP;

    void Form_Activate() override;
    void Form_Deactivate() override;

public slots:
    void Text1_Change();
    void Combo_group_Click();
    void Command1_Click();

    const ProductChoices& product_choices() const { return *choices_; }

private:
    ProductInput read_fields() const;
    std::shared_ptr<ProductChoices> choices_;
};

}  // namespace tarvo::masters
