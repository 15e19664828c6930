// "Service Tools": the super user's maintenance panel of 32 tools on the
// data file logged on to, a few boxes some tools read, and the copies into
// another data file. Each handler calls one tool of the maintenance logic
// and shows its closing box (plain, no title) with what it changed.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <QStringList>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

struct SharedState;
class Changes;
class Db;
class DbError;
enum class DataFileCopy;
class OldFileReader;
using OldFileNeeds = std::map<QString, QStringList>;

class service : public QWidget {
    Q_OBJECT
public:
    explicit service(SharedState& state, QWidget* parent = nullptr);

    QLabel* Label1;  // "Datafile Path"
    QLineEdit* Text1;
    QLabel* Label2;  // "Datafile Path"
    QLineEdit* Text2;
    QLineEdit* Text3;  // the statement of "execute"; the first code of the renumbering
    QLabel* Label3;    // "TBL"
    QComboBox* Combo1;  // the data file's tables ("Replace")
    QLabel* Label4;     // "FLD"
    QLineEdit* Text4;
    QLineEdit* Text5;  // the text "Replace" finds
    QLineEdit* Text6;  // the text it puts in its place
    QFrame* Line1;
    std::array<QPushButton*, 33> Command{};  // Command[1] … Command[32]
    QPushButton* cmd_rates;                 // "Change Rates and Tax"
    QLabel* lbl_target;
    QComboBox* cbo_target;  // the data file the copies go into

    // What ends the program after the stock-code renumbering (tests
    // record it instead).
    std::function<void()> end_program;
    // The credit bill's posting step of its sales voucher, by bill number,
    // for "Transfer Credit bills once"; without it the tool does nothing.
    std::function<void(Db&, long long)> post_credit_bill;
    // What reads the older data files (mdbtools; tests give canned tables).
    std::shared_ptr<OldFileReader> old_file_reader;

public slots:
    void Form_Load();
    void Command1_Click();
    void Command4_Click();
    void Command6_Click();
    void Command7_Click();
    void Command9_Click();
    void Command17_Click();
    void Command18_Click();
    void Command21_Click();
    void Command2_Click();
    void Command3_Click();
    void Command5_Click();
    void Command8_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Command14_Click();
    void Command15_Click();
    void Command16_Click();
    void Command19_Click();
    void Command20_Click();
    void Command22_Click();
    void Command23_Click();
    void Command24_Click();
    void Command25_Click();
    void Command26_Click();
    void Command27_Click();
    void Command28_Click();
    void Command29_Click();
    void Command30_Click();
    void Command31_Click();
    void Command32_Click();
    void cmd_rates_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs a tool; its closing box, or the failure with the server's words.
    void run(const std::function<void()>& tool);
    // A tool that writes past the triggers, over the data file's owner's
    // log-on (the server's workstation's alone).
    void run_as_owner(const std::function<void(Db&)>& tool);
    void closing(const QString& words, const Changes& changes);
    void copy_into(DataFileCopy copy);
    // Loads what a tool reads of the older file at `path`, then runs it.
    void with_old_file(const QString& path, const OldFileNeeds& needs, const std::function<void()>& tool);

    SharedState& state_;
};

}  // namespace tarvo
