// "Printing Options": the options row of the data file, per document kind
// the copies, printer, paper and bill format, and the switches and numbers
// of the bill and stock-in screens. SAVE acts at once on this workstation.
#pragma once

#include "screen_kit/master_form.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace tarvo::users {

class cust_opt : public masters::MasterForm {
    Q_OBJECT
public:
    explicit cust_opt(SharedState& state, QWidget* parent = nullptr);

    // Cash invoice
    QLineEdit* Text2;
    QComboBox* Combo6;  // printer
    QComboBox* Combo1;  // paper
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QRadioButton* Option4;
    QCheckBox* Check2;
    // Credit invoice
    QLineEdit* Text3;
    QComboBox* Combo8;
    QComboBox* Combo3;
    QRadioButton* Option9;
    QRadioButton* Option10;
    QRadioButton* Option11;
    QRadioButton* Option12;
    // Counter sales
    QLineEdit* Text1;
    QComboBox* Combo5;
    QComboBox* Combo2;
    QRadioButton* Option5;
    QRadioButton* Option6;
    QRadioButton* Option7;
    QRadioButton* Option8;
    // Debit note
    QLineEdit* Text4;
    QComboBox* Combo7;
    QComboBox* Combo4;
    QRadioButton* Option13;
    QRadioButton* Option14;
    QRadioButton* Option15;
    QRadioButton* Option16;

    QCheckBox* Check3;
    QCheckBox* Check1;
    QCheckBox* Check4;
    QCheckBox* Check5;
    QLineEdit* Text5;       // Max Items in Bill
    QLineEdit* Text6;       // Auto Daily Order %
    QLineEdit* Text7;       // % Reduction in cr notes
    QPushButton* Command1;  // SAVE

    void Form_Load();

public slots:
    void Combo1_Click();
    void Command1_Click();
    bool Text6_Validate();

private:
    struct Frame {
        QLineEdit* copies;
        QComboBox* printer;
        QComboBox* paper;
        QButtonGroup* formats;
    };
    QGroupBox* make_frame(const QString& caption, int kind, QLineEdit* copies, const QString& copies_label,
                          QComboBox* printer, QComboBox* paper, const std::array<QRadioButton*, 4>& buttons,
                          QCheckBox* extra);
    static void choose_button(QButtonGroup* group, int button);

    std::array<Frame, 4> frames_{};
};

}  // namespace tarvo::users
