// Saved bills opened for modification as Modify opens them, for the tests
// of the bill engines that link it.
#pragma once

#include "billing/bill_modify.h"
#include "billing_fixture.h"

#include <stdexcept>
#include <vector>

namespace tarvo::billing::test {

// A line of a saved bill: written as ADD writes it, then saved under the
// draft's `bill_no` and `vno` (nobody holds it).
inline long write_saved_line(Db& db, Draft d)
{
    const long code = write_draft(db, d);
    db.run_sql("update bills set modify = 0, instance = 0 where code = ?", {qlonglong(code)});
    return code;
}

// The saved bill opened for modification as Modify opens it: the codes of
// the drafts the slot shows, in the saved lines' order.
inline std::vector<long> open_for_modification(Db& db, const SaleBillMember& m, long number, int user,
                                               int slot)
{
    const ClaimOutcome c = claim_saved_bill(db, m, number, user, slot);
    if (c.kind != ClaimOutcome::claimed)
        throw std::runtime_error("the saved bill was not claimed");
    std::vector<long> codes;
    for (const BillLine& l : c.bill.lines) codes.push_back(l.code);
    return codes;
}

}  // namespace tarvo::billing::test
