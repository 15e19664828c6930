#include "tra_graph.h"
#include "core/layout_units.h"

#include "screen_kit/screen_fit.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QFontMetrics>
#include <QTableWidget>
#include <QScrollBar>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <QVBoxLayout>

namespace tarvo::stock_reports {

namespace {
constexpr int day_columns = 30;
// What a cell takes beside its text: its margins and the grid line.
constexpr int cell_room = 10;
}

tra_graph::tra_graph(SharedState& state, QWidget* parent)
    : MasterForm(state, "tra_graph", "Transaction Graph", masters::KeyFilter::none, parent)
{
    Command1 = button("Command1", "Past 30 days", QString());
    msc1 = new QChartView(this);
    msc1->setObjectName("msc1");
    msc1->setRenderHint(QPainter::Antialiasing);
    g6 = grid("g6");
    g6->setColumnCount(day_columns + 2);
    g6->setRowCount(3);
    g6->horizontalHeader()->setVisible(false);
    // Its three rows in sight, with the scroll bar the days may need below.
    g6->setFixedHeight(3 * g6->verticalHeader()->defaultSectionSize() + 2 * g6->frameWidth() +
                       g6->horizontalScrollBar()->sizeHint().height());
    g6->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont small = g6->font();
    small.setPointSizeF(7);  // thirty days' values side by side
    g6->setFont(small);
    g6->setTextElideMode(Qt::ElideNone);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Command1, 0, Qt::AlignLeft);
    outer->addWidget(msc1, 1);
    outer->addWidget(g6);
    connect(Command1, &QPushButton::clicked, this, &tra_graph::Command1_Click);
    set_maximised_on_activation(this);
}

void tra_graph::Command1_Click()
{
    TransactionGraph g;
    if (!guarded([&] { g = transaction_graph(state_.conn, today()); }))
        return;
    const QLocale english(QLocale::English);
    auto* set = new QBarSet("Sales");
    QStringList labels;
    const auto cell = [this](int row, int column, const QString& text) {
        auto* it = new QTableWidgetItem(text);
        it->setTextAlignment(Qt::AlignCenter);
        g6->setItem(row, column, it);
    };
    // 430 layout units a day at the least, and the room its widest value
    // needs; on a wider screen the days share it. Where the screen is too
    // narrow for that the grid scrolls sideways: a value is never cut.
    const int total_width = px(930);
    const QFontMetrics fm(g6->font());
    int widest = 0;
    for (const GraphDay& d : g.days) widest = std::max(widest, fm.horizontalAdvance(d.shown));
    const int day_width = std::max({px(430), widest + cell_room,
                                    (g6->viewport()->width() - 2 * total_width - 4) / day_columns});
    for (int i = 0; i < int(g.days.size()) && i < day_columns; ++i) {
        const GraphDay& d = g.days[size_t(i)];
        g6->setColumnWidth(i, day_width);
        const QString weekday = english.toString(d.day, "ddd");
        cell(0, i, d.day.toString("dd"));
        cell(1, i, weekday);
        cell(2, i, d.shown);
        labels << d.day.toString("dd");  // weekdays repeat, and the axis merges equal labels
        *set << d.value.to_double();
    }
    for (int c : {day_columns, day_columns + 1}) g6->setColumnWidth(c, total_width);
    cell(0, day_columns, "TOTAL");
    cell(0, day_columns + 1, "STOCK/PUR");
    cell(2, day_columns, g.total_text());

    auto* series = new QBarSeries;
    series->append(set);
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // Rupees in whole steps of 1, 2 or 5 times a power of ten, from 0 up
    // past the highest day, at most eight steps.
    double highest = 0;
    for (const GraphDay& d : g.days) highest = std::max(highest, d.value.to_double());
    double step = 1;
    for (double power = 1; highest / step > 8; power *= 10)
        for (double m : {1.0, 2.0, 5.0, 10.0}) {
            step = m * power;
            if (highest / step <= 8)
                break;
        }
    const int steps = std::max(1, int(std::ceil(highest / step)));
    y->setRange(0, steps * step);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(step);
    y->setLabelFormat("%.0f");
    chart->legend()->setVisible(false);
    QChart* old = msc1->chart();
    msc1->setChart(chart);
    delete old;
}

}  // namespace tarvo::stock_reports
