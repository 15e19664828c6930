/*
 * Edits the printing options: copies, printer, paper and format per document kind, plus general
 * switches and numbers. The constructor creates the controls, make_frame groups them by kind and
 * records them in frames_ under the DocKind's number, and Form_Load then fills them from the
 * stored options. Form_Load and Command1_Click walk frames_ with the same index that
 * PrintingOptions uses, so the frames must be made before either runs. SAVE gathers the controls
 * into a PrintingOptions, stores it and has state_ load its options again.
 */
#include "cust_opt.h"

#include "report/printing.h"
#include "users/options.h"
#include "core/master_pattern.h"
#include "core/program_log.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::users {

namespace {

masters::ControlRule no_colour()
{
    masters::ControlRule r;
    r.colour = false;
    return r;
}

// The parent given here is temporary: make_frame moves the button into the frame of its kind and
// gives it its id.
QRadioButton* option(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

constexpr int unlimited = 32767;

}  // namespace

cust_opt::cust_opt(SharedState& state, QWidget* parent)
    : MasterForm(state, "cust_opt", "Printing Options", masters::KeyFilter::backslash, parent)
{
    // Only the three copy boxes take the focus colour.
    Text2 = text_box("Text2", unlimited, QString());
    Text3 = text_box("Text3", unlimited, QString());
    Text1 = text_box("Text1", unlimited, QString());
    Text4 = text_box("Text4", unlimited, QString(), no_colour());
    auto printer_list = [this](const char* name) {
        QComboBox* c = list_box(name, QString(), no_colour());
        c->setEditable(true);  // a stored printer that is not installed is still shown
        return c;
    };
    Combo6 = printer_list("Combo6");
    Combo8 = printer_list("Combo8");
    Combo5 = printer_list("Combo5");
    Combo7 = printer_list("Combo7");
    Combo1 = list_box("Combo1", QString(), no_colour());
    Combo3 = list_box("Combo3", QString(), no_colour());
    Combo2 = list_box("Combo2", QString(), no_colour());
    Combo4 = list_box("Combo4", QString(), no_colour());

    auto* stock_out = new QGroupBox("Stock Out", this);
    stock_out->setObjectName("Frame_stock_out");
    Option1 = option(stock_out, "Option1", "Format 1");
    Option2 = option(stock_out, "Option2", "Format 2");
    Option3 = option(stock_out, "Option3", "Format 3");
    Option4 = option(stock_out, "Option4", "Pre Printed");
    Option9 = option(stock_out, "Option9", "Format 1");
    Option10 = option(stock_out, "Option10", "Format 2");
    Option11 = option(stock_out, "Option11", "Format 3");
    Option12 = option(stock_out, "Option12", "Pre Printed");
    // The caption order differs from the cash and credit frames, and the stored format is the
    // button's position, not its caption. Position 1 is "Format 2" for a cash invoice but "Pre
    // Printed" here, and position 3 is "Pre Printed" there but "Format 2" here. Reordering these
    // buttons would change what stored values mean.
    Option5 = option(stock_out, "Option5", "Format 1");
    Option6 = option(stock_out, "Option6", "Pre Printed");
    Option7 = option(stock_out, "Option7", "Format 3");
    Option8 = option(stock_out, "Option8", "Format 2");
    Option13 = option(stock_out, "Option13", "Format 1");
    Option14 = option(stock_out, "Option14", "Pre Printed");
    Option15 = option(stock_out, "Option15", "Format 3");
    Option16 = option(stock_out, "Option16", "Format 2");
    Check2 = check_box("Check2", "Use Dos Mode Printing", QString(), no_colour());

    auto* frames = new QGridLayout(stock_out);
    frames->addWidget(
        make_frame("&1.  Cash Invoice", int(DocKind::cash), Text2, "Cash Invoice Copies / Print", Combo6,
                   Combo1, {Option1, Option2, Option3, Option4}, Check2),
        0, 0);
    frames->addWidget(
        make_frame("&2.  Credit Invoice", int(DocKind::credit), Text3, "Credit Invoice Copies / Print",
                   Combo8, Combo3, {Option9, Option10, Option11, Option12}, nullptr),
        0, 1);
    frames->addWidget(
        make_frame("&3.  Counter Sales", int(DocKind::counter), Text1, "Delivery Note Copies / Print", Combo5,
                   Combo2, {Option5, Option6, Option7, Option8}, nullptr),
        1, 0);
    frames->addWidget(make_frame("&4.  Debit Note", int(DocKind::debit), Text4, "Debit Note Copies / Print",
                                 Combo7, Combo4, {Option13, Option14, Option15, Option16}, nullptr),
                      1, 1);

    Check3 = check_box("Check3", "Default to BAR Code", QString(), no_colour());
    Check1 = check_box("Check1", "Permit unit rate calculation on purchase price.", QString(), no_colour());
    Check4 = check_box("Check4", "Customer Name and Doctor Name required", QString(), no_colour());
    Check5 = check_box("Check5", "Use VAT Class as P.Tax", QString(), no_colour());
    Text5 = text_box("Text5", unlimited, QString(), no_colour());
    // The percentage check is attached as the box's may_leave rule; Command1_Click runs the same
    // check before it saves.
    masters::ControlRule per_cent = no_colour();
    per_cent.may_leave = [this] { return Text6_Validate(); };
    Text6 = text_box("Text6", unlimited, QString(), per_cent);
    Text7 = text_box("Text7", unlimited, QString(), no_colour());
    Command1 = button("Command1", "&SAVE", QString());

    auto* others = new QGridLayout;
    others->addWidget(Check3, 0, 0);
    others->addWidget(Check1, 1, 0);
    others->addWidget(Check4, 2, 0);
    others->addWidget(Check5, 3, 0);
    auto* numbers = new QGridLayout;
    add_row(numbers, "Max Items in Bill", Text5);
    add_row(numbers, "Auto Daily Order %", Text6);
    add_row(numbers, "% Reduction in cr notes", Text7);
    others->addLayout(numbers, 0, 1, 4, 1);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(stock_out);
    lay->addLayout(others);
    lay->addWidget(Command1, 0, Qt::AlignRight);

    // activated is sent when the user picks an entry, not when setCurrentIndex is called.
    // Form_Load can therefore set the cash paper without overwriting the credit and counter
    // papers.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, &cust_opt::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &cust_opt::Command1_Click);
    Form_Load();
}

// kind selects both the paper list and the slot in frames_. The controls arrive with another
// parent and are moved into the new frame, which the caller's layout then places inside "Stock
// Out". extra may be null; only the cash frame passes one.
QGroupBox* cust_opt::make_frame(const QString& caption, int kind, QLineEdit* copies,
                                const QString& copies_label, QComboBox* printer, QComboBox* paper,
                                const std::array<QRadioButton*, 4>& buttons, QCheckBox* extra)
{
    auto* frame = new QGroupBox(caption, copies->parentWidget());
    auto* grid = new QGridLayout(frame);
    for (QWidget* w : std::initializer_list<QWidget*>{copies, printer, paper}) w->setParent(frame);
    paper->addItems(paper_items(DocKind(kind)));
    paper->setCurrentIndex(-1);
    add_row(grid, copies_label, copies);
    add_row(grid, "Printer", printer);
    add_row(grid, "Paper", paper);
    auto* group = new QButtonGroup(frame);
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setParent(frame);
        // The ids 0 to 3 are the format values that are saved and loaded.
        group->addButton(buttons[i], i);
        row->addWidget(buttons[i]);
    }
    grid->addLayout(row, 3, 0, 1, 2);
    if (extra) {
        extra->setParent(frame);
        grid->addWidget(extra, 4, 0, 1, 2);
    }
    frames_[kind] = Frame{copies, printer, paper, group};
    return frame;
}

// Checks the button whose id equals the given value and clears the others. With ids 0 to 3, a
// value of 2 checks the third button, and -1 matches none, so the group ends up empty.
void cust_opt::choose_button(QButtonGroup* group, int button)
{
    // An exclusive group cannot show "none chosen" by itself.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == button);
    group->setExclusive(true);
}

void cust_opt::Form_Load()
{
    // Declared outside the try so that it keeps what was read: if load_options fails after a
    // successful read, the error is logged and the fields are still filled.
    std::optional<PrintingOptions> o;
    try {
        o = read_printing_options(state_.conn);
        if (o)
            state_.load_options();
    } catch (const DbError& e) {
        // a missing column leaves the fields empty; a lost server is the
        // application's to tell
        if (e.connection_lost())
            throw;
        log_passed_over("cust_opt: read_printing_options", e);
    }
    if (!o)
        box(options_text::fill_in_now(), mb_critical, options_text::title_critical);

    QStringList printers;
    try {
        printers = print_service().printers();
    } catch (const std::exception& e) {
        // no print service: the lists stay empty
        qCWarning(log_area()) << "cust_opt: printers passed over" << e.what();
    }
    for (int k = 0; k < doc_kinds; ++k) {
        Frame& f = frames_[k];
        // Keeps the box from announcing the passing states while its list is rebuilt; the block
        // ends with this turn of the loop.
        const QSignalBlocker block(f.printer);
        f.printer->clear();
        f.printer->addItems(printers);
        f.printer->setCurrentIndex(-1);
        if (o) {
            f.copies->setText(o->copies[k]);
            // A stored name that is not in the list gives -1 and is put in as plain text. SAVE
            // reads the text rather than the position, so the name of an absent printer survives
            // being loaded and saved.
            const int at = f.printer->findText(o->printers[k]);
            if (at >= 0)
                f.printer->setCurrentIndex(at);
            else
                f.printer->setEditText(o->printers[k]);
            // The paper is kept as a position in the list from paper_items, so changing the order
            // of that list would change what stored values select.
            f.paper->setCurrentIndex(o->papers[k]);
            choose_button(f.formats, o->formats[k]);
        }
    }
    // Without stored options the printer lists are filled, but the other controls keep the state
    // the constructor gave them.
    if (!o)
        return;
    // This switch sits in the cash frame but has no place in Frame, so it is loaded and saved
    // apart from the loop.
    Check2->setChecked(o->cash_dos);
    Check3->setChecked(o->def_bar_code);
    Check1->setChecked(o->unit_rate);
    Check4->setChecked(o->p_name);
    Check5->setChecked(o->lock_ptax);
    Text5->setText(o->max_items);
    Text6->setText(o->per_order);
    Text7->setText(o->cr_disc);
    move(0, 0);
}

// Picking the third cash paper selects the third entry in the other two lists. The debit note
// paper is left alone, and the two followers can still be changed separately until a cash paper is
// picked again.
void cust_opt::Combo1_Click()
{
    // The counter and credit papers follow the cash paper's position.
    Combo2->setCurrentIndex(Combo1->currentIndex());
    Combo3->setCurrentIndex(Combo1->currentIndex());
}

bool cust_opt::Text6_Validate()
{
    return per_order_acceptable(Text6->text());
}

void cust_opt::Command1_Click()
{
    // Asked again here so that saving does not depend on the focus having left the box.
    if (!Text6_Validate()) {
        Text6->setFocus();
        return;
    }
    PrintingOptions o;
    for (int k = 0; k < doc_kinds; ++k) {
        const Frame& f = frames_[k];
        o.copies[k] = f.copies->text();
        o.printers[k] = f.printer->currentText();
        o.papers[k] = f.paper->currentIndex();
        // Gives -1 when no format is chosen, which choose_button shows as an empty group on the
        // next load.
        o.formats[k] = f.formats->checkedId();
    }
    o.cash_dos = Check2->isChecked();
    o.def_bar_code = Check3->isChecked();
    o.unit_rate = Check1->isChecked();
    o.p_name = Check4->isChecked();
    o.lock_ptax = Check5->isChecked();
    o.max_items = Text5->text();
    o.per_order = Text6->text();
    o.cr_disc = Text7->text();
    // The reload comes after the save, so a save that throws leaves the options in state_ as they
    // were.
    guarded([this, &o] {
        save_printing_options(state_.conn, o);
        state_.load_options();
    });
}

}  // namespace tarvo::users
