/*
 * Gathers the choices of two VAT report screens and takes each through a plan step and then a
 * print step. Each constructor ends with Form_Load, which writes into boxes that must exist by
 * then. A click fills a request from the controls, has it planned, and prints only when the plan
 * does not stop it. The register screen first looks for unaccounted purchases, and ticking its
 * unaccounted invoices box shuts off the VAT format.
 */
#include "vat_forms.h"

#include "account_reports/vat_invoices.h"
#include "account_reports/vat_registers.h"
#include "core/dates.h"
#include "core/msgbox.h"
#include "credit_note_opening/stock_lists.h"
#include "screen_kit/desk.h"

#include <QCheckBox>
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

// ---------------------------------------------------------------- sal_reg

sal_reg::sal_reg(SharedState& state, QWidget* parent) : ReportForm(state, "sal_reg", "VAT Reports", parent)
{
    err_msg = new QLabel(this);
    err_msg->setObjectName("err_msg");
    err_msg->setStyleSheet("color: red");
    // Both tells go to err_msg instead of a message box, so the title and style stay unused. The
    // label is made first because date_box copies its pointer into the test.
    DateRule rule;
    rule.not_a_date = {DateTell::How::label, "INVALID DATE", QString(), 0};
    rule.outside_year = {DateTell::How::label, outside_year_text, QString(), 0};
    tex1 = date_box("tex1", rule, err_msg);
    tex2 = date_box("tex2", rule, err_msg);
    Combo1 = list_box("Combo1", QString());
    // The list position is the register index sent in the request: 0 for ALL up to 4 for SALES
    // RETURN, and -1 while nothing is chosen.
    Combo1->addItems({"ALL", "PURCHASE REGISTER", "PURCHASE RETURNS", "SALES REGISTER", "SALES RETURN"});
    Combo1->setCurrentIndex(-1);

    auto* format = new QGroupBox("Report &Format", this);
    auto* fl = new QVBoxLayout(format);
    QRadioButton** opts[] = {&Opt1, &Opt2, &Opt3, &Opt4, &opt5};
    const char* names[] = {"Opt1", "Opt2", "Opt3", "Opt4", "opt5"};
    const char* captions[] = {"Billwise", "Summary, Monthwise", "Partywise", "Summary, Partywise",
                              "Summary ( Covering Sheet )"};
    for (int i = 0; i < 5; ++i) {
        *opts[i] = new QRadioButton(captions[i], format);
        (*opts[i])->setObjectName(names[i]);
        fl->addWidget(*opts[i]);
    }
    Opt1->setChecked(true);
    const Options mode = display_frame(
        "Display &Mode", {"Draft Print", "Draft Print Preview", "Screen / Inkjet / Laser Print"}, Optprt,
        Optprv, Optscr);
    Check1 = check_box("Check1", "Print Report In VAT Format", QString());
    Check2 = check_box("Check2", "Unaccounted Invoices", QString());
    Command1 = button("Command1", "&SHOW", QString());

    auto* fields = new QGridLayout;
    add_row(fields, "From", tex1);
    add_row(fields, "To", tex2);
    add_row(fields, "Select ( &5 )", Combo1);
    auto* frames = new QHBoxLayout;
    frames->addWidget(format);
    frames->addWidget(mode.frame);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addLayout(frames);
    outer->addWidget(Check1);
    outer->addWidget(Check2);
    outer->addWidget(Command1);
    outer->addWidget(err_msg);
    connect(Check2, &QCheckBox::clicked, this, &sal_reg::Check2_Click);
    connect(Command1, &QPushButton::clicked, this, &sal_reg::Command1_Click);
    Form_Load();
}

void sal_reg::Form_Load()
{
    tex1->setText(fmt_short_date(state_.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
}

// Unaccounted vouchers have no VAT-format layouts.
void sal_reg::Check2_Click()
{
    // The tick is removed as well as the box disabled, because a disabled check box keeps its
    // state and Command1_Click reads it regardless. Unticking Check2 enables Check1 again but does
    // not bring its tick back.
    if (Check2->isChecked())
        Check1->setChecked(false);
    Check1->setEnabled(!Check2->isChecked());
}

void sal_reg::Command1_Click()
{
    bool unaccounted_purchases = false;
    if (!guarded(
            [&] { unaccounted_purchases = credit_note_opening::has_unaccounted_purchases(state_.conn); }))
        return;
    // The question is asked only when such purchases exist. Yes gives up the report for the list,
    // even when no desk is found to open it; any other answer goes on to the report.
    if (unaccounted_purchases &&
        box("UNACCOUNTED PURCHASES FOUND. DISPLAY LIST?", mb_yes_no + mb_information, "TARVO ") == ans_yes) {
        if (Desk* desk = Desk::of(this))
            desk->open_form("pur_unacc");
        return;
    }

    VatRequest r;
    r.from_text = tex1->text();
    r.to_text = tex2->text();
    r.register_index = Combo1->currentIndex();
    const QRadioButton* opts[] = {Opt1, Opt2, Opt3, Opt4, opt5};
    // VatFormat's values must follow the order of the buttons: opt5, the covering sheet, gives
    // VatFormat(4).
    for (int i = 0; i < 5; ++i)
        if (opts[i]->isChecked())
            r.format = VatFormat(i);
    r.display = display(Optprt, Optscr);
    r.vat_format = Check1->isChecked();
    r.unaccounted = Check2->isChecked();
    VatPlan plan;
    if (!guarded([&] { plan = plan_vat_report(state_, r); }))
        return;
    // A control named in the plan stops the run: the focus moves there without a message from this
    // form, and nothing is printed.
    if (!plan.focus.isEmpty()) {
        if (QWidget* w = findChild<QWidget*>(plan.focus))
            w->setFocus();
        return;
    }
    if (stopped(std::nullopt, plan.busy, plan.failure))
        return;
    last_ = print_vat_report(state_, r, plan);
}

// ---------------------------------------------------------------- sales_acct

sales_acct::sales_acct(SharedState& state, QWidget* parent)
    : ReportForm(state, "sales_acct", "VAT Reports ( Inv )", parent)
{
    DateRule rule;
    rule.not_a_date = {DateTell::How::box, "INVALID DATE", QString(), mb_ok};
    rule.outside_year = {DateTell::How::box, outside_year_text, QString(), mb_ok};
    Combo_sal = list_box("Combo_sal", QString());
    tex1 = date_box("tex1", rule);
    tex2 = date_box("tex2", rule);
    // Two names and captions serve three buttons, so the third comes out blank; it is hidden and
    // its pointer is not kept. Billwise, at place 1, is preset.
    const Options format =
        option_frame("Report &Format", {"Opt_day_sum", "Opt_bil_sum"}, {"Daywise", "Billwise"}, 1);
    format.third->hide();
    Opt_day_sum = format.first;
    Opt_bil_sum = format.second;
    const Options mode = option_frame("Display &Mode", {"Optprv", "Optprt", "Optscr"},
                                      {"Draft Preview", "Draft Print", "Screen / Inkjet / Laser"}, 2);
    Optprv = mode.first;
    Optprt = mode.second;
    Optscr = mode.third;
    Command1 = button("Command1", "&SHOW", QString());

    auto* fields = new QGridLayout;
    add_row(fields, "Transaction", Combo_sal);
    add_row(fields, "From", tex1);
    add_row(fields, "To", tex2);
    auto* frames = new QHBoxLayout;
    frames->addWidget(format.frame);
    frames->addWidget(mode.frame);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addLayout(frames);
    outer->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &sales_acct::Command1_Click);
    Form_Load();
}

void sales_acct::Form_Load()
{
    // Clearing first lets the slot run again without doubling the entries, and -1 undoes the combo
    // box's own choice of its first item.
    Combo_sal->clear();
    Combo_sal->addItems(vat_invoice_kinds(counter_sales_hidden(state_)));
    Combo_sal->setCurrentIndex(-1);
    tex1->setText(fmt_short_date(state_.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
}

void sales_acct::Command1_Click()
{
    VatInvoiceRequest r;
    // The position in the list Form_Load filled, or -1 while nothing is chosen.
    r.kind = Combo_sal->currentIndex();
    r.from_text = tex1->text();
    r.to_text = tex2->text();
    r.billwise = Opt_bil_sum->isChecked();
    r.display = Optprt->isChecked()   ? Display::draft_print
                : Optscr->isChecked() ? Display::screen
                                      : Display::draft_preview;
    const VatInvoicePlan plan = plan_vat_invoice_report(state_, r);
    // No busy mark is passed, so only a refusal can stop the run here.
    if (stopped(plan.refusal, false))
        return;
    last_ = print_vat_invoice_report(state_, plan);
}

}  // namespace tarvo::account_reports
