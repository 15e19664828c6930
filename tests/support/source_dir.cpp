// The only test file given the source tree's absolute path: a file compiled
// with it differs from one clone to the next, so the compiler cache can never
// hand it to a fresh clone; this one is small enough to build again.
#include "source_dir.h"

namespace tarvo::test {

QString source_dir() { return QStringLiteral(TARVO_SOURCE_DIR); }

}  // namespace tarvo::test
