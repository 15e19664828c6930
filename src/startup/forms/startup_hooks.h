// What the start-up screens ask of the program around them: ending the run,
// showing the main window after a log-on, and the backup and restore screens
// of the maintenance tools (which lie above the start-up). The program
// supplies them; tests supply their own. An opener left empty does nothing.
#pragma once

#include <functional>

class QWidget;

namespace tarvo {

struct StartupHooks {
    std::function<void()> end_program;
    std::function<void()> open_main_window;
    // "Backup Datafile": a modal screen over the start form, for the data
    // file in SharedState::sel_datafile.
    std::function<void(QWidget* parent)> open_backup;
    // "Restore Datafile": a screen of its own.
    std::function<void()> open_restore;
};

}  // namespace tarvo
