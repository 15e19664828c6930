// "Voucher List": the day-book rows of a period by type and by accounted
// or unaccounted entries, sorted by a click on a heading; a double click
// (or Enter) on a row opens its voucher in its entry screen for
// modification.
#pragma once

#include "screen_kit/key_table.h"
#include "voucher_menus.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tarvo {
struct SharedState;
}

namespace tarvo::vouchers {

class vouch_list : public QWidget {
    Q_OBJECT
public:
    vouch_list(SharedState& state, VoucherScreenOpener open_screen, QWidget* parent = nullptr);

    QComboBox* Combo1;      // "&Voucher Type"
    QLineEdit* tex1;        // From
    QLineEdit* tex2;        // To
    QRadioButton* Option1;  // All
    QRadioButton* Option2;  // Accounted
    QRadioButton* Option3;  // Unaccounted
    QPushButton* Command1;  // "&SHOW"
    QTableView* g1;         // over the rows below, so a month of vouchers shows at once

    std::vector<QStringList> rows;  // the list as shown
    bool sort_descending[9] = {};   // per visible column: the next click sorts descending

    // The screen's keys: its controls in Enter order, then the screen's own.
    const KeyTable& keys() const { return keys_; }

public slots:
    void Form_Load();
    void Command1_Click();
    void Option1_Click();
    void Option23_Click();
    void g1_DblClick();
    void g1_MouseUp(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_rows();
    void build_keys();
    int current_row() const;

    SharedState& state_;
    VoucherScreenOpener open_screen_;
    class Rows;
    Rows* model_;
    KeyTable keys_;
    QWidget* key_control_ = nullptr;  // the control the key press being handled went to
};

}  // namespace tarvo::vouchers
