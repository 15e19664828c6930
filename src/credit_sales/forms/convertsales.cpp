/*
 * Builds the screen by hand and carries its four buttons to the conversion, printing and voucher
 * functions, which do the data work. Command1_Click lists a day's counter bills and remembers that
 * day; Command2_Click later passes the day and the listed numbers on together with the typed
 * range. Printing and vouchers depend on neither. One event filter on all child widgets gives the
 * keyboard its form-wide meaning, and Enter follows the tab order set in the constructor.
 */
#include "convertsales.h"
#include "core/layout_units.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "credit_sales/counter_conversion.h"
#include "credit_sales/daily_vouchers.h"
#include "report/bill_printers.h"
#include "screen_kit/desk.h"
#include "screen_kit/grid_fit.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace tarvo::credit_sales {

namespace {

QLabel* label(const QString& text, QWidget* parent, const QRect& at)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    return l;
}

// The object name is more than a label: box() finds the edit by it when a range check says where
// the focus goes.
QLineEdit* edit(const char* name, QWidget* parent, const QRect& at, const QString& mask = {})
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(at);
    if (!mask.isEmpty())
        e->setInputMask(mask);
    return e;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent, const QRect& at)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

// "########00.00": at least two digits before the point.
QString grid_amount(Money m)
{
    QString s = m.fmt2();
    const bool negative = s.startsWith('-');
    if (negative)
        s.remove(0, 1);
    // A point at index 1 means a single digit before it: 5.00 becomes 05.00 and -5.00 becomes
    // -05.00, while 12.50 stays. The sign is taken off first so that it does not shift the index.
    if (s.indexOf('.') == 1)
        s.prepend('0');
    return negative ? "-" + s : s;
}

// Text that is no date gives an invalid QDate, so callers test isValid() before using it.
QDate box_date(QLineEdit* e)
{
    return parse_short_date(e->text());
}

}  // namespace

convertsales::convertsales(SharedState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("convertsales");
    setWindowTitle("Convert To Cash Sales");
    resize(640, 470);

    Picture1 = new QFrame(this);
    Picture1->setObjectName("Picture1");
    Picture1->setGeometry(0, 0, 640, 330);
    label("Counter Sales Of ", Picture1, QRect(8, 10, 110, 22));
    tex = edit("tex", Picture1, QRect(120, 8, 80, 24), "99/99/99;_");
    Command1 = button("Command1", "Show ( &1 )", Picture1, QRect(210, 8, 90, 24));
    g1 = new QTableWidget(0, 3, Picture1);
    g1->setObjectName("g1");
    g1->setHorizontalHeaderLabels({"Counter Bill No", "Amount", "Running Sum"});
    g1->verticalHeader()->hide();
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the list for the next frame; the arrows go along it.
    g1->setTabKeyNavigation(false);
    g1->setGeometry(8, 40, 290, 280);
    for (const auto& [c, w] : {std::pair{0, 1250}, std::pair{1, 1000}, std::pair{2, 1500}})
        g1->setColumnWidth(c, px(w));
    fit_columns_to_cells(g1);

    Frame1 = new QGroupBox("Convert to Cash Bill ( &4 )", Picture1);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(310, 40, 320, 90);
    label("From", Frame1, QRect(8, 24, 40, 22));
    Text1 = edit("Text1", Frame1, QRect(50, 22, 70, 24));
    label("To", Frame1, QRect(128, 24, 24, 22));
    Text2 = edit("Text2", Frame1, QRect(154, 22, 70, 24));
    Command2 = button("Command2", "Convert", Frame1, QRect(232, 22, 80, 24));
    label("Converted  Cash Bills are ", Frame1, QRect(8, 56, 150, 22));
    label("From", Picture1, QRect(310, 136, 40, 22));
    // Text3 and Text4 only show a result: the numbers of the first and last cash bill made, filled
    // in by Command2_Click.
    Text3 = edit("Text3", Picture1, QRect(350, 134, 70, 24));
    label("To", Picture1, QRect(428, 136, 24, 22));
    Text4 = edit("Text4", Picture1, QRect(454, 134, 70, 24));
    for (QLineEdit* e : {Text3, Text4})
        e->setReadOnly(true);

    Frame2 = new QGroupBox("Print Cash Bills ( &2 )", Picture1);
    Frame2->setObjectName("Frame2");
    Frame2->setGeometry(310, 170, 320, 60);
    label("From", Frame2, QRect(8, 24, 40, 22));
    Text6 = edit("Text6", Frame2, QRect(50, 22, 60, 24));
    label("To", Frame2, QRect(116, 24, 24, 22));
    Text5 = edit("Text5", Frame2, QRect(140, 22, 60, 24));
    Command3 = button("Command3", "&Print Cash Bills", Frame2, QRect(206, 22, 108, 24));

    // This frame's parent is the form and not Picture1, so it stays in view when Form_Load hides
    // Picture1 with everything in it.
    Frame3 = new QGroupBox("Daybok Updations ( &3 )", this);
    Frame3->setObjectName("Frame3");
    Frame3->setGeometry(8, 340, 500, 60);
    label("From", Frame3, QRect(8, 24, 40, 22));
    tex1 = edit("tex1", Frame3, QRect(50, 22, 80, 24), "99/99/99;_");
    label("To Date", Frame3, QRect(140, 24, 50, 22));
    tex2 = edit("tex2", Frame3, QRect(194, 22, 80, 24), "99/99/99;_");
    Command4 = button("Command4", "Create &Vouchers", Frame3, QRect(284, 22, 120, 24));
    for (QLineEdit* e : {tex1, tex2})
        e->setStyleSheet("QLineEdit:focus { background-color: #80FFFF; }");

    // This chain is also the path of Enter and of the day box's automatic step, as both call
    // focusNextChild(). Changing it changes where those keys lead.
    setTabOrder(tex, Command1);
    setTabOrder(Command1, g1);
    setTabOrder(g1, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command2);
    setTabOrder(Command2, Text6);
    setTabOrder(Text6, Text5);
    setTabOrder(Text5, Command3);
    setTabOrder(Command3, tex1);
    setTabOrder(tex1, tex2);
    setTabOrder(tex2, Command4);

    connect(Command1, &QPushButton::clicked, this, &convertsales::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &convertsales::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &convertsales::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &convertsales::Command4_Click);
    // The last digit of the year moves on from the day box.
    connect(tex, &QLineEdit::textEdited, this, [this] {
        // The mask 99/99/99 is eight characters long, so position 8 lies behind the last digit.
        // The signal is textEdited, which setText() does not send, so filling the box in Form_Load
        // moves no focus.
        if (tex->cursorPosition() >= 8)
            focusNextChild();
    });
    // Reaches only the widgets that exist by now, so a child created after this loop would miss
    // the form's keys.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    Form_Load();
}

void convertsales::Form_Load()
{
    // The day box starts on today. Any accounted_only value other than 0 hides the counter-bill
    // and printing frames.
    tex->setText(fmt_short_date(QDate::currentDate()));
    Picture1->setVisible(state_.accounted_only == 0);
}

// Gives null for a name no edit carries, and the callers use the result at once, so a range
// check's focus_to must be the object name of one of these boxes.
QLineEdit* convertsales::box(const QString& name)
{
    return findChild<QLineEdit*>(name);
}

void convertsales::grid_f8()
{
    // The list takes the focus even when empty; the first row is selected only if there is one.
    g1->setFocus();
    if (g1->rowCount() > 0) {
        g1->setCurrentCell(0, 0);
        g1->selectRow(0);
    }
}

void convertsales::Command1_Click()
{
    const QDate day = box_date(tex);
    if (!day.isValid()) {
        state_.ask("INVALID DATE", mb_information, "TARVO : INVALID DATA");
        tex->setFocus();
        return;
    }
    // Rows and remembered day are cleared together before the query, so a day without bills cannot
    // leave the former list open to conversion. An unreadable date returns earlier and leaves the
    // former list as it was.
    g1->setRowCount(0);
    listed_day_ = QDate();
    const std::vector<CounterBillValue> bills = day_counter_bills(state_.conn, day);
    if (bills.empty()) {
        state_.ask("NO COUNTER SALES ON THIS DATE", mb_information, "TARVO : INFORMATION");
        tex->setFocus();
        return;
    }
    for (const CounterBillValue& b : bills) {
        const int r = g1->rowCount();
        g1->insertRow(r);
        const QStringList cells{QString::number(b.counter_no), grid_amount(b.amount), grid_amount(b.running_sum)};
        for (int c = 0; c < 3; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            it->setTextAlignment((c == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            g1->setItem(r, c, it);
        }
    }
    fit_columns_to_cells(g1);
    // Set only once the rows are in, so a valid listed_day_ goes with a filled list.
    listed_day_ = day;
    grid_f8();
}

void convertsales::Command2_Click()
{
    // An empty message means the range passed, and only then are from and to used.
    const RangeCheck range = check_convert_range(Text1->text(), Text2->text());
    if (!range.message.isEmpty()) {
        state_.ask(range.message, mb_ok);
        box(range.focus_to)->setFocus();
        return;
    }
    // The second button, No, is the default, so an Enter pressed out of habit converts nothing.
    if (state_.ask("ARE YOU SURE YOU WOULD  LIKE TO CONVERT BILLS FROM " + Text1->text() + " TO " + Text2->text() +
                       " ?",
                   mb_yes_no + mb_default2, "TARVO : CONFIRMATION") != ans_yes) {
        state_.ask("NO COUNTER SALES IS CONVERTED.", mb_information, "TARVO : INFORMATION");
        return;
    }
    // Disabled so that a second click cannot start another conversion; each way out from here has
    // to enable it again.
    Command2->setEnabled(false);
    if (!counter_range_exists(state_.conn, range.from, range.to)) {
        state_.ask("COUNTER SALES FOR THIS RANGE NOT FOUND.", mb_information, "TARVO : DATA NOT TRACED");
        Command2->setEnabled(true);
        return;
    }
    // The bill numbers are read back from the first column's text, so that column has to stay a
    // plain number: toLong() gives 0 for text it cannot read.
    std::vector<long> listed;
    for (int r = 0; r < g1->rowCount(); ++r)
        if (g1->item(r, 0))
            listed.push_back(g1->item(r, 0)->text().toLong());
    const ConversionResult res =
        convert_counter_bills(state_.conn, listed_day_, range.from, range.to, listed);
    Command2->setEnabled(true);
    // A refusal brings its own text and is looked at before ok, so the user sees that reason and
    // not the general message for a failed update.
    if (!res.refusal.isEmpty()) {
        state_.ask(res.refusal, mb_critical, "TARVO : REGRET");
        Text1->setFocus();
        return;
    }
    if (!res.ok) {
        state_.ask("DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_critical, "TARVO");
        return;
    }
    Text3->setText(QString::number(res.first_no));
    Text4->setText(QString::number(res.last_no));
    state_.ask("CONVERTED SUCCESSFULLY.", mb_information, "TARVO : INFORMATION");
}

void convertsales::Command3_Click()
{
    const RangeCheck range = check_print_range(Text6->text(), Text5->text());
    if (!range.message.isEmpty()) {
        state_.ask(range.message, mb_information, "Tarvo");
        box(range.focus_to)->setFocus();
        return;
    }
    Command3->setEnabled(false);
    print_cash_bill_range(state_, range.from, range.to);
    Command3->setEnabled(true);
}

void convertsales::Command4_Click()
{
    // Both dates are checked before any voucher is written, and the first bad one in screen order
    // gets the focus.
    for (QLineEdit* e : {tex1, tex2}) {
        if (!box_date(e).isValid()) {
            state_.ask("INVALID DATE", mb_critical, "TARVO");
            e->setFocus();
            return;
        }
    }
    const VoucherRun run = create_day_vouchers(state_.conn, box_date(tex1), box_date(tex2), state_.accounted_only != 0);
    // Each day not done is named with its reason; the others are done.
    for (const FailedDay& f : run.failed_days)
        state_.ask(day_not_done_text(f), mb_critical, "TARVO");
    // With one of three days failing, its box is followed by this one; with all three failing,
    // only the failure boxes appear.
    if (run.failed_days.empty() || run.days_done > 0)
        state_.ask("VOUCHER CREATED FOR THE DAY.", mb_information, "TARVO");
}

bool convertsales::eventFilter(QObject* watched, QEvent* event)
{
    // The selection waits for the next turn of the event loop, because the edit's own handling of
    // the focus or mouse click comes after this filter and would undo it. Passing the edit as
    // context drops the call if it is destroyed first.
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QLineEdit*>(watched); e == tex || e == tex1 || e == tex2)
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Returning true keeps a key from the widget it was pressed in, so these keys mean the same in
    // every field.
    switch (k->key()) {
        // F8 switches between the list and the start of the conversion range; from any other field
        // it goes to the list.
        case Qt::Key_F8:
            if (g1->hasFocus())
                Text1->setFocus();
            else
                grid_f8();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // On a button, too, Enter moves on and does not press it.
            focusNextChild();
            return true;
        case Qt::Key_Escape:
            // The frame goes with the screen: the menu opens a new one.
            Desk::close_child(this);
            return true;
        default:
            break;
    }
    // ' " : ; reach no box: each becomes the backquote.
    if (k->text().size() == 1 && QString("'\":;").contains(k->text())) {
        // The length test above is needed because contains() is true for empty text, which would
        // swallow Shift and the arrow keys. insert() replaces selected text as typing would, and
        // outside an edit the character is simply dropped.
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            e->insert("`");
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo::credit_sales
