/*
 * Lists the vouchers of a chosen period in a grid and hands a picked one to its entry screen. SHOW
 * checks the two dates, fetches the rows into the form's own vector and has the grid's model
 * announce the change; the model reads that vector directly, so each replacement or sort must be
 * followed by a refill. A heading click sorts the same vector without fetching again. Double click
 * and Enter share one path that opens the entry screen, asks, and then passes the voucher number
 * over. Keys reach the form through an event filter and a key table built once in the constructor.
 */
#include "vouch_list.h"

#include "voucher_screen_util.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "screen_kit/desk.h"
#include "vouchers/voucher_list.h"
#include "voucher_entry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractTableModel>
#include <QTableView>
#include <utility>

namespace tarvo::vouchers {

namespace {

// A width of 0 means the column is built hidden; its text still sits in each row, which is how the
// serial reaches g1_DblClick without being seen.
struct Heading {
    const char* text;
    int width;
    Qt::Alignment align;
};
// Widths in layout units; " A/c Typ" shows only with "All".
const Heading headings[voucher_list_columns] = {
    {"V. No.", 700, Qt::AlignLeft},         {"V. Typ", 700, Qt::AlignLeft},
    {" A/c Typ", 0, Qt::AlignHCenter},      {"V. Date", 900, Qt::AlignLeft},
    {"Credit A/c", 2500, Qt::AlignLeft},    {"Amount", 1400, Qt::AlignRight},
    {"Debit A/c", 2500, Qt::AlignLeft},     {"Bill / Chq.  No.", 1450, Qt::AlignLeft},
    {"Narration", 4150, Qt::AlignLeft},     {"rec no.", 0, Qt::AlignLeft},
    {"date related no.", 0, Qt::AlignLeft}, {"sl no.", 0, Qt::AlignLeft},
};

}  // namespace

// The list's rows as the grid reads them: one empty row while there is none.
class vouch_list::Rows : public QAbstractTableModel {
public:
    explicit Rows(const std::vector<QStringList>& rows, QObject* parent)
        : QAbstractTableModel(parent), rows_(rows)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // No vouchers gives 1 row, 40 give 40. That makes row 0 a valid index with nothing behind
        // it, so whoever turns a grid row into a voucher must test it against rows.size().
        return parent.isValid() ? 0 : std::max<int>(1, int(rows_.size()));
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : voucher_list_columns;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(headings[i.column()].align | Qt::AlignVCenter);
        // The row test covers the empty row shown for an empty list; without it the next line
        // would read past the vector.
        if (role != Qt::DisplayRole || i.row() >= int(rows_.size()))
            return {};
        return rows_[i.row()][i.column()];
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return QString(headings[section].text);
        return QAbstractTableModel::headerData(section, o, role);
    }
    void refill()
    {
        // The vector has already changed by the time this runs, so the reset only makes the view
        // read everything anew. It also drops the view's current index.
        beginResetModel();
        endResetModel();
    }

private:
    // A reference, not a copy: the form may move new contents into its vector or sort it, but the
    // vector object itself must stay the same one.
    const std::vector<QStringList>& rows_;
};

vouch_list::vouch_list(SharedState& state, VoucherScreenOpener open_screen, QWidget* parent)
    : QWidget(parent), state_(state), open_screen_(std::move(open_screen))
{
    setObjectName("vouch_list");
    setWindowTitle("Voucher List");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 600);

    auto* type_caption = new QLabel("&Voucher Type", this);
    type_caption->setGeometry(10, 12, 90, 18);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setGeometry(100, 10, 80, 22);
    Combo1->addItems(voucher_list_types());
    type_caption->setBuddy(Combo1);
    auto* from_caption = new QLabel("From", this);
    from_caption->setGeometry(200, 12, 40, 18);
    tex1 = new QLineEdit(this);
    tex1->setObjectName("tex1");
    // Unfilled places show as "_" in displayText(), which is what the date check is given, so a
    // half-typed date reaches it as it looks on screen.
    tex1->setInputMask("00/00/00;_");
    tex1->setGeometry(240, 10, 80, 22);
    auto* to_caption = new QLabel("To", this);
    to_caption->setGeometry(335, 12, 25, 18);
    tex2 = new QLineEdit(this);
    tex2->setObjectName("tex2");
    tex2->setInputMask("00/00/00;_");
    tex2->setGeometry(360, 10, 80, 22);
    auto* frame = new QGroupBox("Select &Transactions", this);
    frame->setGeometry(460, 0, 330, 44);
    Option1 = new QRadioButton("All", frame);
    Option1->setObjectName("Option1");
    Option1->setGeometry(8, 18, 60, 20);
    Option2 = new QRadioButton("Accounted", frame);
    Option2->setObjectName("Option2");
    Option2->setGeometry(80, 18, 110, 20);
    Option3 = new QRadioButton("Unaccounted", frame);
    Option3->setObjectName("Option3");
    Option3->setGeometry(200, 18, 120, 20);
    Command1 = new QPushButton("&SHOW", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(810, 10, 90, 28);

    model_ = new Rows(rows, this);
    g1 = new QTableView(this);
    g1->setObjectName("g1");
    g1->setModel(model_);
    g1->setGeometry(10, 52, 980, 540);
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->setSelectionMode(QAbstractItemView::SingleSelection);
    g1->setWordWrap(false);
    g1->verticalHeader()->hide();
    g1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g1->verticalHeader()->setDefaultSectionSize(20);
    for (int c = 0; c < voucher_list_columns; ++c) {
        g1->setColumnWidth(c, px(headings[c].width));
        g1->setColumnHidden(c, headings[c].width == 0);
    }
    // A date is shown whole whatever the font.
    g1->setColumnWidth(vl_date, std::max(px(900), g1->fontMetrics().horizontalAdvance("00/00/00") + 12));

    connect(Command1, &QPushButton::clicked, this, &vouch_list::Command1_Click);
    // clicked comes from the user only. Form_Load's setChecked on Option2 does not raise it, and
    // need not: the columns are built in the layout that Option23_Click sets.
    connect(Option1, &QRadioButton::clicked, this, &vouch_list::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &vouch_list::Option23_Click);
    connect(Option3, &QRadioButton::clicked, this, &vouch_list::Option23_Click);
    connect(g1, &QTableView::doubleClicked, this, [this] { g1_DblClick(); });
    connect(g1->horizontalHeader(), &QHeaderView::sectionClicked, this, &vouch_list::g1_MouseUp);
    // The table must be filled first, since both the tab order and the controls to be filtered are
    // taken from it.
    build_keys();
    keys_.apply_tab_order();
    for (QWidget* w : keys_.order()) w->installEventFilter(this);
    Form_Load();
}

// Sets the starting choices: first type, start of the financial year to today, accounted entries.
// It fetches nothing; the grid waits for SHOW.
void vouch_list::Form_Load()
{
    for (bool& f : sort_descending) f = false;
    Combo1->setCurrentIndex(0);
    tex1->setText(fmt_short_date(state_.fin_yr_start));
    tex2->setText(fmt_short_date(QDate::currentDate()));
    Option2->setChecked(true);
}

void vouch_list::Option1_Click()
{
    // The column was built with width 0, so it needs a width as well as being shown. Its 800 units
    // come out of the narration, 4150 - 3350, and the grid's total width stays the same. The rows
    // themselves change only at the next SHOW.
    g1->setColumnHidden(vl_accounted, false);
    g1->setColumnWidth(vl_accounted, px(800));
    g1->setColumnWidth(vl_narration, px(3350));
}

void vouch_list::Option23_Click()
{
    g1->setColumnHidden(vl_accounted, true);
    g1->setColumnWidth(vl_narration, px(4150));
}

void vouch_list::Command1_Click()
{
    const ListDateCheck check =
        check_list_dates(tex1->displayText(), tex2->displayText(), state_.fin_yr_start, state_.fin_yr_end);
    // A refused period leaves the previous list on the grid and puts the focus in the box at
    // fault.
    if (!check.ok) {
        state_.ask(check.prompt, check.style, check.title);
        (check.field == 1 ? tex1 : tex2)->setFocus();
        return;
    }
    VoucherListFilter f;
    f.from = parse_short_date(tex1->displayText());
    f.to = parse_short_date(tex2->displayText());
    f.type = Combo1->currentText();
    f.option = Option1->isChecked()   ? LedgerOption::all
               : Option3->isChecked() ? LedgerOption::unaccounted
                                      : LedgerOption::accounted;
    state_.rpt_date_from.clear();
    state_.rpt_date_to.clear();
    VoucherList list = list_vouchers(state_.conn, f);
    rows = std::move(list.rows);
    // Shown before the empty test, so that a period without vouchers also clears the previous list
    // from the grid.
    show_rows();
    if (rows.empty()) {
        state_.ask("NO VOUCHERS MADE DURING THE SPECIFIED PERIOD.", mb_ok + mb_information,
                   "TARVO : NO RECORDS FOUND");
        Combo1->setFocus();
        return;
    }
    // The rows that were found stay on the grid behind this message.
    if (list.account_missing) {
        state_.ask(missing_account_prompt(), mb_ok + mb_critical, "TARVO : CRITICAL ERROR");
        return;
    }
    // The list stands in date order: the next click on "V. Date" turns it.
    sort_descending[vl_date] = true;
}

void vouch_list::show_rows()
{
    model_->refill();
}

int vouch_list::current_row() const
{
    // While the list is empty this can still return 0, for the blank row.
    const QModelIndex i = g1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void vouch_list::g1_MouseUp(int column)
{
    // The upper bound also keeps the column within sort_descending, which has flags for the
    // visible columns only.
    if (column < 0 || column > vl_narration || rows.empty())
        return;
    if (column == vl_accounted && !Option1->isChecked())
        return;
    // Each column keeps its own flag, turned after use. After SHOW the date flag is true, so the
    // first click on "V. Date" puts the latest first and the second the oldest.
    sort_voucher_list(rows, column, sort_descending[column]);
    sort_descending[column] = !sort_descending[column];
    show_rows();
    // The refill dropped the current index; without a new one Enter would find no row to open.
    g1->setCurrentIndex(model_->index(0, column));
}

void vouch_list::g1_DblClick()
{
    const int r = current_row();
    // With no voucher under the index the row is an empty list, and value() then yields empty
    // strings where indexing would go out of range.
    const QStringList row = r >= 0 && r < int(rows.size()) ? rows[r] : QStringList();
    const ListedOpen target = member_to_open(row.value(vl_type), row.value(vl_serial));
    if (target.stock_document) {
        state_.ask("MODIFY THROUGH INVENTORY TRANSACTIONS.", mb_ok + mb_information, "TARVO : INFORMATION");
        return;
    }
    if (!target.member || !open_screen_)
        return;
    VoucherEntryForm* form = open_screen_(*target.member);
    // An entry screen that already holds lines is left as it is, without a question.
    if (!form || !form->lines.empty())
        return;
    // The entry screen is already open when this is asked, so any answer but yes has to close it
    // again.
    if (state_.ask("OPEN FOR MODIFICATION?", mb_yes_no + mb_default2, "TARVO") != ans_yes) {
        Desk::close_child(form);
        return;
    }
    // The number must be handed over before the text is set. setText raises txt_vno_Change at
    // once, which loads the voucher only if it finds a number waiting; in the other order it would
    // merely note the number.
    form->handed_voucher.give(row.value(vl_vno).toLong());
    form->txt_vno->setText(row.value(vl_vno));
}

bool vouch_list::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (watched == Combo1 || watched == tex1 || watched == tex2) {
            auto* w = static_cast<QWidget*>(watched);
            const bool in = event->type() == QEvent::FocusIn;
            set_back(w, in ? focus_colour : plain_colour);
            // Combo1 is not a line edit, so it must be kept out of this cast.
            if (in && w != Combo1)
                static_cast<QLineEdit*>(w)->selectAll();
        }
        // Focus events are only watched; the control must still receive them to work normally.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // The handlers read which control the key came from.
    QWidget* const outer = std::exchange(key_control_, static_cast<QWidget*>(watched));
    const bool taken = keys_.dispatch(key_control_, static_cast<QKeyEvent*>(event));
    // Puts back the earlier control, not null: a handler can open a prompt, and a key handled
    // meanwhile must not lose the control of the press still in progress.
    key_control_ = outer;
    return taken;
}

// The type, the period, the transactions, SHOW and the list, in the order
// Enter walks them (the order the screen lays them out, its Tab order too);
// then the keys of the whole screen.
void vouch_list::build_keys()
{
    KeyTable& t = keys_;
    const auto row = [&t](QWidget* control, int key, const QString& what, KeyTable::Handler h) {
        t.add({control, key, std::move(h), {}, {}, what});
    };
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, tex1, tex2, Option1, Option2, Option3})
        t.stop(w);
    // The comma expression clicks first and then returns true, which marks the key as taken so the
    // button does not see it too.
    row(Command1, enter_key, "presses it", [this](QKeyEvent*) { return Command1->click(), true; });
    row(g1, enter_key, "opens the row's voucher, as a double click does", [this](QKeyEvent*) {
        g1_DblClick();
        return true;
    });

    // True for these three characters only, which swallows them; for any other key this row
    // answers false and takes nothing.
    row(nullptr, any_key, "drops \"*\", \"\\\" and \"#\"",
        [](QKeyEvent* e) { return e->text() == "*" || e->text() == "\\" || e->text() == "#"; });
    row(nullptr, Qt::Key_Escape, "closes the list", [this](QKeyEvent*) {
        Desk::close_child(this);
        return true;
    });
    // Moves along the tab order set in the constructor. Command1 and g1 have Enter rows of their
    // own above, tied to the control.
    row(nullptr, enter_key, "to the next control", [this](QKeyEvent*) { return focusNextChild(), true; });
}

}  // namespace tarvo::vouchers
