// A screen's own step each time it comes forward (the bill screens mark
// themselves as the active bill and put the focus on the product): inside
// the main window when its frame is activated, alone when its window is
// (not when the keys come back from a modal window over it: a box, a
// report's progress).
#pragma once

#include <functional>

class QWidget;

namespace tarvo {

void call_on_activation(QWidget* form, std::function<void()> step);

}  // namespace tarvo
