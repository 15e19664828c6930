// "Trading / P & L Account" (`trading`) and "BALANCE SHEET" (`bal_sheet`):
// the final accounts as on a date, each side a grid with its footer grid,
// drawn from the statement model; a click on a group's "+" or "-" hides or
// shows its accounts, and PRINT prints what the grids show.
#pragma once

#include "account_reports/final_accounts.h"
#include "report_form.h"

namespace tarvo::account_reports {

class StatementForm : public ReportForm {
    Q_OBJECT
public:
    StatementForm(SharedState& state, const QString& name, const QString& caption, bool balance_sheet,
                  QWidget* parent = nullptr);

    QLineEdit* tex;
    QPushButton* Command1;
    QPushButton* cmd_print;
    // Side grids and their footer grids: g1 … g8 (the balance sheet g1 … g4).
    std::vector<QTableWidget*> grids;

    const Statement& statement() const { return statement_; }

public slots:
    void cmd_print_Click();
    void grid_MouseDown(int side, int row, int column);

protected:
    void show_statement(Statement s);
    Statement statement_;
    QString as_on_text_;
    bool balance_sheet_;

private:
    void draw_side(int side);
};

class trading : public StatementForm {
    Q_OBJECT
public:
    explicit trading(SharedState& state, QWidget* parent = nullptr);
public slots:
    void Command1_Click();
};

class bal_sheet : public StatementForm {
    Q_OBJECT
public:
    explicit bal_sheet(SharedState& state, QWidget* parent = nullptr);
public slots:
    void Command1_Click();
};

}  // namespace tarvo::account_reports
