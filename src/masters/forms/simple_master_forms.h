// The add and modify screens of the masters declared as a SimpleMaster
// (categories, cities, doctors, product groups, racks). Each screen of
// those masters is one of these two, built from its declaration; the
// screens' own classes only name their controls and handlers.
#pragma once

#include "screen_kit/master_form.h"
#include "masters/simple_masters.h"

namespace tarvo::masters {

class SimpleAddForm : public MasterForm {
    Q_OBJECT
public:
    SimpleAddForm(SharedState& state, const SimpleMaster& master, QWidget* parent = nullptr);

    const SimpleMaster& master() const { return master_; }
    // The box of a control name ("Text1", "txt_spec").
    QLineEdit* field_box(const QString& control) const;
    QLineEdit* name_box() const { return name_box_; }
    QPushButton* save_button() const { return save_; }
    QTableWidget* similar_grid() const { return grid_; }
    QLabel* help() const { return help_label(); }

    void Form_Load();
    // The name box's Change: the similar-names grid.
    void name_change();
    // SAVE.
    void save_click();

private:
    const SimpleMaster& master_;
    std::vector<std::pair<const SimpleBox*, QLineEdit*>> boxes_;
    QLineEdit* name_box_ = nullptr;
    QPushButton* save_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

class SimpleModifyForm : public MasterForm {
    Q_OBJECT
public:
    SimpleModifyForm(SharedState& state, const SimpleMaster& master, QWidget* parent = nullptr);

    const SimpleMaster& master() const { return master_; }
    QComboBox* selection() const { return selection_; }
    QLineEdit* field_box(const QString& control) const;
    QLineEdit* name_box() const { return name_box_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* delete_button() const { return delete_; }
    QLabel* help() const { return help_label(); }

    void Form_Load();
    void Form_Activate() override;
    // The selection list's Click: loads the chosen row.
    void selection_click();
    void save_click();
    void delete_click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fills the selection list; says so when the table is empty.
    void fill_selection();
    void clear_boxes();

    const SimpleMaster& master_;
    std::vector<std::pair<const SimpleBox*, QLineEdit*>> boxes_;
    QHash<QWidget*, int> help_points_;
    QComboBox* selection_ = nullptr;
    QLineEdit* name_box_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
};

// The add and modify screens whose boxes are named Text1 (name), Text2
// (notes) and any further TextN, with Command1 to save, g1 for similar
// names, Combo1 to choose the row and Command2 to delete.
class TextAddForm : public SimpleAddForm {
    Q_OBJECT
public:
    TextAddForm(SharedState& state, const SimpleMaster& master, QWidget* parent = nullptr);

    QLineEdit* Text1;       // name
    QLineEdit* Text2;       // notes
    QPushButton* Command1;  // SAVE
    QTableWidget* g1;       // similar names

public slots:
    void Text1_Change() { name_change(); }
    void Command1_Click() { save_click(); }
};

class TextModifyForm : public SimpleModifyForm {
    Q_OBJECT
public:
    TextModifyForm(SharedState& state, const SimpleMaster& master, QWidget* parent = nullptr);

    QComboBox* Combo1;      // the row to change
    QLineEdit* Text1;       // name
    QLineEdit* Text2;       // notes
    QPushButton* Command1;  // SAVE
    QPushButton* Command2;  // DELETE
    QLabel* Labhlp;

public slots:
    void Combo1_Click() { selection_click(); }
    void Command1_Click() { save_click(); }
    void Command2_Click() { delete_click(); }
};

}  // namespace tarvo::masters
