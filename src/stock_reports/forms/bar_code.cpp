#include "bar_code.h"

#include "screen_kit/screen_fit.h"

#include "list_look.h"
#include "report/barcode.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QHeaderView>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QAction>
#include <QToolBar>
#include <QPdfWriter>
#include <QFileDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

namespace tarvo::stock_reports {

namespace {

constexpr int labels_column = 5;
// The grid's widths are in its own units.
constexpr int unit_px = 2;
// The locked columns: all but the label count, batch, supplier, MRP and rate.
const std::set<int> locked_columns{0, 1, 2, 3, 4, 6};

// A bar-code cell shows its code's bars; the others their text.
class SheetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(Qt::UserRole).toInt() == int(SheetCell::Kind::bar_code)) {
            report::paint_code128(*p, QRectF(option.rect).adjusted(1, 1, -1, -1), index.data().toString());
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }
};

}  // namespace

namespace {

// The list's "Batch" column, and what the desk's frame and the screen's own
// margins take of the desk's width.
constexpr int batch_column = 7;
constexpr int room_for_frame = 60;

}  // namespace

bar_code::bar_code(SharedState& state, const LabelSource& handed, QWidget* parent)
    : MasterForm(state, "bar_code", "Bar Code Printing", masters::KeyFilter::none, parent)
{
    Grid1 = new QTableWidget(this);
    Grid1->setObjectName("Grid1");
    Grid1->verticalHeader()->setVisible(false);
    Grid1->setColumnCount(11);
    Grid1->setHorizontalHeaderLabels(label_list_headings());
    apply_list_look(Grid1);
    const int widths[] = {0, 300, 60, 50, 100, 72, 100, 100, 100, 100, 100};
    for (int c = 0; c < 11; ++c) Grid1->setColumnWidth(c, widths[c] * unit_px / 2 + (c == 1 ? 60 : 0));
    Grid1->setColumnHidden(0, true);
    Command2 = button("Command2", "Print Tarvo Code", QString());
    Command1 = button("Command1", "Show &Bar Code", QString());
    Command3 = button("Command3", "Show &Large Bar Code", QString());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Grid1, 1);
    outer->addLayout(buttons);
    // Every column in sight where the desk has the room; on a narrower desk
    // the list keeps the product to its batch in sight and scrolls sideways
    // to the rest, so that the list and its buttons stay inside the desk.
    int width = 40, to_batch = 40;
    for (int c = 0; c < 11; ++c) {
        width += Grid1->columnWidth(c);
        if (c <= batch_column)
            to_batch += Grid1->columnWidth(c);
    }
    const int room = desk_room(this).width() - room_for_frame;
    Grid1->setMinimumSize(std::max(to_batch, std::min(width, room)), 300);
    connect(Command2, &QPushButton::clicked, this, &bar_code::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &bar_code::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &bar_code::Command3_Click);
    show_sheet = [this](const LabelSheet& s) {
        bars form(s, this);
        form.exec();
    };
    fill_from_hand_over(handed);
}

void bar_code::fill_from_hand_over(const LabelSource& handed)
{
    Grid1->setRowCount(0);
    std::vector<LabelRow> rows;
    if (!guarded([&] { rows = label_list(state_.conn, handed.voucher, handed.stock_row); }))
        return;
    for (const LabelRow& l : rows) {
        const int r = Grid1->rowCount();
        Grid1->insertRow(r);
        const QStringList cells = l.cells();
        for (int c = 0; c < cells.size(); ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            if (locked_columns.count(c))
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            Grid1->setItem(r, c, it);
        }
    }
    if (Grid1->rowCount() > 0)
        Grid1->setCurrentCell(0, labels_column);
}

std::vector<LabelRow> bar_code::list_rows() const
{
    std::vector<LabelRow> rows;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < Grid1->columnCount(); ++c)
            cells << (Grid1->item(r, c) ? Grid1->item(r, c)->text() : QString());
        rows.push_back(LabelRow::from_cells(cells));
    }
    return rows;
}

void bar_code::commit_edit()
{
    // An open editor has the focus inside the list. Leaving the cell
    // commits it; the list then stays where it was.
    const QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == Grid1 || !Grid1->isAncestorOf(editor))
        return;
    const QModelIndex at = Grid1->currentIndex();
    Grid1->setCurrentIndex(QModelIndex());
    Grid1->setCurrentIndex(at);
}

void bar_code::Command2_Click()
{
    commit_edit();
    guarded([this] { label_report(state_, list_rows(), LabelStart::button); });
}

void bar_code::Grid1_F11()
{
    commit_edit();
    guarded([this] { label_report(state_, list_rows(), LabelStart::key); });
}

void bar_code::sheet(const SheetLayout& layout)
{
    commit_edit();
    const auto made = label_sheet(list_rows(), ask_start_position(state_), layout);
    if (const auto* refused = std::get_if<SheetRefusal>(&made)) {
        box(refused->text, refused->style, "Tarvo");
        LabelSheet empty;
        empty.layout = &layout;
        empty.rows = 1;
        show_sheet(empty);
        return;
    }
    show_sheet(std::get<LabelSheet>(made));
}

void bar_code::Command1_Click()
{
    sheet(sheet_in_use());
}

void bar_code::Command3_Click()
{
    sheet(sheet_large());
}

bool bar_code::form_key(QWidget* control, int key)
{
    // In the list or in the editor of one of its cells.
    if (control && (control == Grid1 || Grid1->isAncestorOf(control)) && key == Qt::Key_F11) {
        Grid1_F11();
        return true;
    }
    return false;
}

// ---- bars ----

namespace {

// `font`, or smaller (down to 2 points), so that `text` wrapped in `room`
// stands whole in it on `device`: no line cut at the side, no line below.
QFont fitted_font(QFont font, const QRectF& room, int flags, const QString& text, QPaintDevice* device)
{
    for (double points = font.pointSizeF(); points > 2; points -= 0.25) {
        font.setPointSizeF(points);
        const QFontMetricsF fm(font, device);
        const QRectF needed = fm.boundingRect(room, flags, text);
        bool words_fit = true;
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            words_fit = words_fit && fm.horizontalAdvance(word) <= room.width();
        if (words_fit && needed.height() <= room.height())
            break;
    }
    return font;
}

}  // namespace

bars::bars(const LabelSheet& sheet, QWidget* parent) : QDialog(parent), sheet_(sheet)
{
    setObjectName("bars");
    setWindowTitle("Form3");
    setModal(true);
    const SheetLayout& l = sheet.layout ? *sheet.layout : sheet_in_use();
    fg1 = new QTableWidget(this);
    fg1->setObjectName("fg1");
    fg1->horizontalHeader()->setVisible(false);
    fg1->verticalHeader()->setVisible(false);
    fg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fg1->setShowGrid(false);
    fg1->horizontalHeader()->setMinimumSectionSize(0);  // the side and gap columns are narrower than a default
    fg1->verticalHeader()->setMinimumSectionSize(0);
    fg1->setItemDelegate(new SheetDelegate(fg1));
    const int label_columns = 2 * l.across;
    const int gaps = l.across - 1;
    fg1->setColumnCount(1 + label_columns + gaps);
    fg1->setRowCount(std::max(sheet.rows, 1));
    fg1->verticalHeader()->setDefaultSectionSize(l.bar_height);
    fg1->setColumnWidth(0, 0);
    fg1->setColumnHidden(0, true);
    fg1->setRowHidden(0, true);
    for (int c = 1; c <= label_columns; ++c)
        fg1->setColumnWidth(sheet.display_column(c), c % 2 ? l.bar_width : l.side_width);
    for (int g = 1; g <= gaps; ++g) fg1->setColumnWidth(3 * g, l.gap_width);
    for (int r = 2; r < sheet.rows; r += 2) fg1->setRowHeight(r, l.text_height);
    for (const SheetCell& cell : sheet.cells) {
        const int column = sheet.display_column(cell.column);
        auto* it = new QTableWidgetItem(cell.text);
        it->setData(Qt::UserRole, int(cell.kind));
        QFont f(cell.kind == SheetCell::Kind::bar_code ? QString() : l.text_font);
        f.setPointSizeF(cell.kind == SheetCell::Kind::bar_code ? l.bar_points : l.text_points);
        it->setFont(f);
        it->setTextAlignment(cell.kind == SheetCell::Kind::side ? Qt::AlignLeft | Qt::AlignVCenter
                                                                : Qt::AlignCenter);
        fg1->setItem(cell.row, column, it);
        if (cell.kind == SheetCell::Kind::text)
            fg1->setSpan(cell.row, column, 1, 2);
    }
    fg1->setWordWrap(true);
    fg1->setTextElideMode(Qt::ElideNone);  // a label's text shows as far as it fits, never cut to "…"
    // A row of labels shows whole, never scrolled across.
    int width = 4 + fg1->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < fg1->columnCount(); ++c) width += fg1->columnWidth(c);
    fg1->setMinimumWidth(width);
    Command1 = new QPushButton("Print Preview", this);
    Command1->setObjectName("Command1");
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(fg1, 1);
    outer->addWidget(Command1, 0, Qt::AlignLeft);
    connect(Command1, &QPushButton::clicked, this, &bars::Command1_Click);
    // The button by keys: Tab leaves the sheet for it (the sheet's cells are
    // read, never stepped through), and Alt+P presses it.
    fg1->setTabKeyNavigation(false);
    auto* preview_key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_P), this);
    connect(preview_key, &QShortcut::activated, Command1, &QPushButton::click);
    // Maximised; the whole screen also where no window manager maximises.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

namespace {

// The edges of the grid's columns and rows drawn at `k` dots a grid pixel.
struct SheetEdges {
    std::vector<double> x, y;
    SheetEdges(const QTableWidget& g, double k)
        : x(size_t(g.columnCount()) + 1, 0), y(size_t(g.rowCount()) + 1, 0)
    {
        for (int c = 0; c < g.columnCount(); ++c)
            x[size_t(c) + 1] = x[size_t(c)] + (g.isColumnHidden(c) ? 0 : g.columnWidth(c)) * k;
        for (int r = 0; r < g.rowCount(); ++r)
            y[size_t(r) + 1] = y[size_t(r)] + (g.isRowHidden(r) ? 0 : g.rowHeight(r)) * k;
    }
};

}  // namespace

QRectF bars::cell_rect(const SheetCell& cell, double dots_per_inch) const
{
    const SheetEdges e(*fg1, dots_per_inch / 96.0);
    const int c = sheet_.display_column(cell.column);
    const int span = cell.kind == SheetCell::Kind::text ? 2 : 1;
    return QRectF(QPointF(e.x[size_t(c)], e.y[size_t(cell.row)]),
                  QPointF(e.x[size_t(c + span)], e.y[size_t(cell.row) + 1]));
}

void bars::paint_sheet(QPainter& p, double dots_per_inch) const
{
    paint_rows(p, dots_per_inch, 0, fg1->rowCount());
}

void bars::paint_rows(QPainter& p, double dots_per_inch, int first_row, int end_row) const
{
    const double k = dots_per_inch / 96.0;
    p.save();
    p.setPen(Qt::black);
    for (const SheetCell& cell : sheet_.cells) {
        if (cell.row < first_row || cell.row >= end_row)
            continue;
        const QRectF r = cell_rect(cell, dots_per_inch);
        if (cell.kind == SheetCell::Kind::bar_code) {
            report::paint_code128(p, r.adjusted(k, k, -k, -k), cell.text);
            continue;
        }
        const QTableWidgetItem* it = fg1->item(cell.row, sheet_.display_column(cell.column));
        const int align = cell.kind == SheetCell::Kind::side ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        // Points: the printer sizes them by its own resolution. Made smaller
        // until the label's whole text stands in its place.
        p.setFont(fitted_font(it ? it->font() : font(), r, align | Qt::TextWordWrap, cell.text, p.device()));
        p.drawText(r, align | Qt::TextWordWrap, cell.text);
    }
    p.restore();
}

void bars::set_label_margins(QPagedPaintDevice& device)
{
    // The set-up values in inches: left and right margins 0.5, header and
    // footer 0, top 0.6 and bottom 0.7.
    device.setPageMargins(QMarginsF(0.5 * 25.4, 0.6 * 25.4, 0.5 * 25.4, 0.7 * 25.4), QPageLayout::Millimeter);
}

bars::Printed bars::print_sheet(QPagedPaintDevice& device) const
{
    Printed out;
    const int resolution = device.logicalDpiY();
    const QRect page = device.pageLayout().paintRectPixels(resolution);
    // Life size, or smaller where a row of labels is wider than the page.
    int sheet_px = 0;
    for (int c = 0; c < fg1->columnCount(); ++c) sheet_px += fg1->isColumnHidden(c) ? 0 : fg1->columnWidth(c);
    out.dots_per_inch = std::min<double>(resolution, page.width() * 96.0 / std::max(sheet_px, 1));
    const SheetEdges e(*fg1, out.dots_per_inch / 96.0);

    // A page breaks before a label's bar row (the odd rows; each is followed
    // by its text row) that would not end on the page.
    const int rows = fg1->rowCount();
    out.first_rows.push_back(0);
    for (int r = 1; r < rows; r += 2) {
        const double bottom = e.y[size_t(std::min(r + 2, rows))];
        const int first = out.first_rows.back();
        if (r > std::max(first, 1) && bottom - e.y[size_t(first)] > page.height())
            out.first_rows.push_back(r);
    }

    QPainter painter(&device);
    for (size_t i = 0; i < out.first_rows.size(); ++i) {
        if (i > 0)
            device.newPage();
        const int first = out.first_rows[i];
        const int end = i + 1 < out.first_rows.size() ? out.first_rows[i + 1] : rows;
        painter.save();
        painter.translate(0, -e.y[size_t(first)]);
        paint_rows(painter, out.dots_per_inch, first, end);
        painter.restore();
    }
    return out;
}

void bars::Command1_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    set_label_margins(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.resize(size() * 9 / 10);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* device) { print_sheet(*device); });
    // The sheet as a PDF file, beside the preview's print.
    if (auto* bar = preview.findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction("Export PDF");
        pdf->setObjectName("export_pdf");
        connect(pdf, &QAction::triggered, this, [this, &printer] {
            const QString path = ask_pdf_path ? ask_pdf_path()
                                              : QFileDialog::getSaveFileName(this, "Export PDF", QString(),
                                                                             "PDF (*.pdf)");
            if (path.isEmpty())
                return;
            QPdfWriter writer(path);
            writer.setResolution(300);
            writer.setPageLayout(printer.pageLayout());
            set_label_margins(writer);
            print_sheet(writer);
        });
    }
    preview.exec();
}

}  // namespace tarvo::stock_reports
