// "Customer Names": adds and deletes the ready customer names that the cash
// bill picks from. No help label, no similar names and no typing filter.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::masters {

class cus_nm : public MasterForm {
    Q_OBJECT
public:
    explicit cus_nm(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* txtname;
    QLineEdit* txtcity;
    QComboBox* combo1;  // doctors' names
    QPushButton* cmdsave;
    QPushButton* cmddelete;

    void Form_Load();

public slots:
    void cmdsave_Click();
    void cmddelete_Click();

protected:
    bool form_key(QWidget* control, int key) override;

private:
    void empty_boxes();
};

}  // namespace tarvo::masters
