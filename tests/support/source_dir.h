// The source tree, for tests that read files the program ships (the report
// templates, the start-up scripts). report_test_support.h declares it too,
// for the report tests.
#pragma once

#include <QString>

namespace tarvo::test {

QString source_dir();

}  // namespace tarvo::test
