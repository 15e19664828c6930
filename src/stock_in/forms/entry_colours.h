// The colours of the stock-in entry screen's boxes, shared by its panels:
// their &H BGR codes written here as RGB.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace tarvo::stock_in {

inline const QColor focus_colour{0x80, 0xFF, 0xFF};  // &HFFFF80, light cyan
inline const QColor plain_colour{0xFF, 0xFF, 0xFF};
inline const QColor list_colour{0xE0, 0xE0, 0xE0};      // &HE0E0E0, the tax and stock type lists
inline const QColor panel_colour{0xD3, 0xE3, 0xEB};     // &HEBE3D3, the accounts and returns panels
inline const QColor no_stock_colour{0xFF, 0xC0, 0xC0};  // &HC0C0FF, a product out of stock
inline const QColor total_colour{0x98, 0xBE, 0xD1};     // &HD1BE98, the panels' totals

inline void set_back(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}

}  // namespace tarvo::stock_in
