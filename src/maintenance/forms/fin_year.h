// "MOVE TO NEW FINANCIAL YEAR": makes the next year's data file from the
// one logged on to (`Command1`), and, logged on to the new one, carries
// last year's closing balances (`Command4`) and open bills (`Command3`).
#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvo {

struct SharedState;
class Db;

class fin_year : public QWidget {
    Q_OBJECT
public:
    explicit fin_year(SharedState& state, QWidget* parent = nullptr);

    QPushButton* Command1;  // "Make New File for Next Year"
    QCheckBox* Check1;      // the 14 % rules for the new year
    QPushButton* Command2;  // the status line
    QTableWidget* g1;       // progress
    QTextEdit* RichTextBox1;  // what the check of the new data file found
    QPushButton* Command3;  // "GET PREVIOUS PENDING BILLS"
    QPushButton* Command4;  // "GET PREVIOUS CLOSING BALANCES"

public slots:
    void Form_Load();
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();

private:
    void show_status(const QString& text, int grid_column);
    // The previous year's data file, opened as this user's role there;
    // false (with the reason shown) when it cannot be.
    bool open_previous(Db& previous);

    SharedState& state_;
};

}  // namespace tarvo
