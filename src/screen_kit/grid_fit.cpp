#include "grid_fit.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <deque>
#include <numeric>
#include <vector>

namespace tarvo {

namespace {

// Room for the cell margins and the grid line beside the text.
const int pad = 12;

// What each column of a grid asks for: the width the screen gave it (0 for
// a column not shown) and the width its heading and cells need in the
// grid's fonts now.
struct ColumnWidths {
    std::vector<int> given;
    std::vector<int> needed;
};

// The widths of cell texts, each font's metrics made once and each text
// measured once in a font: a grid of some thousand rows repeats its dates,
// types and fonts (every cell of a ledger's lines has a font of its own), and
// metrics made and a text laid out a cell took longer than the grid's fill.
class TextWidths {
public:
    explicit TextWidths(const QFont& grid_font) : grid_(grid_font) {}

    // `own`: the cell's font role (none: the grid's font).
    int of(const QString& text, const QVariant& own)
    {
        Font& f = own.isValid() ? font(own.value<QFont>()) : grid_;
        const auto known = f.widths.constFind(text);
        if (known != f.widths.cend())
            return *known;
        const int w = f.metrics.horizontalAdvance(text);
        f.widths.insert(text, w);
        return w;
    }

private:
    struct Font {
        explicit Font(const QFont& f) : font(f), metrics(f) {}
        QFont font;
        QFontMetrics metrics;
        QHash<QString, int> widths;
    };

    Font& font(const QFont& f)
    {
        for (Font& known : own_)
            if (known.font == f)
                return known;
        own_.emplace_back(f);
        return own_.back();
    }

    Font grid_;
    std::deque<Font> own_;
};

ColumnWidths measure(QTableView* grid, std::initializer_list<int> wrapped)
{
    QAbstractItemModel* model = grid->model();
    QHeaderView* h = grid->horizontalHeader();
    // The widths the screen gave the columns, kept so that a grid that
    // shrinks again (a smaller font, a narrower place) shrinks its columns.
    QVariantList base = grid->property("tarvo_base_widths").toList();
    if (base.size() != h->count()) {
        base.clear();
        for (int c = 0; c < h->count(); ++c) base << (h->isSectionHidden(c) ? 0 : h->sectionSize(c));
        grid->setProperty("tarvo_base_widths", base);
    }
    const QFontMetrics headings(h->font());
    TextWidths widths(grid->font());
    ColumnWidths w{std::vector<int>(size_t(h->count()), 0), std::vector<int>(size_t(h->count()), 0)};
    for (int c = 0; c < h->count(); ++c) {
        // A column shown again after its first fitting starts from its width now.
        const int from = base[c].toInt() > 0 ? base[c].toInt() : h->sectionSize(c);
        if (h->isSectionHidden(c) || from == 0)
            continue;
        int need = headings.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + pad;
        if (std::find(wrapped.begin(), wrapped.end(), c) == wrapped.end())
            for (int r = 0; r < model->rowCount(); ++r) {
                // A cell in a font of its own (a bold totals line) is measured in it.
                const QModelIndex i = model->index(r, c);
                const QString text = i.data().toString();
                if (!text.isEmpty())
                    need = std::max(need, widths.of(text, i.data(Qt::FontRole)) + pad);
            }
        w.given[size_t(c)] = from;
        w.needed[size_t(c)] = need;
    }
    return w;
}

// The view's width reckoned from the grid's own, which holds before the
// grid is first shown too.
int view_width(const QTableView* grid)
{
    int room = grid->contentsRect().width();
    if (QHeaderView* v = grid->verticalHeader(); v && !v->isHidden())
        room -= v->width();
    const int rows_height =
        grid->model()->rowCount() * grid->verticalHeader()->defaultSectionSize() + grid->horizontalHeader()->height();
    if (grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && rows_height > grid->contentsRect().height())
        room -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    return room;
}

int sum(const std::vector<int>& widths)
{
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// Gives the columns their widths; while they leave room in the view, they
// grow together to fill it, in proportion, the last shown column taking the
// rounding.
void set_widths(QTableView* grid, std::vector<int> widths, int room)
{
    const int total = sum(widths);
    if (total > 0 && total < room) {
        int last = -1, given = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            if (widths[c] == 0)
                continue;
            const int more = int(qint64(room - total) * widths[c] / total);
            widths[c] += more;
            given += more;
            last = int(c);
        }
        widths[size_t(last)] += room - total - given;
    }
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            grid->horizontalHeader()->resizeSection(int(c), widths[c]);
}

std::vector<int> wider_of(const ColumnWidths& w)
{
    std::vector<int> widths(w.given.size(), 0);
    for (size_t c = 0; c < widths.size(); ++c)
        if (w.given[c] > 0)
            widths[c] = std::max(w.given[c], w.needed[c]);
    return widths;
}

}  // namespace

void fit_columns_to_cells(QTableView* grid, std::initializer_list<int> wrapped)
{
    if (!grid || !grid->model() || !grid->horizontalHeader())
        return;
    set_widths(grid, wider_of(measure(grid, wrapped)), view_width(grid));
}

void fit_columns_within(QTableView* grid)
{
    QHeaderView* h = grid ? grid->horizontalHeader() : nullptr;
    if (!grid || !grid->model() || !h)
        return;
    // Each fitting starts again from the grid's own fonts, so that figures
    // grown and gone again give the grid back its size.
    if (!grid->property("tarvo_cell_points").isValid()) {
        grid->setProperty("tarvo_cell_points", grid->font().pointSizeF());
        grid->setProperty("tarvo_heading_points", h->font().pointSizeF());
    }
    QFont cells = grid->font(), headings = h->font();
    cells.setPointSizeF(grid->property("tarvo_cell_points").toDouble());
    headings.setPointSizeF(grid->property("tarvo_heading_points").toDouble());
    for (;;) {
        grid->setFont(cells);
        h->setFont(headings);
        ColumnWidths w = measure(grid, {});
        // No column is narrower than its heading lets it be.
        for (int& need : w.needed)
            if (need > 0)
                need = std::max(need, h->minimumSectionSize());
        const int room = view_width(grid);
        if (const std::vector<int> widths = wider_of(w); sum(widths) <= room) {
            set_widths(grid, widths, room);
            return;
        }
        if (sum(w.needed) <= room || std::min(cells.pointSizeF(), headings.pointSizeF()) <= 6) {
            set_widths(grid, w.needed, room);
            return;
        }
        cells.setPointSizeF(cells.pointSizeF() - 0.5);
        headings.setPointSizeF(headings.pointSizeF() - 0.5);
    }
}

}  // namespace tarvo
