// What the report screens of the books of account share: the master
// pattern's keys and colours, the date boxes with each screen's own test
// when they are left, the display-mode and criteria frames, the "Explore
// Vouchers" boxes, account lists that carry their codes, the particulars
// panel, and the messages of a refused or failed run.
#pragma once

#include "account_reports/books.h"
#include "screen_kit/master_form.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace tarvo::account_reports {

// How a date box tells a text that is not a date, or a date outside the
// financial year, when it is left: nothing (the box is simply kept), a
// message box, or a text in the screen's message label.
struct DateTell {
    enum class How { pass, keep, box, label } how = How::pass;
    QString text;
    QString title;
    int style = 0;
};
struct DateRule {
    DateTell not_a_date;
    DateTell outside_year;
};

class ReportForm : public masters::MasterForm {
    Q_OBJECT
public:
    ReportForm(SharedState& state, const QString& name, const QString& caption, QWidget* parent = nullptr);

    // The result of the last print (tests).
    const ReportResult& last_result() const { return last_; }

protected:
    QLineEdit* date_box(const QString& name, DateRule rule = DateRule(), QLabel* message = nullptr);

    struct Options {
        QRadioButton* first;
        QRadioButton* second;
        QRadioButton* third;
        QGroupBox* frame;
    };
    // Three option buttons in a frame, the one at `chosen` (0 to 2) chosen.
    Options option_frame(const QString& title, const QStringList& names, const QStringList& captions,
                         int chosen);
    // Option1 "All", Option2 "Accounted" (chosen), Option3 "Unaccounted".
    Options ledger_option_frame(const QString& title, QRadioButton*& all, QRadioButton*& accounted,
                                QRadioButton*& unaccounted);
    // Optprt, Optprv (chosen) and Optscr under the screen's captions.
    Options display_frame(const QString& title, const QStringList& captions, QRadioButton*& prt,
                          QRadioButton*& prv, QRadioButton*& scr);
    // "All", "Accounted", "Unaccounted" as the frame's choice.
    static LedgerOption ledger_option(const Options& o);
    // "Draft Print", "Draft Preview", "Screen / Inkjet / Laser" as the frame's choice.
    static Display display(const QRadioButton* prt, const QRadioButton* scr);

    QGroupBox* voucher_frame(const std::vector<VoucherBox>& boxes, std::vector<QCheckBox*>& exp_vouch);
    static std::vector<bool> ticked(const std::vector<QCheckBox*>& exp_vouch);

    static void fill_accounts(QComboBox* list, const std::vector<AccountEntry>& accounts);
    static std::optional<AccountEntry> chosen_account(const QComboBox* list);

    // The particulars panel `g`: one column, no heading, the account's lines;
    // an account without a row is told.
    QTableWidget* particulars_panel();
    void show_particulars(QTableWidget* g, long code);
    static void show_lines(QTableWidget* g, const QStringList& lines);

    // A refused request: its message, the focus on its control.
    void refuse(const Refusal& r);
    // A work table that could not be made.
    void tell_busy(const QString& sqlstate = {});  // the SQLSTATE of the failed fill
    // Tells a refusal or a work table that could not be made; true when
    // the run stops there.
    bool stopped(const std::optional<Refusal>& refusal, bool busy, const QString& sqlstate = {});

    ReportResult last_;
};

}  // namespace tarvo::account_reports
