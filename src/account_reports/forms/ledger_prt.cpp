/*
 * Collects the choices for a printed ledger and starts the printing. Combo1 and the exclude grid
 * g1 share the accounts between them: Delete moves one out of Combo1 into g1, and a double click
 * in g1 moves it back. Command1_Click sends the accounts still in Combo1 with the other choices to
 * fill_ledger_print, and print_book gets the result unless the filling was refused or failed.
 */
#include "ledger_prt.h"

#include "account_reports/ledger_table.h"
#include "core/dates.h"
#include "core/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::account_reports {

ledger_prt::ledger_prt(SharedState& state, QWidget* parent)
    : ReportForm(state, "ledger_prt", "Ledger Printing", parent)
{
    const Options what = option_frame(QString(), {"Option4", "Option5", "Option6"},
                                      {"Single Account", "Single Group", "All Accounts"}, 2);
    Option4 = what.first;
    Option5 = what.second;
    Option6 = what.third;
    Check1 = new QCheckBox("One Account Per Page", what.frame);
    Check1->setObjectName("Check1");
    what.frame->layout()->addWidget(Check1);
    masters::ControlRule own_keys;
    own_keys.own_filter = masters::KeyFilter::none;
    Combo1 = list_box("Combo1", QString(), own_keys);
    Combo2 = list_box("Combo2", QString());
    tex1 = date_box("tex1");
    tex2 = date_box("tex2");
    criteria_ = ledger_option_frame("Select", Option1, Option2, Option3);
    QGroupBox* vouchers = voucher_frame(ledger_print_boxes(), exp_vouch);
    const Options mode =
        display_frame("Display &Mode", {"Draft Print", "Draft Print Preview", "Inkjet / Laser Print"}, Optprt,
                      Optprv, Optscr);
    Command1 = button("Command1", "&SHOW", QString());
    g = particulars_panel();
    g->setFixedSize(360, 150);
    g1 = grid("g1");
    setup_grid(g1, {"Exclude List", ""}, {3600, 0}, {Qt::AlignLeft, Qt::AlignLeft});
    // The hidden column keeps the account code as text, which g1_DblClick needs to put the account
    // back into Combo1.
    g1->setColumnHidden(1, true);
    g1->horizontalHeader()->setStretchLastSection(false);
    g1->setFixedSize(260, 150);

    auto* fields = new QGridLayout;
    add_row(fields, "Select ( &5 )", Combo1);
    add_row(fields, "Group", Combo2);
    add_row(fields, "From", tex1);
    add_row(fields, "To", tex2);
    auto* top = new QHBoxLayout;
    top->addWidget(what.frame);
    top->addLayout(fields);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(criteria_.frame);
    left->addWidget(mode.frame);
    middle->addLayout(left);
    middle->addWidget(vouchers);
    middle->addWidget(g);
    middle->addWidget(g1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(middle);
    outer->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &ledger_prt::Command1_Click);
    // Unlike currentIndexChanged, this signal comes only from a user's choice, so removing and
    // inserting entries in code does not run Combo1_Click.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { Combo1_Click(); });
    connect(g1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { g1_DblClick(row); });
    Form_Load();
}

void ledger_prt::Form_Load()
{
    guarded([this] {
        fill_accounts(Combo1, ledger_print_accounts(state_.conn));
        fill_accounts(Combo2, ledger_print_groups(state_.conn));
    });
    tex1->setText(fmt_short_date(state_.fin_yr_start));
    tex2->setText(fmt_short_date(state_.fin_yr_end));
}

void ledger_prt::Combo1_Click()
{
    if (const auto a = chosen_account(Combo1))
        show_particulars(g, a->code);
}

void ledger_prt::Combo1_KeyDown(int key)
{
    const auto a = chosen_account(Combo1);
    if (key != Qt::Key_Delete || !a)
        return;
    grid_add(g1, {a->name, QString::number(a->code)});
    Combo1->removeItem(Combo1->currentIndex());
    // After a removal Qt makes a neighbouring entry current, and a second Delete would exclude
    // that one too. Clearing the choice makes the user pick again.
    Combo1->setCurrentIndex(-1);
}

void ledger_prt::g1_DblClick(int row)
{
    if (row < 0 || row >= g1->rowCount())
        return;
    // Both cells are read before removeRow, which deletes their items.
    insert_sorted({g1->item(row, 0)->text(), g1->item(row, 1)->text().toLong()});
    g1->removeRow(row);
}

void ledger_prt::insert_sorted(const AccountEntry& a)
{
    // Stops at the first name not less than the new one: adding FREIGHT to CASH, RENT, SALES stops
    // at 1 and puts it before RENT, while a name after all others is appended. This relies on the
    // list already being in order, and the comparison is case-sensitive.
    int at = 0;
    while (at < Combo1->count() && Combo1->itemText(at) < a.name) ++at;
    Combo1->insertItem(at, a.name, QVariant::fromValue<qlonglong>(a.code));
}

bool ledger_prt::form_key(QWidget* control, int key)
{
    if (control == Combo1 && key == Qt::Key_Delete) {
        Combo1_KeyDown(key);
        // Delete counts as handled even when no account is chosen and nothing moves.
        return true;
    }
    return false;
}

void ledger_prt::Command1_Click()
{
    LedgerPrintRequest r;
    r.choice = Option4->isChecked()   ? LedgerChoice::single_account
               : Option5->isChecked() ? LedgerChoice::single_group
                                      : LedgerChoice::all_accounts;
    r.account = chosen_account(Combo1);
    r.account_text = Combo1->currentText();
    r.group = chosen_account(Combo2);
    // Exclusion reaches the printing only through this list: accounts moved to g1 are no longer in
    // Combo1 and so are missing here.
    for (int i = 0; i < Combo1->count(); ++i)
        r.listed.push_back({Combo1->itemText(i), long(Combo1->itemData(i).toLongLong())});
    r.one_per_page = Check1->isChecked();
    r.from_text = tex1->text();
    r.to_text = tex2->text();
    r.option = ledger_option(criteria_);
    r.ticked = ticked(exp_vouch);
    // Optprv is not passed, so a preview can be told only by neither of the other two being
    // checked.
    r.display = display(Optprt, Optscr);
    BookFill fill;
    if (!guarded([&] { fill = fill_ledger_print(state_, r); }))
        return;
    // The refusal names its control by object name. For a date box the text is selected, so that
    // typing replaces the refused entry.
    if (fill.refusal && fill.refusal->focus.startsWith("tex"))
        findChild<QLineEdit*>(fill.refusal->focus)->selectAll();
    if (stopped(fill.refusal, fill.busy, fill.failure))
        return;
    // The message does not stop the run; print_book is still called with this filling.
    if (fill.no_summary) {
        box(no_transactions_text, mb_information, "TARVO : NO DATA FOUND");
        Combo1->setFocus();
    }
    last_ = print_book(state_, fill);
}

}  // namespace tarvo::account_reports
