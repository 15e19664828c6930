/*
 * Takes the choices for one cash or bank book and prints it. The constructor builds the fields and
 * ends by calling Form_Load, which fills the account list and the starting period. SHOW packs the
 * fields into one request, has fill_cash_book work it out and passes the outcome to print_book.
 */
#include "daybok.h"

#include "account_reports/ledger_table.h"
#include "core/dates.h"
#include "core/msgbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::account_reports {

daybok::daybok(SharedState& state, QWidget* parent) : ReportForm(state, "daybok", "Cash / Bank Books", parent)
{
    // Made before the date boxes, because both are given this label for their messages.
    err_msg = new QLabel(this);
    err_msg->setObjectName("err_msg");
    err_msg->setStyleSheet("color: red");
    Combo1 = list_box("Combo1", QString());
    // The two dates differ in one point: a from date that is no date is told in a message box, a
    // to date on the label. A date outside the year goes to the label for both.
    DateRule from_rule;
    from_rule.not_a_date = {DateTell::How::box, "INVALID DATE.", "TARVO : INVALID DATA.", mb_critical};
    from_rule.outside_year = {DateTell::How::label, outside_year_text, QString(), 0};
    DateRule to_rule;
    to_rule.not_a_date = {DateTell::How::label, "INVALID DATE.", QString(), 0};
    to_rule.outside_year = {DateTell::How::label, outside_year_text, QString(), 0};
    tex1 = date_box("tex1", from_rule, err_msg);
    tex2 = date_box("tex2", to_rule, err_msg);
    criteria_ = ledger_option_frame("Report &Criteria", Option1, Option2, Option3);
    QGroupBox* vouchers = voucher_frame(cash_book_boxes(), exp_vouch);
    const Options mode = display_frame(
        "&Display Mode", {"Draft Print", "Draft Preview", "Screen / Inkjet / Laser"}, Optprt, Optprv, Optscr);
    Command1 = button("Command1", "&SHOW", QString());

    auto* fields = new QGridLayout;
    add_row(fields, "Select ( &5 )", Combo1);
    add_row(fields, "From", tex1);
    add_row(fields, "To", tex2);
    auto* frames = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(criteria_.frame);
    left->addWidget(mode.frame);
    frames->addLayout(left);
    frames->addWidget(vouchers);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addLayout(frames);
    outer->addWidget(Command1);
    outer->addWidget(err_msg);
    connect(Command1, &QPushButton::clicked, this, &daybok::Command1_Click);
    // Must come last, since it writes into widgets made above.
    Form_Load();
}

void daybok::Form_Load()
{
    // The guard's result is not looked at, so the dates are set even if the accounts could not be
    // read.
    guarded([this] { fill_accounts(Combo1, cash_bank_accounts(state_.conn)); });
    tex1->setText(fmt_short_date(state_.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
}

void daybok::Command1_Click()
{
    CashBookRequest r;
    r.account = chosen_account(Combo1);
    r.from_text = tex1->text();
    r.to_text = tex2->text();
    r.option = ledger_option(criteria_);
    r.ticked = ticked(exp_vouch);
    r.display = display(Optprt, Optscr);
    BookFill fill;
    if (!guarded([&] { fill = fill_cash_book(state_, r); }))
        return;
    // A fill that got through the guard can still carry a refusal or a busy state, so it is tested
    // separately before anything is printed.
    if (stopped(fill.refusal, fill.busy, fill.failure))
        return;
    // An empty summary does not end the run: the message is set, and the fill still goes on to
    // print_book.
    if (fill.no_summary) {
        err_msg->setText(no_transactions_text);
        Combo1->setFocus();
    }
    last_ = print_book(state_, fill);
}

}  // namespace tarvo::account_reports
