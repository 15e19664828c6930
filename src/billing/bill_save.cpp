#include "bill_save.h"

#include "core/dates.h"
#include "core/msgbox.h"
#include "core/program_log.h"
#include "core/vat_shares.h"
#include "figures.h"
#include "held_lines.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace tarvo::billing {

namespace {

// The stamps reached other rows than those asked for: nothing is written.
struct StampMissed {};
// A return taken out of a saved bill has been sold from since: nothing is written.
struct ReturnSold {};

QString dash_if_blank(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("-") : t;
}

// "{1,2,3}", bound as one bigint array (row keys).
QString int_array(const std::vector<long>& codes)
{
    QStringList parts;
    for (long c : codes) parts << QString::number(c);
    return "{" + parts.join(',') + "}";
}

// The member's number column and its running number: fixed names of the
// member table, never typed.
std::pair<QString, QString> number_names(const SaleBillMember& m)
{
    static const QStringList columns = {"cash_no", "counter_no", "credit_no", "debit_no"};
    static const QStringList counters = {"cash_bill_no", "counter_bill_no", "credit_bill_no",
                                         "debit_note_no"};
    if (!columns.contains(m.bill_no_column) || !counters.contains(m.bill_sequence))
        throw std::invalid_argument("no number column " + m.bill_no_column.toStdString());
    return {m.bill_no_column, m.bill_sequence};
}

const char* const stamp_columns =
    "cuscode = ?, cust_name = ?, cust_adr1 = ?, cust_adr2 = ?, cust_ph = ?, cust_city = ?, doc_code = ?, "
    "doc_name = ?, doc_adr = ?, inv_date = ? ";

QVariantList stamp_params(const BillStamp& s)
{
    return {s.cuscode,   s.cust_name,           s.cust_adr1, s.cust_adr2, s.cust_ph,
            s.cust_city, qlonglong(s.doc_code), s.doc_name,  s.doc_adr,   s.inv_date};
}

// What a SAVE writes that others write too, locked first and in one fixed
// order: the batches its lines and returns take from or give back to, by
// key, then their products, by code; a new bill's numbers come after them.
// A line's ADD locks its batch and then its product (the product's stock),
// so no two such SAVEs, nor one and an ADD, wait for each other in a
// circle, and a SAVE holds the counters' row only for its own writes and
// commit. The kept rows of a product's month wait for nobody: a SAVE writes
// the first part of the month that no other transaction holds, or a part of
// its own (sql/code/470_product_month_sums.sql, avg_sale_add).
// `lines` and `returns` pick the rows of `bills` and `inventory` the SAVE
// writes, with their values in `params` (the lines' first).
void lock_in_order(Db& t, const QString& lines, const QString& returns, const QVariantList& params)
{
    const QString touched = "with l as (select invt_ref, mcode from bills where " + lines +
                            "), r as (select code, mcode from inventory where " + returns + ") ";
    t.scalar(touched +
                 "select count(*) from (select 1 from inventory where code in (select invt_ref from l union "
                 "select code from r) order by code for no key update) s",
             params);
    t.scalar(touched +
                 "select count(*) from (select 1 from medicines where mcode in (select mcode from l union "
                 "select mcode from r) order by mcode for no key update) s",
             params);
}

// What a new bill's lines carry in their number column between their
// stamp and their number, within the SAVE's transaction and never past it:
// above any number a counter reaches, and the SAVE's own (its first line's
// key), so that two SAVEs at once write apart from each other. It makes the
// lines saved lines for the data file's kept figures (a line with a number
// above 0 is a sale), which are written by the stamp, before the number.
constexpr long provisional_numbers_from = 2000000000;

long provisional_number(const SaveRequest& r)
{
    const long first = r.line_codes.empty() ? 0 : *std::min_element(r.line_codes.begin(), r.line_codes.end());
    return provisional_numbers_from + first % 100000000;
}

// A new bill in two statements, after lock_in_order where it has returns
// (whose units go back to their batches). Without returns it writes no
// batch or product (its lines' units were taken at ADD) and locks none, so
// an ADD of the same batch elsewhere never waits for its commit. The stamp
// first: the party, the date and the provisional number on exactly the
// slot's lines, whose triggers write the kept figures of a sale (the
// bill's sums, its products' months and units, its patient). Then, as the
// last statement
// before the COMMIT, the numbers: the update of `sequences` locks its row
// until the commit, so no other workstation takes the same numbers and a
// rolled-back try leaves them to the next SAVE (none is skipped); it writes
// the bill and voucher numbers into the lines, the credit note onto the
// returns, and nothing else that the stamp could write: the counters' row
// is held only for that, the posting of a member that posts, and the
// COMMIT. One transaction: no reader sees a line stamped without its
// number, and a failure anywhere leaves the lines drafts.
//
// The numbers rewrite the lines, and with them the entries of the names'
// trigram indexes. The server gathers new entries in a list of each index
// and merges the list into the index there and then, in the statement
// whose entries take it past its bound (four megabytes unless set: 50–80
// ms with eight workstations selling). Met in the numbers, the merge held
// the counters' row, and every other workstation's SAVE waited behind it.
// So from the counters' row to the COMMIT the lists take entries up to
// two gigabytes, the most every server takes (a server built with 32-bit
// longs refuses a larger bound, and with it every SAVE): the merge
// falls to the next ADD or stamp, which does not hold the counters' row.
//
// These statements, kept prepared, are the same at every SAVE but
// for their values, and planned anew for the values at every run they
// took a sixth of the server's time of a ten-line SAVE; the plan made once
// for any values reads the same rows through the same keys. So they run
// under it: the transaction's first statement (which also lets its COMMIT
// go without the flush, commit_before_flush) sets it, and the numbers, the
// last of them, put the setting back as it was, so that a member's posting
// after them is planned as every other statement.
void save_new_bill(Db& t, const SaleBillMember& m, const SaveRequest& r, SavedBill& out)
{
    const QVariant plans_were =
        t.scalar("select w.was, " + commit_without_flush() +
                 ", pg_catalog.set_config('plan_cache_mode', 'force_generic_plan', true) "
                 "from (select pg_catalog.current_setting('plan_cache_mode') as was offset 0) w");
    if (!r.return_codes.empty())
        lock_in_order(t, "code = any(?::bigint[])", "code = any(?::bigint[]) and op = 2",
                      {int_array(r.line_codes), int_array(r.return_codes)});
    const auto [column, counter] = number_names(m);
    const qlonglong provisional = provisional_number(r);
    QVariantList stamp = {provisional};
    stamp += stamp_params(r.stamp);
    stamp += QVariantList{int_array(r.line_codes), int_array(r.line_codes)};
    stamp += held_params({m.op, r.user_id, r.slot, 0});
    // Each line's share of the bill's VAT is written with its stamp, which
    // makes it a sale that the kept sums take at its value. The SAVE's mark
    // goes with it (Db::mark_commit_call).
    const QVariantMap stamped =
        t.rows(QString("with b as (update bills set %1 = ?, %2, vat_share = v.share from (%4) v "
                       "where v.code = bills.code and bills.code = any(?::bigint[]) and %3 returning 1) "
                       "select (select count(*) from b) as lines, %5 as marked")
                   .arg(column, QString(stamp_columns).trimmed(), held_condition(m, "bills"),
                        line_vat_shares("b.code = any(?::bigint[])", "0"), t.mark_commit_call()),
               stamp + t.take_commit_mark())
            .front();
    if (stamped.value("lines").toLongLong() != qlonglong(r.line_codes.size()))
        throw StampMissed{};

    const int notes = r.return_codes.empty() ? 0 : 1;
    const QString sql =
        QString(
            "with n as (update sequences set %2 = %2 + 1, vno = vno + 1 + ?::int, cr_note_no = cr_note_no + "
            "?::int returning %2 - 1 as bill_no, vno - 1 - ?::int as vno, cr_note_no - ?::int as "
            "cr_note_no, pg_catalog.set_config('gin_pending_list_limit', '2097151', true) as lists_kept), "
            "b as (update bills set modify = 0, %1 = n.bill_no, vno = n.vno "
            "from n where bills.code = any(?::bigint[]) and bills.op = ? and bills.modify = ? and bills.%1 = ? "
            "returning bills.code), "
            "r as (update inventory set unsaved = case when ?::int = 1 then 0 else inventory.unsaved end, "
            "modify = 0, cr_note_no = n.cr_note_no, vno = n.vno + 1, cust_name = ?, bills_code = n.vno + 1 "
            "from n where inventory.code = any(?::bigint[]) and inventory.op = 2 and %3 "
            "returning inventory.code) "
            "select n.bill_no, n.vno, n.cr_note_no, n.lists_kept, (select count(*) from b) as lines, "
            "(select count(*) from r) as returns, pg_catalog.set_config('plan_cache_mode', ?, true) from n")
            .arg(column, counter, pending_returns_condition("inventory"));
    QVariantList params = {notes, notes, notes, notes};
    params += QVariantList{int_array(r.line_codes), m.op, r.user_id, provisional};
    params += QVariantList{m.returns.released_at_save ? 1 : 0, r.stamp.cr_note_name,
                           int_array(r.return_codes), r.user_id, plans_were};
    const std::vector<QVariantMap> rows = t.rows(sql, params);
    if (rows.empty())
        throw DbError("02000", "the sequences row is missing");
    const QVariantMap& n = rows.front();
    if (n.value("lines").toLongLong() != qlonglong(r.line_codes.size()) ||
        n.value("returns").toLongLong() != qlonglong(r.return_codes.size()))
        throw StampMissed{};
    out.bill_no = long(n.value("bill_no").toLongLong());
    out.vno = long(n.value("vno").toLongLong());
    out.cr_note_no = notes ? long(n.value("cr_note_no").toLongLong()) : 0;
}

// The saved returns of a bill under modification that the return grid no
// longer shows (no draft stands for them) go, unsold only, and the drafts
// with them. A modification without drafts of its returns (the bill has
// none) leaves them as they are.
void save_modified_returns(Db& t, const SaveRequest& r)
{
    const QVariantList drafts = held_returns_params(r.user_id, r.slot, r.vno + 1);
    if (!t.scalar("select 1 from inventory where " + held_returns_condition() + " limit 1", drafts).isValid())
        return;
    for (const QVariantMap& s :
         t.rows("select s.code, s.a_sqty = inventory_full_units(s.op, s.p_sqty, s.p_fqty, s.packing) as unsold "
                "from inventory s where s.bills_code = ? and coalesce(s.saved_entry, 0) = 0 and not exists "
                "(select 1 from inventory d where d.saved_row = s.code and " + held_returns_condition("d") +
                    ") order by s.code for update of s",
                QVariantList{qlonglong(r.vno + 1)} + drafts)) {
        if (!s.value("unsold").toBool())
            throw ReturnSold{};
        t.run_sql("delete from inventory where code = ?", {s.value("code")});
    }
    t.run_sql("delete from inventory where " + held_returns_condition(), drafts);
}

// A saved bill opened for modification keeps its numbers: its saved lines
// go and the slot's drafts take their place, whole, in the one
// transaction, and so do its returns; returns the user held before opening
// it are not its own and stay pending.
void save_modified_bill(Db& t, const SaleBillMember& m, const SaveRequest& r, SavedBill& out)
{
    const QString column = number_names(m).first;
    const QVariantList holder = held_params({m.op, r.user_id, r.slot, r.bill_no});
    // The lines written below lock the stock and kept sums of each product
    // one after another (its month's sales, its units in stock, the day's
    // and month's sums), in the order the lines come: their batches and
    // products are locked first, in their fixed order, or two such writers
    // at once would lock them in opposite orders and deadlock. The saved
    // lines and the slot's drafts; the saved returns and their drafts.
    QVariantList locked = holder;
    locked += holder;
    locked += QVariantList{qlonglong(r.vno + 1)};
    locked += held_returns_params(r.user_id, r.slot, r.vno + 1);
    lock_in_order(t, "(" + saved_lines_condition(m) + ") or (" + held_condition(m) + ")",
                  "(bills_code = ? and op = 2) or (" + held_returns_condition() + ")", locked);
    // A counter bill converted into this cash bill left its number in the
    // saved lines' `link`: every line saved now keeps it, an added one too.
    const QVariant link = t.scalar("select min(link) from bills where " + saved_lines_condition(m), holder);
    // The bill is still the user's in this slot, and the slot's drafts are
    // the lines the screen saves: nothing else would be left over.
    if (t.run_sql("delete from bills where " + saved_lines_condition(m), holder) == 0)
        throw StampMissed{};
    QVariantList params = {qlonglong(r.bill_no), qlonglong(r.vno), link.toLongLong()};
    params += stamp_params(r.stamp);
    params += QVariantList{int_array(r.line_codes), int_array(r.line_codes)};
    params += holder;
    const int stamped = t.run_sql(
        QString("update bills set modify = 0, %1 = ?, vno = ?, link = ?, saved_bill = 0, saved_units = 0, "
                "%2, vat_share = v.share from (%4) v where v.code = bills.code and bills.code = any(?::bigint[]) "
                "and %3")
            .arg(column, QString(stamp_columns).trimmed(), held_condition(m, "bills"),
                 line_vat_shares("b.code = any(?::bigint[])", "0")),
        params);
    // Counted, not looked for with `limit 1`: the statement is kept
    // prepared, and its generic plan, guessing a user's drafts are a share
    // of all lines, would read the whole of `bills` to find none; a count
    // keeps the plan of the values, through the holder's index.
    if (stamped != int(r.line_codes.size()) ||
        t.scalar("select count(*) from bills where " + held_condition(m), holder).toLongLong() != 0)
        throw StampMissed{};
    save_modified_returns(t, r);
    out.bill_no = r.bill_no;
    out.vno = r.vno;
    // The credit note saved with the bill stays its own (its returns carry
    // the bill's voucher after its own, vno + 1): the last-bills list and
    // PRINT still offer it.
    out.cr_note_no =
        long(t.scalar("select coalesce(max(cr_note_no), 0) from inventory where bills_code = ? and op = 2",
                      {qlonglong(r.vno + 1)})
                 .toLongLong());
}

// A SAVE holds its lines' batches and products, its products' months and
// the counters' row from its first statement to its COMMIT, and the other
// workstations' ADDs and SAVEs want the same rows. Its COMMIT gives them up
// as soon as the server has written it, without waiting for the disk's
// flush (the transaction's own setting; the session's stays for every other
// transaction), and the bill is told saved only after wait_for_flush. A
// new bill's SAVE sets it in its own first statement (save_new_bill).
void commit_before_flush(Db& t)
{
    t.scalar("select " + commit_without_flush());
}

// After a SAVE committed so: a transaction of its own that writes to the
// server's log (a message no one reads) and commits with the session's
// flush, which puts on disk everything written before it, the SAVE's COMMIT
// and its lines' ADDs (which commit so too, line_entry.cpp) among it. A
// connection lost before its answer leaves the SAVE maybe not on disk (the
// server may have stopped): the connection opened again flushes once more
// and asks whether the SAVE's transaction stands (flush_lost_commit). False
// when it does not: the server stopped before it reached the disk, and its
// lines are drafts again. Any other failure leaves the COMMIT as answered:
// the server stands, and its log writer flushes it within a moment.
bool wait_for_flush(Db& db)
{
    const Db::CommitMark& mark = db.commit_mark();
    try {
        // The flush asks after the SAVE's mark too: a connection opened
        // again on its way (the server stopped and came back meanwhile)
        // flushes on a session of its own, and only the mark tells whether
        // the SAVE stands.
        if (!mark.mark.isEmpty())
            return flushed_mark_stands(db, mark);
        db.scalar(QLatin1String(flush_commits_sql));
    } catch (const DbError& e) {
        if (e.for_the_user()) {
            // A word kept back from the SAVE's own COMMIT, told at the next
            // command as before.
            db.keep_for_user(e);
            return true;
        }
        if (e.connection_lost())
            return flush_lost_commit(db);
        log_passed_over("the flush after a SAVE", e);
    }
    return true;
}

}  // namespace

// ---- Checks ----

std::optional<SaveRefusal> check_save_party(const SaleBillMember& m, const BillLimits& l,
                                            const QDate& bill_date, const SaveParty& p)
{
    if (!in_period(bill_date, l.fin_yr_start, l.fin_yr_end))
        return SaveRefusal{{"INVALID DATE", mb_ok, {}}, EntryField::tex};
    if (m.adding.earliest_date_rule && l.earliest_date.isValid() && l.earliest_date > bill_date)
        return SaveRefusal{
            {"INVALID DATE. Date should be on or after " + fmt_short_date(l.earliest_date), mb_ok, {}},
            EntryField::tex};
    if (m.save.demands == SaveDemand::supplier && !p.customer_chosen)
        return SaveRefusal{{"INVALID DATA", mb_ok, {}}, EntryField::combo_cust};
    if (m.save.demands == SaveDemand::customer && !p.customer_chosen)
        return SaveRefusal{{"INVALID CUSTOMER NAME", mb_critical, "TARVO"}, EntryField::combo_cust};
    if (m.save.demands == SaveDemand::patient && l.patient_required) {
        const EntryBox invalid{"INVALID DATA", mb_critical, "TARVO"};
        if (!p.customer_chosen && p.adr1.trimmed().isEmpty())
            return SaveRefusal{invalid, EntryField::txt_adr1};
        if (!p.doctor_chosen && p.doc_adr.trimmed().isEmpty())
            return SaveRefusal{invalid, EntryField::combo_doc};
    }
    return std::nullopt;
}

SaveRefusal nothing_to_save(const SaleBillMember& m)
{
    return {{"NOTHING TO SAVE", mb_ok, {}},
            m.save.nothing_moves_focus ? EntryField::product : EntryField::none};
}

SaveRefusal no_items_in_slot()
{
    return {{"NO ITEMS FOUND IN ID", mb_ok, {}}, EntryField::txt_id};
}

EntryBox credit_note_question()
{
    return {"DO YOU WISH TO UPDATE CREDIT NOTE?", mb_yes_no + mb_question + mb_default2, "TARVO "};
}

EntryBox save_failed_box()
{
    return {"DATA CAN NOT BE UPDATED. TRY AGAIN.", mb_critical, "TARVO"};
}

EntryBox cancel_modification_question()
{
    return {"CANCEL THE MODIFICATION? THE BILL WILL STAY AS SAVED.", mb_yes_no + mb_question + mb_default2,
            "TARVO"};
}

// ---- The stamp ----

BillStamp stamp_values(const SaveParty& p, const QDate& bill_date)
{
    BillStamp s;
    s.cust_adr1 = dash_if_blank(p.adr1);
    s.cust_adr2 = dash_if_blank(p.adr2);
    s.cust_ph = dash_if_blank(p.phone);
    s.cust_city = dash_if_blank(p.city);
    s.doc_adr = dash_if_blank(p.doc_adr);
    if (p.customer_chosen) {
        s.cuscode = QString::number(p.cuscode);
        s.cust_name = "-";
        s.cr_note_name = p.customer_text.trimmed();
    } else {
        s.cuscode = "0";
        s.cust_name = s.cust_adr1.toUpper();
        s.cr_note_name = s.cust_adr1;
    }
    s.doc_code = p.doctor_chosen ? p.doc_code : 0;
    s.doc_name = p.doctor_chosen ? QStringLiteral("-") : s.doc_adr.toUpper();
    s.inv_date = bill_date;
    return s;
}

SlotParty saved_party(const QVariantMap& row)
{
    const auto text = [&row](const char* column) {
        const QString t = row.value(column).toString();
        return t == QStringLiteral("-") ? QString() : t;
    };
    SlotParty p;
    p.cuscode = as_long(row.value("cuscode"));
    p.cust_name = text("cust_name");
    p.cust_adr1 = text("cust_adr1");
    p.cust_adr2 = text("cust_adr2");
    p.cust_ph = text("cust_ph");
    p.cust_city = text("cust_city");
    p.doc_name = text("doc_name");
    p.doc_adr = text("doc_adr");
    p.doc_code = as_long(row.value("doc_code"));
    return p;
}

namespace {

// The series a bill's number is of, as the bills are named to the user.
QString series_of(const SaleBillMember& m)
{
    if (m.bill_no_column == QLatin1String("cash_no"))
        return "CASH BILL";
    if (m.bill_no_column == QLatin1String("counter_no"))
        return "COUNTER BILL";
    if (m.bill_no_column == QLatin1String("credit_no"))
        return "CREDIT BILL";
    if (m.bill_no_column == QLatin1String("debit_no"))
        return "DEBIT NOTE";
    return "BILL";
}

}  // namespace

SaveOutcome save_bill(Db& db, const SaleBillMember& m, const SaveRequest& r)
{
    if (m.posting.kind != SavePosting::none && !m.posting.step)
        throw std::logic_error(m.form_name.toStdString() + " posts at SAVE but has no posting step");
    SaveOutcome o;
    try {
        const TxOutcome tx = run_in_transaction(db, retry_limit_bill_save, [&](Db& t) {
            ++o.tries;
            o.bill = SavedBill{};
            o.bill.slot = r.slot;
            o.bill.user_id = r.user_id;
            o.bill.stamp = r.stamp;
            if (r.modified) {
                commit_before_flush(t);
                save_modified_bill(t, m, r, o.bill);
            } else {
                save_new_bill(t, m, r, o.bill);
            }
            // A saved bill keeps its number; a new one's goes to the next
            // bill when this SAVE was lost.
            t.note_written(r.modified ? series_of(m) + " " + QString::number(o.bill.bill_no)
                                      : "THE LAST " + series_of(m));
            if (m.posting.step)
                m.posting.step(t, m, o.bill);
        });
        o.ok = tx.ok;
        if (tx.ok)
            o.ok = wait_for_flush(db);
        // The data file keeps a credit bill's receipts and returns with it
        // (sql/code/060_triggers_outstandings.sql): no passing conflict, so said.
        if (tx.sqlstate == "TV003")
            o.refusal = EntryBox{"AMOUNTS HAVE BEEN RECEIVED AGAINST THIS BILL. CUSTOMER CAN NOT BE CHANGED.",
                                 mb_critical, "TARVO"};
        else if (tx.sqlstate == "TV005")
            o.refusal = EntryBox{"AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.", mb_critical,
                                 "TARVO"};
        else if (!tx.ok && cannot_update_text(tx.sqlstate) != save_failed_box().prompt)
            o.refusal = EntryBox{cannot_update_text(tx.sqlstate), mb_critical, "TARVO"};
    } catch (const StampMissed&) {
        o.ok = false;
        o.not_held = true;
    } catch (const ReturnSold&) {
        o.ok = false;
        o.refusal = EntryBox{"ITEM CAN NOT BE DELETED AS SOLD.", mb_information, "TARVO"};
    }
    return o;
}

bool file_saved_bill(const QString& user_temp_dir, const SaleBillMember& m, int slot, long bill_no)
{
    if (user_temp_dir.isEmpty())
        return false;
    const QDir dir(user_temp_dir);
    const QString saved = dir.filePath(m.saved_file_prefix + QString::number(bill_no) + ".txt");
    const QString slot_file = dir.filePath(m.slot_file_prefix + QString::number(slot) + ".txt");
    if (QFile::exists(saved))
        QFile::remove(saved);
    return QFile::exists(slot_file) && QFile::rename(slot_file, saved);
}

void empty_saved_slot(BillSlots& bill, int slot, const QDate& today)
{
    bill.party(slot) = SlotParty{};
    bill.mark(slot) = SlotMark{};
    bill.mark(slot).date = fmt_short_date(today);
}

}  // namespace tarvo::billing
