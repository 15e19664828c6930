// A cash bill of one line as a clerk makes it at a workstation of this
// version: the product chosen, the ADD decided, the line planned and
// written from the first batch the choice offers, and the bill saved with
// the party's boxes.
#pragma once

#include "billing/bill_save.h"
#include "billing/line_entry.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "core/db.h"

#include <QDate>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <string>

namespace tarvo::test {

// `units` of `product` (a row of medicines: mcode, mname, packing) sold on
// a cash bill dated today by the user `user`. A step that meets other than
// a plain sale (or, with `refused`, a SAVE that succeeds) fails the current
// test; the bill's SAVE as it ended (not ok when a step before it failed).
inline billing::SaveOutcome sell_on_a_cash_bill(Db& clerk, const billing::BillLimits& limits,
                                                const QVariantMap& product, int units, int user,
                                                const billing::SaveParty& party, bool refused = false)
{
    const QDate today = QDate::currentDate();
    const billing::SaleBillMember& m = billing::cashbill_member();
    const long mcode = product.value("mcode").toLongLong();
    const billing::ProductChoice c = billing::choose_product(clerk, m, mcode, today, false, today);
    EXPECT_FALSE(c.batches.empty()) << "product " << mcode;
    if (c.batches.empty())
        return {};
    const billing::AddDecision d = billing::decide_add(m, limits, today, QString::number(units), "0", 0);
    EXPECT_EQ(d.road, billing::AddDecision::sale);
    billing::SaleEntry e;
    e.slot = 1;
    e.batch = c.batches[0];
    e.mcode = mcode;
    e.product = product.value("mname").toString() + ">>" + c.packing;
    e.qty = d.qty;
    e.rate = e.batch->rate;
    e.packing = product.value("packing").toInt();
    e.bill_date = today;
    const billing::SalePlan plan = billing::plan_sale_line(m, e);
    EXPECT_EQ(plan.stop, billing::EntryField::none);
    const billing::LineWrite lw = billing::write_sale_line(clerk, m, e, plan, user);
    EXPECT_TRUE(lw.ok);
    if (!lw.ok)
        return {};
    billing::SaveRequest r;
    r.slot = 1;
    r.line_codes = {lw.code};
    r.user_id = user;
    r.stamp = billing::stamp_values(party, today);
    const billing::SaveOutcome o = billing::save_bill(clerk, m, r);
    EXPECT_NE(o.ok, refused) << (o.refusal ? o.refusal->prompt.toStdString() : std::string());
    return o;
}

}  // namespace tarvo::test
