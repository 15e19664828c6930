// The pieces the sale-bill screen and its panels are built of: captions,
// boxes and grids placed by coordinates, grid rows, the slot colours.
#pragma once

#include "core/layout_units.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <initializer_list>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tarvo::billing::sale_widgets {

// The screens' colours: their &H BGR codes, written here as RGB.
inline const QColor current_slot_colour(0xFF, 0x00, 0x00);  // &HFF
inline const QColor other_slot_colour(0x65, 0xDA, 0xA3);    // &HA3DA65

// A grid's height of one line: 285 layout units.
inline constexpr int row_height = px(285);

void set_back(QWidget* w, const QColor& c);
QTableWidget* grid(QWidget* parent, const QString& name, const QStringList& headings, const QRect& at);
// Column widths given in layout units; 0 hides the column.
void set_widths(QTableWidget* t, std::initializer_list<int> widths);
// A row's cells, the first left-aligned as it comes, the others to the right.
void set_row(QTableWidget* t, int r, const QStringList& cells);
void append_row(QTableWidget* t, const QStringList& cells);
QLabel* caption(QWidget* parent, const QString& text, int x, int y, int w);
QLineEdit* box(QWidget* parent, const QString& name, int x, int y, int w);
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& at);

}  // namespace tarvo::billing::sale_widgets
