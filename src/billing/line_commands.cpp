#include "line_commands.h"

#include "core/msgbox.h"
#include "figures.h"
#include "held_lines.h"
#include "sale_bill_data.h"

#include <QDir>
#include <QSaveFile>
#include <QStringConverter>

namespace tarvo::billing {

namespace {

const EntryBox last_row_box{"LAST ROW IN THIS BILL CAN NOT BE DELETED.", mb_information, "TARVO"};

// A saved bill opened for modification keeps at least one line.
bool keeps_last_line(const BillSlots& bill, int slot)
{
    return slot >= 1 && slot <= slot_count && bill.mark(slot).bill_no != 0 && bill.count(slot) < 2;
}

}  // namespace

// ---- The slot item file ----

QString slot_file_path(const QString& user_temp_dir, const SaleBillMember& m, int slot)
{
    return QDir(user_temp_dir).filePath(m.slot_file_prefix + QString::number(slot) + ".txt");
}

QString slot_file_text(const BillSlots& bill, int slot, const QString& user_name)
{
    QString text;
    for (const BillLine& l : bill.lines()) {
        if (l.slot != slot)
            continue;
        const QStringList c = g1_cells(l);
        text += c[0] + ": BATCH:" + c[1] + ": MRP:" + c[6] + ": QTY:" + c[4] + ": DISC:" + c[7] +
                ": USER:" + user_name;
        if (bill.mod_mode != 0)
            text += ": MODIFY True: BILLNO:" + QString::number(bill.cur_bill_no);
        text += "\r\n";
    }
    return text;
}

bool rewrite_slot_file(const QString& user_temp_dir, const SaleBillMember& m, const BillSlots& bill, int slot,
                       const QString& user_name)
{
    if (user_temp_dir.isEmpty() || slot < 1 || slot > slot_count)
        return false;
    QSaveFile f(slot_file_path(user_temp_dir, m, slot));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(slot_file_text(bill, slot, user_name).toLatin1());
    return f.commit();
}

// ---- Sale lines ----

Money bill_profit(Db& db, const SaleBillMember& m, int user_id, int slot)
{
    return Money::from_variant(db.scalar(
        "select coalesce(sum(eff_sal_price_no_tax * sqty) - sum(l_cost_no_tax * sqty), 0) from bills "
        "where modify = ? and instance = ? and op = ?",
        {user_id, slot, m.op}));
}

QString profit_prompt(Money profit)
{
    return "PROFIT AMOUNT IN THIS BILL=" + profit.fmt2();
}

LineChange delete_sale_line(Db& db, const SaleBillMember& m, const BillSlots& bill, int slot, long code,
                            int user_id)
{
    if (keeps_last_line(bill, slot))
        return {false, last_row_box};
    return clear_lines(db, m, bill, slot, {code}, user_id);
}

MoveOutcome move_sale_line(Db& db, const SaleBillMember& m, const BillSlots& bill, long code, int from_slot,
                           int user_id, const QString& answer, bool answered)
{
    MoveOutcome o;
    const std::optional<Money> n = answered ? Money::parse(answer) : std::nullopt;
    if (!n) {
        o.box = EntryBox{"ERROR", mb_ok, {}};
        return o;
    }
    const long to = whole_even(*n);
    if (to < 1 || to > slot_count) {
        o.box = EntryBox{"INVALID ID", mb_ok, {}};
        return o;
    }
    if (to == from_slot)
        return o;
    // Taking a line out of a saved bill under modification would take it out
    // of that bill at its next SAVE without a word.
    if (from_slot >= 1 && from_slot <= slot_count && bill.mark(from_slot).bill_no != 0) {
        o.box = EntryBox{"BILL OPENED FOR MODIFICATION AND SHIFTING NOT POSSIBLE", mb_critical, "TARVO"};
        return o;
    }
    // A line moved into a saved bill under modification becomes a draft of
    // it, dated as the bill, while the user holds the bill in that slot.
    const LineHolder into = holder_of(m, bill, int(to), user_id);
    const QString sql =
        into.bill_no == 0
            ? "update bills set instance = ? where code = ? and " + held_condition(m)
            : "update bills set instance = ?, saved_bill = s.bill_no, inv_date = s.inv_date from (select b." +
                  number_column(m) + " as bill_no, b.inv_date from bills b where " +
                  saved_lines_condition(m, "b") + " order by b.code limit 1) s where bills.code = ? and " +
                  held_condition(m, "bills");
    QVariantList params{qlonglong(to)};
    if (into.bill_no != 0)
        params += held_params(into);
    params += QVariantList{qlonglong(code)} + held_params(holder_of(m, bill, from_slot, user_id));
    int moved = 0;
    const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit,
                                            [&](Db& t) { moved = t.run_sql(sql, params); });
    if (tx.ok && moved == 0) {
        o.not_held = true;
        o.box = line_not_held_box();
        return o;
    }
    if (!tx.ok) {
        o.box = EntryBox{"SOME PROBLEM. UNABLE TO PERFORM REQUIRED OPERATION", mb_ok, "TARVO"};
        return o;
    }
    o.moved = int(to);
    return o;
}

ClearPlan plan_clear(const BillSlots& bill, int slot)
{
    ClearPlan p;
    if (keeps_last_line(bill, slot)) {
        p.refusal = last_row_box;
        return p;
    }
    p.codes = bill.codes(slot);
    // The topmost line of a saved bill stays.
    if (bill.mod_mode != 0 && !p.codes.empty())
        p.codes.erase(p.codes.begin());
    return p;
}

QString clear_question(int slot)
{
    return "DELETE ALL THE ITEMS IN ID NO " + QString::number(slot) + "?";
}

LineChange clear_lines(Db& db, const SaleBillMember& m, const BillSlots& bill, int slot,
                       const std::vector<long>& codes, int user_id)
{
    struct NotHeld {};
    const QString sql = "delete from bills where code = ? and " + held_condition(m);
    const QVariantList held = held_params(holder_of(m, bill, slot, user_id));
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& t) {
            for (long code : codes)
                if (t.run_sql(sql, QVariantList{qlonglong(code)} + held) != 1)
                    throw NotHeld{};
        });
        if (!tx.ok)
            return {false, EntryBox{"NOT DELETED RETRY", mb_ok, {}}};
    } catch (const NotHeld&) {
        return {false, line_not_held_box(), true};
    }
    return {true, std::nullopt};
}

// ---- Customer returns ----

LineChange delete_return_line(Db& db, const BillSlots& bill, int slot, long code, int user_id)
{
    if (bill.mod_mode != 0 && bill.returns().size() == 1)
        return {false, EntryBox{"LAST ROW IN MODIFICATION NOT PERMITTED.", mb_information, "TARVO"}};
    if (bill.returns().empty())
        return {};
    int deleted = 0;
    bool held = true;
    // The grid lists the user's pending returns, or the drafts of the
    // returns of the saved bill the slot shows (held_lines.h): a draft goes
    // now and its saved return at SAVE. A bill's SAVE elsewhere may have
    // numbered a pending one meanwhile, and "Release Locked Data" dropped a
    // draft.
    const long key = bill.returns_key(slot);
    const QString mine = key > 0 ? held_returns_condition("r") : pending_returns_condition("r");
    const QVariantList mine_params = key > 0 ? held_returns_params(user_id, slot, key) : QVariantList{user_id};
    // Nothing of it may be sold: of a draft, nothing of the saved return it
    // stands for. Tested and deleted in one statement, so a sale from the
    // batch committed between a read and the delete cannot slip through;
    // SAVE tests the saved return again before it goes.
    const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& t) {
        held = t.scalar("select 1 from inventory r where r.code = ? and " + mine + " for update",
                        QVariantList{qlonglong(code)} + mine_params)
                   .isValid();
        if (!held)
            return;
        deleted = t.run_sql(
            "delete from inventory r where r.code = ? and r.op in (1, 2, 3) and "
            "(select s.a_sqty = inventory_full_units(s.op, s.p_sqty, s.p_fqty, s.packing) from inventory s "
            "where s.code = case when coalesce(r.saved_row, 0) <> 0 then r.saved_row else r.code end)",
            {qlonglong(code)});
    });
    if (!tx.ok)
        return {false, EntryBox{"DELETION REGRETTED.", mb_ok, {}}};
    if (!held)
        return {false, line_not_held_box(), true};
    if (deleted == 0)
        return {false, EntryBox{"ITEM CAN NOT BE DELETED AS SOLD.", mb_information, "TARVO"}};
    return {true, std::nullopt};
}

}  // namespace tarvo::billing
