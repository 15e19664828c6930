// Widget helpers shared by the forms.
#pragma once

#include <QSize>

class QWidget;

namespace tarvo {

// Scales a form laid out for a screen of `design_width` × `design_height`
// (layout units, core/layout_units.h) to the screen it is on: puts it at the top left, and
// when the screen differs from the design by more than a few per cent,
// scales the form, its controls and (when the width differs) their fonts.
void fit_form_to_screen(int design_width, int design_height, QWidget* form);
// The same with the screen size given (tests).
void fit_form_to_screen(int design_width, int design_height, QWidget* form, QSize screen_px);

// The hourglass while a long step (a server tool, a copy of a data file)
// runs; the cursor comes back when the object goes.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace tarvo
