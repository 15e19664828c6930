/*
 * Keeps the links between suppliers and manufacturers, showing them from both sides. Each list
 * drives one grid: a supplier in combo_sup fills g1 with its manufacturers, a manufacturer in
 * Combo_man fills g2 with its suppliers. The grids carry the other side's key in hidden column 0,
 * and a double click joins that key with the one chosen in the list to delete a link. After a
 * change the click handlers are called again to reread the links from the data file.
 */
#include "sup_det.h"

#include "screen_kit/desk.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::orders {

sup_det::sup_det(SharedState& state, QWidget* parent)
    : ReportScreenForm(state, "sup_det", "Supplier Detail", false, parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QFont("Arial", 11));

    masters::ControlRule own;
    own.own_filter = masters::KeyFilter::none;
    combo_sup = list_box("combo_sup", QString(), own);
    Combo_man = list_box("Combo_man", QString(), own);
    txt_tag = text_box("txt_tag", 50, QString());
    cmd_save = button("cmd_save", "&SAVE", QString());
    g1 = grid("g1");
    g2 = grid("g2");
    for (QTableWidget* g : {g1, g2}) {
        setup_grid(g, {QString(), QString()}, {0, 4700}, {Qt::AlignLeft, Qt::AlignLeft});
        g->setColumnHidden(0, true);
        g->verticalHeader()->hide();
        g->setMinimumSize(340, 300);
    }

    auto* fields = new QGridLayout;
    add_row(fields, "Supplier", combo_sup);
    add_row(fields, "Manufacturer", Combo_man);
    add_row(fields, "Note", txt_tag);
    fields->addWidget(cmd_save, 3, 1);
    auto* grids = new QHBoxLayout;
    grids->addWidget(g1);
    grids->addWidget(g2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addLayout(grids, 1);

    connect(combo_sup, &QComboBox::currentIndexChanged, this, &sup_det::combo_sup_Click);
    connect(Combo_man, &QComboBox::currentIndexChanged, this, &sup_det::Combo_man_Click);
    connect(cmd_save, &QPushButton::clicked, this, &sup_det::cmd_save_Click);
    connect(g1, &QTableWidget::cellDoubleClicked, this, &sup_det::g1_DblClick);
    connect(g2, &QTableWidget::cellDoubleClicked, this, &sup_det::g2_DblClick);

    guarded([this] {
        const auto suppliers = link_suppliers(state_.conn);
        // Filling a list and setting its index emit currentIndexChanged; blocked here, so that the
        // grids are filled once, by the two calls after this step.
        QSignalBlocker a(combo_sup), b(Combo_man);
        fill_list(combo_sup, suppliers);
        combo_sup->setCurrentIndex(-1);
        // This return leaves just the lambda: without suppliers Combo_man stays empty, and the two
        // grids still get their headings below.
        if (suppliers.empty())
            return;
        fill_list(Combo_man, link_manufacturers(state_.conn));
        Combo_man->setCurrentIndex(-1);
    });
    combo_sup_Click();
    Combo_man_Click();
}

void sup_det::Form_Activate()
{
    Desk::place_child(this, 0, 0);
}

void sup_det::show_links(QTableWidget* grid, const LinkList& list)
{
    grid_clear(grid);
    grid->setHorizontalHeaderLabels({list.heading0, list.heading1});
    for (const masters::ListEntry& e : list.rows) grid_add(grid, {QString::number(e.key), e.text});
}

void sup_det::combo_sup_Click()
{
    const auto sup = chosen_key(combo_sup);
    LinkList list;
    // With no supplier chosen, or after a failed read, this heading stands over an empty grid in
    // place of a message.
    list.heading1 = "No Manufacturers";
    if (sup)
        guarded([&] { list = manufacturers_of(state_.conn, *sup); });
    show_links(g1, list);
}

void sup_det::Combo_man_Click()
{
    const auto man = chosen_key(Combo_man);
    LinkList list;
    list.heading1 = "No Suppliers";
    if (man)
        guarded([&] { list = suppliers_of(state_.conn, *man); });
    show_links(g2, list);
}

void sup_det::cmd_save_Click()
{
    const auto sup = chosen_key(combo_sup);
    const auto man = chosen_key(Combo_man);
    if (!sup || !man) {
        // The focus goes to the list that lacks a choice, the supplier first when both do.
        box(link_text::invalid, mb_information, link_text::invalid_title);
        (sup ? Combo_man : combo_sup)->setFocus();
        return;
    }
    LinkAdded added = LinkAdded::duplicate;
    if (!guarded([&] { added = add_link(state_.conn, *sup, *man, txt_tag->text()); }))
        return;
    if (added == LinkAdded::duplicate) {
        box(link_text::duplicate, mb_information, link_text::duplicate_title);
        Combo_man->setFocus();
        return;
    }
    txt_tag->clear();
    // The new link can belong in both grids, so both are read again. The two choices stay and the
    // focus returns to Combo_man, ready for another manufacturer of the same supplier.
    combo_sup_Click();
    Combo_man_Click();
    Combo_man->setFocus();
}

void sup_det::g1_DblClick()
{
    const int row = g1->currentRow();
    const auto sup = chosen_key(combo_sup);
    if (row < 0 || !sup || !g1->item(row, 0))
        return;
    if (box(link_text::ask_delete, mb_yes_no + mb_question, link_text::confirm_title) != ans_yes)
        return;
    const long long man = g1->item(row, 0)->text().toLongLong();
    // A failed deletion does not stop the reread, so g1 shows what is stored.
    guarded([&] { delete_link(state_.conn, *sup, man); });
    combo_sup_Click();
}

void sup_det::g2_DblClick()
{
    const int row = g2->currentRow();
    const auto man = chosen_key(Combo_man);
    if (row < 0 || !man || !g2->item(row, 0))
        return;
    if (box(link_text::ask_delete, mb_yes_no + mb_question, link_text::confirm_title) != ans_yes)
        return;
    // The roles are turned round from g1: the row gives the supplier and Combo_man the
    // manufacturer, while delete_link still takes the supplier first.
    const long long sup = g2->item(row, 0)->text().toLongLong();
    guarded([&] { delete_link(state_.conn, sup, *man); });
    combo_sup_Click();
    Combo_man_Click();
}

}  // namespace tarvo::orders
