/*
 * SHOW runs cash_collection over the criteria on screen, lists its bills in g1 and its notes in
 * g2, and keeps the whole result in shown_. PRINT reads no rows itself: it hands shown_ to
 * print_cash_collection with the criteria as they stand when it is pressed. Grids and shown_ are
 * therefore emptied together, both when a user is picked and at the start of each SHOW, so that
 * what can be printed stays in step with what is listed.
 */
#include "cash_col.h"

#include "stock_reports/sales_lists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::stock_reports {

cash_col::cash_col(SharedState& state, QWidget* parent)
    : ReportScreenForm(state, "cash_col", "Userwise Cash Collection", false, parent)
{
    Combo1 = list_box("Combo1", QString());
    Text1 = text_box("Text1", 10, QString());
    Text2 = text_box("Text2", 10, QString());
    Text4 = text_box("Text4", 10, QString());
    Text3 = text_box("Text3", 10, QString());
    for (auto [name, box] : {std::pair{"Text1", Text1}, {"Text2", Text2}, {"Text4", Text4}, {"Text3", Text3}})
        bind_field(name, box);
    Command2 = button("Command2", "&SHOW", QString());
    Cmd_prt = button("Cmd_prt", "&PRINT", QString());
    Check1 = check_box("Check1", "Laser Print", QString());
    Check_sum = check_box("Check_sum", "Summary", QString());
    g1 = grid("g1");
    g2 = grid("g2");
    const Qt::Alignment l = Qt::AlignLeft, r = Qt::AlignRight;
    // One alignment list serves both grids: two left columns and six right ones, matching the
    // eight widths given to each.
    const QList<Qt::Alignment> align{l, l, r, r, r, r, r, r};
    setup_grid(g1, cash_col_headings(state.vat_scheme, false), {1500, 1600, 1800, 1800, 1800, 1800, 1800, 1800},
               align);
    setup_grid(g2, cash_col_headings(state.vat_scheme, true), {1800, 1800, 1800, 1800, 1800, 1800, 1800, 1800},
               align);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label5 = new QLabel(this);
    Label3->setObjectName("Label3");
    Label4->setObjectName("Label4");
    Label5->setObjectName("Label5");

    auto* top = new QGridLayout;
    add_row(top, "User ( &5 )", Combo1);
    auto* bills = new QGroupBox("Cash Bill No.s", this);
    auto* bl = new QGridLayout(bills);
    add_row(bl, "From", Text1);
    add_row(bl, "To", Text2);
    auto* notes = new QGroupBox("Credit Note Nos", this);
    auto* nl = new QGridLayout(notes);
    add_row(nl, "From", Text4);
    add_row(nl, "To", Text3);
    auto* options = new QGroupBox("Print Options ( &2 )", this);
    auto* ol = new QVBoxLayout(options);
    ol->addWidget(Check1);
    ol->addWidget(Check_sum);
    auto* row = new QHBoxLayout;
    row->addLayout(top);
    row->addWidget(bills);
    row->addWidget(notes);
    row->addWidget(options);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Cmd_prt);
    row->addLayout(buttons);
    auto* totals = new QHBoxLayout;
    totals->addWidget(Label3);
    totals->addWidget(Label4);
    totals->addWidget(Label5);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addWidget(g1, 2);
    outer->addWidget(g2, 1);
    outer->addLayout(totals);
    g1->setMinimumSize(1000, 220);
    g2->setMinimumSize(1000, 120);

    connect(Combo1, &QComboBox::activated, this, &cash_col::Combo1_Click);
    connect(Command2, &QPushButton::clicked, this, &cash_col::Command2_Click);
    connect(Cmd_prt, &QPushButton::clicked, this, &cash_col::Cmd_prt_Click);
    // "ALL" goes in first, so it holds index 0, which criteria() relies on. If sales_lists fails,
    // fill_list is not reached and not even "ALL" is offered.
    guarded([this] {
        std::vector<masters::ListEntry> users{{"ALL", 0}};
        for (masters::ListEntry e : sales_lists(state_.conn).users) {
            e.text = e.text.toUpper();
            users.push_back(e);
        }
        fill_list(Combo1, users);
        Combo1->setCurrentIndex(0);
    });
}

CashColCriteria cash_col::criteria() const
{
    CashColCriteria c;
    // Index 0 is "ALL" and -1 is no choice; both leave userid at its default. From index 1 on, the
    // key of the chosen entry is the user.
    if (Combo1->currentIndex() > 0)
        c.userid = long(chosen_key(Combo1).value_or(0));
    c.user_text = Combo1->currentText();
    c.cash_from = Text1->text();
    c.cash_to = Text2->text();
    // The note boxes run against their numbers: Text4 is "From" and Text3 is "To", as laid out in
    // the constructor.
    c.note_from = Text4->text();
    c.note_to = Text3->text();
    return c;
}

void cash_col::Combo1_Click()
{
    // Without this, PRINT would still hold the rows of the user chosen before.
    shown_ = {};
    grid_clear(g1);
    grid_clear(g2);
}

void cash_col::Command2_Click()
{
    grid_clear(g1);
    grid_clear(g2);
    // Cleared ahead of the early returns, so a missing user, a failed read or a stopped run leaves
    // nothing to print.
    shown_ = {};
    if (Combo1->currentIndex() < 0) {
        Combo1->setFocus();
        return;
    }
    CashCollection c;
    if (!guarded([&] { c = cash_collection(state_.conn, criteria()); }))
        return;
    // Warnings are told before stop is tested, so a run that ends here still gives its reasons.
    for (const masters::Refusal& w : c.warnings) tell(w);
    if (c.stop)
        return;
    for (const CashColLine& l : c.bills) grid_add(g1, l.cells());
    for (const CashColLine& l : c.notes) grid_add(g2, l.cells());
    Label3->setText(c.label3);
    Label4->setText(c.label4);
    Label5->setText(c.label5);
    // The move comes last because the grids and labels above still read from c.
    shown_ = std::move(c);
}

void cash_col::Cmd_prt_Click()
{
    guarded([this] {
        // Both flags are plain bools, the summary one before the laser one; swapping them would
        // compile without complaint.
        last_ = print_cash_collection(state_, criteria(), shown_, Check_sum->isChecked(), Check1->isChecked());
    });
}

}  // namespace tarvo::stock_reports
