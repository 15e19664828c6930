/*
 * Builds add and modify screens from a SimpleMaster declaration and runs their search, load, save
 * and delete steps. The constructors make one line edit for each declared box and keep the pairs
 * in boxes_, which later serves to collect typed text by column and to put a loaded row back.
 * Saves and deletes run inside guarded, and the SaveResult decides between a refusal, a failure
 * message and clearing the form. The forms hold the declaration by reference and its boxes by
 * address, so the SimpleMaster must outlive them.
 */
#include "simple_master_forms.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {

// Turns a declared box into a ControlRule and a line edit. The caller hands in its own text_box,
// so both forms share this one path.
QLineEdit* make_box(
    MasterForm* form, const SimpleBox& b,
    const std::function<QLineEdit*(const QString&, int, const QString&, ControlRule)>& text_box)
{
    ControlRule rule;
    rule.apostrophe_rule = b.apostrophe_rule;
    if (b.must_not_leave_empty) {
        // The box is made below; the rule finds it when the focus would go.
        rule.may_leave = [form, name = b.field.control] {
            auto* t = form->findChild<QLineEdit*>(name);
            // A box that is not found does not hold the focus back. The text is not trimmed, so
            // blanks alone count as filled.
            return !t || !t->text().isEmpty();
        };
        rule.refused_help = b.refused_help;
    }
    return text_box(b.field.control, b.field.max_len, b.field.help, std::move(rule));
}

// Keyed by column, not by control, and the texts go in untrimmed. If two boxes shared a column,
// the later one's text would win.
QMap<QString, QString> typed_boxes(const std::vector<std::pair<const SimpleBox*, QLineEdit*>>& boxes)
{
    QMap<QString, QString> typed;
    for (const auto& [b, w] : boxes) typed.insert(b->field.column, w->text());
    return typed;
}

}  // namespace

// ---- Add form ----

SimpleAddForm::SimpleAddForm(SharedState& state, const SimpleMaster& master, QWidget* parent)
    : MasterForm(state, master.add.form, master.add.caption, master.add.filter, parent), master_(master)
{
    const SimpleAddDecl& d = master.add;
    auto* fields = new QGridLayout;
    for (const SimpleBox& b : d.boxes) {
        QLineEdit* w =
            make_box(this, b, [this](const QString& c, int max, const QString& help, ControlRule r) {
                return text_box(c, max, help, std::move(r));
            });
        add_row(fields, b.label, w);
        // The column is the key under which messages find the box; save_click passes the name
        // column to tell_failure.
        bind_field(b.field.column, w);
        boxes_.emplace_back(&b, w);
        // The declaration must include a box on the name column, because name_change and
        // save_click use name_box_ directly.
        if (b.field.column == master.table.name)
            name_box_ = w;
    }
    save_ = button(d.save_control, "&SAVE", d.save_help);
    fields->addWidget(save_, fields->rowCount(), 1);
    // rowCount() already includes the button's row here, so the stretch goes to an empty row below
    // it and the fields stay together at the top.
    fields->setRowStretch(fields->rowCount(), 1);
    grid_ = grid("g1");
    make_help_label(d.help_control, d.help_caption);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(d.grid_caption, this));
    right->addWidget(grid_);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(right, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(help_label());
    resize(760, 360);

    refill_on_change(name_box_, [this] { name_change(); });
    connect(save_, &QPushButton::clicked, this, &SimpleAddForm::save_click);
    // Comes last because it sets up grid_, which must exist by then.
    Form_Load();
}

// Searches by control name, not by column. The result is null for a name the declaration lacks, so
// Text1 or Text2 of TextAddForm can be null.
QLineEdit* SimpleAddForm::field_box(const QString& control) const
{
    for (const auto& [b, w] : boxes_)
        if (b->field.control == control)
            return w;
    return nullptr;
}

void SimpleAddForm::Form_Load()
{
    move(0, 0);
    const SimpleAddDecl& d = master_.add;
    QList<Qt::Alignment> left;
    for (int i = 0; i < d.grid_widths.size(); ++i) left << Qt::AlignLeft;
    // Without declared headings one empty heading is passed, and the header is hidden below.
    setup_grid(grid_, d.grid_headings.isEmpty() ? QStringList{QString()} : d.grid_headings, d.grid_widths,
               left);
    grid_->horizontalHeader()->setVisible(!d.grid_headings.isEmpty());
}

void SimpleAddForm::name_change()
{
    // No value and an empty list differ: the first leaves the grid alone, the second clears it.
    const auto rows = similar_rows(state_.conn, master_, name_box_->text());
    if (!rows)
        return;  // the grid keeps what it shows
    // Updates are held back over the clear and refill, so the grid repaints once and not for each
    // row.
    grid_->setUpdatesEnabled(false);
    grid_clear(grid_);
    for (const QStringList& r : *rows) grid_add(grid_, r);
    grid_->setUpdatesEnabled(true);
}

void SimpleAddForm::save_click()
{
    SaveResult r;
    // When guarded gives false the typed text stays in the boxes, ready for another try.
    if (!guarded([&] { r = add_simple_row(state_.conn, master_, typed_boxes(boxes_)); })) {
        name_box_->setFocus();
        return;
    }
    if (r.kind == SaveResult::refused) {
        tell(r.refusal);
        return;
    }
    if (r.kind == SaveResult::failed) {
        tell_failure(r.tx, master_.table.name);
        return;
    }
    // Reached only after a successful save; a refusal or failure has returned above with the entry
    // intact.
    for (const auto& [b, w] : boxes_) {
        // The grid keeps the last matches for the next entry.
        const QSignalBlocker block(w);
        w->clear();
    }
    name_box_->setFocus();
}

// ---- Modify form ----

SimpleModifyForm::SimpleModifyForm(SharedState& state, const SimpleMaster& master, QWidget* parent)
    : MasterForm(state, master.modify.form, master.modify.caption, master.modify.filter, parent),
      master_(master)
{
    const SimpleModifyDecl& d = master.modify;
    ControlRule choice;
    choice.own_filter = d.select_filter;
    // selection_ is read when the focus would go, not now, so the rule can be set up before the
    // list exists. Index -1 means nothing is chosen.
    choice.may_leave = [this] { return selection_->currentIndex() >= 0; };
    choice.refused_help = d.select_refused_help;
    selection_ = list_box(d.select_control, d.select_help, choice);
    bind_field(selection_field, selection_);
    // Only sizes above 0 enter the map; eventFilter leaves the help font alone for controls that
    // are not in it.
    if (d.select_help_points > 0)
        help_points_.insert(selection_, d.select_help_points);

    auto* fields = new QGridLayout;
    add_row(fields, d.select_label, selection_);
    for (const SimpleBox& b : d.boxes) {
        QLineEdit* w =
            make_box(this, b, [this](const QString& c, int max, const QString& help, ControlRule r) {
                return text_box(c, max, help, std::move(r));
            });
        add_row(fields, b.label, w);
        bind_field(b.field.column, w);
        boxes_.emplace_back(&b, w);
        if (b.field.column == master.table.name)
            name_box_ = w;
        if (b.help_points > 0)
            help_points_.insert(w, b.help_points);
    }
    save_ = button(d.save_control, "&SAVE", d.save_help);
    delete_ = button(d.delete_control, "&DELETE", d.delete_help);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(delete_);
    fields->addLayout(buttons, fields->rowCount(), 1);
    fields->setRowStretch(fields->rowCount(), 1);
    make_help_label(d.help_control, d.help_caption);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addWidget(help_label());
    resize(520, 300);

    // activated fires for the user's choice only, so filling the list or resetting its index does
    // not load a row. The guard sits here because selection_click reads the database without one
    // of its own.
    connect(selection_, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded([this] { selection_click(); }); });
    connect(save_, &QPushButton::clicked, this, &SimpleModifyForm::save_click);
    connect(delete_, &QPushButton::clicked, this, &SimpleModifyForm::delete_click);
    Form_Load();
}

QLineEdit* SimpleModifyForm::field_box(const QString& control) const
{
    for (const auto& [b, w] : boxes_)
        if (b->field.control == control)
            return w;
    return nullptr;
}

void SimpleModifyForm::Form_Load()
{
    if (master_.modify.move_to_origin)
        move(0, 0);
    // The list is filled either here or on each activation, as the declaration says, not in both
    // places.
    if (!master_.modify.fill_on_activate)
        fill_selection();
}

void SimpleModifyForm::Form_Activate()
{
    // Racks and categories added meanwhile on another screen are offered
    // as soon as the form is active again.
    if (master_.modify.fill_on_activate)
        fill_selection();
}

void SimpleModifyForm::fill_selection()
{
    guarded([this] { fill_list(selection_, selection_entries(state_.conn, master_)); });
    // Tested after the fill, so the message also appears when a refill follows the deletion of the
    // last row.
    if (selection_->count() == 0) {
        const Refusal& r = master_.modify.nothing_to_modify;
        box(r.text, r.style, r.title);
        selection_->setFocus();
    }
}

void SimpleModifyForm::selection_click()
{
    const auto key = chosen_key(selection_);
    if (!key)
        return;
    const auto row = load_simple_row(state_.conn, master_, *key);
    // The row can have been deleted since the list was filled. The declared refusal is copied so
    // that its field can be set to the selection list.
    if (!row) {
        Refusal r = master_.modify.not_traced;
        r.field = selection_field;
        tell(r);
        return;
    }
    for (const auto& [b, w] : boxes_) w->setText(row->value(b->field.column));
}

// Leaves the selection alone, since the callers either refill the list or reset the choice
// afterwards.
void SimpleModifyForm::clear_boxes()
{
    for (const auto& [b, w] : boxes_) w->clear();
}

void SimpleModifyForm::save_click()
{
    SaveResult r;
    if (!guarded([&] {
            // A missing choice is passed on as an empty key, which leaves the refusal to
            // modify_simple_row.
            r = modify_simple_row(state_.conn, master_, chosen_key(selection_), typed_boxes(boxes_));
        }))
        return;
    if (r.kind == SaveResult::refused) {
        // A refusal without text stops the save silently, with the boxes unchanged.
        if (!r.refusal.text.isEmpty())
            tell(r.refusal);
        return;
    }
    if (r.kind == SaveResult::failed) {
        tell_failure(r.tx, master_.table.name);
        return;
    }
    clear_boxes();
    // A refill reloads the entries, so a changed name shows in the list; otherwise only the choice
    // is dropped.
    if (master_.modify.refill_after_save)
        fill_selection();
    else
        clear_choice(selection_);
    selection_->setFocus();
}

// The refusal check comes before the question, so nobody is asked to confirm a deletion already
// known to be refused. The key is read once and used for both the check and the delete.
void SimpleModifyForm::delete_click()
{
    const auto key = chosen_key(selection_);
    if (!key)
        return;
    std::optional<Refusal> refusal;
    if (!guarded([&] { refusal = simple_delete_refusal(state_.conn, master_, *key); }))
        return;
    if (refusal) {
        tell(*refusal);
        return;
    }
    const Question& q = master_.modify.delete_question;
    if (box(q.text, q.style, q.title) != ans_yes) {
        selection_->setFocus();
        return;
    }
    SaveResult r;
    if (!guarded([&] { r = delete_simple_row(state_.conn, master_, *key); }))
        return;
    // The delete can still refuse, although the check before the question passed.
    if (r.kind == SaveResult::refused) {
        tell(r.refusal);
        return;
    }
    if (r.kind == SaveResult::failed) {
        tell_failure(r.tx, selection_field);
        return;
    }
    clear_boxes();
    if (master_.modify.refill_after_delete) {
        fill_selection();
    } else {
        // Removing the current entry makes the list choose a neighbour. The index is set to -1 so
        // that no other row looks chosen, and the blocker keeps both steps from sending signals.
        const QSignalBlocker block(selection_);
        selection_->removeItem(selection_->currentIndex());
        selection_->setCurrentIndex(-1);
    }
    selection_->setFocus();
}

bool SimpleModifyForm::eventFilter(QObject* watched, QEvent* event)
{
    // The label is tested because the list and boxes are made before make_help_label runs.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && help_label()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && help_points_.contains(w)) {
            // Some help texts are set smaller while their control has the focus.
            QFont f = help_label()->font();
            // With a declared size of 8, for instance, the label goes to 8 on entry and back to 10
            // on leaving.
            f.setPointSize(event->type() == QEvent::FocusIn ? help_points_.value(w) : 10);
            help_label()->setFont(f);
        }
    }
    // Nothing is consumed here; the base filter gets every event.
    return MasterForm::eventFilter(watched, event);
}

// ---- Screens named Text1, Text2, Command1 ----

TextAddForm::TextAddForm(SharedState& state, const SimpleMaster& master, QWidget* parent)
    : SimpleAddForm(state, master, parent),
      Text1(field_box("Text1")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      g1(similar_grid())
{
}

// Only names controls the base constructor has already built. Text1 and Text2 are null when the
// declaration has no box of that name.
TextModifyForm::TextModifyForm(SharedState& state, const SimpleMaster& master, QWidget* parent)
    : SimpleModifyForm(state, master, parent),
      Combo1(selection()),
      Text1(field_box("Text1")),
      Text2(field_box("Text2")),
      Command1(save_button()),
      Command2(delete_button()),
      Labhlp(help())
{
}

}  // namespace tarvo::masters
