// What the debit-note tests share: the credit bill's masters and user, two
// suppliers (SUN PHARMA DIST in group 23 itself, MEDI LINK in its subgroup
// WHOLESALERS) and a customer account that is no supplier, and stock rows of
// a supplier with their landed cost.
#pragma once

#include "billing/sale_bill_data.h"
#include "credit_fixture.h"
#include "credit_sales/debit_fill.h"

namespace tarvo::credit_sales::test {

constexpr long sun_pharma = 801;
constexpr long medi_link = 802;

class DebitNoteTest : public CreditBillTest {
protected:
    DebitNoteTest()
    {
        db().run_sql("insert into ledger_grps (code, name, parent) values (90, 'WHOLESALERS', 23)");
        db().run_sql(
            "insert into ledger_acts (code, name, type) values (801, 'SUN PHARMA DIST', 23), "
            "(802, 'MEDI LINK', 90), (803, 'WALK IN DEBTOR', 26)");
    }

    const billing::SaleBillMember& debit() { return billing::debit_note_member(); }

    // A stock row of a supplier: `units` by the unit, landed cost without
    // tax `cost`, product 7 (packed by 10) unless told.
    void stock(long code, long supplier, int units, const QDate& exp, const char* cost = "12.5",
               const char* vat = "13.5", long mcode = 7)
    {
        billing::test::add_batch(db(), {.code = code,
                                        .mcode = mcode,
                                        .batch = QString("S%1").arg(code),
                                        .exp_dt = exp,
                                        .units = units,
                                        .tax_rate = vat,
                                        .supcode = supplier});
        db().run_sql("update inventory set l_cost_no_tax = ? where code = ?",
                     {QString(cost), qlonglong(code)});
    }

    long units_left(long code)
    {
        return number("select a_sqty from inventory where code = ?", {qlonglong(code)});
    }

    // A saved debit note of user 5: its lines stamped for the supplier.
    billing::SaveRequest debit_request(int slot, std::vector<long> lines, long supplier = sun_pharma)
    {
        billing::SaveRequest r;
        r.slot = slot;
        r.line_codes = std::move(lines);
        r.user_id = 5;
        billing::SaveParty p;
        p.customer_chosen = true;
        p.cuscode = supplier;
        p.customer_text = "SUN PHARMA DIST ";
        r.stamp = billing::stamp_values(p, QDate(2025, 6, 15));
        return r;
    }

    FillOutcome fill(FillKind kind, long supplier, const char* limit = "06/25", int slot = 1,
                     bool loose = false)
    {
        FillRequest r;
        r.kind = kind;
        r.loose_only = loose;
        r.supplier = supplier;
        r.limit_text = limit;
        r.slot = slot;
        r.user_id = 5;
        r.bill_date = QDate(2025, 6, 14);  // the note's date box
        return fill_debit_note(db(), r);
    }
};

}  // namespace tarvo::credit_sales::test
