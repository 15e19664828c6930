/*
 * The constructor fills the list from agewise_list, and stock is looked up only later, on a click
 * in the quantity column: a cell asks for its own row, the heading for the whole list. Both ways
 * end in fill_stocks, which finds its products through the code kept in a hidden column. The label
 * print on F11 reads the same hidden code, while the export writes the cells as they then stand,
 * so quantities not yet asked for go out as the list first showed them.
 */
#include "prod_age.h"
#include "core/layout_units.h"

#include "list_look.h"
#include "stock_reports/bar_labels.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::stock_reports {

namespace {
// Both positions must follow the column order of agewise_headings and AgeRow::cells.
constexpr int qty_column = 3;
constexpr int mcode_column = 8;
}  // namespace

prod_age::prod_age(SharedState& state, const QDate& today, QWidget* parent)
    : MasterForm(state, "prod_age", "Agewise Product Details", masters::KeyFilter::none, parent)
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(14205), px(9600));
    menu_bar = new QMenuBar(this);
    QMenu* export_menu = menu_bar->addMenu("Export");
    export_menu->setObjectName("mnu_fg_export");
    mnu_xls_export = export_menu->addAction("Export To Excel");
    mnu_xls_export->setObjectName("mnu_xls_export");
    Grid1 = grid("Grid1");
    Grid1->setFocusPolicy(Qt::StrongFocus);
    const Qt::Alignment l = Qt::AlignLeft, r = Qt::AlignRight;
    // The list's widths in pixels.
    const int widths[] = {50, 300, 72, 72, 72, 72, 72, 72, 0, 133, 0};
    // setup_grid takes layout units, so the pixel widths are multiplied up first.
    QList<int> layout_widths;
    for (int w : widths) layout_widths << w * layout_units_per_pixel;
    setup_grid(Grid1, agewise_headings(), layout_widths, {l, l, r, r, r, r, r, r, l, l, l});
    // Hidden columns still hold their text: column 8 is mcode_column, and the export loop writes
    // hidden columns too.
    Grid1->setColumnHidden(8, true);
    Grid1->setColumnHidden(10, true);
    apply_list_look(Grid1);
    auto* outer = new QVBoxLayout(this);
    outer->setMenuBar(menu_bar);
    outer->addWidget(Grid1);
    connect(Grid1, &QTableWidget::cellClicked, this, &prod_age::Grid1_Click);
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &prod_age::Grid1_HeaderClick);
    connect(mnu_xls_export, &QAction::triggered, this, &prod_age::mnu_xls_export_Click);
    export_path = [this] {
        return QFileDialog::getSaveFileName(this, "Export To Excel", QString(), "CSV (*.csv)");
    };

    // Qt stacks override cursors, so this needs exactly one restore. Restoring and repainting
    // stand after guarded, outside its lambda, so that a failed read does not skip them.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Grid1->setUpdatesEnabled(false);
    guarded([&] {
        for (const AgeRow& a : agewise_list(state_.conn, today)) grid_add(Grid1, a.cells());
    });
    Grid1->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void prod_age::Form_Activate()
{
    move(0, 0);
}

// Collects the codes first and asks product_stocks once for all the rows, then matches the answers
// back by code.
void prod_age::fill_stocks(const std::vector<int>& rows)
{
    std::vector<long> codes;
    for (int r : rows) codes.push_back(Grid1->item(r, mcode_column)->text().toLong());
    guarded([&] {
        const auto stocks = product_stocks(state_.conn, codes);
        for (int r : rows) {
            const long mcode = Grid1->item(r, mcode_column)->text().toLong();
            // Starts empty for each row, so a product without an answer loses any older figure.
            // With the pair (812, 36) the row of code 812 shows "36"; with no pair for 812 it
            // shows a blank.
            QString shown;
            for (const auto& [m, units] : stocks)
                if (m == mcode)
                    shown = QString::number(units);
            Grid1->item(r, qty_column)->setText(shown);
        }
    });
}

void prod_age::Grid1_Click(int row, int column)
{
    // toLong gives 0 for empty or non-numeric text, so a row without a product code is passed
    // over.
    if (column != qty_column || row < 0 || Grid1->item(row, mcode_column)->text().toLong() == 0)
        return;
    fill_stocks({row});
}

void prod_age::Grid1_HeaderClick(int column)
{
    if (column != qty_column)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<int> rows;
    // Only rows with a code are gathered: codes 812, blank, 815 give rows 0 and 2.
    for (int r = 0; r < Grid1->rowCount(); ++r)
        if (Grid1->item(r, mcode_column)->text().toLong() != 0)
            rows.push_back(r);
    fill_stocks(rows);
    QApplication::restoreOverrideCursor();
}

void prod_age::mnu_xls_export_Click()
{
    // Calling an empty std::function throws, hence the test; an empty path, as from a cancelled
    // dialog, ends the export quietly.
    const QString path = export_path ? export_path() : QString();
    if (path.isEmpty())
        return;
    std::vector<QStringList> rows;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        QStringList cells;
        // A cell without an item becomes an empty string, which keeps the later columns in place.
        for (int c = 0; c < Grid1->columnCount(); ++c)
            cells << (Grid1->item(r, c) ? Grid1->item(r, c)->text() : QString());
        rows.push_back(cells);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QByteArray bytes = list_csv(agewise_headings(), rows).toUtf8();
    // Compares bytes, not characters, since UTF-8 may need several per character. A short or
    // failed write returns before the "Exported" message.
    if (f.write(bytes) != bytes.size())
        return;
    f.close();
    box("Exported", mb_exclamation, "Tarvo");
}

void prod_age::Grid1_F11()
{
    const int row = Grid1->currentRow();
    if (row < 0)
        return;
    const long mcode = Grid1->item(row, mcode_column)->text().toLong();
    guarded([&] { label_report(state_, product_labels(state_.conn, mcode), LabelStart::key); });
}

bool prod_age::form_key(QWidget* control, int key)
{
    // True is returned only for F11 in the list; other keys are left unused here.
    if (control == Grid1 && key == Qt::Key_F11) {
        Grid1_F11();
        return true;
    }
    return false;
}

}  // namespace tarvo::stock_reports
