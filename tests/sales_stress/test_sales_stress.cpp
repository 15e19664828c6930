// Sixteen workstations selling at once on a small year of sales: each its
// own user and connection, drawing its next act from a seeded generator
// (sale lines and SAVE on the cash, counter and credit bills, returns,
// quantity keys and deletes, Modify of a saved bill, purchases, credit
// notes typed, picked from a bill or opened again, "Create Vouchers"), all
// on ten hot products of few batches. What the rules foresee when two
// workstations meet (the stock gone, sold lines, a bill or an entry held
// elsewhere) is counted and printed; anything else fails. Afterwards the
// day's vouchers are made once more, the data file must pass the checker,
// and every document holds the lines its last writer saved, under its
// numbers.
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/line_revision.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "core/dates.h"
#include "credit_sales/credit_bill.h"
#include "credit_sales/daily_vouchers.h"
#include "datagen/generator.h"
#include "credit_note_opening/returns_data.h"
#include "startup/startup_fixture.h"
#include "stock_in/accounts_panel.h"
#include "stock_in/line_fields.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "data_check/data_file_check.h"
#include "workstation_harness.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarvo::test {
namespace {

using billing::BillLine;
using billing::BillSlots;
using billing::SaleBillMember;
using stock_in::Ctl;
using stock_in::StockLine;

constexpr int workstations = 16;
constexpr int hot_product_count = 10;

// ---- What the rules foresee when workstations meet ----

enum class Foreseen {
    stock_gone,         // a line or a unit more than its batch holds now
    sold_lines,         // a stock-in line deleted or cut below what was sold from it (then or by SAVE)
    bill_held,          // "NO BILL FOUND OR OPENED FOR MODIFICATION ON OTHER COMPUTER."
    bill_with_returns,  // a bill with its credit note while the form holds lines
    entry_held,         // a saved purchase or credit note another workstation has open
    last_line,          // the last line of a saved bill stays
    customer_kept,      // a credit bill something was received against keeps its customer
    below_received,     // a credit bill brought below what was received against it
};
constexpr std::array<std::pair<Foreseen, const char*>, 8> foreseen_names{{
    {Foreseen::stock_gone, "stock gone"},
    {Foreseen::sold_lines, "sold lines"},
    {Foreseen::bill_held, "bill held elsewhere"},
    {Foreseen::bill_with_returns, "bill with returns while lines are held"},
    {Foreseen::entry_held, "purchase or credit note held elsewhere"},
    {Foreseen::last_line, "last line of a saved bill"},
    {Foreseen::customer_kept, "customer kept by what was received"},
    {Foreseen::below_received, "bill below what was received"},
}};

const QString below_received_box = "AMOUNT RECEIVED AGAINST THIS BILL EXCEEDS THE BILL AMOUNT.";

// MODIFY of a stock-in line to fewer units than were sold from it meanwhile.
const QString below_sold_units =
    "YOUR MODIFICATION LEADS TO NEGATIVE STOCK OF THE RECORD, HENCE NOT PERMITTED.";

// SAVE of a reopened stock-in entry whose line was cut or deleted while
// unsold, and sold from before the SAVE.
const QStringList sold_since_changed = {below_sold_units,
                                        "ROW CANNOT BE DELETED AS PRODUCT FROM THIS ENTRY IS SOLD."};

// ---- The record of saved documents ----

// A document by its kind and number: a sale bill by its op and number, the
// returns of a cash or counter bill and a credit note by their credit-note number, a
// purchase by its voucher number.
enum DocKind {
    counter_bill = 1,
    cash_bill = 2,
    credit_bill = 3,
    bill_returns = 20,
    credit_note = 21,
    purchase = 30
};
using DocKey = std::pair<int, long>;

struct SavedDoc {
    long vno = 0;
    std::map<long, long> lines;  // row key -> quantity as its writer last wrote it
    int writer = 0;
};

// Shared by the workstations: what each saved last, and which documents
// there are to open again. A document's lock is held from its SAVE until
// its record is written, and by whoever opens it again meanwhile: so the
// record follows the order the data file saw.
class Record {
public:
    void put(const DocKey& key, SavedDoc doc)
    {
        std::lock_guard g(m_);
        if (!docs_.count(key))
            keys_[key.first].push_back(key.second);
        docs_[key] = std::move(doc);
    }
    bool has(const DocKey& key) const
    {
        std::lock_guard g(m_);
        return docs_.count(key) > 0;
    }
    std::map<DocKey, SavedDoc> docs() const
    {
        std::lock_guard g(m_);
        return docs_;
    }
    // A saved number of the kind, drawn by `pick`; 0 when none was saved yet.
    long any(int kind, const std::function<size_t(size_t)>& pick) const
    {
        std::lock_guard g(m_);
        const auto it = keys_.find(kind);
        if (it == keys_.end() || it->second.empty())
            return 0;
        return it->second[pick(it->second.size())];
    }
    std::mutex& doc_lock(const DocKey& key)
    {
        return doc_locks_[(size_t(key.first) * 7919u + size_t(key.second)) % doc_locks_.size()];
    }

private:
    mutable std::mutex m_;
    std::map<DocKey, SavedDoc> docs_;
    std::map<int, std::vector<long>> keys_;
    std::array<std::mutex, 64> doc_locks_;
};

// ---- The year and its masters the workstations use ----

struct HotProduct {
    long mcode = 0;
    QString name;
    int packing = 1;
};

struct World {
    ConnParams server;               // the data file as the harness server's superuser
    std::vector<ConnParams> logons;  // one a workstation, as its user's role
    std::vector<HotProduct> hot;
    std::vector<std::pair<long, QString>> customers;  // regular customers: code, name
    std::vector<long> suppliers;
    long last_cash_no = 0, last_credit_no = 0;  // the generated year's bills
    long last_cr_note_no = 0;                    // and credit notes
    QDate today;
    std::chrono::steady_clock::time_point stop;
    Record record;
};

// ---- One workstation ----

class Workstation : public WorkstationBase {
public:
    Workstation(World& w, int index, unsigned seed) : WorkstationBase(index, seed), w_(w) {}

    void run()
    {
        try {
            state_.conn = Db::open(w_.logons[size_t(user_ - first_user)]);
            const auto year = state_.conn.rows("select dt1, dt2 from super");
            state_.fin_yr_start = year.at(0)["dt1"].toDate();
            state_.fin_yr_end = year.at(0)["dt2"].toDate();
            state_.cur_user_id = user_;
            while (std::chrono::steady_clock::now() < w_.stop && failures.empty()) next_act();
            // The user finishes: every bill in progress is saved (after a
            // failure too, so that the checker sees no bill left open).
            finishing_ = true;
            for (BillForm& f : forms_) {
                if (f.slots_locked)
                    save_slot(f, f.slot);
                for (int s = 1; s <= billing::slot_count; ++s)
                    if (f.bill.count(s) > 0)
                        save_slot(f, s);
            }
            state_.conn.close();
        } catch (const std::exception& e) {
            fail(std::string("exception: ") + e.what());
        }
    }

    int user() const { return user_; }
    std::map<Foreseen, int> foreseen;

private:
    bool finishing_ = false;  // the user is saving what he holds before he leaves

    void count(Foreseen f) { ++foreseen[f]; }

    BillForm& any_form()
    {
        // Cash bills most, as at the counter of a pharmacy.
        const int r = pick(100);
        return forms_[r < 70 ? 0 : r < 85 ? 1 : 2];
    }

    void next_act()
    {
        const int r = pick(100);
        if (r < 36)
            add_line(any_form()), ++acts["sale line"];
        else if (r < 46)
            step_line(any_form()), ++acts["quantity key"];
        else if (r < 50)
            delete_line(any_form()), ++acts["delete"];
        else if (r < 64) {
            BillForm& f = any_form();
            if (f.bill.count(f.slot) > 0)
                save_slot(f, f.slot), ++acts["bill SAVE"];
        } else if (r < 72)
            modify_bill(any_form()), ++acts["Modify"];
        else if (r < 79)
            buy(), ++acts["purchase"];
        else if (r < 88)
            make_credit_note(), ++acts["credit note"];
        else if (r < 91)
            make_vouchers(), ++acts["Create Vouchers"];
    }

    // ---- Sale lines ----

    void add_line(BillForm& f)
    {
        const HotProduct& p = w_.hot[pick_index(w_.hot.size())];
        const billing::ProductChoice c =
            billing::choose_product(state_.conn, *f.m, p.mcode, w_.today, false, w_.today);
        const QString qty = QString::number(1 + pick(10));
        const billing::AddDecision d = billing::decide_add(*f.m, billing::bill_limits(state_), w_.today, qty,
                                                           "0", f.bill.mark(f.slot).modified ? -1 : 0);
        if (d.road != billing::AddDecision::sale)
            return fail("ADD refused: " + (d.box ? d.box->prompt.toStdString() : std::string()));
        if (c.batches.empty())
            return count(Foreseen::stock_gone);
        billing::SaleEntry e;
        e.slot = f.slot;
        // Mostly the earliest expiry that holds the quantity, as the grid
        // shows it; now and then any batch.
        size_t row = pick(4) == 0 ? pick_index(c.batches.size()) : 0;
        while (row + 1 < c.batches.size() && c.batches[row].a_sqty < d.qty) ++row;
        e.batch = c.batches[row];
        e.mcode = p.mcode;
        e.product = p.name + ">>" + c.packing;
        e.qty = d.qty;
        e.rate = e.batch->rate;
        e.packing = p.packing;
        e.bill_date = w_.today;
        e.bill_no = f.bill.mark(f.slot).bill_no;
        const billing::SalePlan plan = billing::plan_sale_line(*f.m, e);
        // The batch shows fewer units than the user asks for.
        if (plan.stop == billing::EntryField::txt_sqty && e.batch->a_sqty < e.qty)
            return count(Foreseen::stock_gone);
        if (plan.stop != billing::EntryField::none)
            return fail("a sale line stopped before its questions");
        // The user answers Yes to every question (this month's expiry, a low price).
        const billing::LineWrite lw = billing::write_sale_line(state_.conn, *f.m, e, plan, user_);
        if (!lw.ok) {
            if (lw.short_of_stock)
                return count(Foreseen::stock_gone);
            return fail("sale line refused: " +
                        (lw.refusal ? lw.refusal->prompt.toStdString() : std::string()));
        }
        f.bill.append(billing::sale_bill_line(e, plan, lw.code));
    }

    // A line of the form, any slot's: the grid shows one slot, so the user
    // works in that slot from then on.
    const BillLine* any_line(BillForm& f)
    {
        std::vector<const BillLine*> lines;
        for (const BillLine& l : f.bill.lines())
            if (!f.slots_locked || l.slot == f.slot)
                lines.push_back(&l);
        if (lines.empty())
            return nullptr;
        const BillLine* l = lines[pick_index(lines.size())];
        f.slot = l->slot;
        return l;
    }

    void step_line(BillForm& f)
    {
        const BillLine* l = any_line(f);
        if (!l)
            return;
        const billing::StepOutcome o =
            billing::step_quantity(state_.conn, *f.m, f.bill, l->code, pick(3) == 0 ? -1 : 1, user_);
        if (o.done || !o.box)
            return;  // done, or "-" at the member's floor: nothing to do
        if (o.short_of_stock)
            return count(Foreseen::stock_gone);
        fail("quantity key refused: " + o.box->prompt.toStdString());
    }

    void delete_line(BillForm& f)
    {
        const BillLine* l = any_line(f);
        if (!l)
            return;
        const long code = l->code;
        const billing::LineChange c =
            billing::delete_sale_line(state_.conn, *f.m, f.bill, f.slot, code, user_);
        if (c.done) {
            f.bill.remove(code);
            return;
        }
        if (f.bill.mark(f.slot).bill_no != 0 && f.bill.count(f.slot) == 1)
            return count(Foreseen::last_line);
        fail("delete refused: " + (c.box ? c.box->prompt.toStdString() : std::string()));
    }

    // ---- SAVE ----

    // One in ten new cash and counter bills takes a customer return, of a batch the
    // data file knows, at the batch's own prices.
    void take_return(BillForm& f)
    {
        const HotProduct& p = w_.hot[pick_index(w_.hot.size())];
        const auto rows = state_.conn.rows(
            "select code, batch from inventory where mcode = ? and op = 3 order by code desc limit 1",
            {qlonglong(p.mcode)});
        if (rows.empty())
            return;
        const QString batch = rows[0]["batch"].toString();
        const std::optional<billing::KnownBatch> k = billing::find_batch(state_.conn, p.mcode, batch);
        // A stock-in line another workstation deleted since it was read
        // takes its batch with it, when it was the batch's only row.
        if (!k && state_.conn.scalar("select 1 from inventory where code = ?", {rows[0]["code"]}).isValid())
            return fail("a batch of the data file not found for a return");
        if (!k)
            return;
        const billing::AddDecision d =
            billing::decide_add(*f.m, billing::bill_limits(state_), w_.today, "-1", "0", 0);
        if (d.road != billing::AddDecision::customer_return)
            return fail("a return not taken as one");
        billing::ReturnEntry e;
        e.mcode = p.mcode;
        e.product = p.name + ">>" + QString::number(p.packing);
        e.qty = 1 + pick(3);
        e.batch = batch;
        e.exp_text = k->exp_dt.toString("MM/yy");
        e.mrp = k->mrp_in;
        e.incl = k->incl;
        e.tax_rate = k->tax_rate;
        e.rate = e.unit_rate = k->rate;
        e.packing = p.packing;
        e.bill_date = w_.today;
        const billing::ReturnCheck rc = billing::check_return_line(e);
        if (rc.stop != billing::EntryField::none)
            return fail("return refused: " + (rc.box ? rc.box->prompt.toStdString() : std::string()));
        const billing::LineWrite lw = billing::write_return_line(state_.conn, e, user_);
        if (!lw.ok)
            return fail("return not written: " +
                        (lw.refusal ? lw.refusal->prompt.toStdString() : std::string()));
        f.bill.append_return(billing::return_grid_line(e, lw.code));
    }

    void save_slot(BillForm& f, int slot)
    {
        f.slot = slot;
        const billing::SlotMark mark = f.bill.mark(slot);
        const bool modified = mark.bill_no != 0;
        if (!modified && f.m->returns.typed_on_bill && f.bill.returns().empty() && pick(10) == 0)
            take_return(f);
        billing::SaveParty party;
        if (f.m->save.demands == billing::SaveDemand::customer) {
            // Mostly the customer a bill opened again was saved for, now and then another.
            const auto& [code, name] = w_.customers[pick_index(w_.customers.size())];
            const billing::SlotParty& had = f.bill.party(slot);
            const bool keep = modified && pick(4) != 0;
            party.customer_chosen = true;
            party.cuscode = keep ? had.cuscode : code;
            party.customer_text = keep ? had.cust_name : name;
        }
        for (QString* box : {&party.adr1, &party.adr2, &party.phone, &party.city, &party.doc_adr}) *box = "-";
        if (const auto r = billing::check_save_party(*f.m, billing::bill_limits(state_), w_.today, party))
            return fail("SAVE refused: " + r->box.prompt.toStdString());

        billing::SaveRequest r;
        r.slot = slot;
        r.line_codes = f.bill.codes(slot);
        r.user_id = user_;
        r.modified = modified;
        if (modified) {
            r.bill_no = mark.bill_no;
            r.vno = mark.vno;
        } else {
            // The user agrees to the credit note.
            for (const billing::ReturnLine& ret : f.bill.returns()) r.return_codes.push_back(ret.code);
        }
        r.stamp = billing::stamp_values(party, modified ? parse_short_date(mark.date) : w_.today);

        // A new bill has no number yet that anybody could open.
        const DocKey key{f.m->op, mark.bill_no};
        std::unique_lock held(w_.record.doc_lock(key), std::defer_lock);
        if (modified)
            held.lock();
        billing::SaveOutcome o = billing::save_bill(state_.conn, *f.m, r);
        if (!o.ok && o.refusal && modified && party.cuscode != f.bill.party(slot).cuscode) {
            // Received against from its customer (a return taken off it):
            // the bill keeps him, and the user saves it so.
            count(Foreseen::customer_kept);
            const billing::SlotParty& had = f.bill.party(slot);
            party.cuscode = had.cuscode;
            party.customer_text = had.cust_name;
            r.stamp = billing::stamp_values(party, parse_short_date(mark.date));
            o = billing::save_bill(state_.conn, *f.m, r);
        }
        if (!o.ok && o.refusal && modified && o.refusal->prompt == below_received_box) {
            // The screen says so and the bill stays in its slot, its lines
            // as they are; the user goes on, and puts units back on it
            // before he leaves, as many lines as it takes: a bill cut far
            // below what was received may need scores of a few units each.
            count(Foreseen::below_received);
            if (!finishing_)
                return;
            for (int added = 0; added < 400 && !o.ok && o.refusal && o.refusal->prompt == below_received_box;
                 ++added) {
                add_line(f);
                r.line_codes = f.bill.codes(slot);
                o = billing::save_bill(state_.conn, *f.m, r);
            }
        }
        if (!o.ok)
            return fail("SAVE of a " + f.m->form_name.toStdString() + " given up after " +
                        std::to_string(o.tries) + " tries" +
                        (o.refusal ? ": " + o.refusal->prompt.toStdString() : std::string()));
        SavedDoc doc{o.bill.vno, {}, user_};
        for (const BillLine& l : f.bill.lines())
            if (l.slot == slot)
                doc.lines[l.code] = l.qty;
        w_.record.put({f.m->op, o.bill.bill_no}, std::move(doc));
        if (o.bill.cr_note_no > 0) {
            SavedDoc returns{o.bill.vno + 1, {}, user_};
            for (const billing::ReturnLine& ret : f.bill.returns()) returns.lines[ret.code] = ret.qty;
            w_.record.put({bill_returns, o.bill.cr_note_no}, std::move(returns));
        }
        if (held.owns_lock())
            held.unlock();
        // The returns of a bill opened again stay with it, saved already.
        if (modified || !r.return_codes.empty())
            while (!f.bill.returns().empty()) f.bill.remove_return(f.bill.returns().front().code);
        for (long code : f.bill.codes(slot)) f.bill.remove(code);
        billing::empty_saved_slot(f.bill, slot, w_.today);
        f.bill.mod_mode = 0;
        f.slots_locked = false;
        f.slot = f.bill.first_free_slot() ? f.bill.first_free_slot() : slot;
    }

    // ---- Modify ----

    void modify_bill(BillForm& f)
    {
        if (f.slots_locked)
            return;
        const billing::ModifyStart start = billing::plan_modify(f.bill, QString::number(modify_target(f)));
        if (start.kind != billing::ModifyStart::open)
            return;  // no free slot, no number, or the bill is open here already
        const DocKey key{f.m->op, start.number};
        std::unique_lock held(w_.record.doc_lock(key));
        const billing::ClaimOutcome c = billing::claim_saved_bill(state_.conn, *f.m, start.number, user_,
                                                                  start.slot, !f.bill.lines().empty());
        held.unlock();
        if (c.kind == billing::ClaimOutcome::not_found)
            return count(Foreseen::bill_held);
        if (c.kind == billing::ClaimOutcome::has_credit_notes)
            return count(Foreseen::bill_with_returns);
        if (c.kind != billing::ClaimOutcome::claimed)
            return fail("Modify failed: " + (c.box ? c.box->prompt.toStdString() : std::string()));
        billing::take_claimed_bill(f.bill, start.slot, c.bill);
        f.bill.mod_mode = -1;
        f.slot = start.slot;
        // The bill's returns, as saved: this workstation never takes one off.
        const billing::BillReturns returns = billing::saved_bill_returns(state_.conn, c.bill.vno);
        for (const billing::ReturnLine& ret : returns.lines) f.bill.append_return(ret);
        f.slots_locked = !returns.lines.empty();
    }

    // A bill this or another workstation saved, now and then one of the year's.
    long modify_target(const BillForm& f)
    {
        const long saved = w_.record.any(f.m->op, [this](size_t n) { return pick_index(n); });
        const long last = f.m->op == credit_bill ? w_.last_credit_no
                          : f.m->op == cash_bill ? w_.last_cash_no
                                                 : 0;
        if ((saved == 0 || pick(5) == 0) && last > 0)
            return 1 + pick(int(last));
        return saved;
    }

    // ---- Purchases ----

    StockLine bought_line(const HotProduct& p)
    {
        StockLine l;
        l.mcode = p.mcode;
        l.batch = QString("P%1-%2").arg(user_).arg(++batches_);
        l.exp_dt = QDate(w_.today.year() + 1, w_.today.month(), 1);
        l.p_sqty = 2 + pick(9);
        l.packing = p.packing;
        l.p_rate = l.mrp = Money::whole(100);
        l.mrp_in = Money::whole(104);
        l.p_tax = l.tax_rate = Money::whole(4);
        l.rate = (Money::whole(100) / Money::whole(p.packing)).round2();
        l.tax_type = 1;
        l.stk_status = 1;
        l.line_date = w_.today;
        return l;
    }

    void buy()
    {
        if (pick(3) == 0)
            return reopen_purchase();
        const stock_in::StockInMember& m = stock_in::purchase_member();
        stock_in::EntryHeader h;
        h.supcode = w_.suppliers[pick_index(w_.suppliers.size())];
        h.bill_no = QString("S%1-%2").arg(user_).arg(++purchases_);
        h.bill_date = h.input_date = w_.today;
        std::map<long, StockLine> lines;
        for (int n = 1 + pick(3); n > 0; --n) {
            const StockLine l = bought_line(w_.hot[pick_index(w_.hot.size())]);
            const stock_in::WriteOutcome out = stock_in::add_stock_line(state_.conn, m, h, l, user_, false);
            if (!out.ok)
                return fail("purchase line refused: " + out.prompt.toStdString());
            lines[out.code] = l;
        }
        // A quantity typed again before SAVE.
        if (pick(3) == 0) {
            auto& [code, l] = *lines.begin();
            l.p_sqty = 1 + pick(5);
            const stock_in::WriteOutcome out =
                stock_in::modify_stock_line(state_.conn, m, h, l, code, user_, false);
            if (!out.ok)
                return fail("purchase line not changed: " + out.prompt.toStdString());
        }
        stock_in::StockDocument d;
        d.header = h;
        d.due_date = w_.today.addDays(30);
        std::map<long, int> packs;
        for (const auto& [code, l] : lines) packs[code] = l.p_sqty;
        save_purchase(d, packs);
    }

    // SAVE of a purchase of `lines` (row key -> packs at 100.00 with VAT 4),
    // its panels as the user makes them match the lines.
    void save_purchase(stock_in::StockDocument& d, const std::map<long, int>& lines)
    {
        long packs = 0;
        d.line_codes.clear();
        for (const auto& [code, n] : lines) {
            packs += n;
            d.line_codes.push_back(code);
        }
        d.panels.amount[Ctl::txt_pur_4] = Money::whole(100) * packs;
        d.panels.amount[Ctl::txt_vat_4] = Money::whole(4) * packs;
        d.panels.mrp_tot4 = Money::whole(104) * packs;
        save_entry(stock_in::purchase_member(), purchase, d, lines);
    }

    // SAVE of a purchase or credit note, recorded under its voucher number
    // or its note number.
    void save_entry(const stock_in::StockInMember& m, DocKind kind, const stock_in::StockDocument& d,
                    const std::map<long, int>& lines)
    {
        // A draft of a saved entry under modification is saved into the
        // saved row it stands for: the document's line keeps that row's code.
        std::map<long, long> saved_row;
        for (const auto& [code, qty] : lines) {
            const QVariant row = state_.conn.scalar(
                "select saved_row from inventory where code = ? and saved_row <> 0", {qlonglong(code)});
            if (row.isValid())
                saved_row[code] = long(row.toLongLong());
        }
        const stock_in::SaveOutcome out = stock_in::save_stock_entry(state_.conn, m, d, user_);
        if (!out.ok && d.header.vno > 0 && sold_since_changed.contains(out.prompt)) {
            // A line changed or deleted under the modification was sold from
            // since: the user closes the entry, which stays as saved.
            count(Foreseen::sold_lines);
            if (!stock_in::cancel_saved_entry(state_.conn, m, d.header.vno, user_))
                fail("a saved " + m.form_name.toStdString() + " not closed");
            return;
        }
        if (!out.ok)
            return fail(m.form_name.toStdString() + " SAVE failed: " + out.prompt.toStdString());
        SavedDoc doc{out.vno, {}, user_};
        for (const auto& [code, qty] : lines) doc.lines[saved_row.count(code) ? saved_row[code] : code] = qty;
        w_.record.put({kind, kind == credit_note ? out.number : out.vno}, std::move(doc));
    }

    // ---- Credit notes ----

    // A returned batch typed as the screen takes it: units at the MRP for
    // tax per unit.
    StockLine typed_return(const HotProduct& p)
    {
        StockLine l = bought_line(p);
        l.batch = QString("R%1-%2").arg(user_).arg(batches_);
        l.p_sqty = 1 + pick(4);
        l.mrp_in = Money::from_text("84.50");
        l.mrp = l.mrp_in / (Money::whole(1) + Money::whole(1).percent(l.tax_rate));
        l.rate = l.p_rate = (l.mrp / Money::whole(p.packing)).round2();
        return l;
    }

    // A line of a saved cash or credit bill picked from its list, with the
    // field rules the picker's texts set off, and a unit or two returned.
    std::optional<StockLine> picked_return()
    {
        const bool cash = pick(3) != 0;
        const long last = cash ? w_.last_cash_no : w_.last_credit_no;
        const long saved =
            w_.record.any(cash ? cash_bill : credit_bill, [this](size_t n) { return pick_index(n); });
        const long number = saved != 0 && pick(2) == 0 ? saved : 1 + pick(int(std::max(1L, last)));
        const std::optional<credit_note_opening::SoldBill> bill = credit_note_opening::read_sold_bill(
            state_.conn, cash ? credit_note_opening::BillKind::cash : credit_note_opening::BillKind::credit,
            number);
        if (!bill || bill->rows.empty() || bill->product_missing)
            return std::nullopt;
        stock_in::FieldUpdates u =
            credit_note_opening::picked_line(state_.conn, bill->rows[pick_index(bill->rows.size())]);
        stock_in::LineFields f;
        f.tax_type_index = 0;
        f.stock_type_index = 0;
        f.inclusive = true;
        take_texts(f, u);
        f.mcode = u.product_tag.value_or(0);
        f.rack_code = u.rack_code.value_or(0);
        f.qty = "1";
        take_texts(f, stock_in::derive_mrp_for_tax(stock_in::cr_note_member(), 0, false, f));
        const stock_in::LineCheck check = stock_in::validate_line_fields(f);
        if (!check.ok) {
            fail("a picked line refused: " + check.message.toStdString());
            return std::nullopt;
        }
        return stock_in::stock_line_from_fields(f);
    }

    static void take_texts(stock_in::LineFields& f, const stock_in::FieldUpdates& u)
    {
        static const std::map<Ctl, QString stock_in::LineFields::*> boxes{
            {Ctl::txt_product, &stock_in::LineFields::product},
            {Ctl::txt_pack, &stock_in::LineFields::pack},
            {Ctl::txt_batch, &stock_in::LineFields::batch},
            {Ctl::tex_exp, &stock_in::LineFields::expiry},
            {Ctl::txt_p_qty, &stock_in::LineFields::qty},
            {Ctl::txt_p_rate, &stock_in::LineFields::p_rate},
            {Ctl::txt_p_tax, &stock_in::LineFields::p_tax},
            {Ctl::txt_tax_rate, &stock_in::LineFields::tax_rate},
            {Ctl::txt_mrp_in, &stock_in::LineFields::mrp_in},
            {Ctl::txt_mrp, &stock_in::LineFields::mrp},
            {Ctl::txt_s_rate1, &stock_in::LineFields::s_rate1},
        };
        for (const auto& [ctl, text] : u.texts)
            if (const auto it = boxes.find(ctl); it != boxes.end())
                f.*(it->second) = text;
        if (u.inclusive)
            f.inclusive = *u.inclusive;
    }

    void make_credit_note()
    {
        const stock_in::StockInMember& m = stock_in::cr_note_member();
        if (pick(3) == 0)
            return reopen_credit_note();
        stock_in::EntryHeader h;
        h.supcode = m.party_code;
        h.bill_no = "0";
        h.bill_date = h.input_date = w_.today;
        std::map<long, int> lines;
        for (int n = 1 + pick(2); n > 0; --n) {
            std::optional<StockLine> l = pick(2) == 0
                                             ? picked_return()
                                             : std::optional(typed_return(w_.hot[pick_index(w_.hot.size())]));
            if (!l)
                continue;
            const stock_in::WriteOutcome out = stock_in::add_stock_line(state_.conn, m, h, *l, user_, false);
            if (!out.ok)
                return fail("credit-note line refused: " + out.prompt.toStdString());
            lines[out.code] = l->p_sqty;
        }
        if (lines.empty())
            return;
        stock_in::StockDocument d;
        d.header = h;
        d.cust_name = QString("WALK IN %1").arg(user_);
        for (const auto& entry : lines) d.line_codes.push_back(entry.first);
        save_entry(m, credit_note, d, lines);
    }

    // A saved note opened again from the form's list, a quantity changed,
    // and saved under its own numbers.
    void reopen_credit_note()
    {
        const stock_in::StockInMember& m = stock_in::cr_note_member();
        const std::vector<stock_in::SavedEntry> list =
            stock_in::list_saved_entries(state_.conn, m, m.party_code);
        if (list.empty())
            return;
        const stock_in::SavedEntry& chosen = list[pick(2) == 0 ? 0 : pick_index(list.size())];
        const DocKey key{credit_note, chosen.key};
        // A note saved in the run is listed from its commit on, but its
        // saver writes the record after that, without the note's lock (it
        // had no number to lock by): opened before, the note's next saver
        // would be recorded first and then overwritten by the first.
        if (chosen.key > w_.last_cr_note_no && !w_.record.has(key))
            return;
        const std::optional<stock_in::OpenedEntry> opened = open_saved(m, key, chosen.key);
        if (!opened)
            return;
        const stock_in::EntryHeader h =
            saved_header(opened->lines.front(), m.party_code, QString::number(chosen.key));
        std::map<long, int> lines;
        for (const stock_in::StoredLine& l : opened->lines) lines[l.code] = l.p_sqty;
        const stock_in::StoredLine& l = opened->lines[pick_index(opened->lines.size())];
        std::lock_guard saving(w_.record.doc_lock(key));
        if (!retype_quantity(m, h, lines, l, std::max(1, l.p_sqty + (pick(2) == 0 ? -1 : 1))))
            return;
        stock_in::StockDocument d;
        d.header = h;
        for (const auto& entry : lines) d.line_codes.push_back(entry.first);
        save_entry(m, credit_note, d, lines);
    }

    // One of the purchases saved here opened again: a line deleted or
    // typed with fewer packs (both refused once its batch is sold from),
    // the panels made to match, and saved under its voucher number.
    void reopen_purchase()
    {
        const stock_in::StockInMember& m = stock_in::purchase_member();
        const long vno = w_.record.any(purchase, [this](size_t n) { return pick_index(n); });
        if (vno == 0)
            return;
        const DocKey key{purchase, vno};
        const std::optional<stock_in::OpenedEntry> opened = open_saved(m, key, vno);
        if (!opened)
            return;
        const stock_in::StoredLine& first = opened->lines.front();
        const stock_in::EntryHeader h = saved_header(first, first.supcode, first.bill_no);
        std::map<long, int> lines;
        for (const stock_in::StoredLine& l : opened->lines) lines[l.code] = l.p_sqty;
        const stock_in::StoredLine& l = opened->lines[pick_index(opened->lines.size())];
        std::lock_guard saving(w_.record.doc_lock(key));
        if (lines.size() > 1 && pick(2) == 0) {
            const stock_in::DeleteResult r = stock_in::delete_stock_line(state_.conn, m, l.code, user_);
            if (r == stock_in::DeleteResult::deleted)
                lines.erase(l.code);
            else if (r == stock_in::DeleteResult::sold)
                count(Foreseen::sold_lines);
            else
                return fail("a purchase line neither deleted nor refused as sold");
        } else if (!retype_quantity(m, h, lines, l, 1 + pick(3))) {
            return;
        }
        stock_in::StockDocument d;
        d.header = h;
        // Each box stays bound to the day-book row it showed.
        const stock_in::SavedPanels loaded =
            stock_in::panels_from_rows(stock_in::read_panel_rows(state_.conn, vno), first.supcode);
        for (const stock_in::LoadedBox& b : loaded.boxes) d.panels.row_code[b.box] = b.code;
        d.due_date = loaded.header ? loaded.header->due_date : w_.today.addDays(30);
        save_purchase(d, lines);
    }

    // A saved entry of the member taken over as the user's drafts; none
    // while another workstation holds it.
    std::optional<stock_in::OpenedEntry> open_saved(const stock_in::StockInMember& m, const DocKey& key,
                                                    long entry_key)
    {
        std::unique_lock held(w_.record.doc_lock(key));
        stock_in::OpenedEntry opened = stock_in::load_saved_entry(state_.conn, m, entry_key, user_);
        held.unlock();
        if (opened.result == stock_in::OpenResult::refused) {
            count(Foreseen::entry_held);
            return std::nullopt;
        }
        if (opened.result != stock_in::OpenResult::opened || opened.lines.empty()) {
            fail("a saved " + m.form_name.toStdString() + " not opened");
            return std::nullopt;
        }
        return opened;
    }

    static stock_in::EntryHeader saved_header(const stock_in::StoredLine& first, long supcode,
                                              const QString& bill_no)
    {
        stock_in::EntryHeader h;
        h.supcode = supcode;
        h.vno = first.vno;
        h.bill_no = bill_no;
        h.bill_date = first.bill_date.isValid() ? first.bill_date : first.vdate;
        h.input_date = first.vdate;
        return h;
    }

    // MODIFY of an opened line with another quantity; false when the
    // workstation failed.
    bool retype_quantity(const stock_in::StockInMember& m, const stock_in::EntryHeader& h,
                         std::map<long, int>& lines, const stock_in::StoredLine& s, int qty)
    {
        StockLine l;
        l.mcode = s.mcode;
        l.batch = s.batch;
        l.exp_dt = s.exp_dt;
        l.p_sqty = qty;
        l.p_fqty = s.p_fqty;
        l.packing = s.packing;
        l.p_rate = s.p_rate;
        l.rate = s.rate;
        l.mrp = s.mrp;
        l.mrp_in = s.mrp_in;
        l.p_tax = s.p_tax;
        l.disc = s.disc;
        l.schm_disc = s.schm_disc;
        l.tax_rate = s.tax_rate;
        l.incl = s.incl;
        l.tax_type = s.tax_type;
        l.stk_status = s.stk_status;
        l.rak_id = s.rak_id;
        l.line_date = s.vdate;
        const stock_in::WriteOutcome out =
            stock_in::modify_stock_line(state_.conn, m, h, l, s.code, user_, false);
        if (out.ok) {
            lines[s.code] = qty;
            return true;
        }
        if (out.prompt == below_sold_units) {
            count(Foreseen::sold_lines);
            return true;
        }
        fail(m.form_name.toStdString() + " line not changed: " + out.prompt.toStdString());
        return false;
    }

    // ---- The day's vouchers ----

    void make_vouchers()
    {
        const credit_sales::VoucherRun run =
            credit_sales::create_day_vouchers(state_.conn, w_.today, w_.today, false);
        if (!run.ok)
            fail("Create Vouchers failed: " + run.message.toStdString());
    }

    World& w_;
    SharedState state_;
    int batches_ = 0, purchases_ = 0;
};

// ---- The test ----

class SalesStress : public DataFileTest {
protected:
    // The year, its ten hot products (the most stock on three batches or
    // fewer) and the sixteen users with their server roles.
    void make_world(World& w)
    {
        gen::Sizes s;
        s.products = 200;
        s.manufacturers = 8;
        s.suppliers = 5;
        s.customers = 8;
        s.bills = 40;
        s.lines_per_bill = 5;
        s.credit_bills_per_customer = 6;
        s.sale_bills = 80;
        s.returns_per_thousand_bills = 100;
        s.seed = 5;
        s.purchases_until = QDate::currentDate();
        gen::generate_year(db(), s);
        secure_data_file(harness_server(), db().params().database);

        w.today = QDate::currentDate();
        std::cout << "sales stress: hot products (code, units per pack, units in stock, batches)";
        for (const QVariantMap& r :
             db().rows("select m.mcode, m.mname, m.packing, sum(i.a_sqty) as units, count(*) as batches "
                       "from medicines m join inventory i on i.mcode = m.mcode "
                       "where i.a_sqty > 0 and i.exp_dt >= ? group by m.mcode, m.mname, m.packing "
                       "having count(*) <= 3 order by sum(i.a_sqty) desc, m.mcode limit ?",
                       {QDate(w.today.year(), w.today.month(), 1), hot_product_count})) {
            w.hot.push_back(
                {r["mcode"].toLongLong(), r["mname"].toString(), std::max(1, r["packing"].toInt())});
            std::cout << ", " << w.hot.back().mcode << " " << w.hot.back().packing << " "
                      << r["units"].toLongLong() << " " << r["batches"].toLongLong();
        }
        std::cout << std::endl;
        for (const QVariantMap& r : db().rows("select code, name from reg_cust order by code"))
            w.customers.emplace_back(r["code"].toLongLong(), r["name"].toString());
        for (const QVariantMap& r : db().rows(
                 "select distinct supcode from inventory where op = 3 and supcode > 0 order by supcode"))
            w.suppliers.push_back(r["supcode"].toLongLong());
        w.last_cash_no = db().scalar("select coalesce(max(cash_no), 0) from bills where op = 2").toLongLong();
        w.last_cr_note_no =
            db().scalar("select coalesce(max(cr_note_no), 0) from inventory where op = 2").toLongLong();
        w.last_credit_no =
            db().scalar("select coalesce(max(credit_no), 0) from bills where op = 3").toLongLong();

        TestUsers users(db(), file.name());
        for (const Till& till : add_tills(users, file.name(), "till", workstations))
            w.logons.push_back(till.logon);
    }

    // Every document as its last writer saved it: the same rows, quantities
    // and voucher number under its number.
    void expect_documents_as_saved(const Record& record)
    {
        const std::map<DocKey, SavedDoc> docs = record.docs();
        std::cout << "sales stress: documents saved and read back " << docs.size() << std::endl;
        EXPECT_FALSE(docs.empty());
        for (const auto& [key, doc] : docs) {
            const auto& [kind, number] = key;
            QString sql;
            switch (kind) {
                case counter_bill:
                    sql = "select code, sqty as qty, vno from bills where op = 1 and counter_no = ?";
                    break;
                case cash_bill:
                    sql = "select code, sqty as qty, vno from bills where op = 2 and cash_no = ?";
                    break;
                case credit_bill:
                    sql = "select code, sqty as qty, vno from bills where op = 3 and credit_no = ?";
                    break;
                case bill_returns:
                    sql =
                        "select code, p_sqty as qty, bills_code as vno from inventory where op = 2 and "
                        "cr_note_no = ?";
                    break;
                case credit_note:
                    sql =
                        "select code, p_sqty as qty, vno from inventory where op = 2 and bills_code = 0 "
                        "and cr_note_no = ?";
                    break;
                case purchase:
                    sql = "select code, p_sqty as qty, vno from inventory where op = 3 and vno = ?";
                    break;
            }
            std::map<long, long> found;
            const std::string what = "document " + std::to_string(kind) + "/" + std::to_string(number) +
                                     " saved last by user " + std::to_string(doc.writer);
            for (const QVariantMap& r : db().rows(sql + " order by code", {qlonglong(number)})) {
                found[r["code"].toLongLong()] = r["qty"].toLongLong();
                EXPECT_EQ(r["vno"].toLongLong(), doc.vno) << what;
            }
            EXPECT_EQ(found, doc.lines) << what;
        }
    }
};

TEST_F(SalesStress, SixteenWorkstationsSellingAtOnceLeaveEveryDocumentWholeAndTheBooksBalanced)
{
    const long seconds = env_number("TARVO_STRESS_SECONDS", 15);
    const unsigned seed = unsigned(env_number("TARVO_STRESS_SEED", 4711));
    std::cout << "sales stress: TARVO_STRESS_SEED=" << seed << " TARVO_STRESS_SECONDS=" << seconds
              << std::endl;

    World w;
    make_world(w);
    ASSERT_EQ(w.hot.size(), size_t(hot_product_count));
    ASSERT_FALSE(w.customers.empty());
    ASSERT_FALSE(w.suppliers.empty());

    std::vector<std::unique_ptr<Workstation>> ws;
    for (int i = 0; i < workstations; ++i)
        ws.push_back(std::make_unique<Workstation>(w, i, seed * 7919u + unsigned(i)));
    w.stop = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (auto& station : ws) threads.emplace_back([&station] { station->run(); });
    for (std::thread& t : threads) t.join();

    std::map<Foreseen, int> foreseen;
    std::map<std::string, int> acts;
    for (const auto& station : ws) {
        for (const std::string& f : station->failures) ADD_FAILURE() << f;
        for (const auto& [kind, n] : station->foreseen) foreseen[kind] += n;
        for (const auto& [act, n] : station->acts) acts[act] += n;
    }
    std::cout << "sales stress: acts";
    for (const auto& [act, n] : acts) std::cout << ", " << act << " " << n;
    std::cout << "\nsales stress: foreseen refusals";
    for (const auto& [kind, name] : foreseen_names) std::cout << ", " << name << " " << foreseen[kind];
    std::cout << std::endl;
    EXPECT_GT(acts["bill SAVE"], 0);

    // Bills of earlier days were modified after their day's vouchers were
    // made, so the closing run covers the year up to today, as the
    // accountant runs it after such changes.
    const QDate year_start = db().scalar("select dt1 from super").toDate();
    const credit_sales::VoucherRun run = credit_sales::create_day_vouchers(db(), year_start, w.today, false);
    EXPECT_TRUE(run.ok) << run.message.toStdString();
    const std::vector<check::Problem> problems = check::check_data_file(db());
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    expect_documents_as_saved(w.record);
}

}  // namespace
}  // namespace tarvo::test
