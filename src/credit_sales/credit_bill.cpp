/*
 * Hands callers the sale-bill engine's member for op 3.
 */
#include "credit_bill.h"

namespace tarvo::credit_sales {

const billing::SaleBillMember& credit_bill_member()
{
    return billing::member_for_op(3);
}

}  // namespace tarvo::credit_sales
