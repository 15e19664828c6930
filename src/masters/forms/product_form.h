// The product screens: "Product - Add New" (`medicine`) and "Product -
// Modify Regular" / "Product - Modify Discontinued" (`medicine_mod`,
// `medicine_mod1`) are one form. What the screens show differently (the
// controls' names, help texts and key rules, the captions, the modify
// screens' own controls) is a ProductScreen record; what each does at SAVE
// is its own class's.
#pragma once

#include "masters/products.h"
#include "screen_kit/master_form.h"

#include <memory>
#include <optional>

namespace tarvo::masters {

struct ProductChoices;

// One control of a product screen: its name on that screen, its one-line
// help and its rule.
struct ProductControl {
    QString name;
    QString help;
    ControlRule rule = {};
};

// What sets the product screens apart.
struct ProductScreen {
    QString form_name;
    QString caption;
    KeyFilter filter = KeyFilter::product;
    // The modify screens choose the product to change first (Combo1), can
    // discontinue it (Check1) and delete it (Command4); `discontinued`
    // says which of the two lists of products they choose from.
    bool modifies = false;
    bool discontinued = false;
    ProductControl product;
    ProductControl name, man, category, box, packing, rack;
    // The minimum stock and the order level: boxes of this input mask, or
    // plain boxes of 50 characters where it is empty.
    QString stock_mask;
    ProductControl min_stk, ord_level, date, group, ban_counter, discount, discontinue;
    // The tick boxes filled with their colour out of focus, on the screens that colour them.
    std::optional<QColor> tick_colour;
    QString group_heading;  // over the grid of the chosen group's products
    QString help_name;      // the one-line help's label
    int height = 0;
};

class ProductForm : public MasterForm {
    Q_OBJECT
public:
    // The controls the screens share under our own names where the screens'
    // names differ: add screen / modify screens.
    QComboBox* Combo1 = nullptr;  // the product to change (modify screens)
    QLineEdit* Text1;             // name
    QComboBox* man;               // Combo2 / Combo3
    QComboBox* category;          // Combo3 / Combo4
    QLineEdit* Text2;             // qty in box
    QLineEdit* txt_pack;          // packing
    QComboBox* rack;              // Combo4 / Combo5
    QLineEdit* min_stk;           // min_stk / txt_min_stk
    QLineEdit* ord_level;         // ord_level / txt_ord_level
    QLineEdit* tex;               // date of creation
    QComboBox* Combo_group;
    QCheckBox* Chk_counter;           // ban counter sale
    QCheckBox* Check2;                // discount applicable
    QCheckBox* Check1 = nullptr;      // discontinue this product (modify screens)
    QPushButton* Command1;            // SAVE
    QPushButton* Command4 = nullptr;  // DELETE (modify screens)
    QTableWidget* g1;                 // similar product names
    QTableWidget* g2;                 // products in the selected group
    // The one-line help is help_label() (LabHlP / Labhlp).

    void Form_Deactivate() override;

    // The choices the desk's product forms share.
    const ProductChoices& product_choices() const { return *choices_; }

public slots:
    void Text1_Change();
    void Combo_group_Click();

protected:
    ProductForm(SharedState& state, const ProductScreen& screen, std::shared_ptr<ProductChoices> choices,
                QWidget* parent);

    const ProductScreen& screen() const { return screen_; }
    ProductInput read_fields() const;
    ProductChoices& choices() { return *choices_; }
    // Tells why a SAVE wrote nothing; false when it was saved. `taken` is
    // the screen's text for a code or name another workstation took.
    bool told_unsaved(const SaveResult& r, const QString& taken);

private:
    void build();

    const ProductScreen& screen_;
    std::shared_ptr<ProductChoices> choices_;
};

// "Product - Add New": one new product per SAVE; the form stays open,
// emptied for the next one.
class medicine : public ProductForm {
    Q_OBJECT
public:
    explicit medicine(SharedState& state, QWidget* parent = nullptr);
    // With the choices the desk's product forms share.
    medicine(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent = nullptr);

    void Form_Activate() override;

public slots:
    void Command1_Click();
};

// "Product - Modify Regular": SAVE changes the chosen product, DELETE
// removes it while nothing names it.
class medicine_mod : public ProductForm {
    Q_OBJECT
public:
    explicit medicine_mod(SharedState& state, QWidget* parent = nullptr);
    medicine_mod(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent = nullptr);

    void Form_Load();

public slots:
    void Combo1_Click();
    void Command1_Click();
    void Command4_Click();

protected:
    medicine_mod(SharedState& state, const ProductScreen& screen, std::shared_ptr<ProductChoices> choices,
                 QWidget* parent);
};

// "Product - Modify Discontinued": the same over the discontinued products.
class medicine_mod1 : public medicine_mod {
    Q_OBJECT
public:
    explicit medicine_mod1(SharedState& state, QWidget* parent = nullptr);
    medicine_mod1(SharedState& state, std::shared_ptr<ProductChoices> choices, QWidget* parent = nullptr);
};

}  // namespace tarvo::masters
