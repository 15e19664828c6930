/*
 * Builds and runs one ledger account form that serves as either the add or the modify screen, as
 * screen_.modify decides. The controls are made once, at construction, largely from the table
 * account_boxes(). Choosing a group loads it and shows or hides rows to suit its layout; typing a
 * name refills the grid of similar accounts. Balances are shown as an unsigned amount with a "CR"
 * or "DR" list beside it. Values enter through fill_lists and set_balance and leave through
 * read_input, which gathers them without checking.
 */
#include "account_form.h"

#include "core/helpers.h"
#include "masters/manufacturers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvo::masters {

namespace {

const QString credit = "CR";
const QString debit = "DR";

// &HC0FFC0: the stop-billing tick's colour out of focus.
const QColor stop_billing_colour{0xC0, 0xFF, 0xC0};

// Shown by eventFilter when the focus leaves Combo6 on the add screen.
const QString un_cr_dr_leave_help = "Press 'C' for credit Opening Balance / 'D' for Debit Opening Balance.";

// Digits and one decimal point.
void accept_amounts_only(QLineEdit* box)
{
    // The validator matches the whole text, and every part of the pattern is optional: "", "12.",
    // ".5" and even "." pass, "1.2.3" and "-5" do not. A minus sign is not needed because the side
    // comes from the "CR" / "DR" list.
    static const QRegularExpression amount(R"(\d*\.?\d*)");
    box->setValidator(new QRegularExpressionValidator(amount, box));
}

// Capitals at the start and after each blank and full stop of the
// lower-cased text, the caret kept where it was.
void keep_proper_case(QLineEdit* box)
{
    // Lower-casing comes first, so capitals typed inside a word are lost: "MG ROAD" becomes "Mg
    // Road".
    QString t = box->text().toLower();
    proper_case(t, " ", ".", QString());
    if (t == box->text())
        return;
    // setText moves the caret to the end, which would disturb typing in the middle of the text.
    // Signals are blocked meanwhile, since this runs from textChanged and would otherwise be
    // called again by its own change.
    const int caret = box->cursorPosition();
    const QSignalBlocker block(box);
    box->setText(t);
    box->setCursorPosition(caret);
}

// "CR" comes first and so is the side a new form starts with. read_input and set_balance work by
// these texts, not by index, so the entries must remain the two constants.
void fill_cr_dr(QComboBox* c)
{
    c->addItems({credit, debit});
    c->setCurrentIndex(0);
}

}  // namespace

// The base class is given the parameter, not screen_, because members are initialised only after
// the base. build() needs screen_ and therefore runs in the body.
AccountForm::AccountForm(SharedState& state, const AccountScreen& screen, QWidget* parent)
    : MasterForm(state, screen.form_name, screen.caption, KeyFilter::ledger_account, parent), screen_(screen)
{
    build();
}

// Combo4, Check2 and Command4 are created on the modify screen only, so code that serves both
// screens must test before using them, as apply_layout and read_input do with Check2.
void AccountForm::build()
{
    const bool mod = screen_.modify;
    // Lists that take their keys themselves: on the modify screen each drops
    // the backslash; on the add screen only the group list does so, filtering
    // nothing.
    ControlRule own_keys;
    if (mod)
        own_keys.own_filter = KeyFilter::backslash;

    auto* left = new QGridLayout;
    if (mod) {
        ControlRule selection = own_keys;
        // Keeps the focus in the list until an account is chosen. The lambda captures this and
        // reads Combo4 when it runs, as the pointer is assigned only on the next line.
        selection.may_leave = [this] { return Combo4->currentIndex() >= 0; };
        Combo4 = list_box("Combo4", "Select 'Name' to modify. Use F4 to Open / Close List.", selection);
        add_row(left, "Select ( &5 ) *", Combo4);
        bind_field("account", Combo4);
    }

    // Only the add screen holds the user in an empty name box. A name of blanks counts as empty,
    // because the text is trimmed for the test.
    ControlRule name_rule;
    if (!mod) {
        name_rule.may_leave = [this] { return !Text1->text().trimmed().isEmpty(); };
        name_rule.refused_help = text::invalid_data;
    }
    Text1 = text_box("Text1", 50, screen_.name_help, name_rule);
    add_row(left, "Name *", Text1);

    ControlRule group_rule = own_keys;
    if (!mod) {
        group_rule.own_filter = KeyFilter::none;
        group_rule.may_leave = [this] { return Combo1->currentIndex() >= 0; };
        group_rule.refused_help = text::invalid_data;
    }
    Combo1 = list_box("Combo1", screen_.group_help, group_rule);
    add_row(left, "A/c Type *", Combo1);
    Label15 = new QLabel(this);
    Label15->setObjectName("Label15");
    // rowCount() grows once the caption is placed, so the next line subtracts one to stay on the
    // same row: with a count of 5 the caption goes to row 5, the count becomes 6, and Label15 also
    // goes to row 5.
    left->addWidget(new QLabel("Under Group :", this), left->rowCount(), 0);
    left->addWidget(Label15, left->rowCount() - 1, 1, 1, 2);

    // Makes one balance line and returns its two controls for the members. The buddy link is set
    // by hand here, as the line has three columns.
    auto balance_row = [&](const QString& label, const QString& amount_control, const QString& amount_help,
                           const QString& cr_dr_control, const QString& cr_dr_help) {
        QLineEdit* amount = text_box(amount_control, 12, amount_help);
        accept_amounts_only(amount);
        amount->setText("0.00");
        QComboBox* cr_dr = list_box(cr_dr_control, cr_dr_help);
        fill_cr_dr(cr_dr);
        const int row = left->rowCount();
        auto* l = new QLabel(label, this);
        l->setBuddy(amount);
        left->addWidget(l, row, 0);
        left->addWidget(amount, row, 1);
        left->addWidget(cr_dr, row, 2);
        bind_field(amount_control == "Text4" ? "opbal" : "un_opbal", amount);
        return std::make_pair(amount, cr_dr);
    };
    std::tie(Text4, Combo2) =
        balance_row("Op. Bal", "Text4", screen_.opbal_help, "Combo2", screen_.cr_dr_help);
    std::tie(Text8, Combo6) =
        balance_row("Un Act", "Text8", screen_.un_opbal_help, "Combo6", screen_.un_cr_dr_help);
    if (!mod) {
        // Two decimals typed: on to the "CR" / "DR" list.
        for (auto [amount, cr_dr] : {std::make_pair(Text4, Combo2), std::make_pair(Text8, Combo6)}) {
            // textEdited reports typing only, so amounts set by code do not move the focus. The
            // text up to the caret is what counts: after typing "12.34" the focus moves on, but
            // with the caret behind the 1 it stays, so the whole part can still be corrected.
            connect(amount, &QLineEdit::textEdited, this, [amount, cr_dr] {
                static const QRegularExpression two_decimals(R"(\.\d\d$)");
                if (two_decimals.match(amount->text().left(amount->cursorPosition())).hasMatch())
                    cr_dr->setFocus();
            });
        }
    }

    auto* right = new QGridLayout;
    for (const AccountBox& b : account_boxes()) {
        const FieldDecl& f = mod ? b.modify : b.add;
        QLineEdit* t = text_box(f.control, f.max_len, f.help);
        if (b.column == "disc")
            accept_amounts_only(t);
        // The column name is the key by which the rest of the form finds a box, for example
        // detail("tin").
        boxes_.insert(b.column, t);
        bind_field(b.column, t);
        // Boxes of the bank layout go in the left column, except the tin box, which stands on the
        // right.
        const bool on_left = b.in_bank_layout && b.column != "tin";
        add_row(on_left ? left : right, mod ? b.modify_label : b.add_label, t);
        if (!mod && (b.column == "addr1" || b.column == "addr2"))
            connect(t, &QLineEdit::textChanged, this, [t] { keep_proper_case(t); });
        // City and state follow the second address line. They are created only when the loop meets
        // "addr2", yet fill_lists and read_input use them unconditionally, so account_boxes() must
        // keep that column.
        if (b.column == "addr2") {
            ControlRule city_rule = own_keys;
            city_rule.keep_help_on_leave = !mod;
            city = list_box(screen_.city_control, screen_.city_help, city_rule);
            add_row(left, screen_.city_label, city);
            Combo3 = list_box("Combo3", screen_.state_help, own_keys);
            // The state is free text with suggestions, and read_input takes it as text, not as a
            // key. NoInsert keeps a typed state from being added to the list when Enter is
            // pressed.
            Combo3->setEditable(true);
            Combo3->setInsertPolicy(QComboBox::NoInsert);
            Combo3->lineEdit()->setMaxLength(50);
            add_row(left, "State", Combo3);
            bind_field("city", city);
            bind_field("state", Combo3);
        }
    }
    if (mod) {
        ControlRule tick;
        tick.leave_colour = stop_billing_colour;
        Check2 = check_box(
            "Check2", "Stop &Billing (Credit and D.N.) and warn for Cash Bill",
            "'Check' this to stop this A/c from being listed in 'Bills / Delivery note' creations. ", tick);
        right->addWidget(Check2, right->rowCount(), 0, 1, 2);
    }
    save = button(screen_.save_control, "&SAVE", " Press Enter / Space bar to save. ");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    if (mod) {
        Command4 =
            button("Command4", "&DELETE", "Press Enter / Space bar to DELETE the selected ledter A/c .");
        buttons->addWidget(Command4);
    }
    right->addLayout(buttons, right->rowCount(), 1);
    left->setRowStretch(left->rowCount(), 1);
    right->setRowStretch(right->rowCount(), 1);
    g1 = grid("g1");
    Labhlp = make_help_label("Labhlp", "One Line Help");
    bind_field("name", Text1);
    bind_field("type", Combo1);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(new QLabel("Similar Account Names", this));
    outer->addWidget(g1, 1);
    outer->addWidget(Labhlp);
    resize(960, 640);

    setup_grid(g1, {"Name", "City", screen_.type_heading}, {5145, 2000, 2000},
               {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});

    // The signal comes with any change of index, including one made by code, not only with a click
    // by the user.
    connect(Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { guarded([this] { Combo1_Click(); }); });
    if (mod) {
        // Loading an account fills the name box; only typing searches.
        auto* timer = new QTimer(Text1);
        // Each keystroke restarts the 60 ms wait, so a quick run of keys leads to one search after
        // the last of them.
        timer->setSingleShot(true);
        timer->setInterval(60);
        connect(timer, &QTimer::timeout, this, [this] { guarded([this] { Text1_Change(); }); });
        connect(Text1, &QLineEdit::textEdited, timer, qOverload<>(&QTimer::start));
    } else {
        refill_on_change(Text1, [this] { Text1_Change(); });
    }
}

// The label is found through its buddy, so a row hides completely only if its label was linked to
// the control.
void AccountForm::show_with_label(QWidget* w, bool shown)
{
    w->setHidden(!shown);
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy() == w)
            l->setHidden(!shown);
}

// Hiding does not clear: a box that the new layout leaves out keeps its text, and read_input still
// returns it. Whoever uses the input must decide by layout what counts.
void AccountForm::apply_layout(AccountLayout layout)
{
    layout_ = layout;
    for (const AccountBox& b : account_boxes()) show_with_label(boxes_.value(b.column), box_shown(b, layout));
    show_with_label(city, address_shown(layout));
    show_with_label(Combo3, address_shown(layout));
    if (Check2)
        Check2->setHidden(layout != AccountLayout::party);
    // The tin box is labelled differently from layout to layout, so its label is rewritten each
    // time.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy() == detail("tin"))
            l->setText(tin_label(layout));
}

// With no group chosen only the description is cleared and the layout stays. If the group cannot
// be loaded, both stay as they were.
void AccountForm::Combo1_Click()
{
    const auto code = chosen_key(Combo1);
    if (!code) {
        Label15->clear();
        return;
    }
    const auto group = load_group(state_.conn, *code);
    if (!group)
        return;
    Label15->setText(group_description(*group));
    apply_layout(account_layout(*group));
    // Changes the help in the box's stored rule, since the text depends on the group and not just
    // on the screen.
    if (ControlRule* r = rule_of(detail("tin")))
        r->help = tin_help(*group, screen_.modify);
}

void AccountForm::Text1_Change()
{
    // The delayed search may fall due after the user has left the box; it is then dropped.
    if (screen_.modify && !Text1->hasFocus())
        return;
    // No result leaves the grid as it is, which differs from a result without lines, which empties
    // it.
    const auto found = similar_accounts(state_.conn, Text1->text());
    if (!found)
        return;
    g1->setUpdatesEnabled(false);
    grid_clear(g1);
    for (const AccountLine& l : found->lines) grid_add(g1, {l.name, l.city, l.group});
    g1->setUpdatesEnabled(true);
    // The lines found are shown before the message, and the focus then returns to the name so that
    // typing can go on.
    if (found->group_missing) {
        box(ledger_account_text::group_missing + text::support_telephone, mb_information,
            text::title_not_traced);
        Text1->setFocus();
    }
}

// Texts are passed on untrimmed, and type and city are empty when nothing is chosen. Amounts stay
// as text, with the side in a separate flag.
AccountInput AccountForm::read_input() const
{
    AccountInput in;
    in.name = Text1->text();
    in.type = chosen_key(Combo1);
    in.opbal = Text4->text();
    in.opbal_credit = Combo2->currentText() == credit;
    in.un_opbal = Text8->text();
    in.un_opbal_credit = Combo6->currentText() == credit;
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it) in.boxes.insert(it.key(), it.value()->text());
    in.state = Combo3->currentText();
    in.city = chosen_key(city);
    // The add screen has no tick box, so a new account is read as not stopped.
    in.stop_billing = Check2 && Check2->isChecked();
    return in;
}

void AccountForm::fill_lists(bool keep_choices)
{
    Db& db = state_.conn;
    // Choices are remembered by key because refilling can shift positions: a town at index 3 may
    // stand at index 4 once another has been added.
    const auto group = chosen_key(Combo1);
    const auto town = chosen_key(city);
    const QString state_text = Combo3->currentText();
    fill_list(Combo1, ledger_group_entries(db));
    fill_list(city, city_entries(db));
    {
        const QSignalBlocker block(Combo3);
        Combo3->clear();
        Combo3->addItems(account_state_entries(db));
        // Adding items to an empty list makes Qt select the first one, so the choice and the text
        // are cleared to avoid offering a state nobody chose.
        Combo3->setCurrentIndex(-1);
        Combo3->setEditText(QString());
    }
    if (!keep_choices)
        return;
    if (group)
        choose_key(Combo1, *group);
    if (town)
        choose_key(city, *town);
    Combo3->setEditText(state_text);
}

// Splits a signed balance into the amount and the side, the form in which read_input reads them
// back.
void AccountForm::set_balance(QLineEdit* amount, QComboBox* cr_dr, Money signed_amount)
{
    amount->setText(balance_text(signed_amount));
    cr_dr->setCurrentText(balance_is_credit(signed_amount) ? credit : debit);
}

// Puts the given text in the box, which need not be an empty one. The column must be one that has
// a box, as the result of detail is used untested.
void AccountForm::clear_box(const QString& column, const QString& text)
{
    detail(column)->setText(text);
}

bool AccountForm::eventFilter(QObject* watched, QEvent* event)
{
    // The base class handles the event first and its answer is returned unchanged. The order
    // matters on leaving Combo6, where the help text set below must come last.
    const bool done = MasterForm::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // A zero balance has no side: its "CR" / "DR" is passed over, in the
        // direction the user is going, so that Shift+Tab steps back past it.
        const bool back = static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason;
        for (auto [amount, cr_dr] : {std::make_pair(Text4, Combo2), std::make_pair(Text8, Combo6)}) {
            // On the add screen Combo6 is never passed over, even beside a zero amount.
            if (watched != cr_dr || (cr_dr == Combo6 && !screen_.modify))
                continue;
            // The move waits until the focus event has been handled, as shifting the focus inside
            // it would nest one change in another. By then the user may have gone elsewhere, hence
            // the hasFocus test. Any arrival other than by Shift+Tab, a mouse click included,
            // moves forward.
            if (typed_amount(amount->text()).is_zero())
                QTimer::singleShot(0, cr_dr, [this, cr = cr_dr, back] {
                    if (cr->hasFocus())
                        back ? focusPreviousChild() : focusNextChild();
                });
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Amounts are rewritten in the standard form on leaving the box. This is done by setText,
        // which does not emit textEdited, so it cannot set off the jump to the "CR" / "DR" list.
        QList<QLineEdit*> formatted{Text4, Text8};
        if (!screen_.modify)
            formatted << detail("credit_lmt_amt");
        for (QLineEdit* amount : formatted)
            if (watched == amount)
                amount->setText(typed_amount(amount->text()).fmt2());
        if (watched == Combo6 && !screen_.modify && help_label())
            help_label()->setText(un_cr_dr_leave_help);
    }
    return done;
}

}  // namespace tarvo::masters
