// Positions and sizes in the screens' layouts (a column's width, a place on
// a screen, the size a screen is laid out for) are written in layout units,
// fifteen to a pixel, so that the layouts' numbers stay whole. The one
// conversion to pixels is here.
#pragma once

#include <cmath>

namespace tarvo {

inline constexpr int layout_units_per_pixel = 15;

// A length in layout units as whole pixels, the fraction dropped.
constexpr int px(int layout_units)
{
    return layout_units / layout_units_per_pixel;
}

// A computed length in layout units as the nearest whole pixel.
inline int px_rounded(double layout_units)
{
    return int(std::lround(layout_units / layout_units_per_pixel));
}

}  // namespace tarvo
