/*
 * Builds the line entry panel and keeps its boxes in step with one another while a line is typed.
 * The constructor makes the controls and writes their starting zeros, and wire() connects the
 * signals afterwards, so the starting values set off no rule. A handler takes a snapshot of the
 * boxes with read(), passes it to a rule function, and then writes the result into a box of the
 * panel or sends it out through derived(). open() applies the options held in the shared state,
 * and entered() and left() do the work tied to the focus.
 */
#include "line_entry.h"

#include "core/shared_state.h"
#include "entry_colours.h"
#include "header_panel.h"
#include "screen_kit/click_label.h"
#include "screen_kit/screen_fit.h"
#include "stock_in/figures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace tarvo::stock_in {

namespace {

// Up to ten digits, then optionally a point and up to five more: "1234567890.12345" and ".5" pass,
// "-1" does not. An empty box passes too. The validator holds back typing only; setText() from
// code goes past it.
const QRegularExpression number_pattern(R"(^\d{0,10}(\.\d{0,5})?$)");
const QRegularExpression quantity_pattern(R"(^\d{0,4}$)");

// Gives an empty string for a control with no label, so that lbl_text1 can be built for every
// member and open() can show or hide it without a null check.
QString line_label_of(const StockInMember& m, Ctl c)
{
    const auto it = m.labels.find(c);
    return it == m.labels.end() ? QString() : it->second;
}

}  // namespace

QLineEdit* LineEntry::line_edit(Ctl c, int x, int y, int w, int max_len)
{
    return add_line_edit(controls_, Frame1, c, x, y, w, max_len);
}

QComboBox* LineEntry::combo(Ctl c, int x, int y, int w)
{
    return add_combo(controls_, Frame1, c, x, y, w);
}

// A control missing from the member's labels gets no caption at all, so a lookup of its "lbl_"
// name on the screen can come back empty.
void LineEntry::caption(Ctl c, int x, int y, int w)
{
    const auto it = m_.labels.find(c);
    if (it == m_.labels.end())
        return;
    auto* l = new QLabel(it->second, Frame1);
    l->setGeometry(x, y, w, 16);
    l->setObjectName("lbl_" + ctl_name(c));
}

// The member and the shared state are kept by reference and must outlive this object. Frame1 is
// made first because the controls below are its children and are placed in its coordinates.
LineEntry::LineEntry(const StockInMember& m, SharedState& state, QWidget* screen)
    : QObject(screen), m_(m), state_(state)
{
    Frame1 = new QFrame(screen);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setGeometry(0, 64, 926, 150);

    // First row: manufacturer filter, product, earlier batches, batch,
    // expiry, quantities, rate, purchase tax, discount.
    Label25 = new ClickLabel(m_.labels.at(Ctl::Combo_man), Frame1);
    Label25->setGeometry(6, 4, 30, 16);
    Combo_man = combo(Ctl::Combo_man, 6, 20, 120);
    // A member without the filter keeps it on "ALL", out of sight.
    Label25->setVisible(m_.parts.manufacturer_filter);
    Combo_man->setVisible(m_.parts.manufacturer_filter);
    // at() throws when the label is missing, so every member must define labels for Combo_man,
    // txt_product and txt_schm_s_percent; the other captions are optional.
    Label24 = new ClickLabel(m_.labels.at(Ctl::txt_product), Frame1);
    Label24->setGeometry(130, 4, 30, 16);
    txt_product = line_edit(Ctl::txt_product, 130, 20, 230);
    // The tag starts at "0", so product_tag() gives 0 until set_product_tag() stores a product.
    txt_product->setProperty("Tag", "0");
    combo_mrp = combo(Ctl::combo_mrp, 364, 20, 180);
    txt_pack = line_edit(Ctl::txt_pack, 548, 20, 40);
    txt_pack->setReadOnly(true);
    caption(Ctl::txt_batch, 592, 4, 80);
    txt_batch = line_edit(Ctl::txt_batch, 592, 20, 90, 12);
    caption(Ctl::tex_exp, 686, 4, 50);
    tex_exp = line_edit(Ctl::tex_exp, 686, 20, 48);
    // The mask's digits are optional, so a half-typed expiry can stand in the box; its empty
    // places show as "_".
    tex_exp->setInputMask("00/00;_");
    caption(Ctl::txt_p_qty, 738, 4, 44);
    txt_p_qty = line_edit(Ctl::txt_p_qty, 738, 20, 44, 4);
    caption(Ctl::txt_p_fqty, 786, 4, 50);
    txt_p_fqty = line_edit(Ctl::txt_p_fqty, 786, 20, 44, 4);
    caption(Ctl::txt_p_rate, 834, 4, 60);
    txt_p_rate = line_edit(Ctl::txt_p_rate, 834, 20, 86, 16);

    // Second row: taxes, MRPs, scheme, sale rate, rack, dates, note.
    caption(Ctl::txt_p_tax, 6, 48, 50);
    txt_p_tax = line_edit(Ctl::txt_p_tax, 6, 64, 50, 16);
    caption(Ctl::txt_disc, 60, 48, 50);
    txt_disc = line_edit(Ctl::txt_disc, 60, 64, 50, 16);
    caption(Ctl::txt_mrp_in, 114, 48, 70);
    txt_mrp_in = line_edit(Ctl::txt_mrp_in, 114, 64, 76, 16);
    caption(Ctl::txt_tax_rate, 194, 48, 70);
    txt_tax_rate = line_edit(Ctl::txt_tax_rate, 194, 64, 56, 16);
    caption(Ctl::txt_mrp, 254, 48, 70);
    txt_mrp = line_edit(Ctl::txt_mrp, 254, 64, 86, 16);
    txt_mrp->setReadOnly(true);
    txt_mrp->setFocusPolicy(Qt::NoFocus);  // out of the field order until its double-click
    opt_inclusive = new QRadioButton(m_.inclusive_caption, Frame1);
    opt_inclusive->setObjectName("opt_inclusive");
    opt_inclusive->setGeometry(344, 56, 90, 18);
    // The two radio buttons share Frame1 as parent, so checking one clears the other, and read()
    // needs to look at opt_inclusive only.
    opt_inclusive->setChecked(true);
    opt_exclusive = new QRadioButton(m_.exclusive_caption, Frame1);
    opt_exclusive->setObjectName("opt_exclusive");
    opt_exclusive->setGeometry(344, 74, 90, 18);
    controls_[Ctl::opt_inclusive] = opt_inclusive;
    controls_[Ctl::opt_exclusive] = opt_exclusive;
    caption(Ctl::txt_schm_percent, 438, 48, 60);
    txt_schm_percent = line_edit(Ctl::txt_schm_percent, 438, 64, 50, 16);
    lbl_sch = new ClickLabel(m_.labels.at(Ctl::txt_schm_s_percent), Frame1);
    lbl_sch->setGeometry(492, 48, 60, 16);
    txt_schm_s_percent = line_edit(Ctl::txt_schm_s_percent, 492, 64, 50);
    // Never typed into: its value is worked out from the scheme and the sale rate by the handlers
    // in wire(), which is why it gets no validator below.
    txt_schm_s_percent->setEnabled(false);
    caption(Ctl::txt_s_rate1, 546, 48, 70);
    txt_s_rate1 = line_edit(Ctl::txt_s_rate1, 546, 64, 80, 16);
    caption(Ctl::combo_rak, 630, 48, 60);
    combo_rak = combo(Ctl::combo_rak, 630, 64, 100);
    // x is the running left edge of the optional boxes. With neither option the note starts at 734
    // and is 182 wide; with both the line date and the unit rate box it starts at 734 + 70 + 74 =
    // 878, leaving 38 for the box and min(60, 44) = 44 for its caption.
    int x = 734;
    if (m_.parts.line_date) {
        caption(Ctl::tex2, x, 48, 70);
        tex2 = line_edit(Ctl::tex2, x, 64, 66);
        tex2->setInputMask("00/00/00;_");
        x += 70;
    }
    // Built for every member, so other code can use Text1 without a test. Where the member has no
    // unit rate box, x does not advance and the note takes the same place; open() then hides Text1
    // and its label.
    lbl_text1 = new QLabel(line_label_of(m_, Ctl::Text1), Frame1);
    lbl_text1->setGeometry(x, 48, 70, 16);
    Text1 = line_edit(Ctl::Text1, x, 64, 70, 16);
    if (m_.parts.unit_rate_box)
        x += 74;
    // The note's caption keeps inside the frame, over its box.
    caption(Ctl::txt_tag1, x, 48, std::min(60, Frame1->width() - 4 - x));
    txt_tag1 = line_edit(Ctl::txt_tag1, x, 64, 916 - x, 50);

    // Third row: the two type lists, options, buttons and the message line.
    combo_inv_type = combo(Ctl::combo_inv_type, 6, 96, 170);
    combo_inv_type->addItems(tax_type_items());
    // Filling an empty list selects its first entry, so the choice is taken back here; open() sees
    // an index below 0 and sets the first type.
    combo_inv_type->setCurrentIndex(-1);
    combo_stock_type = combo(Ctl::combo_stock_type, 180, 96, 170);
    combo_stock_type->addItems(stock_type_items());
    set_back(combo_inv_type, list_colour);
    set_back(combo_stock_type, list_colour);
    // Whichever type is chosen shows whole, on a narrow desk too.
    for (QComboBox* c : {combo_inv_type, combo_stock_type}) show_values_whole(c);
    Check1 = new QCheckBox("Msg for variations", Frame1);
    Check1->setObjectName("Check1");
    Check1->setGeometry(354, 96, 130, 20);
    Check1->setVisible(m_.parts.variation_switch);
    controls_[Ctl::Check1] = Check1;
    // For other values of op Check2 stays null, so test it before use. It is not entered in
    // controls_ either.
    if (m_.op == 3) {
        Check2 = new QCheckBox("List Previous", Frame1);
        Check2->setObjectName("Check2");
        Check2->setGeometry(354, 118, 130, 20);
        Check2->setChecked(true);
    }
    cmd_add = new QPushButton("&ADD", Frame1);
    cmd_add->setObjectName("cmd_add");
    cmd_add->setGeometry(488, 96, 70, 24);
    cmd_modify = new QPushButton("&MODIFY", Frame1);
    cmd_modify->setObjectName("cmd_modify");
    cmd_modify->setGeometry(562, 96, 70, 24);
    cmd_delete_row = new QPushButton("&DELETE", Frame1);
    cmd_delete_row->setObjectName("cmd_delete_row");
    cmd_delete_row->setGeometry(636, 96, 70, 24);
    controls_[Ctl::cmd_add] = cmd_add;
    controls_[Ctl::cmd_modify] = cmd_modify;
    controls_[Ctl::cmd_delete_row] = cmd_delete_row;
    profit = new QLabel(Frame1);
    profit->setObjectName("profit");
    profit->setGeometry(712, 96, 100, 20);
    profit_sale = new QLabel(Frame1);
    profit_sale->setObjectName("profit_sale");
    profit_sale->setGeometry(816, 96, 104, 20);
    // The margin labels exist even when they are not shown, so clear_notes() can clear them
    // without asking.
    profit->setVisible(m_.margins.shown);
    profit_sale->setVisible(m_.margins.shown);
    lbl_msg = new QLabel(Frame1);
    lbl_msg->setObjectName("lbl_msg");
    lbl_msg->setGeometry(488, 124, 430, 20);
    lbl_msg->setStyleSheet("color: rgb(192, 0, 0);");

    // These writes come before wire(), so no handler runs on a half-built panel.
    for (QLineEdit* e : {txt_p_qty, txt_p_fqty}) e->setText("0");
    for (QLineEdit* e : {txt_p_rate, txt_p_tax, txt_disc, txt_mrp_in, txt_tax_rate, txt_mrp, txt_schm_percent,
                         txt_schm_s_percent, txt_s_rate1, Text1})
        e->setText("0");

    // Numbers are typed, never letters; quantities are whole packs of at
    // most four digits.
    for (QLineEdit* e : {txt_p_rate, txt_p_tax, txt_disc, txt_mrp_in, txt_tax_rate, txt_mrp, txt_schm_percent,
                         txt_s_rate1, Text1})
        e->setValidator(new QRegularExpressionValidator(number_pattern, e));
    // Each validator is a child of its box and is deleted with it.
    for (QLineEdit* e : {txt_p_qty, txt_p_fqty})
        e->setValidator(new QRegularExpressionValidator(quantity_pattern, e));
    for (QLineEdit* e : {txt_p_qty, txt_p_fqty, txt_p_rate, txt_p_tax, txt_disc, txt_mrp_in, txt_tax_rate,
                         txt_mrp, txt_schm_percent, txt_schm_s_percent, txt_s_rate1, Text1})
        e->setAlignment(Qt::AlignRight);
}

// Both widgets belong to another panel and are only borrowed: they must live as long as read() may
// be called. Until this is called, read() leaves the note and the checked mark at their defaults.
void LineEntry::read_note_from(QLineEdit* note, QCheckBox* checked)
{
    note_ = note;
    checked_ = checked;
}

// Call it once, after the constructor: a second call would connect the handlers again and run each
// rule twice for one change.
void LineEntry::wire()
{
    connect(lbl_sch, &ClickLabel::clicked, this,
            [this] { lbl_msg->setText("Indicates % discount on sale price."); });

    // Fields worked out from others follow a change only when the user made
    // it (textEdited, clicked), or on a member whose rules run on every
    // write, any change; filling a field from code otherwise recomputes
    // nothing but the margins and the scheme on the sale rate, as typing
    // would.
    connect(txt_s_rate1, &QLineEdit::textChanged, this, &LineEntry::on_sale_rate_changed);
    // on_margin_input_changed() does not test margins.shown itself; it relies on being connected
    // only here. The sale rate's handler is connected for every member and makes its own test.
    if (m_.margins.shown) {
        connect(txt_p_rate, &QLineEdit::textChanged, this,
                [this] { on_margin_input_changed(MarginChange::purchase_rate); });
        connect(txt_disc, &QLineEdit::textChanged, this,
                [this] { on_margin_input_changed(MarginChange::discount); });
    }
    connect(txt_schm_percent, &QLineEdit::textChanged, this,
            [this] { txt_schm_s_percent->setText(scheme_on_sale_rate(read())); });
    // textChanged comes after a write from code as well as after typing, but not when the new text
    // equals the old one, so writing the same value again starts no further round.
    if (m_.fields.rules_on_program_writes) {
        connect(txt_mrp_in, &QLineEdit::textChanged, this, &LineEntry::on_mrp_inputs_typed);
        for (QRadioButton* o : {opt_inclusive, opt_exclusive})
            connect(o, &QRadioButton::toggled, this, [this](bool on) {
                // One switch makes both buttons send toggled, one going off and one coming on;
                // acting on the one coming on runs the rule once.
                if (on)
                    on_mrp_inputs_typed();
            });
        connect(txt_tax_rate, &QLineEdit::textChanged, this, &LineEntry::on_vat_changed);
    } else {
        // textEdited and clicked come from the user alone; setText() and setChecked() do not send
        // them, so loading a line into the boxes leaves its stored figures as they are.
        connect(txt_mrp_in, &QLineEdit::textEdited, this, &LineEntry::on_mrp_inputs_typed);
        connect(opt_inclusive, &QRadioButton::clicked, this, &LineEntry::on_mrp_inputs_typed);
        connect(opt_exclusive, &QRadioButton::clicked, this, &LineEntry::on_mrp_inputs_typed);
        connect(txt_tax_rate, &QLineEdit::textEdited, this, &LineEntry::on_vat_typed);
        // The purchase tax follows every change of the VAT class, typed or not.
        if (m_.fields.vat_sets_purchase_tax)
            connect(txt_tax_rate, &QLineEdit::textChanged, this,
                    [this] { txt_p_tax->setText(txt_tax_rate->text()); });
    }
    // textChanged and not textEdited, because the MRP for tax is read-only until it is unlocked
    // and is normally written by code.
    if (m_.fields.rate_follows == RateFollows::mrp_for_tax)
        connect(txt_mrp, &QLineEdit::textChanged, this, &LineEntry::on_mrp_for_tax_changed);
    // textEdited keeps this one-way: when on_sale_rate_changed() writes Text1, it does not come
    // back here.
    connect(Text1, &QLineEdit::textEdited, this, &LineEntry::on_text1_typed);
}

void LineEntry::open()
{
    // With the lock on, the purchase tax is fixed at 0 and cannot get the focus; the same option
    // is handed to derive_mrp_for_tax() by the handlers below.
    if (state_.opt_lock_ptax == 1) {
        txt_p_tax->setEnabled(false);
        txt_p_tax->setText("0");
    }
    // Both must hold: the member has the box, and the option in the shared state is not 0.
    const bool unit_rate = m_.parts.unit_rate_box && state_.cust_opt_rec.unit_rate != 0;
    Text1->setVisible(unit_rate);
    lbl_text1->setVisible(unit_rate);
    if (m_.fields.uses_cr_disc && state_.opt_cr_disc > Money{})
        txt_disc->setText(fixed(state_.opt_cr_disc, 2));
    // The first line has a tax type as every later one has the last line's:
    // the first of the list until another is chosen.
    if (m_.fields.type_lists_fixed || combo_inv_type->currentIndex() < 0)
        combo_inv_type->setCurrentIndex(0);
    // The opening stock's rate is typed only where opt_kle_gkk says so;
    // elsewhere it follows the unit sale rate.
    if (m_.fields.rate_follows == RateFollows::sale_rate)
        txt_p_rate->setReadOnly(state_.opt_kle_gkk != 1);
}

// "ALL" stands first with code 0, so the list has an entry even when there are no manufacturers.
// The codes are stored as qlonglong, to be read back with toLongLong().
void LineEntry::fill_manufacturers(const std::vector<ListEntry>& mans)
{
    Combo_man->clear();
    Combo_man->addItem("ALL", QVariant::fromValue<qlonglong>(0));
    for (const ListEntry& e : mans) Combo_man->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
}

void LineEntry::fill_racks(const std::vector<ListEntry>& racks)
{
    combo_rak->clear();
    for (const ListEntry& e : racks) combo_rak->addItem(e.text, QVariant::fromValue<qlonglong>(e.code));
    // With no racks the index stays at -1, and read() then leaves rack_code at its default.
    combo_rak->setCurrentIndex(0);
}

void LineEntry::set_product_tag(long mcode)
{
    txt_product->setProperty("Tag", QString::number(mcode));
}

// The tag is kept as text and read back as Money, whose units are scaled; dividing by the scale
// gives the whole number again, so a tag of "1234" comes back as 1234.
long LineEntry::product_tag() const
{
    return static_cast<long>(val(txt_product->property("Tag").toString()).units() / Money::scale);
}

// A snapshot of the boxes as they stand now, with the figures still as text; the rules do the
// parsing. It does not follow later writes, so a handler that has changed a box must call read()
// again before it applies the next rule.
LineFields LineEntry::read() const
{
    LineFields f;
    f.product = txt_product->text();
    f.mcode = product_tag();
    f.pack = txt_pack->text();
    f.batch = txt_batch->text();
    // displayText() keeps the mask's blanks, so an expiry with its last digit missing reads
    // "12/2_", where text() would give "12/2".
    f.expiry = tex_exp->displayText();
    f.qty = txt_p_qty->text();
    f.fqty = txt_p_fqty->text();
    f.p_rate = txt_p_rate->text();
    f.p_tax = txt_p_tax->text();
    f.disc = txt_disc->text();
    f.mrp_in = txt_mrp_in->text();
    f.tax_rate = txt_tax_rate->text();
    f.mrp = txt_mrp->text();
    f.inclusive = opt_inclusive->isChecked();
    f.schm_percent = txt_schm_percent->text();
    f.schm_s_percent = txt_schm_s_percent->text();
    f.s_rate1 = txt_s_rate1->text();
    f.text1 = Text1->text();
    f.tax_type_index = combo_inv_type->currentIndex();
    f.stock_type_index = combo_stock_type->currentIndex();
    if (combo_rak->currentIndex() >= 0)
        f.rack_code = combo_rak->currentData().toLongLong();
    if (tex2)
        f.line_date = tex2->displayText();
    if (note_)
        f.note = note_->text();
    if (checked_)
        f.checked = checked_->isChecked();
    f.profit = profit->text();
    f.profit_sale = profit_sale->text();
    return f;
}

void LineEntry::entered(QWidget* w)
{
    if (w == txt_tax_rate) {
        lbl_msg->setText("HIT ' + ' KEY ON NUM PAD TO CHANGE VAT % FOR SALE");
        // on_vat_typed() runs at every key, so typing "12" runs it at "1" and again at "12". Both
        // runs start from the type saved here and not from the one the run before has chosen.
        saved_tax_type_index_ = combo_inv_type->currentIndex();
    }
}

// True only for the two type lists, which get their resting colour back and need nothing more. For
// the other boxes the caller still has its own work to do.
bool LineEntry::left(QWidget* w)
{
    if (w == combo_inv_type || w == combo_stock_type) {
        set_back(w, list_colour);
        return true;
    }
    if (w == txt_tax_rate)
        lbl_msg->clear();
    // The number of decimals depends on the member. Where margins are shown, a rewrite that
    // changes the text also runs the margin handler.
    if (w == txt_p_rate)
        txt_p_rate->setText(fixed(val(txt_p_rate->text()), purchase_rate_places(m_)));
    if (w == txt_p_tax)
        txt_p_tax->setText(fixed(val(txt_p_tax->text()), 2));
    return false;
}

// Undoes the read-only state and the missing focus that the constructor gave the box. Nothing in
// this class locks it again.
void LineEntry::unlock_mrp()
{
    mrp_unlocked_ = true;
    txt_mrp->setReadOnly(false);
    txt_mrp->setFocusPolicy(Qt::StrongFocus);
}

void LineEntry::step_vat_class()
{
    // The namespace is spelled out because the method of the same name would otherwise hide the
    // library function. Without a next class the box stays as it is.
    if (const std::optional<QString> next =
            stock_in::step_vat_class(m_, state_.vat_scheme, txt_tax_rate->text())) {
        // setText() does not send textEdited, so for members wired to typing the VAT rule has to
        // be called by hand below.
        txt_tax_rate->setText(*next);
        txt_tax_rate->selectAll();
        // A member whose rules follow every write has run them already.
        if (!m_.fields.rules_on_program_writes)
            on_vat_typed();
    }
}

// ---------------------------------------------------------------- typing

namespace {

// A line with no pack yet has no product taken (taking one writes its pack):
// the supplier's discount written into the empty line, or the fields cleared
// after ADD, leave no margin to show.
bool margins_unset(const LineFields& f)
{
    return f.pack.trimmed().isEmpty();
}

}  // namespace

// Runs at every change of the sale rate, typed or written, and updates in turn the margins, the
// unit rate, the purchase rate where it follows, and the scheme on the sale rate.
void LineEntry::on_sale_rate_changed()
{
    const LineFields f = read();
    if (m_.margins.shown && margins_unset(f)) {
        profit->clear();
        profit_sale->clear();
    } else if (m_.margins.shown) {
        // profit may come back without a value, and its label then keeps what it showed before;
        // profit_sale is written each time.
        const Margins mg = compute_margins(m_, MarginChange::sale_rate, f);
        if (mg.profit)
            fit_text(profit, *mg.profit);
        fit_text(profit_sale, mg.profit_sale);
    }
    // While the user types in Text1, the sale rate is being worked out from it; writing Text1 back
    // now would change the text under the cursor.
    if (m_.parts.unit_rate_box && !in_text1_edit_)
        Text1->setText(text1_from_sale_rate(f));
    // The opening stock's rate follows the unit sale rate unless it is typed.
    if (m_.fields.rate_follows == RateFollows::sale_rate && state_.opt_kle_gkk != 1)
        txt_p_rate->setText(txt_s_rate1->text());
    // Read afresh, because the purchase rate may have been rewritten since the first snapshot.
    txt_schm_s_percent->setText(scheme_on_sale_rate(read()));
}

void LineEntry::clear_notes()
{
    profit->clear();
    profit_sale->clear();
    lbl_msg->clear();
}

// `change` tells the rule which box moved. The signal comes after the box has its new text, so the
// snapshot already holds it.
void LineEntry::on_margin_input_changed(MarginChange change)
{
    const LineFields f = read();
    if (margins_unset(f)) {
        profit->clear();
        profit_sale->clear();
        return;
    }
    const Margins mg = compute_margins(m_, change, f);
    if (mg.profit)
        fit_text(profit, *mg.profit);
    fit_text(profit_sale, mg.profit_sale);
}

void LineEntry::on_mrp_inputs_typed()
{
    // An MRP change passes the lock on only if the member asks for it as well; the two VAT
    // handlers pass the option alone.
    const bool lock = state_.opt_lock_ptax == 1 && m_.fields.ptax_lock_on_mrp_change;
    emit derived(derive_mrp_for_tax(m_, state_.vat_scheme, lock, read()));
}

void LineEntry::on_vat_typed()
{
    // The result is clamped to the list, with -1 for no choice: in a list of five, 7 becomes 4 and
    // -3 becomes -1. The type is set before the read() below, so the MRP for tax is derived with
    // the new type.
    if (const std::optional<int> t =
            tax_type_after_vat_change(m_, txt_tax_rate->text(), saved_tax_type_index_))
        combo_inv_type->setCurrentIndex(std::clamp(*t, -1, int(combo_inv_type->count()) - 1));
    emit derived(derive_mrp_for_tax(m_, state_.vat_scheme, state_.opt_lock_ptax == 1, read()));
}

// A member whose rules run on every write: the purchase tax takes the VAT
// class first, then the MRP for tax follows at the new class.
void LineEntry::on_vat_changed()
{
    if (m_.fields.vat_sets_purchase_tax)
        txt_p_tax->setText(txt_tax_rate->text());
    emit derived(derive_mrp_for_tax(m_, state_.vat_scheme, state_.opt_lock_ptax == 1, read()));
}

// The credit note's rate is the MRP for tax per unit; without a pack it stays.
void LineEntry::on_mrp_for_tax_changed()
{
    // The test also keeps the division below from dividing by zero. The division is made as a
    // fraction and cut to decimals only at the end: an MRP for tax of 100 with a pack of 3 gives
    // 33.3333.
    const Money pack = val(txt_pack->text());
    if (pack <= Money{})
        return;
    txt_p_rate->setText((Fraction::of_money(val(txt_mrp->text())) / Fraction::of_money(pack)).fixed(4));
}

void LineEntry::on_text1_typed()
{
    if (const std::optional<QString> rate = sale_rate_from_text1(read())) {
        // setText() runs on_sale_rate_changed() before it returns, so the flag has to be up around
        // exactly this call. The margins and the scheme are still updated in it; only the write
        // back to Text1 is left out.
        in_text1_edit_ = true;
        txt_s_rate1->setText(*rate);
        in_text1_edit_ = false;
    }
}

}  // namespace tarvo::stock_in
