// What the start-up screens ask of the program around them: ending the run,
// showing the main window after a log-on, and the backup and restore screens
// of the maintenance tools and their bringing in of an earlier version's
// data file (which lie above the start-up). The program
// supplies them; tests supply their own. An opener left empty does nothing.
#pragma once

#include <QString>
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
    // A data file of an earlier version the start named (a database of the
    // server this version cannot list), brought in as a new data file of
    // this version after the yes of whoever is at the server's
    // workstation: its name asked, then dumped and restored by the
    // maintenance tools' road. True when it was brought in.
    std::function<bool(QWidget* parent, const QString& database)> bring_in;
    // The program's start of this workstation (its data server started
    // and prepared, as at the program's launch), run again when the list
    // or the log-on finds the server here stopped: what went wrong, or an
    // empty text. Left empty, the server alone is started.
    std::function<QString()> start_workstation;
};

}  // namespace tarvo
