// The stock-in and return listings: the delivery-note, credit-note and
// debit-note lists (one form, told apart by their member), the purchase
// list, and the unaccounted purchase bills. Thin over returns/stock_lists.
#pragma once

#include "credit_note_opening/stock_lists.h"
#include "screen_kit/master_form.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace tarvo::credit_note_opening {

// One class serves the three party lists. The kind given at construction settles the form's name
// and caption, the parties offered and the plan made, and it does not change afterwards.
class PartyListForm : public masters::MasterForm {
    Q_OBJECT
public:
    PartyListForm(SharedState& state, PartyListKind kind, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QLineEdit* tex2;
    QComboBox* combo_sup;
    QRadioButton* Opt_det;
    QRadioButton* Opt_sum;
    QRadioButton* Optprv;
    QRadioButton* Optprt;
    QRadioButton* Optscr;
    QPushButton* Cmd_show;

    // Holds the outcome of the last plan that was printed. A refused request leaves it as it was,
    // and before the first print it is a default value.
    const ReportResult& last_result() const { return last_; }

public slots:
    void Cmd_show_Click();

private:
    PartyListKind kind_;
    // In the order of combo_sup but without its leading "ALL", so a box index is one higher than
    // the index here.
    std::vector<stock_in::ListEntry> parties_;
    ReportResult last_;
};

class pur_lst : public masters::MasterForm {
    Q_OBJECT
public:
    explicit pur_lst(SharedState& state, QWidget* parent = nullptr);

    QLineEdit* tex1;
    QLineEdit* tex2;
    QRadioButton* Optprv;
    QRadioButton* Optprt;
    QRadioButton* Optscr;
    QRadioButton* Opt1;
    QRadioButton* opt2;
    QRadioButton* opt3;
    QRadioButton* Opt4;
    QRadioButton* Opt7;
    QPushButton* Command3;

    const ReportResult& last_result() const { return last_; }

public slots:
    void Command3_Click();

protected:
    bool form_key(QWidget* control, int key) override;

private:
    ReportResult last_;
};

class pur_unacc : public masters::MasterForm {
    Q_OBJECT
public:
    explicit pur_unacc(SharedState& state, QWidget* parent = nullptr);
    QTableWidget* g1;
};

// Shared by PartyListForm and pur_lst, which offer the same three display modes.
ListDisplay chosen_display(const QRadioButton* prv, const QRadioButton* prt);

}  // namespace tarvo::credit_note_opening
