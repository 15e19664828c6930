#include "credit_bill.h"

namespace tarvo::credit_sales {

const billing::SaleBillMember& credit_bill_member()
{
    return billing::creditbill_member();
}

}  // namespace tarvo::credit_sales
