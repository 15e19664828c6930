// A screen's own step each time it comes forward (the bill screens mark
// themselves as the active bill and put the focus on the product): inside
// the main window when its frame is activated, alone when its window is.
#pragma once

#include <functional>

class QWidget;

namespace tarvo {

void call_on_activation(QWidget* form, std::function<void()> step);

}  // namespace tarvo
