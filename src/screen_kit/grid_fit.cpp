#include "grid_fit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace tarvo {

void fit_columns_to_cells(QTableView* grid, std::initializer_list<int> wrapped)
{
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    QHeaderView* h = grid ? grid->horizontalHeader() : nullptr;
    if (!model || !h)
        return;
    // The widths the screen gave the columns, kept so that a grid that
    // shrinks again (a smaller font, a narrower place) shrinks its columns.
    QVariantList base = grid->property("tarvo_base_widths").toList();
    if (base.size() != h->count()) {
        base.clear();
        for (int c = 0; c < h->count(); ++c) base << (h->isSectionHidden(c) ? 0 : h->sectionSize(c));
        grid->setProperty("tarvo_base_widths", base);
    }
    const QFontMetrics cells(grid->font());
    const QFontMetrics headings(h->font());
    // Room for the cell margins and the grid line beside the text.
    const int pad = 12;
    std::vector<int> widths(size_t(h->count()), 0);
    int total = 0;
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
                const QVariant own = i.data(Qt::FontRole);
                const int text = own.isValid() ? QFontMetrics(own.value<QFont>()).horizontalAdvance(i.data().toString())
                                               : cells.horizontalAdvance(i.data().toString());
                need = std::max(need, text + pad);
            }
        widths[size_t(c)] = std::max(from, need);
        total += widths[size_t(c)];
    }
    // The view's width reckoned from the grid's own, which holds before the
    // grid is first shown too.
    int room = grid->contentsRect().width();
    if (QHeaderView* v = grid->verticalHeader(); v && !v->isHidden())
        room -= v->width();
    const int rows_height = model->rowCount() * grid->verticalHeader()->defaultSectionSize() + h->height();
    if (grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && rows_height > grid->contentsRect().height())
        room -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    if (total > 0 && total < room) {
        // What is left is shared in proportion, the last shown column taking the rounding.
        int last = -1, given = 0;
        for (int c = 0; c < h->count(); ++c) {
            if (widths[size_t(c)] == 0)
                continue;
            const int more = int(qint64(room - total) * widths[size_t(c)] / total);
            widths[size_t(c)] += more;
            given += more;
            last = c;
        }
        widths[size_t(last)] += room - total - given;
    }
    for (int c = 0; c < h->count(); ++c)
        if (widths[size_t(c)] > 0)
            h->resizeSection(c, widths[size_t(c)]);
}

}  // namespace tarvo
