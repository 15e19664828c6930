// Printing a master list through the report sequence: the paper form, the
// template of the folder with its layout suffix, the heading formula, the
// record selection, the output and the preview's group tree.
#pragma once

#include "report/report.h"
#include "core/shared_state.h"

namespace tarvo::masters {

enum class ListPaper { eight_by_twelve, six_by_twelve };
enum class ListDisplay { screen, draft_print, draft_preview };

struct MasterListPrint {
    QString folder;     // "mas_rpts", "cust_rpts"
    QString base_name;  // template name without layout suffix
    QString heading;    // formula hd1, in single quotes
    QString selection;  // record selection; empty lists the whole table
    bool group_tree = false;
    ListPaper paper = ListPaper::eight_by_twelve;
    ListDisplay mode = ListDisplay::screen;
    // The screen layout goes on A4; off, it keeps the list's paper form.
    bool screen_on_a4 = true;
};

// Runs the list: the screen layout ("_s", on A4 unless the list keeps its
// paper form) and the draft preview open a preview window at 0, 0 of
// 1024 × 740 zoomed to 114 %; the draft print prints one copy on the
// default printer.
ReportResult print_master_list(SharedState& state, const MasterListPrint& p);

}  // namespace tarvo::masters
