// "Product Listing": the products of one manufacturer, handed over by the
// bill screen that opens it, with their stock; Enter on a product lists its unexpired batches below
// it. A look-up window of the bill screens: it writes nothing.
#pragma once

#include "screen_kit/master_form.h"

namespace tarvo::masters {

class frm_prod : public MasterForm {
    Q_OBJECT
public:
    frm_prod(SharedState& state, long man_code, QWidget* parent = nullptr);

    QTableWidget* g1;

    void Form_Load();

public slots:
    void g1_KeyPress_Enter();

protected:
    bool form_key(QWidget* control, int key) override;

private:
    long man_code_;
    QDate today_;
};

}  // namespace tarvo::masters
