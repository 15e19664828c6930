// The in-form ledger of the account chosen: the frame "Ledger" with its
// options, "&Refresh Ledger" (or, where the member has them, the month
// labels and the day box), the grid `g2` and the closing balance. A left
// click on a row asks the screen to open that voucher; a right click
// prints it.
#pragma once

#include "voucher_screen_util.h"
#include "vouchers/members.h"
#include "vouchers/voucher_ledger.h"

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvo {
struct SharedState;
class ClickLabel;
}  // namespace tarvo

namespace tarvo::vouchers {

class LedgerPanel : public QObject {
    Q_OBJECT
public:
    // `account`: the account whose ledger shows (0: none chosen).
    LedgerPanel(const VoucherMember& member, SharedState& state, std::function<long()> account,
                QWidget* host);

    // The frame and its buttons at (x, y), the month labels and the
    // closing balance below it.
    void build_controls(int x, int y, int w, ScreenControls& controls);
    void build_grid(int x, int y, int w, int h, ScreenControls& controls);
    // After the scaling to the screen: the date and type columns take their widest text.
    void fit_columns();

    QGroupBox* Frame1 = nullptr;  // "Ledger"
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QPushButton* Command1 = nullptr;  // "&Refresh Ledger"
    QPushButton* Command2 = nullptr;  // "Print Payin Slip"
    QLabel* lbl_cls = nullptr;
    // "VOUCHER TOTAL" (the month before the year), then the twelve months.
    std::vector<ClickLabel*> Label18;
    QLineEdit* tex3 = nullptr;  // the day
    QTableWidget* g2 = nullptr;

    void Command1_Click();
    void Label18_Click(int index);
    void tex3_Change();
    LedgerOption ledger_option() const;
    void tell_ledger_failure(const LedgerView& view);
    void g2_MouseDown(int row, Qt::MouseButton button);

    // The account changed: nothing of the last one shows.
    void clear();
    // The view on screen read again (after a line is written or deleted),
    // when it is the chosen account's; nothing when none is shown.
    void refresh();
    // The account box left: the day's view for the voucher date, refilled
    // even for the same date, so that the lines just added show.
    void show_day(const QString& date_text);
    // "+" and "-" in the day box step the day; true when the key was one.
    bool step_day(const QKeyEvent* e);
    // The voucher type and number of a row.
    QString type_at(int row) const;
    QString vno_at(int row) const;

signals:
    void open_asked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads and shows the view asked for; `from` and `to` are the period a
    // print of it names.
    void run(const LedgerRequest& r, const QDate& from, const QDate& to);
    void show_ledger(const LedgerView& view, bool keeps_scroll);

    struct Shown {
        LedgerRequest request;
        QDate from, to;
    };
    std::optional<Shown> shown_;  // the view on screen

    const VoucherMember& m_;
    SharedState& state_;
    std::function<long()> account_;
    QWidget* host_;
};

}  // namespace tarvo::vouchers
