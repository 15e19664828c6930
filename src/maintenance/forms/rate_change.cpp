/*
 * Changes rates and tax rates across the stock rows, and switches the tax rules of a state. The
 * three bulk handlers share one path: check the input, count the rows, let proceed_with confirm
 * that number, then run the change. The two rule buttons go through set_tax_rules instead, which
 * asks nothing and words the result. Errors from the database end in failed, so a handler reaches
 * its closing message only when its call returned.
 */
#include "rate_change.h"

#include "core/shared_state.h"
#include "maintenance/rates_and_tax.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo {

namespace {

// These texts are shown in both tax lists and parsed to Money by Command3_Click, so an entry has
// to be a plain number.
const QStringList tax_rates{"4.00", "5.00", "12.5", "13.5", "0"};

}  // namespace

rate_change::rate_change(SharedState& state, QWidget* parent)
    : QWidget(parent),
      Label6(new QLabel("Change rates after changing tax rates. Wrong operation your risk", this)),
      Frame1(new QGroupBox("Rate Changes", this)),
      Combo2(new QComboBox(Frame1)),
      Combo1(new QComboBox(Frame1)),
      Text1(new QLineEdit("1", Frame1)),
      Frame3(new QGroupBox(Frame1)),
      Option1(new QRadioButton("Decrease", Frame3)),
      Check1(new QCheckBox("Decrease if margin is bellow 16 %  ( No changes if margin is more than 16 %", Frame1)),
      Command1(new QPushButton("Do changes", Frame1)),
      Frame2(new QGroupBox("Tax Changes All Products", this)),
      Combo3(new QComboBox(Frame2)),
      Combo4(new QComboBox(Frame2)),
      Command3(new QPushButton("Do changes", Frame2)),
      Command4(new QPushButton("Restore Original Values", this)),
      Command5(new QPushButton("Set software to new Karantaka Rules", this)),
      Command6(new QPushButton("Set software to new Maharashtra Rules", this)),
      state_(state)
{
    setObjectName("rate_change");
    setWindowTitle("Change Rates and Tax");
    const std::pair<QWidget*, const char*> names[] = {
        {Label6, "Label6"},   {Frame1, "Frame1"},     {Combo2, "Combo2"},     {Combo1, "Combo1"},
        {Text1, "Text1"},     {Frame3, "Frame3"},     {Option1, "Option1"},   {Check1, "Check1"},
        {Command1, "Command1"}, {Frame2, "Frame2"},   {Combo3, "Combo3"},     {Combo4, "Combo4"},
        {Command3, "Command3"}, {Command4, "Command4"}, {Command5, "Command5"}, {Command6, "Command6"}};
    for (const auto& [w, name] : names) w->setObjectName(name);
    Option1->setChecked(true);
    Combo1->addItems({"ALL", "4.00", "5.00", "12.5", "13.5"});
    // Nothing is chosen at the start here or in the two tax lists; Command3_Click does nothing
    // until both of its lists have a choice.
    Combo1->setCurrentIndex(-1);
    Combo3->addItems(tax_rates);
    Combo4->addItems(tax_rates);
    Combo3->setCurrentIndex(-1);
    Combo4->setCurrentIndex(-1);

    auto* f3 = new QVBoxLayout(Frame3);
    f3->addWidget(Option1);
    auto* f1 = new QGridLayout(Frame1);
    auto* Label1 = new QLabel("Select ( &5 )", Frame1);
    Label1->setBuddy(Combo2);
    f1->addWidget(Label1, 0, 0);
    f1->addWidget(Combo2, 0, 1);
    f1->addWidget(new QLabel("VAT Class", Frame1), 1, 0);
    f1->addWidget(Combo1, 1, 1);
    f1->addWidget(new QLabel("Change in %", Frame1), 2, 0);
    f1->addWidget(Text1, 2, 1);
    f1->addWidget(Frame3, 3, 0);
    f1->addWidget(Check1, 4, 0, 1, 2);
    f1->addWidget(Command1, 5, 1);
    auto* f2 = new QGridLayout(Frame2);
    f2->addWidget(new QLabel("Tax Rate", Frame2), 0, 0);
    f2->addWidget(Combo3, 0, 1);
    f2->addWidget(new QLabel("New Tax Rate", Frame2), 1, 0);
    f2->addWidget(Combo4, 1, 1);
    f2->addWidget(Command3, 2, 1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label6, 0, 0, 1, 2);
    grid->addWidget(Frame1, 1, 0);
    grid->addWidget(Frame2, 1, 1);
    grid->addWidget(Command4, 2, 1);
    grid->addWidget(Command5, 3, 0);
    grid->addWidget(Command6, 3, 1);

    connect(Command1, &QPushButton::clicked, this, &rate_change::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &rate_change::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &rate_change::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &rate_change::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &rate_change::Command6_Click);
    Form_Load();
}

// Fills the manufacturer list, with "ALL" at index 0 and the manufacturers from index 1.
// Command1_Click depends on that order.
void rate_change::Form_Load()
{
    Combo2->clear();
    try {
        const auto makers = manufacturers_by_name(state_.conn);
        // With no manufacturers the list stays empty, its index stays -1, and Command1_Click
        // returns at its first test.
        if (makers.empty()) {
            state_.ask("NO MANUFACTURERS CREATED.", mb_information, "TARVO : DATA NOT FOUND");
            Combo2->setFocus();
            return;
        }
        Combo2->addItem("ALL");
        // The code travels as the item's data, so two manufacturers of the same name are still
        // told apart.
        for (const auto& [code, name] : makers) Combo2->addItem(name, QVariant::fromValue<qlonglong>(code));
        Combo2->setCurrentIndex(-1);
    } catch (const DbError& e) {
        failed(e.message());
        return;
    }
    // A table in use elsewhere leaves the saved rates to the next opening.
    keep_original_tax_rates(state_.conn);
}

// The caller counts the rows with the same criteria it will then change by, so the user agrees to
// a definite number. Any answer but yes cancels.
bool rate_change::proceed_with(int rows)
{
    return state_.ask(QString::number(rows) + " STOCK ROWS WILL BE CHANGED. PROCEED?",
                      mb_yes_no + mb_question + mb_default2, "TARVO") == ans_yes;
}

// The text says that nothing was changed, so call this only where the failed step left the data as
// it was.
void rate_change::failed(const QString& message)
{
    state_.ask("NO CHANGES DONE.\n\n" + message, mb_critical, "TARVO");
}

void rate_change::Command1_Click()
{
    if (Combo2->currentIndex() < 0)
        return;
    // Text that is no number puts the cursor back in the field without a message, and no row is
    // counted or changed.
    const std::optional<Money> percent = Money::parse(Text1->text().trimmed());
    if (!percent) {
        Text1->setFocus();
        return;
    }
    RateChange change;
    // Index 0 is "ALL": man_code then keeps its initial value. From index 1 up the manufacturer's
    // code is read from the item.
    if (Combo2->currentIndex() > 0)
        change.man_code = Combo2->currentData().toLongLong();
    change.vat_class = Combo1->currentText();
    change.percent = *percent;
    try {
        // The count stands inside the try as well, so a failing count is reported and the change
        // is not attempted.
        if (!proceed_with(rows_for_rate_change(state_.conn, change)))
            return;
        change_rates(state_.conn, change);
    } catch (const DbError& e) {
        failed(e.message());
        return;
    }
    state_.ask("Changes Done", mb_ok, QString());
}

void rate_change::Command3_Click()
{
    if (Combo3->currentIndex() < 0 || Combo4->currentIndex() < 0)
        return;
    // Both texts come from the fixed list, so there is no failed parse to handle here, unlike the
    // typed percentage in Command1_Click.
    const Money present = Money::from_text(Combo3->currentText());
    const Money next = Money::from_text(Combo4->currentText());
    try {
        if (!proceed_with(rows_of_tax_rate(state_.conn, present)))
            return;
        change_tax_rate(state_.conn, present, next);
    } catch (const DbError& e) {
        failed(e.message());
        return;
    }
    state_.ask("CHANGES DONE", mb_ok, "TARVO");
}

void rate_change::Command4_Click()
{
    try {
        // The same steps without input: the rows to restore are counted and confirmed before the
        // original rates are put back.
        if (!proceed_with(rows_to_restore(state_.conn)))
            return;
        restore_original_tax_rates(state_.conn);
    } catch (const DbError& e) {
        failed(e.message());
        return;
    }
    state_.ask("Changes Done", mb_ok, QString());
}

void rate_change::Command5_Click()
{
    // The state's function is passed as a pointer together with the words for a data file of
    // another state; the rest is common to both buttons.
    set_tax_rules(set_karnataka_rules, "THIS IS FOR KARNATAKA STATE. CHANGES NOT POSSIBLE");
}

void rate_change::Command6_Click()
{
    set_tax_rules(set_maharashtra_rules, "THIS IS FOR MAHARASHTRA STATE. CHANGES NOT POSSIBLE");
}

// Runs one state's rule function and turns its result into a message. Only an exception goes to
// failed; a refusal comes back as a TaxRules value and has its own wording.
void rate_change::set_tax_rules(TaxRules (*rules)(Db&), const QString& other_state)
{
    TaxRules r;
    try {
        r = rules(state_.conn);
    } catch (const DbError& e) {
        failed(e.message());
        return;
    }
    switch (r) {
        case TaxRules::bad_tin:
            state_.ask("CHANGE YOUR TIN IN MASTER DETALS AS SAME IS INCORRECT. ACTUAL TIN IS REQUIRED TO SET NEW RULES",
                       mb_ok, QString());
            break;
        case TaxRules::other_state:
            state_.ask(other_state, mb_ok, QString());
            break;
        case TaxRules::not_possible:
            state_.ask("CHANGES NOT POSSIBLE.", mb_ok, QString());
            break;
        case TaxRules::changed:
            // Set only when the rules were changed, so that the running session follows the new
            // scheme at once and keeps its old one after a refusal.
            state_.vat_scheme = 2;
            state_.ask("CHANGES DONE", mb_ok, QString());
            break;
    }
}

}  // namespace tarvo
