// Widget helpers shared by the forms.
#pragma once

#include <QSize>

class QWidget;

namespace tarvo {

// Scales a form designed for `design_twips` (width × height in twips, 15
// twips to a pixel) to the screen it is on: puts it at the top left, and
// when the screen differs from the design by more than a few per cent,
// scales the form, its controls and their fonts.
void fit_form_to_screen(int design_width_twips, int design_height_twips, QWidget* form);
// The same with the screen size given (tests).
void fit_form_to_screen(int design_width_twips, int design_height_twips, QWidget* form, QSize screen_px);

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
