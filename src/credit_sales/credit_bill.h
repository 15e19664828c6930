// The credit bill: the member of the sale-bill engine that sells on credit
// to a regular customer (lines `op` 3, numbered in `credit_no` from
// `sequences.credit_bill_no`, posted to the day book at SAVE). Its slots,
// product choice, line entry and deletes are the engine's; what sets it
// apart is its row of the member table, which carries its own step, the
// day-book posting of SAVE (billing/credit_posting.h).
#pragma once

#include "billing/members.h"

namespace tarvo::credit_sales {

const billing::SaleBillMember& credit_bill_member();

}  // namespace tarvo::credit_sales
