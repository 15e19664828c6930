/*
 * Shows the firm's own particulars in one text box for each entry of firm_fields() and writes them
 * back on SAVE. The boxes are kept by column in boxes_, and loading and saving both walk that
 * table, so a further entry in firm_fields() needs no code of its own here. The constructor builds
 * the boxes and then calls Form_Load, which needs them in place. When there is nothing to show,
 * loaded() stays false and the menu handler deletes the form instead of showing it.
 */
#include "master_firm.h"

#include "screen_kit/desk.h"
#include "masters/firm.h"

#include <QGridLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::masters {

master::master(SharedState& state, QWidget* parent)
    : MasterForm(state, "master", "Self Information", KeyFilter::list, parent)
{
    auto* grid = new QGridLayout;
    for (const FirmField& f : firm_fields()) {
        ControlRule rule;
        // Leaving the jurisdiction restores the colour but keeps its help shown.
        rule.keep_help_on_leave = f.column == "jurisdiction";
        QLineEdit* t = text_box(f.control, f.max_len, f.help, rule);
        // Each box shows what it takes, up to a line of 50 capitals (the
        // longest licence and wishes scroll within it).
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QString(std::min(f.max_len, 50), 'X')) + 12);
        boxes_.insert(f.column, t);
        bind_field(f.column, t);
        add_row(grid, f.label, t);
    }
    // Text1 to Text14 are second names for boxes already held in boxes_, so these lines have to
    // follow the loop. box_of gives null for a column that firm_fields() lacks.
    Text1 = box_of("co_name");
    Text2 = box_of("kst");
    Text3 = box_of("cst");
    Text4 = box_of("e_mail");
    Text5 = box_of("addr2");
    Text6 = box_of("addr1");
    Text7 = box_of("city");
    Text8 = box_of("pin");
    Text9 = box_of("phone");
    Text10 = box_of("fax");
    Text11 = box_of("lis1");
    Text12 = box_of("lis2");
    Text13 = box_of("jurisdiction");
    Text14 = box_of("wish");
    Command2 = button("Command2", "&SAVE", firm_text::save_help);
    Label14 = make_help_label("Label14", "One Line Help");

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(Command2, 0, Qt::AlignRight);
    lay->addWidget(Label14);
    resize(620, 520);

    connect(Command2, &QPushButton::clicked, this, &master::Command2_Click);
    Form_Load();
}

QLineEdit* master::box_of(const QString& column) const
{
    return boxes_.value(column);
}

bool master::Form_Load()
{
    move(0, 0);
    std::optional<FirmParticulars> firm;
    // firm stays empty when read_firm finds nothing and also when the read does not finish; both
    // end in the same message and a closed screen.
    guarded([&] { firm = read_firm(state_.conn); });
    if (!firm) {
        box(firm_text::error_on_open(), mb_critical, firm_text::title_critical);
        loaded_ = false;
        close_form();
        return false;
    }
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it) it.value()->setText(firm->value(it.key()));
    loaded_ = true;
    return true;
}

bool master::form_key(QWidget* control, int key)
{
    // The firm name is printed where "&" would be taken as an access key.
    if (control == Text1 && key == Qt::Key_Ampersand) {
        // Typing "A &B" gives "A And B": the words go in at the cursor and true reports the key as
        // dealt with. Text set by Form_Load is not typed and keeps its "&".
        Text1->insert("And ");
        return true;
    }
    return false;
}

void master::Command2_Click()
{
    FirmParticulars typed;
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it) typed.insert(it.key(), it.value()->text());
    // Nothing is written until check_firm has no refusal; after a refusal the typed text stays in
    // the boxes.
    if (const auto r = check_firm(typed)) {
        tell(*r);
        return;
    }
    const FirmSave s = save_firm(state_.conn, typed);
    switch (s.kind) {
        case FirmSave::saved:
            box(firm_text::saved, mb_information, firm_text::title_saved);
            break;
        // With no row to save into, the screen closes; after a failed write it stays open so that
        // SAVE can be tried again.
        case FirmSave::no_row:
            box(firm_text::error_on_save, mb_critical, firm_text::title_critical);
            close_form();
            break;
        case FirmSave::failed:
            tell_failure(s.tx, "co_name");
            break;
    }
}

void register_firm_menus(Desk& main, SharedState& state)
{
    Desk* m = &main;
    SharedState* s = &state;
    // The handler holds plain pointers, so the desk and the shared state must outlive it.
    main.set_menu_handler("mnu_self", [m, s] {
        for (QMdiSubWindow* w : m->mdi()->subWindowList()) {
            if (w->widget() && w->widget()->objectName() == "master") {
                m->show_child(w->widget());
                return;
            }
        }
        auto* f = new master(*s);
        if (!f->loaded()) {
            // The form has no parent and has not been handed to the desk, so it must be released
            // here.
            delete f;
            return;
        }
        m->show_child(f);
    });
}

}  // namespace tarvo::masters
