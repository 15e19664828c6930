#include "held_lines.h"

#include "core/msgbox.h"
#include "sale_bill_data.h"

namespace tarvo::billing {

LineHolder holder_of(const SaleBillMember& m, const BillSlots& bill, int slot, int user_id)
{
    LineHolder h;
    h.op = m.op;
    h.user_id = user_id;
    h.slot = slot;
    h.bill_no = slot >= 1 && slot <= slot_count ? bill.mark(slot).bill_no : 0;
    return h;
}

QString held_condition(const SaleBillMember& m, const QString& alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + ".";
    return a + "op = ? and " + a + "modify = ? and " + a + "instance = ? and " + a + number_column(m) +
           " = 0 and " + a + "saved_bill = ?";
}

QString saved_lines_condition(const SaleBillMember& m, const QString& alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + ".";
    return a + "op = ? and " + a + "modify = ? and " + a + "instance = ? and " + a + number_column(m) +
           " = ? and " + a + number_column(m) + " > 0";
}

QVariantList held_params(const LineHolder& h)
{
    return {h.op, h.user_id, h.slot, qlonglong(h.bill_no)};
}

EntryBox line_not_held_box()
{
    return {"THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.", mb_critical, "TARVO"};
}

}  // namespace tarvo::billing
