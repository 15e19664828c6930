// Transfer of a saved bill's stock into another data file on the same
// server: each line becomes an opening-stock row there, its product and
// manufacturer made or refreshed from this file, and the bill marked so
// that its stock goes across once only.
#pragma once

#include "billing/members.h"
#include "core/db.h"
#include "startup/server_place.h"

#include <QString>
#include <functional>

namespace tarvo::billing {

struct TransferResult {
    bool ok = false;
    QString text;   // the message to show
    QString title;  // its title
    int rows = 0;   // stock rows written in the target by this call
};

struct TransferHooks {
    // Runs after the target's commit and before this file's: lets a test
    // cut this file's connection there.
    std::function<void()> after_target_commit;
};

// Transfers bill `bill_no` of member `m` from `conn` (the data file logged
// on to) into `other_conn` (the target, reached as the user's own role),
// `user_id` stamped on the new rows. In each file one transaction: this
// file's lines are claimed first and held, the target's rows and its
// record of the bill are committed next, the claim last. A bill the
// target has recorded already is only marked here.
TransferResult transfer_bill_stock(Db& conn, Db& other_conn, const SaleBillMember& m, long bill_no, int user_id,
                                   const TransferHooks& hooks = {});

// Opens the target `target` into `out` as the role there of the user named
// `user_name`, with the password typed for it (never kept). Not ok: the
// refusal to show ("INVALID USER NAME", "INVALID PASSWORD", or a target that
// cannot be reached) and `out` left closed.
TransferResult open_transfer_target(const ServerAccess& access, const QString& target, const QString& user_name,
                                    const QString& password, Db& out);

// The confirmation asked before a transfer to `target`.
QString transfer_question(const QString& target);

}  // namespace tarvo::billing
