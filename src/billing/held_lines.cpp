/*
 * Builds the SQL conditions that tell whose a draft line or return is, and the values for their
 * question marks. The marks are filled by position, so a condition and its value list must change
 * together. An alias is put before every column, and an empty one leaves the names bare.
 * release_drafts_of is the one function here that writes to the data file.
 */
#include "held_lines.h"

#include "core/db.h"
#include "core/msgbox.h"
#include "core/saved_lines.h"
#include "sale_bill_data.h"

namespace tarvo::billing {

LineHolder holder_of(const SaleBillMember& m, const BillSlots& bill, int slot, int user_id)
{
    LineHolder h;
    h.op = m.op;
    h.user_id = user_id;
    h.slot = slot;
    // A slot outside 1 to slot_count has no mark to read and counts as a new bill, 0.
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
    // The fourth value is matched to the number column here, not to saved_bill, so held_params
    // serves both conditions. The test above 0 keeps a new bill's 0 from matching its own drafts.
    return a + "op = ? and " + a + "modify = ? and " + a + "instance = ? and " + a + number_column(m) +
           " = ? and " + a + number_column(m) + " > 0";
}

QVariantList held_params(const LineHolder& h)
{
    return {h.op, h.user_id, h.slot, qlonglong(h.bill_no)};
}

QString return_draft_condition(const QString& alias)
{
    // `unsaved` 0 keeps them apart from a stock-in entry's drafts (its op)
    // and from pending returns (2).
    const QString a = alias.isEmpty() ? QString() : alias + ".";
    return a + "saved_entry > 0 and " + a + "saved_row <> 0 and " + a + "unsaved = 0 and " + a + "vno = 0 and " +
           a + "instance > 0";
}

QString held_returns_condition(const QString& alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + ".";
    // return_draft_condition adds no question marks, so the three values of held_returns_params
    // are enough.
    return a + "modify = ? and " + a + "instance = ? and " + a + "saved_entry = ? and " +
           return_draft_condition(alias);
}

QVariantList held_returns_params(int user_id, int slot, long returns_key)
{
    return {user_id, slot, qlonglong(returns_key)};
}

QString pending_returns_condition(const QString& alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + ".";
    // A null saved_entry would fail a plain "= 0"; coalesce lets it count as 0.
    return a + "modify = ? and " + a + "unsaved = 2 and coalesce(" + a + "saved_entry, 0) = 0";
}

// The delete runs although the update does not read its result, as PostgreSQL carries out a
// writing "with" part in full. The two parts touch different rows, split by saved_bill_line. A
// line with saved_bill 0 and no number matches neither and keeps its user.
int release_drafts_of(Db& db, int user_id)
{
    // A line with any number is a saved document's; a draft of a saved bill
    // carries the bill in `saved_bill` and no number.
    return db.run_sql(
        "with drafts as (delete from bills b where b.modify = ? and b.saved_bill > 0 and not " +
            saved_bill_line("b") + " returning 1) update bills b set modify = 0 where b.modify = ? and " +
            saved_bill_line("b"),
        {user_id, user_id});
}

EntryBox line_not_held_box()
{
    return {"THIS LINE IS NO LONGER HELD BY YOU. THE BILL WILL BE RELOADED.", mb_critical, "TARVO"};
}

}  // namespace tarvo::billing
