// The sale-bill screen's product and batch choice: the windows of the
// chosen product (batches, maker and suppliers, the group, the daily
// sales and their charts), the bar code and the hand-over of products.
#include "sale_bill_form.h"
#include "core/layout_units.h"

#include "sale_bill_item_grid.h"
#include "sale_bill_line_entry.h"
#include "sale_bill_party.h"
#include "sale_bill_return_grid.h"
#include "sale_bill_slot_bar.h"
#include "sale_bill_totals.h"
#include "sale_bill_widgets.h"

#include "billing/figures.h"
#include "billing/held_lines.h"
#include "billing/handed_rows.h"
#include "billing/line_commands.h"
#include "billing/line_revision.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "core/shared_state.h"
#include "core/user_switches.h"
#include "screen_kit/activation.h"
#include "screen_kit/click_label.h"
#include "screen_kit/grid_fit.h"
#include "screen_kit/screen_fit.h"
#include "screen_kit/sounds.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QFontMetrics>
#include <QHorizontalBarSeries>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <utility>
#include <vector>

namespace tarvo::billing {

using namespace sale_widgets;

// ---------------------------------------------------------------- product

namespace {

// The top of a units axis whose ticks all fall on whole units: at least one
// unit per interval ("0, 1, 2", never "0, 0, 1" for a top of 1).
qreal whole_axis_top(long top, int intervals)
{
    const long per = std::max(1L, (top + intervals - 1) / intervals);
    return qreal(per * intervals);
}

constexpr int units_axis_ticks = 3;
constexpr int day_label_step = 3;

}  // namespace

void SaleBillForm::empty_choice_grids()
{
    const QSignalBlocker quiet(g3);
    g3->setRowCount(0);
    g4->setRowCount(0);
    g5->setRowCount(0);
}

void SaleBillForm::Combo_prod_Click()
{
    // A batch code kept while no batch is listed is that of this product's
    // own last batch, never another product's.
    if (line_->product() != choice_mcode_)
        line_->lbl_code->clear();
    empty_choice_grids();
    if (p4) {
        p4->show();
        p4->raise();
    }
    g3->show();
    g4->show();
    g5->hide();
    g3->raise();
    g4->raise();
    g5->raise();
    line_->lbl_qty->clear();
    line_->txt_stk->clear();
    empty_sales_row();
    const bool reset_chart = chk_sales->isChecked() || m_.choice.chart_reset_always;
    if (reset_chart)
        chart_received_.fill(0);
    line_->txt_rate->clear();
    choice_ = ProductChoice{};
    choice_mcode_ = 0;
    if (line_->Combo_prod->currentIndex() >= 0)
        show_choice(line_->Combo_prod->currentData().toLongLong());
    // Drawn once, with the figures of the product chosen.
    if (reset_chart || choice_.history)
        draw_chart();
}

void SaleBillForm::show_choice(long mcode)
{
    // Nothing of the product before stays while this one is read: a read
    // that fails leaves no batch to sell from.
    choice_ = ProductChoice{};
    choice_mcode_ = 0;
    ProductChoice read = choose_product(state_.conn, m_, mcode, tex->date(), chk_sales->isChecked(),
                                        history_day_, m_.parts.check1 == Check1Use::cost_rate && Check1->isChecked());
    // The list named another product meanwhile (the read waited for the data
    // server): the batches, rate and pack shown are that product's.
    if (line_->product() != mcode) {
        if (line_->product() != 0)
            Combo_prod_Click();
        return;
    }
    choice_ = std::move(read);
    choice_mcode_ = mcode;
    if (choice_.history) {
        chart_sold_ = choice_.history->sold;
        chart_received_ = choice_.history->received;
        for (int i = 0; i < history_days; ++i) {
            set_g6(0, i, QString::number(chart_sold_[size_t(i)]));
            set_g6(1, i, QString::number(chart_received_[size_t(i)]));
        }
        set_g6(0, history_days, QString::number(choice_.history->sold_total));
        set_g6(1, history_days + 1, QString::number(choice_.history->received_total));
    }
    line_->txt_pack->setText(choice_.packing);
    line_->txt_stk->setText(QString::number(choice_.min_stk));
    line_->txt_sqty->setText(choice_.preset_quantity());

    if (choice_.med_group != 0) {
        g5->show();
        for (const GroupRow& g : choice_.group) append_row(g5, g5_cells(g));
        if (choice_.group_holds_expired())
            play_sound(state_.app_path, "exp_warnig");
        g5->show();
    }

    if (choice_.maker) {
        append_row(g4, {choice_.maker->manufacturer, m_.rack_prefix + choice_.maker->rack,
                        QString::number(choice_.maker->man_code)});
        if (m_.choice.bold_manufacturer) {
            for (int c : {0, 1}) {
                QFont f = g4->item(0, c)->font();
                f.setBold(true);
                g4->item(0, c)->setFont(f);
            }
            g4->item(0, 1)->setForeground(QColor(0xFF, 0, 0));
        }
    }
    for (const SupplierRow& s : choice_.suppliers) append_row(g4, {QString(), s.name, s.phone});

    {
        const QSignalBlocker quiet(g3);
        for (const BatchRow& b : choice_.batches) append_row(g3, g3_cells(b));
        if (!choice_.batches.empty())
            g3->setCurrentCell(0, 0);
    }
    fit_columns_to_cells(g3);
    draw_stock_chart();
    if (msc2) {
        msc2->setVisible(!choice_.batches.empty());
        msc2->raise();
    }
    if (!choice_.batches.empty())
        line_->lbl_code->setText(QString::number(choice_.batches.front().code));
    else if (!m_.choice.code_kept_without_batch)
        line_->lbl_code->clear();
    line_->lbl_qty->setText(QString::number(choice_.stock));
    if (!choice_.batches.empty())
        line_->txt_rate->setText(choice_.batches.front().rate.fmt4());
    set_g6(0, history_days + 1, QString::number(choice_.stock));

    if (m_.parts.min_stock && (m_.parts.check1 != Check1Use::colour_change || Check1->isChecked())) {
        const QColor colour = val(line_->lbl_qty->text()) < val(line_->txt_stk->text())
                                  ? QApplication::palette().color(QPalette::ButtonText)
                                  : QColor::fromRgb(m_.stock_ok_rgb);
        set_back(this, colour);
    }
    if (m_.choice.chart_shown_at_end)
        msc1->show();
}

void SaleBillForm::set_g6(int row, int column, const QString& text)
{
    QTableWidgetItem* it = g6->item(row, column);
    if (it->text() != text)
        it->setText(text);
}

void SaleBillForm::empty_sales_row()
{
    for (int c = 0; c < g6->columnCount(); ++c) set_g6(0, c, QString());
}

void SaleBillForm::Combo_prod_Change()
{
    if (line_->Combo_prod->currentIndex() >= 0 && !line_->Combo_prod->currentText().isEmpty())
        return;
    empty_sales_row();
    chart_received_.fill(0);
    draw_chart();
    empty_choice_grids();
    for (QWidget* w : {static_cast<QWidget*>(g3), static_cast<QWidget*>(g4), static_cast<QWidget*>(g5)})
        w->hide();
    if (msc2)
        msc2->hide();
    if (p4)
        p4->hide();
    for (QLineEdit* e : {line_->txt_sqty, line_->txt_batch, line_->txt_mrp, line_->txt_s_rate, line_->txt_vr,
                         line_->txt_pack, line_->txt_rate})
        e->clear();
    line_->tex_exp->clear();
    // Nor does anything name the product before: its batch, its stock and
    // minimum, or the colour they gave the screen.
    line_->lbl_code->clear();
    line_->lbl_qty->clear();
    line_->txt_stk->clear();
    clear_product_colour();
}

void SaleBillForm::clear_product_colour()
{
    if (m_.parts.min_stock) {
        setAutoFillBackground(false);
        setPalette(QPalette());
    }
}

void SaleBillForm::g3_RowColChange()
{
    const int r = g3->currentRow();
    if (r < 0) {
        line_->txt_rate->clear();
        line_->lbl_code->clear();
        return;
    }
    line_->txt_rate->setText(val(g3->item(r, g3_rate)->text()).fmt4());
    line_->lbl_code->setText(g3->item(r, g3_code)->text());
}

void SaleBillForm::show_product_field(bool bar_code)
{
    line_->show_product_field(bar_code);
}

void SaleBillForm::focus_product_field()
{
    line_->focus_product_field();
}

void SaleBillForm::scan_bar_code()
{
    const ScannedLabel s = scan_label(state_.conn, line_->txt_prod->text(), m_.choice.no_stock_names_product);
    if (s.kind == ScannedLabel::wrong_code || s.kind == ScannedLabel::no_stock) {
        state_.ask(s.prompt, mb_ok);
        line_->txt_prod->setFocus();
        line_->txt_prod->selectAll();
        return;
    }
    line_->Combo_prod->setCurrentIndex(-1);
    const int at = line_->Combo_prod->findData(QVariant::fromValue<qlonglong>(s.mcode));
    // A product the list does not offer (not for counter sale) stops here.
    if (at < 0)
        return;
    line_->Combo_prod->setCurrentIndex(at);
    line_->Combo_prod->show();
    int row = -1;
    if (g3->rowCount() == 1) {
        row = 0;
    } else {
        for (int r = 0; r < g3->rowCount() && row < 0; ++r)
            if (g3->item(r, g3_code)->text() == QString::number(s.code))
                row = r;
    }
    // A batch the list leaves out (expired before the bill month) stops here.
    if (row < 0)
        return;
    g3->setCurrentCell(row, 0);
    g3->selectRow(row);
    line_->txt_sqty->setFocus();
    line_->txt_prod->hide();
}

void SaleBillForm::Combo_prod_GotFocus()
{
    take_waiting_row();
}

void SaleBillForm::take_waiting_row()
{
    const std::optional<WaitingRow> row = handed_rows.waiting();
    if (row) {
        const int at = line_->Combo_prod->findData(QVariant::fromValue<qlonglong>(row->mcode));
        if (at >= 0) {
            // Chosen again, a product is loaded again.
            if (line_->Combo_prod->currentIndex() == at)
                Combo_prod_Click();
            else
                line_->Combo_prod->setCurrentIndex(at);
            line_->txt_sqty->setText(row->qty);
            handed_rows.taken();
            if (row->last)
                hand_over_ended(true);
            return;
        }
        // A product no longer offered holds the hand-over at its row.
        hand_over_ended(false);
    }
    // The product in the list is read again, so that the batches shown are
    // the stock as it stands now.
    if (line_->Combo_prod->currentIndex() >= 0) {
        g3->setUpdatesEnabled(false);
        Combo_prod_Click();
        g3->setUpdatesEnabled(true);
    }
}

// ---------------------------------------------------------------- history

void SaleBillForm::chk_sales_Click()
{
    const bool shown = chk_sales->isChecked();
    msc1->setVisible(shown);
    g6->setVisible(shown);
    if (shown)
        g6->raise();
    slot_bar_->Picture4->setVisible(!shown);
}

void SaleBillForm::msc1_Click()
{
    chart_type_ = chart_type_ == 1 ? 3 : 1;
    draw_chart();
}

void SaleBillForm::draw_chart()
{
    long top = 1;
    QList<qreal> received, sold;
    QList<QPointF> received_points, sold_points;
    for (int i = 0; i < history_days; ++i) {
        received << qreal(chart_received_[size_t(i)]);
        sold << qreal(chart_sold_[size_t(i)]);
        received_points << QPointF(i, received.back());
        sold_points << QPointF(i, sold.back());
        top = std::max({top, chart_received_[size_t(i)], chart_sold_[size_t(i)]});
    }
    // Whole series at once: one change each, not one per point.
    const bool bars = chart_type_ == 1;
    for (QBarSet* set : {received_bars_, sold_bars_}) set->remove(0, set->count());
    received_bars_->append(received);
    sold_bars_->append(sold);
    received_line_->replace(received_points);
    sold_line_->replace(sold_points);
    for (QAbstractSeries* s : chart_->series()) s->setVisible(qobject_cast<QBarSeries*>(s) ? bars : !bars);
    for (QAbstractAxis* a : chart_->axes(Qt::Vertical))
        if (auto* v = qobject_cast<QValueAxis*>(a))
            v->setRange(0, whole_axis_top(top, units_axis_ticks - 1));
}

// ---------------------------------------------------------------- charts

void SaleBillForm::build_chart()
{
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->setBackgroundRoundness(0);
    received_bars_ = new QBarSet("received");
    sold_bars_ = new QBarSet("sold");
    auto* bars = new QBarSeries;
    bars->append(received_bars_);
    bars->append(sold_bars_);
    received_line_ = new QLineSeries;
    sold_line_ = new QLineSeries;
    for (int i = 0; i < history_days; ++i) {
        received_bars_->append(0);
        sold_bars_->append(0);
        received_line_->append(i, 0);
        sold_line_->append(i, 0);
    }
    chart_->addSeries(bars);
    chart_->addSeries(received_line_);
    chart_->addSeries(sold_line_);
    // Thirty days' numbers side by side do not fit the chart's width (each
    // would show as "..."): every third day carries its number, the last
    // day always, each under its own bar.
    auto* days = new QCategoryAxis;
    QStringList labels = g6_headings(history_day_);
    labels.resize(history_days);
    days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    days->setRange(-0.5, history_days - 0.5);
    days->setStartValue(-0.5);
    for (int i = (history_days - 1) % day_label_step; i < history_days; i += day_label_step)
        days->append(labels[i], i);
    days->setGridLineVisible(false);
    auto* units = new QValueAxis;
    units->setLabelFormat("%d");
    units->setTickCount(units_axis_ticks);
    QFont small = font();
    small.setPointSize(7);
    days->setLabelsFont(small);
    units->setLabelsFont(small);
    chart_->addAxis(days, Qt::AlignBottom);
    chart_->addAxis(units, Qt::AlignLeft);
    for (QAbstractSeries* s : chart_->series()) {
        s->attachAxis(days);
        s->attachAxis(units);
    }
    msc1 = new QChartView(chart_, this);
    msc1->setObjectName("msc1");
    // Beside the bills' list, where the screen's size has put it.
    msc1->setGeometry(430, g2->y(), 590 + std::max(0, width() - 1024), 92);
    msc1->viewport()->installEventFilter(this);
    msc1->hide();
    draw_chart();
    if (m_.parts.msc2)
        build_stock_chart();
}

void SaleBillForm::build_stock_chart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    chart->setTitle("Stock by batch");
    msc2 = new QChartView(chart, this);
    msc2->setObjectName("msc2");
    msc2->viewport()->installEventFilter(this);
    msc2->hide();
    place_msc2();
    shape_stock_chart(msc2->height() >= 200);
}

void SaleBillForm::shape_stock_chart(bool across)
{
    QChart* chart = msc2->chart();
    if (stock_series_ && stock_across_ == across)
        return;
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
    stock_across_ = across;
    stock_series_ = across ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries) : new QBarSeries;
    stock_series_->append(new QBarSet("stock"));
    stock_series_->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    stock_series_->setLabelsVisible(stock_figures_shown_);
    chart->addSeries(stock_series_);
    stock_batches_ = new QBarCategoryAxis;
    stock_units_ = new QValueAxis;
    stock_units_->setLabelFormat("%d");
    stock_units_->setTickCount(units_axis_ticks);
    QFont small = font();
    small.setPointSize(7);
    stock_batches_->setLabelsFont(small);
    stock_units_->setLabelsFont(small);
    chart->addAxis(stock_batches_, across ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(stock_units_, across ? Qt::AlignBottom : Qt::AlignLeft);
    stock_series_->attachAxis(stock_batches_);
    stock_series_->attachAxis(stock_units_);
}

void SaleBillForm::draw_stock_chart()
{
    if (!msc2)
        return;
    // Each batch by its number, in the batch grid's order (earliest expiry
    // first), as many as have room for their upright number: a product of
    // many batches shows those sold first, and the title says how many more.
    shape_stock_chart(msc2->height() >= 200);
    // A batch in more than one row (its purchase and a customer's return
    // into it) is one bar of its whole stock: the chart's axis holds each
    // name once.
    std::vector<std::pair<QString, long>> batches;
    for (const BatchRow& b : choice_.batches) {
        const auto same = std::find_if(batches.begin(), batches.end(),
                                       [&b](const std::pair<QString, long>& seen) { return seen.first == b.batch; });
        if (same == batches.end())
            batches.emplace_back(b.batch, long(b.a_sqty));
        else
            same->second += long(b.a_sqty);
    }
    const QFontMetrics fm(stock_batches_->labelsFont());
    int widest = 0;
    for (const auto& b : batches) widest = std::max(widest, fm.horizontalAdvance(b.first));
    // The room along the batches' axis, less the title, the other axis and
    // (across) the numbers' own column; each batch takes a line of its
    // number (across) or the number's width (upright).
    const int room = stock_across_ ? msc2->height() - 3 * fm.height() - 40 : msc2->width() - 80;
    // (upright, the chart draws a label inside a margin of its own, some 20
    // points beyond the text, and cuts it to "..." where that does not fit).
    const int per_batch = stock_across_ ? fm.height() + 12 : widest + 24;
    const int shown = std::min(int(batches.size()), std::max(1, room / per_batch));
    QStringList names;
    QList<qreal> units;
    long top = 1;
    for (int i = 0; i < shown; ++i) {
        names << batches[size_t(i)].first;
        units << qreal(batches[size_t(i)].second);
        top = std::max(top, batches[size_t(i)].second);
    }
    // Across, the first batch stands on top as in the batch grid (the axis
    // lists from the bottom up).
    if (stock_across_) {
        std::reverse(names.begin(), names.end());
        std::reverse(units.begin(), units.end());
    }
    QBarSet* set = stock_series_->barSets().front();
    set->remove(0, set->count());
    set->append(units);
    stock_batches_->clear();
    stock_batches_->append(names);
    stock_units_->setRange(0, whole_axis_top(top, units_axis_ticks - 1));
    const int total = int(batches.size());
    msc2->chart()->setTitle(shown < total ? QString("Stock by batch: first %1 of %2").arg(shown).arg(total)
                                          : QString("Stock by batch"));
}

void SaleBillForm::place_msc2()
{
    if (!msc2)
        return;
    // Beside the product's windows where the screen gives the room, else
    // over the group's products, which Esc shows again by hiding the chart.
    const int room = width() - 1024;
    msc2->setGeometry(room >= 240 ? QRect(1024, 32, room - 4, 248) : QRect(430, 200, 590, 80));
    if (stock_series_)
        draw_stock_chart();
}

void SaleBillForm::msc2_Click()
{
    stock_figures_shown_ = true;
    stock_series_->setLabelsVisible(true);
}
}  // namespace tarvo::billing
