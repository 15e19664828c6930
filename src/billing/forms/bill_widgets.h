// The controls the bill screens are built of, placed by coordinates as the
// screens were designed: one look for every bill form and its side screens.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QWidget;

namespace tarvo::billing {

// A button that Enter in another control never presses.
QPushButton* bill_button(QWidget* parent, const QString& name, const QString& text, const QRect& at);

// A read-only grid chosen by whole rows, one at a time, without row
// headings, rows 19 pixels high.
QTableWidget* bill_grid(QWidget* parent, const QString& name, const QStringList& headings, const QRect& at);

}  // namespace tarvo::billing
