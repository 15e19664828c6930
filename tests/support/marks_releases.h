// "Release Locked Data" as the program wires it (app/main_window_menus.cpp):
// the stock-in's release of `inventory` and the sale bills' of `bills`.
#pragma once

#include "billing/held_lines.h"
#include "main_window/main_window_logic.h"
#include "stock_in/stock_in_data.h"

namespace tarvo::test {

inline std::vector<MarksRelease> program_marks_releases()
{
    return {{"inventory", stock_in::release_drafts_of}, {"bills", billing::release_drafts_of}};
}

// release_locked_data with the program's releases.
inline bool release_locked_data(Db& db)
{
    return tarvo::release_locked_data(db, program_marks_releases());
}

}  // namespace tarvo::test
