// The demo data file of a new workstation: the start-up's "DEMO MEDICALS"
// of the running financial year, filled once, when it is made, with a small
// generated year, so that a new user finds products, suppliers, customers
// and purchases on every screen.
#pragma once

#include "generator.h"
#include "startup/server_place.h"

#include <QDate>
#include <QString>

namespace tarvo::gen {

// A few thousand products, a few dozen suppliers and regular customers,
// some hundreds of purchases.
Sizes demo_sizes(const QDate& today);

struct DemoOutcome {
    bool made = false;  // made (and filled) now
    Summary summary;    // of the fill, when made
};

// Makes the demo data file `name` as the start-up does (ensure_demo_data_file)
// when the server lacks it and fills it with demo_sizes(today). A data file
// of that name that is already there is left exactly as it is, empty or
// not: the user may have worked in it. When the fill fails the new file is
// dropped again, so that the next run makes and fills it afresh rather than
// keeping an empty demo for good. Throws DbError, ServerError or
// std::invalid_argument.
DemoOutcome make_demo_data_file(const ServerAccess& access, const QString& name,
                                const QString& super_password, const QDate& today);

}  // namespace tarvo::gen
