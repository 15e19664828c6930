/*
 * Gives a data entry form its shared behaviour: controls are made and registered with a
 * ControlRule, and one event filter applies those rules to key presses and focus changes.
 * declare() fills rules_, and showEvent() puts the filter on the children that exist by then.
 * Writes run through written() and guarded(), which turn refusals and database errors into a
 * message and can put the focus on the field concerned. Boxes opened through box() are counted, so
 * that the activation they take away does not run Form_Deactivate().
 */
#include "master_form.h"
#include "core/layout_units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace tarvo::masters {

namespace {
constexpr int similar_names_pause_ms = 60;

void paint(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    // A check box draws its background in the Window colour, and only when it fills its own
    // background.
    if (qobject_cast<QCheckBox*>(w)) {
        p.setColor(QPalette::Window, c);
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}
}  // namespace

MasterForm::MasterForm(SharedState& state, const QString& name, const QString& caption, KeyFilter filter,
                       QWidget* parent)
    : QWidget(parent), state_(state), filter_(filter)
{
    setObjectName(name);
    setWindowTitle(caption);
    // Closing deletes the form, so it must be made with new, and a pointer to it must not be used
    // after close_form().
    setAttribute(Qt::WA_DeleteOnClose);
}

MasterForm::~MasterForm() = default;

// ---- Declarations ----

void MasterForm::declare(QWidget* w, ControlRule rule)
{
    rules_.insert(w, std::move(rule));
    // The rule was moved into rules_, so its colour flag is read from the stored entry.
    if (rules_[w].colour)
        paint(w, plain_colour);
}

ControlRule* MasterForm::rule_of(QWidget* w)
{
    auto it = rules_.find(w);
    return it == rules_.end() ? nullptr : &it.value();
}

QLineEdit* MasterForm::text_box(const QString& control, int max_len, const QString& help, ControlRule rule)
{
    auto* t = new QLineEdit(this);
    t->setObjectName(control);
    t->setMaxLength(max_len);
    rule.help = help;
    declare(t, std::move(rule));
    return t;
}

QLineEdit* MasterForm::masked_box(const QString& control, const QString& mask, const QString& help,
                                  ControlRule rule)
{
    auto* t = new QLineEdit(this);
    t->setObjectName(control);
    t->setInputMask(mask);
    rule.help = help;
    declare(t, std::move(rule));
    return t;
}

QComboBox* MasterForm::list_box(const QString& control, const QString& help, ControlRule rule)
{
    auto* c = new QComboBox(this);
    c->setObjectName(control);
    c->setMaxVisibleItems(20);
    rule.help = help;
    declare(c, std::move(rule));
    return c;
}

QCheckBox* MasterForm::check_box(const QString& control, const QString& caption, const QString& help,
                                 ControlRule rule)
{
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(control);
    rule.help = help;
    declare(c, std::move(rule));
    return c;
}

QPushButton* MasterForm::button(const QString& control, const QString& caption, const QString& help)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(control);
    b->setAutoDefault(false);
    ControlRule rule;
    rule.help = help;
    // Without the colour flag, declare(), focus_in() and focus_out() leave the button's palette
    // alone.
    rule.colour = false;
    declare(b, std::move(rule));
    return b;
}

QTableWidget* MasterForm::grid(const QString& control)
{
    auto* g = new QTableWidget(this);
    g->setObjectName(control);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->setFocusPolicy(Qt::NoFocus);  // for the eye only
    return g;
}

QLabel* MasterForm::make_help_label(const QString& control, const QString& caption)
{
    help_label_ = new QLabel(caption, this);
    help_label_->setObjectName(control);
    help_label_->setFrameShape(QFrame::Panel);
    help_label_->setFrameShadow(QFrame::Sunken);
    help_label_->setMinimumHeight(22);
    return help_label_;
}

void MasterForm::add_row(QGridLayout* grid, const QString& label, QWidget* w, int column)
{
    // Takes the first row where both cells of this column pair are free, so pairs fill
    // independently: with rows 0 and 1 used in column 0, a first call for column 2 still lands in
    // row 0.
    int row = 0;
    while (grid->itemAtPosition(row, column) || grid->itemAtPosition(row, column + 1)) ++row;
    auto* l = new QLabel(label, w->parentWidget());
    l->setBuddy(w);
    grid->addWidget(l, row, column);
    grid->addWidget(w, row, column + 1);
}

// ---- Lists and grids ----

void MasterForm::fill_list(QComboBox* list, const std::vector<ListEntry>& entries, bool clear)
{
    // Handlers connected to the list must not take the filling for a choice of the user.
    const QSignalBlocker block(list);
    if (clear)
        list->clear();
    for (const ListEntry& e : entries) list->addItem(e.text, e.key);
    // Adding to an empty list makes its first entry current; this takes that choice back. It also
    // drops an earlier choice when entries are appended with `clear` false.
    list->setCurrentIndex(-1);
}

std::optional<long long> MasterForm::chosen_key(const QComboBox* list)
{
    // No choice is told apart from key 0, which toLongLong() would give for missing data.
    if (list->currentIndex() < 0)
        return std::nullopt;
    return list->currentData().toLongLong();
}

bool MasterForm::choose_key(QComboBox* list, long long key)
{
    const QSignalBlocker block(list);
    // The first entry with the key wins. An entry without data reads as 0 and so matches key 0.
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).toLongLong() == key) {
            list->setCurrentIndex(i);
            return true;
        }
    }
    list->setCurrentIndex(-1);
    return false;
}

void MasterForm::clear_choice(QComboBox* list)
{
    const QSignalBlocker block(list);
    list->setCurrentIndex(-1);
    if (list->isEditable())
        list->setEditText(QString());
}

void MasterForm::setup_grid(QTableWidget* grid, const QStringList& headings, const QList<int>& widths,
                            const QList<Qt::Alignment>& alignments)
{
    grid->setColumnCount(int(headings.size()));
    grid->setHorizontalHeaderLabels(headings);
    // Surplus widths are ignored, and columns without one keep the width they have.
    for (int c = 0; c < widths.size() && c < headings.size(); ++c) {
        grid->setColumnWidth(c, px(widths[c]));
        if (c < alignments.size())
            grid->horizontalHeaderItem(c)->setTextAlignment(alignments[c] | Qt::AlignVCenter);
    }
    // The alignments travel with the grid as a property of plain ints, from which grid_add()
    // aligns each new cell. setup_grid() must come first also because grid_add() drops cells
    // beyond the column count.
    QVariantList a;
    for (const Qt::Alignment al : alignments) a << int(al);
    grid->setProperty("tarvo_alignments", a);
    grid->setRowCount(0);
}

void MasterForm::grid_clear(QTableWidget* grid)
{
    grid->setRowCount(0);
}

void MasterForm::grid_add(QTableWidget* grid, const QStringList& cells)
{
    const QVariantList alignments = grid->property("tarvo_alignments").toList();
    const int r = grid->rowCount();
    grid->insertRow(r);
    for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c < alignments.size())
            item->setTextAlignment(Qt::Alignment(alignments[c].toInt()) | Qt::AlignVCenter);
        grid->setItem(r, c, item);
    }
}

// ---- Boxes ----

int MasterForm::box(const QString& prompt, int style, const QString& title)
{
    // A box takes the activation away for a moment; that is not the user
    // leaving the form, whose lists must not be reloaded for it.
    ++boxes_open_;
    // deactivate() may run while ask() waits and tests the count then, so it must be raised before
    // the call. A count, unlike a flag, holds when one box opens over another.
    const int a = state_.ask(prompt, style, title);
    --boxes_open_;
    return a;
}

void MasterForm::tell(const Refusal& r)
{
    if (r.in_help_label) {
        // The focus first: entering the field would replace the label's text.
        if (QWidget* w = fields_.value(r.field))
            w->setFocus();
        if (help_label_)
            help_label_->setText(r.text);
        return;
    }
    // Here the box comes first and the focus moves after it is closed. An unknown or empty field
    // name gives a null widget, and the focus stays where it is.
    box(r.text, r.style, r.title);
    if (QWidget* w = fields_.value(r.field))
        w->setFocus();
}

bool MasterForm::written(const std::function<SaveResult()>& write, const QString& field)
{
    SaveResult r;
    // An error that guarded() caught has already been told there, so only refusals and failures
    // that `write` returned are told below.
    if (!guarded([&] { r = write(); }))
        return false;
    if (r.kind == SaveResult::refused) {
        tell(r.refusal);
        return false;
    }
    if (r.kind == SaveResult::failed) {
        tell_failure(r.tx, field);
        return false;
    }
    return true;
}

void MasterForm::tell_failure(const TxOutcome& tx, const QString& field)
{
    Refusal r = failure_notice(tx);
    r.field = field;
    tell(r);
}

bool MasterForm::guarded(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const DbError& e) {
        // A lost server is the application's to tell, in its one message.
        if (e.connection_lost())
            throw;
        // The caught error is put in the form of a failed transaction, so that thrown and returned
        // failures are told the same way. No field is named, so the focus is not moved.
        TxOutcome tx;
        tx.sqlstate = e.sqlstate();
        tx.message = e.message();
        tell_failure(tx);
        return false;
    }
}

void MasterForm::refill_on_change(QLineEdit* box, std::function<void()> refill)
{
    // Each change of the text restarts the single-shot timer, so a burst of typing gives one
    // refill: changes at 0, 40 and 80 ms run it once, at about 140 ms. The timer belongs to the
    // box and goes with it.
    auto* timer = new QTimer(box);
    timer->setSingleShot(true);
    timer->setInterval(similar_names_pause_ms);
    connect(timer, &QTimer::timeout, this, [this, refill = std::move(refill)] { guarded(refill); });
    connect(box, &QLineEdit::textChanged, timer, qOverload<>(&QTimer::start));
}

// ---- Keys and focus ----

QWidget* MasterForm::control_of(QObject* o) const
{
    // Climbs from an inner widget, such as the line edit of an editable list, to the declared
    // control around it. An undeclared widget is returned as it is, so the form's own keys and Esc
    // work there too, just without a rule.
    for (QObject* p = o; p && p != this; p = p->parent()) {
        if (auto* w = qobject_cast<QWidget*>(p); w && rules_.contains(w))
            return w;
    }
    return qobject_cast<QWidget*>(o);
}

void MasterForm::install_filters()
{
    installEventFilter(this);
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children) w->installEventFilter(this);
}

bool MasterForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::KeyPress: {
            QWidget* control = control_of(watched);
            if (!control)
                break;
            return key_press(control, watched, static_cast<QKeyEvent*>(event));
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            auto* w = qobject_cast<QWidget*>(watched);
            // Only a declared widget itself counts here, not one inside it. The event is watched,
            // not taken, so the widget still handles its focus change.
            if (!w || !rules_.contains(w))
                break;
            if (event->type() == QEvent::FocusIn)
                focus_in(w, rules_[w]);
            else
                focus_out(w, rules_[w]);
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// Answers true when the key is used up and must not reach the control. form_key() is asked before
// Esc, Enter and Tab are handled, so a form can give these keys a meaning of its own. An open
// drop-down comes before even that.
bool MasterForm::key_press(QWidget* control, QObject* watched, QKeyEvent* ke)
{
    // The replaced character sent below passes this filter again and must reach the widget without
    // being filtered twice.
    if (replaying_)
        return false;
    auto* list = qobject_cast<QComboBox*>(control);
    // An open drop-down handles its own keys (F4, Esc and Enter close it).
    if (list && list->view() && list->view()->isVisible())
        return false;
    const int key = ke->key();
    if (form_key(control, key))
        return true;
    ControlRule* rule = rule_of(control);
    auto refuse_leaving = [&] {
        if (rule && rule->may_leave && !rule->may_leave()) {
            if (help_label_ && !rule->refused_help.isEmpty())
                help_label_->setText(rule->refused_help);
            return true;
        }
        return false;
    };
    if (key == Qt::Key_Escape) {
        close_form();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QPushButton*>(control)) {
            b->click();
            return true;
        }
        // A refused Enter is still taken; the focus just stays.
        if (!refuse_leaving())
            focusNextChild();
        return true;
    }
    // False leaves the focus change to Qt's own Tab handling; true holds the focus in the control.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return refuse_leaving();

    const QString t = ke->text();
    // Arrows, Backspace, Delete and shortcuts such as Ctrl+C give no single printable character
    // here and go on to the control unfiltered.
    if (t.size() != 1 || t[0].unicode() < 32 || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const int typed = t[0].unicode();
    // A control's own filter replaces the form's rather than adding to it. The apostrophe and
    // digit rules then judge the filtered character, not the typed one.
    int k = filter_key(rule && rule->own_filter ? *rule->own_filter : filter_, typed);
    if (k != key_dropped && rule && rule->apostrophe_rule)
        k = apostrophe_rule(k);
    if (k != key_dropped && rule && rule->digits_only && !(k >= '0' && k <= '9'))
        k = key_dropped;
    if (k == key_dropped)
        return true;
    if (list && !list->isEditable()) {
        // This event carries no time stamp, so ListTyping measures the pause between keys with its
        // own timer. When it declines the key, as with a space that would begin a name, the key
        // goes on to the list.
        QKeyEvent as_typed(QEvent::KeyPress, key, ke->modifiers(), QString(QChar(k)));
        if (list_typing_.key(list, &as_typed))
            return true;
    }
    if (k != typed) {
        QKeyEvent replaced(QEvent::KeyPress, Qt::Key_QuoteLeft, Qt::NoModifier, QString(QChar(k)));
        replaying_ = true;
        // Goes to the inner widget that got the key, not to the declared control. sendEvent()
        // returns only after delivery, so the flag covers just this one event.
        QCoreApplication::sendEvent(watched, &replaced);
        replaying_ = false;
        return true;
    }
    return false;
}

void MasterForm::focus_in(QWidget* control, ControlRule& r)
{
    if (r.colour)
        paint(control, focus_colour);
    if (help_label_)
        help_label_->setText(r.help);
    if (auto* t = qobject_cast<QLineEdit*>(control); t && r.select_on_focus) {
        // After the click that gave the focus has placed the caret.
        QTimer::singleShot(0, t, [t] {
            if (t->hasFocus())
                t->selectAll();
        });
        // Selects at once for focus gained by keyboard; the delayed call above repeats it and
        // checks the focus, which may have moved on by then.
        t->selectAll();
    }
}

void MasterForm::focus_out(QWidget* control, ControlRule& r)
{
    // The colour on leaving is the rule's own and may differ from the plain one declare() painted.
    if (r.colour)
        paint(control, r.leave_colour);
    // Qt sends the focus-out before the next control's focus-in, so this does not wipe the new
    // control's help.
    if (help_label_ && !r.keep_help_on_leave)
        help_label_->clear();
}

// ---- Activation and closing ----

void MasterForm::activate()
{
    // Back from a box: deactivate() left active_ true, so Form_Activate() is not run again.
    if (left_for_box_) {
        left_for_box_ = false;
        if (active_)
            return;
    }
    if (active_)
        return;
    // Set before the call, so that an activation arriving during Form_Activate(), as after a box
    // opened there, does not start it a second time.
    active_ = true;
    Form_Activate();
}

void MasterForm::deactivate()
{
    if (!active_)
        return;
    if (boxes_open_ > 0) {
        left_for_box_ = true;
        return;
    }
    active_ = false;
    Form_Deactivate();
}

bool MasterForm::event(QEvent* e)
{
    // Inside an MDI subwindow these events are passed over, since the area's subWindowActivated
    // signal, connected in showEvent(), decides there.
    if (e->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(parentWidget()))
        activate();
    else if (e->type() == QEvent::WindowDeactivate && !qobject_cast<QMdiSubWindow*>(parentWidget()))
        deactivate();
    return QWidget::event(e);
}

void MasterForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Repeated at each showing to reach controls added since the last one; Qt does not install the
    // same filter twice on an object.
    install_filters();
    // The flag is set only once the signal is connected, so a form placed in a subwindow later is
    // still hooked at its next showing, and never twice.
    if (!mdi_hooked_) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea()) {
            mdi_hooked_ = true;
            connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
                if (w == sub)
                    activate();
                else
                    deactivate();
            });
        }
    }
    // The first showing activates the form even where the window system
    // sends no activation (a form shown offscreen).
    QTimer::singleShot(0, this, [this] {
        // Run from the event loop, after any activation that came with the showing. It holds back
        // while another window of the program is active.
        if (!active_ && isVisible() && (isActiveWindow() || !QApplication::activeWindow()))
            activate();
    });
}

void MasterForm::close_form()
{
    // Closing the subwindow closes the form inside it as well.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

}  // namespace tarvo::masters
