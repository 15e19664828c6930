// "Self Information": the firm's own particulars on the master-form pattern.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo {
class Desk;
}

namespace tarvo::masters {

class master : public MasterForm {
    Q_OBJECT
public:
    explicit master(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* Text1;  // firm name
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QLineEdit* Text6;
    QLineEdit* Text7;
    QLineEdit* Text8;
    QLineEdit* Text9;
    QLineEdit* Text10;
    QLineEdit* Text11;
    QLineEdit* Text12;
    QLineEdit* Text13;
    QLineEdit* Text14;
    QPushButton* Command2;  // SAVE
    QLabel* Label14;        // help line

    // False when the data file had no particulars to show: the screen is
    // then closed and is not to be shown.
    bool Form_Load();
    bool loaded() const { return loaded_; }

public slots:
    void Command2_Click();

protected:
    bool form_key(QWidget* control, int key) override;

private:
    QLineEdit* box_of(const QString& column) const;

    QHash<QString, QLineEdit*> boxes_;  // by column
    bool loaded_ = false;
};

// Binds System > Self Information to the screen.
void register_firm_menus(Desk& main, SharedState& state);

}  // namespace tarvo::masters
