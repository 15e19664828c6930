#include "credit_bill.h"

#include "credit_posting.h"

namespace tarvo::credit_sales {

const billing::SaleBillMember& credit_bill_member()
{
    static const billing::SaleBillMember m = [] {
        billing::SaleBillMember c = billing::creditbill_member();
        c.posting.step = &post_saved_credit_bill;
        return c;
    }();
    return m;
}

}  // namespace tarvo::credit_sales
