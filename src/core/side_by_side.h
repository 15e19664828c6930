// Statements run at once on several sessions of the server: long work
// (index builds, whole-table checks) that needs no transaction shared
// between its parts goes as fast as the server's cores allow, not one
// statement after another.
#pragma once

#include "db.h"

#include <QStringList>
#include <QVariant>

#include <vector>

namespace tarvo {

// Runs each of `statements` (text alone, no bound values) on one of
// `sessions`, one at a time on each and as many at once as there are
// sessions, in the order given (the longest first is the quickest whole).
// Returns each statement's first value (invalid for one that gives no row).
// The first failure is thrown once every statement under way ended, and
// no statement is begun after it.
std::vector<QVariant> run_side_by_side(std::vector<Db>& sessions, const QStringList& statements);

}  // namespace tarvo
