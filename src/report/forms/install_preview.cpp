// Linked whole into every program that links the preview (see
// CMakeLists.txt): puts the preview window into the report engine at start.
#include "report_preview.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    tarvo::install_report_preview();
    return true;
}();

}  // namespace
