// What the start-up screens ask of the program around them: ending the run
// and showing the main window after a log-on. The program supplies both;
// tests supply their own.
#pragma once

#include <functional>

namespace tarvo {

struct StartupHooks {
    std::function<void()> end_program;
    std::function<void()> open_main_window;
};

}  // namespace tarvo
