/*
 * Checks, saves, loads and deletes VAT debit notes, each held as "DN" day-book rows with vat_dn 1
 * and one outstandings row unless it stays on account, all under the same vno. check_vat_note
 * judges the form's figures without touching the database; save_vat_note tests the balance again
 * on the locked bill and then writes both tables in one transaction. Inside the save, the
 * exceptions NoteVanished and BalanceChanged carry a refusal out to the handlers that turn it into
 * a NoteSave. Loading and deleting find the note by the same type and marker that saving writes.
 */
#include "vat_note.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/msgbox.h"
#include "stock_in/figures.h"
#include "stock_in/posting_rows.h"
#include "stock_in/stock_in_save.h"
#include "voucher_lines.h"

namespace tarvo::vouchers {

using stock_in::PostingBox;

namespace {

// Our own SQLSTATE of a settlement that would take a bill's open amount
// below zero (sql/code/060_triggers_outstandings.sql).
const QString sqlstate_note_overdrawn = "TV001";

// Thrown before the first write, when a note opened under a number has no VAT debit note row left
// under it.
struct NoteVanished {};

// Leaves ok false and vno 0 as the defaults have them; the caller sets vanished or balance_changed
// afterwards where one applies.
NoteSave refused(const QString& prompt, int style, const QString& title = "TARVO")
{
    NoteSave o;
    o.prompt = prompt;
    o.title = title;
    o.style = style;
    return o;
}
// Thrown from two places, the test under the bill's lock and the data file's own refusal, so that
// both end in the same message.
struct BalanceChanged {};

// The note's outstandings row: the settlement of the chosen bill, an
// advance, or none (on account). Rewritten in place while it stays of its
// kind, so the data file moves the bill by the difference.
void write_note_outstanding(Db& t, const VatNote& n, long vno, Money total)
{
    // Against reference with no listed bill chosen (bill_vno 0) is neither a settlement nor an
    // advance, so it leaves no row here, like on account.
    const bool settles = n.category == int(Category::against_ref) && n.bill_vno > 0;
    const bool advance = n.category == int(Category::advance);
    // The row stays locked until the transaction ends. With no row the map is empty, so old_code
    // becomes 0 and the insert below is taken.
    const QVariantMap old = [&] {
        const auto rows =
            t.rows("select code, adj_no from outstandings where vno = ? order by code limit 1 for update",
                   {qlonglong(vno)});
        return rows.empty() ? QVariantMap{} : rows.front();
    }();
    const long old_code = old.value("code").toLongLong();
    // A settlement names its bill in adj_no, while an advance has 0 there; this tells the kind of
    // the saved row.
    const bool old_settles = old.value("adj_no").toLongLong() != 0;
    // A row of the other kind is deleted, not updated. If an advance becomes a settlement,
    // old_settles is false and settles true, so the row goes and the second call inserts a new
    // one. Choosing a different bill keeps the kind: the row is updated with the new adj_no. Each
    // repeated call has removed one row, so the recursion ends.
    if (old_code > 0 && ((!settles && !advance) || old_settles != settles)) {
        t.run_sql("delete from outstandings where code = ?", {qlonglong(old_code)});
        if (!settles && !advance)
            return;
        return write_note_outstanding(t, n, vno, total);
    }
    if (!settles && !advance)
        return;
    // One set of columns serves both the update and the insert, so a rewritten row and a new one
    // carry the same values.
    stock_in::ColumnValues cv;
    cv.add("vno", qlonglong(vno));
    cv.add("v_type", "DN");
    cv.add("party_act", qlonglong(n.supplier));
    cv.add("dn_act", qlonglong(n.supplier));
    if (settles) {
        cv.add("bill_no", n.bill_text.trimmed());
        cv.add("due_dt", n.vdate);
        cv.add("dr_amt", total.to_variant());
        cv.add("ori_dr_amt", total.to_variant());
        cv.add("adj_no", qlonglong(n.bill_vno));
    } else {
        // The open amount is the data file's: the initial amount less what
        // was settled against the advance meanwhile.
        cv.add("bill_no", "ADVANCE");
        cv.add("bill_dt", n.vdate);
        cv.add("due_dt", date_param(parse_short_date(n.due_text)));
        cv.add("ori_dr_amt", total.to_variant());
    }
    if (old_code > 0) {
        // The code goes last because its placeholder, in the where clause, follows those of the
        // set list.
        QVariantList values = cv.values;
        values << qlonglong(old_code);
        t.run_sql("update outstandings set " + cv.update_set() + " where code = ?", values);
    } else {
        t.run_sql(cv.insert_into("outstandings"), cv.values);
    }
}

}  // namespace

// Keeps the order of posting_boxes(), which thereby decides both which head is refused first and
// the order in which the rows are written.
std::vector<PostingBox> vat_note_heads()
{
    std::vector<PostingBox> heads;
    for (const PostingBox& b : stock_in::posting_boxes())
        if (b.returns)
            heads.push_back(b);
    return heads;
}

// The test is on the parent of the account's group, not on the group itself. The code in the sort
// keeps suppliers of the same name in a steady order.
std::vector<ListEntry> list_note_suppliers(Db& db)
{
    return read_list(db,
                     "select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                     "where g.parent = ? order by a.name, a.code",
                     {qlonglong(group_suppliers)});
}

// The group's p_type is compared in upper case, so its spelling in the table does not matter; the
// bound on the code keeps the fixed accounts out.
std::vector<ListEntry> list_note_accounts(Db& db)
{
    return read_list(db,
                     "select a.code, a.name from ledger_acts a join ledger_grps g on g.code = a.type "
                     "where a.code > ? and upper(g.p_type) in ('INCOME', 'EXPENSE') order by a.name, a.code",
                     {qlonglong(default_account_max)});
}

// The tests run in a fixed order and stop at the first failure. Where prompt stays empty the
// caller gets only the field to go to, without a message.
NoteCheck check_vat_note(const VatNote& n, const QDate& fin_yr_start, const QDate& fin_yr_end)
{
    NoteCheck c;
    // Returns a copy of c, so a prompt, title or style must be set before the call.
    auto fails = [&](NoteCheck::Field f) {
        c.ok = false;
        c.field = f;
        return c;
    };
    if (!n.vdate.isValid() || !in_period(n.vdate, fin_yr_start, fin_yr_end)) {
        c.prompt = "INVALID DATE";
        c.title = "TARVO INVALID DATA";
        c.style = mb_ok + mb_critical;
        return fails(NoteCheck::tex);
    }
    // Stays true in later refusals too, so the caller can tell a bad date from a fault further
    // down.
    c.date_passed = true;
    if (n.supplier <= 0)
        return fails(NoteCheck::combo_accounts);
    if (n.category < 0)
        return fails(NoteCheck::lis_cat);
    const bool against_ref = n.category == int(Category::against_ref);
    if (against_ref && n.bill_text.trimmed().isEmpty())
        return fails(NoteCheck::combo_bills);
    if (n.due_shown) {
        // A due date equal to the note's date passes: for a note of 10 April, 10 April is accepted
        // and 9 April refused.
        const QDate due = parse_short_date(n.due_text);
        if (!due.isValid() || due < n.vdate)
            return fails(NoteCheck::tex1);
    }
    // Every head holds its figure to what it can post: a negative purchase
    // or VAT figure would count in the total without a row.
    bool any = false;
    for (const PostingBox& b : vat_note_heads()) {
        const Money v = n.heads.value(b.box);
        // A head with a fixed account needs no choice; one whose account is 0 needs an account
        // picked on the panel.
        const bool account_chosen = b.account != 0 || n.heads.chosen_account(b.box) > 0;
        const stock_in::LineCheck box =
            stock_in::check_panel_box(b.box, stock_in::fixed(v, 2), account_chosen);
        if (!box.ok) {
            c.head_box = box.focus;
            return fails(NoteCheck::head);
        }
        // Looks at the single heads and not at the total, so heads that cancel out to 0 still
        // count as something to save.
        any = any || !v.is_zero();
    }
    if (!any) {
        c.prompt = "NOTHING TO SAVE";
        c.title = "TARVO";
        c.style = mb_ok + mb_information;
        return fails(NoteCheck::none);
    }
    // A total of exactly 0 passes; only a negative one is refused.
    const Money total = n.total();
    if (total < Money{})
        return fails(NoteCheck::txt_rtn_credit);
    // Under a bill the note may take what the bill shows open and what the
    // note itself settled before, no more.
    if (against_ref && n.bill_vno > 0 && total > leading_number(n.bill_balance) + n.settled_before)
        return fails(NoteCheck::txt_rtn_tot);
    return c;
}

// Only ok true means the note was stored. A failure that is neither a vanished note nor a changed
// balance ends in the general error, with both flags false.
NoteSave save_vat_note(Db& db, const VatNote& n)
{
    NoteSave out;
    const Money total = n.total();
    const bool settles = n.category == int(Category::against_ref) && n.bill_vno > 0;
    try {
        // The body may run again after a failed try, so everything that depends on the data file
        // is read inside it; total and settles depend on the note alone and stay outside.
        const TxOutcome tx = run_in_transaction(db, retry_limit_voucher_line, [&](Db& t) {
            if (n.vno > 0 &&
                t.rows("select code from daybok where vno = ? and v_type = 'DN' and vat_dn = 1 for update",
                       {qlonglong(n.vno)})
                    .empty())
                throw NoteVanished{};
            if (settles) {
                // The bill is locked before the number is taken: what it
                // holds now, with what this note settled before, is what the
                // note may take.
                const Money open = Money::from_variant(t.scalar(
                    "select cr_amt from outstandings where code = outstandings_open_row(?, ?) for update",
                    {qlonglong(n.bill_vno), qlonglong(n.supplier)}));
                // Counts only what the note holds against this same bill. If it is moved from bill
                // 12 to bill 15 with 300.00 open, own is 0 and the limit is 300.00; if it already
                // settled 200.00 of bill 15, the limit is 500.00. The figure is read afresh
                // because settled_before dates from when the note was opened.
                const Money own =
                    n.vno > 0
                        ? Money::from_variant(t.scalar("select coalesce(sum(dr_amt), 0) from outstandings "
                                                       "where vno = ? and adj_no = ?",
                                                       {qlonglong(n.vno), qlonglong(n.bill_vno)}))
                        : Money{};
                if (total > open + own)
                    throw BalanceChanged{};
            }
            long vno = n.vno;
            // The number is taken only after the balance test, so a refused settlement does not
            // reach the counter. 0 cannot serve as a number because it marks a new note.
            if (vno <= 0) {
                vno = long(take_doc_number(t, "vno"));
                if (vno == 0)
                    throw DbError("22023", "the voucher number counter holds 0");
            }
            // An empty narration is stored as "-", and load_vat_note turns "-" back into an empty
            // one; the two must change together.
            const QString narration =
                n.heads.narration.trimmed().isEmpty() ? "-" : n.heads.narration.trimmed();
            // Each head is handed over whatever its amount. The columns added here are the same
            // for all heads, and vat_dn 1 is what the lock above, loading and deleting search for.
            for (const PostingBox& b : vat_note_heads())
                stock_in::write_posting_row(t, b, n.heads, n.supplier, vno,
                                            [&](const PostingBox&, stock_in::ColumnValues& cv) {
                                                cv.add("vdate", n.vdate);
                                                cv.add("due_dt", n.vdate);
                                                cv.add("narration", narration);
                                                cv.add("vat_dn", 1);
                                            });
            write_note_outstanding(t, n, vno, total);
            out.vno = vno;
        });
        if (tx.ok) {
            out.ok = true;
            return out;
        }
        // Thrown inside the try block so that the handler below catches it, just like the one from
        // the transaction body.
        if (tx.sqlstate == sqlstate_note_overdrawn)
            throw BalanceChanged{};
    } catch (const NoteVanished&) {
        out = refused("NO VOUCHER FOUND", mb_ok + mb_critical);
        out.vanished = true;
        return out;
    } catch (const BalanceChanged&) {
        out = refused("BILL BALANCE CHANGED ON OTHER COMPUTER.", mb_ok + mb_exclamation);
        out.balance_changed = true;
        return out;
    }
    return refused("UNKNOWN ERROR. RETRY.", mb_ok + mb_critical, "TARVO SYSTEM ERROR");
}

// Gives nullopt when the number has no VAT debit note row. With no outstandings row the category
// keeps its default, on account.
std::optional<LoadedNote> load_vat_note(Db& db, long vno)
{
    const auto first = db.rows(
        "select vdate, dn_act, narration from daybok where vno = ? and v_type = 'DN' and vat_dn = 1 "
        "order by code limit 1",
        {qlonglong(vno)});
    if (first.empty())
        return std::nullopt;
    LoadedNote n;
    n.vdate = first[0].value("vdate").toDate();
    // Every row names the supplier; the first row's debited account is no
    // supplier when it is a deduction or a reversed round off.
    n.supplier = long(first[0].value("dn_act").toLongLong());
    const QString narration = first[0].value("narration").toString();
    n.narration = narration == "-" ? QString() : narration;
    std::vector<stock_in::PanelRow> rows;
    // The reader is given the number alone, so rows of other voucher types are dropped here before
    // the boxes are built.
    for (const stock_in::PanelRow& r : stock_in::read_panel_rows(db, vno))
        if (r.v_type == "DN")
            rows.push_back(r);
    n.boxes = stock_in::panels_from_rows(rows, n.supplier).boxes;
    // Picks the lowest code, the same row that write_note_outstanding rewrites on the next save.
    const auto settlement =
        db.rows("select bill_no, adj_no, dr_amt from outstandings where vno = ? order by code limit 1",
                {qlonglong(vno)});
    if (!settlement.empty()) {
        const QVariantMap& s = settlement.front();
        // The text "ADVANCE", as written on saving, decides the kind; bill_vno and settled then
        // keep their defaults.
        if (s.value("bill_no").toString() == "ADVANCE") {
            n.category = int(Category::advance);
            n.bill_text = "ADVANCE";
        } else {
            n.category = int(Category::against_ref);
            n.bill_text = s.value("bill_no").toString();
            n.bill_vno = long(s.value("adj_no").toLongLong());
            n.settled = Money::from_variant(s.value("dr_amt"));
        }
    }
    return n;
}

// A refusal returns normally from the body, before either delete, and is reported through result.
NoteDelete delete_vat_note(Db& db, long vno)
{
    NoteDelete result = NoteDelete::deleted;
    const TxOutcome tx = run_in_transaction(db, retry_limit_voucher_line, [&](Db& t) {
        // Set again on each try, so that an outcome left by a failed try cannot survive into the
        // next.
        result = NoteDelete::deleted;
        if (t.rows("select code from daybok where vno = ? and v_type = 'DN' and vat_dn = 1 for update",
                   {qlonglong(vno)})
                .empty()) {
            result = NoteDelete::not_found;
            return;
        }
        // An advance other vouchers settled against stays: they name it.
        if (t.scalar(QString("select 1 from outstandings o where o.vno = ? and o.adj_no = 0 and %1 limit 1")
                         .arg(settled_against),
                     {qlonglong(vno)})
                .isValid()) {
            result = NoteDelete::settled_against;
            return;
        }
        t.run_sql("delete from daybok where vno = ?", {qlonglong(vno)});
        t.run_sql("delete from outstandings where vno = ?", {qlonglong(vno)});
    });
    // The result counts only if the transaction went through; otherwise it is replaced by failed.
    return tx.ok ? result : NoteDelete::failed;
}

}  // namespace tarvo::vouchers
